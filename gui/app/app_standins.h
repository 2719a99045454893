// STAND-INS for what start-up calls in parts not built yet. Each group names
// the work that replaces it; delete the group then.
#pragma once

#include "compcore/base/addr24.h"
#include "gui/common/text_display.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- Tip of the day (later work): the tip shown at start-up and by its
// ---- command.
void showTipOfTheDay();

// ---- Debugger control (later work): refreshes the views of the stopped
// ---- target (the argument skips the run-time error and stop checks).
void showStopState(bool skipChecks);

// ---- The debug windows (later work): redraws the disassembly window at the
// ---- address (flag bit 0 reads target memory again; bit 1 puts the caret
// ---- on the address's line instead of the PC's).
class cTextAssembly;
void showDisassembly(ADDR24 address, uint32_t flags, cTextAssembly* window);

// ---- Compile commands (later work): the targetless compile of the active
// ---- editor for the chosen board; it runs under CommandHandler.
void targetlessCompile();

// ---- Debugger control, polling and the debug windows (later waves): the
// ---- target's watch support, the poll timer, and the seven debug views as
// ---- empty text windows.
bool targetCanWatch();
void startPolling();
void stopPolling();
extern bool gStandinTargetCanWatch;
// The breakpoints: the target takes none (gStandinTargetCanBreak says it
// does), a toggle adds none, the list is empty.
class cTextEdit;
bool targetCanBreak();
bool toggleSoftBreakpoint(cTextEdit& editor);
bool toggleHardBreakpoint(cTextEdit& editor);
void unmarkAllBreakpoints();
int targetBreakpointCount();
extern bool gStandinTargetCanBreak;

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

private:
    bool restoreExecution_ = false;
};
class cTextWatch : public cEmptyTextView {
public:
    explicit cTextWatch(TWindow* parent) : cEmptyTextView(parent) {}
    // The watch dialog with the expression as its first text.
    void watchDialog(const char* expression);
};
class cTextStdio : public cEmptyTextView {
public:
    explicit cTextStdio(TWindow* parent) : cEmptyTextView(parent) {}
};
class cTextAssembly : public cEmptyTextView {
public:
    explicit cTextAssembly(TWindow* parent) : cEmptyTextView(parent) {}
};
class cTextDump : public cEmptyTextView {
public:
    explicit cTextDump(TWindow* parent) : cEmptyTextView(parent) {}
};
class cTextRegister : public cEmptyTextView {
public:
    explicit cTextRegister(TWindow* parent) : cEmptyTextView(parent) {}
};
class cTextStack : public cEmptyTextView {
public:
    explicit cTextStack(TWindow* parent) : cEmptyTextView(parent) {}
};

// Test view: how often each stand-in ran.
struct AppStandinCalls {
    int showTipOfTheDay;
    int startPolling;
    int stopPolling;
    int messageClears;
    int watchDialogs;
    int softToggles;
    int hardToggles;
    int breakpointClears;
    int showStopState;
    int showDisassembly;
    int targetlessCompiles;
};
extern AppStandinCalls gAppStandinCalls;
// The expression the last watch dialog started from.
extern std::string gStandinWatchExpression;
// The order of the polling, stop-state and disassembly stand-ins' calls:
// "stopPolling", "startPolling", "showStopState(0|1)",
// "showDisassembly(<address as hex>,<flags>)".
extern std::vector<std::string> gAppStandinLog;
