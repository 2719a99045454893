// STAND-INS of the message list for services that later parts of the system
// build (the message window). Everything here goes away once those exist.
#pragma once

// Resets the message window's current entry when the window exists. Stand-in
// for asking the main window for its message window without creating one: the
// hook stays null until there is a message window.
using MessageWindowResetHook = void (*)();
extern MessageWindowResetHook gMessageWindowResetHook;
void resetMessageWindowEntry();
