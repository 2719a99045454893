// The pending push: an operand left in the primary register that must be
// pushed before anything overwrites those registers, so that a push and pop
// pair is saved whenever nothing in between needed them.
#pragma once

#include <cstdint>

struct object;

struct PendingPush {
    object* operand = nullptr;      // owned by the caller, alive until flushed or cancelled
    uint16_t mode = 0;              // non-zero: push the operand's address
    object* lastFlushed = nullptr;
};
extern PendingPush gPendingPush;

// Only for an operand in the primary register: pushes any earlier pending
// operand, then records this one.
void setPendingPush(object& op, uint16_t mode);
// Pushes the pending operand now (nothing when none).
void flushPendingPush();
// Pushes the pending operand now, before the held operand is moved: a char
// value the held operand keeps in A survives the read of a pending lvalue's
// value that passes through A.
void flushPendingPushBeside(const object& held);
// Reads the value at the address the operand keeps in HL into the primary
// register, while a char value the held operand keeps in A waits there: A
// is saved around the read when the read passes through it.
void moveToPrimaryBeside(object& op, const object& held);
// The pending operand (or null); forgets it when it is the given one.
object* cancelPendingPush(object* op);
// Pushes the operand held in the primary register; 603 when another
// operand is still pending afterwards.
void pushOperand(object& op);
