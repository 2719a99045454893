// STAND-INS for what the project needs from parts not built yet. Each group
// names the issue whose work replaces it; delete the group then.
#pragma once

#include "compcore/project/recent_files.h"

#include <windows.h>

#include <cstdint>
#include <functional>

// ---- Compile state (issue 5 "Compile state: limits file, compile tables,
// ---- target addresses, symbols, breakpoint table"): the compiler's option
// ---- group with its accessors, and the separate-I&D byte.

// The three warning words: prototypes, pointers, demotion.
struct WarningWords {
    int16_t prototypes;
    int16_t pointers;
    int16_t demotion;
};

extern uint8_t gSeparateInstData;

void getCompilerOptions(int16_t& warningLevel, int16_t& indexChecks, int16_t& pointerChecks,
                        int16_t& optionWord4, int16_t& optimizeForSize, int16_t& lit,
                        int16_t& mac, int16_t& sym, int16_t& ignored, int16_t& cchexf,
                        WarningWords& warnings, int16_t& romc, uint8_t& separateIandD);
// Stores every value; "romc" is reset to 0.
void setCompilerOptions(int16_t warningLevel, int16_t indexChecks, int16_t pointerChecks,
                        int16_t optionWord4, int16_t optimizeForSize, int16_t lit, int16_t mac,
                        int16_t sym, int16_t ignored, const int16_t* cchexf,
                        const WarningWords* warnings, uint8_t separateIandD);

// ---- Macro table (issue 4 "Macro table, definitions and expansion").
bool defineMacro(const char* name, const char* body);
void undefineMacro(const char* name);
// Test view: the body of a defined name, null when it is not defined.
const char* macroBody(const char* name);

// ---- Message list (the diag branch's showMessage): a progress line, or a
// ---- box when asBox is non-zero.
void showMessage(int asBox, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

// ---- IDE shell (registry settings, later wave): the installation folder
// ---- with its trailing backslash, and the setting "Port" (-1: none chosen).
extern char gExeDir[MAX_PATH];
extern int32_t gPortSetting;

// ---- Busy box (later wave's cDialogControl on gBusyBox).
extern uint8_t gBusyBoxOpen;
void closeBusyBox();
void openBusyBox(const char* firstLine, const char* caption);
// Test view: called after every open (true) and close (false).
using BusyBoxObserver = void (*)(bool opened);
BusyBoxObserver setBusyBoxObserver(BusyBoxObserver observer);

// ---- Main window and editor frames (later wave's cMainWindow, cEditFrame,
// ---- cTextEdit, FramePlacement, cTextDisplay).

// One MDI child as the project sees it.
class ProjectChildWindow {
public:
    virtual ~ProjectChildWindow() = default;
    virtual bool isEditFrame() const = 0;
    virtual bool isUntitled() const = 0;          // cTextEdit::isUntitled
    virtual const char* fileName() const = 0;     // cTextEdit::fileName
    virtual RECT position() const = 0;            // the frame's position rectangle
    virtual void capturePlacement() = 0;          // FramePlacement::capture when it has one
    virtual int32_t firstShownPosition() const = 0;   // line << 16 | column
    virtual int32_t cursor() const = 0;           // cTextDisplay::getCursor
};

// The main window as the project sees it.
class ProjectMainWindow {
public:
    virtual ~ProjectMainWindow() = default;
    virtual void visitChildren(const std::function<void(ProjectChildWindow&)>& visit) = 0;
    virtual bool clientZoomed() const = 0;        // IsZoomed of the MDI client
    virtual void openProjectFile(const RecentFileEntry& entry) = 0;
};

// The main window in use (a window-less one by default); set returns the old.
ProjectMainWindow& projectMainWindow();
ProjectMainWindow* setProjectMainWindow(ProjectMainWindow* window);
