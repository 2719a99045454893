// The checks and clean-ups every expression level applies to an operand: a
// void value where a value is needed, an operand that cannot be assigned to,
// a place reached through a pointer, and a structure value left on the
// target stack.
#pragma once

#include "compcore/codegen/operand.h"

#include <cstdint>


// 399 when the operand is void without a declarator level.
void checkNotVoid(const object& op);
// 458 unless the operand designates storage an assignment can reach: an
// lvalue, or a scalar or pointer in static storage or in the frame.
void checkAssignable(const object& op);
// A place reached through a pointer, which a store or an increment may
// change whatever the pointer came from: a dereferenced operand with a
// declarator level, or whose address is in the primary register.
bool isPlaceThroughPointer(const object& op);
// Drops a structure value from the target stack (gStackDepth follows); the
// operand is then said to be in the primary register.
void dropStructFromStack(object& op);
// A frame operand at the byte the stack pointer addresses plus the offset:
// how a structure value on the stack is read and written in place.
object stackSlot(int16_t type, uint32_t modifier, int32_t offsetFromSp);
// A structure value's size on the stack: at least one stack word.
int16_t stackedStructSize(int16_t tagSize);
