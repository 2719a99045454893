// The expression compiler's entry points at compile time: constant
// expressions, expression statements, constant folding of "||" and "&&"
// with the right operand's code dropped, the type classes of assignments
// and their messages, the run-time pointer check before a store, the
// conditional operator's types, conditions with their branch forms and
// hand-built condition trees, and the state left after errors.
#include "tests/compcore/frontend/expression_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/origins.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/literals.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/compiler_options.h"

#include <algorithm>

namespace {

// These tests feed C source text to the expression compiler and judge it by what it leaves behind:
// the operand and constant type, the messages, the emitted bytes or listing, and global state.
// Where bytes alone prove too little, the code is closed with "ret" and run on a simulator whose
// memory cells were filled first. A test restarts the code before a measurement and clears
// messages before expecting an exact list, since both pile up over several compiles. The
// parameterised condition tests repeat their work for both processors and can replace the
// pre-parser's tree with one built by hand. The constants are the data addresses at which the
// tests place their variables.
constexpr uint16_t kA = 0xB000;
constexpr uint16_t kB = 0xB004;
constexpr uint16_t kX = 0xB00C;
constexpr uint16_t kP = 0xB010;

// Adds to the base fixture the switches these tests change and helpers that compile a text and
// hand back its code. The pointer warnings and the BIOS switch are saved and restored, so a test
// may change them freely.
class ExpressionEntryTest : public ExpressionTest {
protected:
    void SetUp() override
    {
        ExpressionTest::SetUp();
        savedPointers_ = gWarningWords.pointers;
        savedBios_ = gIncludeBiosInImage;
        // Pointer mismatches are reported only while this word is nonzero, so every test starts
        // with it on; tests of the silent case set it to 0 themselves.
        gWarningWords.pointers = 1;
        gShowTrivialWarnings = 1;
    }
    void TearDown() override
    {
        // The saved words go back before the base fixture tears down, the reverse of the order in
        // SetUp.
        gWarningWords.pointers = savedPointers_;
        gIncludeBiosInImage = savedBios_;
        gShowTrivialWarnings = 0;
        ExpressionTest::TearDown();
    }

    static bool hasLine(const std::string& line)
    {
        // Matches a whole listing line, not a part of one, so the spacing after the comma in an
        // operand list counts.
        const Strings all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // The code of the text compiled through the expression entry with its
    // value loaded, from a fresh code mark.
    Bytes loadedCode(const std::string& text)
    {
        // Restarting the code discards what was emitted before, so a caller that still needs
        // earlier bytes must copy them first. Loading the operand at the end makes constants
        // comparable too, since compiling one may emit nothing by itself.
        startCode();
        object op = compileExpression(text);
        moveToPrimary(op);
        return code();
    }
    // The text of a condition whose "(" the statement has read.
    void setCondition(const std::string& text)
    {
        // Only the opening parenthesis is added and then consumed, leaving the cursor on the
        // condition's first character. The caller's text must bring its own closing ")", as in "a
        // < b)", or leave it out to provoke the message.
        setText("(" + text);
        takeSourceChar();
    }
    static std::string formatted(unsigned number, const char* first, const char* second)
    {
        char buffer[kDiagnosticTextSize];
        // The buffer has the compiler's own diagnostic size, so the expected text is formatted
        // under the same limit; returning it as a string copies it out of the local array.
        formatNumberedText(buffer, sizeof buffer, number, first, second);
        return buffer;
    }

    int16_t savedPointers_ = 0;
    uint8_t savedBios_ = 0;
};

TEST_F(ExpressionEntryTest, ConstantExpressionsHaveTheirCType)
{
    setText("2 + 3 * 4");
    EXPECT_EQ(evalConstantExpression(), 14);
    EXPECT_EQ(gConstantType, kTypeInt);
    EXPECT_EQ(gConstantValue, 14);
    // The two entry points differ in width: this one answers 0, the low 16 bits of 0x10000, though
    // the type is long, while evalConstantValue below keeps all of 0x10007.
    setText("0x10000");
    EXPECT_EQ(evalConstantExpression(), 0);
    EXPECT_EQ(gConstantType, kTypeLong);
    setText("0x10000 | 7");
    EXPECT_EQ(evalConstantValue(), 0x10007);
    setText("1.5");
    evalConstantValue();
    EXPECT_EQ(gConstantType, kTypeFloat);
    setText("(1 << 4) - 1 == 15 && 3 > 2");
    EXPECT_EQ(evalConstantExpression(), 1);
    // Division truncates toward zero, so -7 / 2 is -3, and adding 97 for 'a' gives 94; rounding
    // down would give 93.
    setText("-7 / 2 + 'a'");
    EXPECT_EQ(evalConstantValue(), 94);
    // A constant condition selects its operand.
    setText("1 ? 5 : 6");
    EXPECT_EQ(evalConstantValue(), 5);
    setText("2 < 1 ? 5 : 6L");
    EXPECT_EQ(evalConstantValue(), 6);
    EXPECT_EQ(gConstantType, kTypeLong);
    // The operator groups to the right: the outer 0 selects "1 ? 'a' : 300", whose 1 selects 'a'.
    // The result has type int, not char.
    setText("0 ? 1 : 1 ? 'a' : 300");
    EXPECT_EQ(evalConstantValue(), 'a');
    EXPECT_EQ(gConstantType, kTypeInt);
    EXPECT_EQ(messages(), Strings{});
    EXPECT_TRUE(code().empty());

    global("x", kTypeInt, kX);
    // A variable is no constant: the value falls back to 0 and message 427 is the only one given.
    setText("x");
    EXPECT_EQ(evalConstantExpression(), 0);
    EXPECT_EQ(messages(), Strings{text(427)});
}

TEST_F(ExpressionEntryTest, ExpressionStatementsLoadWhatIsLeft)
{
    global("x", kTypeInt, kX);
    global("y", kTypeInt, kA);
    global("i", kTypeInt, kB);

    // "x;" loads x.
    startCode();
    setText("x");
    compileExpressionStatement();
    // The "ret" ends the code so the simulator can call it; HL then shows whether the statement
    // left the value of x in the primary register.
    emitAsmLine("ret");
    EXPECT_EQ(callEmitted(false, [](sim::Simulator& s) { poke(s, kX, 0x1234, 2); }).regs().hl(), 0x1234);

    // An assignment loads nothing more.
    startCode();
    setText("x = y");
    object op;
    // The bare comma expression supplies the reference bytes of the assignment. If the statement
    // entry added a load of the result, its code below would be longer and the comparison would
    // fail.
    compileCommaExpression(op, 0, 0, false);
    const Bytes assignment = code();
    startCode();
    setText("x = y");
    compileExpressionStatement();
    EXPECT_EQ(gEndedInAssignment, 1);
    EXPECT_EQ(code(), assignment);

    // A lone increment restores no old value; as a value it does.
    startCode();
    setText("i++");
    compileExpressionStatement();
    // The bytes are copied before "ret" is appended, so the later comparisons see the statement
    // alone. The simulator run must also come before loadedCode, which restarts the code.
    const Bytes statement = code();
    emitAsmLine("ret");
    sim::Simulator s = callEmitted(false, [](sim::Simulator& sim) { poke(sim, kB, 9, 2); });
    EXPECT_EQ(s.peek16(kB), 10);
    EXPECT_LT(statement.size(), loadedCode("i++").size());
    startCode();
    setText("i++");
    compileDiscardedExpression(0);
    EXPECT_EQ(code(), statement);

    // A discarded constant needs no code unless its value is asked for.
    startCode();
    setText("5");
    compileDiscardedExpression(0);
    EXPECT_TRUE(code().empty());
    setText("5");
    // The argument 1 asks for the value, so the same constant now has to be loaded. No restart is
    // needed in between, because the first compile emitted nothing.
    compileDiscardedExpression(1);
    EXPECT_FALSE(code().empty());
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ExpressionEntryTest, ADecidingConstantDropsTheRightOperandsCode)
{
    global("b", kTypeInt, kB);
    global("c", kTypeInt, kA);
    function("f");
    // The parenthesised constants give the reference bytes for loading 1 and 0. An expression
    // whose right operand was dropped must match them exactly, so a single leftover byte of that
    // operand fails the test.
    const Bytes one = loadedCode("(1)");
    const Bytes zero = loadedCode("(0)");
    EXPECT_EQ(loadedCode("1 || b * c + b"), one);
    EXPECT_EQ(loadedCode("0 && f()"), zero);
    // 0xCD is the opcode of "call nn". The code of "0 && f()" was just found equal to these bytes,
    // so their having no such byte shows that f is not called.
    EXPECT_EQ(std::count(zero.begin(), zero.end(), 0xCD), 0);
    EXPECT_EQ(loadedCode("0 && (b = 3)"), zero);
    EXPECT_EQ(loadedCode("0 ? f() : 1"), one);
    EXPECT_EQ(loadedCode("(0) ? b * c : 0"), zero);
    // The dropped code left nothing behind: no stack depth, no push.
    EXPECT_EQ(gStackDepth, 0);

    // The results are normalised to 0 or 1: "1 && 2" gives 1, not 2. The pairs cover a left
    // constant that decides, as in "0 && 7", and one that leaves the decision to the right, as in
    // "0 || 0".
    for (const auto& [source, value] : {std::pair{"1 && 2", 1}, std::pair{"2 && 1", 1}, std::pair{"0 || 0", 0},
                                      std::pair{"0 && 7", 0}, std::pair{"3 || b", 1}, std::pair{"1 || 0", 1}}) {
        SCOPED_TRACE(source);
        startCode();
        const object op = compileExpression(source);
        // Either form is accepted: a folded constant must have emitted nothing, while a value
        // already in the primary register must have cost exactly the load of 1.
        if (op.location == kLocConstant) {
            EXPECT_EQ(op.value, value);
            EXPECT_EQ(op.type, kTypeInt);
            EXPECT_TRUE(code().empty());
        } else {
            // "3 || b" loads the deciding constant.
            EXPECT_EQ(op.location, kLocPrimary);
            EXPECT_EQ(code(), one);
        }
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ExpressionEntryTest, ADroppedOperandNeverReachesAFollowingOrigin)
{
    // The xmem code has 0x10 bytes left in its origin and another origin
    // follows: the dropped code, were it emitted, would move the cache on.
    useCpu(true);
    directives({"#xcodorg a 0x30 0xE000 0x100 apply", "#xcodorg b 0x40 0xE000 0x100 follows a"});
    setEmitAddress(xmemCode().current());
    // Filling 0xF0 of the origin's 0x100 bytes leaves 16. The load of the constant fits, but five
    // multiplications with their additions would not, so emitting them even for a moment would
    // switch to origin b.
    xmemCode().putRepeated(0, 0xF0);
    gLastCodeAddress = xmemCode().current();
    const ADDR24 start = xmemCode().current();
    mark();
    global("b", kTypeInt, kB);
    object op = compileExpression("1 || b * b + b * b + b * b + b * b + b * b");
    moveToPrimary(op);
    EXPECT_EQ(gCurrentCodeCache, &xmemCode());
    // Three things together show that no switch took place: the cache is still bound to a, it
    // moved by only the three bytes of the load, and b still stands at its start address.
    EXPECT_EQ(xmemCode().binding(), static_cast<uint32_t>(gOriginContainer.find("a")));
    EXPECT_EQ(addr24Diff(xmemCode().current(), start), 3);   // the constant 1 loaded
    EXPECT_EQ(show(origin("b").current), "40:e000");
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ExpressionEntryTest, VoidOperandsAreRefused)
{
    global("a", kTypeInt, kA);
    for (const char* source : {"(void) a || a", "a && (void) a", "(void) a | a", "a ^ (void) a", "a & (void) a"}) {
        SCOPED_TRACE(source);
        clearMessages();
        compileExpression(source);
        // The message is searched for anywhere in the list, since a refused operand may bring
        // further messages along. The sources put the void operand on either side of the
        // operators.
        const Strings got = messages();
        EXPECT_NE(std::find(got.begin(), got.end(), text(399)), got.end());
    }
}

TEST_F(ExpressionEntryTest, AssignmentTypeClasses)
{
    // One row gives both sides' base types and level modifiers with the class expected for them.
    // The modifier holds one level in four bits, outermost lowest, so a pointer to a pointer is P
    // | P << 4.
    struct Case {
        int16_t leftType;
        int16_t rightType;
        uint32_t leftModifier;
        uint32_t rightModifier;
        int16_t expected;
    };
    constexpr uint32_t P = kLevelPointer;
    constexpr uint32_t A = kLevelArray;
    // A bit inside the level's own four bits. The row with P | Const against P expects 0, so this
    // bit must not count as a difference of levels.
    constexpr uint32_t Const = 4;
    // Class 0 raises no objection, 1 is for the unequal types 16 and 17, 2 for different levels
    // over the same base type, 3 for a void value and 4 for different base types where a pointer
    // is involved. The last row differs in both level and base type and gives 4, so the base type
    // wins over the level. A void pointer accepts a char pointer.
    const Case cases[] = {
        {kTypeChar, kTypeInt, 0, 0, 0},          {kTypeInt, kTypeInt, P, A, 0},
        {kTypeInt, kTypeInt, P | Const, P, 0},   {kTypeInt, kTypeInt, 0, P, 2},
        {kTypeInt, kTypeInt, P, P | P << 4, 2},  {kTypeInt, kTypeInt, P | kLevelFunction << 4, P, 2},
        {kTypeInt, kTypeChar, P, P, 4},          {kTypeVoid, kTypeChar, P, P, 0},
        {kTypeInt, kTypeVoid, 0, 0, 3},          {16, 17, 0, 0, 1},
        {16, 16, 0, 0, 0},                       {kTypeInt, kTypeLong, 0, 0, 0},
        {kTypeInt, kTypeChar, 0, P, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftType << "/" << c.leftModifier << " = " << c.rightType << "/"
                                        << c.rightModifier);
        EXPECT_EQ(classifyAssignmentTypes(c.leftType, c.rightType, c.leftModifier, c.rightModifier), c.expected);
    }
    // With the pointer warnings off, the same pair that gave 4 in the table is classed as 0, so
    // the switch acts in the classification itself.
    gWarningWords.pointers = 0;
    EXPECT_EQ(classifyAssignmentTypes(kTypeInt, kTypeChar, kLevelPointer, kLevelPointer), 0);
}

TEST_F(ExpressionEntryTest, AssignmentsReportTheirTypeClass)
{
    global("c", kTypeChar, kA);
    global("i", kTypeInt, kA + 2);
    global("p", kTypeInt, kA + 4, kLevelPointer);
    global("pp", kTypeInt, kA + 6, kLevelPointer | kLevelPointer << 4);
    global("cp", kTypeChar, kA + 8, kLevelPointer);
    global("v", kTypeVoid, kA + 10, kLevelPointer);
    global("arr", kTypeInt, kA + 12, kLevelArray, {4});
    // The rows tie the classes to their messages: different levels give 437, different pointed-to
    // types 519 and a void value 438. The first two name both types, left side first, as in "int*"
    // and "char*" for "p = cp".
    const struct {
        const char* text;
        Strings expected;
    } cases[] = {
        {"c = i", {}},
        {"p = arr", {}},
        {"v = cp", {}},
        {"i = p", {formatted(437, "int", "int*")}},
        {"p = pp", {formatted(437, "int*", "int**")}},
        {"p = cp", {formatted(519, "int*", "char*")}},
        {"i = (void) c", {text(438)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        startCode();
        compileExpression(c.text);
        EXPECT_EQ(messages(), c.expected);
    }
    gWarningWords.pointers = 0;
    clearMessages();
    compileExpression("p = cp");
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ExpressionEntryTest, StructuresOfUnequalSizeAreNotCopied)
{
    // The structures have two and three members, so their sizes differ and message 439 must be
    // among those given.
    const int16_t s = structure("S", {"a", "b"});
    const int16_t t = structure("T", {"c", "d", "e"});
    global("s1", s, kA);
    global("t1", t, kA + 0x10);
    compileExpression("s1 = t1");
    const Strings got = messages();
    EXPECT_NE(std::find(got.begin(), got.end(), text(439)), got.end());
}

TEST_F(ExpressionEntryTest, AssigningACofunctionIsRefused)
{
    define("cf", kTypeInt, kLevelFunction, 0x0040);
    // The destination is a pointer to a function: the pointer is the lowest level and the function
    // the one above it.
    global("fp", kTypeInt, kA, kLevelPointer | kLevelFunction << 4);
    compileExpression("fp = cf");
    const Strings got = messages();
    EXPECT_NE(std::find(got.begin(), got.end(), text(2103)), got.end());
}

TEST_F(ExpressionEntryTest, OnlyAnAssignmentIsAnAssignment)
{
    global("x", kTypeInt, kX);
    global("y", kTypeInt, kA);
    global("q", kTypeInt, kP, kLevelPointer);
    // The pairs set look-alikes against each other: "<=", "==" and "!=" end in "=" without
    // assigning, while "<<=" and "&=" do assign. The flag must therefore follow the operator as a
    // whole and not its last character.
    for (const auto& [source, assigns] :
         {std::pair{"x <<= 2", 1}, std::pair{"x <= y", 0}, std::pair{"x < y", 0}, std::pair{"x == y", 0},
          std::pair{"x != y", 0}, std::pair{"x >>= y", 1}, std::pair{"x |= 1", 1}, std::pair{"x = y", 1},
          std::pair{"x && y", 0}, std::pair{"x & y", 0}, std::pair{"x &= y", 1}, std::pair{"*q = 1", 1}}) {
        SCOPED_TRACE(source);
        startCode();
        compileExpression(source);
        EXPECT_EQ(gEndedInAssignment, assigns);
        // A cursor on the final zero shows that the whole text was read, so an operator was not
        // split with its rest left over.
        EXPECT_EQ(*gSourceCursor, '\0');
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ExpressionEntryTest, ThePointerCheckGuardsStoresThroughComputedAddresses)
{
    useCpu(true);
    assembleKit({"STARTUP.LIB"});
    global("x", kTypeInt, kX);
    global("p", kTypeInt, kP, kLevelPointer);
    frameVariable("local", kTypeInt, 2);
    gIncludeBiosInImage = 1;
    // Both bits are needed for the check to be emitted; the end of this test clears one of them
    // and expects no call.
    gFunctionFlags[0] = kFunctionDebugBit | kFunctionPointerCheckBit;
    constexpr uint16_t kTarget = 0xC123;   // its page byte is 0xC1

    struct TableCase {
        uint32_t table;   // physical address of the page table
        Strings lines;
    };
    // The table address is split into A and H, and L takes the high byte of the destination. For
    // 0x12300 and 0xC123 this gives A = 1, H = 0x23 (35) and L = 0xC1, so the byte read is at
    // 0x123C1. A zero part has a shorter load: "bool hl" leaves H zero, and "xor a" clears A. "rr
    // hl" then moves bit 0 into the carry, and the last exchange brings the destination back to
    // HL.
    const TableCase tables[] = {
        {0x12300, {"ex de, hl", "ld h, 35", "ld l, d", "ld a, 1", "ldp hl, (hl)", "rr hl", "ex de, hl"}},
        {0x30000, {"ex de, hl", "bool hl", "ld l, d", "ld a, 3", "ldp hl, (hl)", "rr hl", "ex de, hl"}},
        {0x00800, {"ex de, hl", "ld h, 8", "ld l, d", "xor a", "ldp hl, (hl)", "rr hl", "ex de, hl"}},
    };
    for (const TableCase& t : tables) {
        SCOPED_TRACE(testing::Message() << std::hex << t.table);
        gMemoryMap.xmemCodeBoundary = addr24FromPhysical(t.table);
        useCpu(true);
        startCode();
        compileExpression("*p = 5");
        const Strings all = lines();
        const auto start = std::find(all.begin(), all.end(), "ex de, hl");
        // Guards the indexing below: seven lines of the sequence, the jump and the call must
        // exist, with at least one more line after them for the store.
        ASSERT_GE(all.end() - start, 10);
        EXPECT_EQ(Strings(start, start + 7), t.lines);
        // Only the start is compared, because the rest is a label. The jump skips the call when
        // the carry, holding bit 0 of the page's byte, is set.
        EXPECT_EQ(start[7].substr(0, 5), "jp c,");
        EXPECT_EQ(start[8], "call bound_e");
        emitAsmLine("ret");

        // On the simulator "bound_e" is called exactly when bit 0 of the
        // destination page's byte is clear.
        for (uint8_t permission : {0x01, 0xFF, 0x00, 0xFE}) {
            SCOPED_TRACE(int(permission));
            sim::Simulator s = emittedWithKit(true);
            poke(s, kP, kTarget, 2);
            // The destination is zeroed first, so finding 5 there afterwards proves that the store
            // ran.
            poke(s, kTarget, 0, 2);
            // The permission byte goes to the physical address the code computes: the table plus
            // 0xC1, the page of 0xC123.
            s.load(t.table + (kTarget >> 8), {permission});
            const sim::SimStop stop = s.call(sim::kCodeOrigin);
            if (permission & 1) {
                EXPECT_EQ(stop.reason, sim::StopReason::Returned);
                EXPECT_EQ(s.peek16(kTarget), 5);
            } else {
                EXPECT_EQ(stop.reason, sim::StopReason::RuntimeError);
                EXPECT_EQ(stop.value & 0xFF, 235u) << "the kit's code of a store outside the valid pages";
            }
        }
    }

    // Never for a static or a local, never without both bits or without the
    // BIOS, never on the Z180.
    const auto checked = [&](const char* source) {
        startCode();
        compileExpression(source);
        return hasLine("call bound_e");
    };
    EXPECT_FALSE(checked("x = 5"));
    EXPECT_FALSE(checked("local = 5"));
    EXPECT_TRUE(checked("*p = x"));
    gFunctionFlags[0] = kFunctionDebugBit;
    EXPECT_FALSE(checked("*p = 5"));
    gFunctionFlags[0] = kFunctionDebugBit | kFunctionPointerCheckBit;
    gIncludeBiosInImage = 0;
    EXPECT_FALSE(checked("*p = 5"));
    gIncludeBiosInImage = 1;
    useCpu(false);
    EXPECT_FALSE(checked("*p = 5"));
    EXPECT_FALSE(hasLine("ldp hl, (hl)"));
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ExpressionEntryTest, TheConditionalOperatorsType)
{
    global("k", kTypeInt, kX);
    global("p", kTypeInt, kP, kLevelPointer);
    global("q", kTypeChar, kP + 2, kLevelPointer);
    // A constant 0 beside a pointer takes the pointer's type, on either side of the ":". The same
    // holds when the condition is known at compile time, as it is here.
    object op = compileExpression("1 ? p : 0");
    EXPECT_EQ(op.type, kTypeInt);
    EXPECT_EQ(op.modifier, kLevelPointer);
    op = compileExpression("k ? 0 : q");
    EXPECT_EQ(op.type, kTypeChar);
    EXPECT_EQ(op.modifier, kLevelPointer);
    op = compileExpression("k ? 1L : 2");
    EXPECT_EQ(op.type, kTypeLong);
    EXPECT_EQ(messages(), Strings{});

    // Two pointers to different types, or a pointer with a nonzero constant, do not combine. The
    // order is tried both ways for the constant, and message 401 must be the only one.
    for (const char* source : {"k ? p : q", "k ? p : 1", "k ? 1 : q"}) {
        SCOPED_TRACE(source);
        clearMessages();
        compileExpression(source);
        EXPECT_EQ(messages(), Strings{text(401)});
    }
    clearMessages();
    compileExpression("k ? 1 2");
    char expected[kDiagnosticTextSize];
    formatNumberedText(expected, sizeof expected, 2051, ':');
    ASSERT_FALSE(messages().empty());
    // Only the first message is compared, since the missing ":" may cause others after it.
    EXPECT_EQ(messages().front(), expected);
}

// Runs each condition test once per processor. The parameter is handed to useCpu in SetUp and to
// the simulator in truth, so the code runs on the processor it was compiled for.
class ConditionTest : public ExpressionEntryTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ExpressionEntryTest::SetUp();
        assembleKit({"RTINT.LIB", "RTLONG.LIB", "RTFLOAT.LIB", "RTCONV.LIB", "STARTUP.LIB"});
        useCpu(maker());
    }
    bool maker() const { return GetParam(); }

    // Compiles "if (text) return 1; return 0;" and answers the value with the
    // cells prepared; the branch taken is kept.
    uint16_t truth(const std::string& text, const std::function<void(sim::Simulator&)>& cells)
    {
        startCode();
        setCondition(text);
        // The 0 asks for a branch when the condition is false, and the null address leaves its
        // target open. A true condition thus falls through to the load of 1.
        compileCondition(branch, gNullAddress, 0, ")");
        emitAsmLine("ld hl, 1");
        emitAsmLine("ret");
        // The patch must come after the first "ret" and before the load of 0, because the current
        // address at this moment becomes the target of the false branch.
        patchJumpFixup(branch, gCurrentCodeCache->current());
        emitAsmLine("ld hl, 0");
        emitAsmLine("ret");
        return callEmitted(maker(), cells).regs().hl();
    }

    // Kept as a member so that a test can look at the opcode and operand address of the branch
    // after truth has returned.
    JumpFixup branch{};
};

TEST_P(ConditionTest, TheBranchFormFollowsTheDistance)
{
    global("a", kTypeInt, kA);
    // 100 bytes back: "jr".
    const ADDR24 nearTarget = makeAddr24(0, sim::kCodeOrigin - 100);
    setCondition("a)");
    compileCondition(branch, nearTarget, 0, ")");
    EXPECT_EQ(branch.opcode, 0x28);   // jr z: the condition is false
    const Bytes bytes = code();
    // The operand is an address, so subtracting the code's origin gives its index in the copied
    // bytes.
    const uint16_t at = static_cast<uint16_t>(branch.operand - sim::kCodeOrigin);
    // A relative jump counts from the byte after its displacement, which is why 1 is added before
    // the signed byte. The sum must land exactly on the target.
    EXPECT_EQ(branch.operand + 1 + static_cast<int8_t>(bytes.at(at)), sim::kCodeOrigin - 100u);

    // 200 bytes back: "jp" to the target.
    startCode();
    setCondition("a)");
    // A distance of 200 is beyond the 128 bytes a signed displacement reaches backwards, so the
    // absolute form is needed. The 1 reverses the sense: the branch is now taken when the
    // condition is true.
    compileCondition(branch, makeAddr24(0, sim::kCodeOrigin - 200), 1, ")");
    EXPECT_EQ(branch.opcode, 0xC2);   // jp nz: the condition is true
    const Bytes farCode = code();
    const uint16_t farAt = static_cast<uint16_t>(branch.operand - sim::kCodeOrigin);
    // An absolute jump stores its target low byte first, so the second byte is shifted up by
    // eight.
    EXPECT_EQ(farCode.at(farAt) | farCode.at(farAt + 1) << 8, sim::kCodeOrigin - 200);

    // Forward: a "jp" to be patched.
    startCode();
    // The blank before the ")" must be skipped too; the cursor check below shows that the
    // terminator itself was consumed.
    setCondition("a )");
    compileCondition(branch, gNullAddress, 0, ")");
    EXPECT_EQ(branch.opcode, 0xCA);
    EXPECT_EQ(*gSourceCursor, '\0');
    patchJumpFixup(branch, makeAddr24(0, 0x4567));
    const Bytes patched = code();
    const uint16_t patchedAt = static_cast<uint16_t>(branch.operand - sim::kCodeOrigin);
    EXPECT_EQ(patched.at(patchedAt) | patched.at(patchedAt + 1) << 8, 0x4567);
    EXPECT_EQ(gConditionPending, 0);

    // A missing terminator is reported.
    startCode();
    setCondition("a;");
    compileCondition(branch, gNullAddress, 0, ")");
    char expected[kDiagnosticTextSize];
    formatNumberedText(expected, sizeof expected, 492, ")");
    EXPECT_EQ(messages(), Strings{expected});
}

TEST_P(ConditionTest, AComparisonAtTheTopBranchesOnItsFlags)
{
    global("a", kTypeInt, kA);
    global("b", kTypeInt, kB);
    global("c", kTypeInt, kX);
    // Answers a function that fills the three variables before a run; the values are captured by
    // copy, so it can outlive this call.
    const auto cells = [](uint16_t a, uint16_t b, uint16_t c) {
        return [=](sim::Simulator& s) {
            poke(s, kA, a, 2);
            poke(s, kB, b, 2);
            poke(s, kX, c, 2);
        };
    };
    const auto lessTree = [] {
        return tree(kTokLessThan, leaf(kTokIdentifier), leaf(kTokIdentifier));
    };
    // Without a tree (a condition the pre-parser gives up on) the comparison
    // gives 0 or 1 and the branch tests it.
    useConditionTrees([] { return std::unique_ptr<TestNode>(); });
    const uint16_t withoutTree = truth("a < b)", cells(1, 2, 0));
    EXPECT_EQ(withoutTree, 1);
    EXPECT_TRUE(branch.opcode == 0xCA || branch.opcode == 0xC2);
    const size_t valueSize = code().size();

    useConditionTrees(lessTree);
    // The pairs check signed order, equality and overflow. For -32768 < 32767 the 16-bit
    // difference wraps to 1, so its sign alone would deny the comparison, and an unsigned compare
    // of 0x8000 with 0x7FFF would deny it as well.
    const std::pair<int16_t, int16_t> pairs[] = {{1, 2}, {2, 1}, {2, 2}, {-5, 3}, {3, -5}, {-32768, 32767}};
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(testing::Message() << a << " < " << b);
        EXPECT_EQ(truth("a < b)", cells(static_cast<uint16_t>(a), static_cast<uint16_t>(b), 0)), a < b ? 1 : 0);
        // These are "jp c" and "jp nc", so the branch uses the carry of the comparison itself
        // instead of first building 0 or 1 and testing for zero.
        EXPECT_TRUE(branch.opcode == 0xDA || branch.opcode == 0xD2);
        EXPECT_LT(code().size(), valueSize);
    }
    // No test node may outlive the compile that asked for the tree; a nonzero count means one was
    // not freed.
    EXPECT_EQ(TestNode::live, 0);

    // The pre-parser gives the same tree for the real text.
    gConditionTreeSeam = nullptr;
    EXPECT_EQ(truth("a < b)", cells(1, 2, 0)), 1);
    EXPECT_TRUE(branch.opcode == 0xDA || branch.opcode == 0xD2);
    EXPECT_LT(code().size(), valueSize);

    // Under "&&" or inside "+" the comparison is a value again.
    useConditionTrees([] {
        return tree(kTokAnd, tree(kTokLessThan, leaf(kTokIdentifier), leaf(kTokIdentifier)), leaf(kTokIdentifier));
    });
    // The three runs cover both operands true, only the right one false and only the left one
    // false. The zero-testing opcode shows that the comparison was turned into a value first.
    EXPECT_EQ(truth("a < b && c)", cells(1, 2, 1)), 1);
    EXPECT_EQ(truth("a < b && c)", cells(1, 2, 0)), 0);
    EXPECT_EQ(truth("a < b && c)", cells(3, 2, 1)), 0);
    EXPECT_TRUE(branch.opcode == 0xCA || branch.opcode == 0xC2);
    // The tree holds the parentheses as nodes of their own, so the comparison lies two levels
    // below the root and must not be taken for the top one.
    useConditionTrees([lessTree] {
        return tree(kTokPlus, tree(kTokLParenthesis, lessTree(), leaf(kTokRParenthesis)), leaf(kTokDecimalInt));
    });
    EXPECT_EQ(truth("(a < b) + 1)", cells(1, 2, 0)), 1);
    EXPECT_TRUE(branch.opcode == 0xCA || branch.opcode == 0xC2);
    EXPECT_EQ(TestNode::live, 0);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ConditionTest, AnAssignedIntegerLiteralZeroLoadsShort)
{
    global("x", kTypeInt, kX);
    useConditionTrees([] { return tree(kTokAssignEqual, leaf(kTokIdentifier), leaf(kTokDecimalInt)); });
    // The cell starts at 7, so a branch testing the old contents of x would answer 1; the assigned
    // 0 must decide.
    EXPECT_EQ(truth("x = 0)", [](sim::Simulator& s) { poke(s, kX, 7, 2); }), 0);
    const Strings all = lines();
    const auto shortLoad = std::find(all.begin(), all.end(), "bool hl");
    // "bool hl" leaves HL at 0 or 1, so H is zero, and copying H into L completes the zero. The
    // tests for the end of the list come first, so the next line is read only if it exists. The
    // pair is expected on one processor only.
    const bool found = shortLoad != all.end() && shortLoad + 1 != all.end() && shortLoad[1] == "ld l, h";
    EXPECT_EQ(found, maker());
    // The shortcut flag must be down again afterwards, or a later load could be affected by this
    // condition.
    EXPECT_EQ(gZeroLoadShortcut, 0);
    EXPECT_EQ(messages(), Strings{});
}

INSTANTIATE_TEST_SUITE_P(BothCpus, ConditionTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Makers" : "Z180"; });

TEST_F(ExpressionEntryTest, TheErrorLimitInsideAConditionLeavesCleanState)
{
    global("x", kTypeInt, kX);
    global("y", kTypeInt, kA);
    // The hand-built tree has an assignment within a parenthesised assignment, so the error
    // strikes while nested work is still open and tree nodes are alive.
    useConditionTrees([] {
        return tree(kTokAssignEqual, leaf(kTokIdentifier),
                    tree(kTokLParenthesis, tree(kTokAssignEqual, leaf(kTokIdentifier), leaf(kTokDecimalInt))));
    });
    const int16_t savedCount = gErrorState.count;
    // With the count already at its stop value, the missing operand after "1 +" makes the compiler
    // throw instead of going on. The old count is put back once the exception has been caught.
    gErrorState.count = kErrorListStop;
    setCondition("x = (y = (x = 1 + ))) ;");
    JumpFixup branch{};
    EXPECT_THROW(compileCondition(branch, gNullAddress, 0, ")"), xCCErrOvflo);
    gErrorState.count = savedCount;
    // The exception leaves through several nested calls, each of which may have changed shared
    // state. These checks require the label key, parser box, pending condition, error flag, stack
    // depth and zero shortcut to be at rest and the tree to be freed.
    EXPECT_EQ(gConditionLabelKey, 0);
    EXPECT_EQ(gCurrentParserBox, nullptr);
    EXPECT_EQ(TestNode::live, 0);
    EXPECT_EQ(gConditionPending, 0);
    EXPECT_EQ(gErrorSeen, 0);
    EXPECT_EQ(gStackDepth, 0);
    EXPECT_EQ(gZeroLoadShortcut, 0);

    // The next compile is clean.
    gSuppressErrors = 0;
    clearMessages();
    startCode();
    compileExpression("x = y + 1");
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ExpressionEntryTest, BrokenExpressionsAreReportedAndLeaveNoState)
{
    global("x", kTypeInt, kX);
    global("y", kTypeInt, kA);
    global("p", kTypeInt, kP, kLevelPointer);
    // The sources break off or go wrong at different places: a missing operand on either side, a
    // destination that cannot be assigned, an open parenthesis, an incomplete conditional. Some
    // fail after code for the left operand may have been started, which is when a leftover stack
    // depth or pending push would show.
    for (const char* source : {"5 = x", "x = ", "= x", "x ? y", "x ? : y", "(x", "x +* y", "x = = y",
                               "&x = p", "x += ", "p = x ? p :", "x || ", "x && || y", "x << ", "1 ? 2"}) {
        SCOPED_TRACE(source);
        clearMessages();
        startCode();
        compileExpression(source);
        EXPECT_FALSE(messages().empty());
        EXPECT_EQ(gConditionLabelKey, 0);
        EXPECT_EQ(gStackDepth, 0);
        EXPECT_EQ(gErrorSeen, 0);
        // A push still pending here would carry over into the next expression compiled.
        EXPECT_EQ(gPendingPush.operand, nullptr);
    }
}

TEST_F(ExpressionEntryTest, AnErrorInsideAnExpressionGivesNoStackWarning)
{
    global("x", kTypeInt, kX);
    global("y", kTypeInt, kA);
    compileExpression("x = y + (x * )");
    const Strings got = messages();
    ASSERT_FALSE(got.empty());
    // The missing operand after "*" must be reported first, while message 660 must not appear at
    // all, although the error interrupts an expression with an outer operand still waiting.
    EXPECT_EQ(got.front(), text(452));
    EXPECT_EQ(std::count(got.begin(), got.end(), text(660)), 0);
    EXPECT_EQ(gErrorSeen, 0);
    EXPECT_EQ(gStackDepth, 0);
    clearMessages();
    // A correct assignment straight afterwards must stay silent, which shows that the failed one
    // left nothing to disturb it.
    compileExpression("x = y");
    EXPECT_EQ(messages(), Strings{});
}

}  // namespace
