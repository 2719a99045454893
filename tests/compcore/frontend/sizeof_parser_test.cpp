// The operand of "sizeof (...)" worked out without code: the size of each
// kind of expression equals the size of what compiling it yields, the
// diagnostics of the expression compiler, the side effects that remain, and
// sizeof in assembly operands.
#include "tests/compcore/frontend/expression_fixture.h"

#include "compcore/base/holding.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/frontend/costatement.h"
#include "compcore/frontend/sizeof_parser.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"

namespace {

// Works out sizeof for many operands and checks the size, the messages and that no code was left
// behind. SetUp declares a small set of globals that the rows refer to by name, and sizeOf wraps
// an operand in parentheses, compiles it and compares the code address before and after. Tests
// that need another form or a broken operand call compile directly. Declaring an unknown called
// function and marking a function as address-taken are effects that must survive although nothing
// is emitted.
class SizeofParserTest : public ExpressionTest {
protected:
    void SetUp() override
    {
        ExpressionTest::SetUp();
        global("l", kTypeLong, 0xB000);
        global("i", kTypeInt, 0xB004);
        global("a", kTypeInt, 0xB010, kLevelArray, {10});
        global("p", kTypeChar, 0xB030, kLevelPointer);
        // The members are ints, so pair takes 4 bytes and triple 6. The two sizes differ so that a
        // row can show which side of an assignment decides.
        const int16_t pair = structure("pair", {"x", "y"});
        const int16_t triple = structure("triple", {"u", "v", "w"});
        global("s1", pair, 0xB040);
        global("s2", pair, 0xB050);
        global("s3", triple, 0xB060);
        place(function("f", kTypeLong), 0x5000);
    }
    void TearDown() override
    {
        // The xmem test changes both globals, so they go back to the values the fixture object was
        // created with.
        gNoBouncers = savedNoBouncers_;
        gXmemWindowBase = savedWindowBase_;
        ExpressionTest::TearDown();
    }

    // The size through the unary level; the code address must not move.
    uint32_t sizeOf(const std::string& operand)
    {
        const ADDR24 before = gCurrentCodeCache->current();
        const object op = compile("sizeof(" + operand + ")");
        const ADDR24 after = gCurrentCodeCache->current();
        // Checked besides the empty code below it: an operand that emitted bytes or moved the
        // address would shift whatever is compiled next.
        EXPECT_EQ(show(after), show(before)) << operand;
        EXPECT_TRUE(code().empty()) << operand;
        EXPECT_EQ(op.location, kLocConstant);
        EXPECT_EQ(op.type, kTypeUnsigned);
        return static_cast<uint32_t>(op.value);
    }

    // Saved by initializers, which run before SetUp, because the test framework builds a new
    // fixture object for each test.
    uint8_t savedNoBouncers_ = gNoBouncers;
    uint32_t savedWindowBase_ = gXmemWindowBase;
};

// A long on either side makes an arithmetic result 4 bytes, while comparisons and logical
// operators give a 2-byte int even for longs. An assignment has the size of its left side, so "i =
// 3L" is 2, and a comma has that of its last operand. An array keeps its full 20 bytes until an
// operator is applied to it: "*a" is 2.
TEST_F(SizeofParserTest, EachOperatorGivesTheSizeOfItsResult)
{
    const struct {
        const char* operand;
        uint32_t size;
        Strings messages;
    } rows[] = {
        {"l + 1", 4, {}},
        {"l * 2", 4, {}},
        {"l << 1", 4, {}},
        {"1 + l", 4, {}},
        {"l | 1", 4, {}},
        {"l ^ i", 4, {}},
        {"i & l", 4, {}},
        {"i | 1", 2, {}},
        {"l && 1", 2, {}},
        {"l || 0", 2, {}},
        {"0 && l", 2, {}},
        {"l == 1", 2, {}},
        {"l < 1", 2, {}},
        {"l != i", 2, {}},
        {"1 ? 2L : 3", 4, {}},
        {"i ? 'a' : l", 4, {}},
        {"1 ? p : 0", 2, {}},
        {"1 ? 0 : p", 2, {}},
        {"1 ? p : 5", 2, {numbered(401)}},
        {"i = 3L", 2, {}},
        {"l += 1", 4, {}},
        {"s1 = s2", 4, {}},
        {"s1 = s3", 4, {numbered(436), numbered(439)}},
        {"a[1]", 2, {}},
        {"*a", 2, {}},
        {"a", 20, {}},
        {"&a[2]", 2, {}},
        {"*p", 1, {}},
        {"p[i]", 1, {}},
        {"-l", 4, {}},
        {"!l", 2, {}},
        {"~i", 2, {}},
        {"(char)l", 1, {}},
        {"(long *)p", 2, {}},
        {"s1.y", 2, {}},
        {"s3", 6, {}},
        {"i++", 2, {}},
        {"--l", 4, {}},
        {"f", 0, {numbered(2132, "f")}},
        {"f(1)", 4, {}},
        {"f(i, l) + i", 4, {}},
        {"sizeof(l) + l", 4, {}},
        {"sizeof l", 2, {}},
        {"i, l", 4, {}},
        {"l, s3, i", 2, {}},
        {"(l)", 4, {}},
        {"\"abc\"", 4, {}},
        {"nosuch", 2, {numbered(493, "nosuch")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operand);
        clearMessages();
        EXPECT_EQ(sizeOf(row.operand), row.size);
        // Messages are compared in order and in full. A wrong operand still yields a size, as "s1
        // = s3" does with the 4 bytes of s1, so the compile can go on.
        EXPECT_EQ(messages(), row.messages);
    }
}

TEST_F(SizeofParserTest, BuiltinOperandsAndCofunctionIndexesAreCheckedWithoutCode)
{
    function("BIT", kTypeUnsigned);
    function("CofuncMaxInstance");
    symbol* worker = function("worker");
    // The kind of cofunction is kept in the flags from bit 7 up. The value 3 (0x180) makes worker
    // need an index, so "worker()" draws 2018; the value 1 (0x80) makes single refuse one, so
    // "single[0]()" draws 2017.
    worker->flags |= 3 << 7;
    symbol* single = function("single");
    single->flags |= 1 << 7;
    const struct {
        const char* operand;
        uint32_t size;
        Strings messages;
    } rows[] = {
        // The argument list is read as the expression compiler reads it.
        {"BIT(&i, 3)", 2, {}},
        {"BIT(&i, 3) + l", 4, {}},
        {"CofuncMaxInstance(worker)", 2, {}},
        // A cofunction call outside a waitfordone is refused here too.
        {"worker[1]()", 2, {numbered(2049)}},
        {"worker()", 2, {numbered(2018), numbered(2049)}},
        {"single[0]()", 2, {numbered(2017), numbered(2049)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operand);
        clearMessages();
        EXPECT_EQ(sizeOf(row.operand), row.size);
        EXPECT_EQ(messages(), row.messages);
    }
}

TEST_F(SizeofParserTest, ACallWithoutParenthesesHasTheSizeOfItsResult)
{
    // Only the function itself has no size, not the value a call returns.
    EXPECT_EQ(compile("sizeof f(1)").value, 4);
    // Compiled directly because sizeOf would add the parentheses this test has to do without. The
    // message list is not cleared in between, so the single 2132 below also proves that the call
    // form was silent.
    EXPECT_EQ(compile("sizeof f").value, 0);
    EXPECT_EQ(messages(), Strings{numbered(2132, "f")});
}

TEST_F(SizeofParserTest, TheCursorEndsBehindTheOperandAndItsParenthesis)
{
    // The inner parenthesis must not be taken for the end of the operand. The "+ 1" stays unread
    // because it belongs to the expression around sizeof.
    compile("sizeof(l + (i * 2)) + 1");
    const std::string rest(gSourceCursor);
    EXPECT_EQ(rest.substr(rest.find_first_not_of(' ')), "+ 1");
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(SizeofParserTest, AnUndeclaredCalledNameBecomesAFunctionReturningInt)
{
    EXPECT_EQ(sizeOf("g(1)"), 2u);
    // Looked up among the globals: the call inside sizeof leaves a real declaration behind, a
    // function returning int, although it compiles to no code.
    const symbol* g = lookupSymbol("g", 0, gGlobalSymbols);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->typeCode, kTypeInt);
    EXPECT_EQ(firstLevel(g->modifier), static_cast<uint32_t>(kLevelFunction));
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(SizeofParserTest, AnXmemFunctionNamedWithoutBouncersIsMarkedAddressTaken)
{
    // With the window starting at 0xE000, the functions placed at 0xE100 and 0xE200 count as xmem
    // functions.
    gXmemWindowBase = 0xE000;
    symbol* distant = function("distant");
    place(distant, 0xE100);
    // The setting serves the maker's CPU, which has the long call.
    const Holding<int> makersCpu(gTargetCpuFlag, 1);
    gNoBouncers = 1;
    EXPECT_EQ(sizeOf("&distant"), 2u);
    EXPECT_EQ(distant->refFlags & kSymbolAddressTaken, kSymbolAddressTaken);
    EXPECT_EQ(messages(), Strings{});

    // With bouncers the address of a function in xmem cannot be taken.
    gNoBouncers = 0;
    symbol* remote = function("remote");
    place(remote, 0xE200);
    sizeOf("&remote");
    EXPECT_EQ(messages(), Strings{numbered(446, "remote")});
}

TEST_F(SizeofParserTest, AFrameVariableInASliceBodyIsRefused)
{
    frameVariable("v", kTypeLong, 2);
    EXPECT_EQ(sizeOf("v"), 4u);
    EXPECT_EQ(messages(), Strings{});
    gSliceBody = 1;
    // The refusal does not lose the type: v is still a long, so the sum keeps its 4 bytes beside
    // the message.
    EXPECT_EQ(sizeOf("v + 1"), 4u);
    EXPECT_EQ(messages(), Strings{numbered(2019)});
}

TEST_F(SizeofParserTest, EveryPrefixOfAnOperandEndsWithDiagnosticsOnly)
{
    // The texts run past their closing parenthesis, so the cuts fall inside names, strings and
    // brackets and also behind the finished operand.
    const std::string operands[] = {
        "f(i, l) + a[i ? 1 : 2]) + 1",
        "(char)s1.y << sizeof(l | 1)) * 2",
        "i = p == 0 && !l || (long *)p) - 1",
        "&a[2], *p++, s1 = s2, g2(\"x\", 'c')) / 2",
    };
    for (const std::string& operand : operands) {
        // Starts at 0, which leaves just "sizeof(", and includes the full length.
        for (size_t length = 0; length <= operand.size(); ++length) {
            SCOPED_TRACE(operand.substr(0, length));
            const ADDR24 before = gCurrentCodeCache->current();
            // Not sizeOf, which would close the parenthesis and expect a constant. Which messages
            // appear is left open; they are cleared so that one prefix does not add to the next.
            compile("sizeof(" + operand.substr(0, length));
            EXPECT_EQ(show(gCurrentCodeCache->current()), show(before));
            clearMessages();
        }
    }
}

TEST_F(SizeofParserTest, AssemblyOperandsTakeTheSize)
{
    // 0x21 is "ld hl" with a 16-bit value, low byte first, so the second byte is the size. Whole
    // expressions are accepted here, even the assignment "s1 = s2" with its 4 bytes.
    EXPECT_EQ(assemble({"ld hl, sizeof(a[1])"}), (Bytes{0x21, 0x02, 0x00}));
    EXPECT_EQ(assemble({"ld hl, sizeof(l | 1)"}), (Bytes{0x21, 0x04, 0x00}));
    EXPECT_EQ(assemble({"ld hl, sizeof(s1 = s2)"}), (Bytes{0x21, 0x04, 0x00}));
    EXPECT_EQ(messages(), Strings{});
}

}  // namespace
