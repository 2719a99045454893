// The debug road as a user walks it: BLINK.C opened, compiled to the board
// and stopped at a breakpoint inside its loop with the statement in the
// execution colours; the register, stack and watch windows show the
// stopped board; steps over and into a call, Run back to the breakpoint,
// Stop, and the return to edit mode. Over TCP on both CPUs, and over the
// run's serial pair through the cold loader, the pilot BIOS and the baud
// change.
#include "tests/e2e/blink_session.h"

#include "compcore/base/addr24.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/target_options_store.h"
#include "gui/debugwin/register_window.h"
#include "gui/debugwin/stack_window.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textwin/window_settings.h"
#include "platform/owl/dialog.h"
#include "platform/services/resource_strings.h"
#include "tests/e2e/programs.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Menu commands of the main window.
constexpr uint32_t kRun = 61;
constexpr uint32_t kStop = 63;
constexpr uint32_t kStatementStepInto = 76;
constexpr uint32_t kStatementStepOver = 77;
constexpr uint32_t kRunWatches = 83;
constexpr uint32_t kLeaveDebugging = 30;
constexpr uint32_t kWatchWindow = 104;
constexpr uint32_t kRegisterWindow = 107;
constexpr uint32_t kStackWindow = 108;
// The watch dialog's Add button.
constexpr int kAddWatchButton = 103;
// The status bar's mode text while the program stands.
constexpr uint32_t kStoppedModeText = 724;

std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// The last line of the window that starts with the prefix.
std::string lastLineStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->rfind(prefix, 0) == 0)
            return *it;
    return "";
}

class DebugRoad : public BlinkSession {
protected:
    // The register window's PC in its last block.
    std::string shownPc()
    {
        cTextRegister* registers = window->openRegisterWindow(0);
        if (!registers)
            return "(no register window)";
        const std::string line = lastLineStarting(linesOf(*registers), "PC  ");
        return line.size() >= 8 ? line.substr(4, 4) : "(no PC line)";
    }
    // The watch window's line of "count", after the board has run it.
    std::string countWatch()
    {
        cTextWatch* watch = window->openWatchWindow(0);
        if (!watch)
            return "(no watch window)";
        const std::string line = lastLineStarting(linesOf(*watch), "count ");
        return line;
    }
    bool watchShows(const char* value)
    {
        const std::string line = countWatch();
        return line.find(" int ") != std::string::npos && line.find(value) != std::string::npos;
    }

    void walk();
};

void DebugRoad::walk()
{
    ASSERT_TRUE(startBlink());
    EXPECT_EQ(modePane(), loadResourceString(kStoppedModeText));
    EXPECT_EQ(editor->editMode(), 2) << "the debug editor is read-only";
    menu(kRegisterWindow);
    menu(kStackWindow);
    menu(kWatchWindow);
    ASSERT_NE(window->openRegisterWindow(0), nullptr);
    ASSERT_NE(window->openStackWindow(0), nullptr);
    cTextWatch* watch = window->openWatchWindow(0);
    ASSERT_NE(watch, nullptr);

    // The breakpoint inside the loop, and Run to it.
    toggleBreakpointAt("/* loop */");
    ASSERT_EQ(boardBreakpoints().substr(0, 2), "1 ") << shown();
    EXPECT_TRUE(colouredFrom(*editor, statementPosition(source, "/* loop */"), gBreakpointBg.colour,
                             gBreakpointFg.colour))
        << "the breakpoint colours mark the statement";
    menu(kRun);
    ASSERT_TRUE(await("Run stops at the breakpoint", [this] { return standsAt("/* loop */"); }));
    const uint32_t loop = statementPosition(source, "/* loop */");
    EXPECT_TRUE(colouredFrom(*editor, loop, gExecutionBg.colour, gExecutionFg.colour))
        << "the execution colours mark the statement";
    const ADDR24 loopAddress = statementAddress("/* loop */");
    ASSERT_NE(loopAddress.offset, 0) << "the statement is in the breakpoint table";
    ASSERT_TRUE(await("the register window shows PC at the statement",
                      [&] { return shownPc() == hex4(loopAddress.offset); }))
        << "PC shown " << shownPc() << ", statement at " << hex4(loopAddress.offset);

    // The counter as a watch: added in the watch dialog, run on the board.
    {
        DialogScript script([](TDialog& dialog) {
            dialog.SendMessage(WM_COMMAND, kAddWatchButton, 0);
            dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        watch->watchDialog("count");
        pump();
    }
    // Added at a stop, the watch shows its value at once, and Run Watches
    // shows it again.
    ASSERT_TRUE(await("the added watch shows the counter", [this] { return watchShows("0 (0x0000)"); }))
        << "watch line \"" << countWatch() << "\"";
    menu(kRunWatches);
    ASSERT_TRUE(await("the watch shows the counter", [this] { return watchShows("0 (0x0000)"); }))
        << "watch line \"" << countWatch() << "\"";

    // Over the counter's statement to the call; into the call.
    menu(kStatementStepOver);
    ASSERT_TRUE(await("step over stops at the call", [this] { return standsAt("/* call */"); }));
    menu(kStatementStepInto);
    ASSERT_TRUE(await("step into stops inside the called function", [this] { return standsAt("/* toggle */"); }));
    EXPECT_TRUE(colouredFrom(*editor, statementPosition(source, "/* toggle */"), gExecutionBg.colour,
                             gExecutionFg.colour));
    // The stack window holds the return address into the calling statement.
    const ADDR24 call = statementAddress("/* call */");
    const ADDR24 after = statementAddress("/* store */");
    cTextStack* stack = window->openStackWindow(0);
    ASSERT_NE(stack, nullptr);
    const auto holdsReturn = [&] {
        const std::vector<std::string> lines = linesOf(*stack);
        for (size_t i = lines.size() > 18 ? lines.size() - 18 : 0; i < lines.size(); ++i) {
            const size_t colon = lines[i].find(": ");
            if (colon == std::string::npos)
                continue;
            const unsigned word = static_cast<unsigned>(std::strtoul(lines[i].c_str() + colon + 2, nullptr, 16));
            if (word > call.offset && word < after.offset)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(await("the stack window shows the return address", holdsReturn))
        << "call at " << hex4(call.offset) << ", next statement at " << hex4(after.offset);

    // Run again: the same breakpoint, the counter one further.
    menu(kRun);
    ASSERT_TRUE(await("Run stops at the breakpoint again", [this] { return standsAt("/* loop */"); }));
    ASSERT_TRUE(await("the watch shows the next count", [this] { return watchShows("1 (0x0001)"); }))
        << "watch line \"" << countWatch() << "\"";

    // The breakpoint off; the program runs to its key read, and Stop.
    toggleBreakpointAt("/* loop */");
    EXPECT_EQ(boardBreakpoints().substr(0, 2), "0") << shown();
    menu(kRun);
    ASSERT_EQ(window->debugMode(), 2) << shown();
    EXPECT_NE(modePane(), loadResourceString(kStoppedModeText));
    ASSERT_TRUE(await("the loop runs to its end", [this] { return peek(kBlinkCount, 2) == "6400"; }))
        << "count word " << peek(kBlinkCount, 2);
    menu(kStop);
    ASSERT_TRUE(await("Stop stops the running program", [this] { return window->debugMode() == 1; }));
    EXPECT_TRUE(boxes.boxes().empty()) << shown();

    // Back to edit mode: the editor writable again, no execution point.
    menu(kLeaveDebugging);
    EXPECT_EQ(window->debugMode(), 0) << shown();
    EXPECT_EQ(editor->editMode(), 0);
    EXPECT_FALSE(colouredFrom(*editor, loop, gExecutionBg.colour, gExecutionFg.colour));
    EXPECT_TRUE(boxes.boxes().empty()) << shown();
}

TEST_F(DebugRoad, TcpBreakpointStepsWatchAndStop)
{
    walk();
}

using Z180DebugRoad = OnZ180<DebugRoad>;
TEST_F(Z180DebugRoad, TcpBreakpointStepsWatchAndStop)
{
    walk();
}

// A read the board refuses after a stop (the dump window's refresh): the
// stop is shown, then the failure is reported as a failed command's is and
// debug mode is left with the link.
TEST_F(DebugRoad, ARefusedReadAfterAStopIsReportedAndDebugModeIsLeft)
{
    ASSERT_TRUE(startBlink());
    window->openDumpWindow(kCreateWindow | kActivateWindow);
    pump();
    ASSERT_NE(window->openDumpWindow(0), nullptr);
    ASSERT_EQ(board.command("target fault 0 2 1 nak"), "ok");
    boxes.clear();
    menu(kStatementStepOver);
    ASSERT_TRUE(await("the refused read is reported", [this] { return !boxes.boxes().empty(); }))
        << "board " << board.command("target state");
    EXPECT_EQ(boxes.boxes().size(), 1u) << shown();
    EXPECT_EQ(window->debugMode(), 0) << shown();
    EXPECT_FALSE(tcIsConnected()) << "the link is closed";
}

// The same refusal when the stop comes before the step's own answer (as a
// busy machine often takes them): the stop's refresh then runs inside the
// step's wait, and the close for the refused read ends that wait. The user
// gets the one box of the refused read, not a second one for the step.
TEST_F(DebugRoad, ARefusedReadInAStopAheadOfTheStepsAnswerIsReportedOnce)
{
    ASSERT_TRUE(startBlink());
    window->openDumpWindow(kCreateWindow | kActivateWindow);
    pump();
    ASSERT_NE(window->openDumpWindow(0), nullptr);
    const std::string registers = board.command("target regs");
    ASSERT_EQ(registers.substr(0, 3), "ok ");
    // The step is answered by the board's script: the registers and the
    // stop first, the step's acknowledgement behind them, in one write.
    ASSERT_EQ(board.command("rule 1 1 silent - 0 0 then 1 17 " + registers.substr(3) + " then 1 5 - then 1 129 -"),
              "ok");
    ASSERT_EQ(board.command("target fault 0 2 1 nak"), "ok");
    boxes.clear();
    menu(kStatementStepOver);
    ASSERT_TRUE(await("the refused read is reported", [this] { return !boxes.boxes().empty(); }));
    pump();
    ASSERT_EQ(boxes.boxes().size(), 1u) << shown();
    EXPECT_NE(boxes.boxes()[0].text.find(loadResourceString(5033)), std::string::npos) << shown();
    EXPECT_EQ(window->debugMode(), 0) << shown();
    EXPECT_FALSE(tcIsConnected()) << "the link is closed";
}

// The same program over the serial pair: the cold loader, the pilot BIOS
// and the baud change before the compile.
class SerialDebugRoad : public BlinkSession {
protected:
    void SetUp() override
    {
        BlinkSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        if (!serialOptions(options))
            GTEST_SKIP() << "no serial pair (./run-tests starts one)";
        options.serialPollInterval = 1000000;
        // On a machine loaded by a parallel test run the simulated board can
        // outlast one answer's wait during the long downloads; the requests
        // are sent again, as a user would set for a slow line.
        options.serialRetryCount = 3;
        setTargetOptions(options);
        startBoardLine("cold");
    }
};

TEST_F(SerialDebugRoad, ColdLoaderPilotBiosAndTheStopAtTheBreakpoint)
{
    ASSERT_TRUE(stopBlinkInItsLoop());
    EXPECT_EQ(board.command("target baud"), "ok 115200") << "the debug baud rate negotiated";
    EXPECT_TRUE(colouredFrom(*editor, statementPosition(source, "/* loop */"), gExecutionBg.colour,
                             gExecutionFg.colour));
    menu(kStatementStepOver);
    ASSERT_TRUE(await("step over stops at the call", [this] { return standsAt("/* call */"); }));
    menu(kLeaveDebugging);
    EXPECT_EQ(window->debugMode(), 0) << shown();
    EXPECT_TRUE(boxes.boxes().empty()) << shown();
}

} // namespace
