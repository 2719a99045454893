// The icons of minimised editors: each named by its file and seen, beside
// restored editors and the debug windows, after every arrangement and at a
// stop. Judged by the icons' rectangles, the windows over them and the
// title an icon shows.
#include "gui/app/shell/child_frames.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that the icons of minimised editors stay visible and correctly titled. The tests open
// numbered files through the main window, minimise the first few, send the arrangement commands
// and compare window rectangles after each one. Messages are pumped after each step, so the checks
// see the settled layout. The editors opened are recorded in opened_, which both names the next
// file and drives the cleanup, so it must be emptied whenever its editors are destroyed.
constexpr unsigned kCascade = 24361;
constexpr unsigned kTileHorizontally = 99;
constexpr unsigned kTileVertically = 100;
constexpr unsigned kArrangeIcons = 102;

class EditorIconsTest : public ExecutionViewTest {
protected:
    // The editors and the fixture's own frame go first, while the main window that holds them
    // still exists; the base class comes last. The frame pointer is nulled so that nothing later
    // uses the deleted object.
    void TearDown() override
    {
        for (cEditFrame* editor : opened_) {
            editor->Destroy();
            delete editor;
        }
        opened_.clear();
        if (frame) {
            frame->Destroy();
            delete frame;
            frame = nullptr;
        }
        ExecutionViewTest::TearDown();
    }
    // Numbers the files by how many editors are already recorded: with two open, a call for three
    // makes part2.c to part4.c. Once opened_ is cleared the names start at part0.c again. Returns
    // only this call's editors, in the order of their numbers.
    std::vector<cEditFrame*> openFiles(int count)
    {
        std::vector<cEditFrame*> opened;
        for (int index = 0; index < count; ++index) {
            const std::string name = "part" + std::to_string(opened_.size()) + ".c";
            folder.addFile(name, longSource().c_str());
            window_->openFile(folder.file(name).c_str(), 1);
            pump();
            cEditFrame* editor = cEditFrame::findByFileName(folder.file(name).c_str());
            EXPECT_NE(editor, nullptr);
            opened_.push_back(editor);
            opened.push_back(editor);
        }
        return opened;
    }
    // SendMessage returns after the command has been handled; the pump then takes care of messages
    // the handling posted.
    void command(unsigned id)
    {
        ::SendMessageA(window_->GetHandle(), WM_COMMAND, id, 0);
        pump();
    }
    // Every icon lies inside the client, over no other icon, and no shown
    // window that is not an icon lies over it.
    testing::AssertionResult iconsSeen(const std::vector<cEditFrame*>& icons) const
    {
        RECT area{};
        GetClientRect(window_->GetHandle(), &area);
        for (cEditFrame* icon : icons) {
            HWND handle = icon->GetHandle();
            if (!IsIconic(handle))
                return testing::AssertionFailure() << describeWindow(handle) << " not minimised";
            const RECT place = placeInParent(handle);
            RECT inside{};
            IntersectRect(&inside, &place, &area);
            // The overlap with the client equals the icon's place only when no part sticks out. In
            // an 800 by 600 client, an icon at (700,580)-(860,610) is cut to (700,580)-(800,600)
            // and fails.
            if (!EqualRect(&inside, &place))
                return testing::AssertionFailure() << describeWindow(handle) << " outside the client";
            // Goes through all children of the client, other icons included. Stacking order is not
            // consulted: any shared area fails, even if the icon is on top, while windows that
            // merely touch at an edge pass, because IntersectRect reports an empty overlap as
            // none.
            for (HWND other = GetWindow(window_->GetHandle(), GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT)) {
                RECT common{};
                const RECT at = placeInParent(other);
                if (other != handle && IsWindowVisible(other) && IntersectRect(&common, &at, &place))
                    return testing::AssertionFailure()
                           << "the icon " << describeWindow(handle) << " under " << describeWindow(other);
            }
        }
        return testing::AssertionSuccess();
    }

    // The editors opened by openFiles and not yet destroyed; this class deletes them.
    std::vector<cEditFrame*> opened_;
};

TEST_F(EditorIconsTest, AnIconShowsItsFilesNameAndTheRestoredWindowItsPath)
{
    screen(1024, 768);
    std::vector<cEditFrame*> editors = openFiles(2);
    // The expected title is the name the editor itself keeps, so the comparison does not depend on
    // how the folder's path is spelled.
    const std::string path = editors[0]->editor()->fileName();
    ::SendMessageA(editors[0]->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    pump();
    char title[300] = "";
    GetWindowTextA(editors[0]->GetHandle(), title, sizeof title);
    EXPECT_STREQ(title, "part0.c");
    ::SendMessageA(window_->GetHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(editors[0]->GetHandle()), 0);
    pump();
    GetWindowTextA(editors[0]->GetHandle(), title, sizeof title);
    EXPECT_EQ(title, path);
}

// Restored editors beside the icons: after each arrangement and at the
// stop after it, no window lies over an icon.
TEST_F(EditorIconsTest, NoWindowLiesOverAnIconAfterAnArrangementOrAStop)
{
    // Opened once for all cases; the cleanup at the end of a case destroys only the editors in
    // opened_, so this one stays.
    openDebugEditor();
    struct Case {
        SIZE screen;
        bool watchAndStdio;
        int minimised;
    } cases[] = {
        {{800, 600}, false, 3}, {{800, 600}, true, 1}, {{800, 600}, true, 6}, {{1024, 768}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.cx) + "x" + std::to_string(c.screen.cy) +
                     (c.watchAndStdio ? " with watch and stdio, " : ", ") + std::to_string(c.minimised) +
                     " minimised");
        screen(c.screen.cx, c.screen.cy);
        if (c.watchAndStdio)
            watchAndOutput("hello\r\n");
        stopAt(30);
        // Two more files than icons, so restored editors always compete for the space. With 6
        // minimised, eight files open: part0.c to part5.c become icons, part6.c and part7.c stay
        // restored.
        std::vector<cEditFrame*> editors = openFiles(c.minimised + 2);
        const std::vector<cEditFrame*> icons(editors.begin(), editors.begin() + c.minimised);
        for (cEditFrame* icon : icons)
            ::SendMessageA(icon->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        pump();
        stopAt(40);
        // Before any arrangement: at 1024x768 there is room beside the
        // editors and the watch and stdio windows.
        if (c.screen.cx >= 1024) {
            EXPECT_TRUE(iconsSeen(icons)) << "at a stop";
        }
        // Each command starts from the layout the previous one and its stop left behind, so the
        // order of the list is part of what is tested.
        for (unsigned how : {kTileHorizontally, kTileVertically, kCascade, kArrangeIcons}) {
            command(how);
            EXPECT_TRUE(iconsSeen(icons)) << "after command " << how;
            stopAt(50);
            EXPECT_TRUE(iconsSeen(icons)) << "at the stop after command " << how;
        }
        // The next case must start with none of these editors, or its file numbers and the room
        // left for icons would depend on the case before.
        for (cEditFrame* editor : opened_) {
            editor->Destroy();
            delete editor;
        }
        opened_.clear();
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        // Runs as a second pass, after every debug window has been told to close, so that no
        // window closes after its placement was reset.
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
        pump();
    }
}

// Restored editors the user sized over the whole client (the part the
// debug windows leave when they are shown): after Tile, Cascade or Arrange
// Icons no restored editor lies over an icon, however many there are, and
// each icon shows its file's name.
TEST_F(EditorIconsTest, IconsAreSeenWhenRestoredEditorsCoverTheWholeClient)
{
    openDebugEditor();
    screen(800, 600);
    const struct {
        // The editing cases come first, before any case has opened the watch and stdio windows.
        bool stopped;
        int minimised;
    } cases[] = {{false, 1}, {false, 6}, {true, 3}, {true, 6}};
    for (const auto& [stopped, minimised] : cases) {
        SCOPED_TRACE(std::string(stopped ? "stopped beside watch and stdio, " : "editing, ") +
                     std::to_string(minimised) + " minimised");
        if (stopped) {
            watchAndOutput("hello\r\n");
            stopAt(30);
        }
        std::vector<cEditFrame*> editors = openFiles(minimised + 2);
        const std::vector<cEditFrame*> icons(editors.begin(), editors.begin() + minimised);
        std::vector<cEditFrame*> restored(editors.begin() + minimised, editors.end());
        // The fixture's own editor is not in opened_, but it can cover icons just as well, so
        // three restored windows are stretched in each case.
        restored.push_back(frame);
        for (cEditFrame* icon : icons)
            ::SendMessageA(icon->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        pump();
        for (unsigned how : {kArrangeIcons, kTileHorizontally, kTileVertically, kCascade}) {
            // Read again for each command rather than once, so the editors are stretched to the
            // client's size at that moment.
            RECT area{};
            GetClientRect(window_->GetHandle(), &area);
            // Stretching the editors before every command makes each one clear the icons by
            // itself; otherwise the previous arrangement could already have made room and hidden a
            // failure.
            for (cEditFrame* editor : restored)
                ::MoveWindow(editor->GetHandle(), 0, 0, area.right, area.bottom, TRUE);
            pump();
            command(how);
            EXPECT_TRUE(iconsSeen(icons)) << "after command " << how;
            for (size_t index = 0; index < icons.size(); ++index) {
                char title[300] = "";
                GetWindowTextA(icons[index]->GetHandle(), title, sizeof title);
                // The index matches the file number only because opened_ was empty when the case
                // began, so icons[0] is part0.c.
                EXPECT_EQ(std::string(title), "part" + std::to_string(index) + ".c");
            }
        }
        for (cEditFrame* editor : opened_) {
            editor->Destroy();
            delete editor;
        }
        opened_.clear();
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
        pump();
    }
}

} // namespace
