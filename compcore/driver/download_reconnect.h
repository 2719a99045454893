// The restart of the target's BIOS when a download has passed the BIOS
// part, and the baud rate of the debug link that follows it.
#pragma once

#include <cstdint>

// 0 while the BIOS has not been started since the pilot BIOS was loaded
// (the debug tag then lies 0x80000 above its place), 1 once a download
// started it.
extern int32_t gBiosStarted;

// The baud rate of the debug link: the BIOS baud, but 57600 when the board
// is clocked below 12 units of 614400 Hz and the BIOS baud is above that.
int32_t debugBaudRate();

// Opens the link again (framed) with the current options, the link's owner
// and the pass-phrase provider, and registers the messages and the trace.
void reopenTargetLink();

// After the BIOS part of a download: a short pause, then (unless the image
// goes to a file) STARTBIOS (flash or RAM), the debug baud rate, and the
// link reopened at it (twice when the program is downloaded through the
// loader); the exit function is looked up in every case.
void reconnectAfterDownload();
