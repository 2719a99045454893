// Jumps and calls across the split address space (near forms, ljp and lcall,
// root stubs) and the forward jumps that wait for their targets.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <map>
#include <vector>

struct symbol;

struct JumpFixup {
    uint8_t opcode;     // the opcode actually emitted
    uint32_t operand;   // 24-bit address of the jump's address operand
};

JumpFixup emitJump(ADDR24 target, uint8_t opcode);
// Whether a call still waiting for its target may become an lcall when it is
// patched (a call that may name a C function, which may end up in xmem):
// only such a call keeps a byte of room behind it, and every call of a name
// declared as a C function is one. The calls of the kit's run-time routines
// (from generated code and from the kit's library modules) have what follows
// them read (inline data, the cofunction entry's jump), so nothing may stand
// between them and the next instruction. A patch never writes past the room
// its call left (patchJumpFixup refuses instead).
enum class CallRoom : uint8_t { None, ForLongCall };

// Opcode, 16-bit address and (ljp, lcall on the maker's CPU) the page byte;
// answers the operand's address.
ADDR24 emitAddressedInstruction(ADDR24 target, uint8_t opcode, const symbol* entry = nullptr,
                                CallRoom room = CallRoom::None);
ADDR24 emitCall(ADDR24 target, uint8_t opcode, const symbol* entry = nullptr, CallRoom room = CallRoom::None);
// Points a recorded jump or call at its target. A call that would need more
// bytes than its site holds (an lcall where no byte of room was left) is
// refused with an error naming the label, and nothing is written.
void patchJumpFixup(const JumpFixup& fixup, ADDR24 target, const char* name = nullptr);

// The statement compiler's nested maps of forward jumps, filed by key
// (several records per key), innermost last.
using JumpFixupScope = std::multimap<uint16_t, JumpFixup>;
extern std::vector<JumpFixupScope> gJumpFixupScopes;
void pushJumpFixupScope();
void popJumpFixupScope();
// Files the record in the innermost map (opening one when there is none).
void fileJumpFixup(uint16_t key, const JumpFixup& fixup);
// Patches every record under key in the innermost map to the current code
// address, then removes them.
void resolveJumpFixups(uint16_t key);
// Drops every scope and the record of the calls' room (compile start).
void clearJumpFixupScopes();
