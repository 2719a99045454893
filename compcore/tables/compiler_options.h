// The compiler option group and the accessors through which the IDE's option
// dialogs and the project file read and write it and the stack and reserve
// limits.
#pragma once

#include <cstdint>

// The six option words, in order.
enum CompilerOptionWord : int {
    kOptionError = 0,            // the limits-file value "error"
    kOptionIndexChecks = 1,      // run-time index checks
    kOptionPointerChecks = 2,    // run-time pointer checks
    kOptionReserved = 3,         // a reserved word (the "third option word")
    kOptionOptimizeForSize = 4,
    kOptionWarningLevel = 5,     // 0 none, 1 serious, 2 all
    kCompilerOptionCount = 6,
};
extern int16_t gCompilerOptions[kCompilerOptionCount];

// The warning words for prototypes, pointers and demotion.
struct WarningWords {
    int16_t prototypes;
    int16_t pointers;
    int16_t demotion;
};
extern WarningWords gWarningWords;

// Separate instruction and data spaces.
extern uint8_t gSeparateInstData;

// Copies the group out; the ninth position receives nothing.
void getCompilerOptions(int16_t& warningLevel, int16_t& indexChecks, int16_t& pointerChecks,
                        int16_t& reservedWord, int16_t& optimizeForSize, uint16_t& lit,
                        uint16_t& mac, uint16_t& sym, int16_t& unused, uint16_t& cchexf,
                        WarningWords& warnings, uint16_t& romc, uint8_t& separateInstData);
// Stores the group; the ninth argument is ignored and "romc" becomes 0.
void setCompilerOptions(int16_t warningLevel, int16_t indexChecks, int16_t pointerChecks,
                        int16_t reservedWord, int16_t optimizeForSize, uint16_t lit,
                        uint16_t mac, uint16_t sym, int16_t unused, const uint16_t& cchexf,
                        const WarningWords& warnings, uint8_t separateInstData);

// The limits "ustk", "astk", "heap", "free".
void getStackOptions(uint16_t& ustk, uint16_t& astk, uint16_t& heap, uint16_t& free);
void setStackOptions(uint16_t ustk, uint16_t astk, uint16_t heap, uint16_t free);

// The limits "logrs", "logxs".
void getReserveOptions(uint16_t& logrs, uint16_t& logxs);
void setReserveOptions(uint16_t logrs, uint16_t logxs);
