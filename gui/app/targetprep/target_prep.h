// Getting the right BIOS onto the board: the decision whether the loaded
// BIOS may stay, and the preparation that opens the link raw, sends the
// cold loader and the pilot BIOS, settles the baud rate, writes a random
// debug tag into the target's RAM and compiles the BIOS to the target.
#pragma once

#include <cstdint>

// The BIOS source's modification time at the last check or BIOS compile.
extern int32_t gBiosFileTime;
// The tag last written into the target's RAM.
extern uint16_t gDebugTag;
// The COM port of the options at the last BIOS compile.
extern uint16_t gBiosPort;
// Show "the target is ready" after a good preparation (the reload command).
extern uint8_t gAnnounceTargetReady;

// Where the debug tag lies before the BIOS has been started: its offset in
// the staging half.
constexpr uint32_t kStagedTagOffset = 0x80000;

// The connected board is a Z180 board: its CPU as the last BIOS compile
// read it. The compile follows that board, whatever "Assume Pallex CPU" says.
bool boardIsZ180();

// Sets the main window's BIOS source for a compile: "BIOS File" (or that
// name in the "bios" folder, which then becomes the project's value) when
// the project uses its own, else the kit's default in the "bios" folder.
// Raises xFileOpen 5023 when neither file of a project's own exists.
// True when the file's time differs from gBiosFileTime (which takes it).
bool setBiosSourceForCompile();

// The reload decision of a compile, after setBiosSourceForCompile: sets how
// the program will run and forgets the last compile's modules, then true
// only when nothing the BIOS was loaded with changed and the debug tag read
// from the board (serial only) is the one written.
bool biosMayStay(bool sourceTimeChanged);

// Opens the link and compiles the BIOS to the target (loaders first);
// answers the compiler's error status.
int prepareTarget();
// The steps of the preparation.
void openTargetLink();
bool loadColdLoader();
void loadPilotBios();
// The three above in their order.
void connectAndLoadLoaders();

// Commands 55 and 70: reconnect and load the BIOS.
void reconnectAndLoadBios();
// Every compile command starts by emptying and hiding the message window:
// a compile that ends without listing messages (cancelled, or failed before
// the compiler said anything) must not leave an earlier compile's rows.
// (Defined with the compile commands.)
void emptyMessageWindow();
