// The plain calls the front end and the operator code make for the common
// moves: each builds one move on the operand and drops it. Also constant
// loads, jumps by name, the variables origin and the type conversions of a
// value on the stack or in the registers.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

struct object;

void moveToPrimary(object& op);
// Arrays and aggregates give their address.
void moveAddressToHL(object& op);
// Leaves an int (or a char held in A) in the primary register.
void loadPrimaryAsInt(object& op);
// Stores the primary register where the operand designates; nothing (and
// the store-done mark cleared) when the store was already made.
void storePrimary(object& op);
// Assigns the constant source to the destination.
void storeOperand(object& destination, object& source);

void loadHL(uint16_t value);
void loadDE(uint16_t value);
void loadBC(uint16_t value);

// A jp to the routine, patched at its definition when it is not placed yet.
void emitJumpByName(const char* name);

// Rebases the root-variables cache at the address.
void setVariableAddress(ADDR24 address);

// Converts the value on top of the target stack to the target type and
// keeps gStackDepth in step.
void convertOnStack(object& op, int32_t targetType);
// Register-set flags of convertInRegisters.
constexpr int kTargetInLongSet = 0x01;   // the result goes to BC:DE
constexpr int kSourceInLongSet = 0x02;   // the value is in BC:DE
// Converts the value in the primary register to the target type.
void convertInRegisters(object& op, int32_t targetType, int flags);
