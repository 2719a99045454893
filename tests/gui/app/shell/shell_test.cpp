// The shell: main frame and menus, status bar, busy box, command handler and
// the main window's close check.
#include "compcore/base/exceptions.h"
#include "compcore/base/target_cpu.h"
#include "compcore/driver/image_download.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/target_options_store.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/debugwin/vrxcdlg.h"
#include "gui/textstore/buffer_notice.h"
#include "platform/owl/module.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "platform/services/status_text.h"
#include "tests/gui/app/registry_test_support.h"
#include "tests/gui/app/shell_fixture.h"
#include "tests/support/box_recorder.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A link connection that counts what the shell asks of it: the aborts of a
// running request and the closes. It is current from its making until a
// close goes through.
class CountingLink : public TConnection {
public:
    // Registers the object in gCurrentConnection as it is made, so a test needs no more than a
    // local CountingLink for the shell code to find it. A second one made meanwhile would take
    // over the pointer.
    CountingLink() : TConnection(nullptr, LinkMedium::tcp) { gCurrentConnection = this; }
    // Takes the pointer back only while it still names this object. A close that went through may
    // have cleared it already, and a link made later must not lose its place.
    ~CountingLink() override
    {
        if (gCurrentConnection == this)
            gCurrentConnection = nullptr;
    }
    void abort() override { ++aborts; }
    // Just counts: gCurrentConnection is not touched here, so whether the link still counts as
    // current or open is decided by the code that calls close().
    void close() override { ++closes; }
    void setMode(int mode) override { mode_ = mode; }
    std::size_t rawWrite(const std::uint8_t*, std::size_t) override { return 0; }
    std::size_t rawRead(std::uint8_t*, std::size_t) override { return 0; }
    bool isOpen() const override { return true; }
    void setRetries(std::int32_t) override {}
    std::int32_t getRetries() const override { return 0; }
    std::int32_t getTimeout() const override { return 0; }
    void setTimeout(std::int32_t) override {}
    // Reports every byte as written although nothing is sent, so a caller sees a complete write.
    // The raw calls and readBlock report 0 instead, meaning that nothing moved.
    std::size_t writeBytes(const std::uint8_t*, std::size_t count) override { return count; }
    void waitForData() override {}
    std::size_t readBlock() override { return 0; }

    int aborts = 0;
    int closes = 0;
};

// A request is running on the link for the life of this object.
class RunningRequest {
public:
    // gLinkBusy is a counter, so objects of this type may overlap. The destructor takes the count
    // back even when a test leaves early on a failed ASSERT or an exception.
    RunningRequest() { ++gLinkBusy; }
    ~RunningRequest() { --gLinkBusy; }
    // A copy would lower gLinkBusy in its destructor without having raised it, so copying is ruled
    // out.
    RunningRequest(const RunningRequest&) = delete;
    RunningRequest& operator=(const RunningRequest&) = delete;
};

// ---- Frame and menus

TEST_F(ShellTest, FullMenuHasTheWindowPopupAtSixAndEveryCommand)
{
    ASSERT_NE(bar(), nullptr);
    // The reduced-mode test expects this same count: reducing the menus removes commands inside
    // the pop-ups and leaves the bar's own items alone.
    EXPECT_EQ(GetMenuItemCount(bar()), gMainMenuItemCount + 1);
    char caption[64];
    GetMenuStringA(bar(), 6, caption, sizeof caption, MF_BYPOSITION);
    EXPECT_EQ(std::string(caption), resourceText(17));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(bar(), 6), 0), 24361u);
    for (uint32_t command : {68u, 69u, 85u, 84u, 91u, 86u, 94u, 95u})
        EXPECT_TRUE(inMenu(command)) << command;
}

class ReducedModeTest : public ShellTest {
protected:
    // GoogleTest runs SetUp after the constructors, so the value is in place before the fixture's
    // SetUp starts. Setting it in the test body would come after SetUp.
    ReducedModeTest() { mode_ = 1; }
};

TEST_F(ReducedModeTest, TheElevenCommandsAndThreeSeparatorsAreGone)
{
    for (uint32_t command : kReducedModeCommands)
        EXPECT_FALSE(inMenu(command)) << command;
    // No pop-up keeps two separators in a row or one at either end.
    for (int popupIndex = 0; popupIndex < GetMenuItemCount(bar()); ++popupIndex) {
        HMENU popup = GetSubMenu(bar(), popupIndex);
        // GetMenuItemCount gives -1 for a bar item that has no pop-up, so both the loop and the
        // check after it pass over such an item.
        int count = GetMenuItemCount(popup);
        // Starting with true makes a separator at the very top count as the second in a row. For
        // the items separator, A, the check already fails at item 0.
        bool lastWasSeparator = true;
        for (int i = 0; i < count; ++i) {
            // A separator has the id 0. An item that opens a submenu is no separator either, so
            // the submenu is asked for as well.
            bool separator = GetMenuItemID(popup, i) == 0 && !GetSubMenu(popup, i);
            EXPECT_FALSE(separator && lastWasSeparator) << "pop-up " << popupIndex << " item " << i;
            lastWasSeparator = separator;
        }
        // An empty pop-up never enters the loop and would still hold the starting value true,
        // which would read as a separator at the end.
        if (count > 0) {
            EXPECT_FALSE(lastWasSeparator) << "pop-up " << popupIndex;
        }
    }
    EXPECT_EQ(GetMenuItemCount(bar()), gMainMenuItemCount + 1);
}

class NoToolBarTest : public ShellTest {
protected:
    // Set in the constructor so that it comes before SetUp, as with the reduced mode.
    NoToolBarTest() { toolBarOn_ = 0; }
};

TEST_F(NoToolBarTest, StartsWithoutToolBarAndShowingItPutsItOnTop)
{
    EXPECT_FALSE(frame_->toolBar()->IsWindowVisible());
    // Taken before the bar appears, in screen coordinates, so the shift of the client window can
    // be measured against the bar's height below.
    TRect clientBefore = window_->GetWindowRect();
    frame_->showToolBar(true);
    EXPECT_TRUE(frame_->toolBar()->IsWindowVisible());
    TRect bar = frame_->toolBar()->GetWindowRect();
    TRect client = window_->GetWindowRect();
    EXPECT_EQ(client.top, bar.bottom);
    // The client must move down by exactly the bar's height. With a bar 28 pixels high, a client
    // top of 100 becomes 128.
    EXPECT_EQ(client.top - clientBefore.top, bar.bottom - bar.top);
    // Shown again: still one bar's height, not two.
    frame_->showToolBar(true);
    EXPECT_EQ(window_->GetWindowRect().top, client.top);
}

TEST_F(ShellTest, ToolBarButtonsAreTheListedCommands)
{
    std::vector<uint32_t> ids;
    for (const auto& gadget : frame_->toolBar()->Gadgets())
        ids.push_back(gadget->GetId());
    // The order counts as well as the set. The zeros are gadgets without a command; the tip test
    // further down skips them when it counts buttons.
    const std::vector<uint32_t> expected = {24331, 24332, 24333, 0, 24337, 24340, 0, 31, 32, 33, 0, 40,
                                            41,    42,    0,     30, 1250, 0,     106, 107, 108, 0, 120};
    EXPECT_EQ(ids, expected);
}

// ---- Status bar

TEST_F(ShellTest, MenuItemsShowTheirHintAndToolBarButtonsTheirTip)
{
    // Copies the text into a std::string, so that the comparisons look at characters and not at
    // pointers.
    const auto messagePane = [] { return std::string(gStatusBar->pane(cStatBar::Message).text()); };
    gStatusBar->setMessage("before");
    // The messages follow the order Windows uses: entering the menu loop, one WM_MENUSELECT for
    // each highlighted item, then leaving the loop. What the pane showed at the start is what has
    // to come back.
    frame_->SendMessage(WM_ENTERMENULOOP, FALSE, 0);
    // The low word of wParam carries the command and the high word the flags, so this highlights
    // command 61.
    frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(61, MF_STRING), reinterpret_cast<LPARAM>(bar()));
    EXPECT_EQ(messagePane(), "Run the program from where it stands (F9)");
    // With MF_POPUP the low word is the position of the pop-up on the bar and not a command.
    // Looking up a hint for command 2 here would be wrong; the pane goes back to its earlier text.
    frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(2, MF_POPUP), reinterpret_cast<LPARAM>(bar()));
    EXPECT_EQ(messagePane(), "before") << "a pop-up has no hint";
    // Leaves a hint standing in the pane, so that closing the menu has something to undo.
    frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(1250, MF_STRING), reinterpret_cast<LPARAM>(bar()));
    frame_->SendMessage(WM_EXITMENULOOP, FALSE, 0);
    EXPECT_EQ(messagePane(), "before") << "the closed menu gives the pane its text back";

    // A message written while the menu is open (the program ended) is the
    // one the closed menu leaves, whether a hint came after it or not.
    for (bool hintAfter : {false, true}) {
        SCOPED_TRACE(hintAfter);
        gStatusBar->setMessage("before");
        frame_->SendMessage(WM_ENTERMENULOOP, FALSE, 0);
        frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(61, MF_STRING), reinterpret_cast<LPARAM>(bar()));
        // Arrives between entering and leaving the menu loop, so it must replace the text that is
        // kept for the way back. Otherwise the closed menu would bring "before" back over the
        // news.
        gStatusBar->setMessage("The program ended with exit code 0.");
        if (hintAfter) {
            // The hint covers the new message and the pop-up after it uncovers the pane again.
            // That shows the kept text has changed already while the menu is open, not just when
            // it closes.
            frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(1250, MF_STRING), reinterpret_cast<LPARAM>(bar()));
            frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(2, MF_POPUP), reinterpret_cast<LPARAM>(bar()));
            EXPECT_EQ(messagePane(), "The program ended with exit code 0.") << "a pop-up shows the new message";
        }
        frame_->SendMessage(WM_EXITMENULOOP, FALSE, 0);
        EXPECT_EQ(messagePane(), "The program ended with exit code 0.");
    }

    // Every button has a tool with a tip, the text its command's hint.
    TControlBar* tools = frame_->toolBar();
    const HWND tips = tools->ToolTips();
    ASSERT_NE(tips, nullptr);
    int buttons = 0;
    for (const auto& gadget : tools->Gadgets()) {
        if (!gadget->GetId())
            continue;
        ++buttons;
        // Asks the tool bar for the text the way a tooltip control does, with the command as
        // idFrom. The structure starts zeroed, so a non-null lpszText afterwards was put there by
        // the handler.
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = tips;
        info.hdr.idFrom = gadget->GetId();
        info.hdr.code = TTN_GETDISPINFOA;
        tools->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        // Ends the test here on a null pointer, because the std::string built from it in the next
        // check would be undefined behaviour.
        ASSERT_NE(info.lpszText, nullptr);
        EXPECT_FALSE(std::string(info.lpszText).empty()) << "button " << gadget->GetId();
        if (gadget->GetId() == 1250) {
            EXPECT_EQ(std::string(info.lpszText), "Compile the program, load it onto the target and stop at main (F5)");
        }
    }
    // The tooltip control holds as many tools as there are buttons, so no button lacks one and the
    // gaps between them have none.
    EXPECT_EQ(::SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), buttons);
}

TEST_F(ShellTest, PanesChangeOnlyOnceTheBarIsEnabled)
{
    // While the bar is disabled, the two texts must leave their panes empty.
    gStatusBar->setEnabled(false);
    gStatusBar->setMessage("early");
    gStatusBar->setModeText(0);
    EXPECT_STREQ(gStatusBar->pane(cStatBar::Message).text(), "");
    EXPECT_STREQ(gStatusBar->pane(cStatBar::Mode).text(), "");
    gStatusBar->setEnabled(true);
    gStatusBar->setMessage("late");
    EXPECT_STREQ(gStatusBar->pane(cStatBar::Message).text(), "late");
}

// Every text a pane is given shows whole: it is kept as given and fits
// inside the pane's frame (the text starts 8 pixels in, the frame ends 3
// pixels before the right edge).
TEST_F(ShellTest, EveryPaneTextShowsWhole)
{
    // The setter is stored and not run while the table is built. Several rows write to the same
    // pane, so each has to run right before its own text is read and measured.
    struct Row {
        cStatBar::Pane pane;
        std::function<void()> set;
        std::string expected;
    };
    char line[64];
    std::snprintf(line, sizeof line, resourceText(723).c_str(), 32767);
    char column[64];
    std::snprintf(column, sizeof column, resourceText(722).c_str(), 65535);
    const std::string project = "a_project_with_a_long_name.vrp";
    // The priority rows switch the global CPU flag, so it is put back after the loop. The loop
    // uses EXPECT checks, which do not leave the test early.
    const int savedCpu = gTargetCpuFlag;
    const std::vector<Row> rows = {
        {cStatBar::Mode, [] { gStatusBar->setModeText(0); }, resourceText(721)},
        {cStatBar::Mode, [] { gStatusBar->setModeText(1); }, resourceText(724)},
        {cStatBar::Mode, [] { gStatusBar->setModeText(2); }, resourceText(735)},
        {cStatBar::Mode, [] { gStatusBar->setModeText(3); }, resourceText(736)},
        {cStatBar::Mode, [] { gStatusBar->setModeText(4); }, resourceText(4033)},
        {cStatBar::Insert, [] { gStatusBar->setInsertMode(true); }, resourceText(717)},
        {cStatBar::Insert, [] { gStatusBar->setInsertMode(false); }, resourceText(718)},
        {cStatBar::Modified, [] { gStatusBar->setModified(true); }, resourceText(719)},
        {cStatBar::Line, [] { gStatusBar->setCaretPosition(0x7FFF0001); }, line},
        {cStatBar::Column, [] { gStatusBar->setCaretPosition(0x0001FFFF); }, column},
        {cStatBar::Priority, [] { gTargetCpuFlag = 0; gStatusBar->setInterruptPriority(1); }, resourceText(720)},
        {cStatBar::Priority, [] { gTargetCpuFlag = 0; gStatusBar->setInterruptPriority(0); }, resourceText(740)},
        {cStatBar::Priority, [] { gTargetCpuFlag = 1; gStatusBar->setInterruptPriority(0xFF); }, "IP=ff"},
        {cStatBar::Project, [&] { gStatusBar->setProjectName(project.c_str()); }, project},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        row.set();
        const cStatItem& pane = gStatusBar->pane(row.pane);
        EXPECT_EQ(std::string(pane.text()), row.expected);
        HDC dc = GetDC(pane.GetHandle());
        SIZE extent{};
        GetTextExtentPoint32A(dc, row.expected.c_str(), static_cast<int>(row.expected.size()), &extent);
        ReleaseDC(pane.GetHandle(), dc);
        RECT client{};
        GetClientRect(pane.GetHandle(), &client);
        // A text 60 pixels wide needs a client width of at least 8 + 60 + 3 = 71.
        EXPECT_LE(8 + extent.cx + 3, client.right) << "pane " << row.pane;
        // Panes before Message have a neighbour at the next enum value, and the two must not
        // overlap after the text has changed. GetWindowRect gives both in screen coordinates, so
        // the edges compare directly.
        if (row.pane < cStatBar::Message) {
            RECT next{};
            GetWindowRect(gStatusBar->pane(static_cast<cStatBar::Pane>(row.pane + 1)).GetHandle(), &next);
            RECT placed{};
            GetWindowRect(pane.GetHandle(), &placed);
            EXPECT_LE(placed.right, next.left) << "the pane to its right moved along";
        }
    }
    gTargetCpuFlag = savedCpu;
    gStatusBar->setProjectName("");
}

TEST_F(ShellTest, InterruptPriorityTextsOnBothCpus)
{
    struct Row {
        int cpu;
        int32_t value;
        std::string expected;
    };
    // On CPU 1 the low byte shows in hex, so 0x1AB gives ab. On CPU 0 the rows tell zero from
    // nonzero. The value -1 empties the pane on both.
    const Row rows[] = {
        {1, 0x1AB, "IP=ab"}, {1, -1, ""}, {0, 5, resourceText(720)}, {0, 0, resourceText(740)}, {0, -1, ""},
    };
    int savedCpu = gTargetCpuFlag;
    for (const Row& row : rows) {
        // The value is 0xFF, written while the CPU flag of the row before is still set. It makes
        // sure the pane does not hold the expected text already: for the row with CPU 1 and -1 it
        // shows "IP=ff" first, so the empty text must come from the call being tested.
        gStatusBar->setInterruptPriority(0x1FF & ~0x100);   // something else first
        gTargetCpuFlag = row.cpu;
        gStatusBar->setInterruptPriority(row.value);
        EXPECT_EQ(gStatusBar->pane(cStatBar::Priority).text(), row.expected) << row.cpu << " " << row.value;
    }
    gTargetCpuFlag = savedCpu;
}

TEST_F(ShellTest, LongMessageIsCutTo239AndNarrowBarKeepsTheMessageWidth)
{
    std::string text(300, 'x');
    // Of the 300 characters given, the pane keeps the first 239; the rest is dropped without an
    // error.
    gStatusBar->setMessage(text.c_str());
    EXPECT_EQ(std::string(gStatusBar->pane(cStatBar::Message).text()).size(), 239u);

    int widthBefore = gStatusBar->paneWidth(cStatBar::Message);
    // The message pane must have real room before the bar shrinks, or an unchanged width
    // afterwards would prove little.
    ASSERT_GT(widthBefore, 1);
    // Narrower than the fixed panes even with the project pane given way.
    gStatusBar->MoveWindow(TRect(0, 0, gStatusBar->paneX(cStatBar::Message) / 2, 30));
    // If the message pane starts at 500, the bar is now 250 wide and less than nothing is left for
    // the message. The pane keeps its earlier width instead of taking a negative one.
    EXPECT_EQ(gStatusBar->paneWidth(cStatBar::Message), widthBefore);
}

// Whether the pane shows the text whole, as drawn alone in its font.
::testing::AssertionResult showsWhole(const cStatItem& pane, const std::string& text)
{
    // paneTextCut gives an empty string when nothing is cut and otherwise a description, which is
    // passed on as the failure text.
    const std::string cut = paneTextCut(pane.GetHandle(), text);
    if (cut.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << cut;
}

// The width a pane's text needs to be drawn whole: the pane's left inset,
// the text in the pane's own font and the sunken frame's right inset.
int paneNeeds(const cStatItem& pane, const std::string& text)
{
    HDC dc = GetDC(pane.GetHandle());
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ReleaseDC(pane.GetHandle(), dc);
    // A text 40 pixels wide needs 8 + 40 + 3 = 51 pixels.
    return 8 + static_cast<int>(extent.cx) + 3;
}

// Every pane's text at every width: on the main window's widths at 1280,
// 1024 and 800 pixel wide screens (the first start's and a maximised one),
// with no project name, a short one and a long one, the other panes as a
// stop leaves them on either CPU, and in the message pane a run's end
// notice with any exit code or the read-only hint: every pane lies on the
// bar left to right, and the message is drawn whole. At 1024 and wider every
// fixed pane's text is whole too; at 800 the fixed panes give way (as the
// project pane does) only where their texts, the message and a project pane
// of eight characters do not fit together. A name is shown whole where that
// leaves the room.
TEST_F(ShellTest, EveryPanesTextAtEveryWidthAndTheMessageAlwaysWhole)
{
    std::vector<std::string> messages;
    // The codes differ in sign and number of digits, from one digit to a sign and five digits, so
    // the notice is tried at several lengths.
    for (const int code : {0, 10, -1, 255, -32768}) {
        char ended[80];
        std::snprintf(ended, sizeof ended, resourceText(4034).c_str(), code);
        messages.emplace_back(ended);
    }
    // The list is complete from here on. The picture index further down is worked out from an
    // element's address, so the vector must not grow inside the loops.
    messages.push_back(resourceText(5176));
    const std::string longName = "a_project_with_a_rather_long_name_for_its_pane.vrp";
    // The frame's left and right borders together. neededWidth is asked of the status bar, so this
    // is added to turn it into a width for the whole main window.
    const int borders = 2 * (GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXEDGE));
    const int savedCpu = gTargetCpuFlag;
    for (const SIZE screen : {SIZE{1280, 1024}, SIZE{1024, 768}, SIZE{800, 600}}) {
        const RECT workArea{0, 0, screen.cx, screen.cy};
        const int firstStart = firstStartFrameRect(gStatusBar->neededWidth() + borders, workArea).Width();
        std::vector<int> frameWidths{static_cast<int>(screen.cx)};
        // On a screen where the first start already takes the full width, the two cases are the
        // same and one pass is enough.
        if (firstStart != screen.cx)
            frameWidths.push_back(firstStart);
        for (const int frameWidth : frameWidths) {
            frame_->MoveWindow(TRect(0, 0, frameWidth, 500), true);
            // Lets the messages that follow the move be handled, so that the panes are laid out
            // for the new width before anything is measured.
            pump();
            RECT bar{};
            GetClientRect(gStatusBar->GetHandle(), &bar);
            // Turns the client rectangle into screen coordinates; a null target window means the
            // desktop. The pane rectangles below come from GetWindowRect and are in screen
            // coordinates too.
            MapWindowPoints(gStatusBar->GetHandle(), nullptr, reinterpret_cast<POINT*>(&bar), 2);
            for (const int cpu : {0, 1}) {
                gTargetCpuFlag = cpu;
                gStatusBar->setCaretPosition((1234 << 16) | 56);
                gStatusBar->setModified(false);
                gStatusBar->setInsertMode(false);
                gStatusBar->setModeText(4);
                gStatusBar->setInterruptPriority(cpu == 1 ? 1 : 0xFF);
                for (const std::string& name : {std::string(), std::string("road.vrp"), longName}) {
                    for (const std::string& message : messages) {
                        SCOPED_TRACE("main window " + std::to_string(frameWidth) + " wide, cpu " +
                                     std::to_string(cpu) + ", project '" + name + "', message '" + message + "'");
                        gStatusBar->setProjectName(name.c_str());
                        gStatusBar->setMessage(message.c_str());
                        pump();
                        // Holds the right edge of the pane before, starting at the bar's left
                        // edge. A pane may begin there or further right, so gaps are allowed and
                        // overlaps are not.
                        LONG left = bar.left;
                        int fixedNeeds = 0;
                        int fixedWidth = 0;
                        for (int which = 0; which < cStatBar::kPaneCount; ++which) {
                            const cStatItem& pane = gStatusBar->pane(static_cast<cStatBar::Pane>(which));
                            RECT placed{};
                            GetWindowRect(pane.GetHandle(), &placed);
                            EXPECT_GE(placed.left, left) << "pane " << which << " over the one left of it";
                            EXPECT_LE(placed.right, bar.right) << "pane " << which << " off the bar";
                            left = placed.right;
                            // The project and message panes share whatever the others leave, so
                            // they stay out of both sums. fixedNeeds is what the other panes'
                            // texts require, fixedWidth what those panes really occupy; the two
                            // differ when panes have given way or have room to spare.
                            if (which != cStatBar::Project && which != cStatBar::Message) {
                                fixedNeeds += paneNeeds(pane, pane.text());
                                fixedWidth += placed.right - placed.left;
                            }
                        }
                        const cStatItem& messagePane = gStatusBar->pane(cStatBar::Message);
                        EXPECT_TRUE(showsWhole(messagePane, message)) << "the message is cut";
                        const int barWidth = bar.right - bar.left;
                        const int messageNeeds = paneNeeds(messagePane, message);
                        const cStatItem& project = gStatusBar->pane(cStatBar::Project);
                        // The narrowest project pane the bar must leave, measured with eight
                        // digits. If they are 56 pixels wide, this is 8 + 56 + 3 + 5 = 72.
                        const int leastProject = paneNeeds(project, "12345678") + 5;
                        // From 1024 on the fixed texts must be whole without condition. Below
                        // that, they must be whole only if everything fits: needs of 400, 250 and
                        // 72 add up to 722, so a bar 790 wide is checked and one 700 wide is not.
                        if (frameWidth >= 1024 || fixedNeeds + messageNeeds + leastProject <= barWidth) {
                            for (int which = cStatBar::Line; which < cStatBar::Message; ++which) {
                                const cStatItem& pane = gStatusBar->pane(static_cast<cStatBar::Pane>(which));
                                EXPECT_TRUE(showsWhole(pane, pane.text())) << "pane " << which << " is cut";
                            }
                        }
                        RECT projectRect{};
                        GetClientRect(project.GetHandle(), &projectRect);
                        const int projectNeeds = paneNeeds(project, name);
                        // Uses the real widths of the fixed panes, not their needs, because those
                        // decide the room left for the name. An empty name still needs the 11
                        // pixels of the insets.
                        if (fixedWidth + projectNeeds + messageNeeds <= barWidth) {
                            EXPECT_GE(projectRect.right, projectNeeds) << "the name is cut with room to spare";
                        }
                        // With VIREON_STATUS_BAR_PICTURES naming a folder, a
                        // picture of the bar in each case there, to look at.
                        if (const char* pictures = std::getenv("VIREON_STATUS_BAR_PICTURES"); pictures && *pictures) {
                            const char* kind = name.empty() ? "none" : name == longName ? "long" : "short";
                            // The loop variable is a reference into the vector, so the distance
                            // from the first element is its index. The number keeps the file names
                            // of the different messages apart.
                            const std::size_t index = &message - messages.data();
                            WindowCapture(gStatusBar->GetHandle(), true)
                                .save(std::string(pictures) + "\\status_bar_" + std::to_string(frameWidth) + "_cpu" +
                                      std::to_string(cpu) + "_" + kind + "_" + std::to_string(index) + ".bmp");
                        }
                    }
                }
            }
        }
    }
    // The flag and the project name are shared with other tests, so both are put back.
    gTargetCpuFlag = savedCpu;
    gStatusBar->setProjectName("");
}

TEST_F(ShellTest, MainWindowNoticesReachTheCaretModifiedAndInsertPanes)
{
    window_->SendMessage(WM_CARETPOS, 1, (12 << 16) | 5);
    char line[40];
    std::snprintf(line, sizeof line, resourceText(723).c_str(), 12);
    char column[40];
    std::snprintf(column, sizeof column, resourceText(722).c_str(), 5);
    EXPECT_EQ(std::string(gStatusBar->pane(cStatBar::Line).text()), line);
    EXPECT_EQ(std::string(gStatusBar->pane(cStatBar::Column).text()), column);
    window_->SendMessage(WM_CARETPOS, 0, 0);
    EXPECT_STREQ(gStatusBar->pane(cStatBar::Line).text(), "");
    EXPECT_STREQ(gStatusBar->pane(cStatBar::Column).text(), "");

    window_->SendMessage(WM_BUFFERMODIFIED, 1, 0);
    EXPECT_EQ(gStatusBar->pane(cStatBar::Modified).text(), resourceText(719));
    window_->SendMessage(WM_INSERTMODE, 0, 0);
    EXPECT_EQ(gStatusBar->pane(cStatBar::Insert).text(), resourceText(718));
}

TEST_F(ShellTest, PaneFrameIsShadowAboveLeftAndHighlightBelowRight)
{
    // The pane is given a text before the picture is taken. The pixels read below avoid it: the
    // text starts 8 pixels in, and every pixel lies further left or on the right-hand frame line.
    gStatusBar->setModeText(0);
    const cStatItem& pane = gStatusBar->pane(cStatBar::Mode);
    WindowCapture picture(pane.GetHandle());
    TRect r = pane.GetClientRect();
    int midY = (r.top + r.bottom) / 2;
    EXPECT_EQ(picture.pixel(r.left + 2, midY), GetSysColor(COLOR_BTNSHADOW)) << picture.keepForInspection("pane");
    // The right edge of the rectangle is exclusive, so the last pixel column is right - 1 and
    // right - 3 lies two columns further in, mirroring left + 2 on the other side. The same holds
    // for the bottom.
    EXPECT_EQ(picture.pixel(r.right - 3, midY), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(picture.pixel(r.left + 5, r.top + 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(picture.pixel(r.left + 5, r.bottom - 3), GetSysColor(COLOR_BTNHIGHLIGHT));
    // Just outside the frame line the pane shows the plain button face, so the frame is set in
    // from the edge.
    EXPECT_EQ(picture.pixel(r.left + 1, midY), GetSysColor(COLOR_BTNFACE));
}

TEST_F(ShellTest, ConnectionTextAndStatusTextGoToTheMessagePane)
{
    TCOptionsType options;
    options.comPort = 1;
    options.biosBaud = 115200;
    // showConnectionStatus takes no arguments and works from the stored options. A change to the
    // local copy has no effect until it is stored, which is why each case stores before it shows.
    setTargetOptions(options);
    showConnectionStatus();
    EXPECT_STREQ(gStatusBar->pane(cStatBar::Message).text(), "COM1: 115200");
    // The COM port and its speed stay filled in, so the second text also proves that useTcp
    // decides which pair is shown.
    options.useTcp = 1;
    copyTextField(options.netAddress, "10.0.0.2", sizeof options.netAddress);
    options.tcpPort = 4244;
    setTargetOptions(options);
    showConnectionStatus();
    EXPECT_STREQ(gStatusBar->pane(cStatBar::Message).text(), "10.0.0.2: 4244");
    // Puts default options back into the shared store, so the address and port set here do not
    // reach other tests.
    setTargetOptions(TCOptionsType());

    // Returns the sink that was in use, which goes back in at the end so later status texts do not
    // land in this fixture's pane.
    StatusTextSink old = installStatusPane();
    showStatusText("Reading the board");
    EXPECT_STREQ(gStatusBar->pane(cStatBar::Message).text(), "Reading the board");
    setStatusTextSink(old);
}

// ---- Busy box

TEST_F(ShellTest, BusyBoxShowsTheFirstLineAndOnlyTheLatestLine)
{
    openBusyBox(0, "Caption", "F");
    ASSERT_NE(gBusyBox.box(), nullptr);
    EXPECT_EQ(gBusyBoxOpen, 1);
    // The main window is disabled as long as the box stands, so the user cannot start a second
    // command meanwhile.
    EXPECT_FALSE(window_->IsWindowEnabled());
    addBusyLine("A");
    addBusyLine("B");
    // The first line F stays on top while B takes the place of A.
    EXPECT_EQ(gBusyBox.box()->text(), "F\nB");
    // A second open keeps the box and its caption; the new first line shows
    // from the next line on.
    openBusyBox(1, "Other", "");
    EXPECT_EQ(gBusyBox.box()->GetCaption(), "Caption");
    addBusyLine("C");
    // With an empty first line the latest line stands alone, with no line break in front of it.
    EXPECT_EQ(gBusyBox.box()->text(), "C");
    setBusyBoxCaption("Renamed");
    EXPECT_EQ(gBusyBox.box()->GetCaption(), "Renamed");
    // One close is enough after two opens: gBusyBoxOpen works as a flag here and does not count
    // nested opens.
    closeBusyBox();
    EXPECT_EQ(gBusyBox.box(), nullptr);
    EXPECT_EQ(gBusyBoxOpen, 0);
    EXPECT_TRUE(window_->IsWindowEnabled());
}

TEST_F(ShellTest, DestroyedBoxIsACancelAtTheNextPoll)
{
    openBusyBox(1, "Busy", "");
    ASSERT_NE(gBusyBox.box(), nullptr);
    HWND cancel = GetDlgItem(gBusyBox.box()->GetHandle(), IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    char text[64];
    GetWindowTextA(cancel, text, sizeof text);
    EXPECT_EQ(std::string(text), resourceText(738));

    // Declared before the running request and so destroyed after it: the busy count is back down
    // before the link goes.
    CountingLink link;
    RunningRequest running;
    ::SendMessageA(gBusyBox.box()->GetHandle(), WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(cancel));
    try {
        // Pressing Cancel does not throw by itself. The cancel comes out here, at the next poll,
        // as an xUserCancel that unwinds the running operation.
        pollBusyBox();
        FAIL() << "no cancel";
    } catch (const xUserCancel& cancelled) {
        EXPECT_EQ(cancelled.messageNumber(), 5016u);
        EXPECT_STREQ(cancelled.sourceFile(), "gui\\common\\vrxcdlg");
        EXPECT_EQ(cancelled.sourceLine(), 432);
    }
    EXPECT_GT(link.aborts, 0);
    EXPECT_EQ(gBusyBox.box(), nullptr);
    // The box is gone and the main window usable, yet the flag stays up until closeBusyBox is
    // called. The code that catches the cancel therefore still has to make that call.
    EXPECT_EQ(gBusyBoxOpen, 1);
    EXPECT_TRUE(window_->IsWindowEnabled());
    closeBusyBox();
    EXPECT_EQ(gBusyBoxOpen, 0);
}

TEST_F(ShellTest, PollWithoutBoxNeitherPumpsNorThrowsAndCloseReenables)
{
    // Posted as a marker. If the poll handled messages while no box is open, the marker would be
    // gone and the PeekMessage below would find nothing.
    PostMessageA(window_->GetHandle(), WM_NULL, 0, 0);
    EXPECT_NO_THROW(pollBusyBox());
    MSG message;
    EXPECT_TRUE(PeekMessageA(&message, window_->GetHandle(), WM_NULL, WM_NULL, PM_REMOVE));
    window_->EnableWindow(false);
    // Enables the main window even though no box was open, so a close is harmless on a path that
    // never opened one.
    closeBusyBox();
    EXPECT_TRUE(window_->IsWindowEnabled());
}

TEST_F(ShellTest, BoxIsWiderForACompileToFileAndCentredOverTheFrame)
{
    uint8_t saved = gCompileToFile;
    // Has to be set before the box is opened: the width is 600 for a compile to a file and 480
    // otherwise, with a few pixels of tolerance.
    gCompileToFile = 1;
    openBusyBox(0, "Busy", "");
    RECT client;
    GetClientRect(gBusyBox.box()->GetHandle(), &client);
    EXPECT_NEAR(client.right - client.left, 600, 4);
    TRect box = gBusyBox.box()->GetWindowRect();
    TRect frame = frame_->GetWindowRect();
    EXPECT_NEAR((box.left + box.right) / 2, (frame.left + frame.right) / 2, 2);
    EXPECT_NEAR((box.top + box.bottom) / 2, (frame.top + frame.bottom) / 2, 2);
    closeBusyBox();
    gCompileToFile = 0;
    openBusyBox(0, "Busy", "");
    GetClientRect(gBusyBox.box()->GetHandle(), &client);
    EXPECT_NEAR(client.right - client.left, 480, 4);
    closeBusyBox();
    gCompileToFile = saved;
}

TEST_F(ShellTest, QuitDuringAnOperationEndsItAndStaysForTheLoop)
{
    openBusyBox(1, "Busy", "");
    PostQuitMessage(3);
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i)
                pollBusyBox();
        },
        xUserCancel);
    closeBusyBox();
    MSG message;
    // The quit that ended the operation must still be in the queue, with its exit code 3, for the
    // main loop to end on. WM_QUIT belongs to no window, so the peek names none.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

// ---- Command handler

struct HandlerRecord {
    std::vector<std::string> events;
    int mode = 0;
};
// A global because CommandShell is made of plain functions, which have no way to reach a test
// object. SetUp clears it for each test.
HandlerRecord gRecord;

HWND recordOwner()
{
    return nullptr;
}
int recordMode()
{
    return gRecord.mode;
}
void recordLeave()
{
    gRecord.events.push_back("leave debug");
    // Clears the mode too, so that a later recordMode call sees that debugging has ended.
    gRecord.mode = 0;
}
void recordClose()
{
    gRecord.events.push_back("close");
}
const CommandShell kRecordingShell{recordOwner, recordMode, recordLeave, recordClose};

void doNothing() {}
void throwCancel()
{
    // The three throwing commands stand for three ways out of a command: the user's cancel, a
    // target error, and an exception from outside the program's own family.
    throw xUserCancel("test", 1);
}
void throwTarget()
{
    throw xTCErr(4122, "test", 2);
}
void throwOutside()
{
    throw std::out_of_range("string");
}

class CommandHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the shell that was installed before; TearDown puts it back. The deferred close and
        // busy box flags are globals, so they are cleared both before and after each test.
        old_ = setCommandShell(&kRecordingShell);
        gRecord = HandlerRecord();
        gDeferredClose = 0;
        gBusyBoxOpen = 0;
    }
    void TearDown() override
    {
        setCommandShell(old_);
        gDeferredClose = 0;
        gBusyBoxOpen = 0;
        // Removes the throwing close that one of the tests installs, so that it does not stay in
        // place for the next one.
        setBusyBoxOperations(nullptr);
    }
    const CommandShell* old_ = nullptr;
    EnglishTexts english_;
    BoxRecorder boxes_;
};

TEST_F(CommandHandlerTest, NormalEndWithDeferredCloseTriesOneClose)
{
    CommandHandler(doNothing).run();
    EXPECT_TRUE(gRecord.events.empty());
    gDeferredClose = 1;
    // Same empty command, but with the flag up: the handler itself asks the shell to close once
    // the command has ended.
    CommandHandler(doNothing).run();
    EXPECT_EQ(gRecord.events, std::vector<std::string>{"close"});
}

TEST_F(CommandHandlerTest, CancelClosesTheImageFileAndShowsNothing)
{
    CountingLink link;
    gBusyBoxOpen = 1;
    gImageFile = std::tmpfile();
    ASSERT_NE(gImageFile, nullptr);
    CommandHandler(throwCancel).run();
    // The handler closes the image file the cancelled command left open and clears the pointer, so
    // no later code uses a closed file.
    EXPECT_EQ(gImageFile, nullptr);
    EXPECT_EQ(gBusyBoxOpen, 0);
    EXPECT_TRUE(boxes_.boxes().empty());
    // A cancel keeps the connection, unlike the target error in the next test.
    EXPECT_EQ(link.closes, 0);
}

TEST_F(CommandHandlerTest, TargetErrorInDebugModeClosesTheLinkAndLeavesDebugging)
{
    CountingLink link;
    gTcState.linkOpen = true;
    gBiosStale = 0;
    gCompileWithBios = 1;
    gRecord.mode = 1;
    gBusyBoxOpen = 1;
    {
        // The failed request is still on the link: it is ended, and the
        // close waits for it.
        RunningRequest running;
        CommandHandler(throwTarget).run();
    }
    // The link's close() is reached, yet tcIsConnected stays true because the request was still
    // counted in gLinkBusy. In the next test no request runs and the same error leaves the link
    // closed.
    EXPECT_EQ(link.closes, 1);
    EXPECT_EQ(link.aborts, 2);   // the handler's, and the refused close's
    EXPECT_TRUE(tcIsConnected());
    // Cleared by hand, since the refused close leaves the shared state marked as open.
    gTcState.linkOpen = false;
    EXPECT_EQ(gBiosStale, 1);
    EXPECT_EQ(gCompileWithBios, 0);
    EXPECT_EQ(gBusyBoxOpen, 0);
    EXPECT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(gRecord.mode, 0);
    // No "close" follows, because no close was deferred.
    EXPECT_EQ(gRecord.events, std::vector<std::string>{"leave debug"});
}

TEST_F(CommandHandlerTest, ErrorWhileCloseIsDeferredShowsNoBoxButClosesTheLink)
{
    CountingLink link;
    gTcState.linkOpen = true;
    gDeferredClose = 1;
    CommandHandler(throwTarget).run();
    EXPECT_TRUE(boxes_.boxes().empty());
    // The flag suppresses the message box but not the cleanup: the link is closed all the same,
    // and afterwards the deferred close is tried.
    EXPECT_EQ(link.closes, 1);
    EXPECT_FALSE(tcIsConnected());
    EXPECT_EQ(gRecord.events, std::vector<std::string>{"close"});
    // The refused retry cleared the flag: the next error is shown again.
    CommandHandler(throwTarget).run();
    EXPECT_EQ(boxes_.boxes().size(), 1u);
}

TEST_F(CommandHandlerTest, ExceptionOutsideTheFamilyPassesThrough)
{
    // The flag is up so that a close attempted on this path would show in the events. The
    // exception leaves run() without one.
    gDeferredClose = 1;
    EXPECT_THROW(CommandHandler(throwOutside).run(), std::out_of_range);
    EXPECT_TRUE(gRecord.events.empty());
}

void failingClose()
{
    throw xErr(5148, "test", 3);
}
// Only the close operation is filled in; the other two are not needed on the path the test takes.
const BusyBoxOperations kFailingClose{nullptr, failingClose, nullptr};

TEST_F(CommandHandlerTest, CleanupThatThrowsShowsItsErrorThenAnInternalError)
{
    setBusyBoxOperations(&kFailingClose);
    CommandHandler(throwTarget).run();
    // Stops the test if the number differs, because the checks below index both boxes.
    ASSERT_EQ(boxes_.boxes().size(), 2u);
    EXPECT_EQ(boxes_.boxes()[0].caption, resourceText(5000));
    EXPECT_NE(boxes_.boxes()[1].text.find(resourceText(5017)), std::string::npos);
    EXPECT_NE(boxes_.boxes()[1].text.find("gui\\vrxmainw"), std::string::npos);
}

// ---- Main window

TEST_F(ShellTest, CloseWhileTheLinkIsBusyIsDeferredUntilTheCommandEnds)
{
    // A request runs: the link's close is refused and the link stays open.
    auto running = std::make_unique<RunningRequest>();
    gTcState.linkOpen = true;
    ::SendMessageA(frame_->GetHandle(), WM_CLOSE, 0, 0);
    // The frame refuses WM_CLOSE and survives; the wish to close is kept in gDeferredClose.
    EXPECT_TRUE(frame_->IsWindow());
    EXPECT_EQ(gDeferredClose, 1);
    // The settings were saved although the close was refused.
    EXPECT_FALSE(settings_.values(1).empty());

    // Ends the request before the command is run. Were it still counted, the repeated close would
    // be refused again and the frame would stay.
    running.reset();
    CommandHandler(doNothing).run();
    EXPECT_FALSE(frame_->IsWindow());
    EXPECT_EQ(gEndingSession, 1);
    // Going through with the close raised this global; it is lowered again for the tests that
    // follow.
    gEndingSession = 0;
}

TEST_F(ShellTest, ExitLeavesDebuggingAndClosesTheFrame)
{
    window_->setDebugMode(1);
    EXPECT_EQ(gStatusBar->pane(cStatBar::Mode).text(), resourceText(724));
    frame_->SendMessage(WM_COMMAND, 24310, 0);
    // Read before the messages are pumped: debugging ends while the command is handled, and the
    // main window may no longer exist after the pump.
    EXPECT_EQ(window_->debugMode(), 0);
    pump();
    EXPECT_FALSE(frame_->IsWindow());
    gEndingSession = 0;
}

} // namespace
