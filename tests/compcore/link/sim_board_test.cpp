// The simulated board's control interface.
#include "tests/board/board_client.h"

#include <gtest/gtest.h>

// Starts the simulated board and checks its state before a client connects: a port, zero counters,
// errors for a send without a connection and for an unknown command, and no frame to wait for.
TEST(SimBoardTest, StartsReportsItsPortAndAnswersCommands)
{
    SimBoard board;
    ASSERT_TRUE(board.started());
    EXPECT_NE(board.port(), 0);
    SimBoard::Stats stats = board.stats();
    EXPECT_EQ(stats.frames, 0);
    EXPECT_EQ(stats.accepted, 0);
    EXPECT_EQ(stats.login, "none");
    EXPECT_EQ(board.command("send 1 5 00"), "error no connection");
    EXPECT_EQ(board.command("nonsense"), "error unknown command");
    EXPECT_FALSE(board.waitFrames(1, 10));
}
