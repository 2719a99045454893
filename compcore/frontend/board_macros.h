// The board's identity as a BIOS compile learns it (from the targetless
// board, or from the attached target and the flash description file), the
// predefined macros made from it, the CPU in the status bar and the flash
// description reader.
#pragma once

#include "compcore/link/board_info.h"

#include <cstdint>

// Filled by a BIOS compile and kept until the next one.
extern uint16_t gBoardId;
extern int8_t gBoardRamUnits;       // RAM in 32 KB units
extern uint16_t gBoardFlashId;      // selects the flash description's section
extern uint8_t gBoardClockUnits;    // crystal in units of 614400 Hz
extern IdBlock gBoardIdBlock;

constexpr uint32_t kClockUnitHz = 614400;

// The flash description of the device (the "Flash table" file beside the
// program): a missing file is fatal (2143); an empty section a trivial
// warning (577) and the defaults 16, 128, 1, 2. Sets gStageFlashWrites for a
// write mode of 1 or above 16.
void readFlashDescription(uint16_t flashId, uint16_t& flashSize, uint16_t& sectorSize, int16_t& sectorCount,
                          uint16_t& writeMode);

// The project's restrict-watch byte.
uint8_t getRestrictWatchOption();

// What a pass does before its first item: in a BIOS compile the board's
// identity and its macros; in a program-only compile for a target with staged
// flash writes the flash parameters again; in every compile the CPU in the
// status bar and _RESTRICT_WATCHCODE_.
void prepareBoardMacros();
