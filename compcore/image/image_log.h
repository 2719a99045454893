// The image log: the text file beside the source into which a compile
// appends every block written to the target image, and the sink that every
// emit cache writes through.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <cstdio>

// Bytes in one data record of the log.
constexpr uint16_t kRomLogPieceSize = 400;

// The open image log, null otherwise.
extern FILE* gRomLog;
// The BIOS image the IDE's BIOS load command may leave open; the log's close
// closes it.
extern FILE* gBiosImageHandle;

// The image writer's sink: by the compile mode, the bytes go to the log and
// the bitmap (0), nowhere (1) or straight to the target (2). Every piece is
// also kept in the shadow of written bytes. Polls the busy box once a piece.
void writeTargetBytes(uint16_t count, ADDR24 address, const uint8_t* bytes);
// Opens (after closing an earlier one) the log beside the source: 0, or 1
// after message 617 when it cannot be created. The flag is unused.
int openRomLog(const char* sourcePath, int flag);
// Writes the trailer lines and closes the log, then the BIOS image handle.
void closeRomLog(int flag);
