// STAND-INS for what start-up calls in parts not built yet. Each group names
// the work that replaces it; delete the group then.
#pragma once

#include "gui/common/text_display.h"

#include <cstdint>
#include <string>
#include <vector>


// ---- Message window and stdio window (later work): the stdio session.
// ---- Output is kept, the characters typed are gStandinStdioInput's.
void putStdioText(const uint8_t* bytes, uint16_t count);
extern std::string gStandinStdioInput;
// Non-zero when a character was given.
int nextStdioInputChar(uint8_t& character);
void resetStdioSession();

// ---- The message and stdio windows (later work): their views as
// ---- empty text windows.
// A text window showing one empty line.
class cEmptyTextView : public cTextDisplay {
public:
    explicit cEmptyTextView(TWindow* parent) : cTextDisplay(parent) {}
    const char* lockLine(int line) override { return line == 0 ? "" : nullptr; }
    int lineCount() override { return 1; }
};

class cTextMessage : public cEmptyTextView {
public:
    explicit cTextMessage(TWindow* parent) : cEmptyTextView(parent) {}
    // Forgets the current and the previous editor of the messages.
    void clearEditors() {}
    void setRestoreExecution(bool restore) { restoreExecution_ = restore; }
    bool restoreExecution() const { return restoreExecution_; }
    // Empties the ring.
    void clear();
    // Reads the compiler's messages again and shows the first one.
    void reload();

private:
    bool restoreExecution_ = false;
};
class cTextStdio : public cEmptyTextView {
public:
    explicit cTextStdio(TWindow* parent) : cEmptyTextView(parent) {}
};

// Test view: how often each stand-in ran.
struct AppStandinCalls {
    int messageClears;
    int stdioResets;
    int messageReloads;
    std::string stdioText;
};
extern AppStandinCalls gAppStandinCalls;

