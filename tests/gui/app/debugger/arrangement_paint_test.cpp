// What Window > Cascade and Tile paint: twelve editors beside every debug
// window at a large screen, each arrangement painting each window it moved
// once and leaving the windows it did not move alone, so that no picture
// of a half-arranged main window is drawn on the way. Judged by the paint
// messages the windows get. So too the other paths that move or show
// windows over the editors (a debug window opened, the main window resized,
// an editor opened, closed, maximised), at a large and a small screen; and
// on each of them the picture left on the screen is the one a full redraw
// gives, with no window showing what lay there before it came.
#include "gui/app/shell/main_frame.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned kCascade = 24361;
constexpr unsigned kTileHorizontally = 99;
constexpr unsigned kTileVertically = 100;
constexpr unsigned kMessagesCommand = 103;

// The paint messages each window got, sent or taken from the queue.
struct Paints {
    int client = 0;   // WM_PAINT
    int frame = 0;    // WM_NCPAINT
    int erase = 0;    // WM_ERASEBKGND
};
std::map<HWND, Paints> gPaints;

void note(HWND window, UINT message)
{
    if (message == WM_PAINT)
        ++gPaints[window].client;
    else if (message == WM_NCPAINT)
        ++gPaints[window].frame;
    else if (message == WM_ERASEBKGND)
        ++gPaints[window].erase;
}

LRESULT CALLBACK onSent(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        note(sent->hwnd, sent->message);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK onTaken(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const auto* taken = reinterpret_cast<const MSG*>(lParam);
        if (taken->message == WM_PAINT)
            note(taken->hwnd, taken->message);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class ArrangementPaintTest : public ExecutionViewTest {
public:
    // Twelve editors beside every debug window at a stop.
    void openEverything()
    {
        openDebugEditor();
        watchAndOutput("hello 0\r\n");
        window_->openRegisterWindow(kCreateWindow);
        window_->openStackWindow(kCreateWindow);
        window_->openAssemblyWindow(kCreateWindow);
        window_->openDumpWindow(kCreateWindow);
        command(kMessagesCommand);
        stopAt(30);
        for (int index = 1; index < 12; ++index) {
            const std::string name = "more" + std::to_string(index) + ".c";
            folder.addFile(name, longSource().c_str());
            window_->openFile(folder.file(name).c_str(), 1);
            pump();
            opened_.push_back(cEditFrame::findByFileName(folder.file(name).c_str()));
            ASSERT_NE(opened_.back(), nullptr);
        }
    }

protected:
    void TearDown() override
    {
        for (cEditFrame* editor : opened_) {
            editor->Destroy();
            delete editor;
        }
        if (frame) {
            frame->Destroy();
            delete frame;
            frame = nullptr;
        }
        ExecutionViewTest::TearDown();
    }
    void command(unsigned id)
    {
        ::SendMessageA(window_->GetHandle(), WM_COMMAND, id, 0);
        pump();
    }
    // The window and the windows inside it.
    static std::vector<HWND> windowsOf(HWND window)
    {
        std::vector<HWND> found{window};
        for (HWND inner = GetWindow(window, GW_CHILD); inner; inner = GetWindow(inner, GW_HWNDNEXT))
            found.push_back(inner);
        return found;
    }

    std::vector<cEditFrame*> opened_;
};

TEST_F(ArrangementPaintTest, EachArrangementPaintsTheEditorsOnceAndNoDebugWindow)
{
    screen(1920, 1080);
    openEverything();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<cEditFrame*> editors = opened_;
    editors.push_back(frame);
    HHOOK sent = SetWindowsHookExA(WH_CALLWNDPROC, onSent, nullptr, GetCurrentThreadId());
    HHOOK taken = SetWindowsHookExA(WH_GETMESSAGE, onTaken, nullptr, GetCurrentThreadId());
    const struct {
        unsigned id;
        const char* name;
    } arrangements[] = {{kCascade, "Cascade"}, {kTileVertically, "Tile vertically"},
                        {kCascade, "Cascade again"}, {kTileHorizontally, "Tile horizontally"}};
    for (const auto& arrangement : arrangements) {
        SCOPED_TRACE(arrangement.name);
        gPaints.clear();
        command(arrangement.id);
        // Each of an editor's windows (its frame, its text) painted once.
        for (cEditFrame* editor : editors)
            for (HWND window : windowsOf(editor->GetHandle())) {
                const Paints& paints = gPaints[window];
                EXPECT_LE(paints.frame, 1) << describeWindow(editor->GetHandle()) << ": a frame painted "
                                           << paints.frame << " times";
                EXPECT_LE(paints.erase, 1) << describeWindow(editor->GetHandle()) << ": a background erased "
                                           << paints.erase << " times";
                EXPECT_LE(paints.client, 1) << describeWindow(editor->GetHandle()) << ": painted " << paints.client
                                            << " times";
            }
        for (int which = 0; which < kDebugWindowCount; ++which) {
            cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which));
            if (!debug || !debug->GetHandle())
                continue;
            for (HWND window : windowsOf(debug->GetHandle())) {
                const Paints& paints = gPaints[window];
                EXPECT_EQ(paints.client + paints.frame + paints.erase, 0)
                    << describeWindow(debug->GetHandle()) << " painted (" << paints.client << " client, "
                    << paints.frame << " frame, " << paints.erase << " erase) though it did not move";
            }
        }
    }
    UnhookWindowsHookEx(sent);
    UnhookWindowsHookEx(taken);
}

class LayoutPathPaintTest : public ArrangementPaintTest, public testing::WithParamInterface<SIZE> {};

// Each operation over twelve editors paints each editor it did not act on
// at most once (its frame, its background, its text), however many windows
// it moves or shows.
TEST_P(LayoutPathPaintTest, EachPathPaintsTheOtherEditorsOnce)
{
    const SIZE size = GetParam();
    screen(size.cx, size.cy);
    openEverything();
    ASSERT_FALSE(HasFatalFailure());
    folder.addFile("extra.c", longSource().c_str());
    const std::string extra = folder.file("extra.c");
    HWND acted = nullptr;   // the editor the operation itself acts on
    const auto closeRegisters = [&] {
        if (cFrame* registers = window_->debugFrame(kRegisterWindow); registers && registers->GetHandle())
            ::SendMessageA(registers->GetHandle(), WM_CLOSE, 0, 0);
    };
    const auto extraEditor = [&] { return cEditFrame::findByFileName(extra.c_str()); };
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> act;
    } operations[] = {
        {"open_debug_window", closeRegisters, [&] { window_->openRegisterWindow(kCreateWindow); }},
        {"resize_main_window", [] {},
         [&] { ::MoveWindow(frame_->GetHandle(), 0, 0, size.cx * 4 / 5, size.cy * 4 / 5, TRUE); }},
        {"resize_main_window_back", [] {}, [&] { ::MoveWindow(frame_->GetHandle(), 0, 0, size.cx, size.cy, TRUE); }},
        {"open_editor", [] {},
         [&] {
             window_->openFile(extra.c_str(), 1);
             acted = extraEditor() ? extraEditor()->GetHandle() : nullptr;
         }},
        {"close_editor", [&] { acted = extraEditor()->GetHandle(); },
         [&] { ::SendMessageA(acted, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"maximise_editor", [&] { acted = opened_.front()->GetHandle(); },
         [&] { ::SendMessageA(acted, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
    };
    std::vector<cEditFrame*> editors = opened_;
    editors.push_back(frame);
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        acted = nullptr;
        operation.prepare();
        pump();
        // Its caption changes with the activation: a second frame paint is
        // news, not a repeat.
        TMDIChild* active = window_->GetActiveMDIChild();
        HWND wasActive = active ? active->GetHandle() : nullptr;
        gPaints.clear();
        HHOOK sent = SetWindowsHookExA(WH_CALLWNDPROC, onSent, nullptr, GetCurrentThreadId());
        HHOOK taken = SetWindowsHookExA(WH_GETMESSAGE, onTaken, nullptr, GetCurrentThreadId());
        operation.act();
        pump();
        UnhookWindowsHookEx(sent);
        UnhookWindowsHookEx(taken);
        for (cEditFrame* editor : editors) {
            if (editor->GetHandle() == acted || editor->GetHandle() == wasActive)
                continue;
            for (HWND window : windowsOf(editor->GetHandle())) {
                const Paints& paints = gPaints[window];
                EXPECT_LE(paints.frame, 1) << describeWindow(editor->GetHandle()) << ": a frame painted "
                                           << paints.frame << " times";
                EXPECT_LE(paints.erase, 1) << describeWindow(editor->GetHandle()) << ": a background erased "
                                           << paints.erase << " times";
                EXPECT_LE(paints.client, 1) << describeWindow(editor->GetHandle()) << ": painted " << paints.client
                                            << " times";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutPathPaintTest, testing::Values(SIZE{1920, 1080}, SIZE{800, 600}),
                         [](const testing::TestParamInfo<SIZE>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

class StalePictureTest : public LayoutPathPaintTest {
protected:
    void checkOperations(bool debugWindows);
    // The pixels of the main window (frame and all, from the screen) that
    // differ from a full redraw of it and everything inside it.
    int stalePixels(const std::string& name)
    {
        const HWND main = frame_->GetHandle();
        const WindowCapture left(main, true, false);
        RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pump();
        const WindowCapture redrawn(main, true, false);
        int differ = 0;
        for (int y = 0; y < redrawn.height(); ++y)
            for (int x = 0; x < redrawn.width(); ++x)
                differ += left.pixel(x, y) != redrawn.pixel(x, y);
        if (differ > kCaretPixels) {
            ADD_FAILURE() << name << ": " << differ << " pixels differ from a full redraw; see "
                          << left.keepForInspection(name + "-left") << " and "
                          << redrawn.keepForInspection(name + "-redrawn");
        }
        return differ;
    }
    // The caret may blink between the two pictures: the Messages window's
    // block caret covers a whole text cell.
    static constexpr int kCaretPixels = 192;
};

// Each operation over twelve editors beside every debug window leaves on
// the screen the picture a full redraw gives. Run in two halves (the debug
// windows opened; the editors and the main window) to keep each short.
void StalePictureTest::checkOperations(bool debugWindows)
{
    const SIZE size = GetParam();
    const std::string screenName = std::to_string(size.cx) + "x" + std::to_string(size.cy);
    screen(size.cx, size.cy);
    openEverything();
    ASSERT_FALSE(HasFatalFailure());
    if (debugWindows)
        stalePixels(screenName + "-setup");
    folder.addFile("extra.c", longSource().c_str());
    const std::string extra = folder.file("extra.c");
    const auto extraEditor = [&] { return cEditFrame::findByFileName(extra.c_str()); };
    // Closed first, then opened again at its own place.
    const auto reopen = [&](DebugWindow which, std::function<void()> open) {
        return [this, which, open] {
            if (cFrame* debug = window_->debugFrame(which); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
            pump();
            open();
        };
    };
    const struct {
        const char* name;
        std::function<void()> act;
    } operations[] = {
        {"open_registers", reopen(kRegisterWindow, [&] { window_->openRegisterWindow(kCreateWindow); })},
        {"open_stack", reopen(kStackWindow, [&] { window_->openStackWindow(kCreateWindow); })},
        {"open_disassembly", reopen(kAssemblyWindow, [&] { window_->openAssemblyWindow(kCreateWindow); })},
        {"open_dump", reopen(kDumpWindow, [&] { window_->openDumpWindow(kCreateWindow); })},
        {"open_watches", reopen(kWatchWindow, [&] { window_->openWatchWindow(kCreateWindow); })},
        {"open_stdio", reopen(kStdioWindow, [&] { window_->openStdioWindow(kCreateWindow); })},
        {"open_messages", reopen(kMessageWindow, [&] { window_->openMessageWindow(kCreateWindow); })},
        {"open_editor", [&] { window_->openFile(extra.c_str(), 1); }},
        {"close_editor",
         [&] {
             if (cEditFrame* editor = extraEditor())
                 ::SendMessageA(editor->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
         }},
        {"stop", [&] { stopAt(40); }},
        {"resize_main_window",
         [&] { ::MoveWindow(frame_->GetHandle(), 0, 0, size.cx * 4 / 5, size.cy * 4 / 5, TRUE); }},
        {"resize_main_window_back", [&] { ::MoveWindow(frame_->GetHandle(), 0, 0, size.cx, size.cy, TRUE); }},
        {"maximise_editor", [&] { ::SendMessageA(opened_.front()->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
        {"restore_editor", [&] { ::SendMessageA(opened_.front()->GetHandle(), WM_SYSCOMMAND, SC_RESTORE, 0); }},
    };
    for (const auto& operation : operations) {
        const bool opensADebugWindow = operation.name != std::string("open_editor") &&
                                       std::string(operation.name).compare(0, 5, "open_") == 0;
        if (opensADebugWindow != debugWindows)
            continue;
        SCOPED_TRACE(operation.name);
        operation.act();
        pump();
        stalePixels(screenName + "-" + operation.name);
    }
}

TEST_P(StalePictureTest, OpeningEachDebugWindowLeavesTheWindowsOwnPictures)
{
    checkOperations(true);
}

TEST_P(StalePictureTest, EditorsAStopAndTheMainWindowLeaveTheWindowsOwnPictures)
{
    checkOperations(false);
}

INSTANTIATE_TEST_SUITE_P(Screens, StalePictureTest, testing::Values(SIZE{1920, 1080}, SIZE{800, 600}),
                         [](const testing::TestParamInfo<SIZE>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

} // namespace
