// The unary, postfix and primary levels at compile time: constant folding,
// sizeof, casts, names by their kind, function designators, indexing and
// member diagnostics, increments of what cannot be incremented, the
// built-in operands and the out-of-line index of an indexed cofunction.
#include "tests/compcore/frontend/expression_fixture.h"

#include "compcore/base/holding.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/input/compile_switches.h"

#include <algorithm>

namespace {

// These tests judge the operand, the messages and the emitted lines alone; nothing is run on the
// simulator. compile() sets no new code mark, so within one test the output of several calls adds
// up.
class ExpressionLevelTest : public ExpressionTest {
protected:
    // One test moves the window base, a global that clearExpressionState does not reset.
    void TearDown() override
    {
        gXmemWindowBase = savedWindowBase_;
        ExpressionTest::TearDown();
    }

    bool emittedNothing() const { return code().empty(); }
    static bool hasLine(const std::string& line)
    {
        // One list is kept so that both iterators belong to it. The match is on the whole line,
        // not on a part.
        const Strings all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    // Read when the fixture object is built, which is before the test body can change the base.
    uint32_t savedWindowBase_ = gXmemWindowBase;
};

// The value is held as 32 raw bits: a negative number in two's complement, a float as its bit
// pattern.
struct FoldCase {
    const char* text;
    int32_t type;
    uint32_t value;
};

TEST_F(ExpressionLevelTest, UnaryOperatorsOnConstantsFold)
{
    // 70000 does not fit 16 bits, so its negative is a long. "-0.0" has its sign bit set and still
    // counts as zero for "!", so a look at the raw bits would not do. "- -3" needs its space,
    // since "--" is one token.
    const FoldCase cases[] = {
        {"-5", kTypeInt, static_cast<uint32_t>(-5)},
        {"~5", kTypeInt, static_cast<uint32_t>(~5)},
        {"!0", kTypeInt, 1},
        {"!7L", kTypeInt, 0},
        {"!0.0", kTypeInt, 1},
        {"!-0.0", kTypeInt, 1},
        {"!0.5", kTypeInt, 0},
        {"-1.5", kTypeFloat, floatBits(-1.5f)},
        {"+3", kTypeInt, 3},
        {"- -3", kTypeInt, 3},
        {"-'a'", kTypeInt, static_cast<uint32_t>(-'a')},
        {"-70000", kTypeLong, static_cast<uint32_t>(-70000)},
        {"(7)", kTypeInt, 7},
        {"-(2)", kTypeInt, static_cast<uint32_t>(-2)},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.text);
        const object op = compile(c.text);
        EXPECT_EQ(op.location, kLocConstant);
        EXPECT_EQ(op.type, c.type);
        EXPECT_EQ(static_cast<uint32_t>(op.value), c.value);
    }
    // One look after the loop covers the whole table, because the code of the cases would have
    // added up.
    EXPECT_TRUE(emittedNothing());
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ExpressionLevelTest, InvertingAFloatVariableIsRefused)
{
    // A variable, not a constant, so the refusal does not come from folding.
    global("f", kTypeFloat, 0xB000);
    compile("~f");
    EXPECT_EQ(messages(), Strings{numbered(401)});
}

TEST_F(ExpressionLevelTest, SizeofReadsTypesAndOperands)
{
    global("x", kTypeInt, 0xB000);
    global("a", kTypeInt, 0xB010, kLevelArray, {10});
    // Each level of a modifier takes four bits with the outermost lowest, so this is an array of 3
    // arrays of 5 chars.
    global("m", kTypeChar, 0xB030, kLevelArray | kLevelArray << 4, {3, 5});
    global("pl", kTypeLong, 0xB040, kLevelPointer);
    symbol* typedefLong = define("T", kTypeLong, 0, 0, kKindGlobalTypedef);
    ASSERT_NE(typedefLong, nullptr);
    struct Case {
        const char* text;
        uint32_t size;
    };
    // A pointer takes 2 bytes whatever it points to. "a" is 10 ints of 2 bytes, 20 in all; "m" is
    // 3 * 5 = 15, and one index takes off the first dimension and leaves 5. A character constant
    // is an int, hence 2, and "abc" counts its closing zero, hence 4.
    const Case cases[] = {
        {"sizeof (int)", 2}, {"sizeof(char)", 1}, {"sizeof (long *)", 2}, {"sizeof (int [4])", 8},
        {"sizeof (T)", 4},   {"sizeof x", 2},     {"sizeof (x)", 2},      {"sizeof a", 20},
        {"sizeof m", 15},    {"sizeof m[1]", 5},  {"sizeof *pl", 4},      {"sizeof pl", 2},
        {"sizeof 1.5", 4},   {"sizeof 'c'", 2},   {"sizeof \"abc\"", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const object op = compile(c.text);
        EXPECT_EQ(op.location, kLocConstant);
        EXPECT_EQ(op.type, kTypeUnsigned);
        EXPECT_EQ(op.modifier, 0u);
        EXPECT_EQ(static_cast<uint32_t>(op.value), c.size);
    }
    EXPECT_EQ(messages(), Strings{});
    // A symbol's own size is the same walk.
    EXPECT_EQ(lookupSymbol("a", 0, gGlobalSymbols)->size, 20);
    EXPECT_EQ(lookupSymbol("m", 0, gGlobalSymbols)->size, 15);
}

// The operands include increments, an assignment and a call, which would leave code behind if
// compiled as usual. Only their type may count: "(x = 1, l)" has the type of l, a long of 4 bytes,
// and a sizeof is itself an unsigned of 2.
TEST_F(ExpressionLevelTest, SizeofEmitsNothingWithOrWithoutParentheses)
{
    global("x", kTypeInt, 0xB000);
    global("l", kTypeLong, 0xB002);
    place(function("g", kTypeLong), 0x5000);
    const struct {
        const char* text;
        int32_t size;
    } cases[] = {
        {"sizeof (x)", 2}, {"sizeof -x", 2},     {"sizeof x++", 2},      {"sizeof ++l", 4},
        {"sizeof g(1)", 4}, {"sizeof \"ab\"", 3}, {"sizeof (x = 1, l)", 4}, {"sizeof sizeof g(1)", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const object op = compile(c.text);
        EXPECT_EQ(op.value, c.size);
        // Checked inside the loop, so that the trace names the case that emitted something.
        EXPECT_TRUE(emittedNothing());
    }
    EXPECT_EQ(messages(), Strings{});
    // A literal there, also a call's argument, is never stored in the image.
    const size_t literals = gPendingStrings.size();
    EXPECT_EQ(compile("sizeof \"abc\"").value, 4);
    EXPECT_EQ(compile("sizeof(g(\"de\"))").value, 4);
    EXPECT_EQ(gPendingStrings.size(), literals);
    // The counterpart: outside sizeof the same literal does join the pending strings, which shows
    // that the count above could have moved.
    compile("\"abc\"");
    EXPECT_EQ(gPendingStrings.size(), literals + 1);
}

TEST_F(ExpressionLevelTest, TheSizeOfAnArrayOfUnknownSizeCannotBeDetermined)
{
    // A dimension of 0 stands for an array whose size is not known. The operand is then the
    // constant 0, along with the message.
    global("u", kTypeInt, 0xB000, kLevelArray, {0});
    const object op = compile("sizeof u");
    EXPECT_EQ(op.value, 0);
    EXPECT_EQ(messages(), Strings{numbered(2132, "u")});
}

TEST_F(ExpressionLevelTest, SizeofRestoresTheDeclaratorRecord)
{
    // A type name in sizeof is read as a declarator and uses the same global record. A sizeof in
    // the middle of a declaration would otherwise lose the name and modifier read so far.
    std::snprintf(gDeclarator.name, sizeof gDeclarator.name, "outer");
    gDeclarator.modifier = kLevelPointer;
    compile("sizeof (long [3])");
    EXPECT_STREQ(gDeclarator.name, "outer");
    EXPECT_EQ(gDeclarator.modifier, static_cast<uint32_t>(kLevelPointer));
}

TEST_F(ExpressionLevelTest, CastsGiveTheTypeAndRefuseTwoArrayDimensions)
{
    global("p", kTypeInt, 0xB000, kLevelPointer);
    global("c", kTypeChar, 0xB010);
    global("a", kTypeInt, 0xB020, kLevelArray, {4});
    // Declared but given no address, which is enough for the call in the void cast.
    function("f");
    object op = compile("(char *) p");
    EXPECT_EQ(op.type, kTypeChar);
    EXPECT_EQ(op.modifier, static_cast<uint32_t>(kLevelPointer));
    op = compile("(long) c");
    EXPECT_EQ(op.type, kTypeLong);
    EXPECT_EQ(op.modifier, 0u);
    op = compile("(void) f()");
    EXPECT_EQ(op.type, kTypeVoid);
    EXPECT_EQ(op.modifier, 0u);
    // An array cast to a pointer keeps its array kind.
    op = compile("(char *) a");
    EXPECT_EQ(op.type, kTypeChar);
    EXPECT_EQ(op.modifier, static_cast<uint32_t>(kLevelArray));
    // The constant is cut to the 16 bits of the new type: 70000 - 65536 = 4464.
    op = compile("(unsigned) 70000L");
    EXPECT_EQ(op.type, kTypeUnsigned);
    EXPECT_EQ(op.value, 70000 & 0xFFFF);
    EXPECT_EQ(messages(), Strings{});
    compile("(int [2][3]) p");
    EXPECT_EQ(messages(), Strings{numbered(444, 7)});
}

TEST_F(ExpressionLevelTest, NamesBecomeOperandsByTheirKind)
{
    symbol* x = global("x", kTypeInt, 0xB000);
    object op = compile("x");
    EXPECT_EQ(op.location, kLocGlobal);
    EXPECT_EQ(op.symbol, x);
    EXPECT_TRUE(op.isLvalue);
    EXPECT_TRUE(op.addressable);

    symbol* readOnly = global("r", kTypeInt, 0xB002);
    // Clearing this bit makes the variable read-only; its operand is then no longer addressable.
    readOnly->flags &= static_cast<uint16_t>(~0x2000);
    EXPECT_FALSE(compile("r").addressable);

    // For this kind the offset argument is the constant's value, so the name compiles to 42 and
    // not to a memory cell.
    defineSymbol("E1", 0, kTypeInt, 42, 8, nullptr, 0);
    op = compile("E1");
    EXPECT_EQ(op.location, kLocConstant);
    EXPECT_EQ(op.type, kTypeInt);
    EXPECT_EQ(op.value, 42);

    frameVariable("local", kTypeInt, 4);
    op = compile("local");
    EXPECT_EQ(op.location, kLocFrame);
    EXPECT_EQ(op.value, 4);
    EXPECT_EQ(gFrameLocalUsed, 1);
    EXPECT_EQ(messages(), Strings{});

    // With the chain statement flag set, a frame variable is refused, and a constant of type
    // unsigned takes its place so that compiling can go on.
    setChainStatementFlag(1);
    op = compile("local");
    EXPECT_EQ(op.location, kLocConstant);
    EXPECT_EQ(op.type, kTypeUnsigned);
    EXPECT_EQ(messages(), Strings{numbered(451)});
    // Taken back so that the typedef case below gives its own message only.
    setChainStatementFlag(0);

    clearMessages();
    define("Tn", kTypeInt, 0, 0, kKindGlobalTypedef);
    compile("Tn");
    EXPECT_EQ(messages(), Strings{numbered(520)});
}

TEST_F(ExpressionLevelTest, AnUnknownNameIsAnImplicitFunctionOnlyBeforeAParenthesis)
{
    object op = compile("zz");
    EXPECT_EQ(op.location, kLocConstant);
    EXPECT_EQ(op.type, kTypeUnsigned);
    EXPECT_EQ(op.value, 0);
    EXPECT_EQ(messages(), Strings{numbered(493, "zz")});
    // The failed name is not entered in the table, so a later use is not mistaken for a declared
    // symbol.
    EXPECT_EQ(lookupSymbol("zz", 0, gGlobalSymbols), nullptr);

    clearMessages();
    // The parenthesis after the name, even behind a space, makes it a function returning int. The
    // symbol is entered in the global table, and the call's result lies in the primary register.
    op = compile("g (1)");
    const symbol* g = lookupSymbol("g", 0, gGlobalSymbols);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->modifier, static_cast<uint32_t>(kLevelFunction));
    EXPECT_EQ(g->typeCode, kTypeInt);
    EXPECT_EQ(op.type, kTypeInt);
    EXPECT_EQ(op.modifier, 0u);
    EXPECT_EQ(op.location, kLocPrimary);
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ExpressionLevelTest, AFunctionWithoutCallIsItsAddress)
{
    symbol* f = function("f");
    place(f, 0x5000);
    object op = compile("f");
    // A function name is held as an array of one function, which turns into an address the way an
    // array does.
    EXPECT_EQ(op.modifier, static_cast<uint32_t>(kLevelArray | kLevelFunction << 4));
    EXPECT_EQ(op.location, kLocGlobal);
    ASSERT_NE(op.dimensions, nullptr);
    EXPECT_EQ(op.dimensions[0], 1);
    EXPECT_EQ(f->refFlags & kSymbolAddressTaken, 0);
    // "&f" is the same address constant.
    EXPECT_EQ(compile("&f").modifier, static_cast<uint32_t>(kLevelArray | kLevelFunction << 4));
    EXPECT_EQ(messages(), Strings{});

    // With the base at 0xE000, a function at 0xE100 lies in the window while f at 0x5000 lies
    // below it. Taking such an address is refused by name.
    gXmemWindowBase = 0xE000;
    symbol* distant = function("distant");
    place(distant, 0xE100);
    compile("distant");
    EXPECT_EQ(messages(), Strings{numbered(446, "distant")});

    clearMessages();
    // The setting serves the maker's CPU, which has the long call.
    const Holding<int> makersCpu(gTargetCpuFlag, 1);
    gNoBouncers = 1;
    compile("distant");
    EXPECT_EQ(messages(), Strings{});
    // The address is now accepted and the symbol is marked as having its address taken, which did
    // not happen to f.
    EXPECT_EQ(distant->refFlags & kSymbolAddressTaken, kSymbolAddressTaken);
}

TEST_F(ExpressionLevelTest, IndexAndMemberDiagnostics)
{
    global("A", kTypeInt, 0xB000, kLevelArray, {5});
    global("i", kTypeInt, 0xB010);
    global("ip", kTypeInt, 0xB020, kLevelPointer);
    struct Case {
        const char* text;
        Strings expected;
    };
    // The bound is the element count, so 4 is the last index of A and 5 is refused. The literal
    // "abc" has four elements with its closing zero, which makes 3 its last index. A pointer has
    // no known bound, so ip[9] passes.
    const Case cases[] = {
        {"A[4]", {}},
        {"A[5]", {numbered(448)}},
        {"A[-1]", {numbered(448)}},
        {"\"abc\"[3]", {}},
        {"\"abc\"[4]", {numbered(448)}},
        {"ip[9]", {}},
        {"i[2]", {numbered(447, "i", "int")}},
        {"ip->m", {numbered(449)}},
        {"i.m", {numbered(449)}},
        {"*i", {numbered(459)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        // Most cases here are meant to pass or fail on their own, so the error flag of the one
        // before must be gone.
        gErrorSeen = 0;
        compile(c.text);
        EXPECT_EQ(messages(), c.expected);
    }
}

TEST_F(ExpressionLevelTest, APostfixIncrementBeforeAMemberIndexOrCallIsRefusedByName)
{
    const int16_t pair = structure("pair", {"x", "y"});
    global("p", pair, 0xB000, kLevelPointer);
    global("ip", kTypeInt, 0xB002, kLevelPointer);
    global("fp", kTypeInt, 0xB004, kLevelPointer | kLevelFunction << 4);
    global("i", kTypeInt, 0xB006);
    // The rest is read as the parenthesised form reads: one message, and
    // the operand has the type the whole form names.
    const std::string refused = numbered(2182);
    // A function pointer has no arithmetic in C either.
    const std::string arithmetic = numbered(2104);
    // Where the rest can be read, the operand has its type: "p++->y" is the int member. Where it
    // cannot, as with "." on a pointer or a member that does not exist, the pointer's own type and
    // modifier stay and no second message follows. Within sizeof the result is unsigned as usual.
    const struct {
        const char* text;
        int32_t type;
        uint32_t modifier;
        Strings messages;
    } cases[] = {
        {"p++->y", kTypeInt, 0, {refused}},
        {"p--.y", pair, kLevelPointer, {refused}},
        {"ip++[1]", kTypeInt, 0, {refused}},
        {"fp++(i)", kTypeInt, 0, {arithmetic, arithmetic, refused}},
        {"ip-- ->nosuch", kTypeInt, kLevelPointer, {refused}},
        {"sizeof(p++->y)", kTypeUnsigned, 0, {refused}},
        {"sizeof ip++[1]", kTypeUnsigned, 0, {refused}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        gErrorSeen = 0;
        const object op = compile(c.text);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(op.type, c.type);
        EXPECT_EQ(op.modifier, c.modifier);
    }
    // The parenthesised forms are C's and compile without a message.
    for (const char* text : {"(p++)->y", "(ip--)[1]", "i++ + 1", "(i++)"}) {
        SCOPED_TRACE(text);
        clearMessages();
        // compile() stops after the unary level, so of "i++ + 1" only "i++" is read here.
        compile(text);
        EXPECT_EQ(messages(), Strings{});
    }
}

TEST_F(ExpressionLevelTest, AConstantIndexIntoAStaticArrayIsFoldedIntoTheAddress)
{
    global("A", kTypeLong, 0xB000, kLevelArray, {5});
    const object op = compile("A[3]");
    EXPECT_TRUE(emittedNothing());
    EXPECT_EQ(op.location, kLocGlobal);
    // The index is scaled by the 4 bytes of a long, 3 * 4 = 12, and kept as an offset from the
    // symbol. No code is needed, and the element can still be assigned to.
    EXPECT_EQ(op.value, 12);
    EXPECT_EQ(op.modifier, 0u);
    EXPECT_TRUE(op.isLvalue);
    EXPECT_EQ(op.frameAddressUsed, 1);
}

// Two different refusals: r is an lvalue but lacks the modifiable bit, while the result of f() is
// a value in a register and no lvalue at all.
TEST_F(ExpressionLevelTest, OnlyModifiableLvaluesCanBeIncremented)
{
    symbol* r = global("r", kTypeInt, 0xB000);
    r->flags &= static_cast<uint16_t>(~0x2000);
    function("f");
    compile("r++");
    EXPECT_EQ(messages(), Strings{numbered(442)});
    clearMessages();
    gErrorSeen = 0;
    compile("++f()");
    EXPECT_EQ(messages(), Strings{numbered(458)});
}

TEST_F(ExpressionLevelTest, AnIncrementStatementIsRecognisedFromItsText)
{
    struct Case {
        const char* text;
        bool statement;
    };
    // No symbol is declared, so the text alone decides. A single name must be followed by the
    // operator and then by the end, a semicolon or a closing parenthesis. Spaces before the
    // operator do not matter, but "+ +" is two tokens.
    for (const Case c : {Case{"i++", true}, Case{" count --;", true}, Case{"i++)", true}, Case{"i++ + 1", false},
                         Case{"++i", false}, Case{"i+ +", false}, Case{"a[1]++", false}}) {
        SCOPED_TRACE(c.text);
        setText(c.text);
        EXPECT_EQ(isIncrementStatement(), c.statement);
        // The look ahead must leave the cursor where it was, since the statement is still to be
        // compiled.
        EXPECT_EQ(rest(), c.text);
    }
}

TEST_F(ExpressionLevelTest, BuiltinsAreNamesOfDeclaredUndefinedFunctions)
{
    // Chosen before the calls, because ipset and ipres are not built-ins on the other CPU.
    useCpu(true);
    function("ipset", kTypeVoid);
    function("ipres", kTypeVoid);
    function("BIT", kTypeUnsigned);
    compile("ipset(2)");
    compile("ipres()");
    EXPECT_TRUE(hasLine("ipset 2"));
    EXPECT_TRUE(hasLine("ipres"));
    EXPECT_EQ(messages(), Strings{});
    // An argument of 2 passed above; 4 is refused with a message.
    compile("ipset(4)");
    EXPECT_EQ(messages(), Strings{numbered(794)});

    setText("BIT(");
    // A match consumes the name and leaves the cursor at the parenthesis.
    EXPECT_EQ(builtinOperandCode(), static_cast<uint32_t>(kBuiltinBit));
    EXPECT_EQ(rest(), "(");
    // Once the program defines the function, the name is an ordinary call.
    place(lookupSymbol("BIT", 0, gGlobalSymbols), 0x5000);
    setText("BIT(");
    // Without a match the code is 0 and the cursor does not move, so the name can still be read as
    // an ordinary one.
    EXPECT_EQ(builtinOperandCode(), 0u);
    EXPECT_EQ(rest(), "BIT(");
    // The interrupt built-ins exist on the maker's CPU only.
    useCpu(false);
    setText("ipres()");
    EXPECT_EQ(builtinOperandCode(), 0u);
}

TEST_F(ExpressionLevelTest, CofuncMaxInstanceIsTheInstanceCount)
{
    function("CofuncMaxInstance");
    symbol* c = function("worker");
    // The instance count sits in the flags from bit 7 up, so this sets a count of 3.
    c->flags |= 3 << 7;
    function("plain");
    object op = compile("CofuncMaxInstance(worker)");
    EXPECT_EQ(op.location, kLocConstant);
    EXPECT_EQ(op.type, kTypeInt);
    EXPECT_EQ(op.value, 3);
    EXPECT_EQ(messages(), Strings{});
    op = compile("CofuncMaxInstance(plain)");
    EXPECT_EQ(messages(), Strings{numbered(2016)});
    // The function has a count of 0, so no constant can be given; after the message the operand is
    // in the primary register.
    EXPECT_EQ(op.location, kLocPrimary);
}

TEST_F(ExpressionLevelTest, AnIndexedCofunctionsIndexLiesOutOfLine)
{
    symbol* c = function("co");
    c->flags |= 2 << 7;
    // Set by hand so that the label names are known: the counter goes up to 0x12 and appears as
    // four hex digits, 0012.
    gCofifCounter = 0x11;
    compile("co[1]");
    const Strings all = lines();
    ASSERT_GE(all.size(), 2u);
    // The emitted code starts with a jump, so that the normal path passes over the index. The
    // index code ends with its own jump to the second label.
    EXPECT_EQ(all.front().rfind("jp ", 0), 0u);
    EXPECT_EQ(all.back(), "jp cofif_0012_2");
    EXPECT_EQ(gCofifCounter, 0x12);
    const QnFixupRec* first = labelRecordOf("cofif_0012_1");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->defined);
    EXPECT_EQ(messages(), Strings{});

    // With two instances the index is required. With one instance, below, it is an index that is
    // refused.
    compile("co");
    EXPECT_EQ(messages(), Strings{numbered(2018)});
    clearMessages();
    symbol* single = function("one");
    single->flags |= 1 << 7;
    compile("one[0]");
    EXPECT_EQ(messages(), Strings{numbered(2017)});
}

}  // namespace
