// The program's terminal on the user's road: BLINK.C prints a line, which
// the stdio window shows, then reads two keys typed into that window; its
// result area holds them.
#include "tests/e2e/blink_session.h"

#include "gui/debugwin/vrxstdio.h"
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

// A program that prints for ever while the word at 0xB000 is 1, else
// prints "ok" and ends.
constexpr char kPrintingProgram[] = "main()\r\n"
                                    "{\r\n"
                                    "    int k;\r\n"
                                    "    k = *(int *)0xB000;                         /* first */\r\n"
                                    "    if (k == 1)\r\n"
                                    "        for (;;)\r\n"
                                    "            putchar('x');\r\n"
                                    "    putchar('o');\r\n"
                                    "    putchar('k');\r\n"
                                    "    return 0;\r\n"
                                    "}\r\n";

// F5 again while the program prints: the compile drops the TCP link under
// the printing program, and the next run's output and end still arrive.
TEST_F(StdioRoad, ARecompileWhileTheProgramPrintsLeavesTheNextRunsOutputAndEnd)
{
    ASSERT_NE(openSource("PRINTS.C", kPrintingProgram), nullptr);
    ASSERT_TRUE(compileAndRun());
    ASSERT_EQ(board.command("target poke b000 0100"), "ok");
    menu(kRun);
    ASSERT_TRUE(await("the program prints", [this] { return stdioShows("xxxxxxxx"); })) << joinedStdio();

    ASSERT_TRUE(compileAndRun());
    ASSERT_EQ(board.command("target poke b000 0000"), "ok");
    menu(kRun);
    ASSERT_TRUE(await("the next run's output arrives", [this] { return stdioShows("ok"); }))
        << "stdio window: " << joinedStdio() << "; board " << board.command("target state");
    ASSERT_TRUE(await("the program's end is shown", [this] { return window->debugMode() == 1; }))
        << "board " << board.command("target state");
    EXPECT_EQ(board.command("target state").rfind("ok exited", 0), 0u) << board.command("target state");
    EXPECT_TRUE(boxes.boxes().empty()) << shown();
}

} // namespace
