// Window > Cascade's repaint in the IDE's main window: twelve editors beside
// every debug window (registers, stack, disassembly, dump, watch, stdio and
// messages) at a stop, the main window 1920x1080 (or VIREON_BENCH_SCREEN
// =WxH). Each run first tiles the editors (so that Cascade moves every one
// of them), then times from the command until the last window has painted
// and no paint is waiting, and counts the paints the windows took on the
// way (client paints, frame paints, background erases) and the moves.
//   VIREON_BENCH_RUNS=N cascade_repaint.exe      (5 runs without it)
// bench/cascade_repaint builds and runs it under Xvfb; it is no ctest test.
#include "gui/app/shell/main_frame.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/support/seconds_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr unsigned kCascade = 24361;
constexpr unsigned kTileVertically = 100;
constexpr unsigned kMessagesCommand = 103;
constexpr int kEditors = 12;

int gRuns = 5;

// What the windows went through between two readings.
struct PaintCounts {
    long paints = 0;     // WM_PAINT, sent or taken from the queue
    long frames = 0;     // WM_NCPAINT
    long erases = 0;     // WM_ERASEBKGND
    long moves = 0;      // WM_WINDOWPOSCHANGED of the MDI client's children
    double lastPaint = 0;
};
PaintCounts gCounts;
HWND gClient = nullptr;

void note(UINT message, HWND window)
{
    switch (message) {
    case WM_PAINT:
        ++gCounts.paints;
        gCounts.lastPaint = secondsNow();
        break;
    case WM_NCPAINT:
        ++gCounts.frames;
        gCounts.lastPaint = secondsNow();
        break;
    case WM_ERASEBKGND: ++gCounts.erases; break;
    case WM_WINDOWPOSCHANGED:
        if (GetParent(window) == gClient)
            ++gCounts.moves;
        break;
    default: break;
    }
}

LRESULT CALLBACK onSent(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        note(sent->message, sent->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK onTaken(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const auto* taken = reinterpret_cast<const MSG*>(lParam);
        if (taken->message == WM_PAINT)
            note(taken->message, taken->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class CascadeRepaint : public ExecutionViewTest {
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
    void command(unsigned id) { ::SendMessageA(window_->GetHandle(), WM_COMMAND, id, 0); }
    // Messages dispatched until no paint and no posted message has waited
    // for 50 ms.
    static void settle()
    {
        double quiet = secondsNow();
        while (secondsNow() - quiet < 0.05) {
            MSG message;
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
                quiet = secondsNow();
            } else {
                Sleep(1);
            }
        }
    }

    std::vector<cEditFrame*> opened_;
};

TEST_F(CascadeRepaint, TwelveEditorsBesideEveryDebugWindow)
{
    int width = 1920;
    int height = 1080;
    if (const char* size = std::getenv("VIREON_BENCH_SCREEN"))
        std::sscanf(size, "%dx%d", &width, &height);
    screen(width, height);
    openDebugEditor();
    watchAndOutput("hello 0\r\nhello 1\r\n");
    window_->openRegisterWindow(kCreateWindow);
    window_->openStackWindow(kCreateWindow);
    window_->openAssemblyWindow(kCreateWindow);
    window_->openDumpWindow(kCreateWindow);
    command(kMessagesCommand);
    pump();
    stopAt(30);
    for (int index = 1; index < kEditors; ++index) {
        const std::string name = "more" + std::to_string(index) + ".c";
        folder.addFile(name, longSource().c_str());
        window_->openFile(folder.file(name).c_str(), 1);
        pump();
        opened_.push_back(cEditFrame::findByFileName(folder.file(name).c_str()));
        ASSERT_NE(opened_.back(), nullptr);
    }
    settle();
    gClient = window_->GetHandle();
    HHOOK sent = SetWindowsHookExA(WH_CALLWNDPROC, onSent, nullptr, GetCurrentThreadId());
    HHOOK taken = SetWindowsHookExA(WH_GETMESSAGE, onTaken, nullptr, GetCurrentThreadId());
    std::vector<double> totals;
    std::vector<double> commands;
    std::printf("screen %dx%d, %d editors, every debug window\n", width, height, kEditors);
    std::printf("%4s %10s %10s %8s %8s %8s %8s\n", "run", "command ms", "painted ms", "paints", "frames", "erases",
                "moves");
    for (int run = 0; run < gRuns; ++run) {
        command(kTileVertically);
        settle();
        gCounts = PaintCounts{};
        const double start = secondsNow();
        gCounts.lastPaint = start;
        command(kCascade);
        const double commandEnd = secondsNow();
        settle();
        const double painted = gCounts.lastPaint - start;
        totals.push_back(1000 * painted);
        commands.push_back(1000 * (commandEnd - start));
        std::printf("%4d %10.1f %10.1f %8ld %8ld %8ld %8ld\n", run + 1, 1000 * (commandEnd - start), 1000 * painted,
                    gCounts.paints, gCounts.frames, gCounts.erases, gCounts.moves);
    }
    UnhookWindowsHookEx(sent);
    UnhookWindowsHookEx(taken);
    std::sort(totals.begin(), totals.end());
    std::sort(commands.begin(), commands.end());
    std::printf("median: command %.1f ms, painted %.1f ms\n", commands[commands.size() / 2],
                totals[totals.size() / 2]);
    std::fflush(stdout);
}

} // namespace

// The number of runs from the environment.
struct RunsOption {
    RunsOption()
    {
        if (const char* runs = std::getenv("VIREON_BENCH_RUNS"))
            gRuns = std::max(1, std::atoi(runs));
    }
} gRunsOption;
