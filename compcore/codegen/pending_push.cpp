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

bool holdsCharInA(const object& op)
{
    return op.location == kLocPrimary && !op.isLvalue && op.charInA && op.type == kTypeChar &&
           firstLevel(op.modifier) == kLevelPlain;
}

}  // namespace

void flushPendingPushBeside(const object& held)
{
    object* op = gPendingPush.operand;
    if (!op)
        return;
    const bool heldCharInA = holdsCharInA(held);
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

void moveToPrimaryBeside(object& op, const object& held)
{
    if (!holdsCharInA(held) || !(op.location == kLocPrimary && op.isLvalue) || !valueReadPassesA(op)) {
        MoveObject(op).moveTo(kRegisterNone, false, false);
        return;
    }
    // Another waiting operand goes to the stack first, so that nothing is
    // pushed between the push and the pop of A. The held char stays
    // pending, if it was, but no move in between may push it: it is in A.
    object* pending = gPendingPush.operand;
    if (pending && pending != &op && pending != &held) {
        flushPendingPush();
        pending = nullptr;
    }
    const uint16_t mode = gPendingPush.mode;
    gPendingPush.operand = nullptr;
    emitAsmLine("push af");
    MoveObject(op).moveTo(kRegisterNone, false, false);
    emitAsmLine("pop af");
    gPendingPush.operand = pending;
    gPendingPush.mode = mode;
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
