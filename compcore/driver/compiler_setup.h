// The one-time compiler set-up (limits file, library masters, character
// classes, compile tables), the preparation at the start of every compile,
// and the project options a compile copies or reads.
#pragma once

#include <cstdint>

// 0 the limits file has not been read; 1 it has, but the library directory
// has not loaded; 2 passes to 3 at the next call; 3 complete. Only moves on.
extern uint8_t gCompilerSetupState;
// The limits file chosen at the first set-up ("vrx.cfg" in the first folder
// where it opens for reading and writing).
constexpr int kLimitsPathSize = 260;
extern char gLimitsFilePath[kLimitsPathSize];
constexpr char kLimitsFileName[] = "vrx.cfg";

// 0 when the set-up is complete, 1 when the library directory cannot be
// loaded (the next call tries again). The compile tables are (re)initialised
// in every case, also when the set-up throws.
int setupCompiler(bool flag);
// Clears gSuppressErrors, loads the library directory (full with the BIOS,
// quick otherwise) and runs setupCompiler: 0 ready, 1 not. An xErr is listed
// as an error with its text and answers 1.
int prepareCompile(bool flag);
// Rebuilds the character classes and re-initialises the compile tables; 1.
int resetCompilerTables();
// Writes the current limits back to gLimitsFilePath.
void saveCompilerLimits();

// The project option "In RAM" copied at every compile entry (0 flash, 1 RAM,
// 2 the third variant); the download and the top-level loop read the copy.
extern uint16_t gCompileInRam;
uint16_t getInRamOption();
uint8_t getUseBiosFileOption();
