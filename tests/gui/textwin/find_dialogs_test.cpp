// The find, replace and go-to dialogs on a viewer, filled and ended by a
// scripted user, with the boxes they show recorded.
#include "tests/gui/textwin/text_window_support.h"

#include "gui/textwin/combo_list.h"
#include "gui/textwin/find_dialogs.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxview.h"
#include "gui/textwin/window_settings.h"
#include "platform/owl/dialog.h"
#include "platform/services/resource_strings.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the dialogs without a user: the setup hook calls runScript for a dialog being set up, and
// the current gScript fills its controls and sends the command that ends it. Texts, options and
// histories live in globals shared with the dialogs, so the fixture resets them around each test.
// A test opens a viewer on a line buffer, installs its script, queues answers for message boxes,
// and then runs a command and inspects the lines, the globals, the boxes and the beeps. The script
// must be set before the command, because the dialog is filled and ended within that call.
std::function<void(TDialog&)> gScript;
int gDialogsShown = 0;

// Counts before looking at the script, so a test can prove that no dialog came up even when no
// script is set.
void runScript(TDialog& dialog)
{
    ++gDialogsShown;
    if (gScript)
        gScript(dialog);
}

// Longer texts are cut to 255 characters by the buffer; a missing control leaves the empty string.
std::string itemText(TDialog& dialog, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dialog.GetHandle(), id, text, sizeof text);
    return text;
}

// Owns the viewer and its buffer, and puts the hook and the shared search state back after each
// test, so that no test depends on what an earlier one searched for.
class FindDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = setDialogSetupHook(runScript);
        gDialogsShown = 0;
        gFindHistory.clear();
        gReplaceHistory.clear();
        gFindText[0] = gReplaceText[0] = '\0';
        gLastSearch = {};
        gFindOptions = {0, 0, 0, 0};
        gReplaceOptions = {0, 0};
    }
    void TearDown() override
    {
        setDialogSetupHook(previous_);
        gScript = nullptr;
        // The window goes first, then the viewer object, then the buffer, since the viewer was
        // given a raw pointer to that buffer. Messages still queued are pumped last.
        if (viewer && viewer->IsWindow())
            viewer->Destroy();
        viewer.reset();
        buffer.reset();
        pumpMessages();
        gFindHistory.clear();
        gReplaceHistory.clear();
        gFindOptions = {0, 1, 0, 0};
        gReplaceOptions = {0, 0};
    }
    // The buffer is filled before the viewer is built on it. A test that opens several texts
    // destroys the old window first, because assigning the new buffer frees the old one while the
    // old viewer object still exists.
    void open(const std::vector<std::string>& lines)
    {
        buffer = std::make_unique<cBufLine>(16);
        loadLines(*buffer, lines);
        viewer = std::make_unique<cTextViewer>(&testHost(), buffer.get());
        viewer->setReadOnly(false);
        showTestWindow(*viewer);
    }
    std::string line(int number)
    {
        const char* text = buffer->lockLine(number);
        std::string result = text ? text : "<none>";
        buffer->unlockLine(number, false);
        return result;
    }

    std::unique_ptr<cBufLine> buffer;
    std::unique_ptr<cTextViewer> viewer;

private:
    DialogSetupHook previous_ = nullptr;
};

TEST_F(FindDialogsTest, TheFindDialogShowsItsHistoryAndStoresOnOk)
{
    open({"one Beta two"});
    gFindHistory.add("alpha");
    gFindHistory.add("beta");
    std::strcpy(gFindText, "alpha");
    // Set beforehand so the test can see that OK in the find dialog clears a pending replace.
    gFindOptions.replacePending = 1;
    std::string shown;
    gScript = [&](TDialog& dialog) {
        shown = itemText(dialog, 101);
        SetDlgItemTextA(dialog.GetHandle(), 101, "Beta");
        CheckDlgButton(dialog.GetHandle(), 102, BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    };
    viewer->findDialog();
    EXPECT_EQ(shown, "alpha") << "the history holds the text exactly";
    EXPECT_STREQ(gFindText, "Beta");
    EXPECT_EQ(gFindOptions.replacePending, 0);
    EXPECT_EQ(gFindOptions.caseSensitive, 1);
    EXPECT_EQ(gFindHistory.count(), 3) << "a case variant is a new entry";
    EXPECT_EQ(viewer->matchStart(), static_cast<int32_t>(textPosition(0, 4)));

    // "gamma" is in no history entry, so the dialog falls back to "Beta", which the first search
    // added last.
    std::strcpy(gFindText, "gamma");
    BoxRecorder boxes;
    gScript = [&](TDialog& dialog) {
        shown = itemText(dialog, 101);
        SetDlgItemTextA(dialog.GetHandle(), 101, "missing");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    };
    viewer->findDialog();
    EXPECT_EQ(shown, "Beta") << "not held: the newest entry";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("missing"), std::string::npos);
    EXPECT_EQ(boxes.boxes()[0].caption, loadResourceString(16));
    EXPECT_EQ(boxes.boxes()[0].style & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
}

TEST_F(FindDialogsTest, FindNextBeepsWithoutTextAndOffersAPendingReplace)
{
    open({"x = a + a;"});
    BeepCounter beeps;
    // The search text is still empty here, so the command can only beep.
    viewer->SendMessage(WM_COMMAND, 42, 0);
    EXPECT_EQ(BeepCounter::count, 1);

    // The replace dialog is cancelled: its texts and options stay, and a
    // replace is pending.
    gScript = [](TDialog& dialog) {
        SetDlgItemTextA(dialog.GetHandle(), 101, "a");
        SetDlgItemTextA(dialog.GetHandle(), 102, "bb");
        CheckDlgButton(dialog.GetHandle(), 106, BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    };
    replaceCommand(*viewer);
    EXPECT_STREQ(gFindText, "a");
    EXPECT_STREQ(gReplaceText, "bb");
    EXPECT_EQ(gReplaceOptions.noPrompt, 1);
    EXPECT_EQ(gFindOptions.replacePending, 1);
    EXPECT_EQ(line(0), "x = a + a;") << "cancelled: nothing replaced";

    // The cancelled dialog ran no search, so the last search text is filled in by hand for find
    // next to repeat.
    std::strcpy(gLastSearch.text, "a");
    BoxRecorder boxes;
    // One answer for each of the two find-next commands: OK turns the first "a" into "bb", Cancel
    // leaves the second "a" as it is.
    boxes.answerNext(IDOK);
    boxes.answerNext(IDCANCEL);
    viewer->SendMessage(WM_COMMAND, 42, 0);
    viewer->SendMessage(WM_COMMAND, 42, 0);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(132));
    EXPECT_EQ(line(0), "x = bb + a;") << "OK replaces, Cancel leaves";
}

// One run of replace all: where it starts, its options, the answers to its prompts in order, and
// the line it must leave.
struct ReplaceCase {
    const char* name;
    uint32_t caret;
    uint32_t selectFrom, selectTo;   // equal: no selection
    bool backwards, noPrompt, selectionOnly;
    std::vector<int> answers;
    const char* expected;
};

TEST_F(FindDialogsTest, ReplaceAllFollowsItsOptions)
{
    // The matches start at columns 0, 3, 6 and 9. From caret 5 forwards that leaves 6 and 9;
    // backwards it leaves 3 (Yes), then 0 (No); the selection from 3 to 8 holds 3 and 6.
    const ReplaceCase cases[] = {
        {"no prompt from the caret", textPosition(0, 5), 0, 0, false, true, false, {}, "a1 a2 b3 b4"},
        {"backwards, Yes then No", textPosition(0, 5), 0, 0, true, false, false, {IDYES, IDNO}, "a1 b2 a3 a4"},
        {"selection only", 0, textPosition(0, 3), textPosition(0, 8), false, true, true, {}, "a1 b2 b3 a4"},
    };
    for (const ReplaceCase& c : cases) {
        open({"a1 a2 a3 a4"});
        viewer->setCursor(c.caret);
        if (c.selectFrom != c.selectTo)
            viewer->setSelection(c.selectFrom, c.selectTo);
        gScript = [&c](TDialog& dialog) {
            SetDlgItemTextA(dialog.GetHandle(), 101, "a");
            SetDlgItemTextA(dialog.GetHandle(), 102, "b");
            CheckDlgButton(dialog.GetHandle(), 105, c.backwards ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog.GetHandle(), 106, c.noPrompt ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog.GetHandle(), 108, BST_CHECKED);
            CheckDlgButton(dialog.GetHandle(), 109, c.selectionOnly ? BST_CHECKED : BST_UNCHECKED);
            // Command 107 starts replace all; the options must be set before it is sent.
            dialog.SendMessage(WM_COMMAND, 107, 0);
        };
        BoxRecorder boxes;
        for (int answer : c.answers)
            boxes.answerNext(answer);
        replaceCommand(*viewer);
        EXPECT_EQ(line(0), c.expected) << c.name;
        // As many boxes as answers: a run without prompts shows none, and the backwards run asks
        // exactly twice.
        EXPECT_EQ(boxes.boxes().size(), c.answers.size()) << c.name;
        viewer->undo();
        EXPECT_EQ(line(0), "a1 a2 a3 a4") << c.name << ": one undo restores the run";
        viewer->Destroy();
    }
}

// The matches cover columns 0-2, 3-5 and 6-8, ends exclusive. A selection ending at 4 cuts the
// second match, one ending at 5 holds it whole, and one from 4 to 8 misses its start. The
// replacement is one character shorter, so the end has to move with the text: after the first
// replacement the second match lies at 2-4, and an end left at 4 would wrongly take it in.
TEST_F(FindDialogsTest, ABoundedReplaceAllChangesNothingOutsideItsRange)
{
    struct Row {
        const char* name;
        uint32_t caret, selectFrom, selectTo;   // equal: no selection
        bool backwards, fromCaret;
        const char* expected;
    };
    const Row rows[] = {
        {"a match running past the selection's end stays", 0, 0, textPosition(0, 4), false, false, "X ab ab"},
        {"the whole match inside the selection is replaced", 0, 0, textPosition(0, 5), false, false, "X X ab"},
        {"backwards in the selection", 0, textPosition(0, 4), textPosition(0, 8), true, false, "ab ab X"},
        // Backwards, the range ends at the caret whether or not the search
        // starts there.
        {"backwards without from-caret ends at the caret", textPosition(0, 5), 0, 0, true, false, "X X ab"},
        {"backwards from the caret", textPosition(0, 5), 0, 0, true, true, "X X ab"},
    };
    for (const Row& row : rows) {
        open({"ab ab ab"});
        viewer->setCursor(row.caret);
        const bool selection = row.selectFrom != row.selectTo;
        if (selection)
            viewer->setSelection(row.selectFrom, row.selectTo);
        gScript = [&row, selection](TDialog& dialog) {
            SetDlgItemTextA(dialog.GetHandle(), 101, "ab");
            SetDlgItemTextA(dialog.GetHandle(), 102, "X");
            CheckDlgButton(dialog.GetHandle(), 105, row.backwards ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog.GetHandle(), 106, BST_CHECKED);
            CheckDlgButton(dialog.GetHandle(), 108, row.fromCaret ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog.GetHandle(), 109, selection ? BST_CHECKED : BST_UNCHECKED);
            dialog.SendMessage(WM_COMMAND, 107, 0);
        };
        BoxRecorder boxes;
        replaceCommand(*viewer);
        EXPECT_EQ(line(0), row.expected) << row.name;
        // Prompts are off and each run replaces something, so neither a question nor a not-found
        // box may appear.
        EXPECT_TRUE(boxes.boxes().empty()) << row.name;
        viewer->Destroy();
    }
}

TEST_F(FindDialogsTest, ReplaceMissesAndReadOnlyWindows)
{
    open({"a1 a2"});
    gScript = [](TDialog& dialog) {
        SetDlgItemTextA(dialog.GetHandle(), 101, "zz");
        SetDlgItemTextA(dialog.GetHandle(), 102, "b");
        dialog.SendMessage(WM_COMMAND, 107, 0);
    };
    {
        BoxRecorder boxes;
        replaceCommand(*viewer);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_NE(boxes.boxes()[0].text.find("zz"), std::string::npos);
    }
    viewer->setReadOnly(true);
    BeepCounter beeps;
    // The miss above already showed a dialog, so the count restarts to prove that a read-only
    // viewer beeps before any dialog is made.
    gDialogsShown = 0;
    replaceCommand(*viewer);
    EXPECT_EQ(BeepCounter::count, 1);
    EXPECT_EQ(gDialogsShown, 0);
}

TEST_F(FindDialogsTest, GoToTakesANumberOfALine)
{
    open({"one", "two", "three", "four"});
    std::string typed;
    // The script holds typed by reference, so changing the string is enough to reuse it for each
    // number.
    gScript = [&typed](TDialog& dialog) {
        SetDlgItemTextA(dialog.GetHandle(), 101, typed.c_str());
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    };
    typed = "3";
    viewer->SendMessage(WM_COMMAND, 43, 0);
    // Typed numbers count from 1 and positions from 0, so 3 lands on line index 2.
    EXPECT_EQ(viewer->getCursor(), textPosition(2, 0));
    BeepCounter beeps;
    // The text has four lines, so 0 and 5 fall just outside. 65537 would become 1, a valid line,
    // if it were narrowed to 16 bits before the range check.
    for (const char* text : {"0", "abc", "5", "65537"}) {
        typed = text;
        viewer->SendMessage(WM_COMMAND, 43, 0);
    }
    EXPECT_EQ(BeepCounter::count, 4);
    // The rejected entries leave the caret where the valid one put it.
    EXPECT_EQ(viewer->getCursor(), textPosition(2, 0));
}

} // namespace
