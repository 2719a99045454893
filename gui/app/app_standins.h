// STAND-INS for what start-up calls in parts not built yet. Each group names
// the work that replaces it; delete the group then.
#pragma once

#include "compcore/base/addr24.h"
#include "gui/common/text_display.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- Register, stack, disassembly and dump windows (later work): what the
// ---- debugger hands those windows after a stop. Each only counts its call.
class cTextRegister;
class cTextStack;
class cTextAssembly;
class cTextDump;
struct TargetRegisters;
void showRegisters(cTextRegister& window, const TargetRegisters& registers);
void showStackWords(cTextStack& window, const TargetRegisters& registers, const uint8_t* words, uint16_t count);
// Bit 0 reads the target's memory again; bit 1 puts the caret on the
// address's line instead of the PC's.
void showDisassembly(ADDR24 address, uint32_t flags, cTextAssembly* window);
void showMemoryDump(uint32_t address, cTextDump* window, bool toFile, FILE* file);
// The stack window from the target's memory at SP: that many words.
void showStackFromMemory(cTextStack& window, const TargetRegisters& registers, uint16_t words);
// The modal disassemble-at and dump dialogs of the main window; each only
// counts its call.
void runDisassembleAtDialog(TWindow* parent);
void runDumpDialog(TWindow* parent);
// The physical address the dump window shows.
extern uint32_t gDumpPhysicalAddress;

// ---- The debug windows (later work): the five debug views as empty text
// ---- windows.
// A text window showing one empty line.
class cEmptyTextView : public cTextDisplay {
public:
    explicit cEmptyTextView(TWindow* parent) : cTextDisplay(parent) {}
    const char* lockLine(int line) override { return line == 0 ? "" : nullptr; }
    int lineCount() override { return 1; }
};

class cTextWatch : public cEmptyTextView {
public:
    explicit cTextWatch(TWindow* parent) : cEmptyTextView(parent) {}
    // The watch dialog with the expression as its first text.
    void watchDialog(const char* expression);
    // Watch expressions, the watch window and per-source debug files (later
    // work): the values for the current PC.
    void refresh();
    // Deletes every watch and blanks the window.
    void clear();
    // Asks the target to evaluate the watches now.
    void runWatches();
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
    int watchDialogs;
    int watchRefreshes;
    int registerShows;
    int stackShows;
    int disassemblyShows;
    int dumpShows;
    int stackFromMemoryShows;
    int disassembleAtDialogs;
    int dumpDialogs;
    int watchClears;
    int watchRuns;
    // The word count of the last showStackFromMemory.
    uint16_t stackFromMemoryWords;
    // The last showDisassembly's address and flags.
    ADDR24 disassemblyAddress;
    uint32_t disassemblyFlags;
};
extern AppStandinCalls gAppStandinCalls;
// The expression the last watch dialog started from.
extern std::string gStandinWatchExpression;
// The order of the register and disassembly stand-ins' calls:
// "showRegisters", "showDisassembly(<address as hex>,<flags>)".
extern std::vector<std::string> gAppStandinLog;

