// The CB-group encoders: rotates and shifts (with the maker's 16-bit
// rotates), and bit, res, set.
#include "compcore/asm/encoder_families.h"

#include "compcore/asm/asm_encoding.h"
#include "compcore/asm/encoder_support.h"
#include "compcore/asm/line_assembler.h"

namespace {

constexpr uint8_t kCbPrefix = 0xCB;
constexpr uint8_t kHlField = 6;
constexpr int kHighestBit = 7;
constexpr uint8_t kBitOperation = 0x40;   // bit; res 80, set C0

// The maker's 16-bit rotates (one byte; ix and iy with their prefix).
struct PairRotate {
    uint8_t token;
    int reg;
    uint8_t opcode;
};
constexpr PairRotate kPairRotates[] = {
    {kTokRr, kRegDe, 0xFB}, {kTokRr, kRegHl, 0xFC}, {kTokRr, kRegIx, 0xFC},
    {kTokRr, kRegIy, 0xFC}, {kTokRl, kRegDe, 0xF3},
};

// The CB operation on an operand of parseByteOperand: r, (hl), (ix+d), (iy+d).
void putCbOperation(Assemble& instruction, const AsmOperand& operand, uint8_t operation, int column)
{
    switch (operand.kind) {
    case AsmOperandKind::kRegister: {
        const int field = byteRegisterField(operand.reg);
        if (field < 0)
            return refuseInstruction(kMsgRegisterNotValid, column);
        instruction.put(kCbPrefix);
        instruction.put(static_cast<uint8_t>(operation + field));
        return;
    }
    case AsmOperandKind::kIndirect:
        instruction.put(kCbPrefix);
        instruction.put(static_cast<uint8_t>(operation + kHlField));
        return;
    case AsmOperandKind::kIndexed:
        putIndexedCb(instruction, operand, static_cast<uint8_t>(operation + kHlField), column);
        return;
    default:
        return skipInstruction();
    }
}

// The bit number of bit/res/set: a number or a macro whose body is one;
// -1 after a reported error.
int readBitNumber()
{
    const int column = gAsmLexer.column;
    int32_t value = 0;
    if (gAsmLexer.kind == kAsmNumber) {
        value = gAsmLexer.value;
    } else {
        int16_t macroValue = 0;
        if (gAsmLexer.kind != kAsmIdentifier || !numericMacroValue(gAsmLexer.text.c_str(), macroValue)) {
            refuseInstruction(kMsgNumberExpected, column);
            return -1;
        }
        value = macroValue;
    }
    if (value < 0 || value > kHighestBit) {
        refuseInstruction(kMsgBitNumber, column);
        return -1;
    }
    nextAsmToken();
    return value;
}

}  // namespace

void encodeRotate(Assemble& instruction)
{
    const uint8_t operation = instruction.entry->opcode1;
    const int column = gAsmLexer.column;
    const int reg = peekRegisterCode();
    if (onMakerCpu() && reg > kRegR) {
        parseRegister(instruction, true);
        for (const PairRotate& rotate : kPairRotates) {
            if (rotate.token == instruction.token && rotate.reg == reg) {
                putIndexPrefix(instruction, reg);
                instruction.put(rotate.opcode);
                return;
            }
        }
        return refuseInstruction(kMsgRegisterNotValid, column);
    }
    const AsmOperand operand = parseByteOperand(instruction, true);
    putCbOperation(instruction, operand, operation, column);
}

void encodeBitResSet(Assemble& instruction)
{
    const int bit = readBitNumber();
    if (bit < 0)
        return;
    if (!expectComma())
        return skipInstruction();
    const int column = gAsmLexer.column;
    // bit only reads its operand; res and set write it.
    const bool writes = instruction.entry->opcode1 != kBitOperation;
    const AsmOperand operand = parseByteOperand(instruction, writes);
    putCbOperation(instruction, operand, static_cast<uint8_t>(instruction.entry->opcode1 + bit * 8), column);
}
