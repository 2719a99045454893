// Watches against the simulated board: expressions compiled by the IDE's
// compiler in the scope of the stopped function, their code written into
// the board and run by its kernel at every stop, the values in the watch
// window, and the watch dialog.
#include "compcore/link/kernel_requests.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "gui/app/debugger_control.h"
#include "gui/common/debug_options.h"
#include "gui/common/source_watches.h"
#include "gui/common/watch_window.h"
#include "platform/owl/dialog.h"
#include "tests/gui/debugger/board_debug.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char kWatchProgram[] = R"(/* The watch tests' program. */
int count;
char *message;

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
    cTextWatch* openWatches()
    {
        cTextWatch* watch = window_->openWatchWindow(kCreateWindow);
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
    void addWatch(cTextWatch& watch, const char* expression)
    {
        watchDialog(watch, expression, [](TDialog& dialog) {
            press(dialog, 103);
            press(dialog, IDCANCEL);
        });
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
    EXPECT_EQ(requestsSince(frames, kDbgExecAllWatches), 0) << "Cancel runs nothing";

    watch->runWatches();
    waitForResults();
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count", "int", "0 (0x0000)")});
    runAgain();
    EXPECT_EQ(lastLines(*watch, 1), std::vector<std::string>{line("count", "int", "1 (0x0001)")});
}

} // namespace
