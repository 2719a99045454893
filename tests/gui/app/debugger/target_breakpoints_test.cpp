// The target breakpoints: the editor's commands, the list, and the
// addresses the board's kernel is sent, over statements of a breakpoint
// table made by the test.
#include "compcore/tables/breakpoints.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/shell/child_frames.h"
#include "gui/debugwin/debug_options.h"
#include "gui/textwin/text_position.h"
#include "tests/gui/app/debugger/board_debug.h"

#include <gtest/gtest.h>

namespace {

// Both results name the byte just below the statement, as a page in the high byte over a 16-bit
// offset. Physically that is page * 0x1000 + offset, cut to 20 bits: 0xF4E344 gives 0xF4000 +
// 0xE344 = 0x102344, so 0x02344, the byte before root 0x2345. The add and remove forms differ for
// root statements and agree for xmem ones.
TEST(BreakpointAddress, TheByteBeforeTheStatementIsNamedInWindowFormOrItsOwnPage)
{
    // The rows depend on this base: offsets below it count as root, and a statement exactly on it
    // has its preceding byte outside the window. Offset 0xE000 on page 0x10 therefore borrows from
    // the page and becomes 0x0F:0xEFFF, physically 0x1DFFF, one below 0x1E000.
    gXmemWindowBase = 0xE000;
    struct Row {
        ADDR24 statement;
        uint32_t add;
        uint32_t remove;
    } rows[] = {
        {makeAddr24(0, 0x2345), 0xF4E344, 0x002344},   // root: window form, then its own offset
        {makeAddr24(0, 0x3000), 0xF4EFFF, 0x002FFF},   // root at a 4 KB boundary
        {makeAddr24(0, 0x0001), 0xF2E000, 0x000000},
        {makeAddr24(0x10, 0xE123), 0x10E122, 0x10E122},   // xmem
        {makeAddr24(0x10, 0xF000), 0x10EFFF, 0x10EFFF},
        {makeAddr24(0x10, 0xE000), 0x0FEFFF, 0x0FEFFF},   // xmem at the window base
    };
    for (const Row& row : rows) {
        EXPECT_EQ(breakpointAddAddress(row.statement), row.add) << std::hex << row.statement.offset;
        EXPECT_EQ(breakpointRemoveAddress(row.statement), row.remove) << std::hex << row.statement.offset;
    }
}

// Gives each test an open editor with three known statements, a connected simulated board and
// debug mode on. Tests toggle through the editor, then compare the board's own table, the list in
// gTargetBreakpoints and the separate count, which can differ from one another.
class BreakpointTest : public DebuggerTest {
protected:
    void SetUp() override
    {
        DebuggerTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before its results are used.
        ASSERT_FALSE(HasFatalFailure());
        folder.addFile("bp.c", "int x;\r\nmain()\r\n{\r\n    x = 1;\r\n    x = 2;\r\n    x = 3;\r\n}\r\n");
        path = folder.file("bp.c");
        frame = openEditor(path);
        editor = frame->editor();
        file = QnString(editor->fileName());
        addStatementSpan(file, 4, 5, makeAddr24(0, 0x3000));
        addStatementSpan(file, 5, 5, makeAddr24(0x10, 0xE000));
        addStatementSpan(file, 6, 5, makeAddr24(0, 0x2345));
        openTarget();
        window_->setDebugMode(1);
        // Taken last, so that frames exchanged while connecting and entering debug mode stay out
        // of what requests() counts.
        frames = board.stats().frames;
    }

    // The board's table: "COUNT ADDR:FLAGS:VALUE..." with physical addresses.
    std::string boardTable()
    {
        // The first three characters of the answer are dropped, leaving the text from the count
        // on; an empty table reads "0".
        const std::string answer = board.command("target bps");
        return answer.substr(3);
    }
    // Counts the type 1 frames of this subtype the board received since SetUp, so the result is
    // cumulative within a test. The tests look for subtype 2 when adding and 3 when clearing all.
    int requests(int subtype)
    {
        int count = 0;
        for (int i = frames; i < board.stats().frames; ++i) {
            const SimBoard::Frame received = board.frame(i);
            count += received.type == 1 && received.subtype == subtype;
        }
        return count;
    }
    void toggleAtLine(int line, uint32_t command = 67)
    {
        // Text positions are 0-based, hence line - 1. Column 6 is the "=" inside the statement,
        // not its start, so the toggle has to find the statement around the cursor.
        editor->setCursor(textPosition(line - 1, 6));
        editor->SendMessage(WM_COMMAND, command);
    }

    TempFolder folder;
    std::string path;
    QnString file;
    cEditFrame* frame = nullptr;
    cTextEdit* editor = nullptr;
    int frames = 0;
};

TEST_F(BreakpointTest, TheKernelGetsTheByteBeforeTheStatementAlsoAtAPageBoundary)
{
    toggleAtLine(4);   // root at 0x3000
    toggleAtLine(5);   // xmem page 0x10 at the window base
    // The addresses are physical and one below each statement: 0x3000 gives 2fff, and 0x10:0xE000
    // is 0x1E000, giving 1dfff.
    EXPECT_EQ(boardTable(), "2 2fff:2:0 1dfff:2:0");
    ASSERT_EQ(gTargetBreakpoints.entries.size(), 2u);
    EXPECT_EQ(gTargetBreakpoints.entries[0].address.offset, 0x3000) << "sorted by physical address";
    EXPECT_EQ(gTargetBreakpoints.entries[0].line, 4);
    EXPECT_EQ(gTargetBreakpoints.entries[0].column, 5);
    EXPECT_TRUE(isTargetBreakpointAt(4, 5, file));
    EXPECT_FALSE(isTargetBreakpointAt(4, 6, file));
    EXPECT_FALSE(isBreakpointOpcodeAt(makeAddr24(0, 0x3000))) << "the instruction byte is never filled";
    // A second toggle on the same statement removes its entry, from the board's table as well as
    // from the count.
    toggleAtLine(4);
    toggleAtLine(5);
    EXPECT_EQ(boardTable(), "0");
    EXPECT_EQ(targetBreakpointCount(), 0);
}

TEST_F(BreakpointTest, AFullListRefusesTheAddAndTheEditorSaysSo)
{
    gTargetDebugOptions.maxBreakpoints = 2;
    toggleAtLine(4);
    toggleAtLine(6);
    // Read after the two accepted adds, so the comparison below isolates the refused third one.
    const int sent = requests(2);
    BoxRecorder recorder;
    toggleAtLine(5);
    EXPECT_EQ(requests(2), sent) << "nothing is sent";
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].text, "Cannot add any more breakpoints.  Remove a breakpoint, or increase the "
                                        "number of breakpoints supported in the debugger options");
    EXPECT_EQ(recorder.boxes()[0].caption, "error");
    // The direct call reports the refusal by returning false; neither the list nor the count
    // changes.
    EXPECT_FALSE(addTargetBreakpoint(makeAddr24(0x10, 0xE000), kSoftBreakpointOpcode, file));
    EXPECT_EQ(gTargetBreakpoints.entries.size(), 2u);
    EXPECT_EQ(targetBreakpointCount(), 2);

    gTargetDebugOptions.maxBreakpoints = 0;
    // Emptied first, so that the refusal below comes from the maximum of 0 and not from entries
    // already held.
    unmarkAllBreakpoints();
    EXPECT_FALSE(addTargetBreakpoint(makeAddr24(0, 0x3000), kSoftBreakpointOpcode, file)) << "a maximum of 0";
}

TEST_F(BreakpointTest, ALineWithoutCodeSendsNothing)
{
    editor->setCursor(textPosition(1, 2));   // "main()": no statement
    // The command returns true even though the line has no statement and nothing is added; a null
    // editor, further down, returns false.
    EXPECT_TRUE(toggleSoftBreakpoint(*editor));
    EXPECT_EQ(requests(2), 0);
    EXPECT_TRUE(gTargetBreakpoints.entries.empty());
    EXPECT_FALSE(toggleBreakpointAtCursor(kSoftBreakpointOpcode, nullptr));
}

TEST_F(BreakpointTest, ClearAllSendsOneRequestOnlyWhenThereIsAnEntry)
{
    toggleAtLine(4);
    // Command 68 sets another kind of breakpoint than the default 67: the board shows flags 12
    // instead of 2.
    toggleAtLine(5, 68);
    EXPECT_EQ(boardTable(), "2 2fff:2:0 1dfff:12:0");
    EXPECT_EQ(colouredStretches(*editor).size(), 2u);
    editor->SendMessage(WM_COMMAND, 75);
    EXPECT_EQ(requests(3), 1);
    EXPECT_EQ(boardTable(), "0");
    EXPECT_TRUE(colouredStretches(*editor).empty());
    EXPECT_EQ(targetBreakpointCount(), 0);
    // The list is already empty, so the cumulative count of clear requests stays at 1.
    unmarkAllBreakpoints();
    EXPECT_EQ(requests(3), 1);
}

TEST_F(BreakpointTest, LeavingDebugModeAndTheDebugStartEachClearOneSide)
{
    toggleAtLine(4);
    toggleAtLine(6);
    // The debug start empties the kernel's table and the count, not the list.
    clearTargetBreakpoints();
    EXPECT_EQ(requests(3), 1);
    EXPECT_EQ(targetBreakpointCount(), 0);
    EXPECT_EQ(gTargetBreakpoints.entries.size(), 2u);
    // Leaving debug mode releases the list and its colours, sends nothing.
    resetTargetBreakpointCount();
    toggleAtLine(5);
    // Compares the total of frames rather than one subtype, so a request of any kind would show.
    const int sent = board.stats().frames;
    freeTargetBreakpoints();
    EXPECT_EQ(board.stats().frames, sent);
    EXPECT_TRUE(gTargetBreakpoints.entries.empty());
    EXPECT_EQ(targetBreakpointCount(), 1);
    EXPECT_TRUE(colouredStretches(*editor).empty());
    // Without breakpoint support the debug start sends nothing.
    gTargetDebugOptions.bits = 0x06;
    clearTargetBreakpoints();
    EXPECT_EQ(requests(3), 1);
}

TEST_F(BreakpointTest, UncolouringLeavesAClosedEditorClosed)
{
    // A frame can still be found by its name after its window is gone, so the handle is tested
    // too.
    const auto editorOpen = [this] {
        const cEditFrame* found = cEditFrame::findByFileName(file.text());
        return found && found->GetHandle();
    };
    const auto closeEditor = [&] {
        frame->SendMessage(WM_CLOSE);
        pump();
        return !editorOpen();
    };
    toggleAtLine(4);
    toggleAtLine(6);
    ASSERT_TRUE(closeEditor());
    unmarkAllBreakpoints();   // Clear Breakpoints
    EXPECT_FALSE(editorOpen()) << "Clear Breakpoints opened the editor";
    EXPECT_TRUE(gTargetBreakpoints.entries.empty());

    // The earlier frame and editor pointers belong to the closed window; both are replaced before
    // the next toggle uses them.
    frame = openEditor(path);
    editor = frame->editor();
    toggleAtLine(5);
    ASSERT_TRUE(closeEditor());
    window_->setDebugMode(0);
    EXPECT_FALSE(editorOpen()) << "leaving debug mode opened the editor";
    EXPECT_TRUE(gTargetBreakpoints.entries.empty());
}

TEST_F(BreakpointTest, AReopenedEditorGetsTheBreakpointColoursBack)
{
    toggleAtLine(4);
    toggleAtLine(6);
    // Drops only the colours; the list keeps both entries, and markEditorBreakpoints has to
    // rebuild the stretches from it.
    editor->clearColorRanges(false);
    markEditorBreakpoints(*editor);
    const std::vector<ColouredStretch> stretches = colouredStretches(*editor);
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[0].start, textPosition(3, 4));
    EXPECT_EQ(stretches[1].start, textPosition(5, 4));
    EXPECT_EQ(stretches[0].background, breakpointBackground());
    EXPECT_EQ(stretches[0].text, breakpointText());
}

} // namespace
