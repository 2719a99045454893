// The repaint of the IDE's main window on the paths that move or show
// windows over many editors: twelve editors beside every debug window
// (registers, stack, disassembly, dump, watch, stdio and messages) at a
// stop, the main window 1920x1080 (or VIREON_BENCH_SCREEN=WxH). Per
// operation the time inside it, the time until the last window has painted
// and no paint waits, and the paints, frame paints, erases and moves of the
// MDI client's children on the way; the median of the runs.
//   VIREON_BENCH_RUNS=N layout_repaint.exe      (5 runs without it)
// VIREON_BENCH_ONLY=TEXT runs only the operations whose names hold it;
// VIREON_BENCH_DETAIL=1 adds each window's paints of an operation's last run.
// bench/layout_repaint builds and runs it under Xvfb; it is no ctest test.
#include "gui/app/shell/main_frame.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/support/seconds_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned kMessagesCommand = 103;
// The editor loop opens ten of these (index 1 to 10) and openExtra one more; openDebugEditor
// accounts for the remaining one, so a change here changes only the loop.
constexpr int kEditors = 12;

int gRuns = 5;

struct PaintCounts {
    long paints = 0;   // WM_PAINT, sent or taken from the queue
    long frames = 0;   // WM_NCPAINT
    long erases = 0;   // WM_ERASEBKGND
    long moves = 0;    // WM_WINDOWPOSCHANGED of the MDI client's children
    // In seconds, like secondsNow. Each run sets it to its start time, so an operation without
    // paints doesn't report a time from an earlier run.
    double lastPaint = 0;
};
PaintCounts gCounts;
HWND gClient = nullptr;
// With VIREON_BENCH_DETAIL set: per window (caption) its paints, frame
// paints and erases in the last run of each operation.
bool gDetail = false;
// The three counts are paints, frame paints and erases, indexed by the kind that note passes. A
// caption seen for the first time starts with all three at zero.
std::map<std::string, long[3]> gByWindow;

// Charges a message to the MDI child that holds the window, climbing parents until the next one is
// gClient or there is none. Windows with the same shortened caption share one entry.
void noteWindow(HWND window, int kind)
{
    if (!gDetail)
        return;
    char caption[64] = "";
    HWND named = window;
    while (named && GetParent(named) && GetParent(named) != gClient && named != gClient)
        named = GetParent(named);
    GetWindowTextA(named, caption, sizeof caption);
    std::string name = caption;
    // Keeps the end of a long caption, where a path has its file name: 30 characters become "..."
    // and the last 21, which is 24 again.
    if (name.size() > 24)
        name = "..." + name.substr(name.size() - 21);
    // Paints of a control inside a child window get their own row, apart from those of the child
    // itself.
    if (named != window)
        name += " (inner)";
    ++gByWindow[name][kind];
}

// Both hooks end here. Paints and frame paints move lastPaint forward; erases and moves are only
// counted.
void note(UINT message, HWND window)
{
    switch (message) {
    case WM_PAINT:
        ++gCounts.paints;
        noteWindow(window, 0);
        gCounts.lastPaint = secondsNow();
        break;
    case WM_NCPAINT:
        ++gCounts.frames;
        noteWindow(window, 1);
        gCounts.lastPaint = secondsNow();
        break;
    case WM_ERASEBKGND:
        ++gCounts.erases;
        noteWindow(window, 2);
        break;
    case WM_WINDOWPOSCHANGED:
        if (GetParent(window) == gClient)
            ++gCounts.moves;
        break;
    default: break;
    }
}

// Sees messages sent straight to a window procedure, such as the WM_PAINT of UpdateWindow.
// Messages dispatched from the queue don't pass through this hook, hence onTaken.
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
    // A message that is peeked at but left in the queue comes by again, so it counts only when it
    // is removed.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const auto* taken = reinterpret_cast<const MSG*>(lParam);
        // Only WM_PAINT is counted here; the other messages that note counts are sent, and onSent
        // has them already.
        if (taken->message == WM_PAINT)
            note(taken->message, taken->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class LayoutRepaint : public ExecutionViewTest {
protected:
    void TearDown() override
    {
        // The editors go before the main frame, and the base class cleans up last. The extra
        // editor isn't in opened_, because the operations close and reopen it.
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
        // Each message dispatched restarts the 50 ms, so a timer that fires more often than that
        // would keep this loop from ending. The wait itself stays out of the results, which use
        // lastPaint and not the time settle returns.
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
    void openAll()
    {
        window_->openRegisterWindow(kCreateWindow);
        window_->openStackWindow(kCreateWindow);
        window_->openAssemblyWindow(kCreateWindow);
        window_->openDumpWindow(kCreateWindow);
        window_->openWatchWindow(kCreateWindow);
        window_->openStdioWindow(kCreateWindow);
        window_->openMessageWindow(kCreateWindow);
    }
    void closeAll()
    {
        // Debug windows that don't exist or have no handle are passed over, so this can be called
        // whatever is open.
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
    }
    void closeRegisters()
    {
        if (cFrame* registers = window_->debugFrame(kRegisterWindow); registers && registers->GetHandle())
            ::SendMessageA(registers->GetHandle(), WM_CLOSE, 0, 0);
    }
    void openExtra() { window_->openFile(folder.file(extra_).c_str(), 1); }
    void closeExtra()
    {
        // Looked up by file name at each call, since every reopening may give another editor
        // object; nothing happens when it isn't open.
        if (cEditFrame* editor = cEditFrame::findByFileName(folder.file(extra_).c_str()))
            ::SendMessageA(editor->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    // The first editor of the loop, more1.c. It needs opened_ filled and must not be one that an
    // operation closes.
    HWND someEditor() const { return opened_.front()->GetHandle(); }

    std::vector<cEditFrame*> opened_;
    std::string extra_ = "extra.c";
    int width_ = 1920;
    int height_ = 1080;
};

TEST_F(LayoutRepaint, TwelveEditorsBesideEveryDebugWindow)
{
    // A value that doesn't parse leaves the defaults: "1280x720" sets both, "1280" only the width.
    if (const char* size = std::getenv("VIREON_BENCH_SCREEN"))
        std::sscanf(size, "%dx%d", &width_, &height_);
    // The other size of the main window resized: a smaller screen.
    const int otherWidth = width_ * 4 / 5;
    // Integer arithmetic: 1920x1080 gives 1536x864.
    const int otherHeight = height_ * 4 / 5;
    screen(width_, height_);
    openDebugEditor();
    watchAndOutput("hello 0\r\nhello 1\r\n");
    openAll();
    command(kMessagesCommand);
    pump();
    stopAt(30);
    for (int index = 1; index < kEditors - 1; ++index) {
        const std::string name = "more" + std::to_string(index) + ".c";
        folder.addFile(name, longSource().c_str());
        window_->openFile(folder.file(name).c_str(), 1);
        pump();
        opened_.push_back(cEditFrame::findByFileName(folder.file(name).c_str()));
        ASSERT_NE(opened_.back(), nullptr);
    }
    folder.addFile(extra_, longSource().c_str());
    openExtra();
    settle();
    // Set before the hooks go in, because note and noteWindow both compare parents with it.
    gClient = window_->GetHandle();
    // Starts at the line of the stopAt call above. Each stop then switches between 30 and 60, so
    // no run stops where the debugger already stands.
    int stopLine = 30;
    bool small = false;
    // prepare runs untimed and brings back the state that act changes. Operations with an empty
    // prepare switch between two states instead. The lambdas hold this test's locals by reference,
    // so they can't outlive its body.
    struct Operation {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> act;
    };
    const Operation operations[] = {
        {"open a debug window", [&] { closeRegisters(); }, [&] { window_->openRegisterWindow(kCreateWindow); }},
        {"close a debug window", [&] { window_->openRegisterWindow(kCreateWindow); }, [&] { closeRegisters(); }},
        {"a stop", [] {}, [&] { stopAt(stopLine = stopLine == 30 ? 60 : 30); }},
        {"main window resized", [] {},
         [&] {
             // Flipped on each call so that every MoveWindow really changes the size. The flag is
             // shared with "a new screen" and isn't reset: after an odd number of runs the
             // operations that follow work at the smaller size.
             small = !small;
             ::MoveWindow(frame_->GetHandle(), 0, 0, small ? otherWidth : width_, small ? otherHeight : height_, TRUE);
         }},
        {"open an editor", [&] { closeExtra(); }, [&] { openExtra(); }},
        {"close an editor", [&] { openExtra(); }, [&] { closeExtra(); }},
        {"maximise an editor", [&] { ::SendMessageA(someEditor(), WM_SYSCOMMAND, SC_RESTORE, 0); },
         [&] { ::SendMessageA(someEditor(), WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
        {"restore an editor", [&] { ::SendMessageA(someEditor(), WM_SYSCOMMAND, SC_MAXIMIZE, 0); },
         [&] { ::SendMessageA(someEditor(), WM_SYSCOMMAND, SC_RESTORE, 0); }},
        {"a new screen", [] {},
         [&] {
             // The windows are closed and the messages pumped before the resize, so that openAll
             // creates them anew in a main window of the new size.
             closeAll();
             pump();
             small = !small;
             ::MoveWindow(frame_->GetHandle(), 0, 0, small ? otherWidth : width_, small ? otherHeight : height_, TRUE);
             pump();
             openAll();
             stopAt(stopLine = stopLine == 30 ? 60 : 30);
         }},
    };
    // Hooks for this thread alone, which is why no module handle is needed. They go in after the
    // setup, so its paints aren't counted.
    HHOOK sent = SetWindowsHookExA(WH_CALLWNDPROC, onSent, nullptr, GetCurrentThreadId());
    HHOOK taken = SetWindowsHookExA(WH_GETMESSAGE, onTaken, nullptr, GetCurrentThreadId());
    std::printf("screen %dx%d (resized to %dx%d and back), %d editors, every debug window\n", width_, height_,
                otherWidth, otherHeight, kEditors);
    std::printf("%-22s %10s %10s %8s %8s %8s %8s\n", "operation", "op ms", "painted ms", "paints", "frames", "erases",
                "moves");
    const char* only = std::getenv("VIREON_BENCH_ONLY");
    for (const Operation& operation : operations) {
        // A plain, case-sensitive part of the name: "editor" picks the four operations on editors.
        if (only && std::string(operation.name).find(only) == std::string::npos)
            continue;
        std::vector<double> inside;
        std::vector<double> painted;
        PaintCounts last;
        for (int run = 0; run < gRuns; ++run) {
            operation.prepare();
            // Paints caused by prepare have to be over before the counts are cleared, or they
            // would be charged to the operation.
            settle();
            gCounts = PaintCounts{};
            gByWindow.clear();
            const double start = secondsNow();
            gCounts.lastPaint = start;
            operation.act();
            const double end = secondsNow();
            settle();
            inside.push_back(1000 * (end - start));
            // An operation whose last paint came before it returned, or that painted nothing,
            // counts as painted at its end, so this is never below the time inside.
            painted.push_back(1000 * (std::max(gCounts.lastPaint, end) - start));
            last = gCounts;
        }
        // Sorted separately, so the two medians may come from different runs. Of five runs the
        // third is taken, of four also the third, the upper of the middle two.
        std::sort(inside.begin(), inside.end());
        std::sort(painted.begin(), painted.end());
        std::printf("%-22s %10.1f %10.1f %8ld %8ld %8ld %8ld\n", operation.name, inside[inside.size() / 2],
                    painted[painted.size() / 2], last.paints, last.frames, last.erases, last.moves);
        // Empty unless details are on; cleared before every run, so it holds the last one, as the
        // printed counts do.
        for (const auto& [name, counts] : gByWindow)
            std::printf("    %-34s %4ld %4ld %4ld\n", name.c_str(), counts[0], counts[1], counts[2]);
        std::fflush(stdout);
    }
    UnhookWindowsHookEx(sent);
    UnhookWindowsHookEx(taken);
}

} // namespace

// Its one object is built before main, so the settings are in place when the test starts. Text
// that isn't a number gives 0 from atoi and is raised to 1 run. Details are on for whatever value
// is set, even "0".
struct RunsOption {
    RunsOption()
    {
        if (const char* runs = std::getenv("VIREON_BENCH_RUNS"))
            gRuns = std::max(1, std::atoi(runs));
        gDetail = std::getenv("VIREON_BENCH_DETAIL") != nullptr;
    }
} gRunsOption;
