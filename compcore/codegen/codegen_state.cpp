// The code generator's shared state between moves.
#include "compcore/codegen/codegen_state.h"

#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/codegen/register_check.h"
#include "compcore/input/compile_switches.h"

// Defines the globals that successive moves share and puts them back to their start values
// together; the attribute questions read gFunctionFlags afresh on each call, so their answers
// follow the function that array currently describes.
int16_t gStackDepth = 0;
int16_t gFrameBias = 0;
LastHlStore gLastHlStore;
uint8_t gReloadCheck = 0;
uint8_t gZeroLoadShortcut = 0;
int16_t gResultIsBoolean[2] = {0, 0};
TemplateState gTemplateState;

void forgetBooleanResult()
{
    gResultIsBoolean[0] = 0;
    gResultIsBoolean[1] = 0;
}

bool functionUsesIx()
{
    return (gFunctionFlags[1] & kFunctionUseIxBit) != 0;
}

bool functionSizeOptimised()
{
    return (gFunctionFlags[1] & kFunctionSizeOptBit) != 0;
}

bool functionHasIndirectFrame()
{
    // Byte 1 is the low half and byte 2 the high half, so 0x01 and 0x02 are tested as 0x0201.
    const uint16_t word = static_cast<uint16_t>(gFunctionFlags[1] | gFunctionFlags[2] << 8);
    return (word & kFunctionIndirectFrameMask) != 0;
}

void resetCodeGeneratorFlags()
{
    gStackDepth = 0;
    gFrameBias = 0;
    gLastHlStore = LastHlStore{};
    gReloadCheck = 0;
    gZeroLoadShortcut = 0;
    forgetBooleanResult();
    gTemplateState = TemplateState{};
    // Overwritten, not flushed: a push still pending at this point emits no code.
    gPendingPush = PendingPush{};
    gFunctionFrame = FunctionFrame{};
    readRegisterCheckSwitch();
}
