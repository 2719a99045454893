// The message window in the IDE's main window: the compiler's messages
// trimmed to the limits, moving through them, the source they lead to, and
// the messages following edits of the compiled file.
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/shell/child_frames.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/message_window.h"
#include "gui/textwin/text_position.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "tests/fixtures/tools/encipher_core.h"
#include "tests/gui/app/debugger/debugger_fixture.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// COLORREF holds blue, green and red from the high byte down, so the text is pure green and the
// background pure red. SetUp installs both as the highlight colours, which lets highlightOf name
// the exact stretch a test expects.
constexpr COLORREF kHighlightText = 0x00FF00;
constexpr COLORREF kHighlightBackground = 0x0000FF;

// Messages count lines and columns from 1, text positions from 0. A message at (5, 5) therefore
// stands on the "a" of "    a = 1;", which is textPosition(4, 4). The expected positions in the
// tests depend on these exact lines and their four blanks.
const char kSource[] = "int a;\n"
                       "int b;\n"
                       "void f()\n"
                       "{\n"
                       "    a = 1;\n"
                       "    b = 2;\n"
                       "}\n";

using Stretches = std::vector<ColouredStretch>;

// Each test starts with an empty message list, small known limits and PROG.C as the compiled file.
// Tests report messages straight into the global list, then open the window and reload it, so most
// need no compiler run.
class MessageWindowTest : public DebuggerTest {
protected:
    void SetUp() override
    {
        DebuggerTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function; without this check
        // the rest would go on with a fixture that is half built.
        ASSERT_FALSE(HasFatalFailure());
        // The order is errors, serious warnings, trivial warnings, and TearDown restores by the
        // same indexes.
        saved_ = {gMaxErrors, gMaxSeriousWarnings, gMaxTrivialWarnings};
        // Ten errors and five warnings of each sort are kept, so a full list holds twenty messages
        // before a summary row is added. The expected row counts are worked out from these three
        // numbers.
        gMaxErrors = 10;
        gMaxSeriousWarnings = 5;
        gMaxTrivialWarnings = 5;
        gHighlightFg = {0, kHighlightText};
        gHighlightBg = {0, kHighlightBackground};
        folder_.addFile("PROG.C", kSource);
        // The name as an editor keeps it.
        source_ = folder_.file("PROG.C");
        // The edit tests overwrite this name with a file of their own, since only messages of the
        // compiled file are expected to move with edits.
        std::snprintf(gCompileFileName, sizeof gCompileFileName, "%s", source_.c_str());
        clearErrorList();
        // Messages reported from here on belong to this file. A test that wants another file calls
        // setErrorFile again before it reports.
        setErrorFile(source_.c_str(), 1);
    }
    void TearDown() override
    {
        // The list is global and would otherwise carry this test's messages into the next one.
        clearErrorList();
        gMaxErrors = saved_[0];
        gMaxSeriousWarnings = saved_[1];
        gMaxTrivialWarnings = saved_[2];
        gCompileFileName[0] = 0;
        DebuggerTest::TearDown();
    }

    // Opens the window or brings up the one already open. Callers still call reload() to have the
    // current list read. The null check is an EXPECT because gtest's ASSERT macros return without
    // a value and so do not fit a function that returns a reference.
    cTextMessage& messages()
    {
        cTextMessage* view = window_->openMessageWindow(kCreateWindow | kActivateWindow);
        EXPECT_NE(view, nullptr);
        pump();
        return *view;
    }
    // Leaves out the last line of the text, which is no message row: a lineCount of 12 gives 11
    // rows, and a text of one line gives none.
    static std::vector<std::string> rows(cTextMessage& view)
    {
        std::vector<std::string> result;
        for (int line = 0; line + 1 < view.lineCount(); ++line)
            result.emplace_back(view.lockLine(line));
        return result;
    }
    // Counts from 0 in the order of the list, so it is neither a source line nor, once rows have
    // left the window or a message takes several, a row number.
    static int currentIndex() { return gErrorState.position; }
    // The source line as reported, counted from 1; -1 when the window has no current message.
    static int currentLine(const cTextMessage& view)
    {
        return view.currentMessage() ? view.currentMessage()->line : -1;
    }
    // The stretch runs from the start of the row to the start of the next, so a mark that stopped
    // at the last character would not match. The line counts from 0 here.
    static Stretches highlightOf(int line)
    {
        return {{textPosition(line, 0), textPosition(line + 1, 0), kHighlightBackground, kHighlightText}};
    }
    // Sends the messages directly, so the handlers have run when SendMessage returns and the real
    // mouse plays no part. The button is let go again each time, so no press is left open for the
    // next click. For a double-click the caller passes WM_LBUTTONDBLCLK.
    static void clickRow(cTextMessage& view, int y, UINT message = WM_LBUTTONDOWN)
    {
        const LPARAM at = MAKELPARAM(4, y);
        view.SendMessage(message, MK_LBUTTON, at);
        view.SendMessage(WM_LBUTTONUP, 0, at);
        pump();
    }
    // The middle of the row, clear of its borders: with cells 16 high, row 1 gives 24. The row
    // counts from the top of the client area, so a scrolled view needs its first visible line
    // taken off first.
    static int rowY(const cTextMessage& view, int row) { return view.cellHeight() * row + view.cellHeight() / 2; }

    TempFolder folder_;
    std::string source_;
    std::vector<uint16_t> saved_;
};

TEST_F(MessageWindowTest, TheListIsTrimmedToTheLimitsWithOneSummaryRow)
{
    // The rows are the errors kept, plus the warnings kept, plus one if something was dropped.
    // With 15 errors and 20 warnings that is 10 + 10 + 1 = 21; with 3 and 20 it is 3 + 10 + 1 =
    // 14. Ten of each meet the limits exactly and add no summary.
    struct Case {
        const char* name;
        int errors, warnings;
        size_t rows;
        std::string summary;   // empty: no summary row
    } cases[] = {
        {"errors beyond the limit", 15, 0, 11, formatNumberedText(4019, 10)},
        {"both beyond their limits", 15, 20, 21, formatNumberedText(4018, 10, 10)},
        {"warnings beyond theirs", 3, 20, 14, formatNumberedText(4020, 10)},
        {"nothing dropped", 10, 10, 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearErrorList();
        setErrorFile(source_.c_str(), 1);
        for (int i = 0; i < c.errors; ++i)
            reportError(i + 1, 1, "error %d", i);
        // The first argument alternates between the two sorts of warning, so 20 warnings are ten
        // of each and five of each stay. Ten warnings are five of each, just at the limits.
        for (int i = 0; i < c.warnings; ++i)
            reportWarning(i % 2, 100 + i, 1, "warning %d", i);
        cTextMessage& view = messages();
        // The window stays open from one case to the next, so the new list has to be read
        // explicitly.
        view.reload();
        const std::vector<std::string> shown = rows(view);
        ASSERT_EQ(shown.size(), c.rows);
        // The summary row is an entry of the list too and is counted: 15 errors leave a count of
        // 11, not 10.
        EXPECT_EQ(gErrorState.count, static_cast<int16_t>(c.rows));
        if (c.summary.empty()) {
            EXPECT_NE(shown.back().find("warning"), std::string::npos);
        } else {
            EXPECT_EQ(shown.back(), c.summary);
        }
        // A second reading drops nothing more and adds no second summary.
        view.reload();
        EXPECT_EQ(rows(view).size(), c.rows);
    }
}

// A compiler's error and warning rows carry their line (the composed texts
// name their kind); a summary row, which names none, shows its text alone
// (the trimming test above checks that one).
TEST_F(MessageWindowTest, RowsNamingTheirKindShowTheLineAndTheFirstIsCurrent)
{
    reportError(3, 1, "undeclared thing");
    reportWarning(0, 5, 5, "doubtful thing");
    cTextMessage& view = messages();
    view.reload();
    const std::vector<std::string> shown = rows(view);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], formatNumberedText(737, 3, gErrorState.head->text));
    EXPECT_EQ(shown[1], formatNumberedText(737, 5, gErrorState.head->next->text));
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(shown[0].rfind("line 3: ", 0), 0u) << shown[0];
    EXPECT_EQ(shown[1].rfind("line 5: ", 0), 0u) << shown[1];
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(colouredStretches(view), highlightOf(0));
}

TEST_F(MessageWindowTest, NextAndPreviousWrapAndClicksSelect)
{
    // The lines differ from the indexes 0, 1 and 2, so a mix-up of index and source line shows up
    // in the checks.
    for (int line : {2, 5, 6})
        reportError(line, 1, "e");
    cTextMessage& view = messages();
    view.reload();
    view.nextMessage();
    view.nextMessage();
    EXPECT_EQ(currentLine(view), 6);
    // Commands 45 and 44 go to the main window, not to the message window, and must reach the same
    // next and previous steps.
    window_->SendMessage(WM_COMMAND, 45, 0);
    EXPECT_EQ(currentIndex(), 0) << "next on the last wraps to the first";
    EXPECT_EQ(currentLine(view), 2);
    window_->SendMessage(WM_COMMAND, 44, 0);
    EXPECT_EQ(currentIndex(), 2) << "previous on the first wraps to the last";
    EXPECT_EQ(currentLine(view), 6);
    EXPECT_EQ(colouredStretches(view), highlightOf(2));

    clickRow(view, rowY(view, 1));
    EXPECT_EQ(currentIndex(), 1);
    TRect client = view.GetClientRect();
    // Three short rows end above this point, so the click falls on no message row.
    clickRow(view, client.bottom - 2);
    EXPECT_EQ(currentIndex(), 2) << "a click below the last row selects the last message";

    // The arrow keys move nothing; F1 shows the detail text or 4014.
    for (int key : {VK_UP, VK_DOWN, VK_HOME, VK_PRIOR})
        view.SendMessage(WM_KEYDOWN, key, 0);
    EXPECT_EQ(currentIndex(), 2);
    EXPECT_EQ(positionLine(view.getCursor()), 2);
    // Emptied so that the counts below cover only the boxes put up by the two requests for detail.
    boxes.clear();
    view.SendMessage(WM_KEYDOWN, VK_F1, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, kNoFurtherInformation) << "the compiler's own detail text";
    EXPECT_TRUE(boxes.boxes()[0].defaultCaption);
    // The entry owns its detail text as an array, so it is freed before the pointer is cleared. A
    // null pointer then stands for a message without detail, for which string 4014 is expected.
    delete[] gErrorState.head->next->next->helpText;
    gErrorState.head->next->next->helpText = nullptr;
    view.SendMessage(WM_COMMAND, 123, 0);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text, loadResourceString(4014));
}

TEST_F(MessageWindowTest, WithMoreMessagesThanRowsEachRowNamesItsOwnMessage)
{
    // The smaller row count matters only while messages() creates the window; it is put back right
    // after, so the global does not stay changed for other tests.
    const auto savedRows = gMessageRows;
    gMessageRows = 8;
    // Twelve errors exceed the limit of ten, so the list is trimmed to ten and a summary. Those
    // eleven entries are still more than eight rows can hold.
    for (int i = 0; i < 12; ++i)
        reportError(i + 1, 1, "error %d.", i);
    cTextMessage& view = messages();
    gMessageRows = savedRows;
    view.reload();
    // The row that shows the message "error N.", -1 when none does.
    const auto rowOf = [&view](int n) {
        const std::vector<std::string> shown = rows(view);
        // The full stop ends the number: without it a search for "error 1" would also find "error
        // 10".
        const std::string text = "error " + std::to_string(n) + ".";
        for (size_t row = 0; row < shown.size(); ++row)
            if (shown[row].find(text) != std::string::npos)
                return static_cast<int>(row);
        return -1;
    };
    ASSERT_EQ(rowOf(0), -1) << "the oldest rows have left the ring";
    const int fifth = rowOf(5);
    // Message 0 has no row, so the row of message 5 is lower than its index. The checks below can
    // then tell a row number from a list index.
    ASSERT_GT(fifth, 0);

    // The first message is current; no row shows it.
    EXPECT_EQ(currentLine(view), 1);
    // A current message whose row has gone must mark nothing, rather than colour the row that
    // happens to have its index.
    EXPECT_TRUE(colouredStretches(view).empty());
    for (int i = 0; i < 5; ++i)
        view.nextMessage();
    // Five steps from index 0 lead to index 5, whose source line is 6 because message i was
    // reported on line i + 1.
    EXPECT_EQ(currentIndex(), 5);
    EXPECT_EQ(currentLine(view), 6);
    EXPECT_EQ(colouredStretches(view), highlightOf(fifth));
    EXPECT_EQ(positionLine(view.getCursor()), fifth);

    clickRow(view, rowY(view, fifth + 2));
    EXPECT_EQ(currentIndex(), 7);
    EXPECT_EQ(currentLine(view), 8);
    EXPECT_EQ(colouredStretches(view), highlightOf(rowOf(7)));
    view.previousMessage();
    EXPECT_EQ(currentIndex(), 6);
    EXPECT_EQ(colouredStretches(view), highlightOf(rowOf(6)));
}

TEST_F(MessageWindowTest, MessagesLeadToTheirSourceLine)
{
    reportError(5, 5, "first");
    reportError(6, 7, "second");
    cTextMessage& view = messages();
    view.reload();
    // The test itself opens no editor, so one found here was opened by showing the current
    // message.
    cEditFrame* frame = cEditFrame::findByFileName(source_.c_str());
    ASSERT_NE(frame, nullptr) << "the message's file is opened";
    cTextEdit* editor = frame->editor();
    EXPECT_EQ(editor->getCursor(), textPosition(4, 4));

    // A click marks the line in the editor while the messages keep the focus.
    view.SetFocus();
    clickRow(view, rowY(view, 1));
    EXPECT_EQ(colouredStretches(*editor), highlightOf(5));
    EXPECT_EQ(editor->getCursor(), textPosition(5, 6));

    // A double-click (after its click) goes to the editor: the caret on the
    // message, the marks taken off as the messages lose the focus.
    clickRow(view, rowY(view, 0));
    EXPECT_EQ(colouredStretches(*editor), highlightOf(4));
    clickRow(view, rowY(view, 0), WM_LBUTTONDBLCLK);
    // The focus may rest on the editor's frame or on a window inside it; both count as having gone
    // to the editor.
    const HWND focus = GetFocus();
    EXPECT_TRUE(focus == frame->GetHandle() || IsChild(frame->GetHandle(), focus));
    EXPECT_EQ(editor->getCursor(), textPosition(4, 4));
    EXPECT_TRUE(colouredStretches(*editor).empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MessageWindowTest, AnEncipheredOrMissingFileFallsBackToTheDebugEditor)
{
    const std::string secret = folder_.file("secret.lib");
    folder_.addFile("secret.lib", encipherLibraryText("int y;\r\n", 7));
    setErrorFile(secret.c_str(), 0);
    reportError(1, 1, "in the library");
    // No file of this name is ever added to the folder, so the second message points to a path
    // that does not exist.
    setErrorFile(folder_.file("gone.c").c_str(), 0);
    reportError(2, 1, "in a file that went");

    cTextMessage& view = messages();
    view.reload();
    EXPECT_EQ(view.currentEditor(), nullptr) << "no debug editor: none";
    EXPECT_EQ(cEditFrame::findByFileName(secret.c_str()), nullptr);

    // With a debug editor set, both messages must fall back to it: next reaches the missing file,
    // previous returns to the enciphered one.
    cEditFrame* debug = openEditor(source_);
    gDebugEditor = debug;
    view.nextMessage();
    EXPECT_EQ(view.currentEditor(), debug->editor());
    view.previousMessage();
    EXPECT_EQ(view.currentEditor(), debug->editor());
    EXPECT_EQ(cEditFrame::findByFileName(secret.c_str()), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MessageWindowTest, ClosingWhileStoppedGivesTheExecutionPointItsColourBack)
{
    reportError(5, 5, "at the execution point");
    cEditFrame* frame = openEditor(source_);
    cTextEdit* editor = frame->editor();
    gDebugEditor = frame;
    const uint32_t execution = textPosition(5, 4);
    window_->executionFile = QnString(source_.c_str());
    window_->executionPos = execution;
    window_->executionShown = true;
    window_->setDebugMode(1);
    gTargetBreakpoints.entries.push_back({makeAddr24(0, 0x4000), 7, 1, QnString(source_.c_str()), 0});

    cTextMessage& view = messages();
    view.reload();
    // Command 45 while the editor has the focus.
    frame->SetFocus();
    pump();
    view.nextMessage();
    EXPECT_EQ(colouredStretches(*editor), highlightOf(4));

    window_->debugFrame(kMessageWindow)->SendMessage(WM_CLOSE);
    pump();
    // Without kCreateWindow the call only looks for an open window, so null shows that the close
    // really ended it.
    EXPECT_EQ(window_->openMessageWindow(0), nullptr);
    const ColouredStretch breakpoint{textPosition(6, 0), textPosition(6, 1), breakpointBackground(), breakpointText()};
    // The whole list is compared, so a left-over message mark on row 4 would fail the test as
    // surely as a missing execution point.
    EXPECT_EQ(colouredStretches(*editor),
              (Stretches{{execution, execution + 1, executionBackground(), executionText()}, breakpoint}));
}

// No message window is opened here: the entries of the list themselves must move with the edits.
TEST_F(MessageWindowTest, MessagesOfTheCompiledFileFollowItsEdits)
{
    struct Case {
        const char* name;
        bool compiledFile;
        uint32_t from, to;
        const char* text;
        int line, column;   // of the message at (6, 9) after; 0: removed
    } cases[] = {
        {"two lines inserted above", true, textPosition(1, 0), textPosition(1, 0), "x\ny\n", 8, 9},
        {"typing before its column on its line", true, textPosition(5, 4), textPosition(5, 4), "bb", 6, 11},
        {"a join of its line with the one above", true, textPosition(4, 10), textPosition(5, 0), "", 5, 19},
        {"typing after it", true, textPosition(5, 9), textPosition(5, 9), "zz", 6, 9},
        {"deleting the text that holds it", true, textPosition(5, 4), textPosition(5, 10), "", 0, 0},
        {"an edit of another file", false, textPosition(1, 0), textPosition(1, 0), "x\ny\n", 6, 9},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case: a closed editor's buffer may stay.
        const std::string name = "CASE" + std::to_string(++number) + ".C";
        folder_.addFile(name, kSource);
        folder_.addFile("OTHER" + name, kSource);
        std::string compiled = folder_.file(name);
        // The name is changed in place, so the compile name, the messages' file and an editor
        // opened on the compiled file all use the same capitals.
        CharUpperA(compiled.data());
        std::snprintf(gCompileFileName, sizeof gCompileFileName, "%s", compiled.c_str());
        clearErrorList();
        setErrorFile(compiled.c_str(), 1);
        reportError(2, 1, "before");
        reportError(6, 9, "the one");
        reportError(7, 1, "after");
        cEditFrame* frame = openEditor(c.compiledFile ? compiled : folder_.file("OTHER" + name));
        frame->editor()->replaceRange(c.from, c.to, c.text);
        std::vector<int> lines;
        for (sError* entry = gErrorState.head; entry; entry = entry->next)
            lines.push_back(entry->line);
        // The second entry is the message under test. Once that one is removed, the second entry
        // is "after", which is how the removal is recognised.
        const sError* moved = gErrorState.head->next;
        if (c.line == 0) {
            ASSERT_EQ(gErrorState.count, 2);
            EXPECT_EQ(std::string(moved->text).find("after") != std::string::npos, true);
        } else {
            ASSERT_EQ(gErrorState.count, 3);
            EXPECT_EQ(moved->line, c.line);
            EXPECT_EQ(moved->column, c.column);
        }
        // The answer has to be waiting before WM_CLOSE is sent, since SendMessage returns only
        // when the close is done. No keeps the edited text from being saved.
        boxes.answerNext(IDNO);
        frame->SendMessage(WM_CLOSE);
        pump();
    }
}

TEST_F(MessageWindowTest, DeletingTheCurrentMessageKeepsACurrentOne)
{
    struct Case {
        const char* name;
        bool windowOpen;
        int current;
        int position;   // after the head's line is deleted
        int line;       // of the current message; 0 without a window
    } cases[] = {
        {"the head, without a window", false, 0, 0, 0},
        {"the head, with the window", true, 0, 0, 3},
        {"after the head, with the window", true, 1, 0, 3},
        {"after the head, without a window", false, 1, 0, 0},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "CURRENT" + std::to_string(++number) + ".C";
        folder_.addFile(name, kSource);
        std::string compiled = folder_.file(name);
        CharUpperA(compiled.data());
        std::snprintf(gCompileFileName, sizeof gCompileFileName, "%s", compiled.c_str());
        clearErrorList();
        setErrorFile(compiled.c_str(), 1);
        reportError(2, 1, "on the deleted line");
        reportError(3, 1, "stays");
        reportError(4, 1, "stays too");
        cEditFrame* frame = openEditor(compiled);
        if (c.windowOpen) {
            cTextMessage& view = messages();
            view.reload();
            for (int i = 0; i < c.current; ++i)
                view.nextMessage();
        } else {
            // Without a window there is nothing to step through, so the index is set directly in
            // the list's state.
            gErrorState.position = static_cast<uint16_t>(c.current);
        }
        frame->editor()->replaceRange(textPosition(1, 0), textPosition(2, 0), "");
        EXPECT_EQ(gErrorState.count, 2);
        // The position is unsigned and 16 bits wide: taking one from 0 would wrap to 65535.
        EXPECT_EQ(currentIndex(), c.position) << "never 65535";
        if (c.windowOpen) {
            cTextMessage* view = window_->openMessageWindow(0);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(currentLine(*view), c.line - 1) << "lines moved up one";
            // Closed so that a following case without a window really starts without one.
            window_->debugFrame(kMessageWindow)->SendMessage(WM_CLOSE);
        }
        boxes.answerNext(IDNO);
        frame->SendMessage(WM_CLOSE);
        pump();
    }
}

TEST_F(MessageWindowTest, ARealCompileListsItsErrorsOnTheirLines)
{
    folder_.addFile("BROKEN.C", "int main()\n"
                                "{\n"
                                "    int k;\n"
                                "    k = missing1;\n"
                                "    k = 2;\n"
                                "    k = missing2;\n"
                                "    return k;\n"
                                "}\n");
    CompileFileOptions options;
    options.program = folder_.file("BROKEN.C");
    std::vector<std::string> listing;
    compileFileToImages(options, listing);
    cTextMessage& view = messages();
    view.reload();
    // Only errors are collected, and at least two are asked for, so extra messages from the
    // compiler do not fail the test as long as the first and last errors keep their lines.
    std::vector<int> lines;
    for (sError* entry = gErrorState.head; entry; entry = entry->next)
        if (entry->kind == kErrorKind)
            lines.push_back(entry->line);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], 4);
    EXPECT_EQ(lines.back(), 6);
    view.nextMessage();
    cEditFrame* frame = cEditFrame::findByFileName(folder_.file("BROKEN.C").c_str());
    ASSERT_NE(frame, nullptr);
    // The second message is current after one step; its line counts from 1 and the caret's from 0,
    // hence the 1 taken off.
    EXPECT_EQ(positionLine(frame->editor()->getCursor()), lines[1] - 1);
}

// A message longer than its window is read whole in the window that shows
// it: it goes on in rows of the window's width, at every screen, in the
// whole lower third and in its third beside the watch and stdio windows,
// and after the user made the window narrower. A click on any of its rows
// makes it current with all its rows marked; a double-click there leads to
// its line.
TEST_F(MessageWindowTest, ALongMessageIsReadWholeInRowsOfTheWindowsWidth)
{
    const std::string longText = "the value of 'counter_for_the_serial_receive_buffer_overflow' does not fit the "
                                 "unsigned char it is assigned to; write (unsigned char)(value & 0xFF) to keep its "
                                 "low byte";
    // The text goes in as an argument of "%s", so nothing in it can be read as a format.
    reportError(5, 5, "%s", longText.c_str());
    reportError(6, 5, "short");
    // Blanks aside, the rows' text in order: a row break may fall on a blank.
    const auto solid = [](const std::string& text) {
        std::string kept;
        for (char c : text)
            if (c != ' ')
                kept += c;
        return kept;
    };
    struct Case {
        SIZE screen;
        bool besideWatchAndStdio;
        int narrowedTo;   // the frame's width the user gives it; 0: as placed
    } cases[] = {
        {{800, 600}, false, 0}, {{800, 600}, true, 0}, {{1920, 1080}, false, 0}, {{1024, 768}, false, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.cx) + "x" + std::to_string(c.screen.cy) +
                     (c.besideWatchAndStdio ? " beside watch and stdio" : "") +
                     (c.narrowedTo ? " narrowed to " + std::to_string(c.narrowedTo) : ""));
        // A first start on each screen: no place kept from the last.
        for (DebugWindow which : {kMessageWindow, kWatchWindow, kStdioWindow})
            window_->placement(which).init(0);
        ::MoveWindow(frame_->GetHandle(), 0, 0, c.screen.cx, c.screen.cy, TRUE);
        pump();
        if (c.besideWatchAndStdio) {
            window_->openWatchWindow(kCreateWindow);
            window_->openStdioWindow(kCreateWindow);
        }
        cTextMessage& view = messages();
        view.reload();
        HWND messageFrame = window_->debugFrame(kMessageWindow)->GetHandle();
        if (c.narrowedTo) {
            // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its
            // parent's client area. The rectangle is mapped as two points first; otherwise the
            // frame would move as well as shrink.
            RECT placed{};
            GetWindowRect(messageFrame, &placed);
            MapWindowPoints(nullptr, window_->GetHandle(), reinterpret_cast<POINT*>(&placed), 2);
            ::MoveWindow(messageFrame, placed.left, placed.top, c.narrowedTo, placed.bottom - placed.top, TRUE);
            pump();
        }
        const std::vector<std::string> shown = rows(view);
        const TRect client = view.GetClientRect();
        if (const char* pictures = std::getenv("VIREON_LAYOUT_PICTURES"); pictures && *pictures)
            WindowCapture(frame_->GetHandle(), true)
                .save(std::string(pictures) + "\\message " + std::to_string(c.screen.cx) + "x" +
                      std::to_string(c.screen.cy) + (c.besideWatchAndStdio ? " beside" : "") + ".bmp");
        // Columns count from 1 here, so 1 means not scrolled. A view scrolled sideways could hide
        // a cut row from the width check below.
        EXPECT_EQ(view.left(), 1) << "scrolled across";
        std::string all;
        int rowsOfLong = -1;   // the long message's rows come first, then the short one's row
        for (size_t row = 0; row < shown.size(); ++row) {
            const LONG right = view.marginX() + static_cast<LONG>(shown[row].size()) * view.cellWidth();
            EXPECT_LE(right, client.Width()) << "row " << row << " \"" << shown[row] << "\" cut at the window's edge";
            all += shown[row];
            if (rowsOfLong < 0 && shown[row].rfind("line 6:", 0) == 0)
                rowsOfLong = static_cast<int>(row);
        }
        EXPECT_NE(solid(all).find(solid(longText)), std::string::npos) << "the long message whole";
        // On the widest screen with the whole lower third, one row may be enough; everywhere else
        // the message must take at least two.
        ASSERT_GT(rowsOfLong, c.screen.cx >= 1920 && !c.besideWatchAndStdio ? 0 : 1);
        // One stretch covers all rows of the message: three rows would give (0, 0) to (3, 0).
        EXPECT_EQ(colouredStretches(view), (Stretches{{textPosition(0, 0), textPosition(rowsOfLong, 0),
                                                       kHighlightBackground, kHighlightText}}))
            << "every row of the current message marked";

        // The short message's row, then the long message's second row.
        const auto rowShownAt = [&view](int row) { return rowY(view, row - view.firstVisibleLine()); };
        clickRow(view, rowShownAt(rowsOfLong));
        EXPECT_EQ(currentIndex(), 1);
        clickRow(view, rowShownAt(1));
        EXPECT_EQ(currentIndex(), 0) << "a click on a row the message went on in";
        cEditFrame* editor = cEditFrame::findByFileName(source_.c_str());
        ASSERT_NE(editor, nullptr);
        // The single click before has already led to the message, so the caret is moved away;
        // otherwise the check after the double-click could pass without it doing anything.
        editor->editor()->setCursor(textPosition(0, 0));
        clickRow(view, rowShownAt(1), WM_LBUTTONDBLCLK);
        EXPECT_EQ(editor->editor()->getCursor(), textPosition(4, 4)) << "the double-click leads to its line";

        // The next screen must create its windows anew to have them placed for its size. Some of
        // the three were not opened in every case, hence the checks for a frame and a handle.
        for (DebugWindow which : {kMessageWindow, kWatchWindow, kStdioWindow})
            if (cFrame* debug = window_->debugFrame(which); debug && debug->GetHandle())
                debug->SendMessage(WM_CLOSE);
        pump();
    }
}

} // namespace
