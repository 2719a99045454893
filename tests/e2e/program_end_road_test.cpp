// The program's end on the user's road: a program that ends stops at the
// end routine; the status bar and the stdio window say that it ended and
// with which exit code, and Run or a step after the end says what to do
// instead of repeating the end without a word, at every end of a session.
// Reset starts the program again.
#include "tests/e2e/scenario_fixture.h"

#include "gui/app/debugger/debugger_control.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/debugwin/vrxstdio.h"
#include "platform/services/resource_strings.h"
#include "platform/services/status_text.h"
#include "tests/support/window_capture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = 61;
constexpr uint32_t kLeaveDebugging = 30;
constexpr uint32_t kRunWithoutPolling = 62;
constexpr uint32_t kResetProgram = 60;
constexpr uint32_t kStepInto = 65;
constexpr uint32_t kStepOver = 66;
constexpr uint32_t kStatementStepInto = 76;
constexpr uint32_t kStatementStepOver = 77;

// Ends through the end routine with the exit code 7, as an exit call does.
const char kEndingProgram[] = R"(/* ends: exit code 7 */
int total;

int main()
{
    total = 1;                                  /* first */
    total = total + 1;
#asm
    ld hl,7
    push hl
    call __xexit
#endasm
    return 0;
}
)";

// Returns from main a value that is also a run-time error's code: the end
// names it and no run-time error is reported.
const char kReturningProgram[] = R"(/* ends: main returns 235 */
int total;

int main()
{
    total = 1;                                  /* first */
    total = total + 1;
    return 235;
}
)";

class ProgramEndRoad : public ScenarioTest {
protected:
    void SetUp() override
    {
        ScenarioTest::SetUp();
        if (gStatusBar)
            gStatusBar->setEnabled(true);
    }
    void TearDown() override
    {
        resetStdioSession();
        ScenarioTest::TearDown();
    }
    // The stdio window's lines that hold the text.
    int stdioCount(const std::string& text)
    {
        cTextStdio* stdio = window->openStdioWindow(0);
        int count = 0;
        if (stdio)
            for (const std::string& line : linesOf(*stdio))
                count += line.find(text) != std::string::npos;
        return count;
    }
    bool stdioShows(const std::string& text)
    {
        cTextStdio* stdio = window->openStdioWindow(0);
        if (!stdio)
            return false;
        for (const std::string& line : linesOf(*stdio))
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    static std::string messagePane()
    {
        return gStatusBar ? gStatusBar->pane(cStatBar::Message).text() : "";
    }

    // Runs the program to its end: the status bar and the stdio window name
    // the exit code, and no box is shown.
    void runToTheEnd(const char* file, const char* program, const std::string& ended)
    {
        ASSERT_NE(openSource(file, program), nullptr);
        ASSERT_TRUE(compileAndRun());
        boxes.clear();
        menu(kRun);
        ASSERT_TRUE(await("the status bar says the program ended", [] { return modePane() == "Ended"; }))
            << "; board " << board.command("target state") << "; stdio shows the end: " << stdioShows(ended)
            << "; " << shown();
        EXPECT_EQ(messagePane(), ended);
        EXPECT_TRUE(stdioShows(ended));
        EXPECT_TRUE(boxes.boxes().empty()) << shown();
    }

    // Run from where the program stands to the end routine: the status bar,
    // the stdio window and no box.
    void runOnToTheEnd()
    {
        boxes.clear();
        menu(kRun);
        const std::string ended = "The program ended with exit code 7.";
        ASSERT_TRUE(await("the status bar says the program ended", [] { return modePane() == "Ended"; }))
            << "; board " << board.command("target state") << "; stdio shows the end: " << stdioShows(ended);
        EXPECT_EQ(messagePane(), ended);
        // A run that printed nothing shows its end alone, not after the
        // text of the run before.
        EXPECT_EQ(stdioCount(ended), 1);
        EXPECT_TRUE(boxes.boxes().empty()) << shown();
    }
    // Every way of running on (Run, with or without polling, and each step)
    // tells what to do and sends nothing.
    void everyWayOnSaysItEnded()
    {
        for (uint32_t run : {kRun, kRunWithoutPolling, kStepInto, kStepOver, kStatementStepInto, kStatementStepOver}) {
            SCOPED_TRACE(run);
            boxes.clear();
            const int frames = board.stats().frames;
            menu(run);
            ASSERT_EQ(boxes.boxes().size(), 1u) << shown();
            EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(4035));
            EXPECT_EQ(boxes.boxes()[0].caption, loadResourceString(4036));
            EXPECT_EQ(board.stats().frames, frames);
            EXPECT_EQ(modePane(), "Ended");
        }
    }

    void walk()
    {
        ASSERT_NE(openSource("ENDS.C", kEndingProgram), nullptr);
        ASSERT_TRUE(compileAndRun());
        // The end reads the same at each end of the session: after a Reset
        // and after a new compile.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            runOnToTheEnd();
            ASSERT_FALSE(HasFatalFailure());
            everyWayOnSaysItEnded();
            ASSERT_FALSE(HasFatalFailure());
            boxes.clear();
            if (round == 1) {
                ASSERT_TRUE(compileAndRun());
                continue;
            }
            // Reset starts it again, and the mode pane no longer says it ended.
            menu(kResetProgram);
            ASSERT_TRUE(await("the program stands at its first statement again",
                              [this] { return standsAt("/* first */"); }));
            EXPECT_EQ(modePane(), loadResourceString(724));
            EXPECT_TRUE(boxes.boxes().empty()) << shown();
        }
    }
};

TEST_F(ProgramEndRoad, TheEndIsShownWithItsCodeAndRunSaysWhatToDo)
{
    walk();
}

TEST_F(ProgramEndRoad, MainsReturnValueIsTheExitCodeAndNoRunTimeError)
{
    runToTheEnd("RETURNS.C", kReturningProgram, "The program ended with exit code 235.");
}

// Runs that end with 0 and with -1: on the main window of the first start
// and a maximised one at 1280x1024, 1024x768 and 800x600, beside a long
// project name, the status bar draws the end notice whole, its exit code
// with it. (With VIREON_SESSION_PICTURES naming a folder, a picture of the main
// window in each case goes there.)
TEST_F(ProgramEndRoad, TheEndNoticeIsWholeInTheStatusBarOnEveryScreen)
{
    const std::string longName = "a_project_with_a_rather_long_name_for_its_pane.vrp";
    const int borders = 2 * (GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXEDGE));
    for (const int code : {0, -1}) {
        const std::string program = "int main()\n{\n    int a;\n    a = 1;                                  /* first */\n"
                                    "    return a - 1 " + std::string(code < 0 ? "- 1" : "") + ";\n}\n";
        runToTheEnd(code < 0 ? "MINUS.C" : "ZERO.C", program.c_str(),
                    "The program ended with exit code " + std::to_string(code) + ".");
        ASSERT_FALSE(HasFatalFailure());
        const std::string ended = messagePane();
        gStatusBar->setProjectName(longName.c_str());
        for (const SIZE size : {SIZE{1280, 1024}, SIZE{1024, 768}, SIZE{800, 600}}) {
            const TRect first = firstStartFrameRect(gStatusBar->neededWidth() + borders, RECT{0, 0, size.cx, size.cy});
            for (const SIZE frameSize : {SIZE{first.Width(), first.Height()}, size}) {
                const std::string name = std::to_string(frameSize.cx) + "x" + std::to_string(frameSize.cy);
                SCOPED_TRACE("exit code " + std::to_string(code) + ", main window " + name);
                ::ShowWindow(frame->GetHandle(), SW_RESTORE);
                ::MoveWindow(frame->GetHandle(), 0, 0, frameSize.cx, frameSize.cy, TRUE);
                (void)await("the window is drawn", [] { return false; }, 100);
                EXPECT_EQ(paneTextCut(gStatusBar->pane(cStatBar::Message).GetHandle(), ended), "");
                if (const char* pictures = std::getenv("VIREON_SESSION_PICTURES"); pictures && *pictures)
                    WindowCapture(frame->GetHandle(), true)
                        .save(std::string(pictures) + "\\ended_" + std::to_string(code) + "_" + name + ".bmp");
            }
        }
        gStatusBar->setProjectName("");
    }
}

// Three runs in one session, ending with 0, -1 and 255, with every debug
// window open (the IDE opens them again at each start): after each end,
// with each window in front, at 800x600, 1024x768 and 1280x1024, and after
// a second F9, the status bar draws the end notice whole. The board
// requests' status texts reach the message pane here as in the program;
// none of them wipes the notice. (With VIREON_SESSION_PICTURES naming a folder,
// a picture of the main window after the third run at 800x600 goes there.)
TEST_F(ProgramEndRoad, TheEndNoticeStaysThroughEveryRunWithEveryWindowOpen)
{
    // A request's status text reaches the pane as it does in the program.
    showStatusText("Reading the board");
    EXPECT_EQ(messagePane(), "Reading the board") << "the requests' status texts do not reach the status bar";
    showStatusText("");
    // The pane takes the requests' texts as the application has it.
    const StatusTextSink previous = installStatusPane();
    const DebugWindow windows[] = {kWatchWindow, kStdioWindow, kAssemblyWindow,
                                   kDumpWindow,  kRegisterWindow, kStackWindow};
    const int codes[] = {0, -1, 255};
    for (int run = 0; run < 3; ++run) {
        const std::string ended = "The program ended with exit code " + std::to_string(codes[run]) + ".";
        SCOPED_TRACE("run " + std::to_string(run + 1) + ": " + ended);
        const std::string text = "int main()\n{\n    int a;\n    a = 1;                                  /* first */\n"
                                 "    return a * 0 + (" + std::to_string(codes[run]) + ");\n}\n";
        ASSERT_NE(openSource("RUN" + std::to_string(run) + ".C", text.c_str()), nullptr);
        ASSERT_TRUE(compileAndRun());
        if (run == 0) {
            window->openWatchWindow(kCreateWindow);
            window->openStdioWindow(kCreateWindow);
            window->openRegisterWindow(kCreateWindow);
            window->openStackWindow(kCreateWindow);
            showDisassemblyAt(makeAddr24(0, 0x0000));
            showMemoryDumpAt(0x0000, false, nullptr);
            pump();
        }
        // The stdio window opens with the run's output; the others again at
        // each start.
        window->openStdioWindow(kCreateWindow);
        for (DebugWindow which : windows)
            EXPECT_TRUE(window->debugFrame(which) && window->debugFrame(which)->GetHandle())
                << "debug window " << which << " is not open";
        boxes.clear();
        menu(kRun);
        ASSERT_TRUE(await("the status bar says the program ended", [] { return modePane() == "Ended"; }));
        (void)await("the windows read the board", [] { return false; }, 100);
        EXPECT_EQ(messagePane(), ended);
        std::vector<HWND> fronts = {editorFrame->GetHandle()};
        for (DebugWindow which : windows)
            if (cFrame* debug = window->debugFrame(which); debug && debug->GetHandle())
                fronts.push_back(debug->GetHandle());
        for (const SIZE size : {SIZE{1280, 1024}, SIZE{1024, 768}, SIZE{800, 600}}) {
            ::MoveWindow(frame->GetHandle(), 0, 0, size.cx, size.cy, TRUE);
            for (size_t front = 0; front < fronts.size(); ++front) {
                SCOPED_TRACE("window " + std::to_string(front) + " in front at " + std::to_string(size.cx) + "x" +
                             std::to_string(size.cy));
                ::SendMessageA(window->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(fronts[front]), 0);
                (void)await("the window is drawn", [] { return false; }, 20);
                EXPECT_EQ(paneTextCut(gStatusBar->pane(cStatBar::Message).GetHandle(), ended), "");
            }
        }
        // A second F9 after the end says what to do; the notice stays.
        boxes.clear();
        menu(kRun);
        EXPECT_EQ(boxes.boxes().size(), 1u);
        ::MoveWindow(frame->GetHandle(), 0, 0, 800, 600, TRUE);
        (void)await("the window is drawn", [] { return false; }, 100);
        EXPECT_EQ(paneTextCut(gStatusBar->pane(cStatBar::Message).GetHandle(), ended), "");
        if (const char* pictures = std::getenv("VIREON_SESSION_PICTURES"); pictures && *pictures && run == 2)
            WindowCapture(frame->GetHandle(), true).save(std::string(pictures) + "\\third_run_800x600.bmp");
        menu(kLeaveDebugging);
    }
    setStatusTextSink(previous);
}

using Z180ProgramEndRoad = OnZ180<ProgramEndRoad>;
TEST_F(Z180ProgramEndRoad, TheEndIsShownWithItsCodeAndRunSaysWhatToDo)
{
    walk();
}

TEST_F(Z180ProgramEndRoad, MainsReturnValueIsTheExitCodeAndNoRunTimeError)
{
    runToTheEnd("RETURNS.C", kReturningProgram, "The program ended with exit code 235.");
}

} // namespace
