// STAND-INS of the compile driver (see driver_standins.h).
#include "compcore/driver/driver_standins.h"

#include "compcore/asm/asm_block.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/program_entry_jump.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"

#include <cstring>

BIOSCompileInfoCache gBiosCompileCache;
int gWriteMapFileCalls = 0;

namespace {

// A top-level "#asm" block, the cursor behind "#asm".
void compileTopLevelAsm(uint16_t line, uint16_t column)
{
    trackBlock(kAsmOpen, line, column);
    bool toConstants = false;
    bool xmem = false;
    while (skipSpacesInLine()) {
        if (matchToken("const"))
            toConstants = true;
        else if (matchToken("xmem"))
            xmem = true;
        else
            skipWordOrRun();
    }
    setEmitAddress(gCacheSelection.rootCode->current());
    if (xmem && gCacheSelection.xmemCode) {
        setEmitAddress(currentXmemAddress());
        gCacheSelection.xmemCode->crossWindow(0, 0);
    }
    compileAsmBlock(0, 0, toConstants ? 1 : 0);
    reportUndefinedLabels(1);
}

}  // namespace

void compileTopLevel()
{
    prepareBoardMacros();
    for (;;) {
        skipBlanks();
        if (gEndOfInput && *gSourceCursor == 0)
            break;
        const uint16_t line = currentSourceLine();
        const uint16_t column = currentSourceColumn();
        if (matchWordAtCursor("#asm"))
            compileTopLevelAsm(line, column);
        else
            gSourceCursor += std::strlen(gSourceCursor);
    }
    if (gBiosCompileFlag && isBiosLoaded())
        patchJumpFixup(gProgramEntryJump, currentCodeAddress());
}

void writeMapFile()
{
    ++gWriteMapFileCalls;
}

bool transferImage(const char*, uint32_t)
{
    return false;
}

void initXdataArea(uint32_t) {}
void resetDeclarationDefaults() {}
void freeReversedTexts() {}
