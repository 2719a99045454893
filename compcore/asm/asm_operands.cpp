/*
 * Parses instruction operands from the lexer's tokens into AsmOperand values for the encoders.
 * Each parser starts on its operand's first token, the opening parenthesis for memory and port
 * operands, and on success leaves the token behind the operand current. A failed operand has been
 * reported and shows by its kInvalid kind; registers and conditions answer -1 instead, and
 * parseRegister does so silently. What was seen also goes into the shared flags gAltdPermitted and
 * gIoPrefixPermitted, which are set here but not cleared.
 */
#include "compcore/asm/asm_operands.h"

#include "compcore/asm/asm_encoding.h"
#include "compcore/asm/asm_expression.h"
#include "compcore/asm/asm_prefix_state.h"
#include "compcore/asm/asm_tables.h"
#include "compcore/base/target_cpu.h"

namespace {

constexpr unsigned kTooManyPrefixes = 540;
constexpr unsigned kCloseExpected = 758;
constexpr unsigned kRegisterExpected = 760;
constexpr unsigned kRegisterNotValid = 761;
constexpr unsigned kNegativeSpDisplacement = 764;
constexpr unsigned kOutOfRange = 765;
constexpr unsigned kNotACondition = 766;

constexpr uint8_t kAltdPrefix = 0x76;
constexpr int kMakerCpuFlag = 1;

bool onMakerCpu()
{
    return gTargetCpuFlag == kMakerCpuFlag;
}

int currentRegisterCode()
{
    if (gAsmLexer.kind != kAsmIdentifier)
        return -1;
    return lookupRegisterName(gAsmLexer.text);
}

bool mayBeAlternate(int reg, uint8_t entryFlags)
{
    if (reg == kRegI || reg == kRegR || reg == kRegSp)
        return false;
    if (reg == kRegIx || reg == kRegIy)
        return (entryFlags & kMnemonicIndexAltd) != 0;
    return true;
}

// 0xFFFFFE has bit 23 set, so 0x1000000 is taken off and -2 remains; 0x7FFFFF stays positive.
int32_t signExtend24(uint32_t value)
{
    value &= 0xFFFFFF;
    return (value & 0x800000) ? static_cast<int32_t>(value) - 0x1000000 : static_cast<int32_t>(value);
}

// The current token must be ')'; it is consumed.
bool closeParenthesis()
{
    if (gAsmLexer.kind != ')') {
        reportAsmError(kCloseExpected);
        return false;
    }
    nextAsmToken();
    return true;
}

AsmOperand registerForm(AsmOperandKind kind, int reg, int32_t displacement = 0)
{
    AsmOperand operand;
    operand.kind = kind;
    operand.reg = reg;
    operand.displacement = displacement;
    return operand;
}

// The current token is the '+' or '-' before a displacement.
AsmOperand indexedForm(int reg)
{
    // Saved now because a range message points at the sign, and by then the lexer stands behind
    // the parenthesis.
    const int column = gAsmLexer.column;
    // The sign is left in the expression, where it acts as the operator: (IX-2) evaluates to
    // 0xFFFFFE, which becomes -2.
    const int32_t displacement = signExtend24(evaluateAsmConstant());
    if (!closeParenthesis())
        return {};
    if (!fitsDisplacement(displacement, reg == kRegSp)) {
        reportAsmErrorAt(kOutOfRange, column);
        return {};
    }
    return registerForm(AsmOperandKind::kIndexed, reg, displacement);
}

// The current token is the expression's first: skips it to its ')' (nesting
// counted) so that the encoder can re-read it from the saved state.
AsmOperand directForm()
{
    AsmOperand operand;
    // The copy holds a pointer into the line, so the line's text must stay in place until the
    // encoder has read the expression.
    operand.expression = gAsmLexer;
    int depth = 0;
    // For (table+(2*4)) the inner pair takes depth to 1 and back to 0, so the scan stops at the
    // last parenthesis. Meeting the end of the line or a $ first makes closeParenthesis report the
    // error.
    while (gAsmLexer.kind != kAsmEndOfLine && gAsmLexer.kind != '$') {
        if (gAsmLexer.kind == '(') {
            ++depth;
        } else if (gAsmLexer.kind == ')') {
            if (depth == 0)
                break;
            --depth;
        }
        nextAsmToken();
    }
    if (!closeParenthesis())
        return {};
    operand.kind = AsmOperandKind::kDirect;
    return operand;
}

} // namespace

// Consumes nothing when the token is no register, so a caller can try another operand form. An
// alternate register is marked by a quote behind it or by gAltdDepth being above 0.
int parseRegister(AsmOperandContext& context, bool altdAllowed)
{
    const int reg = currentRegisterCode();
    if (reg < 0)
        return -1;
    if (altdAllowed)
        gAltdPermitted = true;
    nextAsmToken();
    if (gAsmLexer.kind != '\'') {
        if (gAltdDepth > 0)
            context.alternate = 1;
        return reg;
    }
    if (!mayBeAlternate(reg, context.entryFlags)) {
        reportAsmError(kRegisterNotValid);
    } else {
        context.alternate = 1;
        if (onMakerCpu()) {
            if (gAltdDepth > 1)
                reportAsmError(kTooManyPrefixes);
            // Added while parsing, so the prefix comes before any opcode bytes the caller appends
            // afterwards; without a buffer only the flag is set.
            if (context.bytes)
                context.bytes->push_back(kAltdPrefix);
        }
    }
    nextAsmToken();
    return reg;
}

int parseRegisterOrFail(AsmOperandContext& context, bool altdAllowed)
{
    const int reg = parseRegister(context, altdAllowed);
    if (reg < 0) {
        reportAsmError(kRegisterExpected);
        nextAsmToken();
    }
    return reg;
}

// Looks without consuming, unlike parseCondition, which takes the token even when it is wrong.
bool isConditionName()
{
    return gAsmLexer.kind == kAsmIdentifier && lookupConditionCode(gAsmLexer.text) >= 0;
}

int parseCondition()
{
    const int code = gAsmLexer.kind == kAsmIdentifier ? lookupConditionCode(gAsmLexer.text) : -1;
    if (code < 0)
        reportAsmError(kNotACondition);
    nextAsmToken();
    return code;
}

AsmOperand parseMemoryOperand()
{
    nextAsmToken();
    const int reg = currentRegisterCode();
    const bool maker = onMakerCpu();
    if (reg == kRegBc || reg == kRegDe || reg == kRegHl || reg == kRegSp || reg == kRegIx || reg == kRegIy) {
        nextAsmToken();
        const int16_t next = gAsmLexer.kind;
        AsmOperand operand;
        if (next == ')') {
            nextAsmToken();
            // (IX) becomes an indexed operand with displacement 0, so encoders see one form for IX
            // and IY.
            operand = (reg == kRegIx || reg == kRegIy) ? registerForm(AsmOperandKind::kIndexed, reg)
                                                       : registerForm(AsmOperandKind::kIndirect, reg);
        } else if (next == '+' || next == '-') {
            // A displacement on HL or SP is accepted only when onMakerCpu holds; otherwise the
            // sign is answered as a missing parenthesis.
            if (reg == kRegIx || reg == kRegIy || (maker && reg == kRegHl)) {
                operand = indexedForm(reg);
            } else if (maker && reg == kRegSp) {
                if (next == '-') {
                    reportAsmError(kNegativeSpDisplacement);
                    return {};
                }
                operand = indexedForm(reg);
            } else {
                reportAsmError(kCloseExpected);
            }
        } else {
            reportAsmError(kCloseExpected);
        }
        if (operand.kind != AsmOperandKind::kInvalid)
            gIoPrefixPermitted = true;
        return operand;
    }
    AsmOperand operand = directForm();
    if (operand.kind != AsmOperandKind::kInvalid)
        gIoPrefixPermitted = true;
    return operand;
}

// Unlike parseMemoryOperand it leaves gIoPrefixPermitted alone. (C) is the only register form;
// anything else is read as a port expression.
AsmOperand parsePortOperand()
{
    nextAsmToken();
    if (currentRegisterCode() == kRegC) {
        nextAsmToken();
        if (!closeParenthesis())
            return {};
        return registerForm(AsmOperandKind::kPortC, kRegC);
    }
    return directForm();
}

AsmOperand parseByteOperand(AsmOperandContext& context, bool altdAllowed)
{
    if (gAsmLexer.kind == '(') {
        const int column = gAsmLexer.column;
        AsmOperand operand = parseMemoryOperand();
        if (operand.kind == AsmOperandKind::kInvalid)
            return operand;
        // (HL+5) fails this test, since it is indexed on HL, as do (BC) and a direct address.
        const bool hl = operand.kind == AsmOperandKind::kIndirect && operand.reg == kRegHl;
        const bool index = operand.kind == AsmOperandKind::kIndexed && (operand.reg == kRegIx || operand.reg == kRegIy);
        if (!hl && !index) {
            reportAsmErrorAt(kRegisterNotValid, column);
            return {};
        }
        return operand;
    }
    const int column = gAsmLexer.column;
    const int reg = parseRegister(context, altdAllowed);
    // parseRegister has already consumed a register whose code is above kRegR, so only a token
    // that was none is skipped here, and the message needs the saved column.
    if (reg < 0 || reg > kRegR) {
        reportAsmErrorAt(kRegisterNotValid, column);
        if (reg < 0)
            nextAsmToken();
        return {};
    }
    return registerForm(AsmOperandKind::kRegister, reg);
}
