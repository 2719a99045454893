// STAND-INS of the compile driver for what later issues build. Each group
// names the issue whose work replaces it; delete the group then.
#pragma once

#include <cstdint>


// --- "Compile commands" (the shell's reconnect after a download).
// Starts the BIOS and reopens the link at the debug baud rate. Stand-in:
// counts its calls and sends nothing; the hook (when set) runs at each call.
void reconnectAfterDownload();
extern int gReconnectAfterDownloadCalls;
extern void (*gReconnectAfterDownloadHook)();

// --- "Loops, switch, jumps and function calls".
// Frees the reversed argument texts still held. Stand-in: nothing.
void freeReversedTexts();
