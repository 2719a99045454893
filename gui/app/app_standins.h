// STAND-INS for what start-up calls in parts not built yet. Each group names
// the work that replaces it; delete the group then.
#pragma once

#include "gui/common/source_watch_standins.h"

#include <cstdint>
#include <cstdio>
#include <string>

// ---- BIOS compile cache, image download and map file: the image file held
// ---- open while a program is downloaded (null when none).
extern std::FILE* gImageFile;

// ---- Editor and tip of the day (later work): opening a source file given
// ---- on the command line, and the tip shown at start-up.
void openFileInEditor(const char* path);
void showTipOfTheDay();

// ---- Debugger control, polling and the debug windows (later waves): the
// ---- target's watch support, the poll timer, and the seven debug views as
// ---- empty text windows.
bool targetCanWatch();
void startPolling();
void stopPolling();
extern bool gStandinTargetCanWatch;

class cTextMessage : public cTextDisplay {
public:
    explicit cTextMessage(TWindow* parent) : cTextDisplay(parent) {}
    // Forgets the current and the previous editor of the messages.
    void clearEditors() {}
    void setRestoreExecution(bool restore) { restoreExecution_ = restore; }
    bool restoreExecution() const { return restoreExecution_; }
    // Empties the ring.
    void clear();

private:
    bool restoreExecution_ = false;
};
class cTextWatch : public cTextDisplay {
public:
    explicit cTextWatch(TWindow* parent) : cTextDisplay(parent) {}
    // The watch dialog with the expression as its first text.
    void watchDialog(const char* expression);
};
class cTextStdio : public cTextDisplay {
public:
    explicit cTextStdio(TWindow* parent) : cTextDisplay(parent) {}
};
class cTextAssembly : public cTextDisplay {
public:
    explicit cTextAssembly(TWindow* parent) : cTextDisplay(parent) {}
};
class cTextDump : public cTextDisplay {
public:
    explicit cTextDump(TWindow* parent) : cTextDisplay(parent) {}
};
class cTextRegister : public cTextDisplay {
public:
    explicit cTextRegister(TWindow* parent) : cTextDisplay(parent) {}
};
class cTextStack : public cTextDisplay {
public:
    explicit cTextStack(TWindow* parent) : cTextDisplay(parent) {}
};

// Test view: how often each stand-in ran.
struct AppStandinCalls {
    int openFileInEditor;
    int showTipOfTheDay;
    int startPolling;
    int stopPolling;
    int messageClears;
    int watchDialogs;
};
extern AppStandinCalls gAppStandinCalls;
// The expression the last watch dialog started from.
extern std::string gStandinWatchExpression;
