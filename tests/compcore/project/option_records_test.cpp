// The option records: board text, target options store, recent-files store.
#include "compcore/project/board_text.h"
#include "compcore/project/recent_files.h"
#include "compcore/project/target_options_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// For a failing text, expected also tells how far parsing got: fields after the bad one still hold
// kOld.
struct BoardCase {
    const char* text;
    bool ok;
    const char* errorField;   // the bad field's name, or null
    TargetlessBoard expected; // description not compared
};

constexpr uint32_t kOld = 7;   // a previous value that must survive

// cpuValue is 256 * (ID / 1000 - 2) + revision: 3000r1 gives 257, 2000r0 gives 0 and 1000R3 gives
// -253. A missing ID counts as 0 and gives -512. The bad field itself is overwritten with what
// could be read, so an empty crystal leaves 0, not 7. The board ID is hexadecimal with or without
// 0x.
const BoardCase kBoardCases[] = {
    {"0x0101:2000r0:29.4912:128:256", true, nullptr, {0x101, 0, 29491200, 128, 256, {}}},
    {"0x0101:3000r1:29.4912:128:256", true, nullptr, {0x101, 257, 29491200, 128, 256, {}}},
    {"0x0101:3000:29.4912:128:256", true, nullptr, {0x101, 256, 29491200, 128, 256, {}}},
    {"101:1000R3:1.5:4:8", true, nullptr, {0x101, -253, 1500000, 4, 8, {}}},
    {"x:2000r0:1:2:3", false, "Board ID", {0, int32_t(kOld), kOld, kOld, kOld, {}}},
    {"0x0101:2000r0::128:256", false, "Crystal Speed MHz", {0x101, 0, 0, kOld, kOld, {}}},
    {"0x0101:2000r:29.4912:128:256", false, "CPU ID", {0x101, 0, kOld, kOld, kOld, {}}},
    {"0x0101::29.4912:128:256", false, "CPU ID", {0x101, -512, kOld, kOld, kOld, {}}},
    {"0x0101:2000r0:29.4912::256", false, "RAM Size KBytes", {0x101, 0, 29491200, 0, kOld, {}}},
    {"0x0101:2000r0:29.4912:128", false, "Flash Size KBytes", {0x101, 0, 29491200, 128, 0, {}}},
    {"0x0101", false, "CPU ID", {0x101, -512, kOld, kOld, kOld, {}}},
    {"", false, "Board ID", {0, int32_t(kOld), kOld, kOld, kOld, {}}},
};

} // namespace

TEST(BoardTextTest, ParsesEveryFieldAndStopsAtTheFirstBadOne)
{
    for (const BoardCase& c : kBoardCases) {
        SCOPED_TRACE(c.text);
        TargetlessBoard board{kOld, int32_t(kOld), kOld, kOld, kOld, "kept"};
        // Stays null when the text is good; EXPECT_STREQ accepts two null pointers as equal.
        const char* field = nullptr;
        testing::internal::CaptureStdout();
        bool ok = parseBoardText(c.text, board, &field);
        // Nothing goes to standard output, which an IDE user never sees.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        EXPECT_EQ(ok, c.ok);
        EXPECT_STREQ(field, c.errorField);
        EXPECT_EQ(board.boardId, c.expected.boardId);
        EXPECT_EQ(board.cpuValue, c.expected.cpuValue);
        EXPECT_EQ(board.crystalHz, c.expected.crystalHz);
        EXPECT_EQ(board.ramKBytes, c.expected.ramKBytes);
        EXPECT_EQ(board.flashKBytes, c.expected.flashKBytes);
        EXPECT_STREQ(board.description, "kept");
    }
}

TEST(BoardTextTest, CpuValueAndCrystalWriteBack)
{
    // 257 / 256 is 1 with remainder 1, which reads back as ID 3000, revision 1. For -253 the
    // quotient is 0 and the remainder keeps its sign.
    EXPECT_EQ(cpuIdOf(257), 3000);
    EXPECT_EQ(cpuRevisionOf(257), 1);
    EXPECT_EQ(cpuIdOf(0), 2000);
    EXPECT_EQ(cpuIdOf(-253), 2000);   // truncation toward zero
    EXPECT_EQ(cpuRevisionOf(-253), -253);
    EXPECT_EQ(crystalMhzText(29491200), "29.4912");
    EXPECT_EQ(crystalMhzText(0), "0.0000");
    // The text has four decimals, so it is rounded to the nearest 100 Hz, with 50 Hz going up.
    EXPECT_EQ(crystalMhzText(1500049), "1.5000");
    EXPECT_EQ(crystalMhzText(1500050), "1.5001");
    EXPECT_EQ(crystalMhzText(4294967295u), "4294.9673");
}

TEST(TargetOptionsStoreTest, StartsZeroAndCopiesBothWays)
{
    TCOptionsType read;
    // Needs a store that no earlier test has left changed, hence the reset at the end of this
    // test.
    getTargetOptions(read);
    EXPECT_EQ(read.serialResponseTimeout, 0);
    EXPECT_EQ(read.comPort, 0);
    EXPECT_STREQ(read.tcpName, "");

    TCOptionsType options;
    options.serialPollInterval = 3000;
    options.tcpPort = 4244;
    // Fills 255 characters; the length checked after the copy shows that the zero behind them came
    // across too.
    std::memset(options.tcpName, 'n', 255);
    setTargetOptions(options);
    // Here the destination is the store itself. The call must return its argument and leave the
    // contents intact, which the next read confirms.
    TCOptionsType& same = getTargetOptions(gTargetOptions);
    EXPECT_EQ(&same, &gTargetOptions);
    EXPECT_EQ(getTargetOptions(read).serialPollInterval, 3000);
    EXPECT_EQ(std::strlen(read.tcpName), 255u);
    EXPECT_EQ(read.tcpPort, 4244);

    setLoaderBaudRates(2400, 57600, 115200);
    EXPECT_EQ(getLoaderBaudRates().pilotBios, 57600);
    setTargetOptions(TCOptionsType());
}

TEST(RecentFilesStoreTest, OrderLettersPickSlots)
{
    std::strcpy(gRecentFiles[0].name, "a.c");
    std::strcpy(gRecentFiles[2].name, "c.c");
    // Each letter names a slot counted from A, and its position is the rank in the list: C is slot
    // 2 and comes first, A is slot 0 and comes second. The count is the number of letters, not of
    // filled slots.
    std::strcpy(gRecentOrder, "CA");
    EXPECT_EQ(recentFileCount(), 2);
    EXPECT_STREQ(recentFileEntry(0).name, "c.c");
    EXPECT_STREQ(recentFileEntry(1).name, "a.c");
    EXPECT_STREQ(recentFileEntry(5).name, "c.c");   // beyond the count: position 0

    std::strcpy(gRecentOrder, "Z");   // a letter that names no slot
    EXPECT_STREQ(recentFileEntry(0).name, "a.c");
    std::strcpy(gRecentOrder, "ABCDEFGHI");
    EXPECT_EQ(recentFileCount(), 9);
    // The order text is global; clearing it leaves an empty list for later tests.
    std::memset(gRecentOrder, 0, sizeof gRecentOrder);
}
