// The debug loop's speed: the user's "compile and run until the stop at the
// first breakpoint" for a generated program of about 1,000 lines, in the
// IDE's own main window against the simulated board, (a) over TCP on
// 127.0.0.1 and (b) over the serial pair at 115200 baud with the board
// reading at the line's pace, the two alternating in one run.
//
// One loop: the compile command (compile, download, start: the program
// stands at main's first statement with the line highlighted), then the
// breakpoint toggled on a line of main's loop and run, until the editor
// shows the stop there. The phases come from the frames the link sends:
//   compile   the command to the first WRITE of the program (over TCP the
//             BIOS is compiled and loaded again first, as every TCP
//             compile does)
//   download  the first WRITE to the next frame sent after the last one
//             (it waits for the last answer)
//   start     from there to the highlighted first statement
//   run       the breakpoint and run to the highlighted breakpoint line
// VIREON_BENCH_TRACE=1 adds the busy box's lines and the frames sent, with
// times, on the error output.
// For (b) it also prints the download time as a fraction of the time the
// image's bytes need at the line rate (10 bits a byte).
//
// It also takes the README's picture (VIREON_SCREENSHOT=FILE.bmp with
// VIREON_BLINK=the scenario program): the program stopped at its
// breakpoint with the debug windows open. bench/debug_loop and
// tools/screenshot run it; it is no ctest test.
#include "tests/gui/app/targetprep/targetprep_fixture.h"

#include "compcore/driver/bios_reload.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/connection.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/trace_log.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/target_options_store.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/targetprep/pass_phrase_dialog.h"
#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/busy_lines.h"
#include "platform/services/shell_settings.h"
#include "tests/support/message_pump.h"
#include "tests/support/seconds_clock.h"
#include "tests/support/window_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kLineBaud = 115200;
constexpr double kLineBytesPerSecond = kLineBaud / 10.0;
constexpr int kDefaultRounds = 3;
constexpr DWORD kStopLimitMs = 60000;
constexpr int kFunctions = 95;   // ten lines each, with main about 1,000 lines

// Command ids of the menus.
constexpr uint32_t kCompileCommand = 1250;
constexpr uint32_t kRunCommand = 61;
constexpr uint32_t kToggleBreakpoint = 67;
constexpr int kWatchAddButton = 103;

const char kBreakpointMarker[] = "/* breakpoint */";
const char kPassPhrase[] = "bench";

// The generated program: functions that compute a little each, and a main
// whose loop calls every one of them and then reaches the breakpoint line.
std::string generatedProgram()
{
    std::ostringstream out;
    out << "/* A generated program of about 1,000 lines for the debug loop. */\n";
    out << "int results[4];\n\n";
    for (int i = 0; i < kFunctions; ++i) {
        out << "int step" << i << "(int x)\n{\n    int y;\n";
        out << "    y = x + " << i << ";\n";
        out << "    if (y > 1000)\n        y = y - 1000;\n";
        out << "    y = y + y;\n";
        out << "    return y + 1;\n}\n\n";
    }
    out << "main()\n{\n    int k;\n    int total;\n    total = 0;\n";
    out << "    for (k = 0; k < 4; k++) {\n";
    for (int i = 0; i < kFunctions; ++i)
        out << "        total = total + step" << i << "(k);\n";
    out << "        results[k] = total;              " << kBreakpointMarker << "\n";
    out << "    }\n}\n";
    return out.str();
}


std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the link sent and received, with times: the frames' decoded first
// lines ("SYS/WRITE", "DBG/STARTPROGRAM (ACK)", ...) and the WRITEs' byte
// counts.
struct LinkEvent {
    double time;
    bool sent;
    std::string name;
    unsigned bytes;
};

class LinkRecorder {
public:
    LinkRecorder()
    {
        current_ = this;
        linkSetTraceHooks(onSend, onReceive, onDump, nullptr, nullptr, nullptr, 0, 0);
    }
    ~LinkRecorder()
    {
        linkSetTraceHooks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
        current_ = nullptr;
    }
    LinkRecorder(const LinkRecorder&) = delete;
    LinkRecorder& operator=(const LinkRecorder&) = delete;

    void setSerial(bool serial) { serial_ = serial; }
    void clear()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }
    std::vector<LinkEvent> events()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    static void onSend() { sending_ = true; }
    static void onReceive() { sending_ = false; }
    static void onDump(const std::uint8_t* bytes, std::size_t count)
    {
        if (current_)
            current_->record(bytes, count);
    }
    void record(const std::uint8_t* bytes, std::size_t count)
    {
        const double time = secondsNow();
        const std::string text = decodeTraceFrame(bytes, count, serial_);
        if (text.empty())
            return;
        const size_t end = text.find("\r\n");
        LinkEvent event{time, sending_, text.substr(0, end), 0};
        if (event.name == "SYS/WRITE" && end != std::string::npos)
            event.bytes = static_cast<unsigned>(std::strtoul(text.c_str() + end + 2, nullptr, 10));
        const std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }

    static inline LinkRecorder* current_ = nullptr;
    static inline thread_local bool sending_ = false;
    bool serial_ = false;
    std::mutex mutex_;
    std::vector<LinkEvent> events_;
};

struct LoopTimes {
    bool ok = false;
    std::string failure;
    double compile = 0;
    double download = 0;
    double start = 0;
    double run = 0;
    double total = 0;
    unsigned imageBytes = 0;
    unsigned writes = 0;
    bool biosLoaded = false;
    bool phases = false;
    double toFirstStop = 0;
};

// With VIREON_BENCH_TRACE set, each step of a loop on the error output.
void trace(const char* step)
{
    static const bool on = std::getenv("VIREON_BENCH_TRACE") != nullptr;
    if (on) {
        std::fprintf(stderr, "%.3f %s\n", secondsNow(), step);
        std::fflush(stderr);
    }
}

// The busy box's lines on the trace, passed on to the sink before.
BusyLineSink gPreviousSink = nullptr;
void traceBusyLine(const char* text)
{
    trace(text ? text : "");
    if (gPreviousSink)
        gPreviousSink(text);
}

// The busy box's opens and closes on the trace (each builds or destroys a
// window).
void traceBusyBox(bool opened)
{
    trace(opened ? "(busy box opened)" : "(busy box closed)");
}

// The pass-phrase dialog gets the board's phrase, kept for the rest of the
// run; any other modal dialog is named on the trace and cancelled, so that
// no loop waits for a user.
void answerDialog(TDialog& dialog)
{
    HWND box = dialog.GetHandle();
    char caption[128] = "";
    ::GetWindowTextA(box, caption, sizeof caption);
    trace(caption);
    if (dynamic_cast<cDlgTCPPassPhrase*>(&dialog)) {
        SetDlgItemTextA(box, cDlgTCPPassPhrase::kPhraseEdit, kPassPhrase);
        CheckDlgButton(box, cDlgTCPPassPhrase::kKeepBox, BST_CHECKED);
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    } else {
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    }
}

class DebugLoop : public TargetPrepTest {
protected:
    void SetUp() override
    {
        TargetPrepTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        startCompileRun(kLineBaud);
        ASSERT_EQ(board.command("target bauds 2400,9600,19200,38400,57600,115200"), "ok");
        gPreviousSink = setBusyLineSink(traceBusyLine);
        setBusyBoxObserver(traceBusyBox);
        // The pass phrase is typed once and kept, as a user does.
        ASSERT_EQ(board.command(std::string("login 1 ") + kPassPhrase), "ok");
    }
    void TearDown() override
    {
        endCompileRun();
        setBusyLineSink(gPreviousSink);
        setBusyBoxObserver(nullptr);
        TargetPrepTest::TearDown();
    }

    cEditFrame* openProgram(const std::string& path)
    {
        window->openFile(path.c_str(), 0);
        pump();
        return gEditFrames.head;
    }

    // The program stands (debug mode 1) with the line of `position` shown
    // as the execution point.
    bool standsAt(uint32_t position) const
    {
        return window->debugMode() == 1 && window->executionShown && (window->executionPos >> 16) == (position >> 16);
    }

    // Compile command, then the breakpoint at `breakpoint` and run; false
    // with the step that failed.
    LoopTimes loop(cEditFrame& editorFrame, uint32_t breakpoint, LinkRecorder& link)
    {
        LoopTimes times;
        if (window->debugMode() != 0)
            window->setDebugMode(0);
        pump();
        boxes.clear();
        link.clear();
        const double commandTime = secondsNow();
        trace("compile command");
        ::SendMessageA(window->GetHandle(), WM_COMMAND, kCompileCommand, 0);
        trace("compile command returned");
        if (!pumpUntil([this] { return window->debugMode() == 1 && window->executionShown; }, kStopLimitMs)) {
            times.failure = "no stop at main's first statement";
            if (!boxes.boxes().empty())
                times.failure += ": " + boxes.boxes().back().text;
            return times;
        }
        const double firstStop = secondsNow();
        trace("first stop");

        cTextEdit* editor = editorFrame.editor();
        editor->setCursor(breakpoint);
        const double runTime = secondsNow();
        editor->SendMessage(WM_COMMAND, kToggleBreakpoint);
        ::SendMessageA(window->GetHandle(), WM_COMMAND, kRunCommand, 0);
        if (!pumpUntil([this, breakpoint] { return standsAt(breakpoint); }, kStopLimitMs)) {
            times.failure = "no stop at the breakpoint";
            if (!boxes.boxes().empty())
                times.failure += ": " + boxes.boxes().back().text;
            return times;
        }
        const double breakpointStop = secondsNow();
        trace("breakpoint stop");

        // The program's WRITEs: those behind the first STARTBIOS (the
        // BIOS's own come before it), up to the start. The download ends
        // with the last one's answer where the link shows answers (serial),
        // else with the next frame sent, which waits for that answer (TCP).
        const std::vector<LinkEvent> events = link.events();
        const auto startBios = std::find_if(events.begin(), events.end(),
                                            [](const LinkEvent& event) { return event.name == "SYS/STARTBIOS"; });
        times.biosLoaded = std::any_of(events.begin(), events.end(),
                                       [](const LinkEvent& event) { return event.name == "SYS/FLASHDATA"; });
        double firstWrite = 0;
        double lastAnswer = 0;
        double nextSent = 0;
        for (auto event = startBios == events.end() ? events.begin() : startBios; event != events.end(); ++event) {
            if (event->name == "DBG/STARTPROGRAM")
                break;
            if (event->sent && event->name == "SYS/WRITE") {
                if (firstWrite == 0)
                    firstWrite = event->time;
                times.imageBytes += event->bytes;
                ++times.writes;
                nextSent = 0;
            } else if (!event->sent && event->name == "SYS/WRITE (ACK)") {
                lastAnswer = event->time;
            } else if (event->sent && firstWrite != 0 && nextSent == 0) {
                nextSent = event->time;
            }
        }
        if (std::getenv("VIREON_BENCH_TRACE"))
            for (const LinkEvent& event : events)
                std::fprintf(stderr, "  %+.3f %s %s %u\n", event.time - commandTime, event.sent ? ">" : "<",
                             event.name.c_str(), event.bytes);
        const double downloadEnd = lastAnswer != 0 ? lastAnswer : nextSent;
        // Without the program's WRITEs on the link (the first serial
        // compile sends them where the trace does not see them) only the
        // sum of the three phases is known.
        times.phases = times.writes > 1 && downloadEnd > firstWrite;
        if (times.phases) {
            times.compile = firstWrite - commandTime;
            times.download = downloadEnd - firstWrite;
            times.start = firstStop - downloadEnd;
        }
        times.toFirstStop = firstStop - commandTime;
        times.run = breakpointStop - runTime;
        times.total = breakpointStop - commandTime;
        times.ok = true;
        return times;
    }

    TCOptionsType tcp_;
    TCOptionsType serial_;
    // The board on the serial line (the fixture's serves TCP).
    std::unique_ptr<SimBoard> serialBoard_;
};

void printLoop(const char* line, int round, const LoopTimes& times, bool serial)
{
    if (!times.ok) {
        std::printf("%-6s round %d: FAILED: %s\n", line, round, times.failure.c_str());
        return;
    }
    if (times.phases)
        std::printf("%-6s round %d: compile %.3f s, download %.3f s (%u bytes in %u writes), start %.3f s, run %.3f s, "
                    "total %.3f s%s",
                    line, round, times.compile, times.download, times.imageBytes, times.writes, times.start, times.run,
                    times.total, times.biosLoaded ? " [BIOS loaded first]" : "");
    else
        std::printf("%-6s round %d: compile, download and start %.3f s, run %.3f s, total %.3f s%s", line, round,
                    times.toFirstStop, times.run, times.total, times.biosLoaded ? " [BIOS loaded first]" : "");
    if (serial && times.phases)
        std::printf(", download at %.0f %% of the line rate",
                    100.0 * (times.imageBytes / kLineBytesPerSecond) / times.download);
    std::printf("\n");
    std::fflush(stdout);
}

int rounds()
{
    const char* text = std::getenv("VIREON_BENCH_ROUNDS");
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : kDefaultRounds;
}

TEST_F(DebugLoop, CompileAndRunToTheFirstBreakpoint)
{
    if (std::getenv("VIREON_SCREENSHOT"))
        GTEST_SKIP() << "a screenshot run";
    const std::string source = generatedProgram();
    program.addFile("LOOP.C", source);
    const uint32_t breakpoint = statementAt(source, kBreakpointMarker);
    std::printf("program: %d lines; machine: %lu cores\n", static_cast<int>(std::count(source.begin(), source.end(), '\n')),
                static_cast<unsigned long>(std::max(1u, static_cast<unsigned>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)))));
    std::fflush(stdout);

    tcp_ = tcpOptions();
    const bool withSerial = serialOptions(serial_);
    if (withSerial) {
        serial_.serialPollInterval = 30000;
        serial_.serialRetryCount = 3;
    } else {
        std::printf("no serial pair (VIREON_SERIAL_PORTS): TCP only\n");
    }

    cEditFrame* editorFrame = openProgram(program.file("LOOP.C"));
    ASSERT_NE(editorFrame, nullptr);
    const DialogScript dialogs(answerDialog);
    LinkRecorder link;
    std::vector<LoopTimes> tcpTimes;
    std::vector<LoopTimes> serialTimes;
    // Round 0 is the first compile of each line (the BIOS load, the pass
    // phrase); the rounds behind it are the loop as a user repeats it.
    for (int round = 0; round <= rounds(); ++round) {
        setTargetOptions(tcp_);
        link.setSerial(false);
        tcpTimes.push_back(loop(*editorFrame, breakpoint, link));
        printLoop("tcp", round, tcpTimes.back(), false);
        if (withSerial) {
            // The first serial loop after a TCP one loads the BIOS again
            // from the cold loader on (the BIOS on the board is the TCP
            // compile's); a real board is reset into its cold loader by the
            // DTR pulse, which the pseudo-terminal does not carry, so a
            // fresh board serves the line. The second loop keeps the BIOS,
            // as a user's next loop does.
            setTargetOptions(serial_);
            link.setSerial(true);
            serialBoard_.reset();
            serialBoard_ = std::make_unique<SimBoard>();
            ASSERT_EQ(serialBoard_->command("target bauds 2400,9600,19200,38400,57600,115200"), "ok");
            ASSERT_EQ(serialBoard_->command("serial " + std::to_string(boardPort) + " cold pace " +
                                            std::to_string(kLineBaud)),
                      "ok");
            serialTimes.push_back(loop(*editorFrame, breakpoint, link));
            printLoop("serial", round, serialTimes.back(), true);
            serialTimes.push_back(loop(*editorFrame, breakpoint, link));
            printLoop("serial", round, serialTimes.back(), true);
            if (window->debugMode() != 0)
                window->setDebugMode(0);
        }
    }
    for (const LoopTimes& times : tcpTimes)
        EXPECT_TRUE(times.ok) << times.failure;
    for (const LoopTimes& times : serialTimes)
        EXPECT_TRUE(times.ok) << times.failure;
}

// The README's picture: the scenario program stopped at its breakpoint
// inside the loop, with the register, stack, watch and stdio windows.
TEST_F(DebugLoop, Screenshot)
{
    const char* picture = std::getenv("VIREON_SCREENSHOT");
    const char* blink = std::getenv("VIREON_BLINK");
    if (!picture || !blink)
        GTEST_SKIP() << "VIREON_SCREENSHOT and VIREON_BLINK name the picture and the program";
    const std::string source = readFile(blink);
    ASSERT_FALSE(source.empty()) << blink;
    program.addFile("blink.c", source);
    const uint32_t breakpoint = statementAt(source, "/* loop */");
    ASSERT_NE(breakpoint, 0u);

    ::SetWindowPos(frame->GetHandle(), HWND_TOP, 0, 0, 1024, 720, SWP_SHOWWINDOW);
    // The windows' font as the IDE's settings give it when none is stored
    // (the test frame reads no settings).
    for (DisplayOptions& options : gDisplayOptions)
        if (!options.font.lfFaceName[0]) {
            options.font = LOGFONTA{};
            options.font.lfHeight = -13;
            options.font.lfWeight = FW_NORMAL;
            options.font.lfCharSet = 1;
            options.font.lfPitchAndFamily = FIXED_PITCH;
            lstrcpynA(options.font.lfFaceName, "Courier New", LF_FACESIZE);
        }
    setTargetOptions(tcpOptions());
    cEditFrame* editorFrame = openProgram(program.file("blink.c"));
    ASSERT_NE(editorFrame, nullptr);
    const DialogScript dialogs(answerDialog);
    LinkRecorder link;
    LoopTimes times = loop(*editorFrame, breakpoint, link);
    ASSERT_TRUE(times.ok) << times.failure;

    // The debug windows open at the first stop fill at the next one: once
    // more round the loop, so that the output and the counter show.
    window->openStdioWindow(kCreateWindow);
    window->openRegisterWindow(kCreateWindow);
    window->openStackWindow(kCreateWindow);
    if (cTextWatch* watch = window->openWatchWindow(kCreateWindow)) {
        // The dialog's Add button, then Cancel.
        const DialogScript add([](TDialog& dialog) {
            dialog.SendMessage(WM_COMMAND, kWatchAddButton, 0);
            dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        watch->watchDialog("count");
        pump();
    }
    ::SendMessageA(window->GetHandle(), WM_COMMAND, kRunCommand, 0);
    ASSERT_TRUE(pumpUntil([this, breakpoint] { return standsAt(breakpoint); }, kStopLimitMs));

    // The editor on the left, the debug windows stacked on the right.
    RECT client;
    ::GetClientRect(window->GetHandle(), &client);
    const int half = client.right / 2;
    ::MoveWindow(editorFrame->GetHandle(), 0, 0, half, client.bottom, TRUE);
    const DebugWindow column[] = {kRegisterWindow, kStackWindow, kWatchWindow, kStdioWindow};
    const int rows = static_cast<int>(std::size(column));
    for (int row = 0; row < rows; ++row)
        if (cFrame* debug = window->debugFrame(column[row]); debug && debug->GetHandle())
            ::MoveWindow(debug->GetHandle(), half, row * client.bottom / rows, client.right - half,
                         client.bottom / rows, TRUE);
    ::SendMessageA(window->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(editorFrame->GetHandle()), 0);
    pumpUntil([] { return false; }, 500);
    WindowCapture capture(frame->GetHandle(), true);
    ASSERT_TRUE(capture.save(picture)) << picture;
}

} // namespace

