// The CPU switch, the BIOS compile start and the emit-cache selection.
#include "compcore/base/target_cpu.h"

#include "compcore/asm/asm_tables.h"
#include "compcore/asm/disassembler.h"
#include "compcore/input/macro_table.h"
#include "compcore/base/compile_modes.h"
#include "compcore/codegen/emit_cache_instances.h"

// Holds the compile's CPU choice and points the cache selection at the emit caches. Selecting a
// CPU sets the flag and the TARGETCPU macro, then re-selects the three sets of assembler tables.
// Starting a BIOS compile loads the cache selection, from which setEmitAddress later takes its
// code cache outside a temporary compile.
int gTargetCpuFlag = 0;
uint8_t gBiosCompileFlag = 0;

namespace {

struct CpuChoice {
    int flag;
    const char* macroValue;
};

// Indexed by CPU number, which runs opposite to the flag: selectTargetCpu(1) takes the row {0,
// "Z180"}. The rows must stay in the order of kMakerCpu and kZ180Cpu.
constexpr CpuChoice kCpuChoices[] = {
    {1, "KX5"},    // kMakerCpu
    {0, "Z180"},   // kZ180Cpu
};

}  // namespace

void selectTargetCpu(int cpu)
{
    if (cpu != kMakerCpu && cpu != kZ180Cpu)
        return;
    const CpuChoice& choice = kCpuChoices[cpu];
    gTargetCpuFlag = choice.flag;
    undefineMacro("TARGETCPU");
    defineMacro("TARGETCPU", choice.macroValue);
    selectAssemblerTables();
    selectDisasmTables();
    selectInstructionLengthTables();
}

void beginBiosCompile(uint8_t* flag)
{
    *flag = 1;
    selectEmitCacheSet(0);
    defineMacro("BIOSCODE", "");
}

void selectEmitCacheSet(int set)
{
    if (set != 0)
        return;
    EmitCache* const rootCode = gEmitCacheTable[kRootCodeCache];
    EmitCache* const rootVariables = gEmitCacheTable[kRootVariablesCache];
    gCacheSelection.rootCode = rootCode;
    // Root constants share the root code cache here; kRootConstantsCache goes to the separate
    // constants entry.
    gCacheSelection.rootConstants = rootCode;
    gCacheSelection.xmemCode = gEmitCacheTable[kXmemCodeCache];
    gCacheSelection.watchCode = gEmitCacheTable[kWatchCodeCache];
    gCacheSelection.constants = gEmitCacheTable[kRootConstantsCache];
    gCacheSelection.rootVariables = rootVariables;
    gCacheSelection.batteryBacked = rootVariables;
    gCacheSelection.wvarVariables = gEmitCacheTable[kWvarVariablesCache];
}

void setEmitAddress(ADDR24 address)
{
    if (gTempCompileMode) {
        // Code placed at fixed addresses during a watch compile is swallowed.
        gCurrentCodeCache = &gNullCache;
        gNullCache.setAddress(address);
        return;
    }
    EmitCache* const candidate =
        addr24InXmemWindow(address) ? gCacheSelection.xmemCode : gCacheSelection.rootCode;
    // A null or unselectable candidate leaves the current cache and its position untouched.
    if (candidate == nullptr || !candidate->selectable())
        return;
    gCurrentCodeCache = candidate;
    candidate->setAddress(address);
}
