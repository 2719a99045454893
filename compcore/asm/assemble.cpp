/*
 * Ties the nesting depth to each context's lifetime and derives the next byte's address from the
 * shared buffer.
 */
#include "compcore/asm/assemble.h"

#include "compcore/asm/asm_prefix_state.h"

int gAssembleDepth = 0;

Assemble::Assemble(ADDR24 address_, const MnemonicEntry& entry_, std::vector<uint8_t>& bytes_, bool& emittedDirectly_)
    : address(address_),
      token(entry_.token),
      operandBytes(static_cast<uint16_t>(entry_.opcode1 | (entry_.opcode2 << 8))),
      entry(&entry_),
      start(bytes_.size()),
      emittedDirectly(&emittedDirectly_)
{
    entryFlags = entry_.flags;
    bytes = &bytes_;
    // Only the outermost instruction resets; a nested one must keep the permissions of the line it
    // belongs to.
    if (gAssembleDepth++ == 0)
        resetLinePrefixPermissions();
}

Assemble::~Assemble()
{
    --gAssembleDepth;
}

ADDR24 Assemble::here() const
{
    return addr24Along(address, static_cast<int32_t>(count()));
}
