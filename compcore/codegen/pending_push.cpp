// The pending push of the primary register.
#include "compcore/codegen/pending_push.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operand_moves.h"

PendingPush gPendingPush;

void setPendingPush(object& op, uint16_t mode)
{
    if (op.location != kLocPrimary)
        return;
    if (gPendingPush.operand)
        flushPendingPush();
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
