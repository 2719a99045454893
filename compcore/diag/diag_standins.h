// STAND-INS of the message list for services that later parts of the system
// build (the preprocessor's position macros, the message window). Everything
// here goes away once those exist.
#pragma once

// The preprocessor sets __LINE__, or __FILE__ (and for a program file
// __DATE__ and __TIME__) again. Stand-in: does nothing yet.
void setPositionMacros(int lineOnly, int line, int includedFile);

// Resets the message window's current entry when the window exists. Stand-in
// for asking the main window for its message window without creating one: the
// hook stays null until there is a message window.
using MessageWindowResetHook = void (*)();
extern MessageWindowResetHook gMessageWindowResetHook;
void resetMessageWindowEntry();
