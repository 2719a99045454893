// The file and project commands of the main window and the application's
// own commands, sent by id to a real frame: editors opened from files, the
// recent files and the file argument; projects created, opened, closed and
// saved; the switches, the About box and the board chooser.
#include "compcore/base/addr24.h"
#include "compcore/base/version.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/tc_messages.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/recent_files.h"
#include "compcore/project/target_options_store.h"
#include "compcore/project/vr_project.h"
#include "gui/app/files/file_dialogs.h"
#include "gui/app/files/recent_files_menu.h"
#include "gui/app/shell/check_marks.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/startup.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/app/targetprep/board_chooser.h"
#include "gui/debugwin/register_window.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/vrxedit.h"
#include "platform/owl/dialog.h"
#include "tests/gui/app/shell_fixture.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- The file dialogs as a scripted user answers them.

struct FileDialogScript {
    std::string answer;   // the name chosen; empty: Cancel
    std::vector<OPENFILENAMEA> records;
    std::vector<std::string> titles;
    std::vector<std::string> filters;   // the filter texts, NULs as '|'
    std::vector<bool> saves;
    std::vector<std::string> extensions;       // the default extensions
    std::vector<std::string> initialFolders;   // empty for none
};
// Both dialog answers write into this one record, and SetUp replaces it before each test. The
// index into its lists therefore counts the dialogs since the test began: index 0 is the first
// dialog shown, whether open or save.
FileDialogScript gDialogs;

// A dialog filter is a run of NUL-ended strings closed by one more NUL, so an ordinary string copy
// would stop after the first part. Here the pairs "Projects (*.vrp)" and "*.vrp" come out as
// "Projects (*.vrp)|*.vrp|". A null filter gives an empty text. The filter must end in two NULs,
// or the loop runs past it.
std::string filterText(const char* filter)
{
    std::string text;
    // The next character is looked at only when the current one is NUL; a NUL followed by another
    // is the end of the list.
    for (const char* p = filter; p && (*p || p[1]); ++p)
        text += *p ? *p : '|';
    // The loop stops on the first of the two closing NULs, which still belongs to the last string,
    // so its bar is added here. This makes the result match filter texts that are written with a
    // bar after each part.
    if (filter)
        text += '|';
    return text;
}

// Notes the request first and answers afterwards, so a cancelled dialog is recorded too. The
// copied record holds only the caller's pointers, which may not outlive the call; the texts are
// therefore copied into strings of their own, with an empty string for a null pointer.
BOOL answerDialog(OPENFILENAMEA* record, bool save)
{
    gDialogs.records.push_back(*record);
    gDialogs.titles.emplace_back(record->lpstrTitle ? record->lpstrTitle : "");
    gDialogs.filters.push_back(filterText(record->lpstrFilter));
    gDialogs.saves.push_back(save);
    gDialogs.extensions.emplace_back(record->lpstrDefExt ? record->lpstrDefExt : "");
    gDialogs.initialFolders.emplace_back(record->lpstrInitialDir ? record->lpstrInitialDir : "");
    // FALSE with nothing written to the name buffer is how the system's dialogs report Cancel.
    if (gDialogs.answer.empty())
        return FALSE;
    // The limit counts the closing NUL, so a name longer than nMaxFile - 1 characters is cut
    // rather than written past the caller's buffer.
    lstrcpynA(record->lpstrFile, gDialogs.answer.c_str(), static_cast<int>(record->nMaxFile));
    return TRUE;
}
BOOL answerOpen(OPENFILENAMEA* record)
{
    return answerDialog(record, false);
}
// Differs from answerOpen just in the flag, which lets a test check that a command asked with a
// save dialog and not an open dialog.
BOOL answerSave(OPENFILENAMEA* record)
{
    return answerDialog(record, true);
}

// ---- The board chooser as a scripted user answers it.

bool gChooseBoard = false;
// Set on every call of the chooser, cancelled or not. SetUp does not clear it, so it is meaningful
// only after a command that ran the chooser in the same test.
std::string gChooserRoot;
// Stands in for the board chooser: leaves the caller's board untouched and returns FALSE unless
// gChooseBoard is set, otherwise fills it with fixed values that the tests look for afterwards.
BOOL answerChooser(const char* root, void* board, HWND)
{
    gChooserRoot = root ? root : "";
    if (!gChooseBoard)
        return FALSE;
    // Zeroed first because the whole structure is copied out below, including fields not set here
    // and the rest of the description's array.
    TargetlessBoard chosen{};
    chosen.boardId = 0x2A07;
    chosen.cpuValue = 0x0101;
    chosen.crystalHz = 22118400;
    chosen.ramKBytes = 512;
    chosen.flashKBytes = 256;
    std::strcpy(chosen.description, "Test board");
    // The parameter has no type, so the caller must pass room for a whole TargetlessBoard.
    std::memcpy(board, &chosen, sizeof chosen);
    return TRUE;
}

std::vector<std::string> gAboutTexts;
RECT gAboutRect{};
// SetUp leaves this list alone, so a test that compares it must clear it first.
std::vector<std::string> gOtherDialogs;
// Runs as the dialog setup hook, when the box and its controls exist. It reads what the tests need
// and then closes the box itself, so that no test waits for a user. A dialog other than the About
// box is noted by its template name, and of those just the tip is closed.
void readAboutBox(TDialog& dialog)
{
    if (std::string(dialog.TemplateName()) != "DIALOG_ABOUT") {
        gOtherDialogs.emplace_back(dialog.TemplateName());
        if (gOtherDialogs.back() == "DIALOG_TIP")
            dialog.CloseWindow(IDOK);
        return;
    }
    // The order of the ids fixes the order in gAboutTexts: index 0 is compared with the product
    // title, 1 with the version line and 2 with the year.
    for (int id : {1101, 1103, 1104}) {
        char text[256] = "";
        GetDlgItemTextA(dialog.GetHandle(), id, text, sizeof text);
        gAboutTexts.emplace_back(text);
    }
    // Must come before the close, while the window surely still has its rectangle.
    GetWindowRect(dialog.GetHandle(), &gAboutRect);
    dialog.CloseWindow(IDOK);
}

std::string numbered(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// A project file with the two switches of the compile menu.
std::string projectText(int includeRst, int includeBios)
{
    // The key is not always the section's name: the RST switch lies under "Include RST" in the
    // section "Include RST 28", while the BIOS switch uses "Include BIOS" for both. Tests reading
    // these values back must use the same pairs.
    return "[Include RST 28]\r\nInclude RST=" + std::to_string(includeRst) + "\r\n[Include BIOS]\r\nInclude BIOS=" +
           std::to_string(includeBios) + "\r\n";
}

// The main window in its frame under the application object, with a folder
// of sources and projects; the file dialogs and the board chooser answer from
// the script.
class FileCommandsTest : public ShellTest {
protected:
    // The order matters: the application exists before the shell is set up, the frame is handed to
    // it once the shell has made one, the scripted dialogs are in place before any command can
    // run, and the project is loaded last, when its files and the default paths exist.
    void SetUp() override
    {
        buildCharClassTable();
        application_ = new vrxApp(nullptr);
        // The order array holds a letter for each listed file, so all zeros is an empty list. The
        // list is global and would otherwise carry entries from one test to the next.
        std::memset(gRecentOrder, 0, sizeof gRecentOrder);
        ShellTest::SetUp();
        application_->SetMainWindow(frame_);
        // Each setter returns the function it replaces; the four are kept so that TearDown can put
        // them back.
        previousOpen_ = setOpenFileNameFunction(answerOpen);
        previousSave_ = setSaveFileNameFunction(answerSave);
        previousChooser_ = setTargetlessChooser(answerChooser);
        previousHook_ = setDialogSetupHook(readAboutBox);
        gDialogs = FileDialogScript{};
        gChooseBoard = false;
        gAboutTexts.clear();
        // The board is global as well, and a test of the chooser expects to start with board id 0.
        std::memset(&gTargetlessBoard, 0, sizeof gTargetlessBoard);

        folder_.addFile("factory.vrp", "");
        // The three projects differ in the two switches so that a change of project shows in the
        // marks: default.vrp has both off, first.vrp only the BIOS on, second.vrp only the RST on.
        folder_.addFile("default.vrp", projectText(0, 0));
        folder_.addFile("first.vrp", projectText(0, 1));
        folder_.addFile("second.vrp", projectText(1, 0));
        folder_.addFile("fifty.c", numbered(0, 50));
        folder_.addFile("a.c", "int a;\n");
        folder_.addFile("b.c", "int b;\n");
        gFactoryProjectPath = folder_.file("factory.vrp");
        gDefaultProjectPath = folder_.file("default.vrp");
        useProject(folder_.file("first.vrp"));
        // useProject loads the project directly and not through a menu command, so the menu's
        // check marks are brought into line here.
        setProjectCheckMarks(frame_);
        // Cleared last, so that a stale BIOS seen in a test comes from the test's own commands and
        // not from this preparation.
        setBiosStale(0);
    }

    // Undoes SetUp roughly backwards. The editors go while their parent window still stands, so
    // before the shell's own teardown, and the application is parted from the frame before it is
    // deleted.
    void TearDown() override
    {
        setDialogSetupHook(previousHook_);
        setTargetlessChooser(previousChooser_);
        setSaveFileNameFunction(previousSave_);
        setOpenFileNameFunction(previousOpen_);
        closeEditors();
        ShellTest::TearDown();
        application_->SetMainWindow(nullptr);
        delete application_;
        application_ = nullptr;
        delete gCurrentProject;
        // The next SetUp deletes whatever this pointer holds through useProject, so leaving the
        // old address here would delete the project twice.
        gCurrentProject = nullptr;
        gProjectName.clear();
        std::memset(gRecentOrder, 0, sizeof gRecentOrder);
        std::memset(&gTargetlessBoard, 0, sizeof gTargetlessBoard);
        gDebugEditor = nullptr;
        setBiosStale(0);
    }

    // Puts a project in use without the open command: no dialog, no save of the old project, no
    // caption or check marks. Loading also opens the editors listed in the project, so a test that
    // wants just those calls closeEditors first.
    void useProject(const std::string& path)
    {
        delete gCurrentProject;
        gProjectName = path;
        gCurrentProject = new TVRProject(path);
        // A failed assertion leaves this helper but not the calling test, which then runs on with
        // a project that did not load.
        ASSERT_TRUE(gCurrentProject->load());
    }

    // Every editor goes without a save question.
    void closeEditors()
    {
        // The head is read anew on each pass because deleting a frame takes it off the list; a
        // saved next pointer could point to a frame already gone. Destroy and delete are called
        // directly, without CanClose, which is why no question comes up.
        while (cEditFrame* frame = gEditFrames.head) {
            if (frame->GetHandle())
                frame->Destroy();
            delete frame;
        }
        pump();
    }

    // Sends what a menu choice sends: the id in the low word, zero in the high word and no control
    // handle. SendMessage returns after the handler is done, and the pump then works off whatever
    // the handler posted, so results can be checked at once.
    void command(uint32_t id)
    {
        frame_->SendMessage(WM_COMMAND, id, 0);
        pump();
    }

    // Asks for the state the way the frame would before showing a menu, by routing an enabler for
    // the id and reading what the handlers made of it. The menu itself is neither opened nor
    // changed by this helper.
    bool enabled(uint32_t id)
    {
        TCommandEnabler enabler(id);
        frame_->RouteCommandEnable(enabler);
        return enabler.IsEnabled();
    }

    // The id must be in the menu: for a missing item GetMenuState returns -1, in which the bit for
    // a check mark is set like all others.
    bool checked(uint32_t id) { return (GetMenuState(bar(), id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

    int editorCount() const
    {
        int count = 0;
        for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor())
            ++count;
        return count;
    }

    // Gives a window's outer rectangle in the coordinates of the MDI client, the ones in which
    // editor places are kept. With the client's corner at (100, 150) on the screen, a window at
    // (110, 170)-(410, 370) comes out as (10, 20)-(310, 220). Parts left of or above the client
    // are negative.
    RECT childRect(HWND frame) const
    {
        RECT area{};
        ::GetWindowRect(frame, &area);
        // A RECT is laid out as two points, so both corners are converted in one call; the 2
        // counts points, not rectangles.
        MapWindowPoints(nullptr, window_->GetHandle(), reinterpret_cast<POINT*>(&area), 2);
        return area;
    }

    // A listed recent file at position 0.
    void listRecent(const std::string& path, RecentFileEntry values)
    {
        // The result is the position in the list, and the line below relies on its being the
        // first.
        ASSERT_EQ(addRecentFile(path.c_str()), 0);
        // The order array names slots by letter: 'A' is slot 0, 'C' is slot 2. The position in the
        // list and the slot in gRecentFiles are thus two different numbers.
        RecentFileEntry& entry = gRecentFiles[gRecentOrder[0] - 'A'];
        // The tests pass an empty name, and the next line overwrites the whole entry, so the name
        // that addRecentFile stored is first carried over into the new values.
        lstrcpynA(values.name, entry.name, sizeof values.name);
        entry = values;
        // Without this the menu would not yet have the item, and the first recent file is opened
        // through its menu id 10.
        rebuildRecentFilesMenu();
    }

    // Reads the value from the file and not from the loaded project, so it proves what was really
    // written. A missing file, section or key gives an empty string, which differs from a written
    // "0".
    std::string projectValue(const std::string& path, const char* section, const char* key)
    {
        char text[64] = "";
        GetPrivateProfileStringA(section, key, "", text, sizeof text, path.c_str());
        return text;
    }

    std::string caption() const
    {
        char text[256] = "";
        GetWindowTextA(frame_->GetHandle(), text, sizeof text);
        return text;
    }

    // Owned by the fixture: made in SetUp and deleted in TearDown, not by a smart pointer, because
    // it has to go at a fixed point between the other steps.
    vrxApp* application_ = nullptr;
    // Must stay declared before temporaryFiles_, which is built from its path: members are
    // initialised in the order of their declaration.
    TempFolder folder_;
    TemporaryFilesIn temporaryFiles_{folder_.path()};
    OpenFileNameFunction previousOpen_ = nullptr;
    OpenFileNameFunction previousSave_ = nullptr;
    ShowTargetlessChooser previousChooser_ = nullptr;
    DialogSetupHook previousHook_ = nullptr;
};

// ---- Opening files

TEST_F(FileCommandsTest, OneFileOpenedTwiceGivesTwoFramesOnOneBuffer)
{
    window_->openFile(folder_.file("a.c").c_str(), 0);
    window_->openFile(folder_.file("a.c").c_str(), 0);
    pump();
    ASSERT_EQ(editorCount(), 2);
    // The list starts with the editor opened last, so the head is the second frame and the one
    // after it the first.
    cTextEdit* second = gEditFrames.head->editor();
    cTextEdit* first = gEditFrames.head->nextEditor()->editor();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->nextView(), second);
    // The letter goes to the second editor alone, with the cursor at the start of the file;
    // reading "zint a;" through the first one proves that both show the same text and not two
    // copies of it.
    second->SendMessage(WM_CHAR, 'z', 0);
    EXPECT_EQ(std::string(first->lockLine(0)), "zint a;");
    // Each lockLine is paired with an unlockLine on the same line, here once the text has been
    // compared.
    first->unlockLine(0);
}

TEST_F(FileCommandsTest, ARecentFileComesBackWhereItWasAndLeavesTheList)
{
    listRecent(folder_.file("fifty.c"), RecentFileEntry{"", 10, 20, 300, 200, 0, 5, 7, 3});
    // GetMenuState gives -1 for an id that is not in the menu. Checking this first makes the same
    // test after the command mean that the item was there and went away.
    ASSERT_NE(GetMenuState(bar(), 10, MF_BYCOMMAND), UINT(-1));
    command(10);
    ASSERT_EQ(editorCount(), 1);
    cEditFrame* frame = gEditFrames.head;
    const RECT shown = childRect(frame->GetHandle());
    EXPECT_EQ(shown.left, 10);
    EXPECT_EQ(shown.top, 20);
    EXPECT_EQ(shown.right - shown.left, 300);
    EXPECT_EQ(shown.bottom - shown.top, 200);
    EXPECT_EQ(frame->editor()->firstVisibleLine(), 5);
    // The cursor is one number with the row in the high word and the column in the low one: row 7,
    // column 3 is 0x00070003.
    EXPECT_EQ(frame->editor()->getCursor(), (7u << 16) | 3u);
    EXPECT_EQ(recentFileCount(), 0);
    EXPECT_EQ(GetMenuState(bar(), 10, MF_BYCOMMAND), UINT(-1));
    EXPECT_EQ(GetFocus(), frame->editor()->GetHandle());
    // The frame records its place in its own record.
    EXPECT_EQ(frame->placementRecord(), &frame->ownPlacement(0));
    EXPECT_EQ(frame->ownPlacement(0).open, 1);
}

// An editor's place kept on a larger screen, mostly below and right of the
// main window it now opens in, comes back inside it with its size.
TEST_F(FileCommandsTest, ARecentFileKeptOnALargerScreenComesBackInsideTheMainWindow)
{
    const TRect client = window_->GetClientRect();
    // The place hangs over the client by 200 on the right and 150 below: 300 wide from 100 before
    // the right edge, 200 high from 50 before the bottom. The window is expected to be shifted by
    // those amounts and not made smaller.
    listRecent(folder_.file("fifty.c"),
               RecentFileEntry{"", client.right - 100, client.bottom - 50, 300, 200, 0, 5, 7, 3});
    command(10);
    ASSERT_EQ(editorCount(), 1);
    const RECT shown = childRect(gEditFrames.head->GetHandle());
    EXPECT_EQ(shown.right, client.right);
    EXPECT_EQ(shown.bottom, client.bottom);
    EXPECT_EQ(shown.right - shown.left, 300);
    EXPECT_EQ(shown.bottom - shown.top, 200);
}

TEST_F(FileCommandsTest, AnEntryOfWidthZeroKeepsTheDefaultPlaceAndAnUnlistedFileStartsAtTheTop)
{
    // An unlisted file shows what the default place is on this screen, so that the test needs no
    // fixed numbers for it. Its editor is closed again before the recent file is opened.
    window_->openFile(folder_.file("a.c").c_str(), 0);
    const RECT unlisted = childRect(gEditFrames.head->GetHandle());
    EXPECT_EQ(gEditFrames.head->editor()->getCursor(), 0u);
    closeEditors();

    // A width of 0 says that no place is kept, even with the other three numbers filled in. The
    // scroll and cursor values of the same entry still count, as the cursor check at the end
    // shows.
    listRecent(folder_.file("fifty.c"), RecentFileEntry{"", 10, 20, 0, 200, 0, 5, 7, 3});
    command(10);
    ASSERT_EQ(editorCount(), 1);
    const RECT shown = childRect(gEditFrames.head->GetHandle());
    // The sizes alone are compared, since two windows opened at default places need not start at
    // the same corner.
    EXPECT_EQ(shown.right - shown.left, unlisted.right - unlisted.left);
    EXPECT_EQ(shown.bottom - shown.top, unlisted.bottom - unlisted.top);
    EXPECT_EQ(gEditFrames.head->editor()->getCursor(), (7u << 16) | 3u);
}

TEST_F(FileCommandsTest, WithOneEditorMaximisedTheNextOpensMaximised)
{
    window_->openFile(folder_.file("a.c").c_str(), 0);
    ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(gEditFrames.head->GetHandle()), 0);
    pump();
    window_->openFile(folder_.file("b.c").c_str(), 0);
    pump();
    ASSERT_EQ(editorCount(), 2);
    EXPECT_TRUE(gEditFrames.head->IsZoomed());
}

TEST_F(FileCommandsTest, AMissingFolderOrFileIsShownAndMakesNoFrame)
{
    // The two failures are told apart: with the folder missing, message 5148 names the folder
    // "gone\" and not the file; with the folder there and the file missing, message 5023 names the
    // full file path.
    const std::string noFolder = folder_.file("gone\\x.c");
    const std::string noFile = folder_.file("none.c");
    struct Row {
        std::string name;
        uint32_t message;
        std::string named;
    };
    for (const Row& row : {Row{noFolder, 5148, folder_.file("gone\\")}, Row{noFile, 5023, noFile}}) {
        // Empties the list left by the row before, since a failed open keeps its entry. The new
        // entry is then again the first one, which command 10 opens, and the count of 1 below
        // holds for both rows.
        std::memset(gRecentOrder, 0, sizeof gRecentOrder);
        listRecent(row.name, RecentFileEntry{"", 10, 20, 300, 200, 0, 0, 0, 0});
        // Made inside the loop so that each row counts its own boxes from none.
        BoxRecorder boxes;
        command(10);
        EXPECT_EQ(editorCount(), 0) << row.name;
        ASSERT_EQ(boxes.boxes().size(), 1u) << row.name;
        EXPECT_EQ(boxes.boxes()[0].text, formatNumberedText(row.message, row.named.c_str())) << row.name;
        // The entry stays listed: the file may come back.
        EXPECT_EQ(recentFileCount(), 1);
    }
}

TEST_F(FileCommandsTest, OpenFileRunsTheSourceDialogAndCancelOpensNothing)
{
    // The script's answer is still empty here, so this first run is a cancelled dialog; it gives
    // the record checked below.
    command(24332);
    ASSERT_EQ(gDialogs.records.size(), 1u);
    EXPECT_EQ(editorCount(), 0);
    const OPENFILENAMEA& record = gDialogs.records[0];
    EXPECT_FALSE(gDialogs.saves[0]);
    EXPECT_EQ(record.lStructSize, sizeof(OPENFILENAMEA));
    // Filters are numbered from 1, so this is the third pair of the filter text.
    EXPECT_EQ(record.nFilterIndex, 3u);
    EXPECT_EQ(record.hwndOwner, window_->GetHandle());
    EXPECT_EQ(record.Flags & OFN_NOREADONLYRETURN, 0u);
    // The resource text has bars where the dialog wants NULs. filterText turns the NULs back into
    // bars, so the two can be compared directly.
    EXPECT_EQ(gDialogs.filters[0], std::string(resourceText(21)));
    EXPECT_EQ(gDialogs.extensions[0], "c");

    gDialogs.answer = folder_.file("b.c");
    command(24332);
    ASSERT_EQ(editorCount(), 1);
    // Compared without regard to case, as Windows file names are.
    EXPECT_EQ(lstrcmpiA(gEditFrames.head->editor()->fileName(), folder_.file("b.c").c_str()), 0);

    command(24331);
    ASSERT_EQ(editorCount(), 2);
    EXPECT_TRUE(gEditFrames.head->editor()->isUntitled());
}

TEST_F(FileCommandsTest, TheFileArgumentOpensASourceButNoProject)
{
    folder_.addFile("proj.vrp", "[COMM]\r\n");
    // The current directory belongs to the whole process. It is put back at the end so that later
    // tests are not affected and the temporary folder is not still in use when it is to be
    // removed.
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(folder_.path().c_str());
    struct Row {
        const char* argument;
        int opened;
        size_t boxes;
    };
    // The argument "proj" has no extension, but proj.vrp exists; it is treated as that project and
    // gives neither an editor nor a box. This sets it apart from "missing.c", which matches
    // nothing and is reported. A null argument means that none was given.
    for (const Row& row : {Row{"a.c", 1, 0}, Row{"missing.c", 0, 1}, Row{"proj", 0, 0}, Row{"proj.vrp", 0, 0},
                           Row{nullptr, 0, 0}}) {
        BoxRecorder boxes;
        openSourceArgument(row.argument);
        EXPECT_EQ(editorCount(), row.opened) << (row.argument ? row.argument : "none");
        EXPECT_EQ(boxes.boxes().size(), row.boxes) << (row.argument ? row.argument : "none");
        closeEditors();
    }
    SetCurrentDirectoryA(previous);
}

// ---- Projects

TEST_F(FileCommandsTest, SaveAsAndNewMakeTheSavedFileTheProjectInUse)
{
    const std::string saved = folder_.file("saved.vrp");
    gDialogs.answer = saved;
    command(205);
    ASSERT_EQ(gDialogs.titles.size(), 1u);
    EXPECT_EQ(gDialogs.titles[0], "Save as...");
    EXPECT_TRUE(gDialogs.saves[0]);
    EXPECT_EQ(gDialogs.filters[0], "Projects (*.vrp)|*.vrp|");
    EXPECT_EQ(gDialogs.extensions[0], "vrp");
    EXPECT_EQ(gDialogs.records[0].lStructSize, sizeof(OPENFILENAMEA));
    // Nothing has been chosen with this dialog yet, so it is given no folder to start in. The end
    // of the test checks the folder it remembers afterwards.
    EXPECT_EQ(gDialogs.initialFolders[0], "");
    EXPECT_EQ(gProjectName, saved);
    EXPECT_EQ(gCurrentProject->path(), saved);
    // The value comes from first.vrp, the project in use before the command, so the new file
    // really holds its settings and not defaults.
    EXPECT_EQ(projectValue(saved, "Include BIOS", "Include BIOS"), "1");
    // Searching backwards from position 0 can match just at the very start, so this asks whether
    // the caption begins with the project's name, without the folder or the extension.
    EXPECT_EQ(caption().rfind("saved - ", 0), 0u) << caption();
    EXPECT_TRUE(isBiosStale());

    // "Create as..." is a save dialog and the new file is the project shown
    // and in use: a later change reaches it.
    setBiosStale(0);
    const std::string created = folder_.file("sub\\created.vrp");
    // The folder has to exist before the command runs: a save into a missing folder writes nothing
    // and keeps the old project.
    CreateDirectoryA(folder_.file("sub").c_str(), nullptr);
    gDialogs.answer = created;
    command(200);
    EXPECT_EQ(gDialogs.titles[1], "Create as...");
    EXPECT_TRUE(gDialogs.saves[1]);
    EXPECT_EQ(gDialogs.extensions[1], "vrp");
    EXPECT_TRUE(fileExists(created));
    EXPECT_EQ(gProjectName, created);
    EXPECT_EQ(gCurrentProject->path(), created);
    EXPECT_EQ(caption().rfind("created - ", 0), 0u) << caption();
    EXPECT_TRUE(isBiosStale());
    // Set behind the menu's back, so that just the following save command can carry it to the
    // file. The new project then reads 0 while the earlier one keeps its 1, which shows that
    // saving goes to one file alone.
    gIncludeBios = 0;
    command(204);
    EXPECT_EQ(projectValue(created, "Include BIOS", "Include BIOS"), "0");
    EXPECT_EQ(projectValue(saved, "Include BIOS", "Include BIOS"), "1");
    // Each dialog remembers its own folder.
    command(200);
    // Index 2 is the third dialog of the test and the second of this command; its start folder is
    // the one of created.vrp. Index 3 belongs to the other save dialog and still starts in the
    // folder of saved.vrp, although that was chosen earlier.
    EXPECT_EQ(gDialogs.initialFolders[2], folder_.file("sub\\"));
    command(205);
    EXPECT_EQ(gDialogs.initialFolders[3], folder_.path());
}

// A save that writes nothing is shown in a box, and the project in use, its
// caption and name stay on the file it had.
TEST_F(FileCommandsTest, ASaveThatWritesNothingIsShownAndKeepsTheProjectInUse)
{
    const std::string first = folder_.file("first.vrp");
    const std::string nowhere = folder_.file("missing\\new.vrp");
    const std::string shown = caption();
    for (uint32_t id : {200u, 205u}) {
        // Two different reasons to write nothing: a folder that does not exist, and the factory
        // project, which is there but is not written over. Both must end in the same message,
        // naming the chosen target.
        for (const std::string& target : {nowhere, gFactoryProjectPath}) {
            gDialogs.answer = target;
            BoxRecorder boxes;
            command(id);
            ASSERT_EQ(boxes.boxes().size(), 1u) << id << " " << target;
            EXPECT_EQ(boxes.boxes()[0].text, formatNumberedText(4050, target.c_str()));
            EXPECT_EQ(gProjectName, first) << id;
            EXPECT_EQ(gCurrentProject->path(), first) << id;
            EXPECT_EQ(caption(), shown);
            // The project in use did not change, so there is no cause to load the BIOS again.
            EXPECT_FALSE(isBiosStale()) << id;
        }
    }
    EXPECT_FALSE(fileExists(nowhere));

    // The folder of the project in use is gone: save, open and close report
    // it, and open and close then leave the project in use as it is.
    const std::string own = folder_.file("own\\own.vrp");
    CreateDirectoryA(folder_.file("own").c_str(), nullptr);
    CopyFileA(first.c_str(), own.c_str(), FALSE);
    // The project is loaded while its file still exists, since useProject demands a successful
    // load. The file is deleted before its folder because RemoveDirectory takes just empty
    // folders.
    useProject(own);
    DeleteFileA(own.c_str());
    RemoveDirectoryA(folder_.file("own").c_str());
    // A project that could be opened without trouble, so the one thing that can fail in the open
    // command is saving the project in use first. That is why the box names own.vrp and not this
    // file.
    gDialogs.answer = folder_.file("second.vrp");
    // One preparation serves all three commands: each must leave the project in use as it was, or
    // the next one would start from a different state.
    for (uint32_t id : {204u, 201u, 202u}) {
        BoxRecorder boxes;
        command(id);
        ASSERT_EQ(boxes.boxes().size(), 1u) << id;
        EXPECT_EQ(boxes.boxes()[0].text, formatNumberedText(4050, own.c_str())) << id;
        EXPECT_EQ(gProjectName, own) << id;
        EXPECT_EQ(gCurrentProject->path(), own) << id;
    }
}

TEST_F(FileCommandsTest, OpenAndCloseReplaceTheProjectAndItsMarks)
{
    // The marks SetUp took from first.vrp: RST off, BIOS on. second.vrp has both the other way
    // round, so the two marks must change places.
    EXPECT_FALSE(checked(56));
    EXPECT_TRUE(checked(58));
    gDialogs.answer = folder_.file("second.vrp");
    command(201);
    EXPECT_EQ(gDialogs.titles[0], "Select a Project");
    EXPECT_EQ(gProjectName, folder_.file("second.vrp"));
    EXPECT_EQ(gCurrentProject->path(), folder_.file("second.vrp"));
    EXPECT_TRUE(checked(56));
    EXPECT_FALSE(checked(58));
    EXPECT_TRUE(isBiosStale());
    EXPECT_EQ(caption().rfind("second - ", 0), 0u) << caption();

    // Opening has just set the flag; without clearing it here the check after closing would hold
    // by itself.
    setBiosStale(0);
    command(202);
    // Closing does not leave the window without a project: the default one takes its place, and
    // there is always a project to read the switches from.
    EXPECT_EQ(gProjectName, gDefaultProjectPath);
    EXPECT_EQ(gCurrentProject->path(), gDefaultProjectPath);
    EXPECT_FALSE(checked(56));
    EXPECT_TRUE(isBiosStale());
    // The default project is not named in the caption, so the separator after a project's name is
    // missing too.
    EXPECT_EQ(caption().find(" - "), std::string::npos) << caption();
}

TEST_F(FileCommandsTest, AnEditorThatRefusesToCloseKeepsTheSavedOldProject)
{
    window_->openFile(folder_.file("a.c").c_str(), 0);
    window_->openFile(folder_.file("b.c").c_str(), 0);
    // Typing into b.c, the editor opened last, makes it the one with unsaved changes and so the
    // one that asks. a.c is unchanged and would close without a question, yet it must stay open as
    // well.
    gEditFrames.head->editor()->SendMessage(WM_CHAR, 'x', 0);
    gIncludeBios = 0;   // a change only the save writes
    gDialogs.answer = folder_.file("second.vrp");
    BoxRecorder boxes;
    // Cancel is the answer to the save question, which stops the whole change of project.
    boxes.answerNext(IDCANCEL);
    command(201);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(editorCount(), 2);
    EXPECT_EQ(gProjectName, folder_.file("first.vrp"));
    EXPECT_EQ(gCurrentProject->path(), folder_.file("first.vrp"));
    // The file already has the 0 although the command was stopped: the old project is saved before
    // the editors are asked to close.
    EXPECT_EQ(projectValue(folder_.file("first.vrp"), "Include BIOS", "Include BIOS"), "0");
    EXPECT_FALSE(isBiosStale());
}

TEST_F(FileCommandsTest, AProjectThatFailsToLoadLeavesTheOldOneLoadedAndCurrent)
{
    window_->openFile(folder_.file("a.c").c_str(), 0);
    const std::string missing = folder_.file("missing.vrp");
    gDialogs.answer = missing;
    BoxRecorder boxes;
    command(201);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // Here 5148 names the project's whole path, unlike the recent files, where the same message
    // names the folder.
    EXPECT_EQ(boxes.boxes()[0].text, formatNumberedText(5148, missing.c_str()));
    EXPECT_EQ(gProjectName, folder_.file("first.vrp"));
    ASSERT_NE(gCurrentProject, nullptr);
    EXPECT_EQ(gCurrentProject->path(), folder_.file("first.vrp"));
    EXPECT_EQ(gIncludeBios, 1);
    EXPECT_TRUE(checked(58));
    // Set although the project is the same as before, so a failed open is not without effect: the
    // BIOS has to be looked at again.
    EXPECT_TRUE(isBiosStale());
    // The old project's editor is back.
    ASSERT_EQ(editorCount(), 1);
    EXPECT_EQ(lstrcmpiA(gEditFrames.head->editor()->fileName(), folder_.file("a.c").c_str()), 0);
    EXPECT_EQ(caption().rfind("first - ", 0), 0u) << caption();
}

TEST_F(FileCommandsTest, AFileOfTheProjectThatIsGoneIsShownAndTheRestOpens)
{
    const std::string gone = folder_.file("none.c");
    // File 1 does not exist and file 2 does, so the loader has to go on after a failure. The
    // numbers of file 2 all differ from one another, which would show a key read into the wrong
    // field.
    folder_.addFile("third.vrp", "[Open Files]\r\nNumber Open=2\r\n[OpenFile 1]\r\nOpenFile 1 Path=" + gone +
                                     "\r\nOpenFile 1 W=300\r\nOpenFile 1 H=200\r\n[OpenFile 2]\r\nOpenFile 2 Path=" +
                                     folder_.file("fifty.c") + "\r\nOpenFile 2 X=30\r\nOpenFile 2 Y=40\r\n" +
                                     "OpenFile 2 W=320\r\nOpenFile 2 H=210\r\nOpenFile 2 Top Row=9\r\n" +
                                     "OpenFile 2 Cursor Row=12\r\nOpenFile 2 Cursor Col=4\r\n");
    gDialogs.answer = folder_.file("third.vrp");
    BoxRecorder boxes;
    command(201);
    // One box for the one missing file; the project itself counts as opened.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, formatNumberedText(5023, gone.c_str()));
    EXPECT_EQ(gCurrentProject->path(), folder_.file("third.vrp"));
    ASSERT_EQ(editorCount(), 1);
    cEditFrame* frame = gEditFrames.head;
    const RECT shown = childRect(frame->GetHandle());
    EXPECT_EQ(shown.left, 30);
    EXPECT_EQ(shown.top, 40);
    EXPECT_EQ(shown.right - shown.left, 320);
    EXPECT_EQ(shown.bottom - shown.top, 210);
    EXPECT_EQ(frame->editor()->firstVisibleLine(), 9);
    // Row 12 in the high word and column 4 in the low one, 0x000C0004.
    EXPECT_EQ(frame->editor()->getCursor(), (12u << 16) | 4u);
    EXPECT_EQ(frame->placementRecord(), &frame->ownPlacement(0));
    // A project's files leave the recent list alone.
    EXPECT_EQ(recentFileCount(), 0);
}

// The project's editors saved while one was maximised come back maximised,
// and restored each lies within the MDI client where it was, not at the
// maximised frame's place (whose borders lie outside the client).
TEST_F(FileCommandsTest, EditorsSavedMaximisedComeBackMaximisedAndRestoreWithinTheClient)
{
    window_->openFile(folder_.file("a.c").c_str(), 0);
    ::SetWindowPos(gEditFrames.head->GetHandle(), nullptr, 10, 20, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    window_->openFile(folder_.file("b.c").c_str(), 0);
    ::SetWindowPos(gEditFrames.head->GetHandle(), nullptr, 40, 50, 320, 210, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(gEditFrames.head->GetHandle()), 0);
    pump();
    // Makes sure that the save below really happens with a maximised editor; otherwise the rest of
    // the test would prove nothing.
    ASSERT_TRUE(gEditFrames.head->IsZoomed());
    ASSERT_TRUE(gCurrentProject->save());
    closeEditors();

    // The same project is read again from its file. The editors were closed after the save, so the
    // two found now come from what was written.
    useProject(folder_.file("first.vrp"));
    pump();
    ASSERT_EQ(editorCount(), 2);
    cEditFrame* active = static_cast<cEditFrame*>(window_->GetActiveMDIChild());
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->IsZoomed());
    ::SendMessageA(window_->GetHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(active->GetHandle()), 0);
    pump();
    const TRect client = window_->GetClientRect();
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor()) {
        const RECT shown = childRect(frame->GetHandle());
        SCOPED_TRACE(frame->editor()->fileName());
        EXPECT_FALSE(frame->IsZoomed());
        EXPECT_GE(shown.left, 0);
        EXPECT_GE(shown.top, 0);
        EXPECT_LE(shown.right, client.right);
        EXPECT_LE(shown.bottom, client.bottom);
        const bool isA = lstrcmpiA(frame->editor()->fileName(), folder_.file("a.c").c_str()) == 0;
        // The places given before maximising: a.c at (10, 20) and b.c at (40, 50). b.c was the
        // maximised one, so its restored place has to have been saved apart from its maximised
        // rectangle.
        EXPECT_EQ(shown.left, isA ? 10 : 40);
        EXPECT_EQ(shown.top, isA ? 20 : 50);
    }
}

// A project's editors saved on a larger screen (a cascade each as large as
// that screen, or reaching a little past this client) come back inside this
// client with the cascade's steps apart, none wholly under the one above it;
// saved again where they were brought, the project keeps the larger
// screen's places for that screen.
TEST_F(FileCommandsTest, EditorsKeptOnALargerScreenComeBackInsideApartAndStayKept)
{
    folder_.addFile("c.c", "int c;\n");
    const char* names[] = {"a.c", "b.c", "c.c"};
    const TRect client = window_->GetClientRect();
    // The second case overlaps just a little: the editors start at 0, 23 and 46 with a width 20
    // less than the client's. The first fits, the second reaches 3 past the right edge and the
    // third 26. The first case is wider and higher than the client from the start.
    const struct {
        const char* what;
        LONG width;
        LONG height;
    } cases[] = {
        {"as large as a larger screen", client.right + 600, client.bottom + 400},
        {"a little past this client", client.right - 20, client.bottom - 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "[Open Files]\r\nNumber Open=3\r\n";
        for (int k = 0; k < 3; ++k) {
            const std::string section = "OpenFile " + std::to_string(k + 1);
            text += "[" + section + "]\r\n" + section + " Path=" + folder_.file(names[k]) + "\r\n" + section +
                    " X=" + std::to_string(23 * k) + "\r\n" + section + " Y=" + std::to_string(23 * k) + "\r\n" +
                    section + " W=" + std::to_string(c.width) + "\r\n" + section + " H=" + std::to_string(c.height) +
                    "\r\n";
        }
        folder_.addFile("larger.vrp", text);
        useProject(folder_.file("larger.vrp"));
        pump();
        ASSERT_EQ(editorCount(), 3);
        // Walks the MDI client's children from the top of the stacking order downwards.
        // GW_HWNDPREV in the inner loop goes back up, so each editor is compared with those lying
        // above it and not with itself.
        for (HWND child = GetWindow(window_->GetHandle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const RECT shown = childRect(child);
            EXPECT_TRUE(shown.left >= 0 && shown.top >= 0 && shown.right <= client.right &&
                        shown.bottom <= client.bottom)
                << "(" << shown.left << "," << shown.top << ")-(" << shown.right << "," << shown.bottom << ")";
            for (HWND above = GetWindow(child, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
                const RECT over = childRect(above);
                // All four edges within those of the higher window, equal edges included, would
                // leave nothing of this editor to see or click.
                EXPECT_FALSE(shown.left >= over.left && shown.top >= over.top && shown.right <= over.right &&
                             shown.bottom <= over.bottom)
                    << "an editor wholly under another";
            }
        }
        // Saved without any editor having been moved by hand. The file must therefore still hold
        // the larger screen's numbers, not the ones the editors were fitted to here.
        ASSERT_TRUE(gCurrentProject->save());
        const std::string path = folder_.file("larger.vrp");
        for (int k = 0; k < 3; ++k) {
            const std::string section = "OpenFile " + std::to_string(k + 1);
            EXPECT_EQ(projectValue(path, section.c_str(), (section + " X").c_str()), std::to_string(23 * k));
            EXPECT_EQ(projectValue(path, section.c_str(), (section + " W").c_str()), std::to_string(c.width));
            EXPECT_EQ(projectValue(path, section.c_str(), (section + " H").c_str()), std::to_string(c.height));
        }
        closeEditors();
    }
}

// Editors kept wider than this screen lets a window be (a place of a larger
// screen, more than half of it inside this client) come back inside and stay
// kept for the larger screen through debugging: the program's editor handed
// back at the end of debugging is set to its kept place, which the system
// cuts to the largest window this screen allows, and that cut place must not
// be saved as the user's. Saved in and out of debug mode, every editor keeps
// its place.
TEST_F(FileCommandsTest, EditorsKeptWiderThanThisScreenAllowsStayKeptThroughDebugging)
{
    // The frame is made as wide as the screen so that more than half of the very wide editors lies
    // inside the client.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    ::MoveWindow(frame_->GetHandle(), 0, 0, screenWidth, 800, TRUE);
    pump();
    // Wider than the widest window of this screen, more than half inside.
    const LONG width = GetSystemMetrics(SM_CXMAXTRACK) + 40;
    const LONG height = 500;
    // Each value serves as both X and Y of its editor: 69 for a.c and 92 for b.c, so that the
    // places can be told apart after the save.
    const LONG steps[] = {69, 92};
    const char* names[] = {"a.c", "b.c"};
    std::string text = "[Open Files]\r\nNumber Open=2\r\n";
    for (int k = 0; k < 2; ++k) {
        const std::string section = "OpenFile " + std::to_string(k + 1);
        text += "[" + section + "]\r\n" + section + " Path=" + folder_.file(names[k]) + "\r\n" + section +
                " X=" + std::to_string(steps[k]) + "\r\n" + section + " Y=" + std::to_string(steps[k]) + "\r\n" +
                section + " W=" + std::to_string(width) + "\r\n" + section + " H=" + std::to_string(height) + "\r\n";
    }
    const struct {
        const char* what;
        int modes[2];   // the debug modes gone through before the save
        int rounds;
    } cases[] = {
        {"saved at a stop", {1, 1}, 1},
        {"saved after the debugging", {1, 0}, 1},
        {"saved after debugging twice", {1, 0}, 2},
    };
    const std::string path = folder_.file("wide.vrp");
    // Written once, before the cases. The second and third case therefore load what the case
    // before them saved, and a place lost in one case would also show in the next.
    folder_.addFile("wide.vrp", text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useProject(path);
        pump();
        ASSERT_EQ(editorCount(), 2);
        // The program's editor: the one in front.
        gDebugEditor = gEditFrames.head;
        // A case goes through its two modes once per round. {1, 0} with two rounds gives 1, 0, 1,
        // 0, so the program's editor is handed over and back twice.
        for (int round = 0; round < c.rounds; ++round)
            for (int mode : c.modes) {
                window_->setDebugMode(mode);
                pump();
            }
        const TRect client = window_->GetClientRect();
        for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor()) {
            const RECT shown = childRect(frame->GetHandle());
            RECT common{};
            // Such wide editors cannot lie wholly inside the client. It is enough that part of
            // each can be seen and that its top edge is not above the client, where the title bar
            // would be out of reach.
            EXPECT_TRUE(IntersectRect(&common, &shown, &client) && shown.top >= 0)
                << frame->editor()->fileName() << " at (" << shown.left << "," << shown.top << ")-(" << shown.right
                << "," << shown.bottom << ")";
        }
        ASSERT_TRUE(gCurrentProject->save());
        // Leaves debug mode after the save, so that the case that ends at a stop does not pass its
        // mode on to the next one.
        window_->setDebugMode(0);
        pump();
        // The frame it points to is deleted by the next line.
        gDebugEditor = nullptr;
        closeEditors();
        for (int k = 0; k < 2; ++k) {
            const std::string section = "OpenFile " + std::to_string(k + 1);
            const std::string file = projectValue(path, section.c_str(), (section + " Path").c_str());
            // The save may number the files in another order than the text above did, so the
            // expected place is chosen by the path found in the section and not by the section's
            // number.
            const int at = lstrcmpiA(file.c_str(), folder_.file("a.c").c_str()) == 0 ? 0 : 1;
            SCOPED_TRACE(file);
            EXPECT_EQ(projectValue(path, section.c_str(), (section + " X").c_str()), std::to_string(steps[at]));
            EXPECT_EQ(projectValue(path, section.c_str(), (section + " Y").c_str()), std::to_string(steps[at]));
            EXPECT_EQ(projectValue(path, section.c_str(), (section + " W").c_str()), std::to_string(width));
            EXPECT_EQ(projectValue(path, section.c_str(), (section + " H").c_str()), std::to_string(height));
        }
    }
}

// A file of the recent list kept wider than this screen lets a window be
// comes back cut to the widest window, and closed unmoved it keeps the
// place of the larger screen in the list.
TEST_F(FileCommandsTest, ARecentFileKeptWiderThanThisScreenAllowsKeepsItsPlace)
{
    ::MoveWindow(frame_->GetHandle(), 0, 0, GetSystemMetrics(SM_CXSCREEN), 800, TRUE);
    pump();
    const int32_t width = GetSystemMetrics(SM_CXMAXTRACK) + 40;
    listRecent(folder_.file("fifty.c"), RecentFileEntry{"", 69, 69, width, 500, 0, 0, 0, 0});
    // Opened by name and not through the menu; the place kept in the recent list is used all the
    // same.
    window_->openFile(folder_.file("fifty.c").c_str(), 0);
    pump();
    cEditFrame* frame = gEditFrames.head;
    ASSERT_NE(frame, nullptr);
    // The close is done by hand in the order of a real one: ask first, then destroy the window,
    // then delete the frame.
    ASSERT_TRUE(frame->CanClose());
    frame->Destroy();
    delete frame;
    // Opening takes a file off the list and closing puts it back at the front, so the entry is
    // found through the order array again and not kept from before.
    const RecentFileEntry& entry = gRecentFiles[gRecentOrder[0] - 'A'];
    EXPECT_EQ(entry.left, 69);
    EXPECT_EQ(entry.top, 69);
    EXPECT_EQ(entry.width, width);
    EXPECT_EQ(entry.height, 500);
}

// The editors come back in the stacking order they were left in: the one
// the user had in front is in front again (and is the one the next compile
// takes), whichever was opened last.
TEST_F(FileCommandsTest, TheEditorsComeBackInTheStackingOrderTheyWereLeftIn)
{
    folder_.addFile("c.c", "int c;\n");
    const char* names[] = {"a.c", "b.c", "c.c"};
    for (const char* name : names)
        window_->openFile(folder_.file(name).c_str(), 0);
    // Looked up by name on each use and not remembered, because closing and loading replace the
    // frames. Gives null if no open editor shows the file.
    const auto frameOf = [&](const char* name) {
        for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor())
            if (lstrcmpiA(frame->editor()->fileName(), folder_.file(name).c_str()) == 0)
                return frame;
        // The cast gives both returns of the lambda the same type, as its deduced return type
        // needs.
        return static_cast<cEditFrame*>(nullptr);
    };
    // The stacking order from the top: each order brought about by
    // activating the windows from the bottom up.
    const std::vector<std::vector<const char*>> orders = {{"a.c", "c.c", "b.c"}, {"b.c", "a.c", "c.c"}};
    for (const std::vector<const char*>& order : orders) {
        SCOPED_TRACE(std::string(order[0]) + " in front");
        // Each activation brings its window to the top, so the last one activated ends up in
        // front. For the order a.c, c.c, b.c the windows are activated as b.c, c.c, a.c.
        for (auto name = order.rbegin(); name != order.rend(); ++name)
            ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frameOf(*name)->GetHandle()),
                           0);
        pump();
        ASSERT_TRUE(gCurrentProject->save());
        closeEditors();
        useProject(folder_.file("first.vrp"));
        pump();
        ASSERT_EQ(editorCount(), 3);
        std::vector<std::string> stacked;
        // Collects the names from the top window downwards. Children that are none of the three
        // editors are passed over.
        for (HWND child = GetWindow(window_->GetHandle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            for (const char* name : names)
                if (frameOf(name) && frameOf(name)->GetHandle() == child)
                    stacked.push_back(name);
        EXPECT_EQ(stacked, std::vector<std::string>(order.begin(), order.end()));
        ASSERT_NE(window_->GetActiveMDIChild(), nullptr);
        EXPECT_EQ(window_->GetActiveMDIChild()->GetHandle(), frameOf(order[0])->GetHandle());
        EXPECT_EQ(gEditFrames.head, frameOf(order[0]));
    }
}

TEST_F(FileCommandsTest, CancelInAProjectDialogChangesNothing)
{
    // The script's answer is empty from SetUp, so all three dialogs are cancelled.
    for (uint32_t id : {200u, 201u, 205u}) {
        command(id);
        EXPECT_EQ(gProjectName, folder_.file("first.vrp")) << id;
        EXPECT_EQ(gCurrentProject->path(), folder_.file("first.vrp")) << id;
        EXPECT_FALSE(isBiosStale()) << id;
    }
    // One dialog for each command: this shows that the commands did run and ask, and did not leave
    // things unchanged by doing nothing.
    EXPECT_EQ(gDialogs.records.size(), 3u);
}

// ---- Enablers

TEST_F(FileCommandsTest, TheEnablersFollowTheModeTheProjectTheLinkAndTheBoard)
{
    EXPECT_TRUE(enabled(201));
    EXPECT_TRUE(enabled(202));
    EXPECT_TRUE(enabled(204));
    EXPECT_TRUE(enabled(200));
    EXPECT_TRUE(enabled(205));
    EXPECT_FALSE(enabled(71));
    window_->setDebugMode(1);
    EXPECT_FALSE(enabled(201));
    EXPECT_FALSE(enabled(202));
    EXPECT_TRUE(enabled(71));
    window_->setDebugMode(0);

    // The two special projects are opposites: the default one can be saved but not closed, since
    // closing leads to it anyway; the factory one can be closed but not saved, as it is never to
    // be written over.
    useProject(gDefaultProjectPath);
    EXPECT_FALSE(enabled(202));
    EXPECT_TRUE(enabled(204));
    useProject(gFactoryProjectPath);
    EXPECT_FALSE(enabled(204));
    EXPECT_TRUE(enabled(202));

    TCOptionsType options{};
    getTargetOptions(options);
    // The options outlast this test's change, so the values found are kept and set again before
    // going on.
    const TCOptionsType kept = options;
    EXPECT_TRUE(enabled(56));
    options.useTcp = 1;
    setTargetOptions(options);
    EXPECT_FALSE(enabled(56));
    setTargetOptions(kept);

    // This command needs two things, a chosen board and an open editor. They are added one after
    // the other, so the checks show that a board alone is not enough.
    EXPECT_FALSE(enabled(57));
    gChooseBoard = true;
    command(59);
    EXPECT_FALSE(enabled(57));   // no editor yet
    window_->openFile(folder_.file("a.c").c_str(), 0);
    EXPECT_TRUE(enabled(57));
}

// ---- The switches

TEST_F(FileCommandsTest, IncludeRst28MarksTheBiosStaleAgainstTheLoadedBiosAndIsWritten)
{
    // Whether the BIOS is stale is a comparison with the loaded one, not a note that something was
    // switched. With 0 loaded, switching to 1 differs and marks it stale; switching back to 0
    // agrees again and clears the mark.
    gRst28OfLoadedBios = 0;
    command(56);
    EXPECT_EQ(gIncludeRst28, 1);
    EXPECT_TRUE(checked(56));
    EXPECT_TRUE(isBiosStale());
    // No save command was sent: the switch writes its own value to the project file at once.
    EXPECT_EQ(projectValue(folder_.file("first.vrp"), "Include RST 28", "Include RST"), "1");
    command(56);
    EXPECT_EQ(gIncludeRst28, 0);
    EXPECT_FALSE(checked(56));
    EXPECT_FALSE(isBiosStale());
    EXPECT_EQ(projectValue(folder_.file("first.vrp"), "Include RST 28", "Include RST"), "0");

    // first.vrp has this switch on, so one command turns it off.
    command(58);
    EXPECT_EQ(gIncludeBios, 0);
    EXPECT_FALSE(checked(58));
    EXPECT_EQ(projectValue(folder_.file("first.vrp"), "Include BIOS", "Include BIOS"), "0");

    // The start value is not fixed by the test, so the expected one is derived from what is found.
    const uint8_t poll = gPollTarget;
    command(71);
    EXPECT_EQ(gPollTarget, poll ? 0 : 1);
    EXPECT_EQ(checked(71), gPollTarget != 0);
    EXPECT_EQ(projectValue(folder_.file("first.vrp"), "Poll Target", "Poll target while running"),
              std::to_string(gPollTarget));
}

TEST_F(FileCommandsTest, TheDisplaySwitchesRefreshOnlyTheWindowsThatAreOpen)
{
    const uint8_t verbose = gVerboseDisassembly;
    command(146);
    EXPECT_EQ(gVerboseDisassembly, verbose ? 0 : 1);
    EXPECT_EQ(checked(146), gVerboseDisassembly != 0);

    const uint8_t wide = gShow32BitRegs;
    // No register window is open at this point; the switch must change its value without one to
    // refresh.
    command(145);
    EXPECT_EQ(gShow32BitRegs, wide ? 0 : 1);
    cTextRegister* registers = window_->openRegisterWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(registers, nullptr);
    // Taken after the first change of the switch, with the window just opened, so that the second
    // change alone accounts for the difference.
    const int lines = registers->lineCount();
    command(145);
    EXPECT_EQ(gShow32BitRegs, wide);
    EXPECT_EQ(registers->lineCount(), lines + 9) << "one block of registers";

    // The open disassembly window's refresh reads the board: its test runs
    // against the simulated board.

    const uint8_t assume = gAssumePallexCpu;
    command(147);
    EXPECT_EQ(gAssumePallexCpu, assume ? 0 : 1);
    EXPECT_EQ(checked(147), gAssumePallexCpu != 0);
}

// ---- About, tip and board

TEST_F(FileCommandsTest, AboutShowsTheTitleVersionAndYear)
{
    buildProductTitle();
    // An empty version would be found in any text, and the search further down would then pass
    // without proving anything.
    ASSERT_NE(gVersionText[0], '\0');
    command(2009);
    ASSERT_EQ(gAboutTexts.size(), 3u);
    EXPECT_EQ(gAboutTexts[0], gProductTitle);
    EXPECT_EQ(gAboutTexts[1], formatNumberedText(1103, gVersionText));
    EXPECT_NE(gAboutTexts[1].find(gVersionText), std::string::npos);
    EXPECT_NE(gAboutTexts[2].find(getVersionYear()), std::string::npos);
    // The box keeps its template's size, centred over the frame.
    RECT frame{};
    GetWindowRect(frame_->GetHandle(), &frame);
    EXPECT_GT(gAboutRect.right - gAboutRect.left, 100);
    EXPECT_GT(gAboutRect.bottom - gAboutRect.top, 50);
    // Centres are compared with 2 pixels to spare, since halving odd widths and heights rounds.
    EXPECT_NEAR((gAboutRect.left + gAboutRect.right) / 2, (frame.left + frame.right) / 2, 2);
    EXPECT_NEAR((gAboutRect.top + gAboutRect.bottom) / 2, (frame.top + frame.bottom) / 2, 2);

    // The list may hold dialogs from earlier, and the comparison at the end wants exactly the tip.
    gOtherDialogs.clear();
    // A copy and not a pointer, because the global array itself is overwritten next and restored
    // from this after the command.
    const std::string tips = gTipsFile;
    lstrcpynA(gTipsFile, folder_.file("vrx.tip").c_str(), MAX_PATH);
    command(2010);
    lstrcpynA(gTipsFile, tips.c_str(), MAX_PATH);
    EXPECT_EQ(gOtherDialogs, std::vector<std::string>{"DIALOG_TIP"});
}

TEST_F(FileCommandsTest, TheBoardChooserCancelledChangesNothingAndAChoiceIsWritten)
{
    command(59);
    EXPECT_EQ(gChooserRoot, "Software\\Quorlen\\VRX\\Pallex\\");
    EXPECT_EQ(gTargetlessBoard.boardId, 0u);
    // An empty text means that the key is not in the file at all: a cancelled choice writes no
    // default either.
    EXPECT_EQ(projectValue(folder_.file("first.vrp"), "Targetless Compile", "Board ID"), "");

    gChooseBoard = true;
    command(59);
    EXPECT_EQ(gTargetlessBoard.boardId, 0x2A07u);
    EXPECT_STREQ(gTargetlessBoard.description, "Test board");
    // The id 0x2A07 is written as text in hexadecimal, with the prefix and small letters, so a
    // reader of the project file must accept that form.
    EXPECT_EQ(projectValue(folder_.file("first.vrp"), "Targetless Compile", "Board ID"), "0x2a07");
}

} // namespace
