// The binary operators before target code: folding, the shortcuts, pointer
// arithmetic, the checks and their diagnostics, and the finishing step.
#include "tests/compcore/codegen/move_fixture.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/target_operators.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/operator_checks.h"
#include "compcore/input/compile_switches.h"

#include <cstring>

namespace {

// Fixture for the binary operator tests. It adds to the move fixture a teardown that restores the
// two mode switches the tests change, and a check that an operation emitted nothing.
class OperatorTest : public MoveTest {
protected:
    void SetUp() override
    {
        MoveTest::SetUp();
    }
    void TearDown() override
    {
        // The switches are reset here and not only in the tests, so a test that ends early cannot
        // pass its watch mode or silenced warnings on to the next one.
        gTempCompileMode = 0;
        gShowSeriousWarnings = 1;
        MoveTest::TearDown();
    }

    static std::string text(unsigned number) { return numbered(number); }
    static void expectNoCode()
    {
        // Both the emitted bytes and the listing must be empty, since either alone could miss
        // output written only to the other.
        EXPECT_EQ(code(), Bytes{});
        EXPECT_EQ(lines(), Strings{});
    }
};

int32_t floatBits(float f)
{
    int32_t bits;
    // A float constant travels as its bit pattern in the integer value field, so float results
    // below are compared bit for bit and not within a tolerance.
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

object constant(int32_t type, int32_t value)
{
    MakeObject op(type, 0, kLocConstant, false);
    // The type and the value are set separately so that a row can hold a pattern its type would
    // not normally show, such as INT32_MIN as an unsigned long.
    op.value = value;
    return op;
}

object floatConstant(float f) { return constant(kTypeFloat, floatBits(f)); }

TEST_F(OperatorTest, ConstantsFoldAsCComputesThem)
{
    struct Row {
        object left;
        const char* op;
        object right;
        int32_t type;
        int32_t value;
    };
    // Division truncates toward zero, so -7 / 2 is -3 and the remainder keeps the sign of the
    // dividend, -1. Results are cut to 16 bits: 300 * 300 = 90000, less 65536, is 24464, and 200 *
    // 200 = 40000 becomes -25536 as an int. Right shifts copy the sign for signed types and bring
    // in zeros for unsigned ones. INT32_MIN / -1 has no 32-bit result, and computing it directly
    // would be undefined in C++, so its rows pin the expected values.
    const Row rows[] = {
        {MakeObject(3), "+", MakeObject(4), kTypeInt, 7},
        {MakeObject(-7), "/", MakeObject(2), kTypeInt, -3},
        {MakeObject(-7), "%", MakeObject(2), kTypeInt, -1},
        {MakeObject(7), "%", MakeObject(-2), kTypeInt, 1},
        {MakeObject(1), "<<", MakeObject(33), kTypeInt, 2},
        {MakeObject(-8), ">>", MakeObject(1), kTypeInt, -4},
        {constant(kTypeUnsignedLong, INT32_MIN), ">>", MakeObject(31), kTypeUnsignedLong, 1},
        {constant(kTypeUnsigned, 0x8000), ">>", MakeObject(15), kTypeUnsigned, 1},
        // An int or unsigned result keeps the 16 bits the target keeps.
        {MakeObject(300), "*", MakeObject(300), kTypeInt, 24464},
        {MakeObject(200), "*", MakeObject(200), kTypeInt, -25536},
        {constant(kTypeUnsigned, 1), "-", constant(kTypeUnsigned, 2), kTypeUnsigned, 65535},
        {constant(kTypeUnsigned, 3), "*", constant(kTypeUnsigned, 30000), kTypeUnsigned, 24464},
        {constant(kTypeLong, INT32_MIN), "/", MakeObject(-1), kTypeLong, INT32_MIN},
        {constant(kTypeLong, INT32_MIN), "%", MakeObject(-1), kTypeLong, 0},
        {constant(kTypeChar, 200), "+", MakeObject(100), kTypeInt, 300},
        {MakeObject(6), "&", MakeObject(3), kTypeInt, 2},
        {MakeObject(6), "|", MakeObject(3), kTypeInt, 7},
        {MakeObject(6), "^", MakeObject(3), kTypeInt, 5},
        // -1 becomes 65535 as an unsigned int: 1u < -1.
        {constant(kTypeUnsigned, 1), "<", MakeObject(-1), kTypeInt, 1},
        {MakeObject(-1), "<", MakeObject(1), kTypeInt, 1},
        {MakeObject(2), "!=", MakeObject(2), kTypeInt, 0},
        {floatConstant(1.5f), "<", floatConstant(2.0f), kTypeInt, 1},
        {floatConstant(1.0f), "==", floatConstant(1.0f), kTypeInt, 1},
        {floatConstant(1.5f), ">=", MakeObject(2), kTypeInt, 0},
        {floatConstant(1.5f), "+", floatConstant(2.25f), kTypeFloat, floatBits(3.75f)},
        {floatConstant(1.0f), "/", MakeObject(3), kTypeFloat, floatBits(1.0f / 3.0f)},
        {MakeObject(3), "*", floatConstant(0.5f), kTypeFloat, floatBits(1.5f)},
    };
    // Messages pile up over the whole loop, so the single warning expected after it also proves
    // that the overflowing rows fold silently.
    for (const Row& row : rows) {
        // The operator writes its result into the left operand, so each row is copied and the
        // failure texts can still print the original values.
        object left = row.left;
        object right = row.right;
        applyBinaryOperator(row.op, left, right);
        EXPECT_EQ(left.location, kLocConstant) << row.op;
        EXPECT_EQ(left.type, row.type) << row.left.value << " " << row.op << " " << row.right.value;
        EXPECT_EQ(left.value, row.value) << row.left.value << " " << row.op << " " << row.right.value;
    }
    // 300 * 300 as an int is 24464 once it is made a long.
    object left = MakeObject(300);
    object right = MakeObject(300);
    applyBinaryOperator("*", left, right);
    // The conversion sees the value already cut to 16 bits. Had the fold kept 90000 in the record,
    // widening to long would bring it to light.
    convertOperand(left, kTypeLong, false, 0);
    EXPECT_EQ(left.value, 24464);
    // The count 33 of an int is taken modulo 32, and said to be out of range.
    EXPECT_EQ(messages(), Strings{numbered(2180, 33L, 16)});
    expectNoCode();
}

TEST_F(OperatorTest, FloatsHaveNoRemainderShiftOrExclusiveOrAndUnknownTextsAreNamed)
{
    for (const char* op : {"%", "<<", ">>", "^"}) {
        clearMessages();
        object left = floatConstant(5.0f);
        object right = MakeObject(2);
        applyBinaryOperator(op, left, right);
        EXPECT_EQ(messages(), Strings{std::string("Invalid type for '") + op + "' operator"});
        // A refused operator leaves the left operand as it was, with no partly computed value in
        // it.
        EXPECT_EQ(left.value, floatBits(5.0f));
    }
    // Two float operands of "%" are invalid operands.
    clearMessages();
    object left = floatConstant(5.0f);
    object right = floatConstant(2.0f);
    applyBinaryOperator("%", left, right);
    EXPECT_EQ(messages(), Strings{text(kMsgInvalidOperands)});

    // "=" and "!" begin valid C operators but are not binary operators handled here, so they are
    // reported by name like "@", and both operands keep their values.
    for (const char* op : {"@", "=", "!"}) {
        clearMessages();
        object a = MakeObject(1);
        object b = MakeObject(2);
        applyBinaryOperator(op, a, b);
        EXPECT_EQ(messages(), Strings{numbered(kMsgUnknownOperator, op)});
        EXPECT_EQ(a.value, 1);
        EXPECT_EQ(b.value, 2);
    }
}

TEST_F(OperatorTest, NeutralAndAbsorbingConstantsNeedNoCode)
{
    object x = staticVariable("x", kTypeInt);
    struct Row {
        object left;
        const char* op;
        object right;
        bool constantZero;   // else the result is x unchanged
    };
    // The rows put the constant on both sides because the rules are not symmetric: x / 1 is x,
    // while 0 / x is 0 and x % 1 is 0 whatever x holds. Subtraction and division have a neutral
    // constant only on the right.
    const Row rows[] = {
        {x, "+", MakeObject(0), false}, {x, "-", MakeObject(0), false}, {x, "*", MakeObject(1), false},
        {x, "/", MakeObject(1), false}, {MakeObject(0), "+", x, false}, {MakeObject(1), "*", x, false},
        {x, "*", MakeObject(0), true},  {MakeObject(0), "*", x, true},  {x, "%", MakeObject(1), true},
        {MakeObject(0), "/", x, true},  {MakeObject(0), "%", x, true},
    };
    for (const Row& row : rows) {
        object left = row.left;
        object right = row.right;
        applyBinaryOperator(row.op, left, right);
        SCOPED_TRACE(testing::Message() << row.left.location << " " << row.op << " " << row.right.location);
        if (row.constantZero) {
            EXPECT_EQ(left.location, kLocConstant);
            EXPECT_EQ(left.value, 0);
        } else {
            // In rows such as 0 + x the variable starts on the right, so finding x's location and
            // symbol in the left record shows that it was moved there.
            EXPECT_EQ(left.location, kLocGlobal);
            EXPECT_EQ(left.symbol, x.symbol);
        }
        EXPECT_EQ(left.type, kTypeInt);
    }
    // 0 / f() is 0, not the value f() left in the primary register.
    object zero = MakeObject(0);
    // An operand that already sits in the register is the risky case, since returning the register
    // would look like a valid result.
    object called = inRegister(kTypeInt);
    applyBinaryOperator("/", zero, called);
    EXPECT_EQ(zero.location, kLocConstant);
    EXPECT_EQ(zero.value, 0);

    EXPECT_EQ(messages(), Strings{});
    expectNoCode();
}

TEST_F(OperatorTest, AConstantZeroDivisorIsReportedOnceWithNoCode)
{
    const object x = staticVariable("x", kTypeInt);
    // Both spellings of zero are tried with both operators. For "%" with 0.0f the only message is
    // the division by zero, so that check comes before any complaint about a float operand.
    const object divisors[] = {MakeObject(0), floatConstant(0.0f)};
    for (const char* op : {"/", "%"}) {
        for (const object& divisor : divisors) {
            clearMessages();
            object left = x;
            object right = divisor;
            applyBinaryOperator(op, left, right);
            EXPECT_EQ(messages(), Strings{text(kMsgDivisionByZero)}) << op;
            // The left operand still names x, so code that goes on after the error has a usable
            // operand and not an invented quotient.
            EXPECT_EQ(left.location, kLocGlobal);
        }
    }
    expectNoCode();
}

TEST_F(OperatorTest, ConstantOperandsGoRightAndTheResultLandsInTheCallersLeftRecord)
{
    // The shortcuts of a constant right operand show where the constant went.
    const object x = staticVariable("x", kTypeInt);
    struct Row {
        const char* op;
        int32_t value;
        Strings lines;
    };
    // Adding 2 is done as two increments. Multiplying by 5 saves x, doubles it twice to get 4x and
    // adds the saved copy: for x = 3 that is 12 + 3 = 15. In the subtraction, "or a" clears the
    // carry, which sbc would otherwise subtract as well.
    const Row rows[] = {
        {"+", 2, {"inc hl", "inc hl"}},
        {"*", 5, {"push hl", "add hl, hl", "add hl, hl", "pop de", "add hl, de"}},
        // "-" does not commute: the constant stays on the left.
        {"-", 5, {"or a", "sbc hl, de"}},
    };
    for (const Row& row : rows) {
        // The mark starts a fresh stretch of listing, so each row is compared with its own lines
        // alone.
        mark();
        object left = MakeObject(row.value);
        object right = x;
        applyBinaryOperator(row.op, left, right);
        EXPECT_EQ(lines(), row.lines) << row.op;
        EXPECT_EQ(left.location, kLocPrimary);
        EXPECT_EQ(left.type, kTypeInt);
    }
    // The multiplication's push and pop must cancel out in the tracked depth, or later stack
    // offsets would be wrong.
    EXPECT_EQ(gStackDepth, 0);
}

TEST_F(OperatorTest, PointerArithmeticScalesByTheElementSize)
{
    symbol* array = define("a", kTypeInt, kLevelArray, 0, kKindGlobal, {10});
    place(array, 0x9000);
    {
        // A static array plus a constant is a constant address.
        object left = MakeObject(array);
        object right = MakeObject(3);
        // The operation is driven by hand here, because the fold state has to be read after the
        // dispatch and before finish() completes the result in the caller's left operand.
        TargetExpressionHandling operation(left, right);
        operation.dispatchOperator("+");
        EXPECT_EQ(operation.foldState, kFoldPointerOffset);
        operation.finish();
        // The index 3 is scaled by the int size 2 and kept as an offset of 6 beside the symbol, so
        // the result is still an address relative to the array.
        EXPECT_EQ(left.value, 6);
        EXPECT_EQ(left.symbol, array);
    }
    {
        object left = MakeObject(array);
        object right = MakeObject(3);
        applyBinaryOperator("-", left, right);
        // Subtracting scales in the same way and then negates, giving -6. The offset may point
        // before the array, and no message is given for it.
        EXPECT_EQ(left.value, -6);
        // An int and a pointer added the other way round.
        object three = MakeObject(3);
        object other = MakeObject(array);
        applyBinaryOperator("+", three, other);
        EXPECT_EQ(three.symbol, array);
        EXPECT_EQ(three.value, 6);
    }
    // This check has to stand before the variable cases, which do emit code.
    expectNoCode();

    // A pointer variable plus an int variable: the int is multiplied by 2,
    // then added as an address.
    symbol* p = define("p", kTypeInt, kLevelPointer);
    place(p, 0x9100);
    const object i = staticVariable("i", kTypeInt);
    object left = MakeObject(p);
    object right = i;
    mark();
    applyBinaryOperator("+", left, right);
    // One "add hl, hl" is the whole scaling, since the element size is 2: an index of 3 becomes 6
    // before it is added to the pointer.
    EXPECT_EQ(lines(), (Strings{"add hl, hl", "ex de, hl", "add hl, de"}));
    EXPECT_EQ(left.location, kLocPrimary);

    // Two int pointers: the byte difference, then a division by 2.
    mark();
    symbol* q = define("q", kTypeInt, kLevelPointer);
    place(q, 0x9102);
    object first = MakeObject(p);
    object second = MakeObject(q);
    applyBinaryOperator("-", first, second);
    EXPECT_EQ(lines(), (Strings{"or a", "sbc hl, de", "ex de, hl"}));
    // The difference counts elements and is no longer an address, so the pointer level has to go.
    // Pointers 6 bytes apart give the int 3.
    EXPECT_EQ(first.type, kTypeInt);
    EXPECT_EQ(first.modifier, 0u);
    EXPECT_EQ(first.location, kLocPrimary);
    EXPECT_EQ(gStackDepth, 0);
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(OperatorTest, OperandsThatMakeNoSenseTogetherAreInvalid)
{
    symbol* pc = define("pc", kTypeChar, kLevelPointer);
    symbol* pi = define("pi", kTypeInt, kLevelPointer);
    symbol* pv = define("pv", kTypeVoid, kLevelPointer);
    symbol* pv2 = define("pv2", kTypeVoid, kLevelPointer);
    const object i = staticVariable("i", kTypeInt);
    const object f = staticVariable("f", kTypeFloat);
    struct Row {
        object left;
        const char* op;
        object right;
    };
    // The pairs cover pointers to different types, void pointers whose elements have no size to
    // divide by, an int minus a pointer, the sum of two pointers, and floats mixed with pointers.
    // The last row shifts a float by a float and gets this general message, where a float shifted
    // by an int is named by its operator.
    const Row rows[] = {
        {MakeObject(pc), "-", MakeObject(pi)}, {MakeObject(pv), "-", MakeObject(pv2)},
        {i, "-", MakeObject(pi)},              {MakeObject(pi), "+", MakeObject(pc)},
        {MakeObject(pi), "-", f},              {MakeObject(pi), "+", f},
        {f, "+", MakeObject(pi)},              {MakeObject(pi), "*", MakeObject(pc)},
        {f, "&", MakeObject(pi)},              {f, "<<", f},
    };
    // Only the error counts here; the pointer warnings have a test of their own.
    gShowSeriousWarnings = 0;
    for (const Row& row : rows) {
        clearMessages();
        // Each row starts with no error seen, so the failure of one row cannot influence how the
        // next one is handled.
        gErrorSeen = 0;
        object left = row.left;
        object right = row.right;
        // The copy is taken before the call because the operator works on left in place. After a
        // refusal the symbol and type must still match it.
        const object before = left;
        applyBinaryOperator(row.op, left, right);
        EXPECT_EQ(messages(), Strings{text(kMsgInvalidOperands)}) << typeNameOf(row.left) << " " << row.op;
        EXPECT_EQ(left.symbol, before.symbol);
        EXPECT_EQ(left.type, before.type);
    }
    gShowSeriousWarnings = 1;
    expectNoCode();
}

TEST_F(OperatorTest, PointersInArithmeticWarnAndComparisonsAreUnsignedTruthValues)
{
    symbol* pi = define("pi", kTypeInt, kLevelPointer);
    // The pointer is the outermost level and the function lies below it, so fp is a pointer to a
    // function and not a function returning a pointer.
    symbol* fp = define("fp", kTypeInt, kLevelPointer | kLevelFunction << 4);
    const object i = staticVariable("i", kTypeInt);
    {
        object left = MakeObject(pi);
        object right = MakeObject(2);
        mark();
        // The warning does not stop the operation: the pointer is treated as an integer, and
        // multiplying by 2 becomes one doubling.
        applyBinaryOperator("*", left, right);
        EXPECT_EQ(messages(), Strings{text(kMsgPointerAsInteger)});
        EXPECT_EQ(lines(), Strings{"add hl, hl"});
    }
    clearMessages();
    {
        object left = MakeObject(fp);
        object right = MakeObject(1);
        applyBinaryOperator("-", left, right);
        // What fp points to is a function, which has no element size to scale by, so this case has
        // a message of its own.
        EXPECT_EQ(messages(), Strings{text(kMsgFunctionPointerArithmetic)});
    }
    clearMessages();
    {
        object left = MakeObject(pi);
        object right = i;
        mark();
        // The subtraction leaves the carry set when the left value is the smaller one. Loading 0
        // does not touch the flags, and "adc hl, hl" then gives 0 + 0 + carry: 1 for 0x1000 <
        // 0x2000 and 0 the other way round.
        applyBinaryOperator("<", left, right);
        // The unsigned order: no sign flips.
        EXPECT_EQ(lines(), (Strings{"or a", "sbc hl, de", "ld hl, 0", "adc hl, hl"}));
        EXPECT_EQ(left.type, kTypeInt);
        EXPECT_EQ(left.modifier, 0u);
        EXPECT_EQ(messages(), Strings{});
    }
}

TEST_F(OperatorTest, AStackedOperandIsTakenOffTheTrackedStack)
{
    const object x = staticVariable("x", kTypeLong);
    object left = MakeObject(kTypeLong, 0, kLocStack, false);
    object right = x;
    // The depth is set by hand to match a long already pushed, four bytes below zero. The operator
    // has to account for removing those bytes, which brings the depth back to 0.
    gStackDepth = -4;
    applyBinaryOperator("+", left, right);
    EXPECT_EQ(gStackDepth, 0);
    EXPECT_EQ(left.location, kLocPrimary);
    EXPECT_EQ(left.type, kTypeLong);
}

TEST_F(OperatorTest, AnInvalidOperationInAWatchCompileLeavesByTheWatchException)
{
    symbol* pi = define("pi", kTypeInt, kLevelPointer);
    gTempCompileMode = 1;
    object left = MakeObject(pi);
    object right = MakeObject(pi);
    // Adding two pointers is invalid. In this mode the error leaves the call as an exception, so
    // the caller gets no result to go on with.
    EXPECT_THROW(applyBinaryOperator("+", left, right), xWatch);
    gTempCompileMode = 0;
    // Both the mode and the error flag are cleared before the next operation. The plain fold of 2
    // * 3 to 6 then shows that the exception left nothing behind that disturbs ordinary work.
    gErrorSeen = 0;
    object a = MakeObject(2);
    object b = MakeObject(3);
    applyBinaryOperator("*", a, b);
    EXPECT_EQ(a.value, 6);
}

}  // namespace
