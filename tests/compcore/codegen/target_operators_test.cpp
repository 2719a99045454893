// The operators' target code as lines: the shortcuts, which routine each
// CPU calls, the stack adjustment of float routines, and how a comparison
// leaves its answer. What the code computes is shown on the simulator.
#include "tests/compcore/codegen/move_fixture.h"

#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/target_operators.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/input/compile_switches.h"

#include <algorithm>

namespace {

class TargetOperatorTest : public MoveTest {
protected:
    void SetUp() override
    {
        MoveTest::SetUp();
        // Every routine at its own address: a call of it is CD lo hi.
        uint16_t address = 0x6000;
        // The address is raised before it is used, so c_neg lies at 0x6010 and its call is CD 10
        // 60; the next name follows 0x10 higher. Distinct addresses let the emitted bytes show
        // which routine was chosen.
        for (const char* name : {"c_neg", "c_mult", "c_divt", "c_usr", "c_udv", "c_div", "L_add", "F_add", "cl_lt",
                                 "cl_gt", "e_", "swap4_", "L_sub"})
            defineLabel(name, makeAddr24(0, address += 0x10), kFixupGlobal);
    }
    void TearDown() override
    {
        // The condition settings are global and decide whether a comparison makes a value, so one
        // left behind would change the code of later tests.
        gFunctionFlags[1] = 0;
        gConditionIsComparison = 0;
        gConditionLabelKey = 0;
        MoveTest::TearDown();
    }

    static Bytes callOf(const char* name)
    {
        const QnFixupRec* record = labelRecordOf(name);
        const uint16_t address = record ? record->address.offset : 0;
        return bytes({0xCD, address & 0xFF, address >> 8});
    }
    static bool calls(const char* name)
    {
        // Calls are looked for in the emitted bytes because they do not show up in lines(): the
        // row for * -4 below lists two additions and nothing of its call to c_neg.
        const Bytes emitted = code();
        const Bytes call = callOf(name);
        return std::search(emitted.begin(), emitted.end(), call.begin(), call.end()) != emitted.end();
    }
    static object apply(const char* op, object left, object right)
    {
        // The operator works on its operands in place, and the result is left in the left one. The
        // copies taken here protect the caller's objects, but a change to the right operand is
        // lost, so a test that needs it must call applyBinaryOperator directly.
        applyBinaryOperator(op, left, right);
        return left;
    }
};

TEST_F(TargetOperatorTest, SmallConstantsAndPowersOfTwoTakeShortcuts)
{
    useCpu(true);
    const object x = staticVariable("x", kTypeInt);
    struct Row {
        const char* op;
        int32_t value;
        Strings lines;
        const char* routine;
    };
    // For * 10, HL becomes 2x and is pushed, two more doublings give 8x, and the popped 2x is
    // added to make 10x. For * -4, two doublings are followed by a negation. For / -8, A receives
    // 3 because 8 is 2 to the power 3.
    const Row rows[] = {
        {"+", 2, {"inc hl", "inc hl"}, nullptr},
        {"-", 3, {"dec hl", "dec hl", "dec hl"}, nullptr},
        {"+", 4, {"add hl, de"}, nullptr},
        {"*", 10, {"add hl, hl", "push hl", "add hl, hl", "add hl, hl", "pop de", "add hl, de"}, nullptr},
        {"*", -4, {"add hl, hl", "add hl, hl"}, "c_neg"},
        {"*", 7, {"ld b, h", "ld c, l", "mul", "ld h, b", "ld l, c"}, nullptr},
        {"/", -8, {"ld b, 0x80", "ld a, 3"}, "c_divt"},
    };
    for (const Row& row : rows) {
        mark();
        apply(row.op, x, MakeObject(row.value));
        EXPECT_EQ(lines(), row.lines) << row.op << row.value;
        if (row.routine) {
            EXPECT_TRUE(calls(row.routine)) << row.routine;
        }
        // Code that pushes, such as the one for * 10, must have popped everything again by the
        // end.
        EXPECT_EQ(gStackDepth, 0);
    }
    // The Z180 has no "mul" and no power-of-two divide.
    useCpu(false);
    mark();
    apply("*", x, MakeObject(7));
    EXPECT_TRUE(calls("c_mult"));
    mark();
    apply("/", x, MakeObject(-8));
    EXPECT_TRUE(calls("c_div"));
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(TargetOperatorTest, AnUnsignedDivisionByAPowerOfTwoIsAShiftOnTheMakersCpu)
{
    const object u = staticVariable("u", kTypeUnsigned);
    useCpu(true);
    mark();
    object right = MakeObject(16);
    right.type = kTypeUnsigned;
    object left = u;
    applyBinaryOperator("/", left, right);
    // The operator rewrites the constant itself: the divisor 16 becomes the shift count 4, since
    // 16 = 2^4. On the Z180 it stays 16 and is passed to a real division.
    EXPECT_EQ(right.value, 4);
    EXPECT_TRUE(calls("c_usr"));
    useCpu(false);
    mark();
    object again = MakeObject(16);
    again.type = kTypeUnsigned;
    left = u;
    applyBinaryOperator("/", left, again);
    EXPECT_EQ(again.value, 16);
    EXPECT_TRUE(calls("c_udv"));
}

TEST_F(TargetOperatorTest, FloatRoutinesLeaveTheStackedOperandToTheCaller)
{
    const object a = staticVariable("a", kTypeLong);
    const object b = staticVariable("b", kTypeLong);
    const object f = staticVariable("f", kTypeFloat);
    const object g = staticVariable("g", kTypeFloat);
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        // The adjustment is emitted once by itself to learn its lines for this CPU. The float
        // addition must then equal the long addition's lines with these appended: L_add removes
        // its stacked operand and F_add does not.
        emitStackAdjust(4, true);
        const Strings adjust = lines();
        mark();
        apply("+", a, b);
        EXPECT_TRUE(calls("L_add"));
        const Strings longLines = lines();
        mark();
        apply("+", f, g);
        EXPECT_TRUE(calls("F_add"));
        // The same placement, then the 4 bytes the routine left are removed.
        Strings expected = longLines;
        expected.insert(expected.end(), adjust.begin(), adjust.end());
        EXPECT_EQ(lines(), expected) << maker;
        EXPECT_EQ(gStackDepth, 0);
    }
}

TEST_F(TargetOperatorTest, FloatsHaveNoRemainderOrShiftAsVariablesEither)
{
    const object f = staticVariable("f", kTypeFloat);
    const object i = staticVariable("i", kTypeInt);
    for (const char* op : {"%", "<<"}) {
        clearMessages();
        gErrorSeen = 0;
        mark();
        apply(op, f, i);
        EXPECT_EQ(messages(), Strings{std::string("Invalid type for '") + op + "' operator"});
        EXPECT_EQ(lines(), Strings{});
    }
    // A comparison that reports still marks a boolean result.
    clearMessages();
    gErrorSeen = 0;
    // The marks are cleared first, so that finding them at 1 afterwards proves that this
    // comparison set them in spite of its error.
    forgetBooleanResult();
    object left = MakeObject(20, 0, kLocGlobal, true);
    object right = MakeObject(20, 0, kLocGlobal, true);
    applyBinaryOperator("<", left, right);
    EXPECT_EQ(gResultIsBoolean[0], 1);
    EXPECT_EQ(gResultIsBoolean[1], 1);
}

TEST_F(TargetOperatorTest, AComparisonAtTheTopOfAConditionStaysInTheFlags)
{
    const object a = staticVariable("a", kTypeInt);
    struct Row {
        bool maker;
        bool inFlags;
        Strings tail;
    };
    // Rotating the flipped carry back in inverts HL's sign bit, so an unsigned subtraction orders
    // signed values. With a = -1, FFFF becomes 7FFF; the constant 5 becomes 8005, and the
    // subtraction borrows, meaning less. Without a condition to test the carry, the last two
    // instructions turn it into 1 or 0.
    const Row rows[] = {
        {true, true, {"add hl, hl", "ccf", "rr hl", "sbc hl, de"}},
        {true, false, {"sbc hl, de", "sbc hl, hl", "bool hl"}},
        {false, true, {"rr h", "rr l", "sbc hl, de"}},
        {false, false, {"sbc hl, de", "ld hl, 0", "adc hl, hl"}},
    };
    for (const Row& row : rows) {
        useCpu(row.maker);
        gConditionIsComparison = row.inFlags;
        gConditionLabelKey = 1;
        mark();
        const object result = apply("<", a, MakeObject(5));
        const Strings got = lines();
        // The tail is compared from the end of the list, so a shorter list must stop the test here
        // before the iterator would point in front of its beginning.
        ASSERT_GE(got.size(), row.tail.size());
        EXPECT_EQ(Strings(got.end() - static_cast<long>(row.tail.size()), got.end()), row.tail);
        EXPECT_EQ(result.flagSense, row.inFlags ? -1 : 0);
        EXPECT_EQ(result.type, kTypeInt);
    }
    // In a nested expression of the condition the value is made.
    useCpu(true);
    gConditionIsComparison = 1;
    // Key 1 stood for the top of the condition above. With 2 the comparison is nested, and its
    // answer must be a value in HL even though gConditionIsComparison is set.
    gConditionLabelKey = 2;
    mark();
    EXPECT_EQ(apply("<", a, MakeObject(5)).flagSense, 0);
    EXPECT_EQ(lines().back(), "bool hl");
}

TEST_F(TargetOperatorTest, TheBiasThatWouldWrapSetsTheCarryInstead)
{
    const object a = staticVariable("a", kTypeInt);
    useCpu(true);
    mark();
    // a > 32767: the constant takes +1 over its bias 0xFFFF.
    apply(">", a, MakeObject(32767));
    const Strings got = lines();
    // a > 32767 is tested as a >= 32768, whose biased constant would be 0xFFFF + 1 and wrap to 0.
    // Setting the carry makes "sbc" subtract that extra 1, so it must stand directly before it.
    // The text is compared exactly, here without a space after the comma.
    const auto scf = std::find(got.begin(), got.end(), "scf");
    ASSERT_NE(scf, got.end());
    EXPECT_EQ(*(scf + 1), "sbc hl,de");
    EXPECT_EQ(got.back(), "bool hl");
}

TEST_F(TargetOperatorTest, LongOperandsInReverseOrderCallTheMirroredComparison)
{
    const object a = staticVariable("a", kTypeLong);
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        // The right value (a call's result) is in the registers: it is
        // pushed, and the left one loaded over it.
        apply("<", a, inRegister(kTypeLong));
        // With the operands exchanged, a < b is asked as b > a, so the opposite routine gives the
        // answer without moving anything. A difference cannot be mirrored like this, which is why
        // the subtraction below needs swap4_ before L_sub.
        EXPECT_TRUE(calls("cl_gt"));
        EXPECT_FALSE(calls("cl_lt"));
        EXPECT_EQ(gStackDepth, 0);
        mark();
        // A difference in the same order exchanges them back.
        apply("-", a, inRegister(kTypeLong));
        EXPECT_TRUE(calls("swap4_"));
        EXPECT_TRUE(calls("L_sub"));
        EXPECT_EQ(gStackDepth, 0);
    }
}

}  // namespace
