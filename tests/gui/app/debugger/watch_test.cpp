// Watches against the simulated board: expressions compiled by the IDE's
// compiler in the scope of the stopped function, their code written into
// the board and run by its kernel at every stop, the values in the watch
// window, and the watch dialog.
#include "compcore/frontend/function_state.h"
#include "compcore/link/kernel_requests.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/debugwin/debug_options.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textstore/source_watches.h"
#include "gui/textstore/watch_format.h"
#include "platform/owl/dialog.h"
#include "tests/gui/app/debugger/board_debug.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

const char kWatchProgram[] = R"(/* The watch tests' program. */
int count;
char *message;
char *title;
long big;

int f(int n)
{
    int k;
    k = n * 10;
    return k + 1;                               /* f done */
}

int main()
{
    int i;
    count = 0;                                  /* first */
    message = "a\"b\n";
    title = "watch window";
    big = -2147483647L;
    for (i = 0; i < 1000; i++) {
        count = count + 1;                      /* loop */
        f(count);                               /* call */
    }
    return 0;
}
)";

std::function<void(TDialog&)> gScript;

void runScript(TDialog& dialog)
{
    if (gScript)
        gScript(dialog);
}

// The strings of a list box or a combo box's list, top first.
std::vector<std::string> listStrings(TDialog& dialog, int id, bool combo)
{
    HWND control = GetDlgItem(dialog.GetHandle(), id);
    std::vector<std::string> strings;
    const LRESULT count = ::SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[300] = "";
        ::SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        strings.emplace_back(text);
    }
    return strings;
}

void press(TDialog& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, id, 0);
}

class WatchTest : public BoardDebugTest {
protected:
    const char* programSource() const override { return kWatchProgram; }

    void SetUp() override
    {
        BoardDebugTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        previousHook_ = setDialogSetupHook(runScript);
        gWatchEvaluateOnce = false;
    }
    void TearDown() override
    {
        setDialogSetupHook(previousHook_);
        gScript = nullptr;
        if (editor)
            editor->watchLists().watches.clear();
        BoardDebugTest::TearDown();
    }

    // Started, with a breakpoint on each statement named, and run to the
    // first of them.
    void runToBreakpoints(std::initializer_list<const char*> statements)
    {
        ASSERT_EQ(startProgram(), 1);
        window_->setDebugMode(1);
        for (const char* text : statements) {
            editor->setCursor(statementStart(text));
            editor->SendMessage(WM_COMMAND, 67);
        }
        runProgram();
        ASSERT_TRUE(waitForStop());
    }
    void runAgain()
    {
        runProgram();
        ASSERT_TRUE(waitForStop());
    }
    // The watch window opened and widened over the main window, so that its
    // lines have their wide columns.
    cTextWatch* openWatches()
    {
        cTextWatch* watch = window_->openWatchWindow(kCreateWindow);
        if (cFrame* frame = window_->debugFrame(kWatchWindow)) {
            const TRect area = window_->GetClientRect();
            ::MoveWindow(frame->GetHandle(), 0, area.Height() / 2, area.Width(), area.Height() / 2, TRUE);
        }
        pump();
        return watch;
    }
    // The dialog run by the script, as the add-watch command of the editor
    // runs it.
    void watchDialog(cTextWatch& watch, const char* initial, std::function<void(TDialog&)> script)
    {
        gScript = std::move(script);
        watch.watchDialog(initial);
        gScript = nullptr;
        pump();
    }
    // Adds the expression through the dialog's Add button and closes it with
    // Cancel.
    // (The dialog closed after a change runs the watches at a stop: their
    // frames are awaited, so that a test counts only what comes after.)
    void addWatch(cTextWatch& watch, const char* expression)
    {
        watchDialog(watch, expression, [](TDialog& dialog) {
            press(dialog, 103);
            press(dialog, IDCANCEL);
        });
        pump();
        waitForResults();
    }
    // The watch window's last non-empty lines, oldest first.
    static std::vector<std::string> lastLines(cTextWatch& watch, int count)
    {
        std::vector<std::string> lines;
        const int end = watch.lineCount() - 1;
        for (int line = std::max(0, end - count); line < end; ++line) {
            const char* text = watch.lockLine(line);
            lines.emplace_back(text ? text : "");
            watch.unlockLine(line);
        }
        return lines;
    }
    static std::string line(const char* expression, const char* type, const char* value)
    {
        char text[kWatchLineWidth];
        std::snprintf(text, sizeof text, "%-30.30s %-16.16s %-29.29s", expression, type, value);
        return text;
    }
    void showsALocalOnlyInsideItsFunction();
    void refusedWatchesLeaveNothingBehind(const std::vector<std::string>& refusedTexts);
    // The frames of (type, subtype) the board received since the index.
    int framesSince(int frame, int type, int subtype)
    {
        int count = 0;
        for (int i = frame; i < board.stats().frames; ++i) {
            const SimBoard::Frame received = board.frame(i);
            count += received.type == type && received.subtype == subtype;
        }
        return count;
    }
    // The board's watch table: "COUNT ADDR:SIZE ..." (hex).
    std::string boardWatches() { return okValue(board.command("target watches")); }
    std::uint8_t sendFlags() { return static_cast<std::uint8_t>(std::stoul(okValue(board.command("target sendflags")), nullptr, 16)); }
    // The code of the board's first watch, as hex.
    std::string firstWatchCode()
    {
        const std::string table = boardWatches();
        const size_t colon = table.find(':');
        if (colon == std::string::npos)
            return "(no watch)";
        const auto size = static_cast<std::uint16_t>(std::stoul(table.substr(colon + 1), nullptr, 16));
        std::vector<std::uint8_t> bytes(size);
        tcReadLogical(makeAddr24(0, 0x3000), size, bytes.data());
        std::string hex;
        for (std::uint8_t byte : bytes) {
            char two[3];
            std::snprintf(two, sizeof two, "%02X", byte);
            hex += two;
        }
        return hex;
    }
    // Pumps until the board has answered the watches' run.
    void waitForResults()
    {
        ASSERT_TRUE(pumpUntil([] { return !gTcState.watchesRunning; }));
        pump();
    }

private:
    DialogSetupHook previousHook_ = nullptr;
};

TEST_F(WatchTest, AWatchAddedInTheDialogRunsOnTheBoardAndFollowsTheLoop)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    const int frames = board.stats().frames;
    std::vector<std::string> shown, history;
    watchDialog(*watch, "count", [&](TDialog& dialog) {
        press(dialog, 103);
        shown = listStrings(dialog, 102, false);
        history = listStrings(dialog, 101, true);
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(shown, std::vector<std::string>{"count"});
    EXPECT_EQ(history, std::vector<std::string>{"count"});
    EXPECT_GT(requestsSince(frames, kDbgAddWatch), 0) << boxes.boxes().size();
    EXPECT_EQ(okValue(board.command("target watches")).substr(0, 7), "1 3000:");
    // Added at a stop, the watch shows its value at once.
    waitForResults();
    EXPECT_EQ(requestsSince(frames, kDbgExecAllWatches), 1) << "the added watch runs when the dialog closes";
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count", "int", "0 (0x0000)")});
    // A dialog that changes nothing runs nothing.
    const int before = board.stats().frames;
    watchDialog(*watch, "count", [&](TDialog& dialog) { press(dialog, IDCANCEL); });
    EXPECT_EQ(requestsSince(before, kDbgExecAllWatches), 0) << "Cancel alone runs nothing";

    watch->runWatches();
    waitForResults();
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count", "int", "0 (0x0000)")});
    runAgain();
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count", "int", "1 (0x0001)")});
}

// The same on the Z180, whose functions reach their locals through IX.
class Z180WatchTest : public WatchTest {
protected:
    int programCpu() const override { return 1; }
};

TEST_F(WatchTest, AWatchOfALocalIsShownOnlyInsideItsFunction)
{
    showsALocalOnlyInsideItsFunction();
}

TEST_F(Z180WatchTest, AWatchOfALocalIsShownOnlyInsideItsFunction)
{
    showsALocalOnlyInsideItsFunction();
}

void WatchTest::showsALocalOnlyInsideItsFunction()
{
    runToBreakpoints({"/* loop */", "/* f done */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    addWatch(*watch, "message");
    runAgain();   // into f, count 1
    addWatch(*watch, "k");
    watch->runWatches();
    waitForResults();
    std::vector<std::string> lines = lastLines(*watch, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 48), line("message", "char *", "").substr(0, 48));
    EXPECT_NE(lines[0].find("\"a\\\"b\\n\""), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], line("k", "int", "10 (0x000A)"));

    // A step leaves f: k means nothing in main; the global still shows.
    singleStep(3, 0);
    ASSERT_TRUE(waitForStop());
    lines = lastLines(*watch, 2);
    EXPECT_NE(lines[0].find("\"a\\\"b\\n\""), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], line("k", "int", "????"));
    runAgain();   // the loop
    runAgain();   // f again, count 2
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("k", "int", "20 (0x0014)")});
}

TEST_F(WatchTest, DeleteGivesTheCodeRoomBackAndOkRunsOrEvaluatesOnce)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    addWatch(*watch, "count");
    addWatch(*watch, "i");
    const ADDR24 afterTwo = watchCodePosition();

    // Delete removes the last watch on the board and gives its room back.
    int frames = board.stats().frames;
    watch->runWatches();
    waitForResults();
    std::vector<std::string> shown;
    watchDialog(*watch, "", [&](TDialog& dialog) {
        press(dialog, 104);
        shown = listStrings(dialog, 102, false);
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(shown, std::vector<std::string>{"count"});
    EXPECT_EQ(boardWatches().substr(0, 2), "1 ");
    const ADDR24 second = makeAddr24(0, static_cast<std::uint16_t>(0x3000 + gWatchResults[0].codeSize));
    EXPECT_EQ(addr24Value(watchCodePosition()), addr24Value(second));
    EXPECT_NE(addr24Value(afterTwo), addr24Value(second));

    // A record that points outside the watch code area is not believed.
    gWatchResults[0].location = 0x00001234;
    watchDialog(*watch, "", [&](TDialog& dialog) {
        press(dialog, 104);
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(boardWatches(), "0");
    EXPECT_EQ(addr24Value(watchCodePosition()), addr24Value(makeAddr24(0, 0x3000)));
    EXPECT_EQ(framesSince(frames, 1, kDbgDeleteWatch), 2);

    // OK with a watch that exists only runs the watches.
    addWatch(*watch, "count");
    frames = board.stats().frames;
    watchDialog(*watch, "count", [](TDialog& dialog) { press(dialog, IDOK); });
    waitForResults();
    EXPECT_EQ(framesSince(frames, 1, kDbgExecAllWatches), 1);
    EXPECT_EQ(framesSince(frames, 1, kDbgAddWatch), 0);

    // OK with a new text shows its value once and takes it away again.
    watchDialog(*watch, "count + 5", [](TDialog& dialog) { press(dialog, IDOK); });
    waitForResults();
    EXPECT_EQ(lastLines(*watch, 2), (std::vector<std::string>{line("count", "int", "0 (0x0000)"),
                                                              line("count + 5", "int", "5 (0x0005)")}));
    EXPECT_EQ(editor->watchLists().watches.count(), 1);
    EXPECT_EQ(boardWatches().substr(0, 2), "1 ");
    EXPECT_EQ(editor->watchLists().history.expressionAt(0), "count + 5");

    // Add needs a text, Delete a watch; Cancel sends nothing.
    frames = board.stats().frames;
    std::vector<bool> enabled;
    watchDialog(*watch, "", [&enabled](TDialog& dialog) {
        const auto state = [&] {
            enabled.push_back(IsWindowEnabled(GetDlgItem(dialog.GetHandle(), 103)) != 0);
            enabled.push_back(IsWindowEnabled(GetDlgItem(dialog.GetHandle(), 104)) != 0);
        };
        state();
        SetDlgItemTextA(dialog.GetHandle(), 101, "i");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_EDITCHANGE),
                           reinterpret_cast<LPARAM>(GetDlgItem(dialog.GetHandle(), 101)));
        press(dialog, 104);
        state();
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, false}));
    pump();
    waitForResults();
    frames = board.stats().frames;
    watchDialog(*watch, "i", [](TDialog& dialog) { press(dialog, IDCANCEL); });
    EXPECT_EQ(board.stats().frames, frames);
}

TEST_F(WatchTest, AFullListRefusesAddAndOkAndKeepsTheDialog)
{
    ASSERT_EQ(board.command("target options 070410"), "ok");
    readTargetOptions();
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    for (const char* text : {"count", "i", "message", "count + 1"})
        addWatch(*watch, text);
    ASSERT_EQ(boardWatches().substr(0, 2), "4 ");
    boxes.clear();
    int frames = board.stats().frames;
    bool stayed = false;
    watchDialog(*watch, "count + 2", [&](TDialog& dialog) {
        press(dialog, 103);
        press(dialog, IDOK);
        stayed = IsWindow(dialog.GetHandle()) && !dialog.IsEnding();
        press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    for (const RecordedBox& box : boxes.boxes()) {
        EXPECT_EQ(box.caption, "error");
        EXPECT_EQ(box.text.rfind("Cannot add any more watches.", 0), 0u) << box.text;
    }
    EXPECT_EQ(board.stats().frames, frames);
}

TEST_F(WatchTest, AnExpressionThatDoesNotCompileOrIsTooLongIsNotSent)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    std::string tooLong = "count";
    for (int i = 0; i < 30; ++i)
        tooLong += "+count";
    ASSERT_LE(tooLong.size(), 255u);
    struct Refused {
        std::string text;
        std::string message;
    } refused[] = {{"nosuch", "nosuch"}, {tooLong, "too complex to watch"}};
    for (const Refused& r : refused) {
        boxes.clear();
        const int frames = board.stats().frames;
        std::vector<std::string> shown;
        watchDialog(*watch, r.text.c_str(), [&](TDialog& dialog) {
            press(dialog, 103);
            shown = listStrings(dialog, 102, false);
            press(dialog, IDCANCEL);
        });
        EXPECT_TRUE(shown.empty()) << r.message;
        ASSERT_EQ(boxes.boxes().size(), 1u) << r.message;
        EXPECT_NE(boxes.boxes()[0].text.find(r.message), std::string::npos) << boxes.boxes()[0].text;
        EXPECT_EQ(board.stats().frames, frames) << r.message << ": nothing is sent";
        EXPECT_EQ(addr24Value(watchCodePosition()), addr24Value(makeAddr24(0, 0x3000)));
    }
    EXPECT_EQ(editor->watchLists().watches.count(), 0);
    EXPECT_EQ(editor->watchLists().history.count(), 2) << "the history keeps what was typed";

    // Stopped outside every function, a watch compiles in main's scope, and
    // one that reads main's frame is said to be doubtful.
    const TargetRegisters stopped = gTargetRegisters;
    gTargetRegisters.pc = makeAddr24(0, 0x0001);
    boxes.clear();
    addWatch(*watch, "count");
    EXPECT_TRUE(boxes.boxes().empty());
    addWatch(*watch, "i");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("main"), std::string::npos) << boxes.boxes()[0].text;
    EXPECT_EQ(editor->watchLists().watches.count(), 2);
    gTargetRegisters = stopped;
    editor->watchLists().watches.clear();

    // A watch that no longer compiles (the program changed) goes silently
    // when the window opens.
    editor->watchLists().watches.markUncompiled();
    editor->watchLists().watches.insert(-1, "nosuch");
    editor->watchLists().watches.insert(-1, "count");
    window_->debugFrame(kWatchWindow)->SendMessage(WM_CLOSE);
    pump();
    boxes.clear();
    ASSERT_NE(openWatches(), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(editor->watchLists().watches.count(), 1);
    EXPECT_EQ(editor->watchLists().watches.expressionAt(0), "count");
    EXPECT_EQ(boardWatches().substr(0, 2), "1 ");
}

TEST_F(WatchTest, ClearingTheWindowEmptiesTheListsAndTheBoardsTable)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    addWatch(*watch, "count + 100");
    addWatch(*watch, "count + 200");
    watch->clear();
    EXPECT_EQ(editor->watchLists().watches.count(), 0);
    EXPECT_EQ(editor->watchLists().history.count(), 0);
    EXPECT_EQ(boardWatches(), "0");

    // The next watch is the board's first again: its own value shows.
    addWatch(*watch, "i");
    EXPECT_EQ(boardWatches().substr(0, 7), "1 3000:");
    watch->runWatches();
    waitForResults();
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("i", "int", "0 (0x0000)")});
}

TEST_F(WatchTest, OpeningTheWindowStartsTheBoardsWatchesAfreshAndClosingStopsTheirResults)
{
    ASSERT_EQ(board.command("target options 070410"), "ok");
    readTargetOptions();
    runToBreakpoints({"/* loop */"});
    for (const char* text : {"count", "i", "message", "count + 1", "count + 2", "count + 3"})
        editor->watchLists().watches.insert(-1, text);
    const int frames = board.stats().frames;
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(framesSince(frames, 1, kDbgDeleteAllWatches), 1);
    EXPECT_EQ(editor->watchLists().watches.count(), 4);
    EXPECT_EQ(editor->watchLists().watches.expressionAt(3), "count + 1");
    EXPECT_EQ(boardWatches().substr(0, 2), "4 ");
    EXPECT_EQ(sendFlags() & 0x02, 0x02);

    // The stop brings the four results.
    runAgain();
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count + 1", "int", "2 (0x0002)")});

    window_->debugFrame(kWatchWindow)->SendMessage(WM_CLOSE);
    pump();
    EXPECT_EQ(sendFlags() & 0x02, 0);
}

// After each refused text the next watch gets exactly the code a fresh IDE
// gives it, and running it leaves the program where it stopped.
void WatchTest::refusedWatchesLeaveNothingBehind(const std::vector<std::string>& refusedTexts)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    const std::vector<ADDR24> starts = gFunctionStartTable;
    ASSERT_GE(starts.size(), 2u);
    addWatch(*watch, "count");
    const std::string fresh = boardWatches();
    const std::string freshCode = firstWatchCode();
    EXPECT_TRUE(gFunctionStartTable == starts) << "the run-time error report's function starts stay";
    watch->clear();

    for (const std::string& refused : refusedTexts) {
        SCOPED_TRACE(refused);
        boxes.clear();
        addWatch(*watch, refused.c_str());
        EXPECT_EQ(boxes.boxes().size(), 1u);
        ASSERT_EQ(editor->watchLists().watches.count(), 0);
        addWatch(*watch, "count");
        EXPECT_EQ(boardWatches(), fresh);
        EXPECT_EQ(firstWatchCode(), freshCode) << "the same code as in a fresh IDE";
        watch->runWatches();
        waitForResults();
        EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count", "int", "0 (0x0000)")})
            << "running the watch leaves the program where it stopped";
        EXPECT_TRUE(gFunctionStartTable == starts);
        watch->clear();
    }

    // Out of debugging, the untouched BIOS and program compile as before.
    window_->setDebugMode(0);
    const DebugProgram again(programSource(), programCpu());
    EXPECT_TRUE(again.compiled()) << again.listing();
}

TEST_F(WatchTest, AnUndeclaredNameLeavesNothingBehindForTheNextWatchOrTheNextCompile)
{
    refusedWatchesLeaveNothingBehind({"nosuch", "count + nosuch"});
}

// A text refused late in its compile (after its expression ended, while its
// line is read, or past the size limit) costs the next watch nothing.
TEST_F(WatchTest, ATextRefusedLateLeavesNothingBehindForTheNextWatch)
{
    std::string tooLong = "count";
    for (int i = 0; i < 30; ++i)
        tooLong += "+count";
    refusedWatchesLeaveNothingBehind({tooLong, "count)", "\"abc", "count //", "/*", "count); }"});
}

// A text whose expression is cut short (an operator still waiting for its
// operand, a bracket left open) is refused inside the expression.
TEST_F(WatchTest, AnExpressionCutShortLeavesNothingBehindForTheNextWatchOrTheNextCompile)
{
    refusedWatchesLeaveNothingBehind({"count +", "count *", "count ==", "count -", "(count", "count ? 1 :"});
}

// Add refuses the text; OK then evaluates the text still in the field once,
// which refuses it again. Neither keeps it: the next stop runs and shows
// only the watches that were listed.
TEST_F(WatchTest, OkAfterARefusedAddRefusesTheTextAgainAndKeepsNothing)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    addWatch(*watch, "count");
    const std::string listed = boardWatches();
    boxes.clear();
    watchDialog(*watch, "count +", [](TDialog& dialog) {
        press(dialog, 103);
        press(dialog, IDOK);
    });
    ASSERT_EQ(boxes.boxes().size(), 2u);
    for (const RecordedBox& box : boxes.boxes())
        EXPECT_EQ(box.text, boxes.boxes()[0].text);
    EXPECT_FALSE(gWatchEvaluateOnce);
    EXPECT_EQ(editor->watchLists().watches.count(), 1);
    EXPECT_EQ(boardWatches(), listed);

    boxes.clear();
    runAgain();
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count", "int", "1 (0x0001)")});
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(WatchTest, RestoredWatchesShowTheirTypeAndALocalOfMainWaitsForMain)
{
    runToBreakpoints({"/* loop */"});
    // Restored from the debug file: compiled when the window opens, shown
    // once before the board has run them.
    editor->watchLists().watches.markUncompiled();
    editor->watchLists().watches.insert(-1, "count");
    gWatchResults[0] = WatchResult{};
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    watch->refresh(gTargetRegisters.pc);
    watch->runWatches();
    waitForResults();
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count", "int", "0 (0x0000)")});
    window_->debugFrame(kWatchWindow)->SendMessage(WM_CLOSE);
    pump();

    // With the program counter still in the BIOS, a restored watch of main's
    // local compiles without the notice.
    const TargetRegisters stopped = gTargetRegisters;
    gTargetRegisters.pc = makeAddr24(0, 0x0001);
    editor->watchLists().watches.markUncompiled();
    editor->watchLists().watches.insert(-1, "i");
    boxes.clear();
    ASSERT_NE(openWatches(), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(editor->watchLists().watches.count(), 2);
    gTargetRegisters = stopped;
}

TEST_F(WatchTest, EnterInTheDialogAddsTheWatch)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    LRESULT defaultButton = 0;
    watchDialog(*watch, "count", [&](TDialog& dialog) {
        defaultButton = dialog.SendMessage(DM_GETDEFID, 0, 0);
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(HIWORD(defaultButton), DC_HASDEFID);
    EXPECT_EQ(LOWORD(defaultButton), 103);
}

// Return in the expression field does what the field's state offers: with
// a text it adds the watch and the dialog stays; with the field empty (as
// opened, or emptied by the user) Add is disabled and Return works OK,
// which closes the dialog.
TEST_F(WatchTest, ReturnAddsATypedWatchAndWithAnEmptyFieldClosesTheDialog)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    struct Case {
        const char* initial;
        const char* typed;   // typed over the selected text; null: nothing
        bool closes;
        int watches;         // afterwards
    };
    const Case cases[] = {
        {"", nullptr, true, 0},
        {"count", nullptr, false, 1},
        {"count", "", true, 1},
        {"", "i", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.initial + "' typed '" + (c.typed ? c.typed : "(nothing)") + "'");
        bool openAfter = true;
        watchDialog(*watch, c.initial, [&](TDialog& dialog) {
            const HWND combo = GetDlgItem(dialog.GetHandle(), 101);
            const HWND field = ::GetWindow(combo, GW_CHILD);
            ASSERT_NE(field, nullptr);
            ::SetFocus(field);
            if (c.typed) {
                ::SendMessageA(field, EM_SETSEL, 0, -1);
                ::SendMessageA(field, WM_CHAR, VK_BACK, 0);
                for (const char* key = c.typed; *key; ++key)
                    ::SendMessageA(field, WM_CHAR, static_cast<WPARAM>(*key), 0);
            }
            MSG key{field, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
            ::IsDialogMessageA(dialog.GetHandle(), &key);
            openAfter = dialog.GetHandle() && !dialog.IsEnding();
            if (openAfter)
                press(dialog, IDCANCEL);
        });
        EXPECT_EQ(!openAfter, c.closes);
        EXPECT_EQ(editor->watchLists().watches.count(), c.watches);
    }
}

// After Add the next expression is typed over the field's text: the focus
// is back in the field with its text selected, not on the button, where
// the letters would work the dialog's mnemonics.
TEST_F(WatchTest, AfterAddTheNextExpressionIsTypedIntoTheField)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    bool inField = false;
    HWND combo = nullptr;
    DWORD selection = 0;
    watchDialog(*watch, "count", [&](TDialog& dialog) {
        combo = GetDlgItem(dialog.GetHandle(), 101);
        // As a click on the button or its mnemonic leaves it.
        ::SetFocus(GetDlgItem(dialog.GetHandle(), 103));
        press(dialog, 103);
        const HWND focused = ::GetFocus();
        inField = focused == combo || ::IsChild(combo, focused);
        selection = static_cast<DWORD>(::SendMessageA(combo, CB_GETEDITSEL, 0, 0));
        press(dialog, IDCANCEL);
    });
    ASSERT_EQ(editor->watchLists().watches.count(), 1);
    EXPECT_TRUE(inField) << "the focus is elsewhere";
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), 5) << "the whole text is selected";
}

// OK with a text that does not compile shows why, and the watches that did
// compile still run and show.
TEST_F(WatchTest, OkWithATextThatDoesNotCompileStillShowsTheGoodWatches)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    addWatch(*watch, "count");
    boxes.clear();
    watchDialog(*watch, "cuont", [](TDialog& dialog) { press(dialog, IDOK); });
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("cuont"), std::string::npos) << boxes.boxes()[0].text;
    waitForResults();
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count", "int", "0 (0x0000)")});
    EXPECT_EQ(editor->watchLists().watches.count(), 1);
    EXPECT_FALSE(gWatchEvaluateOnce);
}

// ---- The watches, the output and the status bar on smaller screens

// Why a rectangle (screen coordinates) of what a text window shows is not
// seen, or nothing when it is: beyond the window's client area, beyond the
// main window's MDI area, or under a window above the window's frame.
std::string hindrance(HWND frame, cTextDisplay& view, HWND mdiClient, const RECT& shown)
{
    if (!IsWindowVisible(frame) || IsIconic(frame))
        return "the window is not shown";
    std::string why;
    if (!inside(shown, screenClientRect(view.GetHandle())))
        why += "beyond its window's client area " + describe(screenClientRect(view.GetHandle())) + "; ";
    if (!inside(shown, screenClientRect(mdiClient)))
        why += "beyond the main window's area " + describe(screenClientRect(mdiClient)) + "; ";
    for (HWND above = GetWindow(frame, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT placed{};
        RECT overlap{};
        GetWindowRect(above, &placed);
        if (IsWindowVisible(above) && IntersectRect(&overlap, &placed, &shown))
            why += "under a window at " + describe(placed) + "; ";
    }
    return why;
}

// The screen rectangle of the text at a line and column (both from 0) of a
// text window.
RECT textRect(cTextDisplay& view, int line, int column, int length)
{
    const int row = line + 1 - view.top();
    const int x = view.marginX() + view.cellWidth() * (column + 1 - view.left());
    RECT rect{x, row * view.cellHeight(), x + view.cellWidth() * length, (row + 1) * view.cellHeight()};
    MapWindowPoints(view.GetHandle(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A watch as the window should show it: its expression, type and value.
struct Shown {
    std::string expression;
    std::string type;
    std::string value;
};

// What a watch line shows in front of its value, read as the expression
// (whole, or its start with the cut mark) and the type after it: the type
// must be whole, its start with the cut mark, or left out. Empty when so,
// else what the line shows instead.
std::string typeShownAsOther(const std::string& beforeValue, const std::string& expression, const std::string& type)
{
    std::string rest;
    if (beforeValue.compare(0, expression.size(), expression) == 0) {
        rest = beforeValue.substr(expression.size());
    } else {
        const std::size_t mark = beforeValue.find(kWatchCutMark);
        if (mark == std::string::npos || beforeValue.compare(0, mark, expression, 0, mark) != 0)
            return "'" + beforeValue + "' does not start with the expression " + expression;
        rest = beforeValue.substr(mark + 1);
    }
    const std::size_t first = rest.find_first_not_of(' ');
    const std::size_t last = rest.find_last_not_of(' ');
    const std::string shown = first == std::string::npos ? "" : rest.substr(first, last - first + 1);
    if (shown.empty() || shown == type)
        return "";
    if (shown.back() == kWatchCutMark && type.compare(0, shown.size() - 1, shown, 0, shown.size() - 1) == 0)
        return "";
    return "the type of " + expression + " shows as '" + shown + "', not " + type;
}

class SmallScreenWatchTest : public WatchTest {
protected:
    // The main window as large as the screen.
    void screen(const SIZE& size)
    {
        ::ShowWindow(frame_->GetHandle(), SW_RESTORE);
        ::MoveWindow(frame_->GetHandle(), 0, 0, size.cx, size.cy, TRUE);
        pump();
    }
    // The watch and stdio windows opened at the places their records give,
    // the watches run and a line of output written.
    void openWindows()
    {
        cTextWatch* watch = window_->openWatchWindow(kCreateWindow);
        ASSERT_NE(watch, nullptr);
        ASSERT_NE(window_->openStdioWindow(kCreateWindow), nullptr);
        resetStdioSession();
        const char output[] = "count is running\r\n";
        putStdioText(reinterpret_cast<const std::uint8_t*>(output), static_cast<std::uint16_t>(std::strlen(output)));
        pump();
        watch->runWatches();
        waitForResults();
    }
    void closeWindows()
    {
        for (DebugWindow which : {kWatchWindow, kStdioWindow})
            if (cFrame* frame = window_->debugFrame(which); frame && frame->GetHandle())
                ::SendMessageA(frame->GetHandle(), WM_CLOSE, 0, 0);
        pump();
    }
    // Each watch's value seen, its type shown as itself (whole, its start
    // with the cut mark, or left out: never a shorter type's name), the
    // latest output row and (where it fits) the status bar's message seen;
    // what is not, said.
    std::string unseen(const std::vector<Shown>& watches, bool messageFits, bool withStdio = true)
    {
        std::string why;
        cFrame* watchFrame = window_->debugFrame(kWatchWindow);
        auto* watch = watchFrame ? static_cast<cTextWatch*>(watchFrame->textClient()) : nullptr;
        if (!watch)
            return "no watch window";
        for (const Shown& shown : watches) {
            const std::string& value = shown.value;
            int found = -1;
            std::size_t column = std::string::npos;
            for (int line = watch->lineCount() - 1; line >= 0 && found < 0; --line) {
                const char* text = watch->lockLine(line);
                if (text && (column = std::string(text).find(value)) != std::string::npos)
                    found = line;
                watch->unlockLine(line);
            }
            if (found < 0) {
                why += "no value " + value + " in";
                for (const std::string& line : lastLines(*watch, 4))
                    why += " [" + line + "]";
                why += "; ";
                continue;
            }
            const RECT place = textRect(*watch, found, static_cast<int>(column), static_cast<int>(value.size()));
            if (const std::string h = hindrance(watchFrame->GetHandle(), *watch, window_->GetHandle(), place);
                !h.empty())
                why += "value " + value + " at " + describe(place) + ": " + h;
            const char* text = watch->lockLine(found);
            std::string before = std::string(text ? text : "").substr(0, column);
            watch->unlockLine(found);
            // A string's value starts with the pointer: "(0x1234) ".
            if (const std::size_t pointer = before.rfind("(0x");
                pointer != std::string::npos && before.size() - pointer == 9)
                before.resize(pointer);
            if (const std::string t = typeShownAsOther(before, shown.expression, shown.type); !t.empty())
                why += t + "; ";
        }
        if (!withStdio)
            return why;
        cFrame* stdioFrame = window_->debugFrame(kStdioWindow);
        cTextDisplay* stdio = stdioFrame ? stdioFrame->textClient() : nullptr;
        if (!stdio)
            return why + "no stdio window";
        const int last = lastWrittenLine(*stdio);
        const RECT row = textRect(*stdio, last, 0, 16);
        if (const std::string h = hindrance(stdioFrame->GetHandle(), *stdio, window_->GetHandle(), row); !h.empty())
            why += "the latest output at " + describe(row) + ": " + h;
        if (!messageFits)
            return why;
        const cStatItem& message = gStatusBar->pane(cStatBar::Message);
        RECT pane = screenClientRect(message.GetHandle());
        HDC dc = GetDC(message.GetHandle());
        SIZE extent{};
        GetTextExtentPoint32A(dc, message.text(), static_cast<int>(std::strlen(message.text())), &extent);
        ReleaseDC(message.GetHandle(), dc);
        if (!inside(pane, screenClientRect(gStatusBar->GetHandle())) || 8 + extent.cx + 3 > pane.right - pane.left)
            why += std::string("the status message '") + message.text() + "' cut at " + describe(pane);
        return why;
    }
    void valuesSeenOnEveryScreen();
    void narrowedAtAStop();

    // The watches of these tests, with a string, a long value and a long
    // expression, as a user adds them.
    void addWatches(cTextWatch& watch)
    {
        for (const Shown& shown : kShownWatches)
            addWatch(watch, shown.expression.c_str());
    }
    // (As many as the first start's watch window shows lines at 800x600.)
    const std::vector<Shown> kShownWatches = {
        {"title", "char *", "\"watch window\""},
        {"big", "long", "-2147483647 (0x80000001)"},
        {"count + message[0] - count", "int", "97 (0x0061)"},
    };
    // The columns the longest value needs beside an expression cut to its
    // least.
    static constexpr int kLeastColumns = 8 + 1 + 24;
};

// On each screen, in the first start's layout and with the places the
// windows were given on a larger screen: every watch's value, the latest
// output and the status message are seen at a stop.
void SmallScreenWatchTest::valuesSeenOnEveryScreen()
{
    runToBreakpoints({"/* loop */"});
    runAgain();
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    addWatches(*watch);
    closeWindows();

    // The places the windows had on the larger screen, as the user left them.
    const SIZE large{1280, 1024};
    screen(large);
    for (DebugWindow which : {kWatchWindow, kStdioWindow})
        window_->placement(which).init(0);
    openWindows();
    ASSERT_FALSE(HasFatalFailure());
    closeWindows();
    const FramePlacement keptWatch = window_->placement(kWatchWindow);
    const FramePlacement keptStdio = window_->placement(kStdioWindow);
    ASSERT_EQ(keptWatch.state, 2);

    const int borders = 2 * (GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXEDGE));
    for (const SIZE size : {SIZE{1280, 1024}, SIZE{1024, 768}, SIZE{800, 600}}) {
        // The main window as the first start makes it on that screen, and
        // filling it.
        const TRect first = firstStartFrameRect(gStatusBar->neededWidth() + borders, RECT{0, 0, size.cx, size.cy});
        for (const bool kept : {false, true}) {
            for (const SIZE frameSize : {SIZE{first.Width(), first.Height()}, size}) {
                SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy) + " screen, main window " +
                             std::to_string(frameSize.cx) + "x" + std::to_string(frameSize.cy) +
                             (kept ? ", places kept from 1280x1024" : ", first start"));
                screen(frameSize);
                if (kept) {
                    window_->placement(kWatchWindow) = keptWatch;
                    window_->placement(kStdioWindow) = keptStdio;
                } else {
                    window_->placement(kWatchWindow).init(0);
                    window_->placement(kStdioWindow).init(0);
                }
                openWindows();
                ASSERT_FALSE(HasFatalFailure());
                gStatusBar->setProjectName("road");
                gStatusBar->setMessage("");
                showConnectionStatus();
                EXPECT_EQ(unseen(kShownWatches, true), "");
                closeWindows();
            }
        }
    }
}

TEST_F(SmallScreenWatchTest, ValuesOutputAndMessageAreSeenOnEveryScreen)
{
    valuesSeenOnEveryScreen();
}

// The watch window narrowed at a stop, on the first start's main window of
// each screen: a user's drag narrows it step by step, and then, with the
// window maximised in the main window, the main window's size does. At every
// width each value is still seen whole at once, without another stop or run
// of the watches, and no type shows as another.
void SmallScreenWatchTest::narrowedAtAStop()
{
    runToBreakpoints({"/* loop */"});
    runAgain();
    cTextWatch* opened = openWatches();
    ASSERT_NE(opened, nullptr);
    addWatches(*opened);
    closeWindows();
    const int borders = 2 * (GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXEDGE));
    for (const SIZE size : {SIZE{1280, 1024}, SIZE{1024, 768}, SIZE{800, 600}}) {
        const std::string screenName = std::to_string(size.cx) + "x" + std::to_string(size.cy);
        SCOPED_TRACE(screenName + " screen, the first start's main window");
        const TRect first = firstStartFrameRect(gStatusBar->neededWidth() + borders, RECT{0, 0, size.cx, size.cy});
        screen(SIZE{first.Width(), first.Height()});
        window_->placement(kWatchWindow).init(0);
        window_->placement(kStdioWindow).init(0);
        openWindows();
        ASSERT_FALSE(HasFatalFailure());
        cFrame* frame = window_->debugFrame(kWatchWindow);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(unseen(kShownWatches, false, false), "");
        const int results = board.stats().frames;

        RECT placed{};
        GetWindowRect(frame->GetHandle(), &placed);
        MapWindowPoints(nullptr, window_->GetHandle(), reinterpret_cast<POINT*>(&placed), 2);
        const int wide = placed.right - placed.left;
        // Down to the width that shows the longest value beside the least
        // of the expression.
        cTextDisplay* view = frame->textClient();
        ASSERT_NE(view, nullptr);
        const int decorations = wide - view->GetClientRect().Width();
        const int narrowest = decorations + view->marginX() + view->cellWidth() * kLeastColumns + 1;
        ASSERT_LT(narrowest, wide);
        for (const int width : {std::max(wide * 3 / 4, narrowest), (wide + narrowest) / 2, narrowest}) {
            ::MoveWindow(frame->GetHandle(), placed.left, placed.top, width, placed.bottom - placed.top, TRUE);
            pump();
            EXPECT_EQ(unseen(kShownWatches, false, false), "") << "the window dragged to " << width << " pixels";
        }
        if (const char* pictures = std::getenv("VIREON_WATCH_PICTURES"); pictures && *pictures)
            WindowCapture(frame_->GetHandle(), true).save(std::string(pictures) + "\\watch_narrowed_" + screenName + ".bmp");

        ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
        pump();
        for (const int width : {first.Width() * 2 / 3, first.Width() / 2}) {
            screen(SIZE{width, first.Height()});
            EXPECT_EQ(unseen(kShownWatches, false, false), "") << "the main window " << width << " pixels wide";
        }
        ::SendMessageA(window_->GetHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
        EXPECT_EQ(board.stats().frames, results) << "the columns changed by asking the board again";
        closeWindows();
    }
}

TEST_F(SmallScreenWatchTest, NarrowedAtAStopTheValuesStayInSight)
{
    narrowedAtAStop();
}

class Z180SmallScreenWatchTest : public SmallScreenWatchTest {
protected:
    int programCpu() const override { return 1; }
};

TEST_F(Z180SmallScreenWatchTest, ValuesOutputAndMessageAreSeenOnEveryScreen)
{
    valuesSeenOnEveryScreen();
}

TEST_F(Z180SmallScreenWatchTest, NarrowedAtAStopTheValuesStayInSight)
{
    narrowedAtAStop();
}

} // namespace

namespace {

// The window is a log: at one stop, two expressions evaluated once and a
// watch added each leave their answer, and a later answer takes none away;
// only the watches shown again at the same stop replace their own block.
TEST_F(WatchTest, EveryAnswerGivenAtAStopStaysWhileTheWatchesShownAgainReplaceTheirBlock)
{
    runToBreakpoints({"/* loop */"});
    cTextWatch* watch = openWatches();
    ASSERT_NE(watch, nullptr);
    const auto evaluateOnce = [&](const char* text) {
        watchDialog(*watch, text, [](TDialog& dialog) { press(dialog, IDOK); });
        waitForResults();
    };
    evaluateOnce("count");
    evaluateOnce("count + 5");
    addWatch(*watch, "i");
    watch->runWatches();
    waitForResults();
    watch->runWatches();
    waitForResults();

    const std::vector<std::string> answers{line("count", "int", "0 (0x0000)"), line("count + 5", "int", "5 (0x0005)"),
                                           line("i", "int", "0 (0x0000)")};
    std::vector<std::string> shown;
    int headers = 0;
    for (const std::string& text : lastLines(*watch, watch->lineCount())) {
        headers += text.rfind("----------", 0) == 0;
        if (std::find(answers.begin(), answers.end(), text) != answers.end())
            shown.push_back(text);
    }
    EXPECT_EQ(shown, answers);
    EXPECT_EQ(headers, 3) << "a block for each answer, the watch's shown once";
    EXPECT_EQ(editor->watchLists().watches.count(), 1);
}

} // namespace
