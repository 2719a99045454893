// The assembler's part of the compile start.
#include "compcore/asm/line_assembler.h"

#include "compcore/asm/asm_names.h"
#include "compcore/asm/asm_prefix_state.h"
#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/input/directives.h"
#include "compcore/input/logical_lines.h"

void clearAssemblerPassFlags()
{
    // A fatal error, xWatch or Cancel in the last compile may have left any
    // of these set.
    resetGeneratedLineState();
    gMeasureOnly = 0;
    gSourceMode = 1;
    gAltdDepth = 0;
    gIoPrefixDepth = 0;
    gHlGuardPending = 0;
    gHlGuardArmed = 0;
    gResolvingLabels = 0;
    gDataWaitsUsed = 0;
    // The symbol of the last compile's last name may be gone with its table.
    gAsmLastSymbol = nullptr;
    gAsmStructType = 0;
    clearJumpFixupScopes();
}
