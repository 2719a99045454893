// The debugger control: starting the downloaded program, run, stop and
// single step; what the IDE shows when the target stops (the execution
// point in the source, the debug windows refreshed); the target's debug
// options; and the glue through which the target's unsolicited messages
// reach the stack, stdio, watch and dump windows. GUI thread only.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/base/qn_string.h"

#include <cstdint>
#include <cstdio>

class cMainWindow;
class cTextAssembly;
class cTextEdit;

// True while startProgram runs.
extern bool gStartingProgram;
// Set by the compile command around the first start after a compile: the
// execution point then leaves the caret where it is.
extern bool gStartingAfterCompile;
// True while a character request of the target is answered.
extern bool gSendingStdioChar;

// Installs the debugger as the sink of the link's unsolicited messages
// (stops, stdio, stack and watch data, character requests).
void installTargetEventSink();

// ---- Commands.
// Starts the downloaded program; 0 when a run-time error stopped it during
// the start (reported, not started again), else 1.
std::uint16_t startProgram();
int runProgram();
// kind 2 one instruction, 3 one source statement; over 1 steps over calls.
int singleStep(int kind, int over);
int stopProgram();
// The target's debug options into gTargetDebugOptions.
void readTargetOptions();
// Command 69: switches the two low bits of the value the interrupt-priority
// pane shows between 0 and 3, the other bits kept.
void toggleIpPane();

// ---- The stop.
// True from the stop at the program's normal end until the next start.
bool programEnded();
// When the program has ended, says so in a box with what to do (reset or
// compile again) and answers true: a run would only repeat the end.
bool refuseRunAfterEnd();
// The stop chain, from the handlers of a stop report and of the start's
// answer.
void onTargetStopped(std::uint16_t status);
// Refreshes the mode, the registers and the execution point; with
// skipChecks the run-time error check and the register window are left out.
void showStopState(bool skipChecks);

// ---- The execution point.
void showExecutionPoint();
// After the editors were arranged at a stop: the editor holding the stop in
// front of the others and its stopped line among its rows, clear of the
// debug windows; its marks and caret stay. Nothing while no stop is shown
// or while that editor is minimised.
// With keepPlace the editor is not moved (an arrangement placed it).
void keepExecutionLineSeen(bool keepPlace = false);
void clearExecutionPoint();
void setExecutionFile(cMainWindow& window, const QnString& file);
// Colours (on) or uncolours the first character of the statement at (line,
// column), from 0, in the editor of the file, with the breakpoint colours;
// the execution highlight is left alone. Colouring opens the file's editor
// when it is not open; uncolouring leaves a closed file closed.
void markBreakpointLine(int line, int column, bool on, const QnString& file);
// A window opened while debugging shows what every other window of its file
// shows: the stop mark where the program stands in that file, and the file's
// breakpoints.
void showDebugMarksIn(cTextEdit& editor);

// ---- Window glue.
void showStackData(const std::uint8_t* words, std::uint16_t count);
void putStdioOutput(const std::uint8_t* data, std::uint16_t length);
void refreshWatchWindow();
void refreshDumpWindow();
void sendStdioInputChar();
bool isSendingStdioChar();

// ---- Code views on request.
void showDisassemblyAtPc(cTextAssembly& window);
void showDisassemblyAt(ADDR24 address);
// Rounded down to 16 bytes; with a file the dump goes there, else to the
// dump window when it is open.
void showMemoryDumpAt(std::uint32_t address, bool toFile, std::FILE* file);
// Command 85: the disassembly at the debug editor's caret.
void showCodeAtCursor();
