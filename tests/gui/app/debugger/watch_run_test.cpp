// The watches' run against a board whose answers come late, out of order or
// not at all, over TCP and over the serial pair: whatever became of one run,
// the next run goes out and the watch window shows its values.
#include "compcore/link/kernel_requests.h"
#include "compcore/link/tc_requests.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textstore/source_watches.h"
#include "platform/owl/dialog.h"
#include "tests/gui/app/debugger/board_debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kRunProgram[] = R"(/* The watch run tests' program. */
int count;

int main()
{
    int i;
    count = 0;                                  /* first */
    for (i = 0; i < 1000; i++) {
        count = count + 1;                      /* loop */
    }
    return 0;
}
)";

// The word the tests change between two runs, and the watch that reads it.
constexpr std::uint16_t kWatchedWord = 0xB000;
const char kWordWatch[] = "*(int *)0xB000";

// The board's frames as it sends them: the watches' data, and the answer
// of a watch run, a delete and a start.
constexpr int kWatchData = 18;
constexpr int kRunAnswer = kDbgExecAllWatches | 0x80;

std::function<void(TDialog&)> gScript;

void runScript(TDialog& dialog)
{
    if (gScript)
        gScript(dialog);
}

class WatchRunTest : public BoardDebugTest, public ::testing::WithParamInterface<bool> {
protected:
    const char* programSource() const override { return kRunProgram; }
    bool overSerial() const override { return GetParam(); }

    void SetUp() override
    {
        BoardDebugTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previousHook_ = setDialogSetupHook(runScript);
        gWatchEvaluateOnce = false;
        ASSERT_EQ(startProgram(), 1);
        window_->setDebugMode(1);
        editor->setCursor(statementStart("/* loop */"));
        editor->SendMessage(WM_COMMAND, 67);
        runProgram();
        ASSERT_TRUE(waitForStop());
        watch_ = window_->openWatchWindow(kCreateWindow);
        ASSERT_NE(watch_, nullptr);
        pump();
    }
    void TearDown() override
    {
        if (previousHook_)
            setDialogSetupHook(previousHook_);
        gScript = nullptr;
        if (editor)
            editor->watchLists().watches.clear();
        BoardDebugTest::TearDown();
    }

    // Adds the watch as the dialog's Add does (no run).
    void addWatch(const char* expression) { editor->watchLists().watches.insert(-1, expression); }
    // The watch dialog, run by the script.
    void watchDialog(const char* initial, std::function<void(TDialog&)> script)
    {
        gScript = std::move(script);
        watch_->watchDialog(initial);
        gScript = nullptr;
        pump();
    }
    static void press(TDialog& dialog, int id) { dialog.SendMessage(WM_COMMAND, id, 0); }
    // Runs the watches as the watch window's command does and waits, a
    // short while, for their values.
    bool runWatches()
    {
        watch_->runWatches();
        return awaitValues();
    }
    static bool awaitValues()
    {
        const bool ended = pumpUntil([] { return !gTcState.watchesRunning; }, kAnswerMs);
        pump();
        return ended;
    }
    // The window's last lines, oldest first, as a user reads them: the
    // words with one blank between them (the columns follow the width).
    std::vector<std::string> lastLines(int count)
    {
        std::vector<std::string> lines;
        const int end = watch_->lineCount() - 1;
        for (int line = std::max(0, end - count); line < end; ++line) {
            const char* text = watch_->lockLine(line);
            std::istringstream words(text ? text : "");
            watch_->unlockLine(line);
            std::string read;
            for (std::string word; words >> word;)
                read += (read.empty() ? "" : " ") + word;
            lines.push_back(read);
        }
        return lines;
    }
    static std::string line(const char* expression, int value)
    {
        char text[80];
        std::snprintf(text, sizeof text, "%s int %d (0x%04X)", expression, value, value);
        return text;
    }
    int runsSince(int frame) { return requestsSince(frame, kDbgExecAllWatches); }
    void hold(int subtype, const std::string& how)
    {
        ASSERT_EQ(board.command("target hold 1 " + std::to_string(subtype) + " 1 " + how), "ok");
    }

    // Long enough for an answer on a loaded machine; a failing wait costs
    // no more.
    static constexpr DWORD kAnswerMs = 10000;
    // The link's time for one answer where the test lets one run out: long
    // enough for the answers that come on a loaded machine.
    static constexpr std::int32_t kRequestMs = 2000;
    cTextWatch* watch_ = nullptr;

private:
    DialogSetupHook previousHook_ = nullptr;
};

// The cause of a frozen watch window: a run's data that came while a watch
// was being deleted, or the program started again, was dropped and left the
// run going for ever, so that no later run was sent.
TEST_P(WatchRunTest, DataThatComesDuringAnotherRequestEndsItsRun)
{
    addWatch("count");
    addWatch(kWordWatch);
    writeTargetWord(kWatchedWord, 7);
    ASSERT_TRUE(runWatches());
    EXPECT_EQ(lastLines(2), (std::vector<std::string>{line("count", 0), line(kWordWatch, 7)}));

    // The data of a run comes while the dialog's Delete waits for its
    // answer; the dialog closed after the change runs the watches again.
    hold(kWatchData, "until 1 " + std::to_string(kDbgDeleteWatch));
    watch_->runWatches();
    writeTargetWord(kWatchedWord, 8);
    int frames = board.stats().frames;
    watchDialog("", [](TDialog& dialog) {
        press(dialog, 104);
        press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(awaitValues());
    EXPECT_EQ(runsSince(frames), 1);
    EXPECT_EQ(lastLines(1), std::vector<std::string>{line("count", 0)});
    addWatch(kWordWatch);
    ASSERT_TRUE(runWatches());
    EXPECT_EQ(lastLines(2), (std::vector<std::string>{line("count", 0), line(kWordWatch, 8)}));

    // The data of a run comes while a new start waits for its answer; the
    // start runs the watches again, at the program's first statement.
    hold(kWatchData, "until 1 " + std::to_string(kDbgStartProgram));
    watch_->runWatches();
    writeTargetWord(kWatchedWord, 9);
    frames = board.stats().frames;
    ASSERT_EQ(startProgram(), 1);
    EXPECT_TRUE(awaitValues());
    EXPECT_EQ(runsSince(frames), 1);
    EXPECT_EQ(lastLines(2), (std::vector<std::string>{line("count", 0), line(kWordWatch, 9)}));
}

// A run whose data the board lost is over after a request's time: the next
// run goes out. Data that comes too late, while the next run still waits for
// its acknowledgement, is not taken for that run's.
TEST_P(WatchRunTest, LostOrLateDataDoesNotStopTheWatches)
{
    tcSetTimeout(kRequestMs);
    addWatch(kWordWatch);
    writeTargetWord(kWatchedWord, 7);
    ASSERT_TRUE(runWatches());
    EXPECT_EQ(lastLines(1), std::vector<std::string>{line(kWordWatch, 7)});

    hold(kWatchData, "drop");
    watch_->runWatches();
    writeTargetWord(kWatchedWord, 8);
    pumpUntil([] { return false; }, kRequestMs + 200);
    int frames = board.stats().frames;
    EXPECT_TRUE(runWatches());
    EXPECT_EQ(runsSince(frames), 1);
    EXPECT_EQ(lastLines(1), std::vector<std::string>{line(kWordWatch, 8)});

    // The data of the run with 8 comes just before the next run's answer.
    hold(kWatchData, "until 1 " + std::to_string(kDbgExecAllWatches));
    watch_->runWatches();
    writeTargetWord(kWatchedWord, 9);
    pumpUntil([] { return false; }, kRequestMs + 200);
    frames = board.stats().frames;
    EXPECT_TRUE(runWatches());
    EXPECT_EQ(runsSince(frames), 1);
    EXPECT_EQ(lastLines(1), std::vector<std::string>{line(kWordWatch, 9)});
}

// A run the board refuses, leaves unanswered or answers too late fails, and
// the next run goes out and shows.
TEST_P(WatchRunTest, ARefusedOrUnansweredRunLeavesNothingBehind)
{
    addWatch(kWordWatch);
    struct Row {
        std::string board;
        std::int32_t timeoutMs;
        std::uint32_t message;
    } rows[] = {
        {"target fault 1 13 1 nak", kPatientMs, 5033},
        {"target fault 1 13 1 silent", kRequestMs, 5160},
        // The acknowledgement comes after the time-out, the data before it.
        {"target hold 1 141 1 delay " + std::to_string(kRequestMs + 500), kRequestMs, 5160},
    };
    int value = 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.board);
        ASSERT_EQ(board.command(row.board), "ok");
        tcSetTimeout(row.timeoutMs);
        writeTargetWord(kWatchedWord, static_cast<std::uint16_t>(++value));
        EXPECT_EQ(tcErrorOf([this] { watch_->runWatches(); }), row.message);
        EXPECT_FALSE(gTcState.watchesRunning);
        // Whatever of the failed run's answer is still to come has come.
        pumpUntil([] { return false; }, 1000);
        writeTargetWord(kWatchedWord, static_cast<std::uint16_t>(++value));
        const int frames = board.stats().frames;
        EXPECT_TRUE(runWatches());
        EXPECT_EQ(runsSince(frames), 1);
        EXPECT_EQ(lastLines(1), std::vector<std::string>{line(kWordWatch, value)});
    }
}

// A run left waiting for its data when the link closes, or when the board
// drops the link, is over: on the link opened again the watches run and
// show.
TEST_P(WatchRunTest, AClosedOrLostLinkLeavesNoRunBehind)
{
    addWatch(kWordWatch);
    hold(kWatchData, "drop");
    watch_->runWatches();
    ASSERT_TRUE(gTcState.watchesRunning);
    tcCloseConnection();
    EXPECT_FALSE(gTcState.watchesRunning);
    openLink();
    writeTargetWord(kWatchedWord, 31);
    int frames = board.stats().frames;
    EXPECT_TRUE(runWatches());
    EXPECT_EQ(runsSince(frames), 1);
    EXPECT_EQ(lastLines(1), std::vector<std::string>{line(kWordWatch, 31)});
    if (overSerial())
        return;   // a serial line cannot be dropped by the board

    // The board drops the link while the run's data is due: the debugger's
    // poll finds it gone, closes it and says so once; on the link opened
    // again the watch window opened again shows the values.
    hold(kWatchData, "drop");
    watch_->runWatches();
    ASSERT_TRUE(gTcState.watchesRunning);
    boxes.clear();
    ASSERT_EQ(board.command("drop"), "ok");
    EXPECT_TRUE(pumpUntil([] { return !tcIsConnected(); }, kAnswerMs));
    pump();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_FALSE(gTcState.watchesRunning);
    openLink();
    gDebugEditor = editorFrame;   // left with the debug mode
    window_->setDebugMode(1);
    watch_ = window_->openWatchWindow(kCreateWindow);
    ASSERT_NE(watch_, nullptr);
    writeTargetWord(kWatchedWord, 32);
    frames = board.stats().frames;
    EXPECT_TRUE(runWatches());
    EXPECT_EQ(runsSince(frames), 1);
    EXPECT_EQ(lastLines(1), std::vector<std::string>{line(kWordWatch, 32)});
}

INSTANTIATE_TEST_SUITE_P(Links, WatchRunTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Serial" : "Tcp"; });

} // namespace
