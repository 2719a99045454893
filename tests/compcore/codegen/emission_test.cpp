// The emission interface: patch writes through the cache that owns the
// address, static data space, the flash size macro and the binary file.
#include "tests/compcore/codegen/emit_fixture.h"

#include "compcore/codegen/emission.h"
#include "compcore/frontend/function_state.h"
#include "compcore/image/written_blocks.h"
#include "compcore/tables/compiler_options.h"
#include "tests/support/temp_folder.h"

namespace {

using Strings = std::vector<std::string>;

class EmissionTest : public EmitTest {
protected:
    void TearDown() override
    {
        gSeparateInstData = 0;
        gWatchScopeOnly = 0;
        // A failed ASSERT may end a test before it reaches its own close.
        closeBinFile();
        EmitTest::TearDown();
    }
};

TEST_F(EmissionTest, PatchWritesGoToTheCacheThatOwnsTheAddress)
{
    // The values double as indices into the caches array in the loop, so both lists must keep the
    // same order.
    enum Owner { kRoot, kWatch, kXmem, kNodebug, kDebug, kConstants };
    struct Case {
        uint8_t separateInstData;
        uint16_t tempCompileMode;
        uint8_t watchScopeOnly;
        ADDR24 address;
        Owner owner;
    };
    // The watch cache takes a root address when watchScopeOnly is set, or when separateInstData
    // and tempCompileMode are both set; one of those two alone is not enough. Both together also
    // claim xmem addresses, while watchScopeOnly leaves 20:e800 to the xmem cache. 00:20ff is the
    // last byte of the constants origin, and the whole word goes through that cache although its
    // second byte lies at 0x2100.
    const Case cases[] = {
        {1, 1, 0, at(0, 0x3000), kWatch},
        {1, 0, 0, at(0, 0x3000), kRoot},
        {0, 1, 0, at(0, 0x3000), kRoot},
        {0, 0, 1, at(0, 0x3000), kWatch},
        {0, 0, 0, at(0, 0x3000), kRoot},
        {0, 0, 1, at(0, 0x20FF), kConstants},   // the constants region wins over the watch scope
        {0, 0, 0, at(0, 0x2100), kRoot},        // just past it
        {1, 1, 0, at(0x20, 0xE800), kWatch},
        {0, 0, 1, at(0x20, 0xE800), kXmem},
        {0, 0, 0, at(0x40, 0xE800), kNodebug},
        {0, 0, 0, at(0x41, 0xE800), kDebug},    // in both ranges
        {0, 0, 0, at(0x42, 0xE000), kXmem},     // just past the nodebug range
    };
    for (const Case& c : cases) {
        // Runs inside gtest's own SetUp and TearDown, so that a row does not meet the caches the
        // previous row filled.
        SetUp();
        run({"#rcodorg rc 0 0x1000 0x1000 apply", "#wcodorg w 0 0x8000 0x100 apply",
             "#xcodorg x 0x20 0xE000 0x1000 apply", "#xcodorg n 0x40 0xE000 0x2000 nodebug apply",
             "#xcodorg d 0x41 0xE000 0x1000 debug apply", "#rconorg c 0 0x2000 0x100 apply"});
        EmitCache* const caches[] = {&rootCode(), gCacheSelection.watchCode, &xmemCode(), nodebugXmemCache,
                                     debugXmemCache, gCacheSelection.rootConstants};
        // Every cache holds a byte; the chosen one is flushed first.
        for (EmitCache* cache : caches)
            cache->putByte(0x11);
        gSeparateInstData = c.separateInstData;
        gTempCompileMode = c.tempCompileMode;
        gWatchScopeOnly = c.watchScopeOnly;
        emitWordAt(c.address, 0xBEEF);
        const std::string name = show(c.address) + " owner " + std::to_string(c.owner);
        // The owner's waiting byte has been flushed, so its count is 0; a count of 1 shows that a
        // cache was left alone.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(caches[i]->count(), i == c.owner ? 0 : 1) << name << " cache " << i;
        uint8_t bytes[2] = {};
        readWrittenShadow(c.address, 2, bytes);
        EXPECT_EQ(bytes[0], 0xEF) << name;
        EXPECT_EQ(bytes[1], 0xBE) << name;
        EXPECT_TRUE(listed().empty()) << name;
        TearDown();
    }
}

TEST_F(EmissionTest, AWordAtTheEndOfAnXmemWindowGoesOnAtTheNextPage)
{
    run({"#xcodorg x 0x12 0xE000 0x2000 apply"});
    recordWrites();
    // The byte after 12:efff lies past the window page that starts at 0xE000, so it becomes
    // 13:e000: page up by one, offset back to the window base. The word reaches the writer as two
    // blocks.
    emitWordAt(at(0x12, 0xEFFF), 0xBEEF);
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(show(writes()[0].address), "12:efff");
    EXPECT_EQ(writes()[0].bytes, std::vector<uint8_t>{0xEF});
    EXPECT_EQ(show(writes()[1].address), "13:e000");
    EXPECT_EQ(writes()[1].bytes, std::vector<uint8_t>{0xBE});
}

TEST_F(EmissionTest, StaticVariablesAreReservedDownwards)
{
    run({"#rvarorg v 0 0xCFFF 0x100 apply", "#rvarorg b 0 0xBFFF 0x100 batterybacked"});
    // The answer is the address after the reservation: 0xCFFF - 4 = 0xCFFB. The battery-backed
    // request goes down from its own origin, so the third call continues at 0xCFFB and gives
    // 0xCFFA.
    EXPECT_EQ(show(allocateStaticVariable(4, false)), "00:cffb");
    EXPECT_EQ(show(allocateStaticVariable(2, true)), "00:bffd");
    EXPECT_EQ(show(allocateStaticVariable(1, false)), "00:cffa");
    EXPECT_TRUE(listed().empty());
}

TEST_F(EmissionTest, TheFlashSizeFollowsTheMacroChain)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> macros;
        uint32_t size;
    };
    // The number at the end of the chain counts units of 0x1000 bytes: 0x40 gives 0x40000 and 512
    // (0x200) gives 0x200000. A missing macro, or a chain that comes back to itself, must give 0
    // instead of looping.
    const Case cases[] = {
        {{{"FLASH_SIZE", "X"}, {"X", "0x40"}}, 0x40000},
        {{{"FLASH_SIZE", "512"}}, 0x200000},
        {{}, 0},
        {{{"FLASH_SIZE", "FLASH_SIZE"}}, 0},
        {{{"FLASH_SIZE", "A"}, {"A", "B"}, {"B", "FLASH_SIZE"}}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const auto& macro : c.macros)
            defineMacro(macro.first, macro.second);
        EXPECT_EQ(flashSizeFromMacro(), c.size) << (c.macros.empty() ? "none" : c.macros.back().second);
        TearDown();
    }
}

TEST_F(EmissionTest, TheBinaryFileIsTheSourceWithTheExtensionBin)
{
    TempFolder folder;
    ASSERT_TRUE(openBinFile(folder.file("Prog.c").c_str()));
    const uint8_t bytes[] = {1, 2, 3};
    // Three bytes go to offset 4 of an empty file, so offsets 0 to 3 read as zero.
    writeBinAt(3, 4, bytes);
    closeBinFile();
    EXPECT_EQ(gBinFile, nullptr);
    EXPECT_EQ(folder.files(), Strings{"Prog.bin"});
    EXPECT_EQ(fileBytes(folder.file("Prog.bin")), std::string("\0\0\0\0\1\2\3", 7));

    // The folder does not exist, so the open fails; the message names the .bin path that was
    // tried, not the source.
    const std::string missing = folder.file("none\\Prog.c");
    EXPECT_FALSE(openBinFile(missing.c_str()));
    EXPECT_EQ(gBinFile, nullptr);
    EXPECT_EQ(messages(), Strings{numbered(5023, folder.file("none\\Prog.bin").c_str())});
}

}  // namespace
