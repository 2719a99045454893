// The board chooser library of the targetless compile: its list file, its
// dialog answered by a scripted user, and how the IDE calls it.
#include "gui/app/targetprep/board_chooser.h"
#include "gui/boardchooser/board_list.h"
#include "platform/services/shell_settings.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// Checks the board list reader on made-up text and on the shipped list, then the chooser library's
// dialog, then the call with no library to load. The dialog blocks its caller, so run starts a
// timer first; the dialog's own message loop delivers the ticks to lookForChooser, which finds the
// window and has answerChooserWindow answer it. gPickIndex and gTimer carry the choice and the
// timer between them.
TEST(BoardList, EachGoodLineIsABoardAndCommentsAndBadLinesAreLeftOut)
{
    std::istringstream text(
        "; a comment\r\n"
        "\r\n"
        "0x0A02:2000r1:22.1184:512:256|Two\r\n"
        "0x0A03:3000:7.3728:128:512|Three, no revision\n"
        "0x0A04:2000r1:22.1184:512:256\n"      // no description: not a board line
        "zz:2000:1:1:1|Bad id\n"
        "0x0A05:2000r1|Cut short\n"
        "0x0000:2000:1:1:1|No board\n");
    const auto boards = readBoardList(text);
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].boardId, 0x0A02u);
    EXPECT_EQ(boards[0].cpuValue, 1);
    // The list gives the crystal in MHz and the board holds whole Hz: 22.1184 becomes 22118400,
    // with no rounding loss allowed.
    EXPECT_EQ(boards[0].crystalHz, 22118400u);
    EXPECT_EQ(boards[0].ramKBytes, 512u);
    EXPECT_EQ(boards[0].flashKBytes, 256u);
    EXPECT_STREQ(boards[0].description, "Two");
    EXPECT_EQ(boards[1].cpuValue, 256);
    EXPECT_EQ(boards[1].crystalHz, 7372800u);
    EXPECT_STREQ(boards[1].description, "Three, no revision");
}

TEST(BoardList, TheShippedListHoldsOnlyGoodBoards)
{
    const std::string path = testProgramDir() + "..\\TargetlessBoards.txt";
    const auto boards = readBoardListFile(path);
    ASSERT_FALSE(boards.empty());
    size_t lines = 0;
    std::istringstream text(fileBytes(path));
    // Lines are split at the line feed only, so a blank line of a CRLF file still holds a carriage
    // return. One shipped line the reader refuses makes the counts differ.
    for (std::string line; std::getline(text, line);)
        if (!line.empty() && line[0] != ';' && line != "\r")
            ++lines;
    EXPECT_EQ(boards.size(), lines);
    for (const TargetlessBoard& board : boards) {
        EXPECT_NE(board.boardId, 0u);
        EXPECT_GT(board.crystalHz, 0u);
        EXPECT_NE(board.description[0], '\0');
    }
    EXPECT_TRUE(readBoardListFile(path + ".none").empty());
}

// ---- The library's dialog, answered from a timer of the calling thread.

int gPickIndex = -1;   // the list line to choose; -1: Cancel
// Windows picks the number of a timer that has no window, so it is kept for stopping the timer.
UINT_PTR gTimer = 0;

BOOL CALLBACK answerChooserWindow(HWND window, LPARAM)
{
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    // "#32770" is the Windows class of dialogs. Returning TRUE goes on to the next window; if none
    // fits yet, a later tick looks again.
    if (std::strcmp(className, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    // Stopped before answering, so that no further tick answers the dialog a second time.
    KillTimer(nullptr, gTimer);
    if (gPickIndex < 0) {
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    } else {
        SendDlgItemMessageA(window, 101, LB_SETCURSEL, static_cast<WPARAM>(gPickIndex), 0);
        SendMessageA(window, WM_COMMAND, IDOK, 0);
    }
    return FALSE;
}

void CALLBACK lookForChooser(HWND, UINT, UINT_PTR, DWORD)
{
    // Looks only at windows of this thread, which leaves dialogs of other programs alone.
    EnumThreadWindows(GetCurrentThreadId(), answerChooserWindow, 0);
}

class ChooserLibraryTest : public testing::Test {
protected:
    void SetUp() override
    {
        library_ = LoadLibraryA((testProgramDir() + "..\\DozazidiveReru.dll").c_str());
        ASSERT_NE(library_, nullptr);
        show_ = reinterpret_cast<ShowTargetlessChooser>(reinterpret_cast<void*>(GetProcAddress(library_, "_ShowTC")));
        ASSERT_NE(show_, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp failed to load the library, when the handle is null.
        if (library_)
            FreeLibrary(library_);
    }

    BOOL run(int pick, TargetlessBoard& board)
    {
        gPickIndex = pick;
        gTimer = SetTimer(nullptr, 0, 20, lookForChooser);
        const BOOL chosen = show_("Software\\Quorlen\\VRX\\Pallex\\", &board, nullptr);
        // Needed when the call returns without a dialog having been answered; otherwise the timer
        // is already gone and this does nothing.
        KillTimer(nullptr, gTimer);
        return chosen;
    }

    HMODULE library_ = nullptr;
    ShowTargetlessChooser show_ = nullptr;
};

TEST_F(ChooserLibraryTest, OkHandsBackTheChosenBoardAndCancelLeavesTheBufferAlone)
{
    const auto boards = readBoardListFile(testProgramDir() + "..\\TargetlessBoards.txt");
    ASSERT_GE(boards.size(), 2u);

    TargetlessBoard board{};
    // A mark that shows whether a cancel wrote to the buffer.
    board.boardId = 0x5555;
    EXPECT_FALSE(run(-1, board));
    EXPECT_EQ(board.boardId, 0x5555u);

    EXPECT_TRUE(run(1, board));
    // Compares every byte, including those after the description's end, so the library must fill
    // the whole record just as the reader does.
    EXPECT_EQ(std::memcmp(&board, &boards[1], sizeof board), 0);
}

TEST(BoardChooser, AMissingLibraryIsACancel)
{
    TempFolder empty;
    char kept[sizeof gExeDir];
    std::memcpy(kept, gExeDir, sizeof kept);
    // The empty folder stands in as the program's folder, so no chooser library can be found
    // there.
    lstrcpynA(gExeDir, empty.path().c_str(), sizeof gExeDir);
    const ShowTargetlessChooser previous = setTargetlessChooser(nullptr);
    TargetlessBoard board{};
    board.boardId = 7;
    EXPECT_FALSE(chooseTargetlessBoard(nullptr, board));
    EXPECT_EQ(board.boardId, 7u);
    setTargetlessChooser(previous);
    std::memcpy(gExeDir, kept, sizeof kept);
}

} // namespace
