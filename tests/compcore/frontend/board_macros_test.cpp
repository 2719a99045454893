// The board's identity and its macros: the targetless board, the attached
// target (a scripted board) with the flash description, the BIOS baud rate,
// the CPU in the status bar.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/frontend/frontend_standins.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/project/option_records.h"
#include "compcore/project/target_options_store.h"
#include "platform/services/status_text.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gStatusTexts;

void recordStatus(const char* text)
{
    gStatusTexts.push_back(text);
}

std::string macro(const char* name)
{
    const char* body = macroBody(name);
    return body ? body : "<undefined>";
}

class BoardMacrosTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        saved_ = {gExeDir, gFlashTable};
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
        gStatusTexts.clear();
        scriptedBoard() = ScriptedBoard{};
        gBiosCompileFlag = 1;
        gCompileToFile = 1;
        gDiscoverBoard = 0;
        gCompileInRam = 0;
        gDebugOptions.restrictWatch = 0;
        gTargetlessBoard = TargetlessBoard{};
        gTargetlessBoard.boardId = 0x1234;
        gTargetlessBoard.cpuValue = 0x0100;
        gTargetlessBoard.crystalHz = 36 * kClockUnitHz;
        gTargetlessBoard.ramKBytes = 512;
        gTargetlessBoard.flashKBytes = 256;
        setLoaderBaudRates(57600, 57600, 115200);
    }
    void TearDown() override
    {
        setStatusTextSink(previousSink_);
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
        scriptedBoard() = ScriptedBoard{};
        InputTest::TearDown();
    }
    void writeFlashTable(const std::string& text) { folder_.addFile(flashTable_, text); }
    // A target board with a valid identification block and flash 0x00bf.
    void attachBoard()
    {
        gCompileToFile = 0;
        BoardRequestResult& reply = scriptedBoard().reply;
        reply.boardId = 0x2000;
        reply.ramUnits = 16;
        reply.flashId = 0x00BF;
        reply.cpuId = 0x0100;
        reply.clockUnits = 36;
        reply.idBlock.idBlockSize = 0x4000;
        reply.idBlock.userBlockLoc = 0;
        reply.idBlock.flashSize = 64;
        writeFlashTable("[00bf]\nsector size=4096\nnum sectors=64\nflash size=64\nwrite mode=1\n");
    }

    TempFolder folder_;
    std::string flashTable_;

private:
    std::vector<std::string> saved_;
    std::vector<uint8_t> savedFlags_;
    TargetlessBoard savedBoard_{};
    LoaderBaudRates savedRates_{};
    uint16_t savedInRam_ = 0;
    uint8_t savedRestrict_ = 0;
    uint16_t savedCpu_ = 0;
    StatusTextSink previousSink_ = nullptr;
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
    EXPECT_TRUE(scriptedBoard().calls.empty());
    EXPECT_EQ(gStatusTexts, std::vector<std::string>{"CPU: PX-2"});
    EXPECT_TRUE(messages().empty());
}

TEST_F(BoardMacrosTest, CrystalMemoryKindAndRestrictWatchVariants)
{
    gTargetlessBoard.crystalHz = 36 * kClockUnitHz - 1;
    gCompileInRam = 1;
    gDebugOptions.restrictWatch = 1;
    prepareBoardMacros();
    EXPECT_EQ(macro("_FREQ_DIV_19200_"), "35");
    EXPECT_EQ(macro("_RAM_"), "1");
    EXPECT_EQ(macro("_FLASH_"), "<undefined>");
    EXPECT_EQ(macro("_RESTRICT_WATCHCODE_"), "1");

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
    EXPECT_EQ(macro("_ID_BLOCK_PTR_"), "245760L");
    EXPECT_EQ(macro("_SECTOR_SIZE_"), "4096");
    EXPECT_EQ(macro("_FLASH_SIZE_"), "64");
    EXPECT_EQ(macro("_BOARD_TYPE_"), "8192");
    EXPECT_EQ(scriptedBoard().calls, (std::vector<std::string>{"read", "check", "send 64 4096 64 1"}));
    EXPECT_EQ(gStageFlashWrites, 1);
    EXPECT_EQ(gShowCompileBusyBoxCalls, 0);

    gMacroTable.clear();
    scriptedBoard().validIdBlock = false;
    gDiscoverBoard = 1;
    prepareBoardMacros();
    EXPECT_EQ(macro("_ID_BLOCK_SIZE_"), "0L");
    EXPECT_EQ(macro("_ID_BLOCK_PTR_"), "0L");
    EXPECT_EQ(gShowCompileBusyBoxCalls, 1);
    gShowCompileBusyBoxCalls = 0;
}

TEST_F(BoardMacrosTest, TheWriteModeDecidesWhetherFlashWritesAreStaged)
{
    attachBoard();
    const std::pair<int, uint8_t> cases[] = {{0, 0}, {1, 1}, {2, 0}, {16, 0}, {17, 1}};
    int serial = 0;
    for (const auto& [mode, staged] : cases) {
        SCOPED_TRACE(mode);
        // A new file name each time: the profile functions cache files.
        flashTable_ = "Modes" + std::to_string(++serial) + "_" + std::to_string(GetTickCount()) + ".ini";
        lstrcpynA(gFlashTable, flashTable_.c_str(), sizeof gFlashTable);
        writeFlashTable("[00bf]\nwrite mode=" + std::to_string(mode) + "\n");
        gMacroTable.clear();
        prepareBoardMacros();
        EXPECT_EQ(gStageFlashWrites, staged);
    }
    gMacroTable.clear();
    gCompileInRam = 1;
    prepareBoardMacros();
    EXPECT_EQ(gStageFlashWrites, 0);
}

TEST_F(BoardMacrosTest, AMissingSectionWarnsAndTakesTheDefaults)
{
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
        scriptedBoard().calls.clear();
        gBoardFlashId = 0x00BF;
        gStageFlashWrites = c.staged;
        gCompileToFile = c.toFile;
        gCompileInRam = c.inRam;
        prepareBoardMacros();
        EXPECT_EQ(scriptedBoard().calls.size(), c.sends ? 1u : 0u);
    }
}

TEST_F(BoardMacrosTest, TheStatusTextNamesTheCpu)
{
    gBiosCompileFlag = 0;
    gCompileToFile = 1;
    const std::pair<uint16_t, const char*> cases[] = {
        {0x0003, "CPU: PX-1"}, {0x0100, "CPU: PX-2"}, {0x0101, "Unknown CPU type"}};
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
    lstrcpynA(gExeDir, testProgramDir().c_str(), sizeof gExeDir);
    lstrcpynA(gFlashTable, "Flash.ini", sizeof gFlashTable);
    uint16_t flashSize = 0, sectorSize = 0, writeMode = 0;
    int16_t sectorCount = 0;
    readFlashDescription(0x00B7, flashSize, sectorSize, sectorCount, writeMode);
    EXPECT_EQ(flashSize, 64);
    EXPECT_EQ(sectorSize, 4096);
    EXPECT_EQ(sectorCount, 64);
    EXPECT_TRUE(messages().empty());
}

}  // namespace
