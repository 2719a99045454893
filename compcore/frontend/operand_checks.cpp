// The operand checks of the expression levels.
#include "compcore/frontend/operand_checks.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand.h"
#include "compcore/input/cursor_diagnostics.h"
#include "platform/services/resource_strings.h"

#include <cstdlib>

namespace {

constexpr unsigned kNotAssignableText = 458;

bool isStaticClass(uint8_t location)
{
    return location == kLocGlobal || location == kLocLocalStatic || location == 4 || location == kLocExtern;
}

}  // namespace

void checkNotVoid(const object& op)
{
    if (op.type == kTypeVoid && firstLevel(op.modifier) == kLevelPlain)
        reportCodegenError(kMsgVoidCondition);
}

void checkAssignable(const object& op)
{
    if (op.isLvalue || op.errorStandIn)
        return;
    const uint32_t level = firstLevel(op.modifier);
    const bool scalar = level == kLevelPlain && op.type < kTypeFirstTag;
    if ((scalar || level == kLevelPointer) && (isStaticClass(op.location) || op.location == kLocFrame))
        return;
    reportErrorAtCursor("%s", loadResourceString(kNotAssignableText));
}

bool isPlaceThroughPointer(const object& op)
{
    return op.dereferenced && (firstLevel(op.modifier) != kLevelPlain ||
                               (op.location == kLocPrimary && (op.isLvalue || firstLevel(op.modifier) == kLevelPointer)));
}

void dropStructFromStack(object& op)
{
    const int16_t size = static_cast<int16_t>(operandSize(op, 0));
    emitStackAdjust(size, true);
    gStackDepth = static_cast<int16_t>(gStackDepth + size);
    op.location = kLocPrimary;
}

// Frame offsets count from the stack pointer plus the frame bias and the
// bytes pushed; with an IX frame from IX, which lies the frame's size and
// the bytes pushed above the stack pointer.
object stackSlot(int16_t type, uint32_t modifier, int32_t offsetFromSp)
{
    object slot;
    const int32_t frame = functionUsesIx() ? gFunctionFrame.frameSize() : gFrameBias;
    const int32_t value = offsetFromSp - std::abs(gStackDepth) - frame;
    buildObject(slot, kLocFrame, type, modifier, nullptr, value, nullptr, 1, 0);
    return slot;
}

int16_t stackedStructSize(int16_t tagSize)
{
    return tagSize < 2 ? int16_t{2} : tagSize;
}
