// The compile command and the debug commands against the simulated board:
// F5 prepares the target, compiles and downloads the program and stops it
// at its first statement under the poll timer; run, stop, the steps, reset
// and disconnect; the poll's count of ticks and its failure; a link event;
// "Include RST 28" off; the commands' enablers; the debug windows brought
// back; an unexpected exception inside the compile. Over TCP: download
// only, compile errors and warnings, a cancelled BIOS compile, the compile
// to a file for the board, a compile after a failed poll, and a tick that
// comes while a poll waits.
#include "tests/gui/app/targetprep/targetprep_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/path_completion.h"
#include "compcore/base/target_cpu.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/connection.h"
#include "compcore/link/kernel_requests.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/compiler_options.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/shell/check_marks.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/targetprep/compile_commands.h"
#include "gui/app/targetprep/target_prep.h"
#include "gui/debugwin/debug_options.h"
#include "gui/textwin/message_window.h"
#include "gui/textwin/vrxedit.h"
#include "platform/owl/event_handler.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/support/message_pump.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

// The target's debug-option bit that allows instruction steps.
constexpr uint8_t kInstructionStepBit = 0x02;

// The program under the debugger: a loop, a called function and output.
// A test writes the word at 0xB000 while the program stands at its first
// statement; 1 keeps it in its last loop.
const char kProgram[] = R"(int total;

int twice(int x)
{
    return x + x;                       /* twice */
}

main()
{
    int mode;
    int k;
    mode = *(int *)0xB000;              /* first */
    total = twice(mode);                /* second */
    for (k = 0; k < 3; k++) {
        total = total + 1;              /* loop */
    }
    putchar('A');
    while (mode == 1)
        total = total + 1;
}
)";


class CompileCommandTest : public TargetPrepTest {
protected:
    void SetUp() override
    {
        TargetPrepTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        startCompileRun();
        ASSERT_EQ(board.command("target bauds 2400,9600,19200,38400,57600,115200"), "ok");
        program.addFile("PROG.C", kProgram);
        if (gStatusBar)
            gStatusBar->setEnabled(true);
    }
    void TearDown() override
    {
        endCompileRun();
        TargetPrepTest::TearDown();
    }

    cEditFrame* openProgram()
    {
        window->openFile(program.file("PROG.C").c_str(), 0);
        pump();
        return gEditFrames.head;
    }
    bool enabled(uint32_t id)
    {
        TCommandEnabler enabler(id);
        window->RouteCommandEnable(enabler);
        return enabler.IsEnabled();
    }
    int dbgCount(int subtype, int first = 0) { return static_cast<int>(framesOf(kLinkDbg, subtype, first).size()); }
    // Waits until the program stands again.
    bool stopped()
    {
        return pumpUntil([this] { return window->debugMode() == 1; });
    }
    std::string modePane() const { return gStatusBar ? gStatusBar->pane(cStatBar::Mode).text() : ""; }
    uint32_t statement(const std::string& marker) const { return statementAt(kProgram, marker); }
    // Ticks the poll timer by hand until a poll of the subtype reaches the
    // board; the ticks it took (0 when none came within the limit).
    int ticksToPoll(int type, int subtype, int limit = 20)
    {
        for (int tick = 1; tick <= limit; ++tick) {
            const int before = board.stats().frames;
            window->evTimer(cMainWindow::kPollTimerId, 0);
            if (!framesOf(type, subtype, before).empty())
                return tick;
        }
        return 0;
    }
    void setPollIntervals(int32_t serialMs, int32_t tcpMs)
    {
        TCOptionsType options;
        getTargetOptions(options);
        options.serialPollInterval = serialMs;
        options.ethernetPollInterval = tcpMs;
        setTargetOptions(options);
    }

};

class SerialCompileTest : public CompileCommandTest {
protected:
    void SetUp() override
    {
        CompileCommandTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        if (!serialOptions(options))
            GTEST_SKIP() << "no serial pair (./run-tests starts one)";
        options.serialPollInterval = 210;
        // On a machine loaded by a parallel test run the simulated board can
        // outlast one answer's wait during the long downloads; the requests
        // are sent again, as a user would set for a slow line. The reader's
        // own race is shown by the serial link's tests.
        options.serialRetryCount = 3;
        setTargetOptions(options);
        startBoardLine("cold");
    }

    TCOptionsType options;
};

TEST_F(SerialCompileTest, F5PreparesTheTargetAndStopsAtMainsFirstStatementUnderThePollTimer)
{
    cEditFrame* frame = openProgram();
    ASSERT_NE(frame, nullptr);
    // A message window left from an earlier compile.
    ASSERT_NE(window->openMessageWindow(kCreateWindow), nullptr);

    window->SendMessage(WM_COMMAND, 1250);
    pump();
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    EXPECT_FALSE(isBiosStale());
    EXPECT_EQ(board.command("target bios"), "ok 2") << "the BIOS started in flash";
    EXPECT_EQ(dbgCount(kDbgStartProgram), 1);
    EXPECT_EQ(window->debugMode(), 1);
    EXPECT_EQ(gDebugEditor, frame);
    EXPECT_EQ(frame->editor()->editMode(), 2) << "read-only while debugging";
    EXPECT_TRUE(window->executionShown);
    EXPECT_EQ(window->executionPos, statement("/* first */"));
    EXPECT_TRUE(window->isPolling());
    EXPECT_EQ(window->debugFrame(kMessageWindow), nullptr) << "a clean compile closes the message window";
    EXPECT_EQ(gCompileCommandRunning, 0);
    EXPECT_EQ(modePane(), loadResourceString(724));

    // 210 ms a poll at 70 ms a tick: every third tick sends SYS NOOP.
    ASSERT_GT(ticksToPoll(kLinkSys, kSysNoop), 0);
    EXPECT_EQ(ticksToPoll(kLinkSys, kSysNoop), 3);
    EXPECT_EQ(ticksToPoll(kLinkSys, kSysNoop), 3);

    // Statement steps: over to the next statement, into the called function.
    window->SendMessage(WM_COMMAND, 77);
    ASSERT_TRUE(stopped());
    EXPECT_EQ(window->executionPos, statement("/* second */"));
    window->SendMessage(WM_COMMAND, 76);
    ASSERT_TRUE(stopped());
    EXPECT_EQ(window->executionPos, statement("/* twice */"));

    // With the disassembly window open: step over by instruction while the
    // target allows it, else by statement; step into always by instruction.
    ASSERT_NE(window->openAssemblyWindow(kCreateWindow), nullptr);
    struct StepCase {
        uint32_t command;
        bool instructionsAllowed;
        bool bySource;
    };
    const uint8_t bits = gTargetDebugOptions.bits;
    for (const StepCase& step : {StepCase{66, true, false}, StepCase{66, false, true}, StepCase{65, false, false}}) {
        SCOPED_TRACE(step.command);
        gTargetDebugOptions.bits = step.instructionsAllowed ? bits : static_cast<uint8_t>(bits & ~kInstructionStepBit);
        const int first = board.stats().frames;
        window->SendMessage(WM_COMMAND, step.command);
        ASSERT_TRUE(stopped());
        const std::vector<SimBoard::Frame> steps = framesOf(kLinkDbg, kDbgSingleStep, first);
        ASSERT_EQ(steps.size(), 1u);
        ASSERT_EQ(steps[0].data.size(), 1u);
        EXPECT_EQ((steps[0].data[0] & 0x08) != 0, step.bySource);
    }
    gTargetDebugOptions.bits = bits;

    // Reset: the board reset, the program stopped at main's start again.
    int first = board.stats().frames;
    window->SendMessage(WM_COMMAND, 60);
    ASSERT_TRUE(stopped());
    EXPECT_EQ(dbgCount(kDbgReset, first), 1);
    EXPECT_EQ(dbgCount(kDbgStartProgram, first), 1);
    EXPECT_EQ(window->executionPos, statement("/* first */"));

    // Run (polled), stop inside the last loop; run without polling.
    ASSERT_EQ(board.command("target poke b000 0100"), "ok");
    window->SendMessage(WM_COMMAND, 61);
    EXPECT_EQ(window->debugMode(), 2);
    EXPECT_EQ(modePane(), loadResourceString(735));
    EXPECT_TRUE(enabled(63));
    EXPECT_FALSE(enabled(62));
    window->SendMessage(WM_COMMAND, 63);
    ASSERT_TRUE(stopped());
    EXPECT_NE(board.command("target state").find(" stop"), std::string::npos);
    window->SendMessage(WM_COMMAND, 62);
    EXPECT_EQ(window->debugMode(), 2);
    EXPECT_FALSE(window->isPolling());
    EXPECT_NE(modePane().find("no polling"), std::string::npos) << modePane();
    window->SendMessage(WM_COMMAND, 63);
    ASSERT_TRUE(stopped());

    // Disconnect: the link closed, and this leave sends no reset.
    first = board.stats().frames;
    window->SendMessage(WM_COMMAND, 73);
    EXPECT_EQ(window->debugMode(), 0);
    EXPECT_FALSE(tcIsConnected());
    EXPECT_EQ(dbgCount(kDbgReset, first), 0);
    EXPECT_FALSE(window->skipResetOnLeave()) << "used by that leave";
    EXPECT_EQ(gDebugEditor, nullptr);
    EXPECT_EQ(frame->editor()->editMode(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// ---- A program under the debugger over the serial pair

class DebugSessionTest : public SerialCompileTest {
protected:
    void SetUp() override
    {
        SerialCompileTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        options.serialPollInterval = 30000;
        setTargetOptions(options);
        frame_ = openProgram();
        ASSERT_NE(frame_, nullptr);
    }
    // F5, then the program stands at its first statement.
    void compileAndStart()
    {
        window->SendMessage(WM_COMMAND, 1250);
        pump();
        ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
        ASSERT_EQ(window->debugMode(), 1);
    }

    cEditFrame* frame_ = nullptr;
};

TEST_F(DebugSessionTest, WithoutRst28TheProgramRunsWithoutTheDebugger)
{
    gIncludeRst28 = 0;
    window->SendMessage(WM_COMMAND, 1250);
    pump();
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(boxes.boxes().back().text, loadResourceString(4001));
    EXPECT_EQ(gProgramRunKind, 2);
    EXPECT_EQ(dbgCount(kDbgStartProgram), 0);
    EXPECT_EQ(window->debugMode(), 0);
    // Run asks for "Include RST 28" and does nothing else.
    EXPECT_FALSE(enabled(61));
    boxes.clear();
    const int first = board.stats().frames;
    window->SendMessage(WM_COMMAND, 74);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(4026));
    EXPECT_EQ(boxes.boxes()[0].caption, loadResourceString(16));
    EXPECT_EQ(board.stats().frames, first);
}

TEST_F(DebugSessionTest, PollsFollowTheIntervalAndAFailedPollEndsDebuggingOnce)
{
    compileAndStart();
    ASSERT_TRUE(window->isPolling());
    // An interval below one tick polls on every tick.
    setPollIntervals(50, 30000);
    ASSERT_EQ(ticksToPoll(kLinkSys, kSysNoop, 1), 1);
    // Lowered while polling runs: the counter is past the new count, so the
    // next tick polls.
    setPollIntervals(30000, 30000);
    EXPECT_EQ(ticksToPoll(kLinkSys, kSysNoop, 3), 0);
    setPollIntervals(140, 30000);
    EXPECT_EQ(ticksToPoll(kLinkSys, kSysNoop, 1), 1);

    // The board goes silent: one error box, edit mode, the link closed, the
    // timer stopped, the next serial leave without a reset.
    setPollIntervals(50, 30000);
    TCOptionsType quick;
    getTargetOptions(quick);
    quick.serialResponseTimeout = 300;
    quick.serialRetryCount = 0;
    setTargetOptions(quick);
    // The open link keeps the wait it was opened with until it is told.
    tcSetTimeout(quick.serialResponseTimeout);
    tcSetRetries(quick.serialRetryCount);
    ASSERT_EQ(board.command("rule 0 1 silent - 0 0"), "ok");
    const int first = board.stats().frames;
    window->evTimer(cMainWindow::kPollTimerId, 0);
    pump();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(window->debugMode(), 0);
    EXPECT_FALSE(tcIsConnected());
    EXPECT_FALSE(window->isPolling());
    EXPECT_TRUE(isBiosStale());
    EXPECT_EQ(dbgCount(kDbgReset, first), 0) << "the leave after a failed poll sends no reset";
    ASSERT_EQ(board.command("rule 0 1 none"), "ok");
    setTargetOptions(options);
}

TEST_F(DebugSessionTest, ALinkEventIsShownOnceAndEndsDebugging)
{
    compileAndStart();
    tcSetLinkEvent(kEventLoaderDropped, 1, 57);
    window->evTimer(cMainWindow::kPollTimerId, 0);
    pump();
    ASSERT_EQ(boxes.boxes().size(), 1u) << "no second box for the failure";
    EXPECT_NE(boxes.boxes()[0].text.find("Loader dropped connection"), std::string::npos);
    EXPECT_EQ(window->debugMode(), 0);
    EXPECT_FALSE(tcIsConnected());
    EXPECT_FALSE(window->isPolling());
}

TEST_F(DebugSessionTest, TheDebugCommandsAreEnabledByModeAndTheDebugWindowsComeBack)
{
    struct Case {
        uint32_t command;
        bool inEdit;
        bool inStopped;
    };
    const Case table[] = {{62, false, true}, {63, false, false}, {66, false, true}, {65, false, true},
                          {77, false, true}, {76, false, true},  {60, false, true}, {69, false, true},
                          {85, false, true}, {84, false, true},  {86, false, true}, {104, false, true},
                          {81, false, true}, {83, false, true},  {1250, true, true}, {61, true, true}};
    for (const Case& c : table)
        EXPECT_EQ(enabled(c.command), c.inEdit) << c.command << " in edit mode";
    compileAndStart();
    for (const Case& c : table)
        EXPECT_EQ(enabled(c.command), c.inStopped) << c.command << " stopped";
    // The reduced mode keeps the priority pane and code at cursor off.
    const uint16_t mode = gSettingsMode;
    gSettingsMode = 1;
    EXPECT_FALSE(enabled(69));
    EXPECT_FALSE(enabled(85));
    gSettingsMode = mode;
    // Target memory needs a loaded BIOS unless the program runs alone.
    setBiosStale(1);
    EXPECT_FALSE(enabled(84));
    gProgramRunKind = 2;
    EXPECT_TRUE(enabled(86));
    gProgramRunKind = 0;
    setBiosStale(0);

    // Run watches without target support says so.
    ASSERT_NE(window->openWatchWindow(kCreateWindow), nullptr);
    const uint8_t bits = gTargetDebugOptions.bits;
    gTargetDebugOptions.bits = 0;
    window->SendMessage(WM_COMMAND, 83);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(5166));
    EXPECT_EQ(boxes.boxes()[0].caption, "error");
    gTargetDebugOptions.bits = bits;
    boxes.clear();

    // Entering debug mode reopens the windows the last mode change closed,
    // but not the stdio window.
    ASSERT_NE(window->openStdioWindow(kCreateWindow), nullptr);
    ASSERT_NE(window->openStackWindow(kCreateWindow), nullptr);
    window->setDebugMode(0);
    EXPECT_EQ(window->debugFrame(kWatchWindow), nullptr);
    EXPECT_EQ(window->debugFrame(kStdioWindow), nullptr);
    window->setDebugMode(1);
    EXPECT_NE(window->debugFrame(kWatchWindow), nullptr);
    EXPECT_NE(window->debugFrame(kStackWindow), nullptr);
    EXPECT_EQ(window->debugFrame(kStdioWindow), nullptr);
}

TEST_F(DebugSessionTest, AnExceptionOutsideTheFamilyShowsAnInternalError)
{
    compileAndStart();
    // The busy box's poll throws something no part of the system throws.
    const BusyPollFunction previous = setBusyPollFunction([] { throw std::runtime_error("unexpected"); });
    window->SendMessage(WM_COMMAND, 1250);
    setBusyPollFunction(previous);
    pump();
    ASSERT_FALSE(boxes.boxes().empty()) << "the failure is not silent";
    EXPECT_NE(boxes.boxes().back().text.find(loadResourceString(5017)), std::string::npos);
    EXPECT_EQ(window->debugMode(), 0);
}

} // namespace

// ---- F5 over TCP

// The busy boxes opened while it lives: caption and first line.
class BusyBoxOpens {
public:
    BusyBoxOpens() : previous_(setBusyBoxOperations(&kRecording))
    {
        gRecorder = this;
        gRecorderPrevious = previous_;
    }
    ~BusyBoxOpens()
    {
        setBusyBoxOperations(previous_);
        gRecorder = nullptr;
    }
    BusyBoxOpens(const BusyBoxOpens&) = delete;
    BusyBoxOpens& operator=(const BusyBoxOpens&) = delete;

    std::vector<std::string> firstLines;

private:
    static void open(uint8_t mode, const char* caption, const char* firstLine)
    {
        if (gRecorder)
            gRecorder->firstLines.emplace_back(firstLine ? firstLine : "");
        if (gRecorderPrevious && gRecorderPrevious->open)
            gRecorderPrevious->open(mode, caption, firstLine);
    }
    static void close()
    {
        if (gRecorderPrevious && gRecorderPrevious->close)
            gRecorderPrevious->close();
    }
    static void setCaption(const char* caption)
    {
        if (gRecorderPrevious && gRecorderPrevious->setCaption)
            gRecorderPrevious->setCaption(caption);
    }
    static inline BusyBoxOpens* gRecorder = nullptr;
    static inline const BusyBoxOperations* gRecorderPrevious = nullptr;
    static constexpr BusyBoxOperations kRecording{open, close, setCaption};

    const BusyBoxOperations* previous_;
};

class TcpCompileTest : public CompileCommandTest {
protected:
    void SetUp() override
    {
        CompileCommandTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A login without a pass phrase: no dialog asks for one.
        board.setLogin(0, "");
        setTargetOptions(tcpOptions());
        setPollIntervals(30000, 30000);
        frame_ = openProgram();
        ASSERT_NE(frame_, nullptr);
    }
    void compile()
    {
        window->SendMessage(WM_COMMAND, 1250);
        pump();
    }
    cEditFrame* open(const std::string& name, const std::string& text)
    {
        program.addFile(name, text);
        window->openFile(program.file(name).c_str(), 0);
        pump();
        return gEditFrames.head;
    }
    bool messagesShown()
    {
        cFrame* messages = window->debugFrame(kMessageWindow);
        return messages && messages->GetHandle() && ::IsWindowVisible(messages->GetHandle());
    }

    cEditFrame* frame_ = nullptr;
};

TEST_F(TcpCompileTest, DownloadOnlyLeavesTheProgramRunningWithTheLinkClosedAndTheNextF5PreparesAgain)
{
    gTcpDownloadOnly = 1;
    compile();
    ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.boxes()[0].text;
    EXPECT_EQ(boxes.boxes()[0].text, "Program Successfully loaded and running on target");
    EXPECT_EQ(boxes.boxes()[0].caption, "Success");
    const std::vector<SimBoard::Frame> commands = framesOf(kLinkDbg, kDbgLoaderCommand);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(hexOf(commands[0].data), "04");
    EXPECT_EQ(dbgCount(kDbgStartProgram), 0);
    EXPECT_FALSE(tcIsConnected());
    EXPECT_TRUE(isBiosStale());
    EXPECT_EQ(window->debugMode(), 0);

    boxes.clear();
    const int first = board.stats().frames;
    compile();
    EXPECT_EQ(dbgCount(kDbgColdLoader, first), 1) << "the target is prepared again";
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The debug editor refuses keys until Run > Leave Debugging, at a stop and
// after the program ended; each refused key leaves the reason and the way out
// on the status bar (written again only when another text took its place).
TEST_F(TcpCompileTest, AKeyRefusedWhileDebuggingTellsWhyOnTheStatusBar)
{
    compile();
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    ASSERT_EQ(window->debugMode(), 1);
    cTextEdit* editor = frame_->editor();
    const std::string notice = loadResourceString(5176);
    ASSERT_FALSE(notice.empty());
    const auto messagePane = [] { return std::string(gStatusBar->pane(cStatBar::Message).text()); };
    const auto typeInto = [&](WPARAM c) {
        editor->SendMessage(WM_CHAR, c, 0);
        pump();
    };
    const std::string before = editor->lockLine(0);
    editor->unlockLine(0);

    const std::function<bool()> states[] = {
        [] { return true; },   // stopped at the first statement
        [&] {
            window->SendMessage(WM_COMMAND, 61);
            return pumpUntil([] { return programEnded(); });
        },
    };
    for (const auto& reach : states) {
        ASSERT_TRUE(reach());
        ASSERT_NE(messagePane(), notice);
        typeInto('x');
        EXPECT_EQ(messagePane(), notice);
        editor->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
        typeInto('y');
        EXPECT_EQ(messagePane(), notice);
        EXPECT_EQ(editor->lockLine(0), before);
        editor->unlockLine(0);
    }

    window->SendMessage(WM_COMMAND, 30);   // Run > Leave Debugging
    pump();
    ASSERT_EQ(window->debugMode(), 0);
    EXPECT_NE(messagePane(), notice) << "the way out was taken: the notice is gone";
    editor->setCursor(0);
    typeInto('z');
    EXPECT_EQ(std::string(editor->lockLine(0)), "z" + before);
    editor->unlockLine(0);
    EXPECT_NE(messagePane(), notice);
}

// The BIOS compile switches "Assume Pallex CPU" on for both CPUs, so that
// the program starts through the debug kernel either way. Its menu item, as
// the Compile menu shows it when opened, follows the board: ticked and
// enabled on the maker's board, greyed and unticked on a Z180 board (the
// compile follows the board there), and the switch again once the link is
// closed.
TEST_F(TcpCompileTest, TheBiosCompileTicksAssumePallexCpuForTheBoardsCpu)
{
    HMENU menu = GetMenu(frame->GetHandle());
    ASSERT_NE(menu, nullptr);
    // The popup that holds the item, opened as the user opens it.
    const std::function<HMENU(HMENU)> popupOf = [&](HMENU parent) -> HMENU {
        for (int i = 0; i < GetMenuItemCount(parent); ++i) {
            if (GetMenuItemID(parent, i) == 147)
                return parent;
            if (HMENU sub = GetSubMenu(parent, i))
                if (HMENU found = popupOf(sub))
                    return found;
        }
        return nullptr;
    };
    HMENU popup = popupOf(menu);
    ASSERT_NE(popup, nullptr);
    const auto itemState = [&] {
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        return GetMenuState(menu, 147, MF_BYCOMMAND);
    };
    for (const bool pallex : {true, false, true, false}) {
        SCOPED_TRACE(pallex ? "kx5" : "z180");
        setAssumePallexCpu(frame, false);
        ASSERT_EQ(board.command(pallex ? "target cpu kx5" : "target cpu z180"), "ok");
        compile();
        ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
        ASSERT_EQ(window->debugMode(), 1);
        EXPECT_EQ(gAssumePallexCpu, 1);
        const std::string state = board.command("target state");
        EXPECT_NE(state.find(" start"), std::string::npos) << state;
        const UINT shown = itemState();
        EXPECT_EQ(shown & MF_CHECKED, pallex ? static_cast<UINT>(MF_CHECKED) : 0u);
        EXPECT_EQ(shown & MF_GRAYED, pallex ? 0u : static_cast<UINT>(MF_GRAYED));
    }
    // Disconnected from the Z180 board, the item is the switch again.
    window->SendMessage(WM_COMMAND, 73);
    pump();
    ASSERT_FALSE(tcIsConnected());
    const UINT shown = itemState();
    EXPECT_EQ(shown & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(shown & MF_GRAYED, 0u);
}

// A Z180 board says so in its board information: F5 compiles the Z180 BIOS
// installed beside the program, the program for the Z180, and stops it at
// its first statement; the next compile for the maker's board takes
// "DefaultBIOS" again.
TEST_F(TcpCompileTest, TheBoardsCpuChoosesTheInstalledBios)
{
    struct Case {
        const char* cpu;
        const char* bios;
        int cpuFlag;
    };
    for (const Case& c : {Case{"z180", "Z180BIOS.C", 0}, Case{"kx5", "PALLEXBIOS.C", 1}}) {
        SCOPED_TRACE(c.cpu);
        ASSERT_EQ(board.command(std::string("target cpu ") + c.cpu), "ok");
        compile();
        ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
        const std::string source = window->biosSourcePath();
        EXPECT_EQ(source.substr(source.rfind('\\') + 1), c.bios);
        EXPECT_EQ(gTargetCpuFlag, c.cpuFlag);
        ASSERT_EQ(window->debugMode(), 1);
        const std::string state = board.command("target state");
        EXPECT_EQ(state.substr(0, 11), "ok stopped ");
        EXPECT_NE(state.find(" start"), std::string::npos) << state;
    }
}

// F5 compiles the file the user has in front, whatever the debugger does
// with the program compiled before (stopped, ended, running), and Leave
// Debugging keeps the user's window in front of the old program's editor.
TEST_F(TcpCompileTest, F5CompilesTheFileInFrontInEveryDebugStateAndLeavingKeepsItInFront)
{
    cEditFrame* const prog = frame_;
    cEditFrame* const other = open("OTHER.C", "int count;\n\nmain()\n{\n    count = 1;\n    count = count + 2;\n}\n");
    ASSERT_NE(other, prog);
    const auto bringForward = [&](cEditFrame* frame) {
        window->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetHandle()));
        pump();
        ASSERT_EQ(window->GetActiveMDIChild(), frame);
    };
    bringForward(prog);
    compile();
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    ASSERT_EQ(gDebugEditor, prog);

    // The user brings the file that is not being debugged forward each time.
    const auto notDebugged = [&] { return gDebugEditor == prog ? other : prog; };
    struct Case {
        const char* state;
        std::function<bool()> reach;   // from the program standing at its start
    };
    const Case cases[] = {
        {"stopped", [] { return true; }},
        {"ended",
         [&] {
             window->SendMessage(WM_COMMAND, 61);
             return pumpUntil([] { return programEnded(); });
         }},
        {"running",
         [&] {
             if (board.command("target poke b000 0100") != "ok")
                 return false;
             window->SendMessage(WM_COMMAND, 61);
             // Its output opens the stdio window before the user turns away.
             return pumpUntil([&] { return window->debugFrame(kStdioWindow) != nullptr; }) &&
                    window->debugMode() == 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_EQ(board.command("target poke b000 0000"), "ok");
        ASSERT_TRUE(c.reach());
        cEditFrame* const old = gDebugEditor;
        cEditFrame* const front = notDebugged();
        bringForward(front);
        compile();
        ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
        EXPECT_STREQ(gCompileFileName, front->editor()->fileName());
        EXPECT_EQ(gDebugEditor, front);
        EXPECT_EQ(window->debugMode(), 1);
        EXPECT_EQ(window->GetActiveMDIChild(), front);
        EXPECT_EQ(old->editor()->editMode(), 0) << "the old program's editor is editable again";
    }

    // Leaving with the other file in front keeps it there.
    cEditFrame* const debugged = gDebugEditor;
    cEditFrame* const front = notDebugged();
    bringForward(front);
    window->SendMessage(WM_COMMAND, 30);
    pump();
    EXPECT_EQ(window->debugMode(), 0);
    EXPECT_EQ(gDebugEditor, nullptr);
    EXPECT_EQ(debugged->editor()->editMode(), 0);
    EXPECT_EQ(window->GetActiveMDIChild(), front);
    EXPECT_EQ(gEditFrames.head, front);
}

TEST_F(TcpCompileTest, ACompileErrorStartsNothingAndWarningsOnlyStillStartTheProgram)
{
    open("BAD.C", std::string("#error \"broken\"\n") + kProgram);
    compile();
    EXPECT_EQ(dbgCount(kDbgStartProgram), 0);
    EXPECT_EQ(window->debugMode(), 0);
    EXPECT_TRUE(messagesShown());
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

    const int16_t level = gCompilerOptions[kOptionWarningLevel];
    gCompilerOptions[kOptionWarningLevel] = 1;
    open("WARN.C", std::string("#warns \"look here\"\n") + kProgram);
    compile();
    gCompilerOptions[kOptionWarningLevel] = level;
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    EXPECT_EQ(dbgCount(kDbgStartProgram), 1);
    EXPECT_EQ(window->debugMode(), 1);
    EXPECT_TRUE(messagesShown());
}

TEST_F(TcpCompileTest, ACancelDuringTheBiosCompileLeavesTheBiosStaleAndTheNextF5PreparesAgain)
{
    const BusyPollFunction previous = setBusyPollFunction([] {
        if (gTargetStage == 3 && gCompileWithBios)
            throw xUserCancel("test", 1);
    });
    compile();
    setBusyPollFunction(previous);
    EXPECT_TRUE(isBiosStale());
    EXPECT_TRUE(boxes.boxes().empty()) << "a cancel is quiet";
    EXPECT_EQ(dbgCount(kDbgStartProgram), 0);
    EXPECT_EQ(window->debugMode(), 0);

    const int first = board.stats().frames;
    compile();
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    EXPECT_EQ(dbgCount(kDbgColdLoader, first), 1);
    EXPECT_EQ(window->debugMode(), 1);
}

TEST_F(TcpCompileTest, CompileToFileForTheBoardNamesTheBoardAndNeitherResetsNorStarts)
{
    const BusyBoxOpens opens;
    window->SendMessage(WM_COMMAND, 51);
    pump();
    // Only the compiler's note that the files were written.
    for (const RecordedBox& box : boxes.boxes())
        EXPECT_EQ(box.text, loadResourceString(731));
    EXPECT_NE(std::find(opens.firstLines.begin(), opens.firstLines.end(), "Board: 0x1234"), opens.firstLines.end());
    EXPECT_EQ(dbgCount(kDbgReset), 0);
    EXPECT_EQ(dbgCount(kDbgStartProgram), 0);
    EXPECT_EQ(window->debugMode(), 0);
    EXPECT_EQ(gCompileToFile, 0);
    EXPECT_EQ(gDiscoverBoard, 0);
}

namespace {

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The texts of the compile's listed errors.
std::vector<std::string> errorTexts()
{
    std::vector<std::string> texts;
    for (const sError* entry = gErrorState.head; entry; entry = entry->next)
        if (entry->kind == kErrorKind)
            texts.emplace_back(entry->text);
    return texts;
}

} // namespace

// The targetless compile writes the image for the board the user chose
// without a link: the busy box names that board, the files lie beside the
// source, and its flags are back to normal afterwards, after a good compile
// and after one with errors alike.
TEST_F(TcpCompileTest, TheTargetlessCompileNamesTheChosenBoardOpensNoLinkAndClearsItsFlags)
{
    const TargetlessBoard saved = gTargetlessBoard;
    gTargetlessBoard = referenceTargetlessBoard();
    const uint8_t includeBios = gIncludeBios;
    gIncludeBios = 0;
    const int accepted = board.stats().accepted;
    {
        const BusyBoxOpens opens;
        CommandHandler(targetlessCompile).run();
        pump();
        for (const RecordedBox& box : boxes.boxes())
            EXPECT_EQ(box.text, loadResourceString(731));
        EXPECT_NE(std::find(opens.firstLines.begin(), opens.firstLines.end(), "Board: 0x0a01 - Reference board"),
                  opens.firstLines.end());
    }
    EXPECT_EQ(board.stats().accepted, accepted) << "no link is opened";
    EXPECT_EQ(window->debugMode(), 0);
    EXPECT_EQ(gCompileToFile, 0);
    EXPECT_EQ(gIncludeBiosInImage, 1);
    EXPECT_TRUE(fileExists(program.file("PROG.bin")));

    boxes.clear();
    open("BAD.C", std::string("#error \"broken\"\n") + kProgram);
    CommandHandler(targetlessCompile).run();
    pump();
    EXPECT_TRUE(messagesShown());
    EXPECT_FALSE(fileExists(program.file("BAD.bin")));
    EXPECT_EQ(gCompileToFile, 0);
    EXPECT_EQ(gIncludeBiosInImage, 1);
    EXPECT_EQ(board.stats().accepted, accepted);
    gIncludeBios = includeBios;
    gTargetlessBoard = saved;
}

// A program too large for the Z180's root code, compiled by the targetless
// command with the Z180 BIOS: the message window lists the root code's
// error, no image is written, and the IDE goes on to compile the next
// program cleanly.
TEST_F(TcpCompileTest, AFullRootCodeIsListedAndTheIdeGoesOn)
{
    const TargetlessBoard saved = gTargetlessBoard;
    gTargetlessBoard = referenceTargetlessBoard();
    program.copyIn(testProgramDir() + "..\\fixtures\\target\\bios\\Z180Bios.c", "bios\\Z180Bios.c");
    lstrcpynA(gDefaultBios, "Z180Bios.c", sizeof gDefaultBios);
    setBiosStale(1);
    const std::string fixture = testProgramDir() + "..\\fixtures\\overflow\\z180_root_overflow.c";
    std::ifstream in(fixture, std::ios::binary);
    ASSERT_TRUE(in) << fixture;
    open("OVER.C", std::string(std::istreambuf_iterator<char>(in), {}));
    CommandHandler(targetlessCompile).run();
    pump();
    EXPECT_TRUE(messagesShown());
    // The entry's text begins with the file and the kind.
    const std::string full = std::string(loadResourceString(432)).substr(0, 24);
    EXPECT_EQ(errorTexts().size(), 1u);
    for (const std::string& text : errorTexts())
        EXPECT_NE(text.find(full), std::string::npos) << text;
    EXPECT_FALSE(fileExists(program.file("OVER.bin")));
    ASSERT_TRUE(::IsWindow(window->GetHandle()));

    boxes.clear();
    open("SMALL.C", "int main(void)\n{\n    return 0;\n}\n");
    CommandHandler(targetlessCompile).run();
    pump();
    EXPECT_TRUE(errorTexts().empty()) << errorTexts().front();
    EXPECT_TRUE(fileExists(program.file("SMALL.bin")));
    lstrcpynA(gDefaultBios, "PallexBios.c", sizeof gDefaultBios);
    setBiosStale(1);
    gTargetlessBoard = saved;
}

TEST_F(TcpCompileTest, ACompileAfterAFailedPollOpensAFreshLink)
{
    compile();
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    ASSERT_EQ(window->debugMode(), 1);
    TCOptionsType quick = tcpOptions(300);
    quick.ethernetPollInterval = 50;
    setTargetOptions(quick);
    // The open link keeps the wait it was opened with until it is told.
    tcSetTimeout(quick.ethernetResponseTimeout);
    ASSERT_EQ(board.command("rule 1 24 silent - 0 0"), "ok");
    window->evTimer(cMainWindow::kPollTimerId, 0);
    pump();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    ASSERT_FALSE(tcIsConnected());
    ASSERT_EQ(board.command("rule 1 24 none"), "ok");
    setTargetOptions(tcpOptions());
    boxes.clear();

    const int accepted = board.stats().accepted;
    compile();
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    EXPECT_GT(board.stats().accepted, accepted);
    EXPECT_EQ(window->debugMode(), 1);
}

TEST_F(TcpCompileTest, ATickDuringThePollsWaitSendsNothing)
{
    compile();
    ASSERT_EQ(window->debugMode(), 1);
    // Every tick polls; the board takes a while over the answer.
    setPollIntervals(30000, 50);
    ASSERT_EQ(board.command("rule 1 24 ack - 300 0"), "ok");
    const int first = board.stats().frames;
    // A tick waiting when the poll starts is handled inside its wait.
    ::PostMessageA(window->GetHandle(), WM_TIMER, cMainWindow::kPollTimerId, 0);
    window->evTimer(cMainWindow::kPollTimerId, 0);
    window->stopPolling();
    MSG waiting;
    EXPECT_FALSE(::PeekMessageA(&waiting, window->GetHandle(), WM_TIMER, WM_TIMER, PM_REMOVE))
        << "the waiting tick was handled inside the poll's wait";
    EXPECT_EQ(dbgCount(kDbgNoop, first), 1);
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_EQ(board.command("rule 1 24 none"), "ok");
}

namespace {

// A numbered text filled with its arguments.
std::string formatted(unsigned number, ...)
{
    char format[1024];
    lstrcpynA(format, loadResourceString(number), sizeof format);
    char text[2048];
    va_list arguments;
    va_start(arguments, number);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

} // namespace

// The README's own library, as a user sets it up: MYLIB.LIB beside the
// program, and a copy of the IDE's Lib.dir there with the bare name added,
// chosen in Options > Compiler. F5 finds the library beside the copy and
// the kit's libraries, named bare too, in the IDE's folder. A library named
// by the copy that is not there: one box names the paths looked at (the
// next F5 repeats no box), and the #use's error says the directory lists it
// and names them too; put in its place, the next F5 finds it.
TEST_F(TcpCompileTest, ABareNameInAChosenDirectoryCopyIsFoundBesideItAndAMissingOneNamesThePathsTried)
{
    const TempFolder user;
    user.addFile("Lib.dir", fileBytes(program.file("Lib.dir")) + "MYLIB.LIB\r\nOTHER.LIB\r\n");
    const std::string library = "/*** beginheader square */\r\nint square(int x);\r\n/*** endheader */\r\n"
                                "int square(int x)\r\n{\r\n    return x * x;\r\n}\r\n";
    user.addFile("MYLIB.LIB", library);
    user.addFile("USE.C", "#use \"MYLIB.LIB\"\r\n\r\nint main()\r\n{\r\n    return square(3);\r\n}\r\n");
    user.addFile("OTHER.C", "#use \"OTHER.LIB\"\r\n\r\nint main()\r\n{\r\n    return 0;\r\n}\r\n");
    const uint8_t useLibFile = gDebugOptions.useLibFile;
    {
        const DialogScript choose([&](TDialog& dialog) {
            CheckDlgButton(dialog.GetHandle(), 113, BST_CHECKED);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(113, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(dialog.GetHandle(), 113)));
            SetDlgItemTextA(dialog.GetHandle(), 114, user.file("Lib.dir").c_str());
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(dialog.GetHandle(), IDOK)));
        });
        window->SendMessage(WM_COMMAND, 91);
        pump();
        ASSERT_EQ(choose.shown, 1);
    }
    ASSERT_STREQ(gLibDirFile, user.file("Lib.dir").c_str());
    const auto compileFile = [&](const char* name) {
        if (window->debugMode() != 0) {
            window->SendMessage(WM_COMMAND, 30);
            pump();
        }
        window->openFile(user.file(name).c_str(), 0);
        pump();
        compile();
    };

    compileFile("USE.C");
    const std::string other = user.file("OTHER.LIB");
    const std::string otherInIde = program.file("OTHER.LIB");
    std::vector<std::string> boxTexts;
    for (const RecordedBox& box : boxes.boxes())
        boxTexts.push_back(box.text);
    EXPECT_EQ(boxTexts, (std::vector<std::string>{formatted(2210, user.file("Lib.dir").c_str(), "OTHER.LIB",
                                                            (other + ", " + otherInIde).c_str())}));
    EXPECT_TRUE(errorTexts().empty()) << errorTexts().front();
    EXPECT_EQ(window->debugMode(), 1) << "the program stands at its start";

    boxes.clear();
    compileFile("OTHER.C");
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    const std::vector<std::string> errors = errorTexts();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(formatted(2211, "OTHER.LIB", (other + ", " + otherInIde).c_str())),
              std::string::npos)
        << errors[0];

    user.addFile("OTHER.LIB", library);
    compileFile("OTHER.C");
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    EXPECT_TRUE(errorTexts().empty()) << errorTexts().front();
    EXPECT_EQ(window->debugMode(), 1);

    gDebugOptions.useLibFile = useLibFile;
    gLibFileName[0] = 0;
}

namespace {

// The rows the message window shows.
std::vector<std::string> messageRows(cMainWindow& window)
{
    std::vector<std::string> rows;
    cFrame* frame = window.debugFrame(kMessageWindow);
    if (!frame || !frame->textClient())
        return rows;
    auto* view = static_cast<cTextMessage*>(frame->textClient());
    for (int line = 0; line + 1 < view->lineCount(); ++line)
        rows.emplace_back(view->lockLine(line));
    return rows;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Writes the file anew with a write time later than any before it, so that
// a check of the time sees the change however close the writes come.
void rewrite(const TempFolder& folder, const std::string& name, const std::string& text)
{
    static int later = 0;
    folder.addFile(name, text);
    HANDLE file = CreateFileA(folder.file(name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
    time.QuadPart += static_cast<ULONGLONG>(++later) * 30000000ULL;
    const FILETIME written{time.LowPart, time.HighPart};
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
}

const char kUserLibrary[] = "/*** beginheader square */\r\nint square(int x);\r\n/*** endheader */\r\n"
                            "int square(int x)\r\n{\r\n    return x * x;\r\n}\r\n";
const char kUsingProgram[] = "#use \"MYLIB.LIB\"\r\n\r\nint main()\r\n{\r\n    return square(3);\r\n}\r\n";

// Where a compile meets an error: the file changed (in the program's
// folder), the text put before its own, the file the error is listed in.
struct BrokenFile {
    const char* file;
    const char* breaking;
    const char* errorIn;
    bool isProgram;   // compiled in place of USE.C, a new editor opened on it
};

const BrokenFile kBrokenFiles[] = {
    {"BAD.C", "#error \"broken\"\r\n", "BAD.C", true},
    {"MYLIB.LIB", "/*** endheader */\r\n", "MYLIB.LIB", false},
    {"STRING.LIB", "/*** endheader */\r\n", "STRING.LIB", false},
    {"bios\\PallexBios.c", "#error \"broken\"\r\n", "PallexBios.c", false},
    // A library listed anew that cannot be read.
    {"Lib.dir", "BROKEN.LIB\r\n", "BROKEN.LIB", false},
};

class CompileErrorShownTest : public TcpCompileTest, public testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    void SetUp() override
    {
        TcpCompileTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        program.addFile("Lib.dir", fileBytes(program.file("Lib.dir")) + "MYLIB.LIB\r\n");
        program.addFile("MYLIB.LIB", kUserLibrary);
        program.addFile("BROKEN.LIB", std::string("/*** endheader */\r\n") + kUserLibrary);
        program.addFile("USE.C", kUsingProgram);
    }
    void bringForward(const char* name)
    {
        window->openFile(program.file(name).c_str(), 0);
        pump();
    }
    // The file broken at the first F5 (the BIOS compiled too) or at an F5
    // while the program stands: the Messages window in front of every
    // editor (also of the library's, which listing the error opens) with
    // the error's row, the status bar naming the failure and where, no box.
    void checkShown(const BrokenFile& broken, bool stopped)
    {
        SCOPED_TRACE(std::string(broken.file) + (stopped ? " while stopped" : " at the first F5"));
        const std::string original = broken.isProgram ? kUsingProgram : fileBytes(program.file(broken.file));
        bringForward("USE.C");
        setBiosStale(1);
        if (stopped) {
            compile();
            ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
            ASSERT_EQ(window->debugMode(), 1);
        }
        rewrite(program, broken.file, broken.breaking + original);
        bringForward(broken.isProgram ? broken.file : "USE.C");
        compile();

        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
        EXPECT_EQ(window->debugMode(), 0);
        ASSERT_TRUE(messagesShown());
        EXPECT_EQ(::GetWindow(window->GetHandle(), GW_CHILD), window->debugFrame(kMessageWindow)->GetHandle())
            << "the Messages window is in front";
        const std::vector<std::string> rows = messageRows(*window);
        const std::string name = upper(broken.errorIn);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
            return upper(row).find(name) != std::string::npos && row.find("ERROR") != std::string::npos;
        })) << (rows.empty() ? "no rows" : rows[0]);
        EXPECT_EQ(upper(gStatusBar->pane(cStatBar::Message).text()), upper(formatted(5196, 1, name.c_str(), 1)));

        boxes.clear();
        rewrite(program, broken.file, original);
        if (window->debugMode() != 0) {
            window->SendMessage(WM_COMMAND, 30);
            pump();
        }
    }
};

} // namespace

// A compile that stops on an error shows it wherever the error is: in the
// program, in a library of the user's own or of the kit, in the BIOS, or in
// a library newly listed.
TEST_P(CompileErrorShownTest, InFrontAndOnTheStatusBar)
{
    checkShown(kBrokenFiles[std::get<0>(GetParam())], std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Files, CompileErrorShownTest,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kBrokenFiles))),
                                          testing::Bool()));

// The user's place of the message window outlives the compiles that hide
// and show it again: the size he dragged it to, and a maximise.
TEST_F(TcpCompileTest, TheMessageWindowComesBackAtEachCompileAsTheUserLeftIt)
{
    ::MoveWindow(frame->GetHandle(), 0, 0, 800, 600, TRUE);
    pump();
    open("BAD.C", std::string("#error \"broken\"\n") + kProgram);
    compile();
    ASSERT_TRUE(messagesShown());
    const auto messages = [this] { return window->debugFrame(kMessageWindow)->GetHandle(); };
    const auto place = [](HWND child) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };

    ::MoveWindow(messages(), 10, 100, 700, 300, TRUE);
    compile();
    ASSERT_TRUE(messagesShown());
    const RECT sized{10, 100, 710, 400};
    const RECT now = place(messages());
    EXPECT_TRUE(EqualRect(&now, &sized)) << now.left << "," << now.top << "-" << now.right << "," << now.bottom;

    ::SendMessageA(window->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(messages()), 0);
    pump();
    compile();
    ASSERT_TRUE(messagesShown());
    EXPECT_TRUE(IsZoomed(messages())) << "maximised just before the compile";
    ::SendMessageA(window->GetHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(messages()), 0);
    pump();
    const RECT restored = place(messages());
    EXPECT_TRUE(EqualRect(&restored, &sized)) << "restored to the size the user gave it";
}
