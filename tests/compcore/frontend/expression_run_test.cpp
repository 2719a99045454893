// The unary, postfix and primary levels' code run on the simulator, on both
// CPUs: the arithmetic unary operators, "*" and "&", casts, indexing with
// the run-time bound check, members, and increments as values and as
// statements give what the C means.
#include "tests/compcore/frontend/expression_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/input/compile_switches.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

constexpr uint16_t kX = 0xB000;   // the variable under test
constexpr uint16_t kP = 0xB010;   // a pointer
constexpr uint16_t kA = 0xB020;   // an array

// The parameter chooses the CPU, true for the maker's, so each test body runs once for either one.
class ExpressionRunTest : public ExpressionTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ExpressionTest::SetUp();
        // The CPU is chosen before the kit is assembled, and both come after the base SetUp, which
        // prepares the state they work on.
        useCpu(maker());
        assembleKit({"RTINT.LIB", "RTLONG.LIB", "RTFLOAT.LIB", "RTCONV.LIB", "RTMEM.LIB", "STARTUP.LIB"});
    }
    bool maker() const { return GetParam(); }

    // The value of the text with x holding the bits; each call declares x
    // afresh under a name of its own, which stands for every "x" of the text.
    uint32_t withX(const std::string& text, int32_t type, uint32_t modifier, uint32_t bits, int size)
    {
        // The names run x1, x2 and so on, and they share the address kX, so a case may give the
        // cell a new type.
        const std::string name = "x" + std::to_string(++variables_);
        global(name.c_str(), type, kX, modifier);
        std::string named;
        // Each letter x is replaced, also one inside a word or a hex number, so the text may use x
        // only as the variable.
        for (char c : text)
            named += c == 'x' ? name : std::string(1, c);
        return run(named, maker(), [&](sim::Simulator& s) { poke(s, kX, bits, size); });
    }

    int variables_ = 0;
};

struct UnaryCase {
    const char* text;
    int32_t type;
    uint32_t x;
    uint32_t expected;
};

TEST_P(ExpressionRunTest, UnaryOperatorsGiveTheCResult)
{
    // Chars widen without a sign and the result is an int: "-x" of 3 gives 0xFFFD. Negating 0x8000
    // wraps back to itself. The "!" cases with 0x100 and 0x00010000 have zero low parts, so a test
    // of only the low byte or the low word would give the wrong answer.
    const UnaryCase cases[] = {
        {"-x", kTypeInt, 5, 0xFFFB},
        {"-x", kTypeInt, 0x8000, 0x8000},
        {"~x", kTypeInt, 0x1234, 0xEDCB},
        {"!x", kTypeInt, 0, 1},
        {"!x", kTypeInt, 0x100, 0},
        {"+x", kTypeInt, 77, 77},
        {"-x", kTypeChar, 3, 0xFFFD},
        {"~x", kTypeChar, 0x0F, 0xFFF0},
        {"!x", kTypeChar, 0, 1},
        {"!x", kTypeChar, 0x80, 0},
        {"-x", kTypeLong, 1, 0xFFFFFFFF},
        {"-x", kTypeLong, 0x12345678, static_cast<uint32_t>(-0x12345678)},
        {"~x", kTypeLong, 0x0000FFFF, 0xFFFF0000},
        {"!x", kTypeLong, 0x00010000, 0},
        {"!x", kTypeLong, 0, 1},
        {"-x", kTypeFloat, floatBits(2.5f), floatBits(-2.5f)},
        {"!x", kTypeFloat, floatBits(0.0f), 1},
        {"!x", kTypeFloat, floatBits(0.25f), 0},
        {"- -x", kTypeInt, 9, 9},
        {"!!x", kTypeInt, 7, 1},
    };
    for (const UnaryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " type " << c.type << " x 0x" << std::hex << c.x);
        clearMessages();
        const uint32_t got = withX(c.text, c.type, 0, c.x, typeSize(c.type));
        // Only a result that is still a float is compared as one. "!x" of a float yields an int
        // and is compared as such.
        if (c.type == kTypeFloat && lastOperand.type == kTypeFloat)
            EXPECT_EQ(floatOf(got), floatOf(c.expected));
        else
            EXPECT_EQ(got, c.expected);
        EXPECT_EQ(messages(), Strings{});
    }
}

TEST_P(ExpressionRunTest, DereferenceAndAddressReachTheRightCells)
{
    global("x", kTypeInt, kX);
    global("p", kTypeInt, kP, kLevelPointer);
    global("pp", kTypeInt, kP + 2, kLevelPointer | kLevelPointer << 4);
    // pp points to p and p to x, so two steps from pp reach 0x1357.
    const auto cells = [](sim::Simulator& s) {
        poke(s, kX, 0x1357, 2);
        poke(s, kP, kX, 2);
        poke(s, kP + 2, kP, 2);
    };
    EXPECT_EQ(run("*p", maker(), cells), 0x1357u);
    EXPECT_EQ(run("**pp", maker(), cells), 0x1357u);
    EXPECT_EQ(run("&x", maker(), cells), kX);
    EXPECT_EQ(run("*&x", maker(), cells), 0x1357u);
    // The "&" cancels the "*", so the result is p's own content and not what lies in the cell.
    EXPECT_EQ(run("&*p", maker(), cells), kX);
    EXPECT_EQ(run("(char *) p", maker(), cells), kX);
    // Only the low byte of 0x1357 is read, which lies first in memory.
    EXPECT_EQ(run("*(char *) p", maker(), cells), 0x57u);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionRunTest, CastsConvertTheValue)
{
    global("c", kTypeChar, kX);
    global("i", kTypeInt, kX + 2);
    global("f", kTypeFloat, kX + 4);
    // The char 200 stays 200 as a long, while the int 0xFFFE is -2 and widens with its sign. Going
    // through unsigned first stops that and leaves 0xFFFE. The float -7.75 is cut toward zero to
    // -7, which is 0xFFF9.
    const auto cells = [](sim::Simulator& s) {
        poke(s, kX, 200, 1);
        poke(s, kX + 2, 0xFFFE, 2);
        poke(s, kX + 4, floatBits(-7.75f), 4);
    };
    EXPECT_EQ(run("(long) c", maker(), cells), 200u);
    EXPECT_EQ(run("(long) i", maker(), cells), 0xFFFFFFFEu);
    EXPECT_EQ(run("(unsigned long) (unsigned) i", maker(), cells), 0xFFFEu);
    EXPECT_EQ(run("(char) i", maker(), cells), 0xFEu);
    EXPECT_EQ(run("(int) f", maker(), cells), 0xFFF9u);
    EXPECT_EQ(floatOf(run("(float) i", maker(), cells)), -2.0f);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionRunTest, AnIndexOutsideTheBoundCallsTheCheckInADebugFunction)
{
    global("A", kTypeInt, kA, kLevelArray, {5});
    global("i", kTypeInt, kX);
    global("c", kTypeChar, kX + 2);
    // Both bits are needed for the check; with the debug bit alone, at the end of the test, no
    // check is emitted.
    gFunctionFlags[0] = kFunctionDebugBit | kFunctionIndexCheckBit;
    // Gives a function that fills the elements with 100 to 104 and sets both indices. It copies
    // its arguments, since it is called after this lambda has returned.
    const auto array = [](uint16_t index, uint16_t charIndex) {
        return [=](sim::Simulator& s) {
            for (uint16_t k = 0; k < 5; ++k)
                poke(s, static_cast<uint16_t>(kA + 2 * k), 100u + k, 2);
            poke(s, kX, index, 2);
            poke(s, kX + 2, charIndex, 1);
        };
    };
    EXPECT_EQ(run("A[i]", maker(), array(4, 0)), 104u);
    EXPECT_EQ(run("A[i]", maker(), array(0, 0)), 100u);
    EXPECT_EQ(run("A[c]", maker(), array(0, 3)), 103u);

    // Tried are the first index past the end, -1 as 0xFFFF, and a char index that has to be
    // widened before the check.
    for (const auto& [text, index, charIndex] :
         {std::make_tuple("A[i]", 5, 0), std::make_tuple("A[i]", 0xFFFF, 0), std::make_tuple("A[c]", 0, 5)}) {
        SCOPED_TRACE(testing::Message() << text << " " << index << " " << charIndex);
        // The steps of run() are done one by one here, because the call is meant to end in a
        // runtime error and its stop reason and value are what the test looks at.
        startCode();
        object op = compile(text);
        moveToPrimary(op);
        emitAsmLine("ret");
        sim::Simulator s = emittedWithKit(maker());
        array(static_cast<uint16_t>(index), static_cast<uint16_t>(charIndex))(s);
        const sim::SimStop stop = s.call(sim::kCodeOrigin);
        EXPECT_EQ(stop.reason, sim::StopReason::RuntimeError) << sim::stopReasonName(stop.reason);
        EXPECT_EQ(stop.value & 0xFF, 234u) << "the kit's code of an index out of bounds";
    }

    // Without the index-check bit no check is made.
    gFunctionFlags[0] = kFunctionDebugBit;
    // A fresh mark keeps the checks emitted in the loop above out of the lines counted below.
    startCode();
    compile("A[i]");
    const Strings without = lines();
    EXPECT_EQ(std::count_if(without.begin(), without.end(),
                            [](const std::string& line) { return line.find("abound_e") != std::string::npos; }),
              0);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionRunTest, MembersReadTheirOwnCells)
{
    // Three ints at offsets 0, 2 and 4, so an element of the array takes 6 bytes.
    const int16_t tag = structure("S", {"a", "b", "c"});
    global("s", tag, kA);
    global("sp", tag, kP, kLevelPointer);
    global("sa", tag, kA + 0x20, kLevelArray, {2});
    global("i", kTypeInt, kX);
    const auto cells = [](sim::Simulator& s) {
        for (uint16_t k = 0; k < 3; ++k)
            poke(s, static_cast<uint16_t>(kA + 2 * k), 0x100u + k, 2);
        // The words of the array are numbered through both elements. sa[1].c lies at 6 + 4 = 10
        // bytes, which is word 5 and holds 0x205; sa[i].b with i = 1 lies at 8 and holds 0x204.
        for (uint16_t k = 0; k < 6; ++k)
            poke(s, static_cast<uint16_t>(kA + 0x20 + 2 * k), 0x200u + k, 2);
        poke(s, kP, kA, 2);
        poke(s, kX, 1, 2);
    };
    EXPECT_EQ(run("s.b", maker(), cells), 0x101u);
    EXPECT_EQ(run("s.c", maker(), cells), 0x102u);
    EXPECT_EQ(run("sp->a", maker(), cells), 0x100u);
    EXPECT_EQ(run("sp->c", maker(), cells), 0x102u);
    EXPECT_EQ(run("(*sp).b", maker(), cells), 0x101u);
    EXPECT_EQ(run("sa[1].c", maker(), cells), 0x205u);
    EXPECT_EQ(run("sa[i].b", maker(), cells), 0x204u);
    // The array stands for a pointer to its first element, so this reads word 1.
    EXPECT_EQ(run("sa->b", maker(), cells), 0x201u);
    EXPECT_EQ(run("&s.c", maker(), cells), kA + 4u);
    EXPECT_EQ(messages(), Strings{});
}

struct IncrementCase {
    const char* text;
    int32_t type;
    uint32_t modifier;
    uint32_t before;
    uint32_t value;   // the expression's value
    uint32_t after;   // the variable afterwards
};

TEST_P(ExpressionRunTest, IncrementsYieldTheOldOrTheNewValue)
{
    // The long cases cross the border between the two words, so a carry or borrow must reach the
    // upper one. A pointer moves by the size of what it points to: 2 for an int, and 4 for a long,
    // from 0x8000 to 0x7FFC.
    const IncrementCase cases[] = {
        {"x++", kTypeInt, 0, 7, 7, 8},
        {"++x", kTypeInt, 0, 7, 8, 8},
        {"x--", kTypeInt, 0, 0, 0, 0xFFFF},
        {"--x", kTypeInt, 0, 0, 0xFFFF, 0xFFFF},
        {"x++", kTypeChar, 0, 0xFF, 0xFF, 0},
        {"--x", kTypeChar, 0, 5, 4, 4},
        {"x++", kTypeLong, 0, 0xFFFF, 0xFFFF, 0x10000},
        {"--x", kTypeLong, 0, 0x10000, 0xFFFF, 0xFFFF},
        {"x++", kTypeInt, kLevelPointer, 0x8000, 0x8000, 0x8002},
        {"--x", kTypeLong, kLevelPointer, 0x8000, 0x7FFC, 0x7FFC},
    };
    for (const IncrementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " type " << c.type << " modifier " << c.modifier);
        // A modifier here means a pointer, which takes 2 bytes whatever type it points to.
        const int size = c.modifier ? 2 : typeSize(c.type);
        const uint32_t mask = size == 4 ? 0xFFFFFFFF : size == 2 ? 0xFFFF : 0xFF;
        // The mask keeps only the bits of the variable's size. This run must come before the look
        // at memory, since it replaces lastRun.
        EXPECT_EQ(withX(c.text, c.type, c.modifier, c.before, size) & mask, c.value);
        EXPECT_EQ(peek(*lastRun, kX, size), c.after);
        EXPECT_EQ(messages(), Strings{});
    }
}

TEST_P(ExpressionRunTest, AnIncrementThroughAPointerUpdatesTheCell)
{
    global("x", kTypeInt, kX);
    global("p", kTypeInt, kP, kLevelPointer);
    const auto cells = [](sim::Simulator& s) {
        poke(s, kX, 41, 2);
        poke(s, kP, kX, 2);
    };
    EXPECT_EQ(run("(*p)++", maker(), cells), 41u);
    EXPECT_EQ(peek(*lastRun, kX, 2), 42u);
    // Memory is set afresh before each run, so the cell starts at 41 again and not at the 42 left
    // above.
    EXPECT_EQ(run("++*p", maker(), cells), 42u);
    EXPECT_EQ(peek(*lastRun, kX, 2), 42u);
    // The increment binds to the pointer: the old cell is read and p moves on by 2, the size of an
    // int.
    EXPECT_EQ(run("*p++", maker(), cells), 41u);
    EXPECT_EQ(peek(*lastRun, kP, 2), kX + 2u);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionRunTest, AnIncrementStatementRestoresNoOldValue)
{
    global("x", kTypeInt, kX);
    // The flag holds for one increment: compiling takes it back to 0, as checked below, and marks
    // the operand's value as not needed.
    gIncrementStatement = 1;
    startCode();
    const object op = compile("x++");
    // Measured before the ret is added, so that it compares with the second compilation, which has
    // none.
    const size_t statementBytes = code().size();
    EXPECT_EQ(gIncrementStatement, 0);
    EXPECT_TRUE(op.valueNotNeeded);
    emitAsmLine("ret");
    sim::Simulator s = callEmitted(maker(), [](sim::Simulator& sim) { poke(sim, kX, 9, 2); });
    EXPECT_EQ(peek(s, kX, 2), 10u);
    // As a value the postfix form needs more code: the inverse step.
    startCode();
    // The flag is 0 by now, so the same text is compiled as a value.
    compile("x++");
    EXPECT_GT(code().size(), statementBytes);
}

TEST_P(ExpressionRunTest, TheBitBuiltinsTestSetAndResetTheBit)
{
    // The kit's routines are called "BIT", "SET" and "RES": the built-ins go by
    // their lower-case names here.
    function("bit", kTypeUnsigned);
    function("set", kTypeVoid);
    function("res", kTypeVoid);
    global("x", kTypeLong, kX);
    global("n", kTypeInt, kP);
    // Sets the four bytes of x and the bit number in n; where the number is a constant in the
    // text, n is 0 and plays no part.
    const auto cells = [](uint32_t bits, uint16_t bit) {
        return [=](sim::Simulator& s) {
            poke(s, kX, bits, 4);
            poke(s, kP, bit, 2);
        };
    };
    EXPECT_EQ(run("bit(&x, 3)", maker(), cells(0x08, 0)), 1u);
    EXPECT_EQ(run("bit(&x, 3)", maker(), cells(0xF7, 0)), 0u);
    // Bit 17 is bit 1 of the third byte, so the routine has to step from the address it is given
    // to the right byte.
    EXPECT_EQ(run("bit(&x, 17)", maker(), cells(0x20000, 0)), 1u);
    EXPECT_EQ(lastOperand.type, kTypeUnsigned);
    EXPECT_EQ(run("bit(&x, n)", maker(), cells(0x400, 10)), 1u);
    EXPECT_EQ(run("bit(&x, n)", maker(), cells(0x400, 9)), 0u);
    // The function is void, so the returned number means nothing and only the memory is looked at.
    run("set(&x, 9)", maker(), cells(0, 0));
    EXPECT_EQ(peek(*lastRun, kX, 4), 0x200u);
    EXPECT_EQ(lastOperand.type, kTypeVoid);
    run("res(&x, n)", maker(), cells(0xFFFFFFFF, 31));
    EXPECT_EQ(peek(*lastRun, kX, 4), 0x7FFFFFFFu);
    // A destination whose address waits in HL while the arguments are
    // checked (n - 1 needs HL): the result still goes there.
    EXPECT_EQ(runExpression("*(unsigned *)0xB030 = bit(&x, n - 1)", maker(), cells(0x400, 11)), 1u);
    // With n = 11 the bit number is 10, and 0x400 has that bit set, so 1 is stored as a full
    // two-byte value.
    EXPECT_EQ(peek(*lastRun, 0xB030, 2), 1u);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionRunTest, FrameVariablesAreReadAddressedAndIncremented)
{
    // The frame lies just above the return address: on the maker's CPU it
    // is reached through SP, on the Z180 through IX.
    constexpr int16_t kOffset = 2;
    // This flag tells the code generator to address the frame through IX; the maker's CPU leaves
    // it off.
    if (!maker())
        gFunctionFlags[1] = kFunctionUseIxBit;
    frameVariable("local", kTypeInt, kOffset);
    frameVariable("lp", kTypeInt, kOffset + 2, kLevelPointer);
    global("x", kTypeInt, kX);
    const auto frame = [this](sim::Simulator& s) {
        // The call pushes its return address to base - 2, so inside the code SP + 2 is base, where
        // local lies. For the Z180, IX is set to base - 2 so that the same offset 2 reaches the
        // same cell.
        const uint16_t base = s.regs().sp;   // the return address goes below it
        if (!maker())
            s.regs().ix = static_cast<uint16_t>(base - kOffset);
        poke(s, base, 300, 2);
        poke(s, static_cast<uint16_t>(base + 2), kX, 2);
        poke(s, kX, 0x55, 2);
    };
    EXPECT_EQ(run("-local", maker(), frame), static_cast<uint16_t>(-300));
    EXPECT_EQ(run("local++", maker(), frame), 300u);
    // The stack pointer stands at kStackTop before the call, so that is where local is found
    // afterwards.
    EXPECT_EQ(peek(*lastRun, sim::kStackTop, 2), 301u);
    EXPECT_EQ(run("*lp", maker(), frame), 0x55u);
    EXPECT_EQ(run("&local", maker(), frame), sim::kStackTop);
    EXPECT_EQ(run("*&local", maker(), frame), 300u);
    EXPECT_EQ(gFrameLocalUsed, 1);
    EXPECT_EQ(messages(), Strings{});
}

// The names take the place of the bare parameter index, so a failure shows which CPU it belongs
// to.
INSTANTIATE_TEST_SUITE_P(BothCpus, ExpressionRunTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Makers" : "Z180"; });

}  // namespace
