// The text viewer: replaceRange's ways and limits with undo, the clipboard,
// find and go-to-line, over a real line buffer in a real window.
#include "tests/gui/textwin/text_window_support.h"

#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxview.h"
#include "platform/services/resource_strings.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixture owns both the line buffer and the viewer, and the viewer works on a plain pointer to
// the buffer. The viewer therefore has to go first, both when open is called again and in
// TearDown.
class ViewerTest : public testing::Test {
protected:
    void open(const std::vector<std::string>& lines)
    {
        // A test may call open several times. The old window is destroyed and its viewer released
        // before the assignment below frees the buffer they were using.
        if (viewer && viewer->IsWindow())
            viewer->Destroy();
        viewer.reset();
        buffer = std::make_unique<cBufLine>(16);
        load(lines);
        viewer = std::make_unique<cTextViewer>(&testHost(), buffer.get());
        showTestWindow(*viewer);
    }
    void load(const std::vector<std::string>& lines)
    {
        loadLines(*buffer, lines);
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> all;
        for (int i = 0; i < buffer->lineCount(); ++i) {
            const char* text = buffer->lockLine(i);
            all.push_back(text ? text : "<none>");
            buffer->unlockLine(i, false);
        }
        return all;
    }
    void TearDown() override
    {
        if (viewer && viewer->IsWindow())
            viewer->Destroy();
        viewer.reset();
        buffer.reset();
        pumpMessages();
    }

    std::unique_ptr<cBufLine> buffer;
    std::unique_ptr<cTextViewer> viewer;
};

std::string where(uint32_t position)
{
    // Spells a packed position as line and column, so a failed comparison prints "(1,300)" and not
    // one large number.
    return "(" + std::to_string(positionLine(position)) + "," + std::to_string(positionColumn(position)) + ")";
}

struct ReplaceCase {
    const char* name;
    std::vector<std::string> before;
    uint32_t at;
    std::string text;
    std::vector<std::string> after;
    uint32_t caret;
};

TEST_F(ViewerTest, ReplaceRangeKeepsTheLineLimitsAndOneUndoRestores)
{
    const std::string line512(512, 'L');
    // Stored lines hold 512 characters at most. In the overflow case 300 r's leave room for 212 of
    // the 400 t's, and the other 188 get a line of their own. In the middle of a full line, 100 +
    // 1 + 411 makes 512 and the last L moves down. The caret stays behind the inserted text, not
    // behind the tail.
    const ReplaceCase cases[] = {
        {"three lines into the middle", {"0123456789"}, textPosition(0, 5), "A\nB\nC", {"01234A", "B", "C56789"},
         textPosition(2, 1)},
        {"600 characters into an empty line", {""}, 0, std::string(600, 'x'),
         {std::string(512, 'x'), std::string(88, 'x')}, textPosition(1, 88)},
        {"the tail overflows onto its own line", {std::string(10, 'h') + std::string(400, 't')}, textPosition(0, 10),
         "Q\n" + std::string(300, 'r'),
         {std::string(10, 'h') + "Q", std::string(300, 'r') + std::string(212, 't'), std::string(188, 't')},
         textPosition(1, 300)},
        {"typing at the end of a full line", {line512, "next"}, textPosition(0, 512), "x", {line512, "x", "next"},
         textPosition(1, 1)},
        {"typing in the middle of a full line", {line512}, textPosition(0, 100), "x",
         {std::string(100, 'L') + "x" + std::string(411, 'L'), "L"}, textPosition(0, 101)},
        {"a line break", {"abcdef", "g"}, textPosition(0, 2), "\r\n", {"ab", "cdef", "g"}, textPosition(1, 0)},
        {"a deletion across lines", {"abc", "def", "ghi"}, textPosition(0, 1), "", {"aef", "ghi"}, textPosition(0, 1)},
    };
    for (const ReplaceCase& c : cases) {
        open(c.before);
        viewer->setCursor(c.at);
        // The range is empty in all cases but the deletion, which runs from (0,1) to (1,1): "a" is
        // kept from the first line and "ef" from the second, giving "aef".
        uint32_t to = c.at;
        if (std::string(c.name) == "a deletion across lines")
            to = textPosition(1, 1);
        // The group is opened before the change, so that a replacement touching several lines is
        // taken back by a single undo.
        viewer->beginUndoGroup(viewer->getCursor());
        viewer->replaceRange(c.at, to, c.text);
        EXPECT_EQ(lines(), c.after) << c.name;
        EXPECT_EQ(where(viewer->getCursor()), where(c.caret)) << c.name;
        EXPECT_TRUE(buffer->isModified()) << c.name;
        viewer->undo();
        EXPECT_EQ(lines(), c.before) << c.name << ": one undo restores the text";
    }
}

TEST_F(ViewerTest, TypingOnOneLineIsOneUndoAndASelectionOverridesTheRange)
{
    open({"start", "other"});
    viewer->setCursor(textPosition(0, 5));
    viewer->beginUndoGroup(viewer->getCursor());
    for (const char* key : {"a", "b", "c"})
        viewer->insertCharAtCaret(key);
    EXPECT_EQ(lines()[0], "startabc");
    // The top index is noted after the typing. Undo followed by redo must come back to the same
    // index, not add a step.
    const uint16_t top = buffer->undoTopIndex();
    viewer->undo();
    EXPECT_EQ(lines()[0], "start");
    viewer->redo();
    EXPECT_EQ(lines()[0], "startabc");
    EXPECT_EQ(buffer->undoTopIndex(), top);

    viewer->setSelection(textPosition(1, 1), textPosition(1, 3));
    viewer->replaceRange(textPosition(0, 0), textPosition(0, 0), "XY");
    EXPECT_EQ(lines(), (std::vector<std::string>{"startabc", "oXYer"}));
    EXPECT_EQ(viewer->getCursor(), textPosition(1, 3));
    EXPECT_FALSE(viewer->hasSelection());
}

TEST_F(ViewerTest, AChangeBeyondTenThousandLinesIsRefusedWhole)
{
    open({"x"});
    std::vector<std::string> many(9999, "line");
    load(many);
    viewer->setCursor(textPosition(5, 2));
    BoxRecorder boxes;
    viewer->replaceRange(textPosition(5, 2), textPosition(5, 2), "a\nb\n");   // 10,001 lines
    // "line" and 1100 w's make 1104 characters, stored as 512 + 512 + 80. That is two lines more
    // than before, 10,001 in all, although the text contains no line break.
    viewer->replaceRange(textPosition(5, 2), textPosition(5, 2), std::string(1100, 'w'));   // 3 stored lines
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(2081));
    EXPECT_EQ(buffer->lineCount(), 9999);
    EXPECT_EQ(lines()[5], "line");
    // The refusal has to come before the first change: line count, text and modified flag are all
    // as they were after loading.
    EXPECT_FALSE(buffer->isModified());
    viewer->replaceRange(textPosition(5, 2), textPosition(5, 2), "a\n");   // exactly 10,000
    EXPECT_EQ(buffer->lineCount(), 10000);
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

std::string clipboardText(HWND owner)
{
    std::string text;
    // A failed open returns a marker text, so the comparison in the test fails with a readable
    // reason and not with an empty string.
    if (!OpenClipboard(owner))
        return "(not opened)";
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
            // The text is copied while the block is locked. The block belongs to the clipboard, so
            // it is unlocked but not freed.
            text = bytes;
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

void putOnClipboard(HWND owner, const std::string& text)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // From here on the system owns the block, so it is not freed. It was allocated with one byte
    // more than the text, for the terminator that CF_TEXT needs.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

TEST_F(ViewerTest, TheClipboardCarriesLinesBothWays)
{
    open({"line1", "xxend2", "line3", "start4yy"});
    viewer->copyRange(textPosition(1, 2), textPosition(3, 6));
    EXPECT_EQ(clipboardText(viewer->GetHandle()), "end2\r\nline3\r\nstart4");

    open({"XY"});
    putOnClipboard(viewer->GetHandle(), "a\r\nb");
    EXPECT_EQ(viewer->pasteAt(textPosition(0, 1)), textPosition(1, 1));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Xa", "bY"}));

    std::vector<std::string> wide;
    // 300 full lines of 512 characters with their breaks come to more than 150,000 bytes, well
    // past 64 KB. The first letter repeats after 26 lines and the last digit after 10, so 130
    // lines in a row differ and a lost or swapped line is noticed.
    for (int i = 0; i < 300; ++i)
        wide.push_back(std::string(511, static_cast<char>('a' + i % 26)) + static_cast<char>('0' + i % 10));
    open(wide);
    viewer->copyRange(0, viewer->endPosition());
    open({""});
    viewer->pasteAt(0);
    EXPECT_EQ(lines(), wide);
}

TEST_F(ViewerTest, AHeldClipboardShowsAnErrorAndTheViewerGoesOn)
{
    open({"some text"});
    CaretNoticeRecorder other;
    viewer->setSelection(0, textPosition(0, 4));
    // Another window holds the clipboard for the whole command, so the viewer cannot open it
    // however long it tries. It is closed before the checks, and the later copy shows that the
    // viewer still works.
    ASSERT_TRUE(OpenClipboard(other.handle()));
    BoxRecorder boxes;
    viewer->SendMessage(WM_COMMAND, 32, 0);
    CloseClipboard();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.find(loadResourceString(5020)), 0u);
    viewer->copy();
    EXPECT_EQ(clipboardText(viewer->GetHandle()), "some");
}

// Another program holding the clipboard for a moment (as Wine's bridge to
// the X display does after each change) is waited for: the copy lands, no box.
TEST_F(ViewerTest, AClipboardHeldForAMomentIsWaitedFor)
{
    open({"some text"});
    viewer->setSelection(0, textPosition(0, 4));
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(held);
    std::thread other([held] {
        const bool opened = OpenClipboard(nullptr) != 0;
        // The event is set whether or not the clipboard was opened, otherwise the main thread
        // would wait forever. After it, the clipboard stays held for another 150 ms while the copy
        // command starts.
        SetEvent(held);
        if (opened) {
            Sleep(150);
            CloseClipboard();
        }
    });
    WaitForSingleObject(held, INFINITE);
    CloseHandle(held);
    BoxRecorder boxes;
    viewer->SendMessage(WM_COMMAND, 32, 0);
    other.join();
    // The streamed text is evaluated only when the check fails, that is, when there is a first box
    // to read.
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    EXPECT_EQ(clipboardText(viewer->GetHandle()), "some");
}

TEST_F(ViewerTest, FindFollowsItsFlagsAndDoesNotWrap)
{
    open({"ab xx ab xx ab", "aB end"});
    viewer->setCursor(textPosition(0, 12));
    EXPECT_EQ(viewer->find("ab", kSearchBackwards | kSearchFromCaret, 0, -1), static_cast<int32_t>(textPosition(0, 6)));
    EXPECT_EQ(viewer->getCursor(), textPosition(0, 6)) << "backwards: the later match, caret at its start";
    EXPECT_EQ(viewer->selectionAnchor(), textPosition(0, 8));

    // Column 7 lies inside the match at 6, so the next start is at 12. Forwards the caret goes to
    // the end of the match, column 14, from where a repeated search goes on.
    viewer->setCursor(textPosition(0, 7));
    EXPECT_EQ(viewer->find("ab", kSearchFromCaret, 0, -1), static_cast<int32_t>(textPosition(0, 12)))
        << "forwards from the caret misses the match that starts before it";
    EXPECT_EQ(viewer->getCursor(), textPosition(0, 14));

    EXPECT_EQ(viewer->find("Ab", 0, textPosition(1, 0), -1), static_cast<int32_t>(textPosition(1, 0)));
    EXPECT_EQ(viewer->find("Ab", kSearchCaseSensitive, 0, -1), kNoPosition);

    viewer->setCursor(textPosition(1, 3));
    EXPECT_EQ(viewer->find("ab", kSearchFromCaret, 0, -1), kNoPosition) << "no wrap";
    EXPECT_STREQ(gLastSearch.text, "ab");

    viewer->setCursor(textPosition(0, 1));
    // The flags are cleared to show that findNext sets the search from the caret itself: from
    // column 1 it skips the match at 0 and finds the one at 6.
    gLastSearch.flags = 0;
    EXPECT_EQ(viewer->findNext(), static_cast<int32_t>(textPosition(0, 6)));
    EXPECT_EQ(gLastSearch.flags, kSearchFromCaret);
    EXPECT_EQ(viewer->findInLines("ab", 0, 1, 1), static_cast<int32_t>(textPosition(1, 0)));
}

TEST_F(ViewerTest, GoToLineTakesOnlyLinesOfTheText)
{
    open({"one", "two", "three", "four"});
    BeepCounter beeps;
    viewer->goToLineNumber(3);
    EXPECT_EQ(viewer->getCursor(), textPosition(2, 0));
    for (long number : {0L, 5L, 65537L, -1L})
        viewer->goToLineNumber(number);
    EXPECT_EQ(BeepCounter::count, 4);
    EXPECT_EQ(viewer->getCursor(), textPosition(2, 0));
}

} // namespace
