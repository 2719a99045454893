// The image transfer of a compile to file: the written chunks into the
// ".bin" at their place, its Intel HEX copy, the refused ".bin", and Cancel.
#include "tests/compcore/driver/download/download_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/image_download.h"
#include "compcore/image/image_files.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The bytes an Intel HEX text stands for (data records at their address,
// type 02 segment records), from address 0.
std::string decodeHex(const std::string& text)
{
    // Grows as records come, so the text may list its data records in any order.
    std::string bytes;
    uint32_t segment = 0;
    size_t at = 0;
    while ((at = text.find(':', at)) != std::string::npos) {
        // Reads byte i of the record, two hex digits each after the colon: 0 is the count, 1 and 2
        // the address, 3 the type, and the data starts at 4.
        auto byteAt = [&](size_t i) { return static_cast<uint32_t>(std::stoul(text.substr(at + 1 + 2 * i, 2), nullptr, 16)); };
        const uint32_t count = byteAt(0);
        const uint32_t address = byteAt(1) << 8 | byteAt(2);
        const uint32_t type = byteAt(3);
        // A segment counts in units of 16 bytes: 0x1000 moves the data records after it up by
        // 0x10000.
        if (type == 2)
            segment = (byteAt(4) << 8 | byteAt(5)) << 4;
        if (type == 0) {
            const uint32_t place = segment + address;
            // Addresses that no record covers read as 0xFF.
            if (bytes.size() < place + count)
                bytes.resize(place + count, '\xff');
            for (uint32_t i = 0; i < count; ++i)
                bytes[place + i] = static_cast<char>(byteAt(4 + i));
        }
        // Steps past this colon; otherwise the search would find the same record again.
        ++at;
    }
    return bytes;
}

// Splits a physical address into a 4 KB page and the offset in it: 1508 becomes page 0, offset
// 0x5E4. The page has 8 bits, so the address must lie below 1 MB.
void setCodeEnd(uint32_t physical)
{
    gCompileInfo.highestCode = gNullAddress;
    gCompileInfo.highestCode.page = static_cast<uint8_t>(physical >> 12);
    gCompileInfo.highestCode.offset = static_cast<uint16_t>(physical & 0xFFF);
}

// The transfer works on global compile state, so the fixture puts the switches into a known state
// before each test and gives the BIOS blocks and the lowest address back afterwards. Each test
// sets gIncludeBiosInImage itself.
class DownloadFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        gCompileToFile = 1;
        gCompileWithBios = 0;
        gBiosCompileFlag = 0;
        gStageFlashWrites = 0;
        // The member is still empty here, so the swap both saves the global list and empties it
        // for the test; the swap in TearDown reverses this.
        savedBiosBlocks_.swap(gBiosBlocks);
        savedLowest_ = gImageInfo.lowest;
        clearErrorList();
    }
    void TearDown() override
    {
        savedBiosBlocks_.swap(gBiosBlocks);
        gImageInfo.lowest = savedLowest_;
        // Done here so that a throwing poll function cannot outlive its test, even when an
        // assertion ends the test early.
        setBusyPollFunction(nullptr);
        clearErrorList();
    }

    std::string bin() const { return fileBytes(scene.folder.file("prog.bin")); }

    DownloadScene scene;
    BoxRecorder boxes;

private:
    std::vector<ImageBlock> savedBiosBlocks_;
    uint32_t savedLowest_ = 0;
};

// Runs one image through three settings that differ in where the file begins: at address 0 or at
// the lowest address used.
TEST_F(DownloadFileTest, TheBinHoldsTheWrittenChunksAtTheirPlaceAndTheHexCopiesIt)
{
    // An image from 1 KB on: blocks 0, 1 and 3 written, block 2 not; the
    // code ends 100 bytes into block 3.
    constexpr uint32_t kFirstKb = 1;
    constexpr uint32_t kLowest = 1024;
    const struct {
        const char* name;
        uint8_t zeroPad;
        uint8_t withBios;
        uint32_t base;   // the physical address of the file's first byte
    } rows[] = {
        {"zero padded", 1, 0, 0},
        {"from the lowest address", 0, 0, kLowest},
        {"with the BIOS, not padded", 0, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        gZeroPadBinFile = row.zeroPad;
        gIncludeBiosInImage = row.withBios;
        gImageInfo.lowest = kLowest;
        // Removes the previous row's file, so that the checks below can only see what this row
        // wrote.
        DeleteFileA(scene.folder.file("prog.bin").c_str());
        scene.writeImage(5, kFirstKb, {0, 1, 3});
        // 1024 + 384 + 100 = 1508, which puts the end of the code inside the last written block.
        setCodeEnd(kLowest + 3 * 128 + 100);

        EXPECT_TRUE(transferImage(scene.sourcePath().c_str(), kFirstKb));
        const std::string file = bin();
        // The image's place in the file: 1024 when the file starts at address 0, and 0 when it
        // starts at the lowest address.
        const uint32_t at = kLowest - row.base;
        // The file ends with the code and not with the block: 1508 bytes from address 0, or 484
        // from the lowest address.
        ASSERT_EQ(file.size(), at + 3 * 128 + 100);
        EXPECT_EQ(file.substr(at, 256), scene.image.substr(0, 256));
        // Block 2 was not marked as written, so its image bytes must not turn up in the file.
        EXPECT_NE(file.substr(at + 256, 128), scene.image.substr(256, 128));
        EXPECT_EQ(file.substr(at + 384), scene.image.substr(384, 100));
        EXPECT_EQ(decodeHex(fileBytes(scene.folder.file("prog.HEX"))), file);
        // The notice waits until the compile has put the files in place.
        EXPECT_TRUE(boxes.boxes().empty());
        announceWrittenFiles(true);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(731));
        // The next row depends on this: a block left in the list would be transferred with that
        // row's image.
        EXPECT_EQ(countWrittenBlocks(), 0u);
        EXPECT_EQ(gBinFile, nullptr);
        EXPECT_EQ(gImageFile, nullptr);
    }
}

TEST_F(DownloadFileTest, AnImageWhoseLowestAddressIsInsideABlockKeepsEveryByteAtItsPlace)
{
    // Four written blocks from 1 KB on; the ".bin" starts at the lowest
    // address, on a block or inside the first one.
    constexpr uint32_t kFirstKb = 1;
    constexpr uint32_t kStart = kFirstKb * 1024;
    constexpr uint32_t kEnd = kStart + 4 * 128;
    gZeroPadBinFile = 0;
    gIncludeBiosInImage = 0;
    // The block's first byte, a place inside it and its last byte; with 127 just one byte of the
    // first block belongs in the file.
    for (const uint32_t into : {0u, 16u, 127u}) {
        SCOPED_TRACE(into);
        DeleteFileA(scene.folder.file("prog.bin").c_str());
        scene.writeImage(4, kFirstKb, {0, 1, 2, 3});
        gImageInfo.lowest = kStart + into;
        setCodeEnd(kEnd);
        EXPECT_TRUE(transferImage(scene.sourcePath().c_str(), kFirstKb));
        const std::string file = bin();
        EXPECT_EQ(file.size(), kEnd - kStart - into);
        // The bytes below the lowest address are dropped and all later ones move down by the same
        // amount: 16 leaves 496 of the 512 bytes.
        EXPECT_EQ(file, scene.image.substr(into, kEnd - kStart - into));
        EXPECT_EQ(decodeHex(fileBytes(scene.folder.file("prog.HEX"))), file);
    }
}

TEST_F(DownloadFileTest, AMissingImageIsListedWithItsName)
{
    gIncludeBiosInImage = 0;
    scene.writeImage(2, 0, {0, 1});
    setCodeEnd(256);
    // Deleted only after the scene is set up, so the blocks are still listed as written while the
    // file they should come from is gone.
    DeleteFileA(scene.folder.file("prog.BDL").c_str());
    EXPECT_FALSE(transferImage(scene.sourcePath().c_str(), 0));
    // An assertion rather than an expectation, since the next line reads through this pointer.
    ASSERT_NE(gErrorState.head, nullptr);
    const std::string listed = gErrorState.head->text;
    EXPECT_NE(listed.find("prog.BDL"), std::string::npos) << listed;
    EXPECT_EQ(GetFileAttributesA(scene.folder.file("prog.bin").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DownloadFileTest, ABinThatCannotBeCreatedWritesNoHexAndShowsNoBox)
{
    gIncludeBiosInImage = 0;
    scene.writeImage(2, 0, {0, 1});
    setCodeEnd(256);
    // A directory that already has the file's name makes creating the file fail.
    ASSERT_TRUE(CreateDirectoryA(scene.folder.file("prog.bin").c_str(), nullptr));
    EXPECT_FALSE(transferImage(scene.sourcePath().c_str(), 0));
    ASSERT_NE(gErrorState.head, nullptr);
    const std::string listed = gErrorState.head->text;
    EXPECT_NE(listed.find("prog.bin"), std::string::npos) << listed;
    EXPECT_EQ(GetFileAttributesA(scene.folder.file("prog.HEX").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(boxes.boxes().empty());
    // A directory needs its own call, as DeleteFileA removes only files.
    RemoveDirectoryA(scene.folder.file("prog.bin").c_str());
}

// The poll function takes no arguments, so its count lives outside it and the test must set it
// back to 0 before use.
int gPolls = 0;
void cancelAtThirdPoll()
{
    if (++gPolls == 3)
        throw xUserCancel("test", 1);
}

// The exception has to travel through transferImage to its caller, and the checks after it show
// that files and block list were still cleaned up on the way out.
TEST_F(DownloadFileTest, CancelLeavesTheFilesClosedAndNoBlockForTheNextCompile)
{
    gIncludeBiosInImage = 0;
    gZeroPadBinFile = 1;
    scene.writeImage(6, 0, {0, 1, 2, 3, 4, 5});
    setCodeEnd(6 * 128);
    gPolls = 0;
    setBusyPollFunction(cancelAtThirdPoll);
    EXPECT_THROW(transferImage(scene.sourcePath().c_str(), 0), xUserCancel);
    EXPECT_EQ(gImageFile, nullptr);
    EXPECT_EQ(gBinFile, nullptr);
    EXPECT_EQ(countWrittenBlocks(), 0u);
    // Two polls pass and the third throws, so two of the six blocks, 256 bytes, are expected in
    // the file.
    EXPECT_EQ(bin(), scene.image.substr(0, 2 * 128));   // what was written stays
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
