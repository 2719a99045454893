// The limits file: defaults, reading, range checks, writing, option accessors.
#include "compcore/base/memory_map.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/limits_file.h"
#include "tests/support/box_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A limits file in the temporary folder, removed afterwards.
class LimitsFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        // Test programs run side by side: each process has its own file.
        path_ = std::string(folder) + "vireon_limits_" + std::to_string(GetCurrentProcessId()) + ".cfg";
        // Process ids come round again, so a file left by an earlier run may bear this name.
        std::remove(path_.c_str());
    }
    void TearDown() override { std::remove(path_.c_str()); }

    // Binary mode keeps the line ends as the test gives them. The stream is a temporary and closes
    // at the end of the statement, so the file is complete before it is read.
    void writeFile(const std::string& text)
    {
        std::ofstream(path_, std::ios::binary) << text;
    }
    // Read in binary, or the CR LF pairs would reach the comparison as bare line feeds.
    std::string readBytes() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    // The values land in the global limits, where the tests look for them. The result is 0 even
    // for files with junk or refused values.
    void read(const std::string& text)
    {
        writeFile(text);
        EXPECT_EQ(readLimitsFile(path_.c_str()), 0);
    }

    std::string path_;
    // The fixture is built anew for each test, so the recorder starts empty.
    BoxRecorder boxes_;
};

// In the order of the rows, with the name padded to six columns before the '='. Some rows are
// decimal (sym 4000), others hex without a prefix: "ustk  = 800" stands for 0x800 and "astk  = d0"
// for 0xD0.
const char* const kDefaultLines[kLimitsRowCount] = {
    "error = 1",   "lit   = 15000", "mac   = 0",  "sym   = 4000", "ustk  = 800",
    "astk  = d0",  "heap  = 0",     "free  = 0",  "logr  = 2",    "logx  = e",
    "logxs = 600", "logrs = a00",   "roms  = 2",  "rome  = f",    "romx  = b",
    "romg  = 0",   "ramcfg= 1",     "rams  = 80", "rame  = a0",   "ramx  = c",
    "ramg  = 0",   "romc  = 0",     "cchexf= 0",  "ccsvrm= 0",
};

TEST_F(LimitsFileTest, AnEmptyFileKeepsTheDefaultsAndWritesThemBackAs24CrLfLines)
{
    // Spoilt first, so the test fails if reading merely leaves alone the rows that the file does
    // not name.
    gLimitSym = 123;
    gMemoryMap.ustk = 1;
    read("");
    writeLimitsFile(path_.c_str());
    std::string expected;
    for (const char* line : kDefaultLines)
        expected += std::string(line) + "\r\n";
    EXPECT_EQ(readBytes(), expected);
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(LimitsFileTest, AMissingFileLeavesTheDefaults)
{
    gLimitSym = 123;
    gMemoryMap.astk = 7;
    // A missing file is no error: the result is still 0, and the two spoilt limits are set back.
    EXPECT_EQ(readLimitsFile((path_ + ".missing").c_str()), 0);
    EXPECT_EQ(gLimitSym, 4000);
    EXPECT_EQ(gMemoryMap.astk, 0xD0);
}

TEST_F(LimitsFileTest, LinesMatchTheRowsWithAnySpacingAndHexRowsTakeTheirPrefix)
{
    struct Case {
        const char* line;
        const uint16_t* variable;
        uint16_t value;
    };
    // The same digits mean different things by row: "sym=3000" is decimal, "ustk = 1000" gives
    // 0x1000, which is 4096. A minus sign is accepted for lit, where -5 is stored as 65531. The
    // tab case also lacks a final line end.
    const Case cases[] = {
        {"sym=3000\n", &gLimitSym, 3000},
        {"sym   = 3001\n", &gLimitSym, 3001},
        {"sym\t=\t3002", &gLimitSym, 3002},
        {"ustk = 1000\n", &gMemoryMap.ustk, 0x1000},
        {"ustk = 0x1f00\n", &gMemoryMap.ustk, 0x1F00},
        {"romc  = 5\n", &gLimitRomc, 5},
        {"lit = -5\n", &gLimitLit, static_cast<uint16_t>(-5)},
        {"logx  = 0E\n", &gMemoryMap.logx, 0xE},
    };
    for (const Case& c : cases) {
        read(c.line);
        EXPECT_EQ(*c.variable, c.value) << c.line;
    }
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(LimitsFileTest, JunkLinesAreIgnored)
{
    // "sym = many" has a known name but no number, so it counts as junk and raises no box, unlike
    // a number out of range. The heap line after the junk must still be read.
    read("hello world\n\nsym = many\n# comment\nheap  = 0x40\nramcfg = 7\n");
    EXPECT_EQ(gLimitSym, 4000);
    EXPECT_EQ(gMemoryMap.heap, 0x40);
    EXPECT_EQ(gMemoryMap.ramcfg, 1);   // the row is "ramcfg= ", without a blank before '='
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(LimitsFileTest, OutOfRangeValuesKeepTheirDefaultWithOneWarningBox)
{
    struct Case {
        const char* line;
        const uint16_t* variable;
        uint16_t defaultValue;
        const char* named;
    };
    // For sym both ends are tried, and -5 is refused though lit accepts it. "ustk = 10000" is hex,
    // so 65536, one more than 16 bits hold, and the box shows it with its 0x. For astk only the
    // start of the text is compared.
    const Case cases[] = {
        {"sym = 0\n", &gLimitSym, 4000, "sym = 0"},
        {"sym = -5\n", &gLimitSym, 4000, "sym = -5"},
        {"sym = 40000\n", &gLimitSym, 4000, "sym = 40000"},
        {"lit = 99999999999\n", &gLimitLit, 15000, "lit = 99999999999"},
        {"ustk = 10000\n", &gMemoryMap.ustk, 0x800, "ustk = 0x10000"},
        {"astk = -1\n", &gMemoryMap.astk, 0xD0, "astk = 0x"},
    };
    for (const Case& c : cases) {
        // Boxes pile up in the recorder, so it is emptied for the count of one to belong to this
        // case alone.
        boxes_.clear();
        read(c.line);
        EXPECT_EQ(*c.variable, c.defaultValue) << c.line;
        ASSERT_EQ(boxes_.boxes().size(), 1u) << c.line;
        const RecordedBox& box = boxes_.boxes()[0];
        EXPECT_NE(box.text.find(path_), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(c.named), std::string::npos) << box.text;
        EXPECT_NE(box.style & MB_ICONWARNING, 0u);
    }
}

TEST_F(LimitsFileTest, SeveralBadLinesGiveOneBoxAndTheGoodLinesStillCount)
{
    // The two refused values share one box, and the heap line after them must still take effect.
    read("sym = 0\nmac = 40000\nheap = 30\n");
    EXPECT_EQ(gMemoryMap.heap, 0x30);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_NE(boxes_.boxes()[0].text.find("sym = 0"), std::string::npos);
    EXPECT_NE(boxes_.boxes()[0].text.find("mac = 40000"), std::string::npos);
}

TEST_F(LimitsFileTest, SettingTheCompilerOptionsClearsRomcAndKeepsTheRest)
{
    // romc is given a value first, since its default is 0 and clearing it would not show.
    read("romc  = 5\nsym = 3000\n");
    ASSERT_EQ(gLimitRomc, 5);
    const uint16_t cchexf = 1;
    const WarningWords warnings = {1, 2, 3};
    setCompilerOptions(2, 1, 1, 0, 1, 12000, 7, 3500, 99, cchexf, warnings, 1);
    EXPECT_EQ(gLimitRomc, 0);

    // unused gets a value of its own: it must come back as -7, not as the 99 handed to
    // setCompilerOptions in that place.
    int16_t level, index, pointer, reserved, size, unused = -7;
    uint16_t lit, mac, sym, hexf, romc;
    WarningWords words = {};
    uint8_t separate = 0;
    getCompilerOptions(level, index, pointer, reserved, size, lit, mac, sym, unused, hexf, words,
                       romc, separate);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(pointer, 1);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(lit, 12000);
    EXPECT_EQ(mac, 7);
    EXPECT_EQ(sym, 3500);
    EXPECT_EQ(unused, -7);
    EXPECT_EQ(hexf, 1);
    EXPECT_EQ(words.demotion, 3);
    EXPECT_EQ(romc, 0);
    EXPECT_EQ(separate, 1);
    // Still the default from the read, as setCompilerOptions leaves this word alone.
    EXPECT_EQ(gCompilerOptions[kOptionError], 1);   // the "error" word is not an argument
}

TEST_F(LimitsFileTest, StackAndReserveOptionsAreTheLimits)
{
    read("ustk = 400\nlogrs = 900\n");
    uint16_t ustk, astk, heap, free, logrs, logxs;
    getStackOptions(ustk, astk, heap, free);
    // The arguments run logrs, logxs, while the file has logxs first; this is why
    // setReserveOptions(5, 6) is written below as "logxs = 6" and then "logrs = 5".
    getReserveOptions(logrs, logxs);
    EXPECT_EQ(ustk, 0x400);
    EXPECT_EQ(astk, 0xD0);
    EXPECT_EQ(logrs, 0x900);
    EXPECT_EQ(logxs, 0x600);
    // The setters change the very limits that writeLimitsFile writes. The values are single
    // digits, which read the same in hex and decimal.
    setStackOptions(1, 2, 3, 4);
    setReserveOptions(5, 6);
    writeLimitsFile(path_.c_str());
    const std::string written = readBytes();
    EXPECT_NE(written.find("ustk  = 1\r\nastk  = 2\r\nheap  = 3\r\nfree  = 4\r\n"), std::string::npos);
    EXPECT_NE(written.find("logxs = 6\r\nlogrs = 5\r\n"), std::string::npos);
}

}  // namespace
