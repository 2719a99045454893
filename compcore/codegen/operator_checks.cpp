// The binary operators before target code: checks, shortcuts and folding.
#include "compcore/codegen/operator_checks.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand_moves.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/codegen/target_operators.h"
#include "compcore/frontend/operand_checks.h"
#include "compcore/input/cursor_diagnostics.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The operators the folders know, by their text.
enum class Operator { Add, Subtract, Multiply, Divide, Modulo, ShiftLeft, ShiftRight, And, Or, Xor,
                      Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Unknown };

struct OperatorText {
    const char* text;
    Operator op;
};

// Texts are compared whole, so the order of entries carries no meaning here, unlike in
// kSlotChoices, where the first match wins.
constexpr OperatorText kOperatorTexts[] = {
    {"+", Operator::Add},        {"-", Operator::Subtract},      {"*", Operator::Multiply},
    {"/", Operator::Divide},     {"%", Operator::Modulo},        {"<<", Operator::ShiftLeft},
    {">>", Operator::ShiftRight}, {"&", Operator::And},          {"|", Operator::Or},
    {"^", Operator::Xor},        {"==", Operator::Equal},        {"!=", Operator::NotEqual},
    {"<", Operator::Less},       {"<=", Operator::LessEqual},    {">", Operator::Greater},
    {">=", Operator::GreaterEqual},
};

// A linear search by exact text. A text missing from the table gives Unknown, on which the folds
// leave the left value as it was.
Operator operatorOf(const char* text)
{
    for (const OperatorText& entry : kOperatorTexts)
        if (std::strcmp(entry.text, text) == 0)
            return entry.op;
    return Operator::Unknown;
}

// The integer folds use this to set the result type to int at once for the four ordered
// comparisons. "==" and "!=" keep the converted operand type until finish() makes the result an
// int through truthValueResult.
bool isOrdered(Operator op)
{
    return op == Operator::Less || op == Operator::LessEqual || op == Operator::Greater ||
           op == Operator::GreaterEqual;
}

// T decides the signedness of the comparison. The bits of -1 against 1 with Less give true as
// int32_t, but as uint32_t they are 0xFFFFFFFF and give false. The callers therefore pass values
// already cast to the signedness of the converted type.
template <class T>
bool compare(Operator op, T a, T b)
{
    switch (op) {
    case Operator::Equal: return a == b;
    case Operator::NotEqual: return a != b;
    case Operator::Less: return a < b;
    case Operator::LessEqual: return a <= b;
    case Operator::Greater: return a > b;
    case Operator::GreaterEqual: return a >= b;
    default: return false;
    }
}

// A float constant is kept in the record's integer value as its bit pattern, so 1.0f is held as
// 0x3F800000. Copying the bytes reads that pattern without a numeric conversion and without
// breaking the aliasing rules.
float floatOf(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int32_t bitsOf(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The text goes in as an argument of "%s", so a percent sign in it is printed and not read as a
// format.
void reportWarning(CodegenMessage number)
{
    reportSeriousWarning("%s", loadResourceString(number));
}

// Any first level other than plain counts, so arrays are included as well as pointers.
bool isPointerLike(const object& op) { return firstLevel(op.modifier) != kLevelPlain; }

constexpr unsigned kShiftCountRangeText = 2180;

// Relies on the order of the type codes: the integer types are those up to kTypeUnsignedLong. The
// pointer test is needed because a pointer's record can carry an integer type too.
bool isPlainInteger(const object& op)
{
    return op.type <= kTypeUnsignedLong && !isPointerLike(op);
}

// A constant count is taken as its own type has it.
int64_t constantCount(const object& count)
{
    // The same stored bits can mean different counts: 0xFFFF is -1 as an int and 65535 as an
    // unsigned. The result is 64 bits wide so that an unsigned long count above the int32_t range
    // stays positive.
    switch (count.type) {
    case kTypeInt: return static_cast<int16_t>(count.value);
    case kTypeUnsigned: return static_cast<uint16_t>(count.value);
    case kTypeUnsignedLong: return static_cast<uint32_t>(count.value);
    default: return count.value;
    }
}

// A constant shift count below zero or not below the width of the shifted
// value is most likely a mistake: the code (and the fold, which gives what
// the code gives) takes the count modulo 32.
void warnShiftCount(const object& value, const object& count)
{
    if (count.location != kLocConstant || !isPlainInteger(value) || !isPlainInteger(count))
        return;
    // The types below kTypeLong, char among them, are shifted as 16-bit values because of the
    // promotion to int. A count of 16 is thus reported for an int but accepted for a long.
    const int width = value.type >= kTypeLong ? 32 : 16;
    const int64_t shift = constantCount(count);
    if (shift >= 0 && shift < width)
        return;
    // Here the resource text is itself the format, so it must take exactly a long and an int, in
    // this order.
    reportSeriousWarning(loadResourceString(kShiftCountRangeText), static_cast<long>(shift), width);
}

// The slot of an operator text: the first character, and for some the second.
struct SlotChoice {
    char first;
    char second;   // 0: any
    // A pointer to a virtual member: calling through it reaches the override of the derived class.
    void (IMDExpressionHandling::*slot)();
};

using H = IMDExpressionHandling;
// Searched from the top, and an entry whose second character is 0 accepts whatever follows. The
// two-character entries must therefore stand before the one-character entry with the same first
// character: with {'<', 0} first, "<<" and "<=" would both be taken as less.
constexpr SlotChoice kSlotChoices[] = {
    {'+', 0, &H::add},          {'-', 0, &H::subtract},       {'*', 0, &H::multiply},
    {'/', 0, &H::divide},       {'%', 0, &H::modulo},         {'|', 0, &H::bitOr},
    {'^', 0, &H::bitXor},       {'&', 0, &H::bitAnd},         {'<', '<', &H::shiftLeft},
    {'<', '=', &H::lessEqual},  {'<', 0, &H::less},           {'>', '>', &H::shiftRight},
    {'>', '=', &H::greaterEqual}, {'>', 0, &H::greater},      {'=', '=', &H::equal},
    {'!', '=', &H::notEqual},
};

}  // namespace

// The mask bits are alternatives, and one match is enough. The integral and float tests look at
// the type alone, so a pointer whose record has the type float matches kMatchFloat as well as
// kMatchPointer. A caller that means a plain float must also rule out a pointer.
bool operandMatches(uint32_t mask, const object& op)
{
    if ((mask & kMatchIntegral) && op.type <= kTypeUnsignedLong)
        return true;
    if ((mask & kMatchFloat) && op.type == kTypeFloat)
        return true;
    if ((mask & kMatchPointer) && isPointerLike(op))
        return true;
    return (mask & kMatchFunctionPointer) && isFunctionPointer(op);
}

// --- The operation's state, checks and folds.

ExpressionHandling::ExpressionHandling(object& left, object& right) : leftOperand(&left), rightOperand(&right) {}

void ExpressionHandling::computeResultType()
{
    // Taking the larger code works because the codes rise with the rank of the types; a change in
    // their order would change the result types.
    resultType = static_cast<uint32_t>(std::max(leftOperand->type, rightOperand->type));
    // The integer promotions: an unsigned char operand takes part as an int.
    if (resultType == kTypeChar && !keepCharWidth)
        resultType = kTypeInt;
    // Integer types alone go through arithmeticType(); a float result type stays as the maximum
    // gave it.
    if (resultType <= kTypeUnsignedLong)
        resultType = static_cast<uint32_t>(arithmeticType(static_cast<int32_t>(resultType)));
}

// The masks are bound to their sides, so a mixed pair has to be asked for twice, once each way
// round, as checkAdditive() does.
bool ExpressionHandling::bothOperandsMatch(uint32_t leftMask, uint32_t rightMask) const
{
    return operandMatches(leftMask, *leftOperand) && operandMatches(rightMask, *rightOperand);
}

// Exchanges the two pointers and leaves the records in place, so a reference taken earlier still
// names the same record but perhaps the other side. The flag is toggled, so a second exchange
// cancels the first, and finish() copies the result back when it is set.
void ExpressionHandling::exchangeOperands()
{
    std::swap(leftOperand, rightOperand);
    swapped = static_cast<uint8_t>(!swapped);
}

// Gives one warning even when both operands are function pointers, and leaves the fold state
// alone, so the operation goes on.
void ExpressionHandling::warnFunctionPointer()
{
    if (operandMatches(kMatchFunctionPointer, *leftOperand) || operandMatches(kMatchFunctionPointer, *rightOperand))
        reportWarning(kMsgFunctionPointerArithmetic);
}

void ExpressionHandling::warnPointerArithmetic()
{
    if (isPointerLike(*leftOperand) || isPointerLike(*rightOperand))
        reportWarning(kMsgPointerAsInteger);
}

// The checks return true while the fold state is still its initial kFoldDone. On false the slot
// returns at once, and finish() reports the kFoldInvalid left here.
bool ExpressionHandling::checkAdditive()
{
    computeResultType();
    warnFunctionPointer();
    if (bothOperandsMatch(kMatchPointer, kMatchPointer) || bothOperandsMatch(kMatchPointer, kMatchFloat) ||
        bothOperandsMatch(kMatchFloat, kMatchPointer))
        foldState = kFoldInvalid;
    return foldState == kFoldDone;
}

bool ExpressionHandling::checkSubtractive()
{
    computeResultType();
    warnFunctionPointer();
    const object& right = *rightOperand;
    // An integer or float less a pointer is rejected here. Two pointers pass, and subtract()
    // compares their types later.
    if (!isPointerLike(*leftOperand) && isPointerLike(right))
        foldState = kFoldInvalid;
    // A pointer less a float has no meaning, as a pointer plus one has none.
    if (isPointerLike(*leftOperand) && !isPointerLike(right) && operandMatches(kMatchFloat, right))
        foldState = kFoldInvalid;
    return foldState == kFoldDone;
}

bool ExpressionHandling::checkMultiplicative()
{
    computeResultType();
    warnFunctionPointer();
    warnPointerArithmetic();
    // Two pointers are an error, while a pointer with an integer has drawn a warning above and
    // goes on.
    if (bothOperandsMatch(kMatchPointer, kMatchPointer))
        foldState = kFoldInvalid;
    return foldState == kFoldDone;
}

// Rejects each pairing of float and pointer, two floats included. A float with a plain integer
// passes, as one side then fails the mask.
void ExpressionHandling::rejectFloatOrPointerPair()
{
    if (bothOperandsMatch(kMatchFloat | kMatchPointer, kMatchFloat | kMatchPointer))
        foldState = kFoldInvalid;
}

bool ExpressionHandling::checkBitwise()
{
    computeResultType();
    rejectFloatOrPointerPair();
    warnFunctionPointer();
    warnPointerArithmetic();
    return foldState == kFoldDone;
}

// Sets no failing state, so the comparison slots go on to folding or code whatever the operand
// types are.
bool ExpressionHandling::checkComparison()
{
    computeResultType();
    truthValueResult = 1;
    // Addresses compare as unsigned values, whatever type the pointers' records carry.
    if (isPointerLike(*leftOperand) || isPointerLike(*rightOperand))
        resultType = kTypeUnsigned;
    return foldState == kFoldDone;
}

// Has to run before foldConstants(), whose integer folds would report a zero divisor themselves
// and leave kFoldDone. Here the state is set and finish() makes the single report.
bool ExpressionHandling::rejectZeroDivisor()
{
    if (!isConstantEqual(*rightOperand, 0))
        return false;
    foldState = kFoldZeroDivisor;
    return true;
}

// gStackDepth goes up as bytes come off the stack, the same direction as in finish(). Moving the
// record to kLocPrimary afterwards keeps finish() from counting the same bytes a second time.
void ExpressionHandling::dropDiscardedOperand(object& op)
{
    if (op.location != kLocStack)
        return;
    const auto size = static_cast<int16_t>(operandSize(op, 0));
    emitStackAdjust(size, true);
    gStackDepth = static_cast<int16_t>(gStackDepth + size);
    op.location = kLocPrimary;
}

bool ExpressionHandling::foldConstants(const char* text)
{
    object& left = *leftOperand;
    object& right = *rightOperand;
    // Returns before either record is touched, so the operands still have their own types when the
    // caller turns to the shortcuts or asks for code.
    if (left.location != kLocConstant || right.location != kLocConstant)
        return false;
    const int32_t type = static_cast<int32_t>(resultType);
    // Both operands get the result type first, so the switch on the left type alone settles the
    // signedness for the two of them.
    convertOperand(left, type, false, kConversionMayWarn | kConversionExactChar);
    convertOperand(right, type, false, kConversionMayWarn | kConversionExactChar);
    switch (left.type) {
    case kTypeChar:
    case kTypeUnsigned:
    case kTypeUnsignedLong:
        foldUnsigned(text);
        break;
    case kTypeNull:
    case kTypeInt:
    case kTypeLong:
        foldSigned(text);
        break;
    case kTypeFloat:
        // For "&" and "|" nothing is folded and the caller asks for code, but both operands remain
        // converted to float.
        if (!foldFloat(text))
            return false;
        break;
    default:
        reportCodegenError(kMsgFoldType);
        break;
    }
    // With a 16-bit int, 32767 + 1 is first 32768 in 32 bits; cut to the type's width it is the
    // pattern of -32768, as the target's own addition gives.
    wrapToTypeWidth(left);
    foldState = kFoldDone;
    return true;
}

// Integer folds work on all 32 bits; foldConstants narrows an int or
// unsigned result to 16 bits afterwards.
void ExpressionHandling::foldSigned(const char* text)
{
    object& left = *leftOperand;
    const int32_t a = left.value;
    const int32_t b = rightOperand->value;
    // Sums, differences, products and left shifts are done unsigned, where overflow wraps by
    // definition; signed overflow would be undefined in the host compiler.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    const Operator op = operatorOf(text);
    // The one quotient that does not fit wraps to the dividend.
    const bool overflows = a == std::numeric_limits<int32_t>::min() && b == -1;
    uint32_t result = ua;
    switch (op) {
    case Operator::Add: result = ua + ub; break;
    case Operator::Subtract: result = ua - ub; break;
    case Operator::Multiply: result = ua * ub; break;
    case Operator::Divide:
    case Operator::Modulo:
        if (b == 0) {
            reportCodegenError(kMsgDivisionByZero);
            return;
        }
        // Quotients are cut toward zero: -7 / 2 gives -3 and -7 % 2 gives -1. The overflowing pair
        // is kept away from both host operators, since the remainder is undefined there too; its
        // remainder is 0.
        if (op == Operator::Divide)
            result = overflows ? ua : static_cast<uint32_t>(a / b);
        else
            result = overflows ? 0 : static_cast<uint32_t>(a % b);
        break;
    // The mask takes the count modulo 32, so 33 shifts by 1, and it keeps the host shift within
    // its defined range.
    case Operator::ShiftLeft: result = ua << (ub & 31); break;
    // Shifts the signed value so that the sign is copied in: -8 >> 1 gives -4.
    case Operator::ShiftRight: result = static_cast<uint32_t>(a >> (ub & 31)); break;
    case Operator::And: result = ua & ub; break;
    case Operator::Or: result = ua | ub; break;
    case Operator::Xor: result = ua ^ ub; break;
    case Operator::Unknown: return;
    default:
        result = compare(op, a, b) ? 1 : 0;
        if (isOrdered(op))
            left.type = kTypeInt;
        break;
    }
    left.value = static_cast<int32_t>(result);
}

// The counterpart of foldSigned() for char, unsigned and unsigned long. 3 - 5 gives 0xFFFFFFFE,
// which foldConstants() then cuts to 65534 for a 16-bit unsigned.
void ExpressionHandling::foldUnsigned(const char* text)
{
    object& left = *leftOperand;
    const uint32_t a = static_cast<uint32_t>(left.value);
    const uint32_t b = static_cast<uint32_t>(rightOperand->value);
    const Operator op = operatorOf(text);
    uint32_t result = a;
    switch (op) {
    case Operator::Add: result = a + b; break;
    case Operator::Subtract: result = a - b; break;
    case Operator::Multiply: result = a * b; break;
    case Operator::Divide:
    case Operator::Modulo:
        if (b == 0) {
            reportCodegenError(kMsgDivisionByZero);
            return;
        }
        result = op == Operator::Divide ? a / b : a % b;
        break;
    case Operator::ShiftLeft: result = a << (b & 31); break;
    // Zeros come in from the left, so 0x80000000 >> 31 gives 1, where foldSigned() gives -1 for
    // the same bits.
    case Operator::ShiftRight: result = a >> (b & 31); break;
    case Operator::And: result = a & b; break;
    case Operator::Or: result = a | b; break;
    case Operator::Xor: result = a ^ b; break;
    case Operator::Unknown: return;
    default:
        result = compare(op, a, b) ? 1 : 0;
        if (isOrdered(op))
            left.type = kTypeInt;
        break;
    }
    left.value = static_cast<int32_t>(result);
}

// Works in double and rounds to float when the result is stored. A division by zero or an operator
// that floats lack is reported, yet the function returns true: the operation counts as folded with
// the left value unchanged, and no code is asked for.
bool ExpressionHandling::foldFloat(const char* text)
{
    object& left = *leftOperand;
    const double a = floatOf(left.value);
    const double b = floatOf(rightOperand->value);
    const Operator op = operatorOf(text);
    switch (op) {
    case Operator::Add: left.value = bitsOf(static_cast<float>(a + b)); break;
    case Operator::Subtract: left.value = bitsOf(static_cast<float>(a - b)); break;
    case Operator::Multiply: left.value = bitsOf(static_cast<float>(a * b)); break;
    case Operator::Divide:
        if (b == 0.0)
            reportCodegenError(kMsgDivisionByZero);
        else
            left.value = bitsOf(static_cast<float>(a / b));
        break;
    // No float has a remainder, shift or exclusive or: the same error as
    // for float variables, and the operands stay as they are.
    case Operator::Modulo:
    case Operator::ShiftLeft:
    case Operator::ShiftRight:
    case Operator::Xor:
        reportInvalidOperatorType(text);
        break;
    case Operator::And:
    case Operator::Or:
        return false;
    case Operator::Unknown: break;
    default:
        // The value changes from float bits to a plain 0 or 1, so the type has to change with it:
        // the integer 1 read as float bits would be a tiny fraction and not 1.0.
        left.value = compare(op, a, b) ? 1 : 0;
        left.type = kTypeInt;
        break;
    }
    return true;
}

// Runs once the slot has returned. The order matters: an unchanged left operand is popped before
// the stacked operands are counted, and the count is made before a truth value's type replaces the
// operand's own. The two error states return early and leave the records as they are.
void ExpressionHandling::finish()
{
    if (foldState == kFoldInvalid) {
        reportExpressionInternalError();
        return;
    }
    if (foldState == kFoldZeroDivisor) {
        reportCodegenError(kMsgDivisionByZero);
        return;
    }
    object& left = *leftOperand;
    object& right = *rightOperand;
    // A left operand that is the result unchanged (x * 1, x / 1, x + 0) ran
    // no operator code: pushed while the right one was compiled, it is still
    // on the stack and comes off it here, as an operator's result would.
    if (foldState == kFoldLeftUnchanged && left.location == kLocStack)
        MoveObject(left).popValue(kRegisterNone);
    // With an int x, x + 0L has x as its value but a wider type, so the record still needs
    // converting.
    if (foldState == kFoldLeftUnchanged && left.type != static_cast<int32_t>(resultType))
        convertOperand(left, static_cast<int32_t>(resultType), isPointerLike(left), kConversionMayWarn);
    // A stacked operand was taken off the stack by the operator's code.
    for (const object* op : {&left, &right})
        if (op->location == kLocStack)
            gStackDepth = static_cast<int16_t>(gStackDepth + operandSize(*op, 0));
    // The operator's code left its result where the right operand was. A
    // left operand that is the result unchanged keeps its own place: the
    // right one is not the result then (0 / f() is 0, not f()).
    if (foldState != kFoldLeftUnchanged && right.location == kLocPrimary && left.location != kLocPrimary) {
        // The left record now describes the value the right one described, so it takes over the
        // flags that go with it.
        left.location = kLocPrimary;
        left.valueNotNeeded = right.valueNotNeeded;
        left.charInA = right.charInA;
    }
    // A comparison gives a plain int whatever was compared; clearing the modifier stops the result
    // of a pointer comparison from passing as a pointer.
    if (truthValueResult) {
        left.type = kTypeInt;
        left.modifier = 0;
        left.charInA = 0;
    }
    // The caller's left record is the right one after an exchange.
    if (swapped)
        right = left;
}

// --- The operator slots.

IMDExpressionHandling::IMDExpressionHandling(object& left, object& right) : ExpressionHandling(left, right) {}

void IMDExpressionHandling::dispatchOperator(const char* text)
{
    checkNotVoid(*rightOperand);
    checkNotVoid(*leftOperand);
    // For an empty text the second character would lie past the terminator, so it is not read.
    const char second = text[0] ? text[1] : '\0';
    for (const SlotChoice& choice : kSlotChoices) {
        if (choice.first != text[0] || (choice.second != 0 && choice.second != second))
            continue;
        (this->*choice.slot)();
        // The slot of a pointer subtraction yields a difference in bytes, so the division into
        // elements has to follow it. subtract() sets the flag, and dividePointerDifference()
        // clears it.
        if (choice.slot == &H::subtract && pointerDifference)
            dividePointerDifference();
        return;
    }
    char message[kDiagnosticTextSize];
    formatNumberedText(message, sizeof message, kMsgUnknownOperator, text);
    // The message quotes the operator text, which may hold a percent sign, so it is passed through
    // "%s".
    reportErrorAtCursor("%s", message);
}

// Reached when no constants were folded, so kFoldDone here means that nothing has been decided and
// code is needed. A constant zero on the right makes the left operand the result, also after
// pointer scaling (p + 0); an invalid state is kept.
void IMDExpressionHandling::finishAdditive()
{
    if (foldState != kFoldInvalid && isConstantEqual(*rightOperand, 0))
        foldState = kFoldLeftUnchanged;
    else if (foldState == kFoldDone)
        foldState = kFoldNeedsCode;
}

void IMDExpressionHandling::foldOrAskForCode(const char* text)
{
    if (!foldConstants(text))
        foldState = kFoldNeedsCode;
}

void IMDExpressionHandling::add()
{
    if (!checkAdditive())
        return;
    // Puts the pointer on the left, so 3 + p is handled as p + 3; scalePointerOffset() scales the
    // right operand. Two pointers were already rejected above.
    if (isPointerLike(*rightOperand))
        exchangeOperands();
    if (isPointerLike(*leftOperand)) {
        scalePointerOffset('+');
    } else {
        if (foldConstants("+"))
            return;
        // Moves the constant to the right, so that finishAdditive() finds 0 + x by the same test
        // as x + 0.
        if (leftOperand->location == kLocConstant)
            exchangeOperands();
    }
    finishAdditive();
}

void IMDExpressionHandling::subtract()
{
    if (!checkSubtractive())
        return;
    object& left = *leftOperand;
    object& right = *rightOperand;
    const bool leftPointer = isPointerLike(left);
    // Subtraction cannot exchange its operands, so 0 - x goes to code while x - 0 is caught by
    // finishAdditive().
    if (!leftPointer && foldConstants("-"))
        return;
    if (leftPointer && isPointerLike(right)) {
        if (isStaticFunction(left) || isStaticFunction(right) || left.type == kTypeVoid || right.type == kTypeVoid ||
            left.type != right.type) {
            foldState = kFoldInvalid;
        } else if (!pointerDifference) {
            // The left record will come to describe the difference, so a copy is kept for its
            // element size. If the flag is already set, the copy saved first is retained.
            pointerDifference = 1;
            resultType = kTypeVoid;
            savedLeftOperand = left;
        }
    } else if (leftPointer && right.type <= kTypeUnsignedLong) {
        scalePointerOffset('-');
    }
    finishAdditive();
}

void IMDExpressionHandling::multiply()
{
    if (!checkMultiplicative())
        return;
    if (foldConstants("*"))
        return;
    // With a constant on the right, the tests below serve 0 * x and 1 * x as well as x * 0 and x *
    // 1.
    if (leftOperand->location == kLocConstant)
        exchangeOperands();
    if (isConstantEqual(*rightOperand, 0)) {
        // The product is 0, but x may have been pushed already. It has to come off before its
        // record is overwritten by the constant, because the copy loses the stack location.
        dropDiscardedOperand(*leftOperand);
        *leftOperand = *rightOperand;
        foldState = kFoldLeftUnchanged;
    } else {
        foldState = isConstantEqual(*rightOperand, 1) ? kFoldLeftUnchanged : kFoldNeedsCode;
    }
}

void IMDExpressionHandling::divide()
{
    if (!checkMultiplicative() || rejectZeroDivisor())
        return;
    if (foldConstants("/"))
        return;
    foldState = isConstantEqual(*leftOperand, 0) || isConstantEqual(*rightOperand, 1) ? kFoldLeftUnchanged
                                                                                       : kFoldNeedsCode;
    // This matters for 0 / f(), where the right operand may lie on the stack with no division code
    // to pop it. For x / 1 the right operand is a constant and nothing is dropped.
    if (foldState == kFoldLeftUnchanged)
        dropDiscardedOperand(*rightOperand);
}

void IMDExpressionHandling::modulo()
{
    if (!checkMultiplicative())
        return;
    // Two floats are rejected here. A float constant with an integer constant passes, is converted
    // to a float pair, and is reported by foldFloat().
    if (bothOperandsMatch(kMatchFloat, kMatchFloat)) {
        foldState = kFoldInvalid;
        return;
    }
    if (rejectZeroDivisor() || foldConstants("%"))
        return;
    object& left = *leftOperand;
    if (isConstantEqual(left, 0)) {
        dropDiscardedOperand(*rightOperand);
        foldState = kFoldLeftUnchanged;
    } else if (isConstantEqual(*rightOperand, 1)) {
        // x % 1 is 0 for each x, but a pushed x must be dropped first, as buildObject() replaces
        // the record that holds its location. The zero keeps the left type, and finish() converts
        // it to the result type.
        dropDiscardedOperand(left);
        buildObject(left, kLocConstant, static_cast<int16_t>(left.type), 0, nullptr, 0, nullptr, 0, 0);
        foldState = kFoldLeftUnchanged;
    } else {
        foldState = kFoldNeedsCode;
    }
}

// The order of the three calls counts. The warning must see the count before takeShiftType()
// narrows it: 65537L would become 1 and go unreported. The fold converts to the result type, so
// that type has to be settled before it.
void IMDExpressionHandling::shiftLeft()
{
    if (checkBitwise()) {
        warnShiftCount(*leftOperand, *rightOperand);
        takeShiftType();
        foldOrAskForCode("<<");
    }
}

// Here the type from takeShiftType() also decides between the folds: a signed left operand copies
// its sign in, an unsigned one brings in zeros.
void IMDExpressionHandling::shiftRight()
{
    if (checkBitwise()) {
        warnShiftCount(*leftOperand, *rightOperand);
        takeShiftType();
        foldOrAskForCode(">>");
    }
}

void IMDExpressionHandling::takeShiftType()
{
    // A shift has the type of its promoted left operand: an unsigned count
    // of the same size does not make a signed value shift as unsigned, and a
    // long count is an int count (the operation's code takes both operands
    // in the result type; a count the value's width holds fits in an int).
    const object& left = *leftOperand;
    object& right = *rightOperand;
    const auto isWide = [](int32_t type) { return type >= kTypeLong; };
    // With a pointer or float on either side, the result type from computeResultType() stands.
    if (!isPlainInteger(left) || !isPlainInteger(right))
        return;
    // The type can be narrowed in place just for a count still lying in plain memory. One on the
    // stack or in registers is already a full long and keeps its type, and I/O operands are left
    // out too.
    const bool inMemory = (right.location == kLocGlobal || right.location == kLocFrame ||
                           right.location == kLocLocalStatic || right.location == kLocExtern) &&
                          firstLevel(right.modifier) == kLevelPlain && !right.internalIo && !right.externalIo;
    if (isWide(right.type) && !isWide(left.type)) {
        if (right.location == kLocConstant) {
            right.type = kTypeInt;
            right.value = static_cast<int16_t>(right.value);
        } else if (inMemory) {
            // The count's low word lies at its own address: read as an int,
            // it is not loaded over the value waiting beside it.
            right.type = kTypeInt;
        }
    }
    // For an int shifted by 5L, computeResultType() chose the long type of the count; this puts
    // back the type of the left operand, with a char raised to int.
    resultType = static_cast<uint32_t>(arithmeticType(std::max<int32_t>(left.type, kTypeInt)));
}

void IMDExpressionHandling::bitOr()
{
    if (checkBitwise())
        foldOrAskForCode("|");
}

void IMDExpressionHandling::bitXor()
{
    if (checkBitwise())
        foldOrAskForCode("^");
}

// A float constant with an integer constant gets past checkBitwise(), but foldFloat() declines it,
// so the state becomes kFoldNeedsCode.
void IMDExpressionHandling::bitAnd()
{
    if (checkBitwise())
        foldOrAskForCode("&");
}

void IMDExpressionHandling::equal()
{
    if (checkComparison())
        foldOrAskForCode("==");
}

void IMDExpressionHandling::notEqual()
{
    if (checkComparison())
        foldOrAskForCode("!=");
}

// Two constants fold to 0 or 1 under the signedness of the result type: -1 < 1 gives 1 as int, but
// 0 when the result type is unsigned.
void IMDExpressionHandling::less()
{
    if (checkComparison())
        foldOrAskForCode("<");
}

void IMDExpressionHandling::lessEqual()
{
    if (checkComparison())
        foldOrAskForCode("<=");
}

void IMDExpressionHandling::greater()
{
    if (checkComparison())
        foldOrAskForCode(">");
}

void IMDExpressionHandling::greaterEqual()
{
    if (checkComparison())
        foldOrAskForCode(">=");
}

// Multiplies the integer operand by the element size through a nested operation of its own, so p +
// 3 with 2-byte elements becomes p plus 6 bytes. The add and subtract slots call it with the
// pointer already on the left.
void IMDExpressionHandling::scalePointerOffset(char operatorCharacter)
{
    object& left = *leftOperand;
    object& right = *rightOperand;
    setPendingPush(left, 0);
    const uint16_t size = elementSize(left);
    if (size == 0) {
        reportCodegenError(kMsgZeroElement);
        foldState = kFoldZeroElement;
    }
    MakeObject scale(static_cast<int32_t>(size));
    // The offset is the left operand of this multiplication, so the scaled value ends up in the
    // right record of the outer operation, and the shortcuts of multiply() apply: an element size
    // of 1 needs no code.
    TargetExpressionHandling scaling(right, scale);
    scaling.multiply();
    if (right.type != kTypeChar)
        cancelPendingPush(&left);
    // An array or a constant address is fixed before the program runs, so a constant offset can go
    // straight into the record's value and the addition needs no code.
    const bool fixedAddress = firstLevel(left.modifier) == kLevelArray || left.location == kLocConstant;
    if (fixedAddress && left.location != kLocPrimary && right.location == kLocConstant) {
        // The scaled offset is taken as a signed 16-bit number: 0xFFFE moves the address back by
        // 2. For '-' the sign is turned, so a scaled offset of 6 adds -6.
        int32_t offset = static_cast<int16_t>(right.value & 0xFFFF);
        if (operatorCharacter == '-')
            offset = -offset;
        left.value += offset;
        foldState = kFoldPointerOffset;
    }
    resultType = kTypeVoid;
    scaling.finish();
}

void IMDExpressionHandling::dividePointerDifference()
{
    object& left = *leftOperand;
    // The difference has to be signed before the division: -6 bytes with 2-byte elements are -3
    // elements.
    convertOperand(left, kTypeInt, false, kConversionMayWarn);
    setPendingPush(left, 0);
    // The size comes from the saved copy, because the left record now describes the difference and
    // no longer the pointer.
    MakeObject size(static_cast<int32_t>(elementSize(savedLeftOperand)));
    TargetExpressionHandling division(left, size);
    division.divide();
    cancelPendingPush(&left);
    pointerDifference = 0;
    division.finish();
}

// --- Entry points.

void applyBinaryOperator(const char* text, object& left, object& right, CharResult use)
{
    // The operator's result is no truth value an operand left in HL or the
    // flags: a test of it tests it afresh. A comparison marks its own.
    forgetBooleanResult();
    // Both records are cleared, since an exchange can make either of them the one that holds the
    // result.
    for (object* op : {&left, &right}) {
        op->resultInFlags = 0;
        op->flagSense = 0;
    }
    TargetExpressionHandling operation(left, right);
    // Must be set before the dispatch: computeResultType() reads it inside the slot when it
    // decides whether two chars are promoted.
    operation.keepCharWidth = use == CharResult::StoredAsChar;
    operation.dispatchOperator(text);
    operation.finish();
}

bool tryOperatorShortcut(const char*, object&, object&)
{
    return false;
}

void reportExpressionInternalError()
{
    reportCodegenError(kMsgInvalidOperands);
}

void reportInvalidOperatorType(const char* text)
{
    char message[64];
    std::snprintf(message, sizeof message, "Invalid type for '%s' operator", text);
    // The text can be the "%" operator itself, as when foldFloat() reports a remainder, so the
    // message must not serve as the format.
    reportErrorAtCursor("%s", message);
}
