// The image files: CRC-16, Intel HEX (checked by a parser of the test's own),
// the binary image from the log with padding, BIOS blocks and the CRC slot,
// bad logs, and the split of a ".bin" at "splitbin" origins.
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_info.h"
#include "compcore/project/target_options_store.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/origins.h"
#include "compcore/codegen/startup_code.h"
#include "compcore/image/image_files.h"
#include "compcore/image/image_log.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/shell_settings.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// Consecutive bytes differ by 7, and as 7 is odd the sequence repeats only after 256 bytes, so a
// shifted or missing piece shows up. The seed tells two patterns apart: pattern(3, 9) is 9, 16,
// 23.
Bytes pattern(size_t count, uint8_t seed = 0)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    return bytes;
}

Bytes toBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Strings linesOf(const std::string& text)
{
    Strings lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        // A last line without a line end still counts, while a line end at the very end adds no
        // empty line.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        // Drops the CR of a CR LF pair, so the result does not depend on whether the file was read
        // in text or binary mode.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// Decodes Intel HEX (types 00, 01, 02) into bytes by address; every record's
// checksum must hold. Gaps read as 0xFF.
bool decodeHex(const Strings& lines, Bytes& image)
{
    uint32_t base = 0;
    bool ended = false;
    for (const std::string& line : lines) {
        // The shortest record is ":" and five bytes, 11 characters. A line after the end record
        // also fails the decoding.
        if (line.size() < 11 || line[0] != ':' || ended)
            return false;
        Bytes record;
        for (size_t i = 1; i + 1 < line.size(); i += 2)
            record.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        // The checksum byte is chosen so that all bytes of the record add up to 0 modulo 256. In
        // ":020000020800F4" that is 02 + 02 + 08 + F4 = 0x100.
        uint8_t sum = 0;
        for (uint8_t b : record)
            sum = static_cast<uint8_t>(sum + b);
        // Besides its data a record has a count, two address bytes, a type and a checksum, hence
        // the 5.
        if (sum != 0 || record.size() != record[0] + 5u)
            return false;
        const uint32_t address = (record[1] << 8) | record[2];
        switch (record[3]) {
        case 0:
            for (uint32_t i = 0; i < record[0]; ++i) {
                const uint32_t at = base + address + i;
                // The image grows only as far as the highest address seen, and the 0xFF fill
                // leaves gaps looking like erased flash.
                if (image.size() <= at)
                    image.resize(at + 1, 0xFF);
                image[at] = record[4 + i];
            }
            break;
        case 1:
            ended = true;
            break;
        case 2:
            // A type 02 record carries a segment that counts in units of 16 bytes, so 0x0800 moves
            // the following data to 0x8000.
            base = ((record[4] << 8) | record[5]) * 16u;
            break;
        default:
            return false;
        }
    }
    // A file that lacks its end record is refused, even if every line in it was good.
    return ended;
}

// Works bit by bit from the top bit down with polynomial 0x1021 and start value 0. It shares no
// code with crc16Step(), so a mistake there can't hide in the expected value.
uint16_t referenceCrc(const Bytes& bytes)
{
    uint16_t crc = 0;
    for (uint8_t byte : bytes) {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Drives the image writer through real files in a temporary folder: a test fills the log prog.ROM,
// build() turns it into prog.HDL and prog.BDL, and the result is read back. The settings come from
// globals, so SetUp puts each one it uses into a known state.
class ImageFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        source_ = folder_.file("prog.c");
        // The order matters, because TearDown restores these five switches by their index.
        saved_ = {gIncludeBiosInImage, gCompileWithBios, gIncludeTimeStamp, gZeroPadBinFile, gAssumePallexCpu};
        gIncludeBiosInImage = 0;
        gCompileWithBios = 0;
        gIncludeTimeStamp = 1;
        gZeroPadBinFile = 1;
        gAssumePallexCpu = 0;
        gXmemWindowBase = 0xE000;
        gStageFlashWrites = 0;
        gTargetCpuFlag = 1;
        gMemoryMap = MemoryMap{};
        gTempCompileMode = 0;
        gBiosBlocks.clear();
        gOriginContainer.clear();
    }
    void TearDown() override
    {
        // A failed ASSERT between opening and closing the log leaves the test at once, so the log
        // is closed here as well, before the folder goes away.
        closeRomLog(0);
        gIncludeBiosInImage = saved_[0];
        gCompileWithBios = saved_[1];
        gIncludeTimeStamp = saved_[2];
        gZeroPadBinFile = saved_[3];
        gAssumePallexCpu = saved_[4];
        gBiosBlocks.clear();
        gOriginContainer.clear();
        gProgramEntry = gNullAddress;
        gStageFlashWrites = 0;
        gTargetCpuFlag = 0;
        useSystemClock();
    }

    // A log written through the image writer's sink.
    void writeLog(const std::vector<std::pair<ADDR24, Bytes>>& records)
    {
        // A failed ASSERT here leaves only this helper and not the calling test, which then goes
        // on to its own checks.
        ASSERT_EQ(openRomLog(source_.c_str(), 0), 0);
        for (const auto& record : records)
            writeTargetBytes(static_cast<uint16_t>(record.second.size()), record.first, record.second.data());
        closeRomLog(0);
    }
    int build(uint32_t* firstBlock = nullptr)
    {
        uint32_t first = 0;
        // The answer is 0 for success and 2 for a log that can't be used. Tests that have no
        // interest in the first block can leave the argument out, and the local variable takes it.
        return buildImageFiles(source_.c_str(), 0, 0, "ROM", "HDL", "BDL", nullptr, firstBlock ? firstBlock : &first);
    }
    Bytes image() const { return toBytes(fileBytes(folder_.file("prog.BDL"))); }
    Strings hexLines(const char* name = "prog.HDL") const { return linesOf(fileBytes(folder_.file(name))); }

    // The start-up block of a program compile at 00:1000 with the BIOS.
    void buildStartupBlock()
    {
        // The symbol areas last for the whole process, so they are allocated once and merely
        // cleared for later calls.
        if (!symbolAreasAllocated())
            allocSymbolAreas(100);
        clearGlobalSymbols();
        placeLocalTableAtStart();
        for (const char* name : {"main", "dkStartup", "__xexit"})
            defineSymbol(name, 3, 2, 0, kKindGlobal, nullptr, 0)->address = makeAddr24(0, 0x4100);
        gProgramEntry = makeAddr24(0, 0x4100);
        // A fixed clock makes the time stamp in the image predictable. The stamp bytes expected by
        // the BIOS image test depend on these numbers, so the two must change together.
        setStartupClock({315619200, -60, false});
        gMemoryMap.startupStart = 0x1000;
        uint16_t dataSize = 0;
        // The first call answers with the size of the block, which has to be in the memory map
        // before the second call builds it. The second call answers 1 for success.
        gMemoryMap.startupSize = static_cast<uint16_t>(buildStartupCode(0, 1, &dataSize));
        ASSERT_EQ(buildStartupCode(0, 0, nullptr), 1);
    }

    TempFolder folder_;
    std::string source_;
    std::vector<uint8_t> saved_;
};

TEST_F(ImageFilesTest, CrcIsXmodemOverTheCheckString)
{
    uint16_t crc = 0;
    // The CRC goes from byte to byte through the last argument, starting at 0. 0x31C3 is the
    // published check value of this CRC for these nine digits.
    for (const char c : std::string("123456789"))
        crc = crc16Step(static_cast<uint8_t>(c), kCrc16Polynomial, crc);
    EXPECT_EQ(crc, 0x31C3);
}

TEST_F(ImageFilesTest, IntelHexRecordsSegmentsAndChecksums)
{
    struct Row {
        size_t size;
        Strings expectedAt;   // lines expected at the start ("" skips a line)
        size_t segmentRecords;
        std::string beforeLastData;
    };
    // The sizes lie around the limits of the format: 33 bytes need a second data record, 0x8000
    // bytes just fit one segment, and one byte more needs a new segment record with 0x0800 * 16 =
    // 0x8000.
    const Row rows[] = {
        {33, {":020000020000FC"}, 1, ""},
        {0x8000, {":020000020000FC"}, 1, ""},
        {0x8001, {":020000020000FC"}, 2, ":020000020800F4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const Bytes bytes = pattern(row.size);
        writeFileBytes(folder_.file("in.bin"), std::string(bytes.begin(), bytes.end()));
        FILE* binary = std::fopen(folder_.file("in.bin").c_str(), "rb");
        FILE* hex = std::fopen(folder_.file("out.hex").c_str(), "wt");
        ASSERT_TRUE(binary && hex);
        EXPECT_EQ(writeIntelHex(binary, hex), 0);
        // Both files are closed before the result is read, since the last lines may still be in
        // the stream's buffer.
        std::fclose(binary);
        std::fclose(hex);
        const Strings lines = hexLines("out.hex");
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), row.expectedAt[0]);
        EXPECT_EQ(lines.back(), ":00000001FF");
        size_t segments = 0;
        for (const std::string& line : lines)
            segments += line.compare(0, 9, ":02000002") == 0;
        EXPECT_EQ(segments, row.segmentRecords);
        if (!row.beforeLastData.empty()) {
            // The last three lines are then the segment record, the record for the single byte
            // behind 0x8000, and the end record.
            EXPECT_EQ(lines[lines.size() - 3], row.beforeLastData);
        }
        if (row.size == 33) {
            // The four lines are the segment record, 32 bytes (0x20) at 0000, one byte at 0020,
            // and the end record.
            EXPECT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[1].substr(0, 9), ":20000000");
            EXPECT_EQ(lines[2].substr(0, 9), ":01002000");
        }
        Bytes decoded;
        ASSERT_TRUE(decodeHex(lines, decoded));
        EXPECT_EQ(decoded, bytes);
    }
}

TEST_F(ImageFilesTest, ImageWithTheBiosIsPaddedAndCarriesTheCrcInTheRealSlot)
{
    gIncludeBiosInImage = 1;
    ASSERT_EQ(openRomLog(source_.c_str(), 0), 0);
    buildStartupBlock();
    const Bytes distant = pattern(40, 3);
    // 12:E000 is physical 0x20000. The image starts with the start-up block at 0x1000, so these
    // bytes are expected at file offset 0x1F000.
    writeTargetBytes(static_cast<uint16_t>(distant.size()), makeAddr24(0x12, 0xE000), distant.data());
    closeRomLog(0);

    uint32_t firstBlock = 0;
    ASSERT_EQ(build(&firstBlock), 0);
    EXPECT_EQ(firstBlock, 4u);
    const Bytes bytes = image();
    ASSERT_GE(bytes.size(), 0x1F000u + distant.size());
    EXPECT_EQ(bytes[0], 0xCD);
    EXPECT_EQ(Bytes(bytes.begin() + 0x1F000, bytes.begin() + 0x1F000 + distant.size()), distant);
    // Padding is checked in three places: right behind the start-up block, right before the
    // distant bytes, and at the end of the file, which runs on past the last data byte.
    EXPECT_EQ(bytes[119], 0xFF);
    EXPECT_EQ(bytes[0x1EFFF], 0xFF);
    EXPECT_EQ(bytes.back(), 0xFF);

    // The slot follows the 17 code bytes and the parameter block; the CRC
    // counts it and the time stamp as zeros.
    ASSERT_EQ(gEndMarkOffset, 113);
    Bytes zeroed = bytes;
    // The CRC can't cover its own value, so its two bytes and the four of the time stamp are set
    // to zero before the reference is computed. Everything else counts, including the padding.
    std::fill(zeroed.begin() + 113, zeroed.begin() + 119, 0);
    const uint16_t crc = referenceCrc(zeroed);
    EXPECT_EQ(bytes[113], crc & 0xFF);
    EXPECT_EQ(bytes[114], crc >> 8);
    // Lowest byte first this is 0x15F90, or 90000, which follows from the fixed clock set in
    // buildStartupBlock().
    EXPECT_EQ(Bytes(bytes.begin() + 115, bytes.begin() + 119), (Bytes{0x90, 0x5F, 0x01, 0x00}));

    Bytes decoded;
    ASSERT_TRUE(decodeHex(hexLines(), decoded));
    EXPECT_EQ(decoded, bytes);

    gIncludeTimeStamp = 0;
    ASSERT_EQ(openRomLog(source_.c_str(), 0), 0);
    buildStartupBlock();
    closeRomLog(0);
    ASSERT_EQ(build(), 0);
    const Bytes unstamped = image();
    ASSERT_GE(unstamped.size(), 119u);
    // With the time stamp switched off the CRC is left out too, so all six bytes of the slot keep
    // the value 0xFF.
    EXPECT_EQ(Bytes(unstamped.begin() + 113, unstamped.begin() + 119), Bytes(6, 0xFF));
}

TEST_F(ImageFilesTest, BiosCompileKeepsItsBlocksForALaterProgramImage)
{
    gIncludeBiosInImage = 1;
    gCompileWithBios = 1;
    const Bytes bios = pattern(0x300, 9);
    writeLog({{makeAddr24(0, 0x0000), bios}});
    ASSERT_EQ(build(), 0);
    // The 0x300 = 768 bytes are logged as 400 and 368, so two blocks are kept. They must survive
    // in gBiosBlocks for the program builds below.
    EXPECT_EQ(gBiosBlocks.size(), 2u);   // the log holds pieces of at most 400 bytes
    const Bytes biosImage = image();
    ASSERT_EQ(biosImage.size(), 4096u);
    EXPECT_EQ(Bytes(biosImage.begin(), biosImage.begin() + bios.size()), bios);
    gCompileWithBios = 0;

    // A staged or TCP download's program image starts at physical 0, holds
    // the whole BIOS and marks its blocks as written, so that they are sent
    // with the program; any other program image starts at its own first
    // block and leaves the BIOS blocks to the board.
    enum class Link { Staged, Tcp, Plain };
    for (Link link : {Link::Staged, Link::Tcp, Link::Plain}) {
        SCOPED_TRACE(static_cast<int>(link));
        gStageFlashWrites = link == Link::Staged;
        TCOptionsType options = gTargetOptions;
        options.useTcp = link == Link::Tcp;
        setTargetOptions(options);
        ASSERT_EQ(openRomLog(source_.c_str(), 0), 0);
        buildStartupBlock();
        closeRomLog(0);
        // Clears the earlier marks, so that whatever is found written afterwards was marked by
        // this build.
        clearWrittenBlocks();
        // Starts with a value that neither outcome gives, so a build that leaves it unset fails
        // the check.
        uint32_t firstBlock = 7;
        ASSERT_EQ(build(&firstBlock), 0);
        gStageFlashWrites = 0;
        options.useTcp = 0;
        // TearDown does not reset the target options, so the loop puts them back itself before the
        // checks.
        setTargetOptions(options);
        const bool whole = link != Link::Plain;
        EXPECT_EQ(firstBlock, whole ? 0u : 4u);
        for (uint32_t block = 0; block < 0x1000 / downloadBlockSize; ++block)
            EXPECT_EQ(isBlockWritten(block * downloadBlockSize, downloadBlockSize),
                      whole && block * downloadBlockSize < bios.size())
                << block;
        const Bytes bytes = image();
        // A whole image begins at physical 0, which puts the start-up block at file offset 0x1000
        // and moves the CRC slot by the same amount. The CRC then covers the BIOS bytes as well.
        const size_t startup = whole ? 0x1000 : 0;
        ASSERT_GE(bytes.size(), startup + 119);
        if (whole) {
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + bios.size()), bios);
        }
        EXPECT_EQ(bytes[startup], 0xCD);
        Bytes zeroed = bytes;
        std::fill(zeroed.begin() + startup + 113, zeroed.begin() + startup + 119, 0);
        const uint16_t crc = referenceCrc(zeroed);
        EXPECT_EQ(bytes[startup + 113] | (bytes[startup + 114] << 8), crc);
    }
}

TEST_F(ImageFilesTest, BadLogsFailAndTrailerLinesAreIgnored)
{
    struct Row {
        const char* name;
        std::string log;
        int result;
    };
    // All numbers in the log are hex. The count 201 is 513, one above the limit of 512, and 10002
    // would become 2 if it were cut to 16 bits and so match the two bytes that follow it.
    const Row rows[] = {
        {"trailer lines anywhere", "*0000ivec_base\n00:0100[  2] -> 11 22 \n*0000roms\n00:0102[  1] -> 33 \n", 0},
        {"bad header", "00:0100[  2] -> 11 22 \nzz:0100[  1] -> 33 \n", 2},
        {"truncated record", "00:0100[  4] -> 11 22 \n", 2},
        {"record over 512 bytes", "00:0100[201] -> 11 \n", 2},
        {"blanks before the numbers and around the arrow", "00: 0100[ 2]\n->11 22\n 0:102[1]->33\n", 0},
        {"a count past 16 bits", "00:0100[10002] -> 11 22 \n00:0102[  1] -> 33 \n", 2},
        {"a blank before a mark", "00:0100 [  2] -> 11 22 \n", 2},
        {"span over 1024 KB", "00:0000[  1] -> 11 \nff:0fff[  1] -> 22 \n", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFileBytes(folder_.file("prog.ROM"), row.log);
        EXPECT_EQ(build(), row.result);
        if (row.result == 0) {
            const Bytes bytes = image();
            // With zero padding the file starts at physical 0, so 0x100 bytes come before the
            // three from the log. Both good logs describe the same bytes, so one check serves
            // them.
            ASSERT_EQ(bytes.size(), 0x103u);
            EXPECT_EQ(Bytes(bytes.begin() + 0x100, bytes.end()), (Bytes{0x11, 0x22, 0x33}));
        }
    }
}

TEST_F(ImageFilesTest, AMissingExtensionIsAnInternalError)
{
    // The log itself is valid, so the missing extension is the only reason for a row to fail. An
    // empty string and a null pointer are both tried.
    writeFileBytes(folder_.file("prog.ROM"), "00:0100[  1] -> 11 \n");
    struct Row {
        const char* log;
        const char* hex;
        const char* image;
    };
    const Row rows[] = {{"", "HDL", "BDL"}, {"ROM", nullptr, "BDL"}, {"ROM", "HDL", ""}};
    for (const Row& row : rows) {
        uint32_t first = 0;
        EXPECT_THROW(buildImageFiles(source_.c_str(), 0, 0, row.log, row.hex, row.image, nullptr, &first), xInternal)
            << (row.log ? row.log : "-") << " " << (row.hex ? row.hex : "-") << " " << (row.image ? row.image : "-");
    }
}

TEST_F(ImageFilesTest, SplitCutsAfterTheOriginThatASplitbinOriginFollows)
{
    const Bytes bin = pattern(0x2100);
    writeFileBytes(folder_.file("prog.bin"), std::string(bin.begin(), bin.end()));

    // Without a "splitbin" clause nothing is cut.
    EXPECT_EQ(splitBinImage(source_.c_str()), 1);
    EXPECT_TRUE(folder_.files("prog0.*").empty());

    // B is appended before A although A comes first in memory, so the split has to find the pair
    // through the "following" name and not through the order of the container. B is filled in
    // completely before the second append.
    OriginDirective& b = gOriginContainer[static_cast<uint32_t>(gOriginContainer.append())];
    b.name = "B";
    b.start = makeAddr24(0, 0x2000);
    b.size = 0x100;
    b.splitbin = 1;
    OriginDirective& a = gOriginContainer[static_cast<uint32_t>(gOriginContainer.append())];
    a.name = "A";
    a.start = makeAddr24(0, 0x1000);
    a.size = 0x100;
    a.following = "B";

    EXPECT_EQ(splitBinImage(source_.c_str()), 1);
    // The first part ends with A, at 0x1000 + 0x100 = 0x1100, and the second begins with B at
    // 0x2000. The bytes between the two origins go into neither part.
    EXPECT_EQ(toBytes(fileBytes(folder_.file("prog0.bin"))), Bytes(bin.begin(), bin.begin() + 0x1100));
    EXPECT_EQ(toBytes(fileBytes(folder_.file("prog1.bin"))), Bytes(bin.begin() + 0x2000, bin.end()));
    Bytes decoded;
    ASSERT_TRUE(decodeHex(hexLines("prog1.hex"), decoded));
    // The addresses in the second hex file start again at 0. If they kept 0x2000, the decoded
    // image would have that many 0xFF bytes in front.
    EXPECT_EQ(decoded, Bytes(bin.begin() + 0x2000, bin.end()));
    EXPECT_TRUE(folder_.files("prog2.*").empty());

    // Without zero padding or the BIOS the file starts at the lowest address.
    gZeroPadBinFile = 0;
    gImageInfo.lowest = 0x0800;
    EXPECT_EQ(binFileBaseAddress(), 0x0800u);
    EXPECT_EQ(splitBinImage(source_.c_str()), 1);
    // The file now begins at 0x0800, so the cut at address 0x1100 falls at offset 0x1100 - 0x0800
    // = 0x900.
    EXPECT_EQ(toBytes(fileBytes(folder_.file("prog0.bin"))), Bytes(bin.begin(), bin.begin() + 0x900));

    std::remove(folder_.file("prog.bin").c_str());
    // With the ".bin" gone there is nothing to read, and the answer is 0.
    EXPECT_EQ(splitBinImage(source_.c_str()), 0);
}

}  // namespace
