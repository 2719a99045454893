// The reader of expanded text: marks applied, echoed and undone, forged marks
// read as text, trimming and counting.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/input/macro_reader.h"

namespace {

class MacroReaderTest : public InputTest {
protected:
    // Occupies slot 3, the slot that the marks below name, so the reader takes them as real marks.
    void SetUp() override
    {
        InputTest::SetUp();
        gActiveMacros[3] = &macro_;
        gHighestActiveSlot = 3;
    }
    void TearDown() override
    {
        // Must run while macro_ still exists, since the slot table points to this member of the
        // fixture.
        resetMacroNesting();
        InputTest::TearDown();
    }
    static void load(ExpandableBuffer<char>& buffer, const std::string& text)
    {
        buffer.appendElements(text.data(), static_cast<uint32_t>(text.size()));
        buffer.position = 0;
    }
    static std::string textOf(const ExpandableBuffer<char>& buffer) { return std::string(buffer.data, buffer.end); }

    macroinfo macro_{0, 0, "body"};
    // A mark is a three-byte prefix and a signed slot number: -3 enters the macro in slot 3, +3
    // leaves it.
    const std::string entry_ = std::string("\x1b\x1a\x1d") + static_cast<char>(-3);
    const std::string exit_ = std::string("\x1b\x1a\x1d") + static_cast<char>(3);
};

TEST_F(MacroReaderTest, MarksAreAppliedEchoedAndUndoneWithTheirCharacter)
{
    ExpandableBuffer<char> text;
    ExpandableBuffer<char> echo;
    load(text, entry_ + "a" + exit_ + "b");
    text.applyMarks = 1;
    text.echoMarks = 1;
    // Marks and characters go to one buffer, so the comparison also checks their order.
    text.markEchoTarget = &echo;
    text.charEchoTarget = &echo;

    EXPECT_EQ(readChar(text), 'a');
    EXPECT_EQ(macro_.activeCount, 1);
    EXPECT_EQ(readChar(text), 'b');
    EXPECT_EQ(macro_.activeCount, 0);
    EXPECT_EQ(textOf(echo), entry_ + "a" + exit_ + "b");

    unread(text);   // 'b' goes back with its exit mark
    EXPECT_EQ(macro_.activeCount, 1);
    EXPECT_EQ(textOf(echo), entry_ + "a");
    // The count leaves out the character put back: it is 0 although the next read still gives 'b'.
    EXPECT_EQ(countRemaining(text), 0);
    EXPECT_EQ(readChar(text), 'b');
    EXPECT_EQ(macro_.activeCount, 0);
    EXPECT_EQ(textOf(echo), entry_ + "a" + exit_ + "b");
    // Two marks of four bytes each; the exit mark was read twice but counts once.
    EXPECT_EQ(text.markBytesRead, 8);
    EXPECT_EQ(readChar(text), 0);
}

TEST_F(MacroReaderTest, OnlyCompleteMarksOfAnOccupiedSlotAreMarks)
{
    const std::string forged[] = {
        std::string("\x1b\x1a\x1d\x80", 4),   // slot 128 does not exist
        std::string("\x1b\x1a\x1d\x05", 4),   // an empty slot
        std::string("\x1b\x1a\x1d", 3),       // cut by the end of the text
        std::string("\x1b\x1a", 2),
    };
    for (const std::string& bytes : forged) {
        ExpandableBuffer<char> text;
        ExpandableBuffer<char> echo;
        load(text, bytes);
        text.applyMarks = 1;
        text.charEchoTarget = &echo;
        // A real mark would add nothing to this count, so a forged one must add every byte it has.
        EXPECT_EQ(countRemaining(text), static_cast<int>(bytes.size()));
        // None of the texts holds a zero byte, so 0 can only mean the end.
        while (readChar(text)) {
        }
        EXPECT_EQ(textOf(echo), bytes);
        EXPECT_EQ(text.markBytesRead, 0);
        EXPECT_EQ(macro_.activeCount, 0);
    }
    // A forged exit mark of an occupied slot never takes the count below 0.
    ExpandableBuffer<char> text;
    load(text, exit_ + exit_ + "x");
    text.applyMarks = 1;
    EXPECT_EQ(readChar(text), 'x');
    EXPECT_EQ(macro_.activeCount, 0);
}

TEST_F(MacroReaderTest, TrimmingKeepsATrailByteAndCountingSkipsMarks)
{
    ShiftJisClasses shiftJis;
    ExpandableBuffer<char> text;
    load(text, "ab \x81 ");
    // Trimming works back from the position, which load left at 0.
    text.position = text.end;
    trimTrailingBlanks(text);
    EXPECT_EQ(textOf(text), "ab \x81 ");   // the blank after the lead byte is its trail byte

    ExpandableBuffer<char> other;
    load(other, "ab  \t");
    other.position = other.end;
    trimTrailingBlanks(other);
    EXPECT_EQ(textOf(other), "ab");
    // The position moves back with the end, from 5 to 2.
    EXPECT_EQ(other.position, 2);

    ExpandableBuffer<char> marked;
    load(marked, entry_ + "xy" + exit_);
    EXPECT_EQ(countRemaining(marked), 2);
    // The offset counts raw bytes, marks included: 'x' follows the four bytes of the entry mark.
    // An offset past the end gives 0.
    EXPECT_EQ(peekAt(marked, 4), 'x');
    EXPECT_EQ(peekAt(marked, 40), 0);
}

}  // namespace
