// How a compile that stopped on errors is shown: the Messages window in
// front of the editors with the listed messages, the status bar's message
// pane saying the compile failed and where its first error is, and a box
// about the error limit naming that place too.
#pragma once

#include <windows.h>

#include <string>

class cMainWindow;
class xErr;

// Whether the compiler's list holds at least one error.
bool compileErrorsListed();
// The file (without its folder) and line of the first listed error, for
// text 5196 or 5197; false without one.
bool firstErrorPlace(std::string& file, int& line);
// The listed messages in the Messages window (created when missing), the
// first one current, the window in front of every editor and focused.
void showCompileMessages(cMainWindow& window);
// A compile ended with listed errors: the messages in front and the
// status bar's message pane naming the first error.
void showCompileFailed(cMainWindow& window);
// A new compile starts: the pane's failure text of the last one goes.
void forgetCompileFailed();
// The box of an exception that ended a compile: one about the error limit
// names where the first listed error is.
void showCompileStopBox(const xErr& error, HWND owner);
