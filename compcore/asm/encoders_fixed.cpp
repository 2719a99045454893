// The encoders whose bytes the mnemonic or one small number decides: fixed
// instructions, the maker's block moves (which may become run-time calls),
// rst, im and ipset.
#include "compcore/asm/encoder_families.h"

#include "compcore/asm/asm_encoding.h"
#include "compcore/asm/asm_prefix_state.h"
#include "compcore/asm/encoder_support.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/input/directives.h"

namespace {

constexpr uint8_t kEdPrefix = 0xED;

// The block moves that wait states on data memory make unsafe, and the
// library routines that replace them.
struct BlockMoveRoutine {
    uint8_t opcode;
    const char* routine;
};
// Searched by the second opcode byte, the one after ED, so ldir (ED B0) and lddr (ED B8) are found
// here. A move that has no row keeps its own bytes even when data memory has wait states.
constexpr BlockMoveRoutine kBlockMoveRoutines[] = {
    {0xB0, "ldir_func"},
    {0xB8, "lddr_func"},
};

// Puts only the first count bytes of the table entry. encodeFixed uses it for every instruction,
// encodeBlockMove when no library routine takes over.
void putFixedBytes(Assemble& instruction)
{
    const FixedBytes fixed = fixedInstructionBytes(*instruction.entry);
    for (uint8_t i = 0; i < fixed.count; ++i)
        instruction.put(fixed.bytes[i]);
}

}  // namespace

void encodeFixed(Assemble& instruction)
{
    putFixedBytes(instruction);
    if (fixedInstructionPermitsIoPrefix(*instruction.entry))
        gIoPrefixPermitted = true;
}

void encodeBlockMove(Assemble& instruction)
{
    gIoPrefixPermitted = true;
    // Both conditions must hold: a move under an open I/O prefix stays inline, since the call
    // would put other instructions behind that prefix.
    if (gDataWaitsUsed && gIoPrefixDepth == 0) {
        for (const BlockMoveRoutine& move : kBlockMoveRoutines) {
            if (move.opcode == instruction.entry->opcode2) {
                // The call goes out through the code generator's emitter instead of
                // instruction.put, so the instruction has to be switched to direct emission first.
                beginDirectEmission(instruction);
                emitCallByName(move.routine);
                return;
            }
        }
    }
    putFixedBytes(instruction);
}

void encodeRst(Assemble& instruction)
{
    // Reading the operand moves the lexer on, so the column is kept first and a bad vector is
    // reported where the operand begins.
    const int column = gAsmLexer.column;
    int32_t vector = 0;
    if (!readConstantOperand(vector))
        return;
    // Which vectors are accepted depends on the CPU; an empty result means this one has no such
    // rst, and no byte is put.
    const std::optional<uint8_t> opcode = rstOpcode(vector, onMakerCpu());
    if (!opcode) {
        reportAsmErrorAt(kMsgRstVector, column);
        return;
    }
    instruction.put(*opcode);
}

void encodeIm(Assemble& instruction)
{
    const int column = gAsmLexer.column;
    int32_t mode = 0;
    if (!readConstantOperand(mode))
        return;
    const std::optional<uint8_t> opcode = imOpcode(mode);
    if (!opcode) {
        reportAsmErrorAt(kMsgInterruptMode, column);
        return;
    }
    instruction.put(kEdPrefix);
    instruction.put(*opcode);
}

void encodeIpset(Assemble& instruction)
{
    const int column = gAsmLexer.column;
    int32_t level = 0;
    if (!readConstantOperand(level))
        return;
    // ipset follows the same pattern as im: an unaccepted level leaves the optional empty and is
    // reported before ED is put, so no half instruction is left.
    const std::optional<uint8_t> opcode = ipsetOpcode(level);
    if (!opcode) {
        reportAsmErrorAt(kMsgOutOfRange, column);
        return;
    }
    instruction.put(kEdPrefix);
    instruction.put(*opcode);
}
