// One block per stop on the user's road: through F5, a run to a
// breakpoint, Reset Program, watches added at a stop and F5 again while
// debugging, the watch window shows one block for each stop, with the
// values that stop read (never a block of "????" or of an earlier stop's
// values before it, never a header without its watches), and the register
// window one block for each stop, never one of a program not yet started.
#include "tests/e2e/blink_session.h"

#include "compcore/link/tc_requests.h"
#include "gui/debugwin/register_window.h"
#include "gui/debugwin/watch_window.h"
#include "platform/owl/dialog.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = 61;
constexpr uint32_t kResetProgram = 60;
constexpr uint32_t kRunWatches = 83;
constexpr uint32_t kWatchWindow = 104;
constexpr uint32_t kRegisterWindow = 107;
constexpr int kAddWatchButton = 103;
constexpr const char* kBlockStart = "----------";

using Block = std::vector<std::string>;

// The blocks of a debug window, each from its "----------" line on.
std::vector<Block> blocksOf(const std::vector<std::string>& lines)
{
    std::vector<Block> blocks;
    for (const std::string& line : lines) {
        if (line == kBlockStart)
            blocks.emplace_back();
        else if (!blocks.empty() && !line.empty())
            blocks.back().push_back(line);
    }
    return blocks;
}

std::string describe(const std::vector<Block>& blocks)
{
    std::ostringstream out;
    for (const Block& block : blocks) {
        out << "\n  ----------";
        for (const std::string& line : block)
            out << "\n  " << line;
    }
    return out.str();
}

class StopBlocksRoad : public BlinkSession {
protected:
    std::vector<Block> watchBlocks()
    {
        cTextWatch* watch = window->openWatchWindow(0);
        return watch ? blocksOf(linesOf(*watch)) : std::vector<Block>{};
    }
    std::vector<Block> registerBlocks()
    {
        cTextRegister* registers = window->openRegisterWindow(0);
        return registers ? blocksOf(linesOf(*registers)) : std::vector<Block>{};
    }
    // The watch's value in the block: the text after its type.
    static std::string valueIn(const Block& block, const std::string& expression)
    {
        for (const std::string& line : block)
            if (line.rfind(expression + " ", 0) == 0 && line.size() > 48)
                return line.substr(48);
        return "(no line of " + expression + ")";
    }
    // Adds the expression with Add, then OK, which runs the watches.
    void addWatch(const char* expression)
    {
        cTextWatch* watch = window->openWatchWindow(0);
        ASSERT_NE(watch, nullptr);
        DialogScript script([](TDialog& dialog) {
            dialog.SendMessage(WM_COMMAND, kAddWatchButton, 0);
            dialog.SendMessage(WM_COMMAND, IDOK, 0);
        });
        watch->watchDialog(expression);
        ASSERT_TRUE(await("the watches ran", [] { return !gTcState.watchesRunning; }));
        pump();
    }
    // The watch window holds `stops` blocks, the last with the header of
    // the stop and a value line for each watch; the register window holds
    // `stops` blocks, none of a program not started (PC and SP 0).
    void expectBlocks(const std::string& step, size_t stops, const std::vector<std::string>& values)
    {
        SCOPED_TRACE(step);
        pump();
        const std::vector<Block> watches = watchBlocks();
        ASSERT_EQ(watches.size(), stops) << "watch window:" << describe(watches);
        const Block& last = watches.back();
        ASSERT_EQ(last.size(), 1 + values.size()) << "watch window:" << describe(watches);
        const char* names[] = {"count", "lit"};
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(valueIn(last, names[i]), values[i]) << "watch window:" << describe(watches);
        for (const Block& block : watches)
            for (const std::string& line : block)
                EXPECT_EQ(line.find("????"), std::string::npos) << "watch window:" << describe(watches);

        const std::vector<Block> registers = registerBlocks();
        EXPECT_EQ(registers.size(), stops) << "register window:" << describe(registers);
        for (const Block& block : registers)
            for (const std::string& line : block)
                EXPECT_NE(line, "PC  0000  SP  0000") << "register window:" << describe(registers);
    }
    std::string lastValue(const char* expression)
    {
        const std::vector<Block> blocks = watchBlocks();
        return blocks.empty() ? "(no block)" : valueIn(blocks.back(), expression);
    }

    void walk()
    {
        ASSERT_TRUE(startBlink());
        menu(kWatchWindow);
        menu(kRegisterWindow);
        ASSERT_NE(window->openWatchWindow(0), nullptr);
        // As wide as the main window: the lines have their wide columns.
        const TRect area = window->GetClientRect();
        ::MoveWindow(window->debugFrame(DebugWindow::kWatchWindow)->GetHandle(), 0, area.Height() / 2, area.Width(),
                     area.Height() / 2, TRUE);
        addWatch("count");
        addWatch("lit");
        ASSERT_FALSE(HasFatalFailure());
        // The block of the first stop grew by the watches added there.
        const std::string firstCount = lastValue("count");
        expectBlocks("watches added at the first stop", 1, {firstCount, lastValue("lit")});
        EXPECT_NE(firstCount.find("(0x"), std::string::npos) << firstCount;

        toggleBreakpointAt("/* loop */");
        menu(kRun);
        ASSERT_TRUE(await("Run stops at the breakpoint", [this] { return standsAt("/* loop */"); }));
        expectBlocks("the breakpoint", 2, {"0 (0x0000)", "0 (0x0000)"});
        menu(kRun);
        ASSERT_TRUE(await("Run stops at the breakpoint again", [this] { return standsAt("/* loop */"); }));
        expectBlocks("the breakpoint again", 3, {"1 (0x0001)", "1 (0x0001)"});

        // Reset: one block, whose values are the board's as the watches
        // read them once more at the same stop.
        menu(kResetProgram);
        ASSERT_TRUE(await("Reset stands at the first statement", [this] { return standsAt("/* first */"); }));
        pump();
        const std::string count = lastValue("count");
        const std::string lit = lastValue("lit");
        expectBlocks("Reset Program", 4, {count, lit});
        menu(kRunWatches);
        ASSERT_TRUE(await("the watches ran", [] { return !gTcState.watchesRunning; }));
        expectBlocks("the watches run again after Reset", 4, {count, lit});

        // F5 while debugging opens the windows anew: one block each.
        ASSERT_TRUE(compileAndRun());
        ASSERT_TRUE(await("the watches ran", [] { return !gTcState.watchesRunning; }));
        expectBlocks("F5 while debugging", 1, {lastValue("count"), lastValue("lit")});
        EXPECT_TRUE(boxes.boxes().empty()) << shown();
    }
};

TEST_F(StopBlocksRoad, EachStopHasOneBlockWithTheValuesItRead)
{
    walk();
}

using Z180StopBlocksRoad = OnZ180<StopBlocksRoad>;
TEST_F(Z180StopBlocksRoad, EachStopHasOneBlockWithTheValuesItRead)
{
    walk();
}

} // namespace
