// The program's terminal on the user's road: BLINK.C prints a line, which
// the stdio window shows, then reads two keys typed into that window; its
// result area holds them.
#include "tests/e2e/blink_session.h"

#include "gui/common/vrxstdio.h"
#include "tests/e2e/programs.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = 61;

class StdioRoad : public BlinkSession {
protected:
    void TearDown() override
    {
        resetStdioSession();
        BlinkSession::TearDown();
    }
    std::vector<std::string> stdioLines()
    {
        cTextStdio* stdio = window->openStdioWindow(0);
        return stdio ? linesOf(*stdio) : std::vector<std::string>{"(no stdio window)"};
    }
    bool stdioShows(const std::string& text)
    {
        for (const std::string& line : stdioLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string joinedStdio()
    {
        std::string all;
        for (const std::string& line : stdioLines())
            all += "|" + line;
        return all;
    }

    void walk()
    {
        ASSERT_TRUE(startBlink());
        menu(kRun);
        ASSERT_TRUE(await("the stdio window shows the program's line", [this] { return stdioShows("blink"); }))
            << "stdio window: " << joinedStdio();
        ASSERT_TRUE(await("the loop runs to its end", [this] { return peek(kBlinkCount, 2) == "6400"; }))
            << "count word " << peek(kBlinkCount, 2);
        cTextStdio* stdio = window->openStdioWindow(0);
        ASSERT_NE(stdio, nullptr);
        type(stdio->GetHandle(), "xy");
        ASSERT_TRUE(await("the typed keys reach the program", [this] { return peek(kBlinkKeys, 4) == "78007900"; }))
            << "key words " << peek(kBlinkKeys, 4) << "; the board received "
            << board.command("target stdin");
        EXPECT_TRUE(boxes.boxes().empty()) << shown();
    }
};

TEST_F(StdioRoad, TheLineIsShownAndTwoTypedKeysReachTheProgram)
{
    walk();
}

using Z180StdioRoad = OnZ180<StdioRoad>;
TEST_F(Z180StdioRoad, TheLineIsShownAndTwoTypedKeysReachTheProgram)
{
    walk();
}

} // namespace
