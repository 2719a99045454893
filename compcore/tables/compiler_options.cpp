// The compiler option group and its accessors.
#include "compcore/tables/compiler_options.h"

#include "compcore/base/memory_map.h"
#include "compcore/tables/limits_file.h"

// Copies compiler settings between callers' variables and the globals that hold them. Each getter
// is paired with a setter that overwrites its whole group, so changing one value means reading the
// group first and passing the other values back. The first pair covers option words, warning
// words, the separate-space flag and table limits; the other two pairs work on fields of
// gMemoryMap. Word 0 (kOptionError) starts at 1 and passes through none of these accessors.
int16_t gCompilerOptions[kCompilerOptionCount] = {1, 0, 0, 0, 0, 0};
WarningWords gWarningWords = {0, 0, 0};
uint8_t gSeparateInstData = 0;

void getCompilerOptions(int16_t& warningLevel, int16_t& indexChecks, int16_t& pointerChecks,
                        int16_t& reservedWord, int16_t& optimizeForSize, uint16_t& lit,
                        uint16_t& mac, uint16_t& sym, int16_t&, uint16_t& cchexf,
                        WarningWords& warnings, uint16_t& romc, uint8_t& separateInstData)
{
    warningLevel = gCompilerOptions[kOptionWarningLevel];
    indexChecks = gCompilerOptions[kOptionIndexChecks];
    pointerChecks = gCompilerOptions[kOptionPointerChecks];
    reservedWord = gCompilerOptions[kOptionReserved];
    optimizeForSize = gCompilerOptions[kOptionOptimizeForSize];
    lit = gLimitLit;
    mac = gLimitMac;
    sym = gLimitSym;
    cchexf = gLimitCchexf;
    warnings = gWarningWords;
    romc = gLimitRomc;
    separateInstData = gSeparateInstData;
}

void setCompilerOptions(int16_t warningLevel, int16_t indexChecks, int16_t pointerChecks,
                        int16_t reservedWord, int16_t optimizeForSize, uint16_t lit,
                        uint16_t mac, uint16_t sym, int16_t, const uint16_t& cchexf,
                        const WarningWords& warnings, uint8_t separateInstData)
{
    gCompilerOptions[kOptionWarningLevel] = warningLevel;
    gCompilerOptions[kOptionIndexChecks] = indexChecks;
    gCompilerOptions[kOptionPointerChecks] = pointerChecks;
    gCompilerOptions[kOptionReserved] = reservedWord;
    gCompilerOptions[kOptionOptimizeForSize] = optimizeForSize;
    gLimitLit = lit;
    gLimitMac = mac;
    // initCompilerTables sizes the symbol areas from this limit only when it allocates them, so
    // once the tables exist a new value takes effect after releaseCompileTables and the next
    // set-up.
    gLimitSym = sym;
    gLimitCchexf = cchexf;
    gWarningWords = warnings;
    // No argument carries this limit, so a getCompilerOptions call right after this one gives romc
    // as 0, whatever it held before.
    gLimitRomc = 0;
    gSeparateInstData = separateInstData;
}

void getStackOptions(uint16_t& ustk, uint16_t& astk, uint16_t& heap, uint16_t& free)
{
    ustk = gMemoryMap.ustk;
    astk = gMemoryMap.astk;
    heap = gMemoryMap.heap;
    free = gMemoryMap.free;
}

void setStackOptions(uint16_t ustk, uint16_t astk, uint16_t heap, uint16_t free)
{
    gMemoryMap.ustk = ustk;
    gMemoryMap.astk = astk;
    gMemoryMap.heap = heap;
    gMemoryMap.free = free;
}

void getReserveOptions(uint16_t& logrs, uint16_t& logxs)
{
    logrs = gMemoryMap.logrs;
    logxs = gMemoryMap.logxs;
}

void setReserveOptions(uint16_t logrs, uint16_t logxs)
{
    gMemoryMap.logrs = logrs;
    gMemoryMap.logxs = logxs;
}
