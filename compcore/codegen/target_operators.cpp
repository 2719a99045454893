// The target code of the binary operators.
#include "compcore/codegen/target_operators.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand_moves.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/frontend/expression_entry.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kFlowFlags = kConversionMayWarn | kConversionExactChar;

bool makerCpu() { return gTargetCpuFlag == 1; }

void emitLines(std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        emitAsmLine("%s", line);
}

bool isWordResult(uint32_t type)
{
    return type == kTypeChar || type == kTypeInt || type == kTypeUnsigned || type == kTypeVoid;
}

// The sign bit of HL flipped; the carry ends clear.
void flipHl()
{
    if (makerCpu())
        emitLines({"add hl, hl", "ccf", "rr hl"});
    else
        emitLines({"add hl, hl", "ccf", "rr h", "rr l"});
}

// The sign bit of DE flipped; the carry is kept.
void flipDe()
{
    if (makerCpu())
        emitLines({"rl de", "ccf", "rr de"});
    else
        emitLines({"rl e", "rl d", "ccf", "rr d", "rr e"});
}

int32_t wordValue(const object& op)
{
    if (op.type == kTypeFloat) {
        float f;
        std::memcpy(&f, &op.value, sizeof f);
        return static_cast<int16_t>(static_cast<int32_t>(f));
    }
    return static_cast<int16_t>(op.value & 0xFFFF);
}

// Comparison slots.
enum ComparisonSlot : int { kLess = 0, kGreater = 1, kLessEqual = 2, kGreaterEqual = 3 };

// The ordered 16-bit comparisons: which side goes to HL, how a constant is
// biased and how the carry reads.
struct OrderedRow {
    bool leftInHl;     // P(1,2,2); else P(2,1,2)
    bool plusOne;      // the biased constant takes 1 more
    int16_t sense;     // flagSense
};
// By slot: the right-constant, left-constant and no-constant rows.
constexpr OrderedRow kSignedRows[4][3] = {
    {{true, false, -1}, {false, true, 1}, {true, false, -1}},    // less
    {{true, true, 1}, {false, false, -1}, {false, false, -1}},   // greater
    {{true, true, -1}, {false, false, 1}, {false, false, 1}},    // lessEqual
    {{true, false, 1}, {false, true, -1}, {true, false, 1}},     // greaterEqual
};
// Unsigned: the placement and the line before the subtraction.
struct UnsignedRow {
    bool leftInHl;
    const char* carryIn;
};
constexpr UnsignedRow kUnsignedRows[4] = {{true, "or a"}, {false, "or a"}, {true, "scf"}, {false, "scf"}};

// The routines of the 32-bit and float comparisons by slot and type, and
// the mirrored one for operands in reverse order.
struct WideCompare {
    const char* routine[3];   // long, unsigned long, float
    int mirror;
};
constexpr WideCompare kWideCompares[4] = {
    {{"cl_lt", "cg_lt", "cf_lt"}, kGreater},
    {{"cl_gt", "cg_gt", "cf_gt"}, kLess},
    {{"cl_le", "cg_le", "cf_le"}, kGreaterEqual},
    {{"cl_ge", "cg_ge", "cf_ge"}, kLessEqual},
};

int wideColumn(uint32_t type)
{
    return type == kTypeLong ? 0 : type == kTypeUnsignedLong ? 1 : type == kTypeFloat ? 2 : -1;
}

}  // namespace

bool isPowerOfTwo(uint32_t value)
{
    for (int count = 0; count < 32; ++count)
        if (value == (uint32_t{2} << count))
            return true;
    return false;
}

// --- Placement.

void TargetExpressionHandling::callRuntimeRoutine(const char* name)
{
    emitCallByName(name);
}

void TargetExpressionHandling::loadOperand(object& op, int kind)
{
    const int32_t type = static_cast<int32_t>(resultType);
    switch (kind) {
    case kInPrimary:
        if (op.location != kLocPrimary)
            MoveObject(op).moveTo(kRegisterNone, false, false);
        convertOperand(op, type, false, kFlowFlags);
        break;
    case kInDe:
        if (op.location != kLocPrimary) {
            ConvertCheck check(op, type, false, kFlowFlags);
            if (!check.writeBack) {
                MoveObject(op).moveTo(kRegisterDE, false, false);
                // int and unsigned share their bits, not their type: the
                // operand (a constant too) takes the operation's, which the
                // result in its record then carries.
                if (firstLevel(op.modifier) == kLevelPlain)
                    op.type = type;
                break;
            }
        }
        loadOperand(op, kInPrimary);
        // Another operand waiting in HL is pushed before the exchange; this
        // one goes to DE, not to the stack.
        cancelPendingPush(&op);
        flushPendingPush();
        emitExDeHl();
        break;
    case kOnStack:
        if (op.location == kLocStack)
            break;
        cancelPendingPush(&op);
        flushPendingPush();
        loadOperand(op, kInPrimary);
        MoveObject(op).pushValue(kRegisterNone);
        break;
    default:
        if (op.location == kLocStack)
            MoveObject(op).moveTo(kRegisterNone, op.isLvalue, false);
        else if (op.location == kLocConstant)
            convertOperand(op, type, false, kFlowFlags);
        break;
    }
}

void TargetExpressionHandling::exchangeForReverse()
{
    emitSwap(static_cast<int32_t>(resultType));
    std::swap(leftOperand, rightOperand);
    exchangedForReverse = 1;
    swapped = 0;
}

namespace {

// Pushes an operand that waits in HL and is neither operand of this
// operator, before DE takes one of them. A right char waiting in A (a ++
// or -- of a char) stays there while the pending one is read for its push
// (the old value of a compound assignment's target).
void flushOtherPendingPush(const object& left, const object& right)
{
    if (gPendingPush.operand && gPendingPush.operand != &left && gPendingPush.operand != &right)
        flushPendingPushBeside(right);
}

}  // namespace

void TargetExpressionHandling::prepareOperands(int leftKind, int rightKind, int reverseMode)
{
    object& left = *leftOperand;
    object& right = *rightOperand;
    const int32_t type = static_cast<int32_t>(resultType);
    // An address in the primary register (of an lvalue, or a pointer's
    // own) becomes the value it stands for; an operand still in memory is
    // loaded later, where its load cannot overwrite the other one.
    const auto needsReload = [](const object& op) {
        return op.location == kLocPrimary && (op.isLvalue || firstLevel(op.modifier) == kLevelPointer);
    };
    // A right char waiting in A (a ++ or -- of a char) stays there while
    // the left value is read through its address.
    if (needsReload(left)) {
        if (rightKind != kInPlace)
            moveToPrimaryBeside(left, right);
        else
            moveToPrimary(left);
    }
    if (rightKind == kInPlace) {
        if (right.location == kLocConstant)
            convertOperand(right, type, false, kFlowFlags);
    } else if (needsReload(right)) {
        // The value read through the address in HL may land where the left
        // value is held (two longs in BC:DE): the left goes to the stack
        // first when they meet.
        const bool leftHeld = left.location == kLocPrimary && !left.isLvalue;
        if (leftHeld)
            setPendingPush(left, 0);
        moveToPrimary(right);
        if (leftHeld)
            cancelPendingPush(&left);
    }
    bool rightDone = false;
    if (left.location == kLocPrimary) {
        // Widening the left value to four bytes writes BC:DE, where a right
        // value of four bytes is held (a char in A or an int in HL made
        // long or float beside a long): the right goes to the stack first
        // when they meet. A narrower right value waits in A or HL and is
        // kept by the moves that wrote them.
        const bool rightHeld = rightKind != kInPlace && wideColumn(resultType) >= 0 &&
                               right.location == kLocPrimary && !right.isLvalue;
        if (rightHeld)
            setPendingPush(right, 0);
        convertOperand(left, type, false, kFlowFlags);
        if (rightHeld)
            cancelPendingPush(&right);
    } else {
        if (left.location == kLocStack) {
            convertOperand(right, type, false, kFlowFlags);
            convertOperand(left, type, false, kFlowFlags);
        }
        if (rightKind == kInDe) {
            // The left one goes into HL next, which pushes an operand waiting
            // there; push it before DE is loaded, as its own load may pass
            // through DE (a long lvalue is pushed as its value).
            flushOtherPendingPush(left, right);
            loadOperand(right, kInDe);
            rightDone = true;
        }
    }
    if ((right.location == kLocPrimary || right.location == kLocStack) && !right.isLvalue) {
        if (rightDone) {
            loadOperand(left, leftKind);
            return;
        }
        // Widening the right value may write the registers that hold the
        // left one (an int made long beside a long): the left goes to the
        // stack first when they meet.
        const bool leftHeld = left.location == kLocPrimary && !left.isLvalue;
        if (leftHeld)
            setPendingPush(left, 0);
        convertOperand(right, type, false, kFlowFlags);
        if (leftHeld)
            cancelPendingPush(&left);
        if (left.location == kLocStack) {
            // The left value was pushed while the right one was worked out;
            // popped into HL it would land on the right one, which goes to
            // DE first.
            if (rightKind == kInDe && right.location == kLocPrimary) {
                loadOperand(right, rightKind);
                loadOperand(left, leftKind);
                return;
            }
            loadOperand(left, leftKind);
            loadOperand(right, rightKind);
            return;
        }
        setPendingPush(right, 0);
        loadOperand(left, leftKind == kOnStack ? kInPrimary : leftKind);
        cancelPendingPush(&right);
        if (leftKind == kOnStack) {
            // The right value went to the stack under the left one.
            if (reverseMode == kReverseCompare)
                reversedCompare = 1;
            else if (reverseMode == kReverseExchange)
                exchangeForReverse();
            return;
        }
        loadOperand(left, kInPlace);
        loadOperand(right, rightKind);
        return;
    }
    if (leftKind == kInDe) {
        // The same holds for a left operand loaded into DE before the right
        // one goes into HL.
        flushOtherPendingPush(left, right);
    }
    loadOperand(left, leftKind);
    cancelPendingPush(&left);
    if (leftKind != kInDe)
        setPendingPush(left, 0);
    loadOperand(right, rightKind);
    cancelPendingPush(&left);
    if ((leftKind == kInPrimary || leftKind == kInDe) && left.location != kLocPrimary)
        loadOperand(left, leftKind);
}

// --- Slots.

bool TargetExpressionHandling::needsCode()
{
    if (foldState != kFoldNeedsCode)
        return false;
    foldState = kFoldDone;
    return true;
}

void TargetExpressionHandling::charBecomesInt()
{
    if (resultType == kTypeChar)
        resultType = kTypeInt;
}

void TargetExpressionHandling::emitIncDec(int32_t n, bool inA)
{
    const char* line = n > 0 ? (inA ? "inc a" : "inc hl") : (inA ? "dec a" : "dec hl");
    for (int32_t i = 0; i < std::abs(n); ++i)
        emitAsmLine("%s", line);
}

bool TargetExpressionHandling::incrementBy(int32_t n)
{
    if (std::abs(n) > 3)
        return false;
    object& left = *leftOperand;
    if (resultType == kTypeChar) {
        loadPrimaryAsInt(left);
    } else {
        moveToPrimary(left);
        // The loaded value takes the result's type: a char loaded for an
        // int sum must not stay a char whose HL may grow past 255.
        convertOperand(left, static_cast<int32_t>(resultType), false, kFlowFlags);
    }
    emitIncDec(n, left.charInA != 0);
    return true;
}

bool TargetExpressionHandling::addSmallConstant()
{
    return rightOperand->location == kLocConstant && incrementBy(wordValue(*rightOperand));
}

bool TargetExpressionHandling::subtractSmallConstant()
{
    return rightOperand->location == kLocConstant && incrementBy(static_cast<int16_t>(-wordValue(*rightOperand)));
}

void TargetExpressionHandling::longOperation(int reverseMode, const char* routine, bool adjust)
{
    prepareOperands(kOnStack, kInPrimary, reverseMode);
    callRuntimeRoutine(routine);
    if (adjust)
        emitStackAdjust(4, true);
}

void TargetExpressionHandling::add()
{
    IMDExpressionHandling::add();
    if (!needsCode())
        return;
    if (isWordResult(resultType)) {
        if (!addSmallConstant()) {
            prepareOperands(kInPrimary, kInDe, kReverseNone);
            emitAddHlDe();
        }
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseNone, "L_add", false);
    } else if (resultType == kTypeFloat) {
        longOperation(kReverseNone, "F_add", true);
    } else {
        reportInvalidOperatorType("+");
    }
}

void TargetExpressionHandling::subtract()
{
    IMDExpressionHandling::subtract();
    if (!needsCode())
        return;
    if (isWordResult(resultType)) {
        if (!subtractSmallConstant()) {
            prepareOperands(kInPrimary, kInDe, kReverseExchange);
            emitLines({"or a", "sbc hl, de"});
        }
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseExchange, "L_sub", false);
    } else if (resultType == kTypeFloat) {
        longOperation(kReverseExchange, "F_sub", true);
    } else {
        reportInvalidOperatorType("-");
    }
}

bool TargetExpressionHandling::multiplyByConstant()
{
    if (rightOperand->location != kLocConstant)
        return false;
    const int32_t d = wordValue(*rightOperand);
    int doublings = 0;
    uint32_t rest = static_cast<uint32_t>(std::abs(d));
    while (rest > 1 && (rest & 1) == 0 && doublings < 6) {
        rest >>= 1;
        ++doublings;
    }
    // What is left after the doublings: 1, or 3 or 5 with at most two
    // (three for 5) doublings before it.
    const bool shortcut = rest == 1 || (rest == 3 && doublings <= 2) || (rest == 5 && doublings <= 3);
    prepareOperands(kInPrimary, kInPlace, kReverseNone);
    if (!shortcut)
        return false;
    for (int i = 0; i < doublings; ++i)
        emitAddHlHl();
    if (rest != 1) {
        object& left = *leftOperand;
        // The product is taken back into DE: a long waiting there is pushed
        // first.
        PrimaryRegister scratch;
        scratch.setFixed(kRegisterDE);
        { const PreventRegisterCollision keep(scratch, &left); }
        MoveObject(left).pushValue(kRegisterHL);
        emitAddHlHl();
        if (rest == 5)
            emitAddHlHl();
        MoveObject(left).popValue(kRegisterDE);
        left.location = kLocPrimary;
        left.isLvalue = 0;
        emitAddHlDe();
    }
    if (d < 0)
        callRuntimeRoutine("c_neg");
    return true;
}

void TargetExpressionHandling::multiply()
{
    IMDExpressionHandling::multiply();
    if (!needsCode())
        return;
    charBecomesInt();
    if (resultType == kTypeInt || resultType == kTypeUnsigned) {
        if (multiplyByConstant())
            return;
        prepareOperands(kInPrimary, kInDe, kReverseNone);
        if (makerCpu())
            emitLines({"ld b, h", "ld c, l", "mul", "ld h, b", "ld l, c"});
        else
            callRuntimeRoutine("c_mult");
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseNone, "G_mul", false);
    } else if (resultType == kTypeFloat) {
        longOperation(kReverseNone, "F_mul", true);
    } else {
        reportInvalidOperatorType("*");
    }
}

bool TargetExpressionHandling::divideByPowerOfTwo()
{
    object& right = *rightOperand;
    if (!makerCpu() || right.location != kLocConstant)
        return false;
    if (resultType == kTypeInt) {
        const int32_t v = wordValue(right);
        const uint32_t a = static_cast<uint32_t>(std::abs(v));
        if (!isPowerOfTwo(a))
            return false;
        int k = 0;
        while ((uint32_t{1} << k) != a)
            ++k;
        prepareOperands(kInPrimary, kInPlace, kReverseExchange);
        emitAsmLine(v < 0 ? "ld b, 0x80" : "ld b, 0x0");
        emitAsmLine("ld a, %d", k);
        callRuntimeRoutine("c_divt");
        return true;
    }
    const uint32_t value = static_cast<uint32_t>(right.value);
    if (!isPowerOfTwo(value))
        return false;
    int k = 0;
    while ((uint32_t{1} << k) != value)
        ++k;
    // A logical right shift by the logarithm.
    right.value = k;
    prepareOperands(kInDe, kInPrimary, kReverseExchange);
    callRuntimeRoutine("c_usr");
    return true;
}

void TargetExpressionHandling::divide()
{
    IMDExpressionHandling::divide();
    if (!needsCode())
        return;
    charBecomesInt();
    if (resultType == kTypeInt || resultType == kTypeUnsigned) {
        if (divideByPowerOfTwo())
            return;
        prepareOperands(kInDe, kInPrimary, kReverseExchange);
        callRuntimeRoutine(resultType == kTypeInt ? "c_div" : "c_udv");
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseExchange, resultType == kTypeLong ? "L_div" : "G_div", false);
    } else if (resultType == kTypeFloat) {
        longOperation(kReverseExchange, "F_div", true);
    } else {
        reportInvalidOperatorType("/");
    }
}

void TargetExpressionHandling::modulo()
{
    IMDExpressionHandling::modulo();
    if (!needsCode())
        return;
    charBecomesInt();
    if (resultType == kTypeInt || resultType == kTypeUnsigned) {
        prepareOperands(kInDe, kInPrimary, kReverseExchange);
        callRuntimeRoutine(resultType == kTypeInt ? "c_div" : "c_udv");
        emitExDeHl();
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseExchange, resultType == kTypeLong ? "L_mod" : "G_mod", false);
    } else {
        reportInvalidOperatorType("%");
    }
}

void TargetExpressionHandling::shiftLeft()
{
    IMDExpressionHandling::shiftLeft();
    if (!needsCode())
        return;
    charBecomesInt();
    if (resultType == kTypeInt || resultType == kTypeUnsigned) {
        prepareOperands(kInDe, kInPrimary, kReverseExchange);
        callRuntimeRoutine("c_asl");
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseExchange, "L_asl", false);
    } else {
        reportInvalidOperatorType("<<");
    }
}

void TargetExpressionHandling::shiftRight()
{
    IMDExpressionHandling::shiftRight();
    if (!needsCode())
        return;
    charBecomesInt();
    if (resultType == kTypeInt || resultType == kTypeUnsigned) {
        prepareOperands(kInDe, kInPrimary, kReverseExchange);
        callRuntimeRoutine(resultType == kTypeInt ? "c_asr" : "c_usr");
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseExchange, resultType == kTypeLong ? "L_asr" : "G_asr", false);
    } else {
        reportInvalidOperatorType(">>");
    }
}

void TargetExpressionHandling::orOrAnd(const char* makerInstruction, const char* wordRoutine,
                                       const char* longRoutine, const char* symbol)
{
    if (!needsCode())
        return;
    charBecomesInt();
    if (resultType == kTypeInt || resultType == kTypeUnsigned) {
        // The maker's CPU has "or hl, de" and "and hl, de"; the Z180 calls
        // the run-time routine.
        if (makerCpu()) {
            prepareOperands(kInDe, kInPrimary, kReverseNone);
            emitAsmLine("%s", makerInstruction);
        } else {
            prepareOperands(kOnStack, kInPrimary, kReverseNone);
            callRuntimeRoutine(wordRoutine);
        }
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseNone, longRoutine, false);
    } else {
        reportInvalidOperatorType(symbol);
    }
}

void TargetExpressionHandling::bitOr()
{
    IMDExpressionHandling::bitOr();
    orOrAnd("or hl, de", "o_", "L_or", "|");
}

void TargetExpressionHandling::bitXor()
{
    IMDExpressionHandling::bitXor();
    if (!needsCode())
        return;
    charBecomesInt();
    if (resultType == kTypeInt || resultType == kTypeUnsigned) {
        if (functionSizeOptimised()) {
            prepareOperands(kOnStack, kInPrimary, kReverseNone);
            callRuntimeRoutine("x_");
        } else {
            prepareOperands(kInDe, kInPrimary, kReverseNone);
            emitLines({"ld a, l", "xor e", "ld l, a", "ld a, h", "xor d", "ld h, a"});
        }
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseNone, "L_xor", false);
    } else {
        reportInvalidOperatorType("^");
    }
}

void TargetExpressionHandling::bitAnd()
{
    IMDExpressionHandling::bitAnd();
    orOrAnd("and hl, de", "a_", "L_and", "&");
}

// --- Comparisons.

bool TargetExpressionHandling::resultStaysInFlags() const
{
    return gConditionIsComparison && gConditionLabelKey <= 1;
}

void TargetExpressionHandling::finishComparison()
{
    gResultIsBoolean[0] = 1;
    gResultIsBoolean[1] = 1;
}

void TargetExpressionHandling::equal()
{
    IMDExpressionHandling::equal();
    if (!needsCode())
        return;
    charBecomesInt();
    if (isWordResult(resultType)) {
        if (makerCpu()) {
            prepareOperands(kInDe, kInPrimary, kReverseNone);
            leftOperand->resultInFlags = 1;
            leftOperand->flagSense = 0;
            emitLines({"or a", "sbc hl, de"});
            if (!resultStaysInFlags())
                emitLines({"bool hl", "dec hl", "bool hl"});
        } else {
            prepareOperands(kOnStack, kInPrimary, kReverseNone);
            callRuntimeRoutine("e_");
        }
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseNone, "eq_4", false);
    } else if (resultType == kTypeFloat) {
        longOperation(kReverseNone, "cf_eq", false);
    } else {
        reportInvalidOperatorType("==");
    }
    finishComparison();
}

void TargetExpressionHandling::notEqual()
{
    IMDExpressionHandling::notEqual();
    if (!needsCode())
        return;
    charBecomesInt();
    if (isWordResult(resultType)) {
        if (makerCpu()) {
            prepareOperands(kInDe, kInPrimary, kReverseNone);
            leftOperand->resultInFlags = 0;
            leftOperand->flagSense = 0;
            emitLines({"or a", "sbc hl, de"});
            if (!resultStaysInFlags())
                emitAsmLine("bool hl");
        } else {
            prepareOperands(kOnStack, kInPrimary, kReverseNone);
            callRuntimeRoutine("n_");
        }
    } else if (resultType == kTypeLong || resultType == kTypeUnsignedLong) {
        longOperation(kReverseNone, "neq_4", false);
    } else if (resultType == kTypeFloat) {
        longOperation(kReverseNone, "cf_ne", false);
    } else {
        reportInvalidOperatorType("!=");
    }
    finishComparison();
}

void TargetExpressionHandling::wordComparison(int slot)
{
    int16_t sense = -1;
    bool carrySet = false;
    if (resultType == kTypeUnsigned || resultType == kTypeVoid) {
        const UnsignedRow& row = kUnsignedRows[slot];
        prepareOperands(row.leftInHl ? kInPrimary : kInDe, row.leftInHl ? kInDe : kInPrimary, kReverseCompare);
        emitAsmLine("%s", row.carryIn);
    } else {
        object& left = *leftOperand;
        object& right = *rightOperand;
        const int rowIndex = right.location == kLocConstant ? 0 : left.location == kLocConstant ? 1 : 2;
        const OrderedRow& row = kSignedRows[slot][rowIndex];
        sense = row.sense;
        if (rowIndex < 2) {
            // The constant is biased, so that an unsigned subtraction of the
            // flipped other side gives the signed order.
            object& c = rowIndex == 0 ? right : left;
            if (c.type == kTypeChar)
                c.type = kTypeInt;
            uint32_t biased = (static_cast<uint32_t>(wordValue(c)) + 0x8000) & 0xFFFF;
            if (row.plusOne) {
                if (biased == 0xFFFF)
                    carrySet = true;
                else
                    ++biased;
            }
            c.value = static_cast<int32_t>(biased);
        }
        prepareOperands(row.leftInHl ? kInPrimary : kInDe, row.leftInHl ? kInDe : kInPrimary, kReverseCompare);
        if (rowIndex == 2)
            flipDe();
        flipHl();
        if (carrySet)
            emitAsmLine("scf");
    }
    emitAsmLine(carrySet ? "sbc hl,de" : "sbc hl, de");
    object& result = *leftOperand;
    if (resultStaysInFlags()) {
        result.flagSense = sense;
        return;
    }
    if (sense == 1)
        emitAsmLine("ccf");
    if (makerCpu())
        emitLines({"sbc hl, hl", "bool hl"});
    else
        emitLines({"ld hl, 0", "adc hl, hl"});
}

void TargetExpressionHandling::wideComparison(int slot)
{
    const int column = wideColumn(resultType);
    prepareOperands(kOnStack, kInPrimary, kReverseCompare);
    const int used = reversedCompare ? kWideCompares[slot].mirror : slot;
    callRuntimeRoutine(kWideCompares[used].routine[column]);
}

void TargetExpressionHandling::orderedComparison(int slot, const char* symbol)
{
    if (!needsCode())
        return;
    charBecomesInt();
    if (isWordResult(resultType))
        wordComparison(slot);
    else if (wideColumn(resultType) >= 0)
        wideComparison(slot);
    else
        reportInvalidOperatorType(symbol);
    finishComparison();
}

void TargetExpressionHandling::less()
{
    IMDExpressionHandling::less();
    orderedComparison(kLess, "<");
}

void TargetExpressionHandling::greater()
{
    IMDExpressionHandling::greater();
    orderedComparison(kGreater, ">");
}

void TargetExpressionHandling::lessEqual()
{
    IMDExpressionHandling::lessEqual();
    orderedComparison(kLessEqual, "<=");
}

void TargetExpressionHandling::greaterEqual()
{
    IMDExpressionHandling::greaterEqual();
    orderedComparison(kGreaterEqual, ">=");
}
