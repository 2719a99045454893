// The editor window: typing with undo groups, Enter with automatic indent and
// trailing blanks, joins, insert and overwrite, double-byte input, the debug
// mode, views of one file, saving and the save dialog.
#include "tests/gui/textwin/text_window_support.h"

#include "compcore/base/exceptions.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each test starts with automatic indent and trailing-blank removal switched off, so a test that
// needs either sets the global itself, and TearDown puts back the values found before. The editors
// are held through unique_ptr, so a reference returned by open stays valid while later calls add
// more windows to the vector.
class EditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        autoIndent_ = gAutoIndent;
        trailing_ = gRemoveTrailingWhitespace;
        gAutoIndent = 0;
        gRemoveTrailingWhitespace = 0;
    }
    void TearDown() override
    {
        // The windows go before the queue is pumped, so that messages still waiting after their
        // destruction are handled within this test and not during the next one. The globals are
        // restored last.
        editors.clear();
        pumpMessages();
        gAutoIndent = autoIndent_;
        gRemoveTrailingWhitespace = trailing_;
    }
    // An editor over a new file holding the lines.
    cTextEdit& open(const std::vector<std::string>& lines)
    {
        std::string bytes;
        // Line breaks stand only between lines: {"one", "two"} is stored as "one\r\ntwo", with
        // nothing after the last line.
        for (size_t i = 0; i < lines.size(); ++i)
            bytes += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
        // The number of open editors keeps the names apart, file0.c and then file1.c. Two editors
        // on the same name would share one buffer, so this holds only while no editor is removed
        // between two calls.
        const std::string name = "file" + std::to_string(editors.size()) + ".c";
        folder.addFile(name, bytes);
        return openFile(folder.file(name));
    }
    cTextEdit& openFile(const std::string& path)
    {
        // An empty path is passed on as null, which gives an untitled window.
        editors.push_back(std::make_unique<cTextEdit>(&testHost(), path.empty() ? nullptr : path.c_str()));
        showTestWindow(*editors.back());
        return *editors.back();
    }
    static std::vector<std::string> lines(cTextEdit& editor)
    {
        std::vector<std::string> all;
        for (int i = 0; i < editor.lineCount(); ++i) {
            const char* text = editor.lockLine(i);
            all.push_back(text ? text : "<none>");
            editor.unlockLine(i);
        }
        return all;
    }
    static void type(cTextEdit& editor, const std::string& text)
    {
        // The cast keeps bytes from 0x80 up from being sign-extended: '\x82' must arrive as 0x82,
        // not as a negative value widened to WPARAM.
        for (char c : text)
            editor.SendMessage(WM_CHAR, static_cast<uint8_t>(c), 0);
    }
    // Sends the key-down message alone. No WM_CHAR follows from it, which is why the tests send
    // Enter and Backspace through type as "\r" and "\b".
    static void key(cTextEdit& editor, int virtualKey) { editor.SendMessage(WM_KEYDOWN, virtualKey, 0); }

    TempFolder folder;
    std::vector<std::unique_ptr<cTextEdit>> editors;
    Modifiers modifiers;

private:
    uint16_t autoIndent_ = 0;
    uint16_t trailing_ = 0;
};

using Lines = std::vector<std::string>;

TEST_F(EditorTest, AnotherLineOrAnotherKindOfEditStartsAnUndoGroup)
{
    cTextEdit& editor = open({"one", "two"});
    editor.setCursor(textPosition(0, 3));
    type(editor, "ab");
    // Down leaves column 5 of "oneab" for a line of three characters; typing then goes on at that
    // line's end, which gives "twocd". The change of line closes the first undo group, so the two
    // words are undone separately.
    key(editor, VK_DOWN);
    type(editor, "cd");
    EXPECT_EQ(lines(editor), (Lines{"oneab", "twocd"}));
    editor.undo();
    EXPECT_EQ(lines(editor), (Lines{"oneab", "two"}));
    editor.undo();
    EXPECT_EQ(lines(editor), (Lines{"one", "two"}));

    editor.setCursor(textPosition(0, 3));
    // Both letters belong to one group and the Backspace to another: the first undo brings back
    // the b, the second removes "ab" in one step.
    type(editor, "ab\b");
    EXPECT_EQ(lines(editor)[0], "onea");
    editor.undo();
    EXPECT_EQ(lines(editor)[0], "oneab");
    editor.undo();
    EXPECT_EQ(lines(editor)[0], "one");
}

struct EnterCase {
    const char* name;
    bool autoIndent, trailing;
    Lines before;
    uint32_t caret;
    Lines after;
};

TEST_F(EditorTest, EnterIndentsAndDropsTrailingBlanks)
{
    const EnterCase cases[] = {
        {"indent copied", true, false, {"\t  x"}, textPosition(0, 4), {"\t  x", "\t  "}},
        {"inside the indentation", true, false, {"\t  x"}, textPosition(0, 1), {"", "\t  x"}},
        {"from the nearest line with text", true, false, {"  y", "", "z"}, textPosition(1, 0), {"  y", "", "  ", "z"}},
        {"without automatic indent", false, false, {"\t  x"}, textPosition(0, 4), {"\t  x", ""}},
        {"trailing blanks go", false, true, {"x   "}, textPosition(0, 4), {"x", ""}},
        {"a blank line empties", false, true, {"   "}, textPosition(0, 3), {"", ""}},
    };
    for (const EnterCase& c : cases) {
        // Both switches are set for every case, so no case inherits them from the one before;
        // TearDown undoes the last setting.
        gAutoIndent = c.autoIndent;
        gRemoveTrailingWhitespace = c.trailing;
        cTextEdit& editor = open(c.before);
        editor.setCursor(c.caret);
        type(editor, "\r");
        EXPECT_EQ(lines(editor), c.after) << c.name;
    }
}

TEST_F(EditorTest, BackspaceAndDeleteJoinOnlyBelow513)
{
    const std::string a(300, 'a');
    // A joined line may hold 512 characters: 300 + 212 just fits, while the 213 used further down
    // would make 513. The caret ends at the seam, column 300.
    cTextEdit& fits = open({a, std::string(212, 'b')});
    fits.setCursor(textPosition(1, 0));
    type(fits, "\b");
    EXPECT_EQ(lines(fits).size(), 1u);
    EXPECT_EQ(fits.getCursor(), textPosition(0, 300));

    cTextEdit& full = open({a, std::string(213, 'b')});
    full.setCursor(textPosition(1, 0));
    type(full, "\b");
    EXPECT_EQ(lines(full).size(), 2u);
    EXPECT_EQ(full.getCursor(), textPosition(0, 300)) << "only the caret moves";
    key(full, VK_DELETE);
    EXPECT_EQ(lines(full).size(), 2u);
    EXPECT_EQ(full.getCursor(), textPosition(1, 0));

    cTextEdit& joins = open({a, std::string(212, 'b')});
    joins.setCursor(textPosition(0, 300));
    key(joins, VK_DELETE);
    EXPECT_EQ(lines(joins).size(), 1u);
}

TEST_F(EditorTest, InsertAndOverwrite)
{
    CaretNoticeRecorder recorder;
    cTextEdit& editor = open({"abc", "def"});
    editor.setCursor(textPosition(0, 1));
    key(editor, VK_INSERT);
    EXPECT_TRUE(editor.isOverwrite());
    type(editor, "X");
    EXPECT_EQ(lines(editor)[0], "aXc");
    editor.setCursor(textPosition(0, 1));
    type(editor, "\r");
    EXPECT_EQ(editor.getCursor(), textPosition(1, 0)) << "overwrite: Enter moves to the next line";
    EXPECT_EQ(lines(editor).size(), 2u);
    // In overwrite mode Enter does not split a line. Even with the caret after the d, "def" stays
    // whole and an empty line is added below it.
    editor.setCursor(textPosition(1, 1));
    type(editor, "\r");
    EXPECT_EQ(lines(editor), (Lines{"aXc", "def", ""})) << "on the last line Enter adds a line";
    key(editor, VK_INSERT);
    EXPECT_FALSE(editor.isOverwrite());
    pumpMessages();
    // Other notices reach the recorder as well, so the insert-mode ones are picked out by message.
    // Their state is 0 when overwrite begins and 1 when insert returns, in the order of the two
    // Insert presses.
    std::vector<WPARAM> modes;
    for (const auto& [message, state] : CaretNoticeRecorder::others)
        if (message == WM_INSERTMODE)
            modes.push_back(state);
    EXPECT_EQ(modes, (std::vector<WPARAM>{0, 1}));
}

TEST_F(EditorTest, DoubleByteInput)
{
    FixedDoubleByteSet doubleBytes;
    cTextEdit& editor = open({"ab"});
    editor.setCursor(textPosition(0, 1));
    // The first half of the pair must not appear in the text on its own; the character goes in
    // whole once the second byte arrives, and the caret then moves by two columns, from 1 to 3.
    type(editor, "\x82");
    EXPECT_EQ(lines(editor)[0], "ab") << "a lead byte waits for its trail byte";
    type(editor, "\xA0");
    // The literal is split because a hex escape takes in every hex digit that follows: "\xA0b"
    // would be read as a single, too large, character code.
    EXPECT_EQ(lines(editor)[0], "a\x82\xA0" "b");
    EXPECT_EQ(editor.getCursor(), textPosition(0, 3));

    editor.setCursor(textPosition(0, 1));
    key(editor, VK_INSERT);
    // X takes the place of the first of the two bytes and a blank that of the second, so the b
    // keeps its column 3.
    type(editor, "X");
    EXPECT_EQ(lines(editor)[0], "aX b") << "overwriting a double-byte character leaves a blank";
}

TEST_F(EditorTest, ControlCharactersAreNotTyped)
{
    cTextEdit& editor = open({"ab"});
    editor.setCursor(textPosition(0, 1));
    type(editor, std::string("\x7f\x01\x1f", 3));   // Ctrl+Backspace, Ctrl+A, Ctrl+Shift+-
    EXPECT_EQ(lines(editor)[0], "ab");
    EXPECT_FALSE(editor.isModified());
    // Tab lies in the control range but counts as text, and '~' (0x7E) is the last code before the
    // refused 0x7F.
    type(editor, "\t~");
    EXPECT_EQ(lines(editor)[0], "a\t~b");
}

TEST_F(EditorTest, DeleteAtTheEndAndBackspaceAtTheStartChangeNothing)
{
    cTextEdit& editor = open({"ab", "cd"});
    // The top of the undo stack is taken before the keys. A key that changes nothing must not push
    // a step, or the next undo would appear to do nothing.
    const uint16_t top = editor.buffer()->undoTopIndex();
    editor.setCursor(textPosition(1, 2));
    key(editor, VK_DELETE);
    editor.setCursor(0);
    type(editor, "\b");
    EXPECT_EQ(lines(editor), (Lines{"ab", "cd"}));
    EXPECT_FALSE(editor.isModified());
    EXPECT_EQ(editor.buffer()->undoTopIndex(), top) << "no undo step";
}

TEST_F(EditorTest, TheDebugModeIsReadOnly)
{
    cTextEdit& editor = open({"text"});
    editor.setEditMode(2);
    EXPECT_TRUE(editor.isReadOnly());
    BeepCounter beeps;
    // Three inputs follow, and two of them beep: the x and Delete. Escape is let through silently.
    type(editor, "x");
    editor.SendMessage(WM_CHAR, VK_ESCAPE, 0);
    key(editor, VK_DELETE);
    EXPECT_EQ(BeepCounter::count, 2) << "every character but Escape, and Delete, beep";
    EXPECT_EQ(lines(editor)[0], "text");
    editor.setEditMode(0);
    EXPECT_FALSE(editor.isReadOnly());
    // The same key is accepted as soon as the mode is 0 again. A single x in the result shows that
    // the refused one was dropped and not held back.
    type(editor, "x");
    EXPECT_EQ(lines(editor)[0], "xtext");
}

TEST_F(EditorTest, ViewsOfOneFileShareItsBuffer)
{
    folder.addFile("shared.c", "a\r\nb");
    cTextEdit& first = openFile(folder.file("shared.c"));
    cTextEdit& second = openFile(folder.file("shared.c"));
    EXPECT_EQ(first.buffer(), second.buffer());
    EXPECT_EQ(first.nextView(), &second);
    // The global list starts with the newest window, while the views of one file are linked to
    // each other through nextView.
    EXPECT_EQ(gEditorWindows, &second);
    type(second, "X");
    EXPECT_EQ(lines(first)[0], "Xa");
    std::string name = folder.file("shared.c");
    // The buffer lives as long as one view shows it. Destroying the first view leaves it open by
    // name, and destroying the second makes the lookup return null and empties the window list.
    editors.erase(editors.begin());
    EXPECT_NE(cBufFile::findOpenBuffer(&name[0]), nullptr) << "the other view keeps the buffer";
    editors.clear();
    EXPECT_EQ(cBufFile::findOpenBuffer(&name[0]), nullptr);
    EXPECT_EQ(gEditorWindows, nullptr);
}

TEST_F(EditorTest, AnEditInOneViewMovesTheOtherViewsCaretAndSelection)
{
    folder.addFile("views.c", "l0\r\nl1\r\nl2\r\nl3");
    cTextEdit& first = openFile(folder.file("views.c"));
    cTextEdit& second = openFile(folder.file("views.c"));

    // Lines deleted above: the caret goes up with its text, and a key typed
    // there lands.
    second.setCursor(textPosition(3, 1));
    first.setSelection(textPosition(0, 0), textPosition(2, 0));
    key(first, VK_DELETE);
    EXPECT_EQ(lines(first), (Lines{"l2", "l3"}));
    EXPECT_EQ(second.getCursor(), textPosition(1, 1));
    type(second, "X");
    EXPECT_EQ(lines(first), (Lines{"l2", "lX3"}));

    // A line inserted above: Delete removes the character the caret stood at.
    second.setCursor(textPosition(0, 1));
    first.setCursor(textPosition(0, 0));
    type(first, "new\r");
    EXPECT_EQ(second.getCursor(), textPosition(1, 1));
    key(second, VK_DELETE);
    EXPECT_EQ(lines(first), (Lines{"new", "l", "lX3"}));

    // A selection moves with its text; inside a deleted range it collapses
    // to the range's start.
    second.setSelection(textPosition(2, 1), textPosition(2, 2));
    first.setCursor(textPosition(2, 0));
    type(first, "ab");
    EXPECT_EQ(second.selectionAnchor(), textPosition(2, 3));
    EXPECT_EQ(second.selectionEnd(), textPosition(2, 4));
    first.setSelection(textPosition(1, 0), textPosition(2, 4));
    key(first, VK_DELETE);
    EXPECT_EQ(lines(first), (Lines{"new", "3"}));
    EXPECT_FALSE(second.hasSelection());
    EXPECT_EQ(second.getCursor(), textPosition(1, 0));
}

TEST_F(EditorTest, SaveWritesTheFileAndWriteToFeedsTheCompiler)
{
    CaretNoticeRecorder recorder;
    folder.addFile("save.c", "a\r\nb");
    cTextEdit& editor = openFile(folder.file("save.c"));
    editor.setCursor(0);
    type(editor, "X");
    EXPECT_TRUE(editor.isModified());
    std::ostringstream compiled;
    // The result is the number of lines written. The compiler's text ends every line with "\n",
    // the last one included, whereas the saved file has "\r\n" between lines and nothing after the
    // last.
    EXPECT_EQ(editor.writeTo(compiled), 2);
    EXPECT_EQ(compiled.str(), "Xa\nb\n");
    EXPECT_TRUE(editor.save());
    EXPECT_FALSE(editor.isModified());
    EXPECT_EQ(fileBytes(folder.file("save.c")), "Xa\r\nb");
    // The notices are read only after the queue has been pumped. The last one must report the
    // modified state as 0, because the save comes after the typing.
    pumpMessages();
    ASSERT_FALSE(CaretNoticeRecorder::others.empty());
    EXPECT_EQ(CaretNoticeRecorder::others.back(), (std::pair<UINT, WPARAM>(WM_BUFFERMODIFIED, 0)));
}

// A shallow copy of the record the dialog was given. Its pointers still lead to the caller's
// storage, so tests should read only plain values from it after the call.
OPENFILENAMEA gSeenRecord{};
// The answer the scripted dialog gives: a path is chosen, an empty string cancels. It is a global
// that outlives a test, so each test sets it before saving.
std::string gChosenName;

BOOL scriptedSaveDialog(OPENFILENAMEA* record)
{
    gSeenRecord = *record;
    if (gChosenName.empty())
        return FALSE;
    // The copy stops at nMaxFile - 1 characters and is always terminated, so a long path is cut
    // and cannot run past the caller's buffer.
    lstrcpynA(record->lpstrFile, gChosenName.c_str(), static_cast<int>(record->nMaxFile));
    return TRUE;
}

// Save As of the second of two views of a file that cannot be written.
class SecondViewSaveAsTest : public EditorTest {
protected:
    void SetUp() override
    {
        // The base class must run first, since it saves the switches before any editor opens. The
        // X is typed in the second view but lands in the shared buffer, so both views then show
        // "Xa".
        EditorTest::SetUp();
        old_ = setSaveFileDialogFunction(scriptedSaveDialog);
        folder.addFile("twice.c", "a\r\nb");
        first = &openFile(folder.file("twice.c"));
        second = &openFile(folder.file("twice.c"));
        type(*second, "X");
    }
    void TearDown() override
    {
        // The dialog function is global. Restoring it in TearDown puts it back even when a failed
        // ASSERT ends the test early.
        setSaveFileDialogFunction(old_);
        EditorTest::TearDown();
    }

    cTextEdit* first = nullptr;
    cTextEdit* second = nullptr;

private:
    SaveFileDialogFunction old_ = nullptr;
};

TEST_F(SecondViewSaveAsTest, NoRoomForTheCopyKeepsTheViewOnItsBuffer)
{
    gChosenName = folder.file("other.c");
    BoxRecorder boxes;
    // Starts as true so that the later check proves saveAs really returned false; an exception
    // would leave the value untouched.
    bool saved = true;
    {
        // Giving the view its own buffer needs a temporary file, and the folder named here does
        // not exist. The guard covers just the save, so the checks below run with the usual folder
        // again.
        TemporaryFilesIn missing(folder.file("no such folder"));
        EXPECT_NO_THROW(saved = second->saveAs());
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(second->buffer(), first->buffer());
    // The two views must still form a ring, each one naming the other as its next, as they did
    // before the attempt.
    EXPECT_EQ(second->nextView(), first);
    EXPECT_EQ(first->nextView(), second);
    EXPECT_TRUE(second->isModified());
    EXPECT_EQ(GetFileAttributesA(gChosenName.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SecondViewSaveAsTest, AFailedWriteLeavesTheCopyModified)
{
    // The folder "missing" does not exist, so here the copy succeeds and the write fails. The
    // second view therefore keeps its own buffer under the new name, unlike the case where no copy
    // could be made.
    gChosenName = folder.file("missing\\other.c");
    BoxRecorder boxes;
    EXPECT_FALSE(second->saveAs());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, formatNumberedText(129, second->fileName()));
    EXPECT_NE(second->buffer(), first->buffer());
    EXPECT_EQ(lines(*second), (Lines{"Xa", "b"}));
    EXPECT_TRUE(second->isModified()) << "closing it still asks";
}

TEST_F(EditorTest, AnUntitledSaveAsksForAName)
{
    initSaveAsDialog();
    EXPECT_EQ(gFileDialog.lStructSize, sizeof(OPENFILENAMEA));
    EXPECT_EQ(gFileDialog.Flags, 0x806u);
    EXPECT_EQ(gFileDialog.nFilterIndex, 3u);
    EXPECT_STREQ(gFileDialog.lpstrFilter, "C Files (*.c)");
    // The filter holds pairs of strings, a description and a pattern, each with its own
    // terminator. Stepping over the first string and its zero reaches the pattern.
    EXPECT_STREQ(gFileDialog.lpstrFilter + std::strlen(gFileDialog.lpstrFilter) + 1, "*.c");
    SaveFileDialogFunction old = setSaveFileDialogFunction(scriptedSaveDialog);
    cTextEdit& editor = openFile("");
    EXPECT_TRUE(editor.isUntitled());
    type(editor, "int x;");
    // An empty choice makes the dialog report a cancel, so save must return false. The text stays
    // untitled, and the next save asks again.
    gChosenName.clear();
    EXPECT_FALSE(editor.save()) << "cancelled";
    EXPECT_NE(gSeenRecord.Flags & 0x8000u, 0u);
    EXPECT_EQ(gSeenRecord.hwndOwner, editor.GetHandle());

    gChosenName = folder.file("named.c");
    EXPECT_TRUE(editor.save());
    EXPECT_FALSE(editor.isUntitled());
    EXPECT_EQ(fileBytes(folder.file("named.c")), "int x;");
    setSaveFileDialogFunction(old);
}

// The name the folder holds for the file, in the case it is stored with; empty
// when there is none.
std::string nameOnDisk(const std::string& path)
{
    WIN32_FIND_DATAA found{};
    // The path has no wildcards, so the search works as a lookup of one entry. cFileName holds
    // only the last part of the path, which is why it is compared with the bare name.
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    FindClose(search);
    return found.cFileName;
}

// A file is written under the name as the user typed it, whatever the way
// to the save (Save As of an untitled or a named text, a save of a file
// opened before it existed); names still compare without regard to case.
TEST_F(EditorTest, FilesAreWrittenWithTheNameAsTyped)
{
    SaveFileDialogFunction old = setSaveFileDialogFunction(scriptedSaveDialog);
    struct Case {
        const char* opened;   // null: untitled
        const char* chosen;   // null: File > Save
    };
    const Case cases[] = {{nullptr, "hello.c"}, {"first.c", "Mixed_Case.c"}, {"lower.c", nullptr}};
    for (const Case& c : cases) {
        cTextEdit& editor = openFile(c.opened ? folder.file(c.opened) : std::string());
        type(editor, "int x;");
        // For a plain save the choice is left empty: should save open the dialog after all, it
        // would be cancelled and the check on the next line would fail.
        gChosenName = c.chosen ? folder.file(c.chosen) : std::string();
        EXPECT_TRUE(c.chosen ? editor.saveAs() : editor.save());
        const char* typed = c.chosen ? c.chosen : c.opened;
        EXPECT_EQ(nameOnDisk(folder.file(typed)), typed);
        EXPECT_STREQ(editor.fileName(), folder.file(typed).c_str());
    }
    // Another name in capitals finds the file already open.
    cTextEdit& shown = *editors[0];
    std::string capitals = folder.file("HELLO.C");
    EXPECT_EQ(cBufFile::findOpenBuffer(&capitals[0]), shown.buffer());
    // Save As onto it from another text is refused with a box that says
    // why: each window keeps showing the file it names.
    cTextEdit& other = openFile("");
    type(other, "int y;");
    gChosenName = capitals;
    {
        BoxRecorder boxes;
        EXPECT_FALSE(other.saveAs());
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    EXPECT_NE(shown.buffer(), other.buffer());
    EXPECT_EQ(fileBytes(folder.file("hello.c")), "int x;");
    setSaveFileDialogFunction(old);
}

} // namespace

namespace {

// A host that records what the editor asks of it.
class FakeHost : public EditorHost {
public:
    int debugMode() const override { return mode; }
    void setDebugMode(int m) override
    {
        mode = m;
        calls += "mode" + std::to_string(m) + " ";
    }
    void stopPolling() override { calls += "stop "; }
    void startPolling() override { calls += "start "; }
    void invalidateBios() override
    {
        // The call is recorded before the exception, so the log shows that the editor got this far
        // in its error handling.
        calls += "bios ";
        if (failWhileReporting)
            throw std::runtime_error("reporting");
    }
    void showHelp(HWND, uint32_t context) override { calls += "help" + std::to_string(context) + " "; }
    bool targetCanBreak() override { return canBreak; }
    bool toggleSoftBreakpoint(cTextEdit&) override
    {
        calls += "soft ";
        // The toggle has three outcomes for the editor to handle: an exception, false when no
        // breakpoint could be added, and true.
        if (throwInToggle)
            throw xTCErr(4105, "test", 1);
        return toggleAnswer;
    }
    bool toggleHardBreakpoint(cTextEdit&) override
    {
        calls += "hard ";
        return true;
    }
    void unmarkAllBreakpoints() override { calls += "unmark "; }
    int targetBreakpointCount() override { return breakpoints; }

    int mode = 0;
    bool canBreak = true;
    bool toggleAnswer = true;
    bool throwInToggle = false;
    bool failWhileReporting = false;
    int breakpoints = 0;
    // One word and one blank for each request, in order of arrival, so a whole exchange is
    // compared as one string such as "stop soft start ". Queries that return a state leave no
    // trace here.
    std::string calls;
};

// Installs a host for the length of a block and then puts back the one before it. Copying is
// forbidden because a second destructor would restore the old host twice. The host must outlive
// the scope, so tests declare it first.
class HostScope {
public:
    explicit HostScope(EditorHost& host) : old_(setEditorHost(&host)) {}
    ~HostScope() { setEditorHost(old_); }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;

private:
    EditorHost* old_;
};

bool enabled(cTextEdit& editor, uint32_t command)
{
    // Asks the window about one command without carrying it out: the enabler is routed through the
    // window's handlers and then read.
    TCommandEnabler enabler(command);
    editor.RouteCommandEnable(enabler);
    return enabler.IsEnabled();
}

TEST_F(EditorTest, BreakpointCommandsFollowTheDebugger)
{
    cTextEdit& editor = open({"main() {}"});
    EXPECT_FALSE(enabled(editor, 67)) << "no host";
    FakeHost host;
    HostScope scope(host);
    EXPECT_FALSE(enabled(editor, 67));
    EXPECT_FALSE(enabled(editor, 68));
    // A host alone is not enough; the debug mode must also be on. Command 75 needs, besides that,
    // at least one breakpoint on the target.
    host.mode = 1;
    EXPECT_TRUE(enabled(editor, 67));
    EXPECT_TRUE(enabled(editor, 68));
    EXPECT_FALSE(enabled(editor, 75));
    host.breakpoints = 1;
    EXPECT_TRUE(enabled(editor, 75));

    BoxRecorder boxes;
    editor.SendMessage(WM_COMMAND, 67, 0);
    // Polling stops before the toggle and starts again after it, so the target is not polled while
    // the breakpoint changes.
    EXPECT_EQ(host.calls, "stop soft start ");
    host.canBreak = false;
    editor.SendMessage(WM_COMMAND, 67, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "error");
    EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(5164));
    host.canBreak = true;
    host.toggleAnswer = false;
    editor.SendMessage(WM_COMMAND, 67, 0);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text.find("Cannot add any more breakpoints."), 0u);
    host.calls.clear();
    editor.SendMessage(WM_COMMAND, 68, 0);
    editor.SendMessage(WM_COMMAND, 75, 0);
    editor.SendMessage(WM_COMMAND, 123, 0);
    EXPECT_EQ(host.calls, "hard start unmark help33554432 ");
}

TEST_F(EditorTest, AFailingToggleEndsDebugging)
{
    cTextEdit& editor = open({"main() {}"});
    FakeHost host;
    HostScope scope(host);
    host.mode = 1;
    host.throwInToggle = true;
    // The busy box is opened here so that the test can see the failure path close it.
    openBusyBox(0, "busy", "");
    BoxRecorder boxes;
    editor.SendMessage(WM_COMMAND, 67, 0);
    // No "start" follows the failed toggle: polling stays off, the BIOS state is dropped and the
    // debug mode goes to 0.
    EXPECT_EQ(host.calls, "stop soft bios mode0 ");
    EXPECT_EQ(gBusyBoxOpen, 0);
    EXPECT_EQ(boxes.boxes().size(), 1u);

    // The first failure has set the mode to 0, so it is switched on again. This time the report
    // itself throws, and the second exception must still end in a box that names its place in the
    // source.
    host.mode = 1;
    host.calls.clear();
    host.failWhileReporting = true;
    editor.SendMessage(WM_COMMAND, 67, 0);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_NE(boxes.boxes()[1].text.find("gui\\vrxedit"), std::string::npos) << boxes.boxes()[1].text;
    EXPECT_NE(boxes.boxes()[1].text.find("1199"), std::string::npos) << boxes.boxes()[1].text;
}

} // namespace

namespace {

TEST_F(EditorTest, AColourChangeRepaintsInTheNewEditorColours)
{
    const DisplayOptions old = gDisplayOptions[kEditorDisplay];
    gDisplayOptions[kEditorDisplay].font = testFont();
    gDisplayOptions[kEditorDisplay].foreground = {0, RGB(200, 0, 0)};
    gDisplayOptions[kEditorDisplay].background = {0, RGB(255, 255, 255)};
    gDisplayOptions[kEditorDisplay].selectionFg = {1, 0x1000000};
    gDisplayOptions[kEditorDisplay].selectionBg = {1, 0x1000000};
    cTextEdit& editor = open({"MMMM"});
    editor.SendMessage(WM_SYSCOLORCHANGE, 0, 0);
    editor.UpdateWindow();
    pumpMessages();
    // The shared options go back before the checks, so a failure cannot carry the test colours
    // into other tests. The editor is expected to keep the colours it has already taken.
    gDisplayOptions[kEditorDisplay] = old;
    EXPECT_EQ(editor.textColor(), RGB(200, 0, 0));
    WindowCapture capture(editor.GetHandle());
    // Covers the four character cells of "MMMM" on the first line, from the left margin on.
    // Limiting the search to them keeps other parts of the window out of the result.
    const RECT text{editor.marginX(), 0, editor.marginX() + 4 * editor.cellWidth(), editor.cellHeight()};
    EXPECT_TRUE(capture.contains(RGB(200, 0, 0), text)) << capture.keepForInspection("syscolor.bmp");
    EXPECT_FALSE(capture.contains(RGB(0, 0, 0), text));
}

TEST_F(EditorTest, TheErrorModeFallsBackToTheEditorsColours)
{
    const DisplayOptions oldEditor = gDisplayOptions[kEditorDisplay];
    const DisplayOptions oldError = gDisplayOptions[kErrorEditorDisplay];
    gDisplayOptions[kEditorDisplay].font = testFont();
    gDisplayOptions[kEditorDisplay].foreground = {0, RGB(0, 0, 200)};
    gDisplayOptions[kEditorDisplay].background = {0, RGB(255, 255, 255)};
    gDisplayOptions[kErrorEditorDisplay] = gDisplayOptions[kEditorDisplay];
    gDisplayOptions[kErrorEditorDisplay].font.lfFaceName[0] = '\0';
    // The text colour is marked as default while the background has a value of its own, so one
    // editor shows both the fallback and the override.
    gDisplayOptions[kErrorEditorDisplay].foreground = {1, 0x1000000};
    gDisplayOptions[kErrorEditorDisplay].background = {0, RGB(255, 255, 0)};
    cTextEdit& editor = open({"x"});
    editor.setEditMode(1);
    // The values are read while the test options are still in force and are checked only after the
    // real ones are back.
    const COLORREF text = editor.textColor();
    const COLORREF background = editor.backgroundColor();
    const std::string face = editor.faceName();
    gDisplayOptions[kEditorDisplay] = oldEditor;
    gDisplayOptions[kErrorEditorDisplay] = oldError;
    EXPECT_EQ(text, RGB(0, 0, 200)) << "a default colour falls back to the editor's";
    EXPECT_EQ(background, RGB(255, 255, 0));
    EXPECT_EQ(face, "Courier New") << "an empty face falls back to the editor's font";
}

} // namespace
