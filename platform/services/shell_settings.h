// Settings and state of the IDE shell that the compiler and the link read.
#pragma once

#include <cstdint>

// Set once at start-up when the first command-line argument is "/debug":
// exception texts then add the raise site and the trail.
extern uint8_t gDebugFlag;

// Message limits ("Max Errors", "Max Serious Warnings", "Max Trivial Warnings").
extern uint16_t gMaxErrors;
extern uint16_t gMaxSeriousWarnings;
extern uint16_t gMaxTrivialWarnings;

// The current target operation: 0 none, 1 opening the link, 2 sending the
// pilot BIOS, 3 compiling with the BIOS, 4 downloading, 5 program-only
// compile, 6 or 7 entering debug mode.
extern int32_t gTargetStage;

// "Include Time Stamp": the start-up data block carries the build time and
// the image its CRC.
extern uint8_t gIncludeTimeStamp;
// "Zero Pad Bin File": the ".bin" starts at physical address 0.
extern uint8_t gZeroPadBinFile;
// The start-up code starts the debug kernel and "premain" instead of the
// program's entry.
extern uint8_t gAssumePallexCpu;
