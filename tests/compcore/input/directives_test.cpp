// The directive dispatcher and the directive handlers built with it.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/project/ide_settings.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/target_cpu.h"
#include "compcore/input/directives.h"
#include "platform/services/shell_settings.h"

#include <cstdio>

namespace {

// Extends the shared input fixture by putting the compile-mode, BIOS-state and default-function
// globals at known values before each test. They are plain globals, so without this a value set by
// one test would be seen by the next.
class DirectivesTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        gCompileWithBios = 0;
        gCompileToFile = 0;
        gProgramRunKind = 0;
        gBiosLoaded = 0;
        gBiosLoadFailed = 1;
        gBiosStale = 1;
        gDataWaitsUsed = 0;
        gDefaultFunctionFlags[0] = gDefaultFunctionFlags[1] = gDefaultFunctionFlags[2] = 0;
    }
    // Reads the first line the parsers see.
    static std::string firstLine()
    {
        // Reads a single logical line, lets the directives at its front run, and returns the text
        // they left. Unlike readAll, it stops there, so a test can look at the state right behind
        // a directive.
        readLogicalLine();
        processDirectives();
        return rest();
    }
};

TEST_F(DirectivesTest, UndefReturnsAtOnceBehindTheName)
{
    setLines({"#define X 1", "#undef X rest", "later"});
    // The tail of the "#undef" line is handed on with its blank, so "later" is not reached yet.
    ASSERT_EQ(firstLine(), " rest");
    EXPECT_EQ(macroBody("X"), nullptr);
    EXPECT_TRUE(listed().empty());
}

TEST_F(DirectivesTest, UndefWithoutANameReportsTheWordAndReadsOn)
{
    setLines({"#undef +", "later"});
    // "+" is no name, so the word is quoted in the message and reading goes on with the following
    // line.
    EXPECT_EQ(firstLine(), "later");
    EXPECT_EQ(messages(), std::vector<std::string>{"Unexpected word: +"});
}

TEST_F(DirectivesTest, OriginDirectivesBelongToTheMakersCpu)
{
    // Each half names its CPU before the origin lines, because the flag in force when such a line
    // is read decides its fate: with 0 the line comes through as text, with 1 it is consumed.
    setLines({"#pragma Zilog180", "#rcodorg rootcode 0x0 0x0 0x6000", "x"});
    EXPECT_EQ(readAll(), (std::vector<std::string>{"#rcodorg rootcode 0x0 0x0 0x6000", "x"}));
    EXPECT_EQ(gTargetCpuFlag, 0);

    setLines({"#pragma Pallex", "#rcodorg rootcode 0x0 0x0 0x6000", "#wvarorg w 1 2 3", "x"});
    EXPECT_EQ(readAll(), std::vector<std::string>{"x"});
    EXPECT_EQ(gTargetCpuFlag, 1);
    EXPECT_TRUE(listed().empty());
}

TEST_F(DirectivesTest, LinenumSetsTheProgramCounterUntilTheNextLine)
{
    setLines({"#linenum 99"});
    readAll();
    // Reading to the end of input leaves the counter one past the number given: 99 becomes 100.
    EXPECT_EQ(gSourceLineCounters[0], 100);

    // A line that stores no number of its own counts on from there; a file
    // line brings its own number.
    setUnnumberedLines({"#linenum 99", "x"});
    EXPECT_EQ(firstLine(), "x");
    EXPECT_EQ(currentSourceLine(), 101);
    setLines({"#linenum 99", "x"});
    EXPECT_EQ(firstLine(), "x");
    // "x" is the second line set and carries the number 2, which replaces the 101 that counting on
    // from 99 gave above.
    EXPECT_EQ(currentSourceLine(), 2);
}

TEST_F(DirectivesTest, PragmaWords)
{
    struct Case {
        std::string line;
        std::vector<std::string> messages;
        uint8_t dataWaits;
    };
    const Case cases[] = {
        {"#pragma FOO bar", {"unrecognized token 'FOO bar' ignored"}, 0},
        {"#pragma DATAWAITSUSED on", {}, 1},
        {"#pragma DATAWAITSUSED on DATAWAITSUSED off", {}, 0},
        {"#pragma DATAWAITSUSED maybe", {text(3008), "unrecognized token 'maybe' ignored"}, 0},
        {"#pragma Zilog180x", {"unrecognized token 'Zilog180x' ignored"}, 0},
        {"#pragma", {}, 0},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once; running it again for each case puts
        // gDataWaitsUsed back to 0, so the value checked is the case's own doing.
        SetUp();
        setLines({c.line});
        readAll();
        EXPECT_EQ(messages(), c.messages) << c.line;
        EXPECT_EQ(gDataWaitsUsed, c.dataWaits) << c.line;
        for (const Listed& entry : listed())
            EXPECT_EQ(entry.kind, kTrivialWarningKind) << c.line;
        TearDown();
    }
}

TEST_F(DirectivesTest, ALongUnknownPragmaIsShownCut)
{
    setLines({"#pragma " + std::string(300, 'W')});
    readAll();
    const auto texts = messages();
    ASSERT_EQ(texts.size(), 1u);
    // A find result of 0 means the message begins with this text. The exact length of the cut is
    // left open.
    EXPECT_EQ(texts[0].find("unrecognized token 'WWWW"), 0u);
}

TEST_F(DirectivesTest, CompileBiosAndCompileProgram)
{
    gProgramCompileFlag = 1;
    gBiosCompileFlag = 0;
    setLines({"#pragma CompileBIOS", "#pragma CompileProgram"});
    readAll();
    EXPECT_EQ(gProgramCompileFlag, 0);
    EXPECT_EQ(gBiosCompileFlag, 1);
    EXPECT_EQ(gBiosLoaded, 0);   // ignored without the BIOS
    EXPECT_EQ(gBiosStale, 1);

    gCompileWithBios = 1;
    setLines({"#pragma CompileProgram"});
    readAll();
    EXPECT_EQ(gBiosLoaded, 1);
    EXPECT_EQ(gBiosLoadFailed, 0);
    EXPECT_EQ(gBiosStale, 0);

    // With errors counted a target compile leaves the BIOS state alone, a
    // compile to file records the BIOS part as ended all the same.
    gBiosLoaded = 0;
    gBiosLoadFailed = 1;
    gBiosStale = 1;
    gErrorCount = 1;
    setLines({"#pragma CompileProgram"});
    readAll();
    EXPECT_EQ(gBiosLoaded, 0);
    EXPECT_EQ(gBiosStale, 1);
    // The error count is still 1 from the step above, so the different outcome comes from
    // gCompileToFile alone. gBiosLoadFailed stays 1: the BIOS part is recorded as ended, but with
    // its failure kept.
    gCompileToFile = 1;
    setLines({"#pragma CompileProgram"});
    readAll();
    EXPECT_EQ(gBiosLoaded, 1);
    EXPECT_EQ(gBiosLoadFailed, 1);
    EXPECT_EQ(gBiosStale, 0);
}

TEST_F(DirectivesTest, IncludeIsRejected)
{
    setLines({"#include <stdio.h>", "x"});
    EXPECT_EQ(readAll(), std::vector<std::string>{"x"});
    EXPECT_EQ(messages(), std::vector<std::string>{text(2128)});
}

TEST_F(DirectivesTest, MessageDirectives)
{
    setLines({"#error no quotes here", "#warns \"serious one\" tail", "#warnt \"trivial\"",
              "#error \"" + std::string(300, 'e') + "\""});
    readAll();
    const auto entries = listed();
    // Four directives give five entries because the overlong text adds a warning of its own.
    // Without quotes the rest of the line is the message; with quotes it ends at the closing
    // quote, so " tail" is dropped silently.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].kind, kErrorKind);
    EXPECT_EQ(messageOf(entries[0]), "no quotes here");
    EXPECT_EQ(entries[1].kind, kSeriousWarningKind);
    EXPECT_EQ(messageOf(entries[1]), "serious one");
    EXPECT_EQ(entries[2].kind, kTrivialWarningKind);
    EXPECT_EQ(messageOf(entries[2]), "trivial");
    // The long text is cut to 249 characters with warning 455 first; the
    // entry itself keeps what the message list keeps of it.
    EXPECT_EQ(messageOf(entries[3]), text(455));
    EXPECT_EQ(entries[4].kind, kErrorKind);
    EXPECT_EQ(messageOf(entries[4]).find(std::string(100, 'e')), 0u);
}

TEST_F(DirectivesTest, MessageTextIsNeverAFormat)
{
    // Used as a printf format, this text would fetch arguments that were not passed, and "%n"
    // would write through one of them. It has to come out character for character.
    setLines({"#error %s%n%d"});
    readAll();
    EXPECT_EQ(messages(), std::vector<std::string>{"%s%n%d"});
}

TEST_F(DirectivesTest, FatalListsItsTextAndEndsTheCompile)
{
    setLines({"#fatal \"stop\"", "#error after"});
    // The exception leaves readAll before the second line is handled, so "after" is missing from
    // the messages.
    EXPECT_THROW(readAll(), xCCErrOvflo);
    EXPECT_EQ(messages(), std::vector<std::string>{"stop"});
}

TEST_F(DirectivesTest, FunctionAttributeDirectives)
{
    setLines({"#useix", "#step", "#functnum 5"});
    readAll();
    EXPECT_EQ(gDefaultFunctionFlags[1], kFunctionUseIxBit);
    EXPECT_EQ(gDefaultNoUseIx, 0);
    EXPECT_EQ(gDefaultFunctionFlags[0], kFunctionStepBit);
    // "#functnum 5" stores 4, one below the number written.
    EXPECT_EQ(gFunctionCounter, 4);

    setLines({"#nouseix", "#nostep", "#debug"});
    readAll();
    EXPECT_EQ(gDefaultFunctionFlags[1], 0);
    EXPECT_EQ(gDefaultNoUseIx, 1);
    // "#debug" sets the step bit along with its own, so the bit that "#nostep" cleared one line
    // earlier is back. "#nodebug" below clears both.
    EXPECT_EQ(gDefaultFunctionFlags[0], kFunctionDebugBit | kFunctionStepBit);

    setLines({"#nodebug"});
    readAll();
    EXPECT_EQ(gDefaultFunctionFlags[0], 0);

    // Without debugging support "#debug" clears the bits.
    gProgramRunKind = 1;
    // The pointer-check bit shares this byte and is set to show that "#debug" masks out the two
    // debugging bits and leaves the others alone.
    gDefaultFunctionFlags[0] = kFunctionDebugBit | kFunctionStepBit | kFunctionPointerCheckBit;
    setLines({"#debug"});
    readAll();
    EXPECT_EQ(gDefaultFunctionFlags[0], kFunctionPointerCheckBit);
}

TEST_F(DirectivesTest, ObsoleteOriginsWarnAndStillAct)
{
    // Starts at 1 so that the directives' effect, clearing it, can be seen beside their warnings.
    gPassOriginFlag = 1;
    setLines({"#corg 0 0x100", "#dorg 0x200"});
    readAll();
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, kSeriousWarningKind);
    EXPECT_EQ(messageOf(entries[0]), text(2110));
    EXPECT_EQ(messageOf(entries[1]), text(2109));
    EXPECT_EQ(gPassOriginFlag, 0);
}

TEST_F(DirectivesTest, UseNamesALibrary)
{
    // Quotes let a library name contain a blank; an unquoted name ends at the first blank and
    // "rest" is ignored.
    setLines({"#use \"My Lib.lib\"", "#use plain.lib rest", "#used", "x"});
    EXPECT_EQ(readAll(), (std::vector<std::string>{"x"}));
    // No library directory is loaded here: both names reach useLibrary,
    // which reports them upper-cased. "#used" is no directive of any reader.
    char first[256];
    char second[256];
    char third[256];
    std::snprintf(first, sizeof first, text(2002).c_str(), "MY LIB.LIB", gLibDirFile);
    std::snprintf(second, sizeof second, text(2002).c_str(), "PLAIN.LIB", gLibDirFile);
    std::snprintf(third, sizeof third, text(2193).c_str(), "#used");
    EXPECT_EQ(messages(), (std::vector<std::string>{first, second, third}));
}

TEST_F(DirectivesTest, UnknownDirectivesReachTheFrontEnd)
{
    setLines({"#asm", "# interleave"});
    // Both lines pass through without a message, unlike "#used" above, and the blank behind the
    // '#' is gone from the second.
    EXPECT_EQ(readAll(), (std::vector<std::string>{"#asm", "#interleave"}));
    EXPECT_TRUE(listed().empty());
}

TEST_F(DirectivesTest, ConstantArguments)
{
    setText("0x12 + 3");
    // The whole expression is evaluated, not just its first number: 0x12 is 18, plus 3 is 21, or
    // 0x15.
    EXPECT_EQ(parseConstantArgument(1), 0x15);

    // The argument selects how a missing constant is treated: 2 gives a trivial warning and 1 an
    // error, both with the result 0, while 0 ends the compile by an exception.
    setText(" name");
    EXPECT_EQ(parseConstantArgument(2), 0);
    setText("name");
    EXPECT_EQ(parseConstantArgument(1), 0);
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, kTrivialWarningKind);
    EXPECT_EQ(entries[1].kind, kErrorKind);
    EXPECT_EQ(messageOf(entries[1]), text(427));

    setText("name");
    EXPECT_THROW(parseConstantArgument(0), xCCErrOvflo);
}

}  // namespace
