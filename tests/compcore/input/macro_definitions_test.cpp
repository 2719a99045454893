// Macro definitions: "#define" with its parameter encoding and its errors,
// redefinition and "#undef", the predefined and the position macros.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/target_cpu.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/define_directive.h"
#include "compcore/input/predefined_macros.h"
#include "platform/services/shell_settings.h"

#include <regex>

namespace {

// Drives macro definitions through three entrances: "#define" and "#undef" lines fed by setLines
// and read by readAll, direct calls of defineMacro, setMacro and undefineMacro, and the functions
// that set predefined and position macros. Afterwards the stored result is looked up in
// gMacroTable and the message list is compared with the expected texts. The table, the message
// list and the compile flags are global, so a test that runs several cases clears what the
// previous case left, and TearDown puts the flags back before the base fixture finishes.
class MacroDefinitionTest : public InputTest {
protected:
    // Gives the next test the same start whatever this one set. The resting value of
    // gIncludeBiosInImage is 1, not 0 like the other flags here.
    void TearDown() override
    {
        gCompileWithBios = 0;
        gCompileToFile = 0;
        gProgramRunKind = 0;
        gIncludeBiosInImage = 1;
        gCompileFileName[0] = 0;
        InputTest::TearDown();
    }
    // Builds the expected message from its number with the formatter of the program, so the tests
    // pin the number and the argument but not the wording.
    static std::string formatted(unsigned number, const char* argument)
    {
        char buffer[512];
        formatNumberedText(buffer, sizeof buffer, number, argument);
        return buffer;
    }
    // A char argument is promoted to int and lands here: formatted(2108, '-') passes the
    // character, not a string.
    static std::string formatted(unsigned number, int argument)
    {
        char buffer[512];
        formatNumberedText(buffer, sizeof buffer, number, argument);
        return buffer;
    }
    // A missing macro has a null body, from which no std::string may be built; the marker makes a
    // failed comparison readable instead.
    static std::string body(const char* name)
    {
        const char* text = macroBody(name);
        return text ? text : "<undefined>";
    }
};

TEST_F(MacroDefinitionTest, DefineLinesGiveTheirBodiesCountsAndFlags)
{
    // In a stored body a parameter is its index between two 0x1B characters, so "a+b" with
    // parameters a and b becomes 0x1B 0 0x1B + 0x1B 1 0x1B. The literals are split after "\x1b"
    // because a hex escape takes in the digits that follow it. The count alone does not tell the
    // two forms apart: "F() 1" and "F (x)" both have no parameters, but the blank before the
    // parenthesis makes the second a plain macro whose body is "(x)".
    struct Case {
        const char* line;
        const char* body;
        uint16_t parameters;
        uint8_t functionLike;
    };
    const Case cases[] = {
        {"#define F(a, b) a+b", "\x1b" "0\x1b+\x1b" "1\x1b", 2, 1},
        {"#define F (x)", "(x)", 0, 0},
        {"#define F() 1", "1", 0, 1},
        {"#define F(s) \"s\" 's' s", "\"s\" 's' \x1b" "0\x1b", 1, 1},
        {"#define F(F) 0x1F F", "0x1F \x1b" "0\x1b", 1, 1},
        {"#define F(a,b) ab a_b b##a #a", "ab a_b \x1b" "1\x1b##\x1b" "0\x1b #\x1b" "0\x1b", 2, 1},
        // After a parameter list the body may follow at once.
        {"#define F(a,b)((a)>(b)?(a):(b))",
         "((\x1b" "0\x1b)>(\x1b" "1\x1b)?(\x1b" "0\x1b):(\x1b" "1\x1b))", 2, 1},
        {"#define F(x)-(x)", "-(\x1b" "0\x1b)", 1, 1},
        {"#define F()+1", "+1", 0, 1},
        {"#define F   spaced body   ", "spaced body", 0, 0},
        {"#define F", "", 0, 0},
    };
    for (const Case& c : cases) {
        // The cases all define F, and a second definition would keep the first body.
        gMacroTable.clear();
        setLines({c.line});
        EXPECT_TRUE(readAll().empty()) << c.line;
        const macroinfo* info = findMacro(gMacroTable, "F");
        ASSERT_NE(info, nullptr) << c.line;
        EXPECT_EQ(std::string(info->body), c.body) << c.line;
        EXPECT_EQ(info->parameterCount, c.parameters) << c.line;
        EXPECT_EQ(info->functionLike, c.functionLike) << c.line;
        EXPECT_EQ(info->activeCount, 0) << c.line;
    }
    EXPECT_TRUE(listed().empty());
}

TEST_F(MacroDefinitionTest, RejectedDefinitionsDefineNothing)
{
    // Builds p0 to p32, which is 33 parameters and one more than the limit of 32 named in message
    // 533.
    std::string many = "#define F(";
    for (int i = 0; i < 33; ++i)
        many += (i ? ",p" : "p") + std::to_string(i);
    many += ") 1";
    struct Case {
        std::string line;
        std::string message;
    };
    const Case cases[] = {
        {many, formatted(533, 32)},
        {"#define F(a, a) a", formatted(491, "a")},
        {"#define F(a, b", text(758)},
        {"#define F(a b) a", text(758)},
        {"#define F-1", formatted(2108, '-')},
        {"#define __LINE__ 1", formatted(490, "__LINE__")},
        {"#define 9", formatted(490, "9")},
    };
    for (const Case& c : cases) {
        clearErrorList();
        gMacroTable.clear();
        // The second line proves the rejection from the user's side: F reaches the parsers
        // unreplaced.
        setLines({c.line, "F"});
        EXPECT_EQ(readAll(), std::vector<std::string>{"F"}) << c.line;
        EXPECT_EQ(macroBody("F"), nullptr) << c.line;
        EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.line;
    }
}

TEST_F(MacroDefinitionTest, AParameterThatIsNoNameIsReportedAndSkipped)
{
    setLines({"#define F(a, 1, b) a b"});
    readAll();
    EXPECT_EQ(messages(), std::vector<std::string>{text(534)});
    const macroinfo* info = findMacro(gMacroTable, "F");
    ASSERT_NE(info, nullptr);
    // The rejected 1 takes no index. b therefore gets index 1 directly after a, and the body
    // refers to it so.
    EXPECT_EQ(info->parameterCount, 2);
    EXPECT_STREQ(info->body, "\x1b" "0\x1b \x1b" "1\x1b");
}

TEST_F(MacroDefinitionTest, ARedefinitionKeepsTheFirstBody)
{
    setLines({"#define A 1", "#define A   1  ", "#define A 2", "#define A(x) 1"});
    readAll();
    EXPECT_EQ(body("A"), "1");
    const std::vector<Listed> entries = listed();
    ASSERT_EQ(entries.size(), 1u);   // the same body is silent; another flag is no difference
    EXPECT_EQ(entries[0].kind, kTrivialWarningKind);
    EXPECT_EQ(entries[0].line, 3);
    EXPECT_EQ(messageOf(entries[0]), formatted(537, "A"));

    // The return value tells whether the name now has the requested body: true for a new name or
    // an equal trimmed body, false when an older, different body stays.
    EXPECT_TRUE(defineMacro("B", "x"));
    EXPECT_TRUE(defineMacro("B", "  x "));
    EXPECT_FALSE(defineMacro("B", "y"));
    EXPECT_EQ(body("B"), "x");
}

TEST_F(MacroDefinitionTest, UndefRemovesButRefusesThePositionMacros)
{
    // Removing a name that was not defined is silent, so the two messages come from the position
    // macros alone.
    setLines({"#define V 1", "#undef V", "#undef NEVER_DEFINED", "#undef __LINE__", "#undef __FILE__"});
    readAll();
    EXPECT_EQ(macroBody("V"), nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{formatted(2139, "__LINE__"), formatted(2139, "__FILE__")}));
    EXPECT_NE(macroBody("__LINE__"), nullptr);

    // A freed slot stays in its chain and the next definition reuses it.
    defineMacro("W", "1");
    undefineMacro("W");
    EXPECT_EQ(macroBody("W"), nullptr);
    // After the removal a different body is accepted, where a live W would have refused it.
    EXPECT_TRUE(defineMacro("W", "2"));
    EXPECT_EQ(body("W"), "2");
}

TEST_F(MacroDefinitionTest, SetMacroReplacesTheBodyOfAnyMacro)
{
    // Unlike defineMacro, setMacro overwrites without a message, whether the new body is longer or
    // shorter, and creates a name that is missing.
    defineMacro("S", "short");
    setMacro("S", "a much longer body than before");
    EXPECT_EQ(body("S"), "a much longer body than before");
    setMacro("S", "x");
    EXPECT_EQ(body("S"), "x");
    setMacro("NEW", "1");
    EXPECT_EQ(body("NEW"), "1");
    EXPECT_TRUE(listed().empty());
}

TEST_F(MacroDefinitionTest, DefineInsideAnAssemblyBlockIsAnErrorButDefines)
{
    gSourceMode = 0;
    setLines({"#define IN_ASM 5"});
    readAll();
    EXPECT_EQ(messages(), std::vector<std::string>{kDefineInAsmText});
    EXPECT_EQ(body("IN_ASM"), "5");
}

TEST_F(MacroDefinitionTest, PredefinedMacrosFollowTheirFlags)
{
    // NO_BIOS is the inverse of gIncludeBiosInImage and DEBUG_RST the inverse of gProgramRunKind,
    // while _TARGETLESS_COMPILE_ follows gCompileToFile directly.
    gCompileWithBios = 1;
    gTargetCpuFlag = 1;
    gIncludeBiosInImage = 1;
    gProgramRunKind = 1;
    gCompileToFile = 0;
    defineMacro("OLD", "1");
    predefineMacros();
    EXPECT_EQ(macroBody("OLD"), nullptr);   // the table was emptied
    const char* const names[] = {"Z180", "KX5", "I8086", "I80186", "I80286", "I80386"};
    for (int value = 0; value < 6; ++value)
        EXPECT_EQ(body(names[value]), std::to_string(value));
    EXPECT_EQ(body("TARGETCPU"), "KX5");
    EXPECT_EQ(body("NO_BIOS"), "0");
    EXPECT_EQ(body("DEBUG_RST"), "0");
    EXPECT_EQ(body("_TARGETLESS_COMPILE_"), "0");
    // TARGETCPU holds a name, not a number: rescanning turns TARGETCPU into KX5 and that into 1,
    // which lets a condition compare it with the CPU names.
    setLines({"TARGETCPU"});
    EXPECT_EQ(readAll(), std::vector<std::string>{"1"});

    gTargetCpuFlag = 0;
    gIncludeBiosInImage = 0;
    gProgramRunKind = 0;
    gCompileToFile = 1;
    predefineMacros();
    EXPECT_EQ(body("TARGETCPU"), "Z180");
    EXPECT_EQ(body("NO_BIOS"), "1");
    EXPECT_EQ(body("DEBUG_RST"), "1");
    EXPECT_EQ(body("_TARGETLESS_COMPILE_"), "1");

    // A flag outside the CPU names leaves TARGETCPU undefined; the Z180 of the call before is gone
    // because the table is emptied first.
    gTargetCpuFlag = 9;
    predefineMacros();
    EXPECT_EQ(macroBody("TARGETCPU"), nullptr);

    // Without the BIOS the macros come back with the saved state: the table stays.
    gCompileWithBios = 0;
    defineMacro("KEPT", "1");
    predefineMacros();
    EXPECT_EQ(body("KEPT"), "1");
}

TEST_F(MacroDefinitionTest, PositionMacros)
{
    // The body is a C string literal, so each backslash of the path is stored doubled and the
    // quotes belong to the body.
    std::snprintf(gCompileFileName, kCompileFileNameSize, "%s", "C:\\SRC\\A.C");
    setPositionMacros(0, 0, 0);
    EXPECT_EQ(body("__FILE__"), "\"C:\\\\SRC\\\\A.C\"");
    EXPECT_TRUE(std::regex_match(body("__DATE__"), std::regex("\"[A-Z][a-z][a-z] [0-9][0-9] [0-9]{4}\"")))
        << body("__DATE__");
    EXPECT_TRUE(std::regex_match(body("__TIME__"), std::regex("\"[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\"")))
        << body("__TIME__");

    gCompileFileName[0] = 0;
    setPositionMacros(0, 0, 0);
    EXPECT_EQ(body("__FILE__"), "\"No name\"");

    // An included file takes the message list's current file; the date stays.
    setMacro("__DATE__", "kept");
    rememberFile("D:\\LIB\\X.LIB");
    EXPECT_EQ(body("__FILE__"), "\"D:\\\\LIB\\\\X.LIB\"");
    EXPECT_EQ(body("__DATE__"), "kept");

    // __LINE__ follows the source line being read: the unremarkable "b" still counts, so the third
    // line gives 3 at both places.
    setLines({"a __LINE__", "b", "c __LINE__ __LINE__"});
    EXPECT_EQ(readAll(), (std::vector<std::string>{"a 1", "b", "c 3 3"}));
}

TEST_F(MacroDefinitionTest, DefinedMacrosSteerConditionalCompilation)
{
    setLines({"#define V 2", "#if V == 2", "taken", "#endif", "#undef V", "#ifdef V", "skipped", "#endif",
              "#ifndef V", "not defined", "#endif"});
    // "#undef" hands the rest of its line (empty here) to the parsers.
    EXPECT_EQ(readAll(), (std::vector<std::string>{"taken", "", "not defined"}));
    EXPECT_TRUE(listed().empty());
}

TEST_F(MacroDefinitionTest, TheHashIsTheClassicShiftAndFold)
{
    EXPECT_EQ(macroHash(""), 0u);
    EXPECT_EQ(macroHash("A"), 65u);
    // A step shifts the sum left by four bits and adds the next character: 65 * 16 + 66 = 1106.
    EXPECT_EQ(macroHash("AB"), 65u * 16 + 66);
    // Long names fold the top nibble back in and keep 28 bits.
    EXPECT_LT(macroHash("A_VERY_LONG_MACRO_NAME_INDEED"), 0x10000000u);
    // Bytes count as signed values.
    EXPECT_EQ(macroHash("\xff"), 0x0FFFFF0Fu);
}

}  // namespace
