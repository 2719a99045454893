// The records beside the target-link options: the three loader baud rates,
// the board of a targetless compile and the IDE's compile and debug option
// flags, with the project's own copies that a load fills.
#pragma once

#include "compcore/project/tc_options.h"

#include <cstdint>

// Baud rates of the three loaders, kept beside an options record.
struct LoaderBaudRates {
    int32_t coldLoader = 0;
    int32_t pilotBios = 0;
    int32_t bios = 0;
};
static_assert(sizeof(LoaderBaudRates) == 12, "three int32 baud rates");

// The board of a targetless compile (276 bytes).
struct TargetlessBoard {
    uint32_t boardId;       // board type number
    int32_t cpuValue;       // (CPU id / 1000) * 256 + revision - 512
    uint32_t crystalHz;
    uint32_t ramKBytes;
    uint32_t flashKBytes;
    char description[256];  // zero-terminated
};
static_assert(sizeof(TargetlessBoard) == 276, "TargetlessBoard is a 276-byte record");

// The IDE's compile and debug option flags.
struct DebugOptions {
    uint8_t restrictWatch;
    uint8_t enableBreakpoints;
    uint8_t enableInstructionStep;
    uint8_t enableWatchExpressions;
    uint16_t maxBreakpoints;
    uint16_t maxWatchExpressions;
    uint16_t inRam;         // 0 flash, 1 RAM, 2 the third variant
    uint8_t useBiosFile;
    uint8_t useLibFile;
};

extern DebugOptions gDebugOptions;

// The target-link options and loader baud rates as the project file gave
// them; applying the project hands copies to the IDE's current options.
extern TCOptionsType gProjectTargetOptions;
extern LoaderBaudRates gProjectLoaderBaudRates;

// The board of the targetless compile: zero at start-up, filled by the board
// chooser or by the project.
extern TargetlessBoard gTargetlessBoard;
