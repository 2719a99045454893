// The Z180's port encoders: in and in0, out and out0, through (c) or a port
// number.
#include "compcore/asm/encoder_families.h"

#include "compcore/asm/encoder_support.h"

namespace {

constexpr uint8_t kEdPrefix = 0xED;
constexpr uint8_t kInAPort = 0xDB;         // in a, (n)
constexpr uint8_t kInRegisterC = 0x40;     // after ED, + r*8
constexpr uint8_t kIn0Register = 0x00;     // after ED, + r*8, then n
constexpr uint8_t kOutPortA = 0xD3;        // out (n), a
constexpr uint8_t kOutCRegister = 0x41;    // after ED, + r*8
constexpr uint8_t kOut0Register = 0x01;    // after ED, + r*8, then n

// The port operand at '(': (c) or a port number.
bool readPort(AsmOperand& port)
{
    if (gAsmLexer.kind != '(')
        return expectOpenParenthesis();
    port = parsePortOperand();
    return port.kind != AsmOperandKind::kInvalid;
}

}  // namespace

void encodeIn(Assemble& instruction)
{
    const bool zero = instruction.token == kTokIn0;
    const int regColumn = gAsmLexer.column;
    const int reg = parseRegisterOrFail(instruction, false);
    if (reg < 0)
        return skipInstruction();
    const int field = byteRegisterField(reg);
    if (field < 0)
        return refuseInstruction(kMsgRegisterNotValid, regColumn);
    if (!expectComma())
        return skipInstruction();
    const int portColumn = gAsmLexer.column;
    AsmOperand port;
    if (!readPort(port))
        return skipInstruction();
    if (port.kind == AsmOperandKind::kPortC) {
        if (zero)
            return refuseInstruction(kMsgNumberExpected, portColumn);
        instruction.put(kEdPrefix);
        instruction.put(static_cast<uint8_t>(kInRegisterC + field * 8));
        return;
    }
    if (zero) {
        instruction.put(kEdPrefix);
        instruction.put(static_cast<uint8_t>(kIn0Register + field * 8));
    } else {
        if (reg != kRegA)
            return refuseInstruction(kMsgRegisterNotValid, regColumn);
        instruction.put(kInAPort);
    }
    putSavedByteOperand(instruction, port, true);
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
    const int field = byteRegisterField(reg);
    if (field < 0)
        return refuseInstruction(kMsgRegisterNotValid, regColumn);
    if (port.kind == AsmOperandKind::kPortC) {
        if (zero)
            return refuseInstruction(kMsgNumberExpected, portColumn);
        instruction.put(kEdPrefix);
        instruction.put(static_cast<uint8_t>(kOutCRegister + field * 8));
        return;
    }
    if (zero) {
        instruction.put(kEdPrefix);
        instruction.put(static_cast<uint8_t>(kOut0Register + field * 8));
    } else {
        if (reg != kRegA)
            return refuseInstruction(kMsgRegisterNotValid, regColumn);
        instruction.put(kOutPortA);
    }
    putSavedByteOperand(instruction, port, true);
}
