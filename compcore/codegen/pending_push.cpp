// The pending push of the primary register.
#include "compcore/codegen/pending_push.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/target_cpu.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operand_moves.h"

PendingPush gPendingPush;

void setPendingPush(object& op, uint16_t mode)
{
    if (op.location != kLocPrimary)
        return;
    // The earlier operand is pushed while this one is held.
    if (gPendingPush.operand)
        flushPendingPushBeside(op);
    gPendingPush.operand = &op;
    gPendingPush.mode = mode;
}

void flushPendingPush()
{
    object* op = gPendingPush.operand;
    if (!op)
        return;
    gPendingPush.lastFlushed = op;
    gPendingPush.operand = nullptr;
    MoveObject(*op).moveTo(kRegisterNone, gPendingPush.mode != 0, false);
    pushOperand(*op);
}

namespace {

// Reading the value at the address in HL passes through A: a char on both
// CPUs, a word on the Z180 (its bytes are gathered in A), a long or a float
// (read by a routine). Only the maker's CPU reads a word into HL directly.
bool valueReadPassesA(const object& op)
{
    return !(operandSize(op, 0) == 2 && gTargetCpuFlag == 1);
}

}  // namespace

void flushPendingPushBeside(const object& held)
{
    object* op = gPendingPush.operand;
    if (!op)
        return;
    const bool heldCharInA = held.location == kLocPrimary && !held.isLvalue && held.charInA &&
                             held.type == kTypeChar && firstLevel(held.modifier) == kLevelPlain;
    const bool readsValue = gPendingPush.mode == 0 && op->location == kLocPrimary && op->isLvalue;
    if (!heldCharInA || !readsValue || !valueReadPassesA(*op)) {
        flushPendingPush();
        return;
    }
    gPendingPush.lastFlushed = op;
    gPendingPush.operand = nullptr;
    emitAsmLine("push af");
    MoveObject(*op).moveTo(kRegisterNone, false, false);
    emitAsmLine("pop af");
    pushOperand(*op);
}

object* cancelPendingPush(object* op)
{
    object* pending = gPendingPush.operand;
    if (pending && pending == op)
        gPendingPush.operand = nullptr;
    return pending;
}

void pushOperand(object& op)
{
    MoveObject(op).pushValue(kRegisterNone);
    if (gPendingPush.operand && gPendingPush.operand != &op)
        reportCodegenError(kMsgPushNotInRegister);
}
