// The stack and exchange encoders: push and pop (with the maker's "ip"),
// and every form of ex.
#include "compcore/asm/encoder_families.h"

#include "compcore/asm/asm_encoding.h"
#include "compcore/asm/encoder_support.h"

#include <string>

namespace {

constexpr uint8_t kEdPrefix = 0xED;
constexpr uint8_t kPushBase = 0xC5;   // + qq*16
constexpr uint8_t kPopBase = 0xC1;
constexpr uint8_t kPushIp = 0x76;     // after ED, the maker's CPU
constexpr uint8_t kPopIp = 0x7E;
constexpr uint8_t kExDeHl = 0xEB;
constexpr uint8_t kExAlternateDeHl = 0xE3;   // ex de', hl on the maker's CPU
constexpr uint8_t kExAfAf = 0x08;
constexpr uint8_t kExSpHl = 0xE3;
constexpr uint8_t kMakerExSpHl = 0x54;       // after ED

// The 2-bit field of push and pop: bc, de, hl, af.
int stackPairField(int reg)
{
    switch (reg) {
    case kRegBc: return 0;
    case kRegDe: return 1;
    case kRegHl: return 2;
    case kRegAf: return 3;
    default: return -1;
    }
}

bool isIpRegister()
{
    // Named like the registers: all lower or all upper case.
    return gAsmLexer.kind == kAsmIdentifier && (gAsmLexer.text == "ip" || gAsmLexer.text == "IP");
}

// "ex (sp), hl/ix/iy".
void exchangeWithStack(Assemble& instruction)
{
    const int memoryColumn = gAsmLexer.column;
    const AsmOperand memory = parseMemoryOperand();
    if (memory.kind == AsmOperandKind::kInvalid)
        return skipInstruction();
    if (memory.kind != AsmOperandKind::kIndirect || memory.reg != kRegSp)
        return refuseInstruction(kMsgOperandForm, memoryColumn);
    if (!expectComma())
        return skipInstruction();
    const int regColumn = gAsmLexer.column;
    const int reg = parseRegisterOrFail(instruction, true);
    if (reg < 0)
        return skipInstruction();
    if (reg == kRegHl && onMakerCpu()) {
        instruction.put(kEdPrefix);
        instruction.put(kMakerExSpHl);
    } else if (reg == kRegHl || reg == kRegIx || reg == kRegIy) {
        putIndexPrefix(instruction, reg);
        instruction.put(kExSpHl);
    } else {
        refuseInstruction(kMsgRegisterNotValid, regColumn);
    }
}

}  // namespace

void encodePushPop(Assemble& instruction)
{
    const bool pop = instruction.token == kTokPop;
    const int column = gAsmLexer.column;
    if (isIpRegister()) {
        nextAsmToken();
        if (!onMakerCpu())
            return refuseInstruction(kMsgRegisterNotValid, column);
        instruction.put(kEdPrefix);
        instruction.put(pop ? kPopIp : kPushIp);
        return;
    }
    // Only pop writes a register, so only pop may take ALTD.
    const int reg = parseRegisterOrFail(instruction, pop);
    if (reg < 0)
        return skipInstruction();
    const uint8_t base = pop ? kPopBase : kPushBase;
    if (reg == kRegIx || reg == kRegIy) {
        putIndexPrefix(instruction, reg);
        instruction.put(static_cast<uint8_t>(base + stackPairField(kRegHl) * 16));
        return;
    }
    const int field = stackPairField(reg);
    if (field < 0)
        return refuseInstruction(kMsgRegisterNotValid, column);
    instruction.put(static_cast<uint8_t>(base + field * 16));
}

void encodeEx(Assemble& instruction)
{
    if (gAsmLexer.kind == '(')
        return exchangeWithStack(instruction);
    const int firstColumn = gAsmLexer.column;
    const MarkedRegister first = parseMarkedRegister(instruction, true);
    if (first.reg < 0)
        return skipInstruction();
    if (!expectComma())
        return skipInstruction();
    const int secondColumn = gAsmLexer.column;
    if (first.reg == kRegAf) {
        // The apostrophe on the second af is what names the instruction.
        const MarkedRegister second = parseMarkedRegister(instruction, false);
        if (second.reg < 0)
            return skipInstruction();
        if (first.marked)
            return refuseInstruction(kMsgRegisterNotValid, firstColumn);
        if (second.reg != kRegAf || !second.marked)
            return refuseInstruction(kMsgRegisterNotValid, secondColumn);
        dropAlternateMark(instruction, second);
        instruction.put(kExAfAf);
        return;
    }
    if (first.reg != kRegDe)
        return refuseInstruction(kMsgRegisterNotValid, firstColumn);
    const int second = parseRegisterOrFail(instruction, false);
    if (second < 0)
        return skipInstruction();
    if (second != kRegHl)
        return refuseInstruction(kMsgRegisterNotValid, secondColumn);
    if (!first.marked) {
        instruction.put(kExDeHl);
        return;
    }
    // ex de', hl has an opcode of its own on the maker's CPU only.
    if (!onMakerCpu())
        return refuseInstruction(kMsgRegisterNotValid, firstColumn);
    dropAlternateMark(instruction, first);
    instruction.put(kExAlternateDeHl);
}
