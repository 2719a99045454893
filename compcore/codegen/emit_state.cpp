// The emit caches' shared switches and their compile-start reset.
#include "compcore/codegen/emit_state.h"

#include "compcore/image/written_blocks.h"

// Keeps the state the emit caches share in plain globals; the reset leaves the last code address
// and both finished flags as they were.
uint8_t gMeasureOnly = 0;
uint8_t gRoomCheckActive = 0;
uint8_t gResolvingLabels = 0;
int16_t gConditionPending = 0;
ADDR24 gPendingOpcodeAddress = gNullAddress;
uint8_t* gPendingOpcodeSlot = nullptr;
ADDR24 gLastCodeAddress = gNullAddress;
uint8_t gXmemCodeFinished = 0;
uint8_t gRootCodeFinished = 0;

void resetEmitCompileState()
{
    gMeasureOnly = 0;
    gRoomCheckActive = 0;
    gResolvingLabels = 0;
    gConditionPending = 0;
    // Clearing the slot alone disarms the capture, so the address may stay.
    gPendingOpcodeSlot = nullptr;
    clearWrittenBlocks();
    clearWrittenShadow();
}
