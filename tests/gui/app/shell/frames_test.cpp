// The MDI child frames and what the main window does with them: debug-window
// openers and placements, the editor list, the save prompt with its recent
// entry, the add-watch command, the frame's close and the end of a session;
// the recent-files list and menu; the online documents.
#include "compcore/base/addr24.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/qn_string.h"
#include "compcore/input/char_class.h"
#include "compcore/input/source_editors.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_main_window.h"
#include "compcore/project/recent_files.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/breakpoints.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/files/recent_files_menu.h"
#include "gui/app/shell/check_marks.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/help.h"
#include "gui/app/shell/registry_settings.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/debugwin/debug_options.h"
#include "gui/textstore/vrxfile.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/vrxedit.h"
#include "platform/owl/application.h"
#include "platform/owl/dialog.h"
#include "platform/services/status_text.h"
#include "tests/gui/app/shell_fixture.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kBreakpointsSupported = 0x01;
constexpr uint8_t kWatchesSupported = 0x04;

// Filled by recordBeep, which SetUp installs as the beep function, so a test can compare the beep
// types in the order they came.
std::vector<uint32_t> gBeeps;
void recordBeep(uint32_t type)
{
    gBeeps.push_back(type);
}

// An application that records the commands that reach it.
class RecordingApplication : public TApplication {
public:
    RecordingApplication() : TApplication("") {}
    // The table is chained to TEventHandler's base table and adds command 42 alone. Both objects
    // are static because the caller gets a reference that has to outlive the call.
    const TResponseTable& GetResponseTable() const override
    {
        static const TResponseEntry entries[] = {OnCommand(42, &RecordingApplication::cmFindNext)};
        static const TResponseTable table{&TEventHandler::BaseTable(), entries, std::size(entries)};
        return table;
    }
    void cmFindNext() { commands.push_back(42); }
    std::vector<uint32_t> commands;
};

// The shell with an application object, so that windows closed on their own
// are deleted (their frames then report WM_CHILDCLOSED) and the frame is the
// main window whose accelerators apply.
class FrameTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The editors step over words by the character classes, which the
        // program builds at start-up.
        buildCharClassTable();
        // Created before ShellTest::SetUp so that an application object exists while the windows
        // are made; frame_ can be handed to it only after that call.
        application_ = new RecordingApplication;
        // The recent list is a global that outlasts a test. A zeroed order means an empty list, so
        // tests can expect exact counts.
        std::memset(gRecentOrder, 0, sizeof gRecentOrder);
        gEndingSession = 0;
        ShellTest::SetUp();
        application_->SetMainWindow(frame_);
        gApplication = nullptr;
        previousBeep_ = setBeepFunction(recordBeep);
        gBeeps.clear();
        // Watches are supported and breakpoints are not, unless a test says otherwise:
        // EditorHostTest replaces this with breakpoint support, and the tests for a target without
        // support clear the bits.
        gTargetDebugOptions = TargetDebugOptions{kWatchesSupported, 0, 0};
    }

    void TearDown() override
    {
        setBeepFunction(previousBeep_);
        // The windows go before the application object does. Its pointer to the main window is
        // cleared before the delete, so that it does not end holding a frame that is gone.
        ShellTest::TearDown();
        application_->SetMainWindow(nullptr);
        delete application_;
        application_ = nullptr;
        std::memset(gRecentOrder, 0, sizeof gRecentOrder);
        gEndingSession = 0;
        gDebugEditor = nullptr;
    }

    // Creates an editor in an MDI child frame and lets the pending messages run, so that
    // activation and focus have settled on return. A null path gives an untitled editor. The
    // pointer is no longer usable once the frame has been closed, because closed windows are
    // deleted.
    cEditFrame* openEditor(const char* path)
    {
        auto* editor = new cTextEdit(nullptr, path);
        auto* frame = new cEditFrame(*window_, editor);
        EXPECT_TRUE(frame->Create());
        pump();
        return frame;
    }

    static void type(cTextEdit* editor, const char* text)
    {
        // Sending straight to the editor needs no focus and handles one character before the next.
        // The cast keeps characters from 0x80 up from being sign-extended into a wrong WPARAM.
        for (const char* c = text; *c; ++c)
            editor->SendMessage(WM_CHAR, static_cast<unsigned char>(*c), 0);
    }

    // The frame's rectangle in the MDI client's coordinates.
    RECT childRect(HWND frame) const
    {
        RECT area{};
        ::GetWindowRect(frame, &area);
        // A null source window means screen coordinates, and the RECT is converted as two points,
        // its upper left and lower right corners.
        MapWindowPoints(nullptr, window_->GetHandle(), reinterpret_cast<POINT*>(&area), 2);
        return area;
    }

    bool enabled(uint32_t command)
    {
        // The enabler is routed from the main frame as a menu would do it, so the answer depends
        // on the focus and the debug mode at the moment of the call.
        TCommandEnabler enabler(command);
        frame_->RouteCommandEnable(enabler);
        return enabler.IsEnabled();
    }

    RecordingApplication* application_ = nullptr;
    BeepFunction previousBeep_ = nullptr;
    TempFolder folder_;
};

// ---- Debug windows and placements

// Without a place saved, the message window takes the client's lower third
// inset by two, the watch and stdio windows its halves side by side: both
// below the editor, neither over the other. Shown together the three share
// it, each a column.
TEST_F(FrameTest, WindowsOverAnEmptyRectangleTakeTheirPartOfTheLowerThird)
{
    const TRect client = window_->GetClientRect();
    // In a client of 800 by 600 both third and middle are 400: the message window is expected at
    // {2, 400, 798, 598}, the watch window at {2, 400, 399, 598} and the stdio window at {401,
    // 400, 798, 598}, which leaves two pixels between the halves.
    const LONG third = client.bottom * 2 / 3;
    const LONG middle = client.right / 2;
    const struct {
        DebugWindow which;
        RECT expected;
        uint32_t caption;
    } cases[] = {
        {kMessageWindow, {2, third, client.right - 2, client.bottom - 2}, 48},
        {kWatchWindow, {2, third, middle - 1, client.bottom - 2}, 49},
        {kStdioWindow, {middle + 1, third, client.right - 2, client.bottom - 2}, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        // Clearing the record takes away a saved place, so the opener has to fall back on the
        // layout.
        window_->placement(c.which).init(0);
        switch (c.which) {
        case kMessageWindow: ASSERT_NE(window_->openMessageWindow(kCreateWindow | kActivateWindow), nullptr); break;
        case kWatchWindow: ASSERT_NE(window_->openWatchWindow(kCreateWindow | kActivateWindow), nullptr); break;
        default: ASSERT_NE(window_->openStdioWindow(kCreateWindow | kActivateWindow), nullptr); break;
        }
        // The part is the layout's, not a place the user gave: the record
        // keeps none, so that another screen gives the part of its size.
        const FramePlacement& record = window_->placement(c.which);
        EXPECT_FALSE(record.hasPlace());
        EXPECT_EQ(record.open, 1);
        // With no place of the user's, shownInstead holds the rectangle the layout chose; it has
        // to agree with where the window really stands.
        const RECT& normal = record.shownInstead;
        const RECT standing = childRect(window_->debugFrame(c.which)->GetHandle());
        EXPECT_TRUE(EqualRect(&normal, &standing)) << normal.left << "," << normal.top << "," << normal.right
                                                    << "," << normal.bottom;
        RECT shown = childRect(window_->debugFrame(c.which)->GetHandle());
        // The windows stay open from case to case. When the stdio window comes, last, all three
        // are there, so it is expected in its shared column, while the two cases before it still
        // expect the full part from the table.
        const bool all[kLowerThirdKinds] = {true, true, true};
        const RECT sharing = sharedLowerThirdPlace(1, all, RECT{0, 0, client.right, client.bottom});
        EXPECT_TRUE(EqualRect(&shown, c.which == kStdioWindow ? &sharing : &c.expected)) << shown.left << "," << shown.right;
        EXPECT_EQ(std::string(window_->debugFrame(c.which)->GetCaption()), resourceText(c.caption));
    }
}

TEST_F(FrameTest, SecondOpenActivatesTheWindowAndMakesNoSecondFrame)
{
    cTextRegister* first = window_->openRegisterWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(first, nullptr);
    cFrame* frame = window_->debugFrame(kRegisterWindow);
    cTextStack* stack = window_->openStackWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(stack, nullptr);
    // The stack window now has the activation, so finding the register frame active further down
    // can only be the work of the second open call.
    EXPECT_NE(window_->GetActiveMDIChild(), frame);
    EXPECT_EQ(window_->openRegisterWindow(kCreateWindow | kActivateWindow), first);
    EXPECT_EQ(window_->debugFrame(kRegisterWindow), frame);
    EXPECT_EQ(window_->GetActiveMDIChild(), frame);
    // Counts the direct children of the MDI client: the register and the stack frame, and no
    // second register frame.
    int children = 0;
    for (HWND child = GetWindow(window_->GetHandle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++children;
    EXPECT_EQ(children, 2);
    // Without bit 0 a closed window stays closed.
    EXPECT_EQ(window_->openDumpWindow(kActivateWindow), nullptr);
    EXPECT_EQ(window_->debugFrame(kDumpWindow), nullptr);
}

TEST_F(FrameTest, FirstOpenGetsTheDefaultSizeAndACapturedPlacementComesBackMaximised)
{
    // A screen wide enough for both columns at the width their text asks.
    ::MoveWindow(frame_->GetHandle(), 0, 0, 1280, 1024, TRUE);
    // An empty record makes this a first open, whose size comes from the text and not from an
    // earlier place.
    window_->placement(kRegisterWindow).init(0);
    ASSERT_NE(window_->openRegisterWindow(kCreateWindow | kActivateWindow), nullptr);
    cFrame* frame = window_->debugFrame(kRegisterWindow);
    RECT size = childRect(frame->GetHandle());
    // Its text area as high as the nine rows of a stop's block, at the top
    // of the right edge's column as wide as the disassembly below it (its
    // block's rows need no wider): the code and the lower third stay free.
    const TRect client = window_->GetClientRect();
    const RECT area{0, 0, client.right, client.bottom};
    RECT text{};
    ::GetClientRect(frame->textClient()->GetHandle(), &text);
    // Dividing the client height by the cell height drops a partial row, so the text area may be a
    // few pixels higher than nine full rows.
    EXPECT_EQ(text.bottom / frame->textClient()->cellHeight(), 9);
    const LONG rows = size.bottom - size.top;
    const LONG cell = static_cast<LONG>(frame->textClient()->cellWidth());
    // With cells 8 pixels wide the register text asks for 42 * 8 + 20 = 356 and the column for 35
    // * 8 + 20 = 300, so the window is expected 300 wide.
    EXPECT_EQ(size.right - size.left, std::min<LONG>(42 * cell + 20, 35 * cell + 20));
    const RECT place = upperRightPlace(UpperRight::kOuterTop, area, SIZE{42 * cell + 20, rows},
                                       UpperColumns{35 * cell + 20, 24 * cell + 20, rows});
    EXPECT_TRUE(EqualRect(&size, &place)) << size.left << "," << size.top << " " << place.left << "," << place.top;
    EXPECT_EQ(size.right, area.right - 2);
    EXPECT_LE(size.bottom, client.bottom * 2 / 3);
    EXPECT_EQ(std::string(frame->GetCaption()), resourceText(52));

    ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    // Copies the state of the open windows into gPlacements. This has to come before the close
    // below, which sets the window's own record to not open.
    window_->saveEnvironment();
    // State 2 goes with a placement captured from a window; a rectangle read from the registry
    // gives state 1, as the next test expects.
    EXPECT_EQ(gPlacements[kRegisterPlacement].state, 2);
    EXPECT_EQ(gPlacements[kRegisterPlacement].placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(gPlacements[kRegisterPlacement].open, 1);

    frame->SendMessage(WM_CLOSE);
    pump();
    EXPECT_EQ(window_->debugFrame(kRegisterWindow), nullptr);
    EXPECT_EQ(window_->placement(kRegisterWindow).open, 0);
    // The record saved while the window was maximised replaces the one the close left behind, so
    // the next open finds the maximised state again.
    window_->placement(kRegisterWindow) = gPlacements[kRegisterPlacement];
    ASSERT_NE(window_->openRegisterWindow(kCreateWindow | kActivateWindow), nullptr);
    EXPECT_TRUE(window_->debugFrame(kRegisterWindow)->IsZoomed());
    // A maximised child's system menu lengthens the bar; the recent files
    // still go into the File menu.
    EXPECT_GT(GetMenuItemCount(bar()), gMainMenuItemCount + 1);
    addRecentFile("C:\\A.C");
    rebuildRecentFilesMenu();
    // The maximised child's system menu takes position 0 of the bar, so the File menu is at 1 here
    // and not at 0 as in the other tests. GetMenuState returns -1 for an item that does not exist.
    EXPECT_NE(GetMenuState(GetSubMenu(bar(), 1), 10, MF_BYCOMMAND), UINT(-1));
    // The saved place would reopen the window in the next tests' debug mode.
    gPlacements[kRegisterPlacement].init(0);
}

TEST_F(FrameTest, RegistryRectangleGivesStateOneAndPlacesTheWindow)
{
    settings_.setNumber(kAssemblyWindowSection, "Left", 30);
    settings_.setNumber(kAssemblyWindowSection, "Top", 40);
    settings_.setNumber(kAssemblyWindowSection, "Right", 330);
    settings_.setNumber(kAssemblyWindowSection, "Bottom", 240);
    FramePlacement& record = window_->placement(kAssemblyWindow);
    // Cleared before loading, so state 1 can only come from the four registry values written
    // above.
    record.init(0);
    loadFramePlacement(kAssemblyWindowSection, record);
    EXPECT_EQ(record.state, 1);
    ASSERT_NE(window_->openAssemblyWindow(kCreateWindow | kActivateWindow), nullptr);
    // The place is given in the MDI client's coordinates, which is why childRect and not the
    // screen rectangle is compared.
    RECT shown = childRect(window_->debugFrame(kAssemblyWindow)->GetHandle());
    EXPECT_EQ(shown.left, 30);
    EXPECT_EQ(shown.top, 40);
    EXPECT_EQ(shown.right, 330);
    EXPECT_EQ(shown.bottom, 240);
}

// Places kept while the main window filled a 1280x1024 screen, the main
// window now 1024x768: a place mostly outside comes back inside, the windows
// of the lower third (whose newest rows lie at their bottom) to their parts
// of it unless wholly inside, the others moved in with their size above the
// lower third; a place mostly inside stays as the user left it. The place
// the user gave is what closing the window keeps, not the one it was shown
// at.
TEST_F(FrameTest, PlacesKeptOnALargerScreenComeBackInsideTheMainWindow)
{
    ::MoveWindow(frame_->GetHandle(), 0, 0, 1024, 768, TRUE);
    pump();
    const TRect client = window_->GetClientRect();
    const RECT area{0, 0, client.right, client.bottom};
    const RECT lowerRight{700, 650, 1250, 960};   // mostly below and right of the area
    const RECT farOff{1100, 900, 1400, 1100};     // wholly outside
    const RECT mostlyInside{600, 300, 1100, 500};
    // The flag stays tells whether the kept rectangle must come back unchanged. Even against the
    // full 1024 by 768, lowerRight has at most 324 by 118 of its 550 by 310 pixels inside, about a
    // fifth, and is moved; mostlyInside has up to 424 of its 500 columns inside and stays.
    const struct {
        DebugWindow which;
        RECT kept;
        bool stays;
    } cases[] = {
        {kWatchWindow, lowerRight, false},    {kStdioWindow, lowerRight, false},
        {kMessageWindow, farOff, false},      {kRegisterWindow, lowerRight, false},
        {kStackWindow, farOff, false},        {kAssemblyWindow, RECT{-400, 100, 200, 400}, false},
        {kDumpWindow, RECT{100, -60, 500, 300}, false},   // its caption above the area
        {kRegisterWindow, mostlyInside, true},
        {kWatchWindow, RECT{10, 380, 500, 760}, false},   // mostly inside, its lower rows below
        {kStdioWindow, RECT{520, 300, 1000, 600}, true},
    };
    // The openers return different pointer types, so the lambda reduces them to whether a window
    // came. Without kActivateWindow the place is tested apart from the activation.
    const auto open = [&](DebugWindow which) {
        switch (which) {
        case kMessageWindow: return window_->openMessageWindow(kCreateWindow) != nullptr;
        case kWatchWindow: return window_->openWatchWindow(kCreateWindow) != nullptr;
        case kStdioWindow: return window_->openStdioWindow(kCreateWindow) != nullptr;
        case kAssemblyWindow: return window_->openAssemblyWindow(kCreateWindow) != nullptr;
        case kDumpWindow: return window_->openDumpWindow(kCreateWindow) != nullptr;
        case kRegisterWindow: return window_->openRegisterWindow(kCreateWindow) != nullptr;
        default: return window_->openStackWindow(kCreateWindow) != nullptr;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.which) + " kept at " + std::to_string(c.kept.left) + "," +
                     std::to_string(c.kept.top));
        // The reference is held across the close, because the same record is read again once the
        // window is gone.
        FramePlacement& record = window_->placement(c.which);
        record.init(0);
        // State 1 with a normal rectangle is what loading a place from the registry leaves, so the
        // window opens as if the user had put it there.
        record.state = 1;
        record.placement.rcNormalPosition = c.kept;
        ASSERT_TRUE(open(c.which));
        const RECT shown = childRect(window_->debugFrame(c.which)->GetHandle());
        if (c.stays) {
            EXPECT_TRUE(EqualRect(&shown, &c.kept));
        } else {
            EXPECT_GE(shown.left, area.left);
            EXPECT_GE(shown.top, area.top);
            EXPECT_LE(shown.right, area.right);
            EXPECT_LE(shown.bottom, area.bottom);
            // The frame's kind decides what a place moved back must look like: a lower-third
            // window takes exactly its part, any other window keeps its size.
            const LowerThird part = static_cast<cDebugFrame*>(window_->debugFrame(c.which))->kind().lowerThird;
            if (part != LowerThird::kNone) {
                const RECT expected = lowerThirdPlace(part, area);
                EXPECT_TRUE(EqualRect(&shown, &expected));
            } else {
                // The stack window kept at farOff, for example, must come back 300 wide and 200
                // high, as 1400 - 1100 and 1100 - 900 give.
                EXPECT_EQ(shown.right - shown.left, c.kept.right - c.kept.left);
                EXPECT_EQ(shown.bottom - shown.top, c.kept.bottom - c.kept.top);
                // Above the lower third, whose windows' newest rows it
                // would cover.
                EXPECT_LE(shown.bottom, lowerThirdPlace(LowerThird::kWhole, area).top);
            }
        }
        ::SendMessageA(window_->debugFrame(c.which)->GetHandle(), WM_CLOSE, 0, 0);
        // The close has to be finished before the record is read, since closing is the moment when
        // the shown place could overwrite the kept one.
        pump();
        EXPECT_TRUE(EqualRect(&record.placement.rcNormalPosition, &c.kept))
            << "kept at " << record.placement.rcNormalPosition.left << "," << record.placement.rcNormalPosition.top;
        // Leaves no place behind for a later case or test; the watch, stdio and register windows
        // each come up twice in the table.
        record.init(0);
    }
}

// ---- The debug editor and the message window

TEST_F(FrameTest, ClosingTheDebugEditorLeavesDebuggingAndClosesTheMessageWindow)
{
    ASSERT_NE(window_->openMessageWindow(kCreateWindow), nullptr);
    cEditFrame* editor = openEditor(folder_.file("MAIN.C").c_str());
    // Both the pointer and the debug mode must be set before the close: they are what makes this
    // editor's closing end the debugging.
    gDebugEditor = editor;
    editor->editor()->setEditMode(2);
    window_->setDebugMode(1);

    editor->SendMessage(WM_CLOSE);
    pump();
    EXPECT_EQ(gDebugEditor, nullptr);
    EXPECT_EQ(window_->debugMode(), 0);
    EXPECT_EQ(window_->debugFrame(kMessageWindow), nullptr);
    // A null first child means the MDI client is empty, so the editor and the message window have
    // both gone.
    EXPECT_EQ(GetWindow(window_->GetHandle(), GW_CHILD), nullptr);
}

TEST_F(FrameTest, OnceTheSessionEndsClosingTheDebugEditorChangesNothingElse)
{
    ASSERT_NE(window_->openMessageWindow(kCreateWindow), nullptr);
    cEditFrame* editor = openEditor(folder_.file("MAIN.C").c_str());
    gDebugEditor = editor;
    window_->setDebugMode(1);
    // Agreeing to the end of the session sets the window's ending state and the global flag, and
    // these have to stand before the editor is closed below.
    EXPECT_EQ(window_->SendMessage(WM_QUERYENDSESSION), TRUE);
    EXPECT_TRUE(window_->ending());
    EXPECT_EQ(gEndingSession, 1);

    editor->SendMessage(WM_CLOSE);
    pump();
    // The same close as in the test before, with the session ending: the debug mode stays 1 and
    // the message window stays open.
    EXPECT_EQ(window_->debugMode(), 1);
    EXPECT_NE(window_->debugFrame(kMessageWindow), nullptr);
}

TEST_F(FrameTest, AnEditorThatRefusesToCloseRefusesTheEndOfTheSession)
{
    cEditFrame* frame = openEditor(folder_.file("KEEP.C").c_str());
    // The typed character makes the editor modified; without a change there would be no question
    // to cancel.
    type(frame->editor(), "x");
    BoxRecorder boxes;
    // The answer is queued before the message is sent, because the box comes up inside
    // SendMessage.
    boxes.answerNext(IDCANCEL);
    EXPECT_EQ(window_->SendMessage(WM_QUERYENDSESSION), FALSE);
    EXPECT_FALSE(window_->ending());
    // A refusal must leave both flags clear, or later closes would behave as if the session were
    // ending.
    EXPECT_EQ(gEndingSession, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(FrameTest, TheCloseCheckClosesTheLinkAndSavesBeforeTheEditorsAreAsked)
{
    cEditFrame* frame = openEditor(folder_.file("ASK.C").c_str());
    type(frame->editor(), "x");
    // Set by hand so that the check can be seen to clear it; no link is opened here.
    gTcState.linkOpen = true;
    BoxRecorder boxes;
    boxes.answerNext(IDCANCEL);
    ::SendMessageA(frame_->GetHandle(), WM_CLOSE, 0, 0);
    pump();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(frame_->IsWindow());
    EXPECT_TRUE(frame->IsWindow());
    // Cancel keeps the program, but the link was closed and the settings
    // saved before the question.
    EXPECT_FALSE(gTcState.linkOpen);
    // The scope starts from a deleted tree, so values in this section show that settings were
    // written although the exit was cancelled.
    EXPECT_FALSE(settings_.values(1).empty());
}

// ---- Editors

TEST_F(FrameTest, ActivationMovesAnEditorToTheHeadAndFindEditorFollowsIt)
{
    cEditFrame* a = openEditor(folder_.file("A.C").c_str());
    cEditFrame* b = openEditor(folder_.file("B.C").c_str());
    // A new editor goes to the head of the frame list, and findEditor without a name returns the
    // editor at the head.
    EXPECT_EQ(gEditFrames.head, b);
    EXPECT_EQ(window_->findEditor(nullptr, 0), b->editor());
    ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a->GetHandle()), 0);
    pump();
    EXPECT_EQ(gEditFrames.head, a);
    EXPECT_EQ(gEditFrames.tail, b);
    EXPECT_EQ(window_->findEditor(nullptr, 0), a->editor());
    // The name is asked for in lower case though the editor was opened as B.C: file names are
    // compared without regard to case.
    EXPECT_EQ(cEditFrame::findByFileName(folder_.file("b.c").c_str()), b);
    EXPECT_EQ(findBiosEditor(), nullptr);
    window_->setBiosSourcePath(folder_.file("a.c").c_str());
    EXPECT_EQ(findBiosEditor(), a);
    window_->setBiosSourcePath("");

    // A search that finds nothing returns null and leaves the order of the list alone, as the next
    // two lines check.
    EXPECT_EQ(window_->findEditor(folder_.file("NONE.C").c_str(), 0), nullptr);
    EXPECT_EQ(gEditFrames.head, a);
    EXPECT_EQ(gEditFrames.tail, b);
    // Bit 1 activates the editor it finds.
    EXPECT_EQ(window_->findEditor(folder_.file("B.C").c_str(), kActivateWindow), b->editor());
    EXPECT_EQ(window_->GetActiveMDIChild(), b);
}

TEST_F(FrameTest, TheWindowMenuListsTheOpenWindowsWithTheActiveOneChecked)
{
    cEditFrame* a = openEditor(folder_.file("LIST1.C").c_str());
    cEditFrame* b = openEditor(folder_.file("LIST2.C").c_str());
    HMENU windows = GetSubMenu(bar(), 6);
    ASSERT_NE(windows, nullptr);
    // Windows uses an MDI child's window id as the command id of its entry in the Window menu, so
    // the id of the frame finds its item.
    auto listed = [&](cEditFrame* frame) {
        return GetMenuState(windows, GetDlgCtrlID(frame->GetHandle()), MF_BYCOMMAND);
    };
    // The value for a missing item has every bit set and would pass the MF_CHECKED tests below, so
    // it is ruled out first.
    ASSERT_NE(listed(a), UINT(-1));
    ASSERT_NE(listed(b), UINT(-1));
    EXPECT_TRUE(listed(b) & MF_CHECKED);
    EXPECT_FALSE(listed(a) & MF_CHECKED);
    ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a->GetHandle()), 0);
    pump();
    EXPECT_TRUE(listed(a) & MF_CHECKED);
    EXPECT_FALSE(listed(b) & MF_CHECKED);
    char text[MAX_PATH] = {};
    GetMenuStringA(windows, GetDlgCtrlID(a->GetHandle()), text, sizeof text, MF_BYCOMMAND);
    EXPECT_NE(std::string(text).find("LIST1.C"), std::string::npos) << text;
}

TEST_F(FrameTest, TheProjectSeesTheOpenEditorsThroughTheMainWindow)
{
    cEditFrame* a = openEditor(folder_.file("P1.C").c_str());
    openEditor(nullptr);
    // Gives the titled editor a known rectangle, from which left 5 and bottom 106 are read back
    // through the project's view of the window.
    a->MoveWindow(TRect(5, 6, 205, 106));
    std::vector<std::string> names;
    RECT first{};
    projectMainWindow().visitChildren([&](ProjectChildWindow& child) {
        EXPECT_TRUE(child.isEditFrame());
        names.push_back(child.fileName() + std::string(child.isUntitled() ? " untitled" : ""));
        // Only the titled editor's position is kept, so the result does not depend on which child
        // is visited first.
        if (!child.isUntitled())
            first = child.position();
    });
    // From the editor behind to the one in front.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(lstrcmpiA(names[0].c_str(), folder_.file("P1.C").c_str()), 0);
    EXPECT_EQ(names[1], std::string(gUntitledName) + " untitled");
    EXPECT_EQ(first.left, 5);
    EXPECT_EQ(first.bottom, 106);
    EXPECT_FALSE(projectMainWindow().clientZoomed());
    ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a->GetHandle()), 0);
    EXPECT_TRUE(projectMainWindow().clientZoomed());
}

TEST_F(FrameTest, TabWidthRepaintsTheEditorsOnlyWhenItChanges)
{
    cEditFrame* frame = openEditor(folder_.file("T.C").c_str());
    // Paints what is still pending from the opening, so that an update region found later comes
    // from setTabWidth alone.
    frame->editor()->UpdateWindow();
    uint16_t width = 0;
    window_->getTabWidth(width);
    // Setting the width it already has must invalidate nothing; one more, further down, must.
    window_->setTabWidth(width);
    EXPECT_FALSE(GetUpdateRect(frame->editor()->GetHandle(), nullptr, FALSE));
    window_->setTabWidth(static_cast<uint16_t>(width + 1));
    EXPECT_TRUE(GetUpdateRect(frame->editor()->GetHandle(), nullptr, FALSE));
    // Puts the old width back, since it is not known to belong to this window alone.
    window_->setTabWidth(width);
}

TEST_F(FrameTest, SaveAndFindAreEnabledOnlyForTheFocusedEditor)
{
    EXPECT_FALSE(enabled(24333));
    EXPECT_FALSE(enabled(40));
    cEditFrame* frame = openEditor(folder_.file("E.C").c_str());
    frame->editor()->SetFocus();
    EXPECT_TRUE(enabled(40));
    // Focus is enough for find (40), but save (24333) also needs a modified text, which the typing
    // below provides.
    EXPECT_FALSE(enabled(24333));
    type(frame->editor(), "x");
    EXPECT_TRUE(enabled(24333));
    // The focus elsewhere: the editor's commands are off again.
    ::SetFocus(gStatusBar->GetHandle());
    EXPECT_FALSE(enabled(40));
}

TEST_F(FrameTest, UndoAndRedoReachTheEditorUnlessItIsReadOnly)
{
    cEditFrame* frame = openEditor(folder_.file("R.C").c_str());
    cTextEdit* editor = frame->editor();
    editor->SetFocus();
    type(editor, "ab");
    // The text is copied into a string while the line is locked, so that nothing reads the locked
    // pointer after unlockLine.
    auto line = [editor] {
        std::string text = editor->lockLine(0);
        editor->unlockLine(0);
        return text;
    };
    // Both typed characters go in a single undo, and a single redo brings them back.
    frame->SendMessage(WM_COMMAND, 34);
    EXPECT_EQ(line(), "");
    frame->SendMessage(WM_COMMAND, 35);
    EXPECT_EQ(line(), "ab");
    // Leaves the text undone, so that the redo sent in read-only mode has something it could
    // wrongly bring back.
    frame->SendMessage(WM_COMMAND, 34);
    EXPECT_TRUE(gBeeps.empty());
    editor->setEditMode(2);
    frame->SendMessage(WM_COMMAND, 35);
    frame->SendMessage(WM_COMMAND, 34);
    EXPECT_EQ(line(), "");
    // In edit mode 2 the redo and the undo each beep once and change nothing, which gives two
    // entries.
    EXPECT_EQ(gBeeps, (std::vector<uint32_t>{MB_ICONASTERISK, MB_ICONASTERISK}));
}

TEST_F(FrameTest, FocusArrivalShowsTheEditorsInsertAndModifiedStates)
{
    cEditFrame* frame = openEditor(folder_.file("F.C").c_str());
    type(frame->editor(), "x");
    // Switches the editor's insert state. The status bar is then set to the opposite of both
    // states, so correct panes can only come from the focus arriving.
    frame->editor()->SendMessage(WM_KEYDOWN, VK_INSERT);
    gStatusBar->setModified(false);
    gStatusBar->setInsertMode(true);
    // The focus goes elsewhere first, so that setting it on the frame is a real change that sends
    // the focus messages.
    window_->SetFocus();
    frame->SetFocus();
    pump();
    EXPECT_EQ(std::string(gStatusBar->pane(cStatBar::Insert).text()), resourceText(718));
    EXPECT_STRNE(gStatusBar->pane(cStatBar::Modified).text(), "");
}

// ---- The save prompt and the recent entry

TEST_F(FrameTest, UntitledModifiedEditorClosedWithNoAddsNoRecentEntry)
{
    cEditFrame* frame = openEditor(nullptr);
    type(frame->editor(), "x");
    BoxRecorder boxes;
    boxes.answerNext(IDNO);
    frame->SendMessage(WM_CLOSE);
    pump();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, resourceText(16));
    // The mask keeps the buttons, icon and modality under test and ignores further style bits.
    EXPECT_EQ(boxes.boxes()[0].style & (MB_YESNOCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL),
              static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL));
    // An untitled text has no file to reopen, so closing it must leave the recent list empty.
    EXPECT_EQ(recentFileCount(), 0);
    EXPECT_EQ(gEditFrames.head, nullptr);
}

TEST_F(FrameTest, TitledEditorThatClosesIsListedWithItsPosition)
{
    const std::string path = folder_.file("LISTED.C");
    cEditFrame* frame = openEditor(path.c_str());
    frame->setPlacementRecord(&frame->ownPlacement(0));
    // The recent entry stores a size and not the far corner: width 310 - 10 = 300 and height 220 -
    // 20 = 200.
    frame->MoveWindow(TRect(10, 20, 310, 220));
    type(frame->editor(), "abc");
    BoxRecorder boxes;
    // Answering No drops the text, but the file is still listed, with the caret column 3 that the
    // three typed characters left.
    boxes.answerNext(IDNO);
    frame->SendMessage(WM_CLOSE);
    pump();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    std::string question = boxes.boxes()[0].text;
    EXPECT_NE(question.find("LISTED.C"), std::string::npos) << question;

    ASSERT_EQ(recentFileCount(), 1);
    const RecentFileEntry& entry = recentFileEntry(0);
    // Compared without case, because only the identity of the file matters and not the spelling of
    // its path.
    EXPECT_EQ(lstrcmpiA(entry.name, path.c_str()), 0);
    EXPECT_EQ(entry.left, 10);
    EXPECT_EQ(entry.top, 20);
    EXPECT_EQ(entry.width, 300);
    EXPECT_EQ(entry.height, 200);
    EXPECT_EQ(entry.maximized, 0);
    EXPECT_EQ(entry.topLine, 0);
    EXPECT_EQ(entry.caretLine, 0);
    EXPECT_EQ(entry.caretColumn, 3);
    char item[300];
    // 10 is the command id of the first recent entry, and no child is maximised here, so the File
    // menu is at position 0.
    GetMenuStringA(GetSubMenu(bar(), 0), 10, item, sizeof item, MF_BYCOMMAND);
    EXPECT_EQ(std::string(item), "&1 " + std::string(entry.name));
}

TEST_F(FrameTest, CancelAndAFailingSaveKeepTheEditorOpen)
{
    TempFolder doomed;
    const std::string path = doomed.file("GONE.C");
    cEditFrame* frame = openEditor(path.c_str());
    type(frame->editor(), "x");
    {
        // The block ends this recorder before the next one is made, so each close has its own
        // queue of answers and its own count.
        BoxRecorder boxes;
        boxes.answerNext(IDCANCEL);
        frame->SendMessage(WM_CLOSE);
        pump();
        EXPECT_TRUE(frame->IsWindow());
    }
    // The folder goes away: the save cannot write and the editor stays.
    RemoveDirectoryA(doomed.path().c_str());
    BoxRecorder boxes;
    boxes.answerNext(IDYES);
    frame->SendMessage(WM_CLOSE);
    pump();
    EXPECT_TRUE(frame->IsWindow());
    EXPECT_EQ(recentFileCount(), 0);
    // A failed save must not clear the modified state, or the next close would drop the text
    // without asking.
    EXPECT_TRUE(frame->editor()->isModified());
}

TEST_F(FrameTest, ACancelledExitLeavesTheConnectionSettingsInTheMessagePane)
{
    // The previous sink is kept and put back at the end of the test, because the sink is shared
    // beyond this window.
    StatusTextSinkFunction previous = installStatusPane();
    showConnectionStatus();
    const std::string shown = gStatusBar->pane(cStatBar::Message).text();
    // Makes sure there is a real settings text to compare; otherwise two empty panes would pass
    // the check at the end.
    ASSERT_NE(shown.find(": "), std::string::npos) << shown;
    cEditFrame* frame = openEditor(folder_.file("KEEP.C").c_str());
    type(frame->editor(), "x");
    {
        BoxRecorder boxes;
        boxes.answerNext(IDCANCEL);
        EXPECT_FALSE(window_->CanClose());
    }
    EXPECT_TRUE(frame->IsWindow());
    EXPECT_EQ(std::string(gStatusBar->pane(cStatBar::Message).text()), shown);
    setStatusTextSink(previous);
}

// ---- Commands that fail: a box, and the program goes on with its windows

std::string gSaveAsName;
// Takes the place of the save dialog and answers as if the user had chosen gSaveAsName, which must
// be set first. lstrcpynA cuts the name to the caller's buffer and still terminates it.
BOOL chooseSaveAsName(OPENFILENAMEA* record)
{
    lstrcpynA(record->lpstrFile, gSaveAsName.c_str(), static_cast<int>(record->nMaxFile));
    return TRUE;
}

// Every dialog fails as it opens.
void (*gDialogFailure)() = nullptr;
// Calls the pointer without a null check, so a test has to set gDialogFailure before it installs
// this hook.
void failingDialog(TDialog&)
{
    gDialogFailure();
}

// Opens the same file in two frames, so that both views share one buffer, and types into the
// second, which keeps the focus. The tests send a failing command to the main frame and then call
// expectRunningOn to see that the views, the buffer and the text have survived it.
class FailingCommandTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        first = openEditor(folder_.file("TWO.C").c_str());
        second = openEditor(folder_.file("TWO.C").c_str());
        type(second->editor(), "int x;");
        second->editor()->SetFocus();
    }
    // The program runs on: no exception waits for the message loop, both
    // editors are there and the one with the focus still takes keys.
    void expectRunningOn()
    {
        EXPECT_NO_THROW(pump());
        EXPECT_TRUE(first->IsWindow());
        EXPECT_TRUE(second->IsWindow());
        EXPECT_TRUE(frame_->IsWindow());
        EXPECT_EQ(first->editor()->buffer(), second->editor()->buffer());
        // Types into the text as SetUp left it, "int x;", and expects "int x;y", so this helper
        // can be called only once in a test.
        type(second->editor(), "y");
        std::string line = second->editor()->lockLine(0);
        second->editor()->unlockLine(0);
        EXPECT_EQ(line, "int x;y");
        EXPECT_TRUE(second->editor()->isModified());
    }

    cEditFrame* first = nullptr;
    cEditFrame* second = nullptr;
};

TEST_F(FailingCommandTest, SaveAsWithoutRoomForItsCopyIsABoxAndTheViewKeepsItsBuffer)
{
    const SaveFileDialogFunction old = setSaveFileDialogFunction(chooseSaveAsName);
    gSaveAsName = folder_.file("OTHER.C");
    BoxRecorder boxes;
    {
        // Temporary files are directed to a folder that does not exist, so the copy that Save As
        // needs cannot be made. The block limits this to the one command.
        TemporaryFilesIn missing(folder_.file("no such folder"));
        frame_->SendMessage(WM_COMMAND, 24334);
    }
    // The hook is a global, so it is put back before the checks, which may open windows and pump
    // messages.
    setSaveFileDialogFunction(old);
    expectRunningOn();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    // The failure has to come before the target is touched: no OTHER.C may be left behind.
    EXPECT_EQ(GetFileAttributesA(gSaveAsName.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FailingCommandTest, AFailingGoToIsAnInternalErrorBox)
{
    // A std::runtime_error is none of the program's own exceptions, so it has to end in the
    // general internal error box, whose text names command_guard.
    gDialogFailure = [] { throw std::runtime_error("no dialog"); };
    const DialogSetupHook old = setDialogSetupHook(failingDialog);
    BoxRecorder boxes;
    frame_->SendMessage(WM_COMMAND, 43);
    setDialogSetupHook(old);
    expectRunningOn();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("command_guard"), std::string::npos) << boxes.boxes()[0].text;
}

TEST_F(FailingCommandTest, AFailingFindShowsItsErrorAndEnds)
{
    // Unlike the runtime_error above, xNoMem comes from the program's own exceptions. One box is
    // expected, so the error must not be reported a second time on its way out.
    gDialogFailure = [] { throw xNoMem("test", 1); };
    const DialogSetupHook old = setDialogSetupHook(failingDialog);
    BoxRecorder boxes;
    frame_->SendMessage(WM_COMMAND, 40);
    setDialogSetupHook(old);
    expectRunningOn();
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// ---- Command 80

// The expression the watch dialog was opened with; the dialog is cancelled.
std::string gWatchDialogText;
// Tells a dialog that did not open from one that opened with an empty expression, which the text
// alone cannot do.
int gWatchDialogs = 0;

// Runs as the watch dialog is set up: it reads the expression from control 101 and then cancels,
// so the command returns without waiting for a user and adds no watch.
void readWatchDialog(TDialog& dialog)
{
    ++gWatchDialogs;
    char text[256] = "";
    GetDlgItemTextA(dialog.GetHandle(), 101, text, sizeof text);
    gWatchDialogText = text;
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
}

class AddWatchTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        folder_.addFile("W.C", "int total = count + 1;\r\nreturn total;\r\n");
        frame = openEditor(folder_.file("W.C").c_str());
        // Command 80 is tested as in a debug session, so the frame is made the debug editor and
        // the mode is switched on before the dialog hook goes in.
        gDebugEditor = frame;
        window_->setDebugMode(1);
        gWatchDialogText.clear();
        gWatchDialogs = 0;
        previousHook_ = setDialogSetupHook(readWatchDialog);
    }
    void TearDown() override
    {
        // The hook and the debug editor are released before the base class destroys the windows
        // they refer to.
        setDialogSetupHook(previousHook_);
        gDebugEditor = nullptr;
        FrameTest::TearDown();
    }

    cEditFrame* frame = nullptr;

private:
    DialogSetupHook previousHook_ = nullptr;
};

TEST_F(AddWatchTest, SelectionAcrossLinesTakesTheRestOfTheFirstLine)
{
    frame->editor()->setSelection(0x00000004, 0x00010003);
    frame->SendMessage(WM_COMMAND, 80);
    EXPECT_EQ(gWatchDialogText, "total = count + 1;");
    ASSERT_NE(window_->debugFrame(kWatchWindow), nullptr);
}

TEST_F(AddWatchTest, SelectionOnOneLineAndNoneTakeTheTextOrTheIdentifier)
{
    frame->editor()->setSelection(0x0000000C, 0x00000011);
    frame->SendMessage(WM_COMMAND, 80);
    EXPECT_EQ(gWatchDialogText, "count");
    frame->editor()->setSelection(0x00010009, 0x00010009);
    frame->SendMessage(WM_COMMAND, 80);
    EXPECT_EQ(gWatchDialogText, "total");
}

TEST_F(AddWatchTest, WithoutWatchSupportOnlyTheBoxIsShownAndEditModeDisablesIt)
{
    // The missing support is found when the command runs, before a dialog or a watch window is
    // made.
    gTargetDebugOptions.bits = 0;
    BoxRecorder boxes;
    frame->SendMessage(WM_COMMAND, 80);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "error");
    EXPECT_EQ(gWatchDialogs, 0);
    EXPECT_EQ(window_->debugFrame(kWatchWindow), nullptr);

    frame->editor()->SetFocus();
    // The support bit is still clear here, so the command's enabling follows the debug mode and
    // not what the target can do.
    EXPECT_TRUE(enabled(80));
    window_->setDebugMode(0);
    EXPECT_FALSE(enabled(80));
}

// ---- The main window as the editors' host and the compiler's finder

class EditorHostTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        folder_.addFile("B.C", "int x;\r\nx = 1;\r\n");
        frame = openEditor(folder_.file("B.C").c_str());
        frame->editor()->SetFocus();
        // The target takes breakpoints but no more than it holds: none.
        gTargetDebugOptions = TargetDebugOptions{kBreakpointsSupported, 0, 0};
        gXmemWindowBase = 0xE000;
        // The string table outlasts a test, so it is built just once, and it has to exist before
        // the QnString below is made.
        if (!gStringTable)
            initQnStrings();
        clearBreakpointTable();
        const QnString file(frame->editor()->fileName());
        // Gives the second line, "x = 1;", the code addresses 0x2000 to 0x2008. The spans count
        // lines from 1, while the cursor counts from 0, so 0x00010002 puts it on that same line
        // and the breakpoint commands find code there.
        beginSourceSpans(file, 2, 1, makeAddr24(0, 0x2000));
        markStatementSpan(file, 2, 1, makeAddr24(0, 0x2000));
        closeStatementSpan(2, 7, makeAddr24(0, 0x2008));
        frame->editor()->setCursor(0x00010002);
    }
    void TearDown() override
    {
        // The table and the target's options are globals, so they are reset here for the tests of
        // other fixtures.
        clearBreakpointTable();
        gTargetDebugOptions = TargetDebugOptions();
        FrameTest::TearDown();
    }

    cEditFrame* frame = nullptr;
};

TEST_F(EditorHostTest, BreakpointCommandsFollowTheMainWindowsDebugMode)
{
    EXPECT_FALSE(enabled(67));
    EXPECT_FALSE(enabled(68));
    // The focus, the cursor and the target stay as they were; the debug mode alone turns the two
    // commands on.
    window_->setDebugMode(1);
    EXPECT_TRUE(enabled(67));
    EXPECT_TRUE(enabled(68));
    // No breakpoint is set yet.
    EXPECT_FALSE(enabled(75));
}

TEST_F(EditorHostTest, TogglesStopAndStartPollingAndAFullListIsReported)
{
    // The poll timer runs; its first poll lies far beyond the test.
    TCOptionsType options;
    getTargetOptions(options);
    // The options and gPollTarget are kept so that the end of the test can put them back.
    const TCOptionsType kept = options;
    options.serialPollInterval = 1000000;
    setTargetOptions(options);
    const uint8_t poll = gPollTarget;
    gPollTarget = 1;
    window_->setDebugMode(1);
    window_->startPolling();
    ASSERT_TRUE(window_->isPolling());
    BoxRecorder boxes;
    frame->editor()->SendMessage(WM_COMMAND, 67);
    EXPECT_FALSE(window_->isPolling()) << "a full list leaves the poll stopped";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "error");
    // rfind with position 0 tests only the start of the text, so the box may go on with more
    // words.
    EXPECT_EQ(boxes.boxes()[0].text.rfind("Cannot add any more breakpoints.", 0), 0u);

    // After the refused breakpoint, command 68 is expected to set the poll going again, without
    // adding a breakpoint to the list.
    frame->editor()->SendMessage(WM_COMMAND, 68);
    EXPECT_TRUE(window_->isPolling());
    EXPECT_EQ(targetBreakpointCount(), 0);
    // With no breakpoint set, command 75 must do nothing visible: the box count stays at the one
    // from before.
    frame->editor()->SendMessage(WM_COMMAND, 75);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(window_->debugMode(), 1);
    // The timer is stopped before the long interval is replaced, so no poll can come with the
    // restored one.
    window_->stopPolling();
    gPollTarget = poll;
    setTargetOptions(kept);
}

TEST_F(EditorHostTest, ATargetWithoutBreakpointsIsToldSo)
{
    // This target lacks the support bit, while the fixture's has the bit but room for none, so a
    // different text is expected here. Polling is off because the timer plays no part.
    gTargetDebugOptions.bits = 0;
    const uint8_t poll = gPollTarget;
    gPollTarget = 0;
    window_->setDebugMode(1);
    BoxRecorder boxes;
    frame->editor()->SendMessage(WM_COMMAND, 67);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, resourceText(5164));
    EXPECT_EQ(boxes.boxes()[0].caption, "error");
    gPollTarget = poll;
}

TEST_F(FrameTest, TheCompilerReadsTheOpenEditorsThroughTheMainWindow)
{
    EXPECT_EQ(findActiveEditor(), nullptr);
    EXPECT_EQ(findDebugEditor(), nullptr);
    folder_.addFile("S.C", "int a;\r\nint b;\r\n");
    const std::string path = folder_.file("S.C");
    cEditFrame* frame = openEditor(path.c_str());
    // An open editor is not enough: the file counts as modified only after the typing below.
    EXPECT_FALSE(isModifiedInEditor(path.c_str()));

    type(frame->editor(), "x");
    SourceEditorView* view = findActiveEditor();
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->fileName(), frame->editor()->fileName());
    EXPECT_EQ(view->lineCount(), frame->editor()->lineCount());
    // The caret starts at the beginning of the file, so the typed x stands before "int a;". Each
    // lockLine is paired with an unlockLine.
    EXPECT_STREQ(view->lockLine(0), "xint a;");
    view->unlockLine(0);
    // The lower-case path must find the same editor, while T.C, which is not open, counts as
    // unmodified.
    std::string lower = path;
    CharLowerA(lower.data());
    EXPECT_TRUE(isModifiedInEditor(lower.c_str()));
    EXPECT_FALSE(isModifiedInEditor(folder_.file("T.C").c_str()));

    // An open editor is not yet the debug editor; that one is found only through gDebugEditor.
    EXPECT_EQ(findDebugEditor(), nullptr);
    gDebugEditor = frame;
    ASSERT_NE(findDebugEditor(), nullptr);
    EXPECT_STREQ(findDebugEditor()->lockLine(1), "int b;");
    findDebugEditor()->unlockLine(1);

    // A watch compile reads the execution file's editor; without one open,
    // the debug editor's.
    if (!gStringTable)
        initQnStrings();
    folder_.addFile("U.C", "int u;\r\n");
    cEditFrame* other = openEditor(folder_.file("U.C").c_str());
    window_->executionFile = QnString(other->editor()->fileName());
    ASSERT_NE(findExecutionEditor(), nullptr);
    EXPECT_STREQ(findExecutionEditor()->fileName(), other->editor()->fileName());
    window_->executionFile = QnString(folder_.file("NONE.C").c_str());
    ASSERT_NE(findExecutionEditor(), nullptr);
    EXPECT_STREQ(findExecutionEditor()->fileName(), frame->editor()->fileName());
    // Both references are cleared before the fixture closes the editors, so that closing them does
    // not count as closing the debug editor.
    window_->executionFile = QnString();
    gDebugEditor = nullptr;
}

// ---- Recent files

TEST(RecentFilesTest, TenthFileReusesTheOldestSlotAndAListedFileKeepsItsPlace)
{
    // This test has no fixture to clear the list, so it does so itself at the start and at the
    // end.
    std::memset(gRecentOrder, 0, sizeof gRecentOrder);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(addRecentFile(("F" + std::to_string(i)).c_str()), 0);
    // Each letter names a slot, with the newest file first: F0 went into slot A and F8 into slot
    // I.
    EXPECT_EQ(std::string(gRecentOrder, 9), "IHGFEDCBA");
    // F3 is in slot D, which is at index 5 of "IHGFEDCBA".
    EXPECT_EQ(addRecentFile("f3"), 5);   // any case; not moved
    EXPECT_EQ(std::string(gRecentOrder, 9), "IHGFEDCBA");
    // All nine slots are taken, so F9 replaces the oldest file, F0, in slot A, and that letter
    // moves to the front.
    EXPECT_EQ(addRecentFile("F9"), 0);
    EXPECT_EQ(recentFileCount(), 9);
    EXPECT_EQ(std::string(gRecentOrder, 9), "AIHGFEDCB");
    EXPECT_STREQ(recentFileName(0), "F9");
    EXPECT_STREQ(recentFileName(9), "");
    // Removing the first entry drops F9 and frees slot A, and F8 moves up to index 0.
    removeRecentFile(0);
    EXPECT_EQ(recentFileCount(), 8);
    EXPECT_STREQ(recentFileName(0), "F8");
    // The freed slot is the first one taken again.
    EXPECT_EQ(addRecentFile("NEW"), 0);
    EXPECT_EQ(gRecentOrder[0], 'A');
    std::memset(gRecentOrder, 0, sizeof gRecentOrder);
}

TEST_F(FrameTest, RecentMenuItemsAreNumberedAndAnEmptyListLeavesNoSeparator)
{
    HMENU file = GetSubMenu(bar(), 0);
    // Counted before any file is listed, so that the entries added later can be told from the
    // menu's own items.
    const int plain = GetMenuItemCount(file);
    addRecentFile("C:\\ONE.C");
    addRecentFile("C:\\TWO.C");
    rebuildRecentFilesMenu();
    // Two files and the separator before them make three more items.
    EXPECT_EQ(GetMenuItemCount(file), plain + 3);
    char item[300];
    GetMenuStringA(file, 10, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "&1 C:\\TWO.C");
    GetMenuStringA(file, 11, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "&2 C:\\ONE.C");

    std::memset(gRecentOrder, 0, sizeof gRecentOrder);
    rebuildRecentFilesMenu();
    EXPECT_EQ(GetMenuItemCount(file), plain);
    // With the list empty the separator has to go too, so the last of the menu's own items must be
    // something else.
    EXPECT_FALSE(GetMenuState(file, plain - 1, MF_BYPOSITION) & MF_SEPARATOR);
}

// ---- Menus, keys and switches

TEST_F(FrameTest, AnAcceleratorKeyReachesItsCommand)
{
    // F3 (find next) is handled by no window here, so it ends at the
    // application.
    ::PostMessageA(window_->GetHandle(), WM_KEYDOWN, VK_F3, 0);
    // Accelerators are translated in the message loop, so the key was posted and the loop is run
    // here; a sent WM_KEYDOWN would go straight to the window and miss the table.
    pump();
    EXPECT_EQ(application_->commands, (std::vector<uint32_t>{42}));
}

TEST_F(FrameTest, CheckMarksFollowTheSwitches)
{
    // The switch is a global and is put back once its mark has been checked.
    const uint8_t registers = gShow32BitRegs;
    setShow32BitRegs(frame_, true);
    EXPECT_EQ(gShow32BitRegs, 1);
    // GetMenuState by command also searches the submenus of the bar, so the test need not know
    // which menu holds the item.
    EXPECT_TRUE(GetMenuState(bar(), 145, MF_BYCOMMAND) & MF_CHECKED);
    setShow32BitRegs(frame_, false);
    EXPECT_FALSE(GetMenuState(bar(), 145, MF_BYCOMMAND) & MF_CHECKED);
    setIncludeBiosCheck(frame_, true);
    EXPECT_TRUE(GetMenuState(bar(), 58, MF_BYCOMMAND) & MF_CHECKED);
    gShow32BitRegs = registers;

    // The tool bar goes and comes back on top with its mark.
    setToolBarShown(frame_, false);
    EXPECT_FALSE(frame_->toolBar()->IsWindowVisible());
    EXPECT_EQ(gToolBarOn, 0);
    EXPECT_FALSE(GetMenuState(bar(), 124, MF_BYCOMMAND) & MF_CHECKED);
    setToolBarShown(frame_, true);
    EXPECT_TRUE(frame_->toolBar()->IsWindowVisible());
    EXPECT_TRUE(GetMenuState(bar(), 124, MF_BYCOMMAND) & MF_CHECKED);
    // The MDI client must begin exactly where the tool bar ends, so the layout was done again when
    // the bar came back.
    EXPECT_EQ(window_->GetWindowRect().top, frame_->toolBar()->GetWindowRect().bottom);
}

// ---- Online documents

TEST(BrowserPathTest, FromTheDriveLetterToTheProgramsExtension)
{
    // The result starts at the drive letter, so an opening quote falls away, and it ends after
    // .exe in either case, without the arguments. Another extension such as .cmd is cut off, and a
    // command without a drive letter or without a dot gives an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"\"C:\\Program Files\\Web\\web.exe\" -url \"%1\"", "C:\\Program Files\\Web\\web.exe"},
        {"c:\\web\\WEB.EXE %1", "c:\\web\\WEB.EXE"},
        {"C:\\tools\\browse.cmd", "C:\\tools\\browse"},
        {"browser.exe %1", ""},
        {"C:\\nodot\\browser", ""},
        {"", ""},
    };
    for (const auto& [command, program] : cases)
        EXPECT_EQ(browserProgramOf(command), program) << command;
}

// The test prefix's own registration of the web browser is replaced for the
// test and put back afterwards. The stand-in browser runs from a folder of
// the test's own, where it writes what it was given.
class OnlineDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegCreateKeyExA(HKEY_CLASSES_ROOT, kCommandKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        ASSERT_NE(key_, nullptr);
        char old[1024] = "";
        DWORD size = sizeof old;
        // Remembers whether a default value existed at all, so that TearDown can delete the value
        // instead of writing an empty one.
        hadValue_ = RegQueryValueExA(key_, "", nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) ==
                    ERROR_SUCCESS;
        previous_ = old;
        // The recorder runs from a copy, so the text file it writes beside itself lands in this
        // test's folder.
        browserFolder_.copyIn(testProgramDir() + "arg_recorder.exe", "arg_recorder.exe");
        command_ = browserFolder_.file("arg_recorder.exe") + " \"%1\"";
        output_ = browserFolder_.file("arg_recorder.txt");
    }
    void TearDown() override
    {
        // A value that was there is written back; one that was not is removed, so the registration
        // ends as it began.
        if (hadValue_)
            setCommand(previous_);
        else
            RegDeleteValueA(key_, "");
        RegCloseKey(key_);
        DeleteFileA(output_.c_str());
    }
    void setCommand(const std::string& command)
    {
        // The handle opened in SetUp is used throughout, and the size includes the terminating
        // null, as REG_SZ requires.
        RegSetValueExA(key_, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1));
    }

    static constexpr const char* kCommandKey = "http\\shell\\open\\command";
    HKEY key_ = nullptr;
    bool hadValue_ = false;
    std::string previous_;
    TempFolder browserFolder_;
    std::string command_;
    std::string output_;
    SettingsScope settings_;
    EnglishTexts english_;
};

TEST_F(OnlineDocumentTest, FailuresShowOneBox)
{
    BoxRecorder boxes;
    // This command has no drive letter, so browserProgramOf gets no program from it. The working
    // command is put back before the second call, whose failure therefore comes from the document
    // argument.
    setCommand("browser %1");
    openOnlineDocument("Manual", "http://docs.example/manual.pdf");
    setCommand(command_);
    openOnlineDocument("Manual", "");
    ASSERT_EQ(boxes.boxes().size(), 2u);
    // Two different causes must give the same text and caption, one box for each call.
    for (const RecordedBox& box : boxes.boxes()) {
        EXPECT_EQ(box.text, resourceText(4004));
        EXPECT_EQ(box.caption, "Online Documents");
    }
}

// A document of the installation that is not there is named in a box; the
// browser is not started on nothing.
TEST_F(OnlineDocumentTest, AMissingInstalledDocumentIsNamed)
{
    BoxRecorder boxes;
    setCommand(command_);
    openOnlineDocument("Manual", "docs\\no_such_document.htm");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("docs\\no_such_document.htm"), std::string::npos) << boxes.boxes()[0].text;
    EXPECT_EQ(boxes.boxes()[0].caption, "Online Documents");
    EXPECT_TRUE(fileBytes(output_).empty());
}

TEST_F(OnlineDocumentTest, TheRegisteredBrowserRunsWithTheSettingsValue)
{
    BoxRecorder boxes;
    setCommand(command_);
    // The value in the settings takes precedence over the address passed in, so "unused" must not
    // reach the browser.
    settings_.setText(kPersonalitySection, "Manual", "http://docs.example/manual.html");
    openOnlineDocument("Manual", "unused");
    EXPECT_TRUE(boxes.boxes().empty());
    std::string recorded;
    // The browser is a process of its own and openOnlineDocument does not wait for its output, so
    // the file is looked for up to 200 times, 50 ms apart, or about 10 seconds.
    for (int tries = 0; tries < 200 && recorded.empty(); ++tries) {
        Sleep(50);
        recorded = fileBytes(output_);
    }
    EXPECT_EQ(recorded, "http://docs.example/manual.html");
}

} // namespace
