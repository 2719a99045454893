// The board's identity and its macros: the targetless board, the attached
// target (the real requests over a connection that plays the board and
// records what reaches it) with the flash description, the BIOS baud rate,
// the CPU in the status bar.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/link/board_info.h"
#include "compcore/link/connection.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/loader_requests.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/project/option_records.h"
#include "compcore/project/target_options_store.h"
#include "platform/services/busy_lines.h"
#include "platform/services/status_text.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Marks the block as a valid identification block: its marker and its
// CRC-16 over every byte but the reserved one and the CRC itself.
void sealIdBlock(IdBlock& block)
{
    // The marker has to be in place before the CRC is taken, because the sum below covers it too.
    const uint8_t marker[6] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    std::memcpy(block.marker, marker, sizeof marker);
    // The two spans summed below cover the whole block except the reserved byte, so the CRC field
    // enters the sum as zero. Sealing a block that already holds a CRC therefore gives the same
    // result as sealing a fresh one.
    block.idBlockCRC = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    const size_t reserved = offsetof(IdBlock, reserved);
    const uint16_t crc = crc16Xmodem(bytes, reserved);
    // The first span's result seeds the second, so the CRC runs as if the bytes on both sides of
    // the reserved one were adjacent.
    block.idBlockCRC = crc16Xmodem(bytes + reserved + 1, sizeof block - reserved - 1, crc);
}

// The attached board: answers INFOPROBE with `reply`, takes every other
// request, and records each as "infoprobe" or "flashdata A B C D" (the
// payload's four words in the order they travel). A request whose subtype
// is `failing` fails with `failure`.
class BoardConnection : public TConnection {
public:
    BoardConnection() : TConnection(nullptr, LinkMedium::tcp) {}

    void request(int type, int subtype, uint8_t* data, size_t length, size_t) override
    {
        // This check comes before any recording, so a request that fails leaves no entry in
        // `calls`.
        if (type == kLinkSys && subtype == failing)
            throw xConnectionErr(failure);
        if (type == kLinkSys && subtype == kSysInfoProbe) {
            calls.push_back("infoprobe");
            // The whole reply is copied without looking at `length`, so the caller's buffer must
            // hold a full InfoProbeReply.
            std::memcpy(data, &reply, sizeof reply);
            slot(type, subtype).replyLength = sizeof reply;
        } else if (type == kLinkSys && subtype == kSysFlashData && length == 8) {
            std::string call = "flashdata";
            // Each word travels low byte first: the bytes 0x00 0x08 are recorded as 2048.
            for (size_t i = 0; i < length; i += 2)
                call += " " + std::to_string(data[i] | data[i + 1] << 8);
            calls.push_back(call);
        } else {
            // Unexpected requests are recorded as well, so a test that compares `calls` exactly
            // also notices traffic it did not ask for.
            calls.push_back("other " + std::to_string(type) + "/" + std::to_string(subtype));
        }
    }
    void setMode(int mode) override { mode_ = mode; }
    // The raw channel claims to have written everything and never delivers a byte; the tests get
    // their answers from request() alone.
    size_t rawWrite(const uint8_t*, size_t count) override { return count; }
    size_t rawRead(uint8_t*, size_t) override { return 0; }
    bool isOpen() const override { return true; }
    void close() override {}
    void setRetries(int32_t) override {}
    int32_t getRetries() const override { return 0; }
    int32_t getTimeout() const override { return 0; }
    void setTimeout(int32_t) override {}
    size_t writeBytes(const uint8_t*, size_t count) override { return count; }
    void waitForData() override {}
    size_t readBlock() override { return 0; }

    InfoProbeReply reply{};
    std::vector<std::string> calls;
    // With -1 no request fails, since the subtypes the tests use are compared with it directly.
    int failing = -1;
    int32_t failure = 0;
};

// Kept outside the fixture because the sink is a plain function with no way to reach a test
// object. Empty texts are kept too, so a test can see when the status line is cleared.
std::vector<std::string> gStatusTexts;

void recordStatus(const char* text)
{
    gStatusTexts.push_back(text);
}

int gCompileBusyBoxShows = 0;

void countCompileBusyBox()
{
    ++gCompileBusyBoxShows;
}

std::string macro(const char* name)
{
    const char* body = macroBody(name);
    return body ? body : "<undefined>";
}

// Puts the compiler's globals into a known state for each test and restores them afterwards. The
// default is a BIOS compile to a file for a targetless board; attachBoard() switches to the
// connected one.
class BoardMacrosTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        saved_ = {gExeDir, gFlashTable};
        // TearDown reads these flags back by index, so the order here and there must stay the
        // same.
        savedFlags_ = {gBiosCompileFlag, gCompileToFile, gDiscoverBoard, gStageFlashWrites};
        savedBoard_ = gTargetlessBoard;
        savedRates_ = getLoaderBaudRates();
        savedInRam_ = gCompileInRam;
        savedRestrict_ = gDebugOptions.restrictWatch;
        savedCpu_ = gBoardCpuId;
        lstrcpynA(gExeDir, folder_.path().c_str(), sizeof gExeDir);
        // Profile files are cached: every test reads a name of its own.
        static int serial = 0;
        flashTable_ = "Flash" + std::to_string(++serial) + ".ini";
        lstrcpynA(gFlashTable, flashTable_.c_str(), sizeof gFlashTable);
        previousSink_ = setStatusTextSink(recordStatus);
        previousBusyBox_ = setCompileBusyBoxFunction(countCompileBusyBox);
        gCompileBusyBoxShows = 0;
        gStatusTexts.clear();
        savedConnection_ = gCurrentConnection;
        // This points into the fixture itself, so TearDown has to put the old connection back
        // before the object goes away.
        gCurrentConnection = &board_;
        gBiosCompileFlag = 1;
        gCompileToFile = 1;
        gDiscoverBoard = 0;
        gCompileInRam = 0;
        gDebugOptions.restrictWatch = 0;
        gTargetlessBoard = TargetlessBoard{};
        gTargetlessBoard.boardId = 0x1234;
        gTargetlessBoard.cpuValue = 0x0100;
        // The clock unit works out at 614400 Hz, so 36 units are the 22118400 Hz expected of
        // _CRYSTAL_SPEED_.
        gTargetlessBoard.crystalHz = 36 * kClockUnitHz;
        // The sizes are given in kilobytes while the macros count blocks of 4 KB: 512 becomes a
        // _RAM_SIZE_ of 128, and 256 becomes a _FLASH_SIZE_ of 64.
        gTargetlessBoard.ramKBytes = 512;
        gTargetlessBoard.flashKBytes = 256;
        setLoaderBaudRates(57600, 57600, 115200);
    }
    void TearDown() override
    {
        setStatusTextSink(previousSink_);
        setCompileBusyBoxFunction(previousBusyBox_);
        lstrcpynA(gExeDir, saved_[0].c_str(), sizeof gExeDir);
        lstrcpynA(gFlashTable, saved_[1].c_str(), sizeof gFlashTable);
        gBiosCompileFlag = savedFlags_[0];
        gCompileToFile = savedFlags_[1];
        gDiscoverBoard = savedFlags_[2];
        gStageFlashWrites = savedFlags_[3];
        gTargetlessBoard = savedBoard_;
        setLoaderBaudRates(savedRates_.coldLoader, savedRates_.pilotBios, savedRates_.bios);
        gCompileInRam = savedInRam_;
        gDebugOptions.restrictWatch = savedRestrict_;
        gBoardCpuId = savedCpu_;
        gCurrentConnection = savedConnection_;
        InputTest::TearDown();
    }
    void writeFlashTable(const std::string& text) { folder_.addFile(flashTable_, text); }
    // A target board with a valid identification block and flash 0x00bf.
    void attachBoard()
    {
        // Clearing this flag makes the board set-up ask the connection instead of using
        // gTargetlessBoard.
        gCompileToFile = 0;
        InfoProbeReply& reply = board_.reply;
        reply.headerValue = 0x00BF;
        reply.ramUnits = 16;
        reply.cpuId = 0x0100;
        reply.clockUnits = 36;
        reply.idBlock.productID = 0x2000;
        reply.idBlock.idBlockSize = 0x4000;
        reply.idBlock.userBlockLoc = 0;
        reply.idBlock.flashSize = 64;
        // Sealing comes after the last field is set, because any later change to the block would
        // break its CRC.
        sealIdBlock(reply.idBlock);
        writeFlashTable("[00bf]\nsector size=2048\nnum sectors=128\nflash size=64\nwrite mode=1\n");
    }

    TempFolder folder_;
    std::string flashTable_;
    BoardConnection board_;

private:
    std::vector<std::string> saved_;
    std::vector<uint8_t> savedFlags_;
    TargetlessBoard savedBoard_{};
    LoaderBaudRates savedRates_{};
    uint16_t savedInRam_ = 0;
    uint8_t savedRestrict_ = 0;
    uint16_t savedCpu_ = 0;
    StatusTextSink previousSink_ = nullptr;
    CompileBusyBoxFunction previousBusyBox_ = nullptr;
    TConnection* savedConnection_ = nullptr;
};

TEST_F(BoardMacrosTest, TheTargetlessBoardGivesTheBoardMacrosWithoutTouchingATarget)
{
    prepareBoardMacros();
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"_BOARD_TYPE_", "4660"},     {"_CPU_ID_", "256"},      {"_CRYSTAL_SPEED_", "22118400"},
        {"_FREQ_DIV_19200_", "36"},   {"_RAM_SIZE_", "128"},    {"_FLASH_SIZE_", "64"},
        {"_FLASH_", "1"},             {"__SEPARATE_INST_DATA__", "0"},
        {"_RESTRICT_WATCHCODE_", "0"}, {"_ID_BLOCK_SIZE_", "<undefined>"},
        {"_ID_BLOCK_PTR_", "<undefined>"}, {"_SECTOR_SIZE_", "<undefined>"},
        {"_RAM_", "<undefined>"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(macro(name), value) << name;
    // The fake board is connected even here, so an empty list proves that no request was sent, not
    // merely that none could be.
    EXPECT_TRUE(board_.calls.empty());
    EXPECT_EQ(gStatusTexts, std::vector<std::string>{"CPU: PX-2"});
    EXPECT_TRUE(messages().empty());
}

TEST_F(BoardMacrosTest, CrystalMemoryKindAndRestrictWatchVariants)
{
    // One hertz short of 36 units must give 35, which shows that the divider is rounded down and
    // not to the nearest value.
    gTargetlessBoard.crystalHz = 36 * kClockUnitHz - 1;
    gCompileInRam = 1;
    gDebugOptions.restrictWatch = 1;
    prepareBoardMacros();
    EXPECT_EQ(macro("_FREQ_DIV_19200_"), "35");
    EXPECT_EQ(macro("_RAM_"), "1");
    EXPECT_EQ(macro("_FLASH_"), "<undefined>");
    EXPECT_EQ(macro("_RESTRICT_WATCHCODE_"), "1");

    // Without clearing the table, macros from the first run would still be there and could satisfy
    // the check below.
    gMacroTable.clear();
    gCompileInRam = 2;
    prepareBoardMacros();
    EXPECT_EQ(macro("_FAST_RAM_"), "1");
}

TEST_F(BoardMacrosTest, TheBiosBaudRateFitsTheBoard)
{
    struct Case {
        uint16_t board;
        uint32_t clockUnits;
        int32_t rate;
        const char* macro;
        int32_t stored;
    };
    // Board 0x1201 has rates above 38400 lowered in both the macro and the stored setting. Board
    // 0x2000 changes only the macro: at 11 clock units 115200 becomes 57600 while the setting
    // stays, and at 12 units it is kept. An unsupported rate of 300 leaves the macro undefined on
    // the first board and gives 0 on the second.
    const Case cases[] = {
        {0x1201, 36, 115200, "38400", 38400}, {0x1201, 36, 57600, "38400", 38400},
        {0x1201, 36, 19200, "19200", 19200},  {0x1201, 36, 300, "<undefined>", 300},
        {0x1200, 36, 38400, "38400", 38400},  {0x2000, 11, 115200, "57600", 115200},
        {0x2000, 12, 115200, "115200", 115200}, {0x2000, 36, 300, "0", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + " " + std::to_string(c.rate));
        gMacroTable.clear();
        gTargetlessBoard.boardId = c.board;
        gTargetlessBoard.crystalHz = c.clockUnits * kClockUnitHz;
        // The rate is set anew for each case because an earlier one may have lowered it. The odd
        // values 1 and 2 make a change to the other rates easy to spot.
        setLoaderBaudRates(1, 2, c.rate);
        prepareBoardMacros();
        EXPECT_EQ(macro("_BIOSBAUD_"), c.macro);
        EXPECT_EQ(getLoaderBaudRates().bios, c.stored);
        EXPECT_EQ(getLoaderBaudRates().coldLoader, 1);
    }
}

TEST_F(BoardMacrosTest, ATargetGivesTheIdBlockMacrosAndGetsTheFlashParametersOnce)
{
    attachBoard();
    prepareBoardMacros();
    EXPECT_EQ(macro("_ID_BLOCK_SIZE_"), "16384L");
    // The block sits at the end of flash: 64 units of 4096 bytes are 262144, less the block size
    // of 16384 gives 245760.
    EXPECT_EQ(macro("_ID_BLOCK_PTR_"), "245760L");
    EXPECT_EQ(macro("_SECTOR_SIZE_"), "2048");
    EXPECT_EQ(macro("_FLASH_SIZE_"), "64");
    EXPECT_EQ(macro("_BOARD_TYPE_"), "8192");
    EXPECT_EQ(macro("_RAM_SIZE_"), "128");
    EXPECT_EQ(macro("_FREQ_DIV_19200_"), "36");
    EXPECT_EQ(macro("_CPU_ID_"), "256");
    // Sector size, sectors, flash size, write mode.
    EXPECT_EQ(board_.calls, (std::vector<std::string>{"infoprobe", "flashdata 2048 128 64 1"}));
    EXPECT_EQ(gBoardFlashId, 0x00BF);
    EXPECT_EQ(gStageFlashWrites, 1);
    EXPECT_EQ(gCompileBusyBoxShows, 0);
    EXPECT_EQ(gStatusTexts, (std::vector<std::string>{"Reading board info", "", "Sending flash parameters", "",
                                                      "CPU: PX-2"}));

    // One byte of the block changed: its CRC no longer holds.
    gMacroTable.clear();
    board_.calls.clear();
    // Flipping a single bit after sealing is enough to invalidate the block. Its size and pointer
    // macros then become zero, while the sector size, which comes from the flash description, is
    // unaffected.
    board_.reply.idBlock.vendorID ^= 1;
    // The busy box is expected once in this run and not in the first, where this flag was clear.
    gDiscoverBoard = 1;
    prepareBoardMacros();
    EXPECT_EQ(macro("_ID_BLOCK_SIZE_"), "0L");
    EXPECT_EQ(macro("_ID_BLOCK_PTR_"), "0L");
    EXPECT_EQ(macro("_SECTOR_SIZE_"), "2048");
    EXPECT_EQ(board_.calls, (std::vector<std::string>{"infoprobe", "flashdata 2048 128 64 1"}));
    EXPECT_EQ(gCompileBusyBoxShows, 1);
    }

TEST_F(BoardMacrosTest, AFailingRequestEndsTheBoardSetUp)
{
    attachBoard();
    struct Case {
        int subtype;
        int32_t code;
        uint32_t message;
        std::vector<std::string> calls;
    };
    // A failed probe leaves nothing recorded, while a failed flash request comes after a recorded
    // probe. Each link error must surface as an xTCErr with its own message number.
    const Case cases[] = {
        {kSysInfoProbe, kLinkNoAnswer, 5160, {}},
        {kSysFlashData, kLinkBadFrame, 5033, {"infoprobe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        gMacroTable.clear();
        board_.calls.clear();
        board_.failing = c.subtype;
        board_.failure = c.code;
        try {
            prepareBoardMacros();
            ADD_FAILURE() << "no error";
        } catch (const xTCErr& error) {
            EXPECT_EQ(error.messageNumber(), c.message);
        }
        EXPECT_EQ(board_.calls, c.calls);
        // Neither macro may exist after a failure at either step, so the board macros must not be
        // defined until the flash parameters have been accepted.
        EXPECT_EQ(macro("_SECTOR_SIZE_"), "<undefined>");
        EXPECT_EQ(macro("_BOARD_TYPE_"), "<undefined>");
    }
}

TEST_F(BoardMacrosTest, TheWriteModeDecidesWhetherFlashWritesAreStaged)
{
    attachBoard();
    // In these cases the staging flag follows the lowest bit of the mode: 17 is 16 + 1 and stages,
    // 16 does not.
    const std::pair<int, uint8_t> cases[] = {{0, 0}, {1, 1}, {2, 0}, {16, 0}, {17, 1}};
    int serial = 0;
    for (const auto& [mode, staged] : cases) {
        SCOPED_TRACE(mode);
        // A new file name each time: the profile functions cache files.
        flashTable_ = "Modes" + std::to_string(++serial) + "_" + std::to_string(GetTickCount()) + ".ini";
        // The code under test opens the file named by the global, while writeFlashTable uses the
        // member, so both must change together.
        lstrcpynA(gFlashTable, flashTable_.c_str(), sizeof gFlashTable);
        writeFlashTable("[00bf]\nwrite mode=" + std::to_string(mode) + "\n");
        gMacroTable.clear();
        prepareBoardMacros();
        EXPECT_EQ(gStageFlashWrites, staged);
    }
    // The file from the last case still has mode 17, which stages on its own, so the 0 below can
    // only come from compiling to RAM.
    gMacroTable.clear();
    gCompileInRam = 1;
    prepareBoardMacros();
    EXPECT_EQ(gStageFlashWrites, 0);
}

TEST_F(BoardMacrosTest, AMissingSectionWarnsAndTakesTheDefaults)
{
    // The file exists but describes another device. Its write mode of 1 must not leak into the
    // result, which takes the default of 2.
    writeFlashTable("[1234]\nwrite mode=1\n");
    uint16_t flashSize = 0, sectorSize = 0, writeMode = 0;
    int16_t sectorCount = 0;
    readFlashDescription(0x00BF, flashSize, sectorSize, sectorCount, writeMode);
    EXPECT_EQ(flashSize, 16);
    EXPECT_EQ(sectorSize, 128);
    EXPECT_EQ(sectorCount, 1);
    EXPECT_EQ(writeMode, 2);
    EXPECT_EQ(messages(), std::vector<std::string>{text(577)});
}

TEST_F(BoardMacrosTest, AMissingFlashDescriptionEndsTheCompile)
{
    attachBoard();
    DeleteFileA(folder_.file(flashTable_).c_str());
    EXPECT_THROW(prepareBoardMacros(), xCCErrOvflo);
    // The expected message is built with the same formatter and carries the full path of the
    // absent file, unlike a missing section, which only warns and goes on.
    char expected[512];
    formatNumberedText(expected, sizeof expected, 2143, folder_.file(flashTable_).c_str());
    EXPECT_EQ(messages(), std::vector<std::string>{expected});
    EXPECT_EQ(macro("_SECTOR_SIZE_"), "<undefined>");
}

TEST_F(BoardMacrosTest, AProgramCompileResendsTheParametersOnlyWhenStagedForATarget)
{
    attachBoard();
    gBiosCompileFlag = 0;
    struct Case {
        const char* name;
        uint8_t staged, toFile;
        uint16_t inRam;
        bool sends;
    };
    const Case cases[] = {
        {"staged", 1, 0, 0, true},
        {"not staged", 0, 0, 0, false},
        {"in RAM", 1, 0, 1, false},
        {"to a file", 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board_.calls.clear();
        // A program compile sends no probe, so the flash ID that selects the section has to be set
        // by hand.
        gBoardFlashId = 0x00BF;
        gStageFlashWrites = c.staged;
        gCompileToFile = c.toFile;
        gCompileInRam = c.inRam;
        prepareBoardMacros();
        EXPECT_EQ(board_.calls, c.sends ? std::vector<std::string>{"flashdata 2048 128 64 1"}
                                        : std::vector<std::string>{});
    }
}

TEST_F(BoardMacrosTest, TheStatusTextNamesTheCpu)
{
    gBiosCompileFlag = 0;
    gCompileToFile = 1;
    const std::pair<uint16_t, const char*> cases[] = {
        {0x0003, "CPU: PX-1"}, {0x0100, "CPU: PX-2"}, {0x0101, "Unknown CPU type"}};
    // Outside a BIOS compile the CPU comes from gBoardCpuId. The value 0x0101 differs from a known
    // one only in its low byte and must still count as unknown.
    for (const auto& [cpu, status] : cases) {
        gStatusTexts.clear();
        gBoardCpuId = cpu;
        prepareBoardMacros();
        EXPECT_EQ(gStatusTexts, std::vector<std::string>{status});
    }
}

}  // namespace

namespace {

TEST_F(BoardMacrosTest, TheInstalledFlashDescriptionHoldsTheSimulatedBoardsDevice)
{
    // Reads the Flash.ini beside the test program instead of a file written by the test; TearDown
    // restores both globals.
    lstrcpynA(gExeDir, testProgramDir().c_str(), sizeof gExeDir);
    lstrcpynA(gFlashTable, "Flash.ini", sizeof gFlashTable);
    uint16_t flashSize = 0, sectorSize = 0, writeMode = 0;
    int16_t sectorCount = 0;
    readFlashDescription(0x00B7, flashSize, sectorSize, sectorCount, writeMode);
    EXPECT_EQ(flashSize, 64);
    EXPECT_EQ(sectorSize, 4096);
    EXPECT_EQ(sectorCount, 64);
    // A missing section would have left warning 577 here, so the values above were really read
    // from the file.
    EXPECT_TRUE(messages().empty());
}

}  // namespace
