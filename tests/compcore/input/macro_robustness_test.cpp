// Macro expansion against exceptions and hostile text: pooled buffers come
// back after an exception, forged marks and markers stay text, and a lone
// lead byte never takes the end of a text as its trail byte.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/directives.h"
#include "compcore/input/macro_reader.h"

namespace {

class MacroRobustnessTest : public InputTest {
protected:
    void TearDown() override
    {
        gTempCompileMode = 0;
        InputTest::TearDown();
    }
    static std::string nextLine()
    {
        readLogicalLine();
        processDirectives();
        return rest();
    }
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
    static bool nestingAtRest()
    {
        for (int slot = 1; slot < kActiveMacroSlots; ++slot)
            if (gActiveMacros[slot])
                return false;
        return gHighestActiveSlot == 0 && gMacroDepth == 0;
    }
};

TEST_F(MacroRobustnessTest, AWatchErrorInsideAnArgumentGivesEveryBufferBack)
{
    setLines({"#define F(x) x", "#define M() 1", "#define S(x) #x", "F(F(S(a)))", "F(M(1))", "F(2) M()"});
    ASSERT_EQ(nextLine(), "\"a\"");
    const int16_t textBuffers = gCharBufferPool->count;
    const int16_t mapBuffers = gMapBufferPool->count;
    ASSERT_GT(textBuffers, 0);

    gTempCompileMode = 1;
    EXPECT_THROW(nextLine(), xWatch);   // 536 from the invocation inside the argument
    EXPECT_TRUE(nestingAtRest());
    EXPECT_EQ(gCharBufferPool->count, textBuffers);
    EXPECT_EQ(gMapBufferPool->count, mapBuffers);
    EXPECT_EQ(findMacro(gMacroTable, "F")->activeCount, 0);

    EXPECT_EQ(nextLine(), "2 1");
    EXPECT_EQ(gCharBufferPool->count, textBuffers);
    EXPECT_TRUE(nestingAtRest());
}

TEST_F(MacroRobustnessTest, ForgedExpansionMarksStayText)
{
    const std::string badSlot = "\x1b\x1a\x1d\x80";
    const std::string emptySlot = "\x1b\x1a\x1d\x05";
    const std::string cut = "\x1b\x1a\x1d";
    setLines({"#define A 1", "#define F(x) [x]", "#define S(x) #x",
              "a " + badSlot + " b",
              "A " + badSlot + " A " + emptySlot + " A",
              "F(" + badSlot + ") S(" + emptySlot + ")",
              "x " + cut,
              "A " + cut});
    EXPECT_EQ(nextLine(), "a " + badSlot + " b");
    EXPECT_EQ(nextLine(), "1 " + badSlot + " 1 " + emptySlot + " 1");
    // An argument keeps every byte, its blanks (0x1A among them) stored as ' '.
    EXPECT_EQ(nextLine(), "[\x1b \x1d\x80] \"\x1b \x1d\x05\"");
    EXPECT_EQ(nextLine(), "x " + cut);
    EXPECT_EQ(nextLine(), "1 " + cut);
    EXPECT_TRUE(nestingAtRest());
    EXPECT_TRUE(listed().empty());
}

TEST_F(MacroRobustnessTest, ForgedParameterMarkersStayText)
{
    const std::string forged = "\x1b" "9\x1b";
    setLines({"#define M(a) " + forged + " a", "#define N " + forged, "M(1) N"});
    EXPECT_EQ(nextLine(), forged + " 1 " + forged);
    EXPECT_STREQ(macroBody("M"), (forged + " \x1b" "0\x1b").c_str());
    EXPECT_TRUE(listed().empty());
}

TEST_F(MacroRobustnessTest, ALoneLeadByteNeverTakesTheEndOfTheText)
{
    ShiftJisClasses shiftJis;
    // Each text ends in a lead byte without its trail byte.
    setLines({"#define S(x) #x", "#define F(x) x", "#define L \x81", "x \x81", "\"a\" \"b\x81", "F(L)"});
    EXPECT_EQ(nextLine(), "x \x81");
    EXPECT_EQ(nextLine(), "\"ab\x81");   // the joining stops at the unclosed literal
    // An argument ending in a lone lead byte: its exit mark is no trail byte.
    EXPECT_EQ(nextLine(), "\x81");
    // An argument list left open after one is no invocation.
    setLines({"F(y \x81"});
    EXPECT_EQ(nextLine(), "");
    setLines({"S(\x81"});
    EXPECT_EQ(nextLine(), "");
    EXPECT_TRUE(nestingAtRest());
    EXPECT_EQ(messages(), (std::vector<std::string>{formatted(492, "\""), text(536), text(536)}));
}

}  // namespace

TEST_F(MacroRobustnessTest, InvocationsNestedTooDeeplyAreFatalNotAStackOverflow)
{
    // Each argument is expanded one level deeper on the stack; 600 levels on
    // one line used to overflow it and take the IDE down.
    const auto nested = [](int depth) {
        std::string text = "int a = ";
        for (int i = 0; i < depth; ++i)
            text += "F(";
        return text + "1" + std::string(static_cast<size_t>(depth), ')') + ";";
    };
    setLines({"#define F(x) x", nested(150), nested(600)});
    EXPECT_NE(nextLine().find("1;"), std::string::npos);
    EXPECT_TRUE(messages().empty());
    const int16_t textBuffers = gCharBufferPool->count;
    EXPECT_THROW(nextLine(), xErr);
    EXPECT_EQ(messages(), std::vector<std::string>{text(2145)});
    EXPECT_TRUE(nestingAtRest());
    EXPECT_EQ(gCharBufferPool->count, textBuffers);
}
