// The line buffer: the change protocol as the viewer drives it, undo and redo,
// the modification notices, undo past 16 MiB of store, and the shared pool.
#include "gui/textstore/vrxline.h"

#include "compcore/base/exceptions.h"
#include "gui/textstore/buffer_notice.h"
#include "platform/services/resource_strings.h"
#include "tests/gui/textstore/text_editing.h"
#include "tests/gui/textstore/text_test_support.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Records = std::vector<std::pair<int, int>>;

std::vector<std::string> numberedLines(int count, const std::string& prefix = "line ")
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(prefix + std::to_string(i));
    return texts;
}

// Collects the modification notices posted to a message-only window.
class NoticeRecorder {
public:
    // The notices are posted and no message loop runs here, so they wait in the thread's queue
    // until take() fetches them.
    NoticeRecorder()
        : window_(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr))
    {
        setBufferNoticeWindow(window_);
    }
    ~NoticeRecorder()
    {
        // The notice target is cleared first, so that nothing is posted to a window that no longer
        // exists.
        setBufferNoticeWindow(nullptr);
        DestroyWindow(window_);
    }
    std::vector<int> take()
    {
        std::vector<int> notices;
        MSG message;
        // PM_REMOVE takes each notice out of the queue, so a call returns only what was posted
        // since the one before. The filter leaves other messages of the window alone.
        while (PeekMessageA(&message, window_, WM_BUFFERMODIFIED, WM_BUFFERMODIFIED, PM_REMOVE))
            notices.push_back(static_cast<int>(message.wParam));
        return notices;
    }

private:
    HWND window_;
};

// The temporary folder is set before the buffer is built, so the buffer's store file lands in it,
// and edit comes after the buffer it refers to. Members are destroyed in reverse, so the buffer
// goes before its folder.
class LineBufferTest : public testing::Test {
protected:
    BoxRecorder boxes;
    TempFolder folder;
    TmpOverride tmp{folder.path()};
    std::unique_ptr<cBufLine> buffer = std::make_unique<cBufLine>(16);
    TextEditing edit{*buffer};
    const std::vector<std::string> original = numberedLines(12);

    void SetUp() override { edit.load(original); }
};

TEST_F(LineBufferTest, TypingOnALineLogsOneRecordAndUndoRedoFollowTheCaret)
{
    buffer->beginGroup(textPosition(7, 2));
    edit.type(7, 2, "xyz");
    EXPECT_EQ(edit.line(7), "lixyzne 7");
    // Records are listed newest first with their number of entries. The group began with its
    // marker, so the marker comes last.
    EXPECT_EQ(edit.records(), (Records{{XORLINE, 1}, {CLEANPOINT, 1}, {MARKER, 1}}));

    // The caret passed to undo is kept for redo, and the one given to beginGroup is returned. Undo
    // thus goes back to column 2 and redo forward to column 5.
    EXPECT_EQ(edit.undo(textPosition(7, 5)), static_cast<int32_t>(textPosition(7, 2)));
    EXPECT_EQ(edit.lines(), original);
    EXPECT_EQ(edit.redo(), static_cast<int32_t>(textPosition(7, 5)));
    EXPECT_EQ(edit.line(7), "lixyzne 7");
    EXPECT_EQ(edit.redo(), -1);
    EXPECT_EQ(edit.line(7), "lixyzne 7");
}

TEST_F(LineBufferTest, TwoUndosAndTwoRedosReturnTextAndCaret)
{
    buffer->beginGroup(textPosition(3, 0));
    edit.type(3, 0, "ab");
    buffer->beginGroup(textPosition(9, 6));
    edit.type(9, 6, "c");
    const std::vector<std::string> changed = edit.lines();

    EXPECT_EQ(edit.undo(textPosition(9, 7)), static_cast<int32_t>(textPosition(9, 6)));
    EXPECT_EQ(edit.undo(textPosition(9, 6)), static_cast<int32_t>(textPosition(3, 0)));
    EXPECT_EQ(edit.lines(), original);
    // With no group left the answer is -1, and the redo steps that were gathered stay usable.
    EXPECT_EQ(edit.undo(textPosition(3, 0)), -1);
    EXPECT_EQ(edit.redo(), static_cast<int32_t>(textPosition(9, 6)));
    EXPECT_EQ(edit.redo(), static_cast<int32_t>(textPosition(9, 7)));
    EXPECT_EQ(edit.lines(), changed);
    EXPECT_EQ(edit.redo(), -1);
}

TEST_F(LineBufferTest, EnterLogsARemovedLineAndTheTwoNewOnes)
{
    buffer->beginGroup(textPosition(7, 3));
    edit.enter(7, 3);
    const std::vector<std::string> changed = edit.lines();
    ASSERT_EQ(changed.size(), 13u);
    EXPECT_EQ(changed[7], "lin");
    EXPECT_EQ(changed[8], "e 7");
    // A block has two entries besides one for each line, so the two new lines take 4. The single
    // removed line fits in one DELLINE entry.
    EXPECT_EQ(edit.records(), (Records{{INSBLOCK, 4}, {DELLINE, 1}, {CLEANPOINT, 1}, {MARKER, 1}}));

    EXPECT_EQ(edit.undo(textPosition(8, 0)), static_cast<int32_t>(textPosition(7, 3)));
    EXPECT_EQ(edit.lines(), original);
    EXPECT_EQ(edit.redo(), static_cast<int32_t>(textPosition(8, 0)));
    EXPECT_EQ(edit.lines(), changed);
}

TEST_F(LineBufferTest, AChangeOfSeveralLinesLogsBothBlocks)
{
    buffer->beginGroup(textPosition(5, 0));
    edit.replaceLines(5, 9, {"five", "six", "seven"});
    const std::vector<std::string> changed = edit.lines();
    ASSERT_EQ(changed.size(), 10u);
    // Three new lines and two more entries make 5, five removed lines and two more make 7. The
    // flags are 0 because each line needs just one entry.
    EXPECT_EQ(edit.records(), (Records{{INSBLOCK, 5}, {DELBLOCK, 7}, {CLEANPOINT, 1}, {MARKER, 1}}));
    EXPECT_EQ(edit.flagsOfNewest(DELBLOCK), 0);

    EXPECT_EQ(edit.undo(textPosition(7, 5)), static_cast<int32_t>(textPosition(5, 0)));
    EXPECT_EQ(edit.lines(), original);
    edit.redo();
    EXPECT_EQ(edit.lines(), changed);
}

TEST_F(LineBufferTest, MarkCleanEndsTheHistoryAndANewChangeEndsRedo)
{
    buffer->beginGroup(textPosition(1, 0));
    edit.type(1, 0, "a");
    buffer->markClean();
    // Marking the buffer clean leaves the text alone but drops the groups before it, so there is
    // nothing to undo.
    EXPECT_EQ(edit.undo(textPosition(1, 1)), -1);
    EXPECT_EQ(edit.line(1), "aline 1");

    buffer->beginGroup(textPosition(2, 0));
    edit.type(2, 0, "b");
    EXPECT_EQ(edit.undo(textPosition(2, 1)), static_cast<int32_t>(textPosition(2, 0)));
    buffer->beginGroup(textPosition(4, 0));
    edit.type(4, 0, "c");
    EXPECT_EQ(edit.redo(), -1);
    EXPECT_EQ(edit.line(2), "line 2");
    EXPECT_EQ(edit.line(4), "cline 4");
}

TEST_F(LineBufferTest, NoticesFollowTheCleanPoint)
{
    NoticeRecorder notices;
    buffer->beginGroup(textPosition(7, 0));
    edit.type(7, 0, "abc");
    // One notice for the whole typing: it tells that the buffer went from clean to modified. Undo
    // back to the clean point sends 0, and redo across it sends 1 again.
    EXPECT_EQ(notices.take(), std::vector<int>{1});
    EXPECT_TRUE(buffer->isModified());
    edit.undo(textPosition(7, 3));
    EXPECT_EQ(notices.take(), std::vector<int>{0});
    EXPECT_FALSE(buffer->isModified());
    edit.redo();
    EXPECT_EQ(notices.take(), std::vector<int>{1});
    EXPECT_TRUE(buffer->isModified());
}

TEST_F(LineBufferTest, TenThousandLinesAtMost)
{
    // 12 lines and 9,988 new ones reach the limit of 10,000 exactly. The 16 given to the
    // constructor is no upper limit.
    EXPECT_TRUE(buffer->insertLines(12, 10000 - 12));
    EXPECT_EQ(buffer->lineCount(), 10000);
    EXPECT_FALSE(buffer->insertLines(5, 1));
    // A position behind the end is refused even when no line is to be inserted.
    EXPECT_FALSE(buffer->insertLines(10001, 0));
    EXPECT_EQ(buffer->lineCount(), 10000);
    EXPECT_EQ(edit.line(9999), "");
    EXPECT_EQ(edit.line(11), "line 11");
}

TEST_F(LineBufferTest, NoTableShows2082AndThrowsNoMem)
{
    RecordingSeam seam;
    seam.failAllocationNumber = 3;   // after the store's cache and page table
    EXPECT_THROW(cBufLine failing(8), xNoMem);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(2082));
    EXPECT_TRUE(boxes.boxes()[0].defaultCaption);
    EXPECT_EQ(folder.files("TB*.tmp").size(), 1u);   // only the fixture's buffer
}

// Lines 5 to 9 stored beyond 16 MiB, and the store then grown by more than
// 64 KiB so that new records differ from them in the high 16 bits.
TEST_F(LineBufferTest, UndoPast16MiBRestoresTheExactRecords)
{
    for (int i = 0; i < 33000; ++i)
        buffer->setLine(0, "growing", true);
    for (int line = 5; line <= 9; ++line)
        buffer->setLine(line, original[static_cast<size_t>(line)].c_str(), false);
    for (int i = 0; i < 130; ++i)
        buffer->setLine(0, "line 0", true);
    buffer->markClean();
    // An offset above 0xFFFFFF needs more than 24 bits, which is what brings up the wide records
    // below.
    ASSERT_GT(buffer->lineRecord(5).offset, 0xFFFFFFu);
    ASSERT_EQ(edit.lines(), original);

    // Typing: a one-line block of two-entry lines, then the new line.
    buffer->beginGroup(textPosition(7, 0));
    edit.type(7, 0, "abc");
    // A wide line takes two entries, so one line gives 1 × 2 + 2 = 4 for either block. Near the
    // start of the store the same typing gave a single XORLINE.
    EXPECT_EQ(edit.records(), (Records{{INSBLOCK, 4}, {DELBLOCK, 4}, {CLEANPOINT, 1}, {MARKER, 1}}));
    EXPECT_EQ(edit.flagsOfNewest(DELBLOCK), kWideBlock);
    std::vector<std::string> changed = edit.lines();
    edit.undo(textPosition(7, 3));
    EXPECT_EQ(edit.lines(), original);
    edit.redo();
    EXPECT_EQ(edit.lines(), changed);
    // Undone once more so that the next case starts from the original text.
    edit.undo(textPosition(7, 3));
    EXPECT_EQ(edit.lines(), original);

    // Enter: the removed line's offset needs a block instead of DELLINE.
    buffer->beginGroup(textPosition(7, 2));
    edit.enter(7, 2);
    // Two new lines give 2 × 2 + 2 = 6 entries, and the one removed line gives 4.
    EXPECT_EQ(edit.records().front(), std::make_pair(static_cast<int>(INSBLOCK), 6));
    EXPECT_EQ(edit.records()[1], std::make_pair(static_cast<int>(DELBLOCK), 4));
    changed = edit.lines();
    edit.undo(textPosition(8, 0));
    EXPECT_EQ(edit.lines(), original);
    edit.redo();
    EXPECT_EQ(edit.lines(), changed);
    edit.undo(textPosition(8, 0));
    EXPECT_EQ(edit.lines(), original);

    // Lines 5 to 9.
    buffer->beginGroup(textPosition(5, 0));
    edit.replaceLines(5, 9, {"a", "b", "c", "d", "e"});
    // Five lines on either side give 5 × 2 + 2 = 12 entries for each block.
    EXPECT_EQ(edit.records().front(), std::make_pair(static_cast<int>(INSBLOCK), 12));
    EXPECT_EQ(edit.records()[1], std::make_pair(static_cast<int>(DELBLOCK), 12));
    changed = edit.lines();
    edit.undo(textPosition(9, 1));
    EXPECT_EQ(edit.lines(), original);
    edit.redo();
    EXPECT_EQ(edit.lines(), changed);

    // A change too long for the pool in the wide form empties the log rather
    // than keep half of it.
    std::vector<std::string> many = numberedLines(8000, "x");
    buffer->insertLines(12, 8000);
    for (int i = 0; i < 8000; ++i)
        buffer->setLine(12 + i, many[static_cast<size_t>(i)].c_str(), false);
    const std::vector<std::string> before = edit.lines();
    buffer->beginGroup(textPosition(12, 0));
    // In the wide form each of the two blocks needs 8,000 × 2 + 2 = 16,002 entries.
    edit.replaceLines(12, 8011, numberedLines(8000, "y"));
    const std::vector<std::string> after = edit.lines();
    EXPECT_EQ(edit.undo(textPosition(12, 0)), -1);
    // Only the history is given up. The new text stays complete, and the check below makes sure
    // that the change really took place.
    EXPECT_EQ(edit.lines(), after);
    EXPECT_NE(after, before);
}

// Fills a buffer of `lines` lines with a group that replaces lines 0..count-1.
void replaceGroup(cBufLine& buffer, TextEditing& edit, int count, const std::string& prefix)
{
    // As many lines go in as come out, so the buffer keeps its length. A group takes its marker
    // and two blocks of count + 2 entries, and one more entry for the clean point when it is the
    // first change since then.
    buffer.beginGroup(textPosition(0, 0));
    edit.replaceLines(0, count - 1, numberedLines(count, prefix));
}

TEST_F(LineBufferTest, APoolTakenByAnotherBufferDropsOnlyTheOldestGroup)
{
    // Group 1 fills exactly one block: marker, clean point and two blocks of
    // 247 lines (249 entries each).
    cBufLine older(300);
    TextEditing olderEdit(older);
    olderEdit.load(numberedLines(260));
    // 1 + 1 + 249 + 249 makes 500 entries, a full block, so the two small groups that follow go
    // into a second one.
    replaceGroup(older, olderEdit, 247, "first ");
    older.beginGroup(textPosition(250, 0));
    olderEdit.type(250, 0, "2");
    older.beginGroup(textPosition(251, 0));
    olderEdit.type(251, 0, "3");
    // The state that two undos should reach: the present text with the two typed lines put back.
    const std::vector<std::string> afterFirst = [&] {
        std::vector<std::string> texts = olderEdit.lines();
        texts[250] = "line 250";
        texts[251] = "line 251";
        return texts;
    }();

    // 15,011 entries: the 30 free blocks and the older buffer's first one.
    cBufLine newer(5000);
    TextEditing newerEdit(newer);
    newerEdit.load(numberedLines(5000));
    replaceGroup(newer, newerEdit, 5000, "a");
    // The first group takes 10,006 entries and this one 5,005. Thirty blocks of 500 hold 15,000,
    // so the last 11 entries force a block away from the older buffer.
    replaceGroup(newer, newerEdit, 2500, "b");

    EXPECT_EQ(olderEdit.undo(textPosition(251, 1)), static_cast<int32_t>(textPosition(251, 0)));
    EXPECT_EQ(olderEdit.undo(textPosition(251, 0)), static_cast<int32_t>(textPosition(250, 0)));
    EXPECT_EQ(olderEdit.lines(), afterFirst);
    // The block that was taken held all of group 1. Undo must refuse it as a whole and leave the
    // text as it is.
    EXPECT_EQ(olderEdit.undo(textPosition(250, 0)), -1);
    EXPECT_EQ(olderEdit.lines(), afterFirst);

    EXPECT_EQ(newerEdit.undo(textPosition(0, 0)), static_cast<int32_t>(textPosition(0, 0)));
    EXPECT_EQ(newerEdit.line(0), "a0");
    EXPECT_EQ(newerEdit.line(4999), "a4999");
}

// Undoes group by group down to the oldest state still held, each undo giving
// exactly the state before its group, and redoes back up to the newest state.
// A group whose history was taken by another buffer answers -1 and changes
// nothing.
void expectExactHistory(TextEditing& edit, const std::vector<std::vector<std::string>>& states)
{
    size_t at = states.size() - 1;
    ASSERT_EQ(edit.lines(), states[at]);
    while (at > 0 && edit.undo(textPosition(0, 0)) != -1) {
        --at;
        ASSERT_EQ(edit.lines(), states[at]) << "undo to state " << at;
    }
    EXPECT_EQ(edit.lines(), states[at]);
    // Guards against passing without any test, as a first undo that answered -1 would end the loop
    // above at once.
    EXPECT_LT(at, states.size() - 1) << "the newest group is undone";
    while (at < states.size() - 1) {
        // The failed check leaves only this helper, not the test that called it. Reaching the
        // newest state again lets a test call the helper repeatedly on the same buffer.
        ASSERT_NE(edit.redo(), -1) << "redo to state " << at + 1;
        ++at;
        ASSERT_EQ(edit.lines(), states[at]) << "redo to state " << at;
    }
    EXPECT_EQ(edit.redo(), -1);
}

TEST_F(LineBufferTest, TwoLargeBuffersSharingThePoolUndoAndRedoExactly)
{
    // The first buffer's blocks are the least recently taken when its second
    // group needs room, its newest block among them.
    cBufLine first(1100);
    TextEditing firstEdit(first);
    firstEdit.load(numberedLines(1100, "a"));
    std::vector<std::vector<std::string>> firstStates{firstEdit.lines()};
    replaceGroup(first, firstEdit, 300, "A1 ");
    firstStates.push_back(firstEdit.lines());

    cBufLine second(5000);
    TextEditing secondEdit(second);
    secondEdit.load(numberedLines(5000, "b"));
    std::vector<std::vector<std::string>> secondStates{secondEdit.lines()};
    replaceGroup(second, secondEdit, 5000, "B1 ");
    secondStates.push_back(secondEdit.lines());
    // The two groups take 10,006 and 4,495 entries. Their sum of 14,501 is one more than 29 blocks
    // hold, so a thirtieth is used, while the 606 entries of the first buffer lie in two.
    replaceGroup(second, secondEdit, 2245, "B2 ");
    secondStates.push_back(secondEdit.lines());

    // 2,005 more entries do not fit into what is left of the first buffer's newest block, so room
    // has to be taken while that very block is among the oldest.
    replaceGroup(first, firstEdit, 1000, "A2 ");
    firstStates.push_back(firstEdit.lines());

    expectExactHistory(firstEdit, firstStates);
    expectExactHistory(secondEdit, secondStates);
    // Checked a second time, because walking through the other buffer's history must not disturb
    // this one.
    expectExactHistory(firstEdit, firstStates);
}

TEST_F(LineBufferTest, OneBufferPastTheWholePoolKeepsWorking)
{
    cBufLine big(5000);
    TextEditing bigEdit(big);
    bigEdit.load(numberedLines(5000));
    replaceGroup(big, bigEdit, 5000, "a");
    replaceGroup(big, bigEdit, 5000, "b");   // 20,011 entries in all
    EXPECT_EQ(bigEdit.undo(textPosition(0, 0)), static_cast<int32_t>(textPosition(0, 0)));
    EXPECT_EQ(bigEdit.line(4999), "a4999");
    // The second group alone needs 10,005 entries and pushed out part of the first, so the first
    // cannot be undone and the text stays at "a".
    EXPECT_EQ(bigEdit.undo(textPosition(0, 0)), -1);
    EXPECT_EQ(bigEdit.line(4999), "a4999");

    // A small group after the refused undo shows that the log still takes new records and can
    // replay them both ways.
    replaceGroup(big, bigEdit, 3, "c");
    EXPECT_EQ(bigEdit.undo(textPosition(0, 0)), static_cast<int32_t>(textPosition(0, 0)));
    EXPECT_EQ(bigEdit.line(0), "a0");
    EXPECT_EQ(bigEdit.redo(), static_cast<int32_t>(textPosition(0, 0)));
    EXPECT_EQ(bigEdit.line(0), "c0");
}

} // namespace
