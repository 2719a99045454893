// Macro expansion: invocations, arguments, stringising, pasting, the
// recursion guard, joined literals, positions and the errors of expansion.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/project/ide_settings.h"
#include "compcore/base/exceptions.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/directives.h"
#include "compcore/input/macro_reader.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Checks the text that the parsers receive after macro replacement, together with the source
// position of its characters and the messages raised on the way. Most tests feed some "#define"
// lines and one line of text through expand and compare the single line that comes out; those that
// need positions go line by line with nextLine and then ask positionAt. Expansion marks running
// macros in the global gActiveMacros slots, so many cases also check that nothing stays marked
// afterwards. Definitions live in gMacroTable and outlast a setLines call, which is why tables of
// cases clear it between entries.
class MacroExpansionTest : public InputTest {
protected:
    static std::string formatted(unsigned number, int argument)
    {
        char buffer[512];
        formatNumberedText(buffer, sizeof buffer, number, argument);
        return buffer;
    }
    static std::string formatted(unsigned number, const char* argument)
    {
        char buffer[512];
        formatNumberedText(buffer, sizeof buffer, number, argument);
        return buffer;
    }
    // The defines, then the line: the text the parsers see.
    static std::string expand(const std::vector<std::string>& defines, const std::string& line)
    {
        // The definitions are read as ordinary source lines ahead of the tested one, so that line
        // has the number defines.size() + 1 in messages.
        std::vector<std::string> lines = defines;
        lines.push_back(line);
        setLines(lines);
        const std::vector<std::string> passed = readAll();
        // Exactly one line should come through. Otherwise the answer is a marker such as "<0
        // lines>", which cannot pass for an expansion and shows the count in the failure.
        return passed.size() == 1 ? passed[0] : "<" + std::to_string(passed.size()) + " lines>";
    }
    // Reads the next line the parsers see.
    static std::string nextLine()
    {
        // Directive lines are consumed on the way: with a "#define" first, one call already
        // answers the text line behind it.
        readLogicalLine();
        processDirectives();
        return rest();
    }
    // Line and column of the character at the offset in the expanded line.
    static std::pair<int, int> positionAt(size_t offset)
    {
        // The offset counts from 0 in the expanded text, while the line and column answered count
        // from 1 in the source. The cursor stays where it was put; a following nextLine reads a
        // new line all the same.
        gSourceCursor = gLineStart + offset;
        return {currentSourceLine(), currentSourceColumn()};
    }
    static bool noSlotInUse()
    {
        // Checks the slots themselves as well as the two counters, so a macro left marked is found
        // even when the counters are back at zero.
        for (int slot = 1; slot < kActiveMacroSlots; ++slot)
            if (gActiveMacros[slot])
                return false;
        return gHighestActiveSlot == 0 && gMacroDepth == 0;
    }
};

TEST_F(MacroExpansionTest, InvocationsAreReplacedAndRescanned)
{
    // The less obvious cases: P becomes Q and then P again, where the recursion guard stops it. A
    // comma inside nested parentheses or a literal separates no arguments, so ADD(f(1, 2), 3) has
    // two. Operands of ## are pasted as written, so CAT(X,Y) gives XY although X is 1, and the
    // pasted name is then looked up itself, as XY giving "done" shows. A function-like name with
    // no parenthesis after it stays as it is.
    struct Case {
        std::vector<std::string> defines;
        std::string line;
        std::string expanded;
    };
    const std::vector<std::string> f = {"#define F(x) x"};
    const Case cases[] = {
        {{"#define A A+1"}, "A", "A+1"},
        {{"#define P Q", "#define Q P"}, "P Q", "P Q"},
        {f, "F(F(1))", "1"},
        {f, "F (1)", "1"},
        {f, "F", "F"},
        {f, "F + F", "F + F"},
        {{"#define F(x) x", "#define ONE 1"}, "F(ONE)", "1"},
        {{"#define F(x) x", "#define G F"}, "G(2);", "2;"},
        // G's exit mark, read before F's parenthesis inside an argument, is kept.
        {{"#define ID(x) x", "#define G F", "#define F(x) <x>"}, "ID(G(1)) G(2)", "<1> <2>"},
        {{"#define ADD(a, b) a + b"}, "ADD(f(1, 2), 3)", "f(1, 2) + 3"},
        {{"#define ADD(a, b) a + b"}, "ADD( \"x,y\" , ',' )", "\"x,y\" + ','"},
        {{"#define CAT(a,b) a##b", "#define X 1"}, "CAT(X,Y)", "XY"},
        {{"#define CAT(a,b) a ## b", "#define XY done"}, "CAT(X, Y)", "done"},
        {{"#define JOIN pre ## fix"}, "JOIN", "prefix"},
        {{"#define STR(x) #x"}, "STR(a \"b\" c)", "\"a \\\"b\\\" c\""},
        {{"#define STR(x) # x"}, "STR('\\n')", "\"'\\\\n'\""},
        {{"#define M() 1"}, "M()", "1"},
        {{"#define M() 1"}, "M( )", "1"},
        {{"#define x1E no"}, "0x1E", "0x1E"},
        {{"#define E5 five"}, "1E5", "1five"},
        {{"#define A 1"}, "\"A\" 'A' A", "\"A\" 'A' 1"},
        {{"#define A 1"}, "AA A_ _A A", "AA A_ _A 1"},
        {{}, "\"ab\" \"cd\"", "\"abcd\""},
        {{}, "\"a\\\"\"  \"b\" x \"c\"", "\"a\\\"b\" x \"c\""},
        {{"#define S \"cd\""}, "\"ab\" S", "\"abcd\""},
        {{"#define TWICE(a) a a", "#define N 7"}, "TWICE(N)", "7 7"},
    };
    for (const Case& c : cases) {
        // Several cases define the same name with different bodies, and without this the first
        // body would stay.
        gMacroTable.clear();
        EXPECT_EQ(expand(c.defines, c.line), c.expanded) << c.line;
        EXPECT_TRUE(noSlotInUse()) << c.line;
    }
    EXPECT_TRUE(listed().empty());
}

TEST_F(MacroExpansionTest, CIdiomsExpandAsCProgrammersExpect)
{
    struct Case {
        std::vector<std::string> defines;
        std::string line;
        std::string expanded;
    };
    // Replacements get a blank where they would otherwise fuse with their neighbour: ID(a)ID(b)
    // must not become the name ab, nor -ERR the decrement in --1. Where no such token can arise,
    // as in ID(x)+y, no blank is added.
    const std::vector<std::string> id = {"#define ID(x) x"};
    const std::vector<std::string> str = {"#define s(x) #x"};
    // XCAT exists to have its arguments expanded before the paste. XCAT(f, N) first becomes
    // CAT(f,1), then f1, and f1 is a macro that gives ok. In the case with AB the pasted name is
    // the macro still being expanded, so it stays AB.
    const std::vector<std::string> paste = {"#define CAT(a,b) a##b", "#define XCAT(a,b) CAT(a,b)", "#define N 1",
                                            "#define f1 ok", "#define ID(x) x"};
    const Case cases[] = {
        // A body right after the parameter list.
        {{"#define MAX(a,b)((a)>(b)?(a):(b))"}, "MAX(1,2)", "((1)>(2)?(1):(2))"},
        {{"#define NEG(x)-(x)"}, "NEG(3)", "-(3)"},
        {{"#define FUNC_LIKE(a)( a )"}, "FUNC_LIKE(1)", "( 1 )"},
        // A directive after a comment.
        {{"/* c */ #define A 1"}, "A", "1"},
        // A replacement never joins the text beside it into one token.
        {id, "ID(a)ID(b)", "a b"},
        {{"#define f(x) x"}, "f(0)x1", "0 x1"},
        {{"#define ONE() 1"}, "ONE()ONE()", "1 1"},
        {{"#define ERR -1"}, "-ERR", "- -1"},
        {{"#define E"}, "-E-", "- -"},
        {{"#define N(x) -x"}, "N(-1)", "- -1"},
        {{"#define F(a,b,c) [a|b|c]"}, "F(,,)", "[| |]"},
        {{"#define ID(x) x", "#define P +"}, "ID(+)P", "+ +"},
        {id, "ID(a)(b) ID(x)+y", "a(b) x+y"},
        {{"#define V 2", "#define ID(x) x"}, "V.5 ID(V).5", "2 .5 2 .5"},
        // A name pasted from an argument that was expanded first is one new
        // name, expanded again; the macro whose expansion made it still is not.
        {paste, "XCAT(f, N)", "ok"},
        {paste, "XCAT(XCAT(f, N), x) XCAT(N, f) XCAT(x, ID(1))", "okx 1f x1"},
        {{"#define CAT(a,b) a##b", "#define XG(x) CAT(x,_t)", "#define T int"}, "XG(T) x", "int_t x"},
        {{"#define CAT(a,b) a##b", "#define AB CAT(A,B)"}, "AB", "AB"},
        // A name that ends in a digit before "." is no number.
        {{"#define F(n) v##n", "#define str(s) #s", "#define xstr(s) str(s)"}, "xstr(F(2).h)", R"("v2.h")"},
        {{"#define F(n) v##n"}, "F(2).h F(3)", "v2.h v3"},
        // Joining string literals passes character literals over whole.
        {{}, R"(p = c == '"' ? "" : "x";)", R"(p = c == '"' ? "" : "x";)"},
        {{}, R"(f('"', " ", "x"))", R"(f('"', " ", "x"))"},
        {{}, R"('"' "a" "b")", R"('"' "ab")"},
        // Stringising escapes the quotes and backslashes of literals pairwise.
        {str, R"(s("a\"b\n"))", R"("\"a\\\"b\\n\"")"},
        {str, R"(s(printf("say \"hi\"\n");))", R"("printf(\"say \\\"hi\\\"\\n\");")"},
        {str, R"(s(p == "it's" || c == '\n'))", R"("p == \"it's\" || c == '\\n'")"},
        {str, R"(s('"'))", R"("'\"'")"},
        {str, R"(s(a\b "\\"))", R"("a\b \"\\\\\"")"},
    };
    for (const Case& c : cases) {
        gMacroTable.clear();
        EXPECT_EQ(expand(c.defines, c.line), c.expanded) << c.line;
        EXPECT_TRUE(noSlotInUse()) << c.line;
    }
    // Comparing with an empty vector, rather than asking for emptiness, makes a failure print the
    // unexpected messages.
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

// XSTR expands its argument before STR turns it into a string, so the blanks that expansion puts
// between tokens must be told apart from those in the source. MAJOR.MINOR gives "2.5", while MAJOR
// DOT MINOR keeps its written blanks and gives "2 . 5". A run of written blanks, or a comment,
// counts as one blank, and blanks at either end of the argument are dropped. STR used directly
// sees the unexpanded names.
TEST_F(MacroExpansionTest, AStringisedArgumentHasTheSpacingOfCAndNoneTheExpansionInserted)
{
    // Each expected text is what gcc's preprocessor gives for the line.
    const std::vector<std::string> defines = {
        "#define XSTR(x) STR(x)", "#define STR(x) #x",      "#define MAJOR 2",         "#define MINOR 5",
        "#define N 2",            "#define EMPTY",          "#define ID(x) x",         "#define ERR -1",
        "#define NEG(x) -x",      "#define CAT(a,b) a##b",  "#define XCAT(a,b) CAT(a,b)", "#define F(n) v##n",
        "#define P +",            "#define DOT .",          "#define HALF 0.5",        "#define ADD a + b",
        "#define TIGHT a+b",      "#define WIDE a   +   b", "#define NAME version",
    };
    // The raw strings carry the delimiter c because a text such as "f( x )" contains a parenthesis
    // followed by a quote, which would end a plain raw string early.
    const struct {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"XSTR(MAJOR.MINOR)", R"c("2.5")c"},
        {"XSTR(N.h)", R"c("2.h")c"},
        {"XSTR(N . h)", R"c("2 . h")c"},
        {"XSTR(N .h)", R"c("2 .h")c"},
        {"XSTR(N. h)", R"c("2. h")c"},
        {"XSTR(MAJOR.MINOR.N)", R"c("2.5.2")c"},
        {"XSTR(v MAJOR.MINOR)", R"c("v 2.5")c"},
        {"XSTR(NAME.MAJOR)", R"c("version.2")c"},
        {"XSTR(x.N)", R"c("x.2")c"},
        {"XSTR(HALF.N)", R"c("0.5.2")c"},
        {"XSTR(ID(N).N)", R"c("2.2")c"},
        {"XSTR(ID(N)N)", R"c("22")c"},
        {"XSTR(N ID(N))", R"c("2 2")c"},
        {"XSTR(-ERR)", R"c("--1")c"},
        {"XSTR(- ERR)", R"c("- -1")c"},
        {"XSTR(NEG(-1))", R"c("--1")c"},
        {"XSTR(ID(a)ID(b))", R"c("ab")c"},
        {"XSTR(ID(a) ID(b))", R"c("a b")c"},
        {"XSTR(a EMPTY b)", R"c("a b")c"},
        {"XSTR(a EMPTY)", R"c("a")c"},
        {"XSTR(EMPTY a)", R"c("a")c"},
        {"XSTR(a   b)", R"c("a b")c"},
        {"XSTR( a )", R"c("a")c"},
        {"XSTR(ID( x ))", R"c("x")c"},
        {"XSTR(f( x ))", R"c("f( x )")c"},
        {"XSTR(+P)", R"c("++")c"},
        {"XSTR(P+)", R"c("++")c"},
        {"XSTR(P P)", R"c("+ +")c"},
        {"XSTR(N+N)", R"c("2+2")c"},
        {"XSTR(N+ +N)", R"c("2+ +2")c"},
        {"XSTR(MAJOR DOT MINOR)", R"c("2 . 5")c"},
        {"XSTR(N DOT N)", R"c("2 . 2")c"},
        {"XSTR(XCAT(MAJOR,MINOR))", R"c("25")c"},
        {"XSTR(CAT(MAJOR,MINOR))", R"c("MAJORMINOR")c"},
        {"XSTR(XCAT(v,MAJOR).MINOR)", R"c("v2.5")c"},
        {"XSTR(CAT(x,N).N)", R"c("xN.2")c"},
        {"XSTR(F(2).h)", R"c("v2.h")c"},
        {"XSTR(ADD)", R"c("a + b")c"},
        {"XSTR(TIGHT)", R"c("a+b")c"},
        {"XSTR(WIDE)", R"c("a + b")c"},
        {R"c(XSTR("a b"  N))c", R"c("\"a b\" 2")c"},
        {R"c(XSTR(N"x"))c", R"c("2\"x\"")c"},
        {"XSTR('N'N)", R"c("'N'2")c"},
        {"XSTR(a/**/b)", R"c("a b")c"},
        {"XSTR(a/* c */ b)", R"c("a b")c"},
        {"STR(MAJOR.MINOR)", R"c("MAJOR.MINOR")c"},
        {"STR(  a   b  )", R"c("a b")c"},
    };
    for (const auto& c : cases) {
        gMacroTable.clear();
        EXPECT_EQ(expand(defines, c.line), c.expanded) << c.line;
    }
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(MacroExpansionTest, TheSeparatorsReachTheParsersAsBlanks)
{
    // Outside a string the parsers still see the tokens apart.
    EXPECT_EQ(expand({"#define MAJOR 2", "#define MINOR 5"}, "MAJOR.MINOR"), "2 . 5");
    // Without the blank the parsers would read a decrement here, and the single name ab in the
    // line below.
    EXPECT_EQ(expand({"#define ERR -1"}, "-ERR"), "- -1");
    EXPECT_EQ(expand({"#define ID(x) x"}, "ID(a)ID(b)"), "a b");
}

TEST_F(MacroExpansionTest, TheBlankBetweenAReplacementAndItsNeighbourHasTheNamesPosition)
{
    // The minus stands in column 5 and ERR in columns 6 to 8. The inserted blank and "-1" together
    // are as long as ERR, so the semicolon at offset 8 is again in column 9.
    setLines({"#define ERR -1", "x = -ERR;"});
    ASSERT_EQ(nextLine(), "x = - -1;");
    EXPECT_EQ(positionAt(4), std::make_pair(2, 5));   // the minus of the line
    EXPECT_EQ(positionAt(5), std::make_pair(2, 6));   // the blank: ERR's position
    EXPECT_EQ(positionAt(6), std::make_pair(2, 6));
    EXPECT_EQ(positionAt(8), std::make_pair(2, 9));
}

TEST_F(MacroExpansionTest, ExpansionMessagesPointAtTheNameOrTheQuote)
{
    setLines({"#define F() 1", "#define G(a,b) a", "   x F(1) y", "   b = \"abc", "  G(1,", "  2,3) z"});
    readAll();
    const std::vector<Listed> entries = listed();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(messageOf(entries[0]), text(536));
    EXPECT_EQ(std::make_pair(entries[0].line, entries[0].column), std::make_pair(3, 6));
    EXPECT_EQ(messageOf(entries[1]), formatted(492, "\""));
    EXPECT_EQ(std::make_pair(entries[1].line, entries[1].column), std::make_pair(4, 8));
    EXPECT_EQ(messageOf(entries[2]), text(536));
    EXPECT_EQ(std::make_pair(entries[2].line, entries[2].column), std::make_pair(5, 3));
}

TEST_F(MacroExpansionTest, ArgumentListsLeftOpenOrLiteralsLeftOpenInThemAreReported)
{
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> passed;
        // Each message as number, line, column.
        std::vector<std::array<int, 3>> messages;
    };
    const std::string f = "#define f(x) [x]";
    const std::string f2 = "#define F(a,b) [a|b]";
    // An unclosed literal hides the comma and parenthesis behind it up to the end of its line. In
    // F("abc, 1) the call therefore stays open and takes in the lines after it to the end of the
    // input: nothing is passed, and there is one message for the quote and one for the name. In
    // the case ending in "y, 2) z" the next line supplies the comma and the parenthesis, so the
    // call completes and only the quote is reported. Text before an open call, such as "keep me ",
    // still goes through.
    const Case cases[] = {
        {{f, "keep me f(1"}, {"keep me "}, {{536, 2, 9}}},
        {{f, "y f(1,"}, {"y "}, {{536, 2, 3}}},
        {{f, "y f(1,", ""}, {"y "}, {{536, 2, 3}}},
        // A literal ends with its line; the arguments go on in the next ones.
        {{f2, "F(\"abc, 1)", "a;", "b;", "c;"}, {}, {{492, 2, 3}, {536, 2, 1}}},
        {{f2, "F(\"x,", "y\", 2)"}, {}, {{492, 2, 3}, {492, 3, 2}, {536, 2, 1}}},
        {{f2, "F(\"x,", "y, 2) z"}, {"[\"x, y|2] z"}, {{492, 2, 3}}},
        {{"#define F(x) [x]", "F(don't)", "x = 1;", "y = ')';"}, {}, {{492, 2, 6}, {536, 2, 1}}},
    };
    for (const Case& c : cases) {
        // Runs the fixture's own set-up and tear-down around each case, so that macros, messages
        // and open input of one case do not reach the next.
        SetUp();
        setLines(c.lines);
        EXPECT_EQ(readAll(), c.passed) << c.lines[1];
        std::vector<std::array<int, 3>> seen;
        for (const Listed& entry : listed()) {
            const std::string message = messageOf(entry);
            // Stays 0 for a message of another kind, which matches no expected entry and so fails
            // the comparison.
            int number = 0;
            if (message == text(536))
                number = 536;
            else if (message == formatted(492, "\"") || message == formatted(492, "'"))
                number = 492;
            seen.push_back({number, entry.line, entry.column});
        }
        EXPECT_EQ(seen, c.messages) << c.lines[1];
        EXPECT_TRUE(noSlotInUse()) << c.lines[1];
        TearDown();
    }
}

TEST_F(MacroExpansionTest, WrongInvocationsVanishWithTheirError)
{
    // Only the invocation disappears; the blanks on both sides of M(1) remain, hence two in a row.
    EXPECT_EQ(expand({"#define M() 1"}, "x M(1) y"), "x  y");
    EXPECT_EQ(expand({"#define F(a,b) a"}, "F(1)z"), "z");
    std::string many = "F(";
    for (int i = 0; i < 33; ++i)
        many += i ? ",1" : "1";
    many += ")";
    std::string params = "#define F(";
    for (int i = 0; i < 32; ++i)
        params += (i ? ",p" : "p") + std::to_string(i);
    params += ") p31";
    // F still has the two parameters of the call above, and a redefinition would not replace it.
    gMacroTable.clear();
    // Too many arguments for the limit are treated differently from a wrong count: the 33rd brings
    // message 535, but the call still expands, and p31 gives its argument 1.
    EXPECT_EQ(expand({params}, many + " end"), "1 end");
    EXPECT_EQ(messages(), (std::vector<std::string>{text(536), text(536), text(535)}));
}

TEST_F(MacroExpansionTest, AtMost127DifferentMacrosExpandInOneLine)
{
    std::vector<std::string> defines;
    std::string line;
    // The macros stand side by side and are not nested, so the limit counts the different macros
    // used in a line, not the depth. M0 to M126 take the 127 places; M127 finds none and leaves
    // just its semicolon.
    for (int i = 0; i < 128; ++i) {
        defines.push_back("#define M" + std::to_string(i) + " " + std::to_string(i % 10));
        line += "M" + std::to_string(i) + ";";
    }
    std::string expected;
    for (int i = 0; i < 127; ++i)
        expected += std::to_string(i % 10) + ";";
    expected += ";";   // the 128th vanishes
    EXPECT_EQ(expand(defines, line), expected);
    EXPECT_EQ(messages(), std::vector<std::string>{formatted(539, 127)});
    // The slots are free again on the next line.
    setLines({"M127"});
    // The body of M127 is 127 % 10, so 7 shows that the definition itself was sound and the line
    // alone had run out of slots.
    EXPECT_EQ(readAll(), std::vector<std::string>{"7"});
}

TEST_F(MacroExpansionTest, UnclosedLiteralsAreErrorsInCText)
{
    // Of the three lines this one brings the message. An open quote after "asm", or in source mode
    // 0, passes silently, since an apostrophe can belong to a register name there.
    EXPECT_EQ(expand({}, "x = \"abc"), "x = \"abc");
    EXPECT_EQ(expand({}, "asm ld a,'"), "asm ld a,'");
    gSourceMode = 0;
    EXPECT_EQ(expand({}, "ld a,\"x"), "ld a,\"x");
    EXPECT_EQ(messages(), std::vector<std::string>{formatted(492, "\"")});
}

TEST_F(MacroExpansionTest, AStringContinuedOnTheNextLineIsSaidAndPassedOver)
{
    // The rest of the line is read: the call ends where it was written.
    setLines({"f(\"a\"", "\"b\" \"x\\\"y\");", "\"c\";"});
    std::vector<std::string> lines = readAll();
    ASSERT_EQ(lines.size(), 3u);
    // The text passed over may leave blanks in front, and their number is not part of what is
    // tested.
    lines[1].erase(0, lines[1].find_first_not_of(' '));
    EXPECT_EQ(lines, (std::vector<std::string>{"f(\"a\"", ");", "\"c\";"}));
    const std::vector<Listed> entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(messageOf(entries[0]), text(3043));
    EXPECT_EQ(entries[0].line, 2);
}

TEST_F(MacroExpansionTest, ArgumentsContinueOnTheNextLine)
{
    setLines({"#define F(a,b) a+b", "  F(1,", "  2) + z", "next"});
    ASSERT_EQ(nextLine(), "1+2 + z");
    const size_t z = std::string(gLineStart).find('z');
    EXPECT_EQ(positionAt(0), std::make_pair(2, 3));   // produced: the macro name's position
    EXPECT_EQ(positionAt(z), std::make_pair(3, 8));   // the text after it keeps its own
    EXPECT_EQ(positionAt(z - 2), std::make_pair(3, 6));
    // The line taken in for the arguments is used up and is not delivered a second time.
    EXPECT_EQ(nextLine(), "next");
}

TEST_F(MacroExpansionTest, AFunctionLikeNameAtTheLineEndLeavesTheNextLineAlone)
{
    // The search for a parenthesis may look past the line end. After "a F" it meets a directive,
    // so F stays a name and the definition of G still takes effect. After "G F" it meets "(3)",
    // which completes the call F(3), and the line becomes "2 3".
    setLines({"#define F(x) x", "a F", "", "#define G 2", "G F", "(3)"});
    EXPECT_EQ(readAll(), (std::vector<std::string>{"a F", "2 3"}));
    EXPECT_TRUE(listed().empty());
}

TEST_F(MacroExpansionTest, ExpandedTextPointsAtTheMacroName)
{
    setLines({"#define BAD @", "#define WRAP(x) [x]", "ab BAD;", "  WRAP(BAD) cd"});
    ASSERT_EQ(nextLine(), "ab @;");
    EXPECT_EQ(positionAt(0), std::make_pair(3, 1));
    EXPECT_EQ(positionAt(3), std::make_pair(3, 4));
    EXPECT_EQ(positionAt(4), std::make_pair(3, 7));
    // A parser that stumbles over the @ reports at the cursor, and the message lands on BAD in
    // column 4, where the user can find the cause.
    gSourceCursor = gLineStart + 3;
    reportErrorAtCursor("%s", "bad token");
    const std::vector<Listed> entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].line, 3);
    EXPECT_EQ(entries[0].column, 4);

    // Nested expansions keep the position of the outermost name.
    ASSERT_EQ(nextLine(), "[@] cd");
    // The @ comes from BAD in column 8, but it is placed at WRAP in column 3, whose call produced
    // the whole text.
    EXPECT_EQ(positionAt(1), std::make_pair(4, 3));
    EXPECT_EQ(positionAt(4), std::make_pair(4, 13));
}

TEST_F(MacroExpansionTest, JoinedLiteralsKeepThePositionsOfWhatFollows)
{
    // Joining drops the closing quote in column 8, the blanks in 9 to 11 and the opening quote in
    // 12. Offsets 6 and 7 are therefore neighbours in the text but columns 7 and 13 in the source.
    setLines({"s = \"ab\"   \"cd\"; x"});
    ASSERT_EQ(nextLine(), "s = \"abcd\"; x");
    EXPECT_EQ(positionAt(6), std::make_pair(1, 7));    // b
    EXPECT_EQ(positionAt(7), std::make_pair(1, 13));   // c
    EXPECT_EQ(positionAt(9), std::make_pair(1, 15));   // the closing quote of "cd"
    EXPECT_EQ(positionAt(12), std::make_pair(1, 18));  // x
}

TEST_F(MacroExpansionTest, AConditionNeverReadsTheNextLineForAnInvocation)
{
    // In ordinary text F would find its parenthesis on the next line. A condition ends with its
    // own line, so F is evaluated as a bare name, the group is skipped together with "(0)", and
    // reading goes on after "#endif".
    setLines({"#define F(x) 1", "#if F", "(0)", "#endif", "after"});
    EXPECT_EQ(readAll(), std::vector<std::string>{"after"});
    // F stays a name, which no declaration gives a value.
    char undeclared[kDiagnosticTextSize];
    formatNumberedText(undeclared, sizeof undeclared, 2267, "F", "F", "F");
    EXPECT_EQ(messages(), std::vector<std::string>{undeclared});
}

TEST_F(MacroExpansionTest, DirectivesExpandOnlyTheirRest)
{
    setLines({"#define NAME lib", "#use NAME", "x"});
    EXPECT_EQ(readAll(), std::vector<std::string>{"x"});
    // The expanded name reaches useLibrary (no library directory here: 2002).
    char expected[256];
    // The message text serves as the format and takes the library name and the directory file. The
    // name comes back in upper case, so lib from the macro is expected as LIB.
    std::snprintf(expected, sizeof expected, text(2002).c_str(), "LIB", gLibDirFile);
    EXPECT_EQ(messages(), std::vector<std::string>{expected});
}

}  // namespace

namespace {

using PasteTest = MacroExpansionTest;

// A paste beside an empty argument: the pasted token stays apart from the
// body's text after it and before it, as C keeps tokens apart. Each
// expected text is what gcc's preprocessor gives for the line.
TEST_F(PasteTest, APastedTokenStaysApartFromTheTextAroundIt)
{
    // An empty argument leaves the other operand of ## alone, and that remainder must not fuse
    // with what follows. In Q(,+)3 the paste gives +, the body adds its own +, and a blank keeps
    // them from reading as an increment: "+ +3". In Q(,)3 the paste gives nothing, so just the
    // body's + remains. PL(+) is the opposite case: both operands are present and the paste is
    // meant to make ++.
    const std::vector<std::string> defines = {
        "#define Q(A, B) A ## B+",      "#define R(A, B) -B ## A",     "#define CAT(a, b) a ## b",
        "#define CAT3(a, b, c) a ## b ## c", "#define PL(a) a ## +",   "#define MID(a, b) <a ## b>",
        "#define E2(a, b) a ## b a",    "#define NEG(a) -a ## 1",
    };
    // Both sides are covered: MID checks the body's text before and after the paste, while the CAT
    // cases check the text of the line around the call, including two calls side by side.
    const struct {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"60 Q(+,)3", "60 + +3"},  {"60 Q(,+)3", "60 + +3"},  {"60 Q(,)3", "60 +3"},
        {"R(,-)1", "- -1"},        {"R(-,)1", "- -1"},        {"-CAT(,-)1", "- -1"},
        {"-CAT(-,)1", "- -1"},     {"CAT(-,)-1", "- -1"},     {"CAT(,-)-1", "- -1"},
        {"CAT3(+,,)+", "+ +"},     {"CAT3(,,+)+", "+ +"},     {"CAT3(,+,)+", "+ +"},
        {"PL(+)1", "++1"},         {"PL()1", "+1"},           {"MID(<,)", "< <>"},
        {"MID(,>)", "<> >"},       {"E2(-,)-", "- - -"},      {"-NEG()", "- -1"},
        {"x CAT(,y)z", "x y z"},   {"x CAT(y,)z", "x y z"},   {"CAT(a,)CAT(,b)", "a b"},
    };
    for (const auto& c : cases) {
        gMacroTable.clear();
        EXPECT_EQ(expand(defines, c.line), c.expanded) << c.line;
        EXPECT_TRUE(noSlotInUse()) << c.line;
    }
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

}  // namespace
