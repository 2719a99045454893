// The compile commands of the main window and the application.
#pragma once

#include <cstdint>

// Set while the compile command runs; its enabler and the tool bar's compile
// button wait for it.
extern uint8_t gCompileCommandRunning;

// Opens the compile's busy box anew: caption by the kind of compile and
// "In RAM", first line the board (the shell installs it as the compiler's
// showCompileBusyBox).
void showShellCompileBusyBox();

// The run command's action: in edit mode the compile command first; then,
// when the program stands at its start, polling and run.
void compileAndRun();
// Compiles the active editor's program to a file for the board attached to
// the link (its identity read during the BIOS compile).
void compileToFileForBoard();
// Compiles the active editor's program to a file for the board chosen for
// the targetless compile; no link is opened.
void targetlessCompile();
