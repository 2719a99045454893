// The fixed instruction sequences the front end and the operator code ask
// for by name: returns, stack adjustments, IX frames, unary operators, the
// zero test, block copies, switch dispatch, indirect calls, the bit
// built-ins, and the conditional branch and call behind every condition.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/operand_moves.h"

#include <cstdint>

class EmitCache;
struct object;

ADDR24 currentXmemAddress();
// "reti" for an interrupt function; "lret" in the xmem window on the maker's
// CPU unless the function returns short; else "ret".
void emitReturn(bool interrupt);
void emitIxFrameEntry(int16_t size);
void emitIxFrameExit();
void emitIpset(int priority);
void emitIpres();
void emitAddHlSp();
void emitExDeHl();
void emitAddHlHl();
void emitAddHlDe();
void emitSubHlDe();
void moveHlToA();
void emitRst28();
// Exchanges the primary register with the value on top of the stack.
void emitSwap(int32_t type);
void emitNegInt();
void emitNotInt();
void emitComInt();
void emitComLong();
void emitNegLong();
void emitNegFloat();
void emitNotLong();
void emitNotFloat();

// SP += n, by the cheapest sequence; HL survives when preserveHl is set.
void emitStackAdjust(int32_t n, bool preserveHl);
// The operand as an int truth value in HL (1 when it is not zero).
void emitZeroTest(object& op);
// HL = 0 or 1 from the zero flag (onZero: 0 when Z is set).
void emitBoolResult(bool onZero);
// Copies count bytes from (HL) to (DE), BC already loaded, as the operand's
// memory and I/O space ask.
void emitBlockCopy(const object& op, int32_t count);
// Copies count bytes from the source to the destination; HL ends holding
// the destination's address.
void compileStructCopy(object& source, object& destination, int32_t count);
// One case of a switch table: its value, the code address and page.
struct SwitchCase {
    uint16_t value;
    uint16_t address;
    uint8_t page;
};
// The dispatch of a switch over its case records, written into the cache
// (the root constants, or the xmem code); when that cache is the code being
// emitted, the records follow inline behind a jump over them.
void emitSwitchTable(EmitCache* cache, const SwitchCase* cases, int count);
// Calls through the function pointer on top of the stack; lastArgument
// tells whether HL is live (then HL is reloaded from the value below the
// pointer). gStackDepth still counts the pointer's slot: the caller, which
// knows its arguments, takes it off.
void emitIndirectCall(object& lastArgument);

// One bit instruction on the operand: operations test, reset and set.
enum BitOperation : int { kBitTest = 0, kBitReset = 1, kBitSet = 2 };
// Spaces of a bit built-in.
enum BitSpace : int { kBitMemory = 0, kBitInternalIo = 1, kBitExternalIo = 2 };
class Z80BitOps : public MoveObject {
public:
    // With the impossible class the operand is classified here.
    Z80BitOps(int operation, object& op, int bit, int32_t accessClass);
};
// The bit built-ins once their arguments are read: the bit number is a
// constant or already pushed, the address is in the primary register.
void emitBitOperation(int operation, int space, object& bitNumber, object& address);

// Branch conditions: not zero, zero, no carry, carry (codes 4-7: the same as
// relative jumps).
enum BranchCondition : int { kIfNotZero = 0, kIfZero = 1, kIfNoCarry = 2, kIfCarry = 3 };
// Tests the operand unless its answer is already in the flags, then jumps to
// the target; relative: by the displacement from the start of the sequence
// instead (backward ones as jr, forward ones as jp).
JumpFixup emitConditionalBranch(object& op, ADDR24 target, int condition, bool relative = false,
                                int displacement = 0);
// A call of the routine when the condition holds; answers the call's
// operand address.
ADDR24 emitConditionalCall(const char* name, int condition);
