// The Z180's port encoders: in and in0, out and out0, through (c) or a port
// number.
#include "compcore/asm/encoder_families.h"

#include "compcore/asm/encoder_support.h"

namespace {

constexpr uint8_t kEdPrefix = 0xED;

// The bytes of one direction: through (c) and by in0/out0 (after ED, + r*8),
// and the one-byte form with a and a port number.
struct PortForms {
    uint8_t viaC;
    uint8_t zeroBase;
    uint8_t withA;
};
constexpr PortForms kInForms = {0x40, 0x00, 0xDB};    // in r,(c); in0 r,(n); in a,(n)
constexpr PortForms kOutForms = {0x41, 0x01, 0xD3};   // out (c),r; out0 (n),r; out (n),a

// The port operand at '(': (c) or a port number.
bool readPort(AsmOperand& port)
{
    if (gAsmLexer.kind != '(')
        return expectOpenParenthesis();
    port = parsePortOperand();
    return port.kind != AsmOperandKind::kInvalid;
}

// Puts the instruction once its register and port are read; in0/out0
// take no (c), the plain forms with a number take only a.
void putPortInstruction(Assemble& instruction, const PortForms& forms, bool zero, const AsmOperand& port,
                        int reg, int regColumn, int portColumn)
{
    const int field = byteRegisterField(reg);
    if (field < 0)
        return refuseInstruction(kMsgRegisterNotValid, regColumn);
    if (port.kind == AsmOperandKind::kPortC) {
        if (zero)
            return refuseInstruction(kMsgNumberExpected, portColumn);
        instruction.put(kEdPrefix);
        instruction.put(static_cast<uint8_t>(forms.viaC + field * 8));
        return;
    }
    if (zero) {
        instruction.put(kEdPrefix);
        instruction.put(static_cast<uint8_t>(forms.zeroBase + field * 8));
    } else {
        if (reg != kRegA)
            return refuseInstruction(kMsgRegisterNotValid, regColumn);
        instruction.put(forms.withA);
    }
    putSavedByteOperand(instruction, port, true);
}

}  // namespace

void encodeIn(Assemble& instruction)
{
    const bool zero = instruction.token == kTokIn0;
    const int regColumn = gAsmLexer.column;
    const int reg = parseRegisterOrFail(instruction, false);
    if (reg < 0)
        return skipInstruction();
    if (byteRegisterField(reg) < 0)
        return refuseInstruction(kMsgRegisterNotValid, regColumn);
    if (!expectComma())
        return skipInstruction();
    const int portColumn = gAsmLexer.column;
    AsmOperand port;
    if (!readPort(port))
        return skipInstruction();
    putPortInstruction(instruction, kInForms, zero, port, reg, regColumn, portColumn);
}

void encodeOut(Assemble& instruction)
{
    const bool zero = instruction.token == kTokOut0;
    const int portColumn = gAsmLexer.column;
    AsmOperand port;
    if (!readPort(port))
        return skipInstruction();
    if (!expectComma())
        return skipInstruction();
    const int regColumn = gAsmLexer.column;
    const int reg = parseRegisterOrFail(instruction, false);
    if (reg < 0)
        return skipInstruction();
    putPortInstruction(instruction, kOutForms, zero, port, reg, regColumn, portColumn);
}
