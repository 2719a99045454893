// The arithmetic encoders: inc and dec, 8-bit arithmetic on a, 16-bit
// arithmetic with the maker's 16-bit logic, and the Z180's mlt, tst, tstio.
#include "compcore/asm/encoder_families.h"

#include "compcore/asm/asm_encoding.h"
#include "compcore/asm/encoder_support.h"

namespace {

constexpr uint8_t kEdPrefix = 0xED;
// 8-bit arithmetic, each plus the operation's base (add 00 ... cp 38).
constexpr uint8_t kArithRegister = 0x80;    // + r
// Equal to the register form with field 6, that is 80 + 6.
constexpr uint8_t kArithHl = 0x86;          // (hl), (ix+d)
// With the base of cp, 38, this gives FE.
constexpr uint8_t kArithImmediate = 0xC6;
// inc and dec: (hl) is the register form with r = 6.
constexpr uint8_t kHlField = 6;
// 16-bit arithmetic.
constexpr uint8_t kAddPair = 0x09;          // + pair*16
constexpr uint8_t kAddSpOffset = 0x27;      // the maker's CPU
constexpr uint8_t kBoolHl = 0xCC;
constexpr uint8_t kAndHlDe = 0xDC;
constexpr uint8_t kOrHlDe = 0xEC;
// The Z180's multiply and tests (after ED).
constexpr uint8_t kMltPair = 0x4C;          // + pair*16
// The field sits in bits 3 to 5: b gives 04 and a, field 7, gives 3C.
constexpr uint8_t kTstRegister = 0x04;      // + r*8
constexpr uint8_t kTstHl = 0x34;
constexpr uint8_t kTstImmediate = 0x64;
constexpr uint8_t kTstio = 0x74;

// The operand of 8-bit arithmetic after any "a,": a register (parsed already
// when parsedReg is not -1), (hl), (ix+d), (iy+d) or a value.
void putByteArithmetic(Assemble& instruction, uint8_t base, int parsedReg, int parsedColumn)
{
    // A register already consumed by the caller cannot be read again from the lexer, so it arrives
    // as a code with its column for the message.
    if (parsedReg >= 0) {
        // A pair such as hl has no 3-bit field and is refused here.
        const int field = byteRegisterField(parsedReg);
        if (field < 0)
            return refuseInstruction(kMsgRegisterNotValid, parsedColumn);
        // For "cp b" this is 80 + 38 + 0 = B8.
        instruction.put(static_cast<uint8_t>(kArithRegister + base + field));
        return;
    }
    const int column = gAsmLexer.column;
    // An operand that opens with a parenthesis is left to the operand parser, so it is never taken
    // as an immediate here.
    if (gAsmLexer.kind != '(' && peekRegisterCode() < 0) {
        // The opcode must go first because the value's fixup is placed at the next free byte.
        instruction.put(static_cast<uint8_t>(kArithImmediate + base));
        putByteOperand(instruction, true);
        return;
    }
    const AsmOperand operand = parseByteOperand(instruction, false);
    switch (operand.kind) {
    case AsmOperandKind::kRegister:
        // Calls itself once at most: with a register code of 0 or more the first branch finishes
        // the work.
        return putByteArithmetic(instruction, base, operand.reg, column);
    case AsmOperandKind::kIndirect:
        instruction.put(static_cast<uint8_t>(kArithHl + base));
        return;
    case AsmOperandKind::kIndexed:
        // The order is prefix, opcode, displacement: "add a,(iy+2)" gives FD 86 02.
        putIndexPrefix(instruction, operand.reg);
        instruction.put(static_cast<uint8_t>(kArithHl + base));
        instruction.put(static_cast<uint8_t>(operand.displacement));
        return;
    default:
        return skipInstruction();
    }
}

// 8-bit arithmetic on a: "a," may lead (add, adc and sbc need it).
void arithmeticOnA(Assemble& instruction, uint8_t base, bool aRequired)
{
    const int column = gAsmLexer.column;
    int reg = -1;
    // A leading register may be the destination or the only operand, and just the token after it
    // tells which. In "sub a,b" the comma makes a the destination; in "sub b" the register is kept
    // as the operand.
    if (peekRegisterCode() >= 0) {
        reg = parseRegister(instruction, true);
        if (gAsmLexer.kind == ',') {
            if (reg != kRegA)
                return refuseInstruction(kMsgRegisterNotValid, column);
            nextAsmToken();
            return putByteArithmetic(instruction, base, -1, 0);
        }
    }
    // Reached when no comma followed a leading register, or no register led at all, so "add b" and
    // "add 5" are both refused.
    if (aRequired)
        return refuseInstruction(kMsgOperandForm, column);
    // Without a leading register reg is still -1, which makes the callee read the operand itself.
    putByteArithmetic(instruction, base, reg, column);
}

// "add hl/ix/iy, rr", "add sp, n", "adc/sbc hl, rr", "and/or hl, de".
void pairArithmetic(Assemble& instruction, int destination, int destinationColumn)
{
    // Expects the destination and its comma to be consumed already, so the lexer stands at the
    // source operand.
    const int token = instruction.token;
    const bool maker = onMakerCpu();
    // This has to come before the general refusal of sp below, since it is the one form with sp as
    // destination.
    if (token == kTokAdd && destination == kRegSp) {
        if (!maker)
            return refuseInstruction(kMsgRegisterNotValid, destinationColumn);
        instruction.put(kAddSpOffset);
        // Without checkRange, an out-of-range plain number is still reported, but an expression
        // with symbols is not.
        putByteOperand(instruction, false);
        return;
    }
    if (destination == kRegSp)
        return refuseInstruction(kMsgRegisterNotValid, destinationColumn);
    const int sourceColumn = gAsmLexer.column;
    const int source = parseRegisterOrFail(instruction, false);
    if (source < 0)
        return skipInstruction();
    if (token == kTokAdd) {
        // Passing the destination lets an index register add itself but not hl: "add ix,ix" gives
        // DD 29, from 09 + 2*16.
        const int pair = pairField(source, destination);
        if (pair < 0)
            return refuseInstruction(kMsgRegisterNotValid, sourceColumn);
        putIndexPrefix(instruction, destination);
        instruction.put(static_cast<uint8_t>(kAddPair + pair * 16));
        return;
    }
    if (token == kTokAdc || token == kTokSbc) {
        // These forms carry no index prefix, so ix and iy are refused rather than encoded as hl.
        if (destination != kRegHl)
            return refuseInstruction(kMsgRegisterNotValid, destinationColumn);
        const int pair = pairField(source, kRegHl);
        if (pair < 0)
            return refuseInstruction(kMsgRegisterNotValid, sourceColumn);
        instruction.put(kEdPrefix);
        // The entry's first byte holds the base of the ED form for these two, and the pair goes in
        // bits 4 and 5.
        instruction.put(static_cast<uint8_t>(instruction.entry->opcode1 + pair * 16));
        return;
    }
    // and, or
    if (source != kRegDe)
        return refuseInstruction(kMsgRegisterNotValid, sourceColumn);
    // The index prefix turns the hl opcode into the ix or iy form: "and ix,de" gives DD DC.
    putIndexPrefix(instruction, destination);
    instruction.put(token == kTokAnd ? kAndHlDe : kOrHlDe);
}

bool isPairDestination(int reg)
{
    return reg == kRegHl || reg == kRegIx || reg == kRegIy || reg == kRegSp;
}

}  // namespace

void encodeIncDec(Assemble& instruction)
{
    // Two bases are needed because pairs step by 16 and byte registers by 8: "inc de" is 03 + 16 =
    // 13, "dec b" is 05.
    const uint8_t pairBase = instruction.entry->opcode1;   // 03 / 0B
    const uint8_t byteBase = instruction.entry->opcode2;   // 04 / 05
    if (gAsmLexer.kind == '(') {
        const AsmOperand operand = parseByteOperand(instruction, false);
        if (operand.kind == AsmOperandKind::kInvalid)
            return skipInstruction();
        putIndexPrefix(instruction, operand.reg);
        // Memory uses the byte base with field 6: "inc (hl)" is 04 + 48 = 34, and "inc (ix+5)" is
        // DD 34 05.
        instruction.put(static_cast<uint8_t>(byteBase + kHlField * 8));
        if (operand.kind == AsmOperandKind::kIndexed)
            instruction.put(static_cast<uint8_t>(operand.displacement));
        return;
    }
    const int column = gAsmLexer.column;
    const int reg = parseRegisterOrFail(instruction, true);
    if (reg < 0)
        return skipInstruction();
    const int field = byteRegisterField(reg);
    // Asking with hl keeps ix and iy at -1 here, so they reach their own branch, which adds the
    // prefix.
    const int pair = pairField(reg, kRegHl);
    if (field >= 0) {
        instruction.put(static_cast<uint8_t>(byteBase + field * 8));
    } else if (pair >= 0) {
        instruction.put(static_cast<uint8_t>(pairBase + pair * 16));
    } else if (reg == kRegIx || reg == kRegIy) {
        putIndexPrefix(instruction, reg);
        // An index register borrows hl's field: "inc ix" is DD, then 03 + 2*16 = 23.
        instruction.put(static_cast<uint8_t>(pairBase + pairField(kRegHl, kRegHl) * 16));
    } else {
        refuseInstruction(kMsgRegisterNotValid, column);
    }
}

void encodeArith8(Assemble& instruction)
{
    arithmeticOnA(instruction, instruction.entry->opcode1, false);
}

void encodeArith16(Assemble& instruction)
{
    const int token = instruction.token;
    const int column = gAsmLexer.column;
    // Handled first because it takes a single operand, and the pair path below insists on a comma.
    if (token == kTokBool) {
        const int reg = parseRegisterOrFail(instruction, true);
        if (reg < 0)
            return skipInstruction();
        if (reg != kRegHl && reg != kRegIx && reg != kRegIy)
            return refuseInstruction(kMsgRegisterNotValid, column);
        putIndexPrefix(instruction, reg);
        instruction.put(kBoolHl);
        return;
    }
    // Only peeks, so that when the operand is not a pair its token is still there for the byte
    // path at the end.
    if (isPairDestination(peekRegisterCode())) {
        const int destination = parseRegister(instruction, true);
        if (!expectComma())
            return skipInstruction();
        return pairArithmetic(instruction, destination, column);
    }
    // and and or keep their 8-bit base in the first byte, add, adc and sbc
    // in the second.
    const bool logic = token == kTokAnd || token == kTokOr;
    // The last argument makes "a," compulsory for add, adc and sbc, while "and b" and "or b" pass
    // without it.
    arithmeticOnA(instruction, logic ? instruction.entry->opcode1 : instruction.entry->opcode2, !logic);
}

void encodeMlt(Assemble& instruction)
{
    const int column = gAsmLexer.column;
    const int reg = parseRegisterOrFail(instruction, false);
    if (reg < 0)
        return skipInstruction();
    // bc, de, hl and sp are accepted: "mlt bc" gives ED 4C and "mlt sp" gives ED 7C. ix and iy
    // have no field here and are refused.
    const int pair = pairField(reg, kRegHl);
    if (pair < 0)
        return refuseInstruction(kMsgRegisterNotValid, column);
    instruction.put(kEdPrefix);
    instruction.put(static_cast<uint8_t>(kMltPair + pair * 16));
}

void encodeTst(Assemble& instruction)
{
    const int column = gAsmLexer.column;
    // Something that is neither a register nor opens with a parenthesis is an immediate, as in the
    // 8-bit arithmetic.
    if (gAsmLexer.kind != '(' && peekRegisterCode() < 0) {
        instruction.put(kEdPrefix);
        instruction.put(kTstImmediate);
        putByteOperand(instruction, true);
        return;
    }
    const AsmOperand operand = parseByteOperand(instruction, false);
    if (operand.kind == AsmOperandKind::kInvalid)
        return skipInstruction();
    if (operand.kind == AsmOperandKind::kIndirect) {
        instruction.put(kEdPrefix);
        instruction.put(kTstHl);
        return;
    }
    // An indexed operand gets -1 as well, so (ix+d) is refused like a register without a byte
    // field.
    const int field = operand.kind == AsmOperandKind::kRegister ? byteRegisterField(operand.reg) : -1;
    if (field < 0)
        return refuseInstruction(kMsgRegisterNotValid, column);
    instruction.put(kEdPrefix);
    instruction.put(static_cast<uint8_t>(kTstRegister + field * 8));
}

void encodeTstio(Assemble& instruction)
{
    instruction.put(kEdPrefix);
    instruction.put(kTstio);
    // Both opcode bytes are in place by now, so the value's fixup falls on the third byte.
    putByteOperand(instruction, true);
}
