// The preprocessor's origin rows: the cache each directive hands to the
// origin parser, the BIOS boundary of "#xcodorg", "#corg", the BIOS end and
// the switch to the debug xmem caches.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/origins.h"
#include "compcore/input/origin_rows.h"

namespace {

class OriginRowsTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // Saved because the tests overwrite these flags and reset() does not touch them.
        savedOutputFlags_ = gCompileOutputFlags;
        reset();
        gTargetCpuFlag = 1;
        gXmemWindowBase = 0xE000;
        // Has to follow reset(), which empties the selection; the current code cache is then taken
        // from the newly selected set.
        selectEmitCacheSet(0);
        gCurrentCodeCache = gCacheSelection.rootCode;
    }
    void TearDown() override
    {
        reset();
        gCompileOutputFlags = savedOutputFlags_;
        InputTest::TearDown();
    }
    uint8_t savedOutputFlags_ = 0;
    // Run before and after each test, because origins, caches and the memory map are globals that
    // would carry over into the next one.
    static void reset()
    {
        gOriginContainer.clear();
        for (EmitCache* cache : gEmitCacheTable) {
            if (!cache)
                continue;
            // The cache is rebuilt in place with its own direction, capacity, message and region
            // kind. Its contents start over while its address stays the same, so comparisons with
            // entry() remain valid.
            const EmitCache fresh(cache->direction(), cache->capacity(), cache->overflowMessage(),
                                  cache->regionKind());
            *cache = fresh;
        }
        gCacheSelection = CacheSelection{};
        resetEmitCompileState();
        gMemoryMap = MemoryMap{};
        gBiosCompileFlag = 0;
        gIncludeBiosInImage = 0;
        gDefaultFunctionFlags[0] = 0;
        gBiosEnd = 0;
        gRootVariablesAddress = gNullAddress;
    }
    static EmitCache* entry(int index) { return gEmitCacheTable[index]; }
};

TEST_F(OriginRowsTest, EachDirectiveFillsItsRegionWithItsCache)
{
    struct Case {
        const char* line;
        int32_t kind;
        int entry;
    };
    const Case cases[] = {
        {"#rcodorg o 0 0x1000 0x100 apply", kRootCodeOrigin, kRootCodeCache},
        {"#xcodorg o 0x30 0xE000 0x100 apply", kXmemCodeOrigin, kXmemCodeCache},
        {"#wcodorg o 0 0x8000 0x100 apply", kWatchCodeOrigin, kWatchCodeCache},
        {"#rconorg o 0 0x9000 0x100 apply", kRootConstantsOrigin, kRootConstantsCache},
        {"#rvarorg o 0 0xCFFF 0x100 apply", kRootVariablesOrigin, kRootVariablesCache},
        {"#wvarorg o 0 0xBFFF 0x100 apply", kWatchVariablesOrigin, kWvarVariablesCache},
    };
    for (const Case& c : cases) {
        // Each case needs an empty origin container, as the size check below expects exactly one
        // origin. This call and the TearDown at the end of the loop wrap every case in its own
        // fixture state.
        SetUp();
        // Until an #rconorg is read, root constants share the root code cache.
        EXPECT_EQ(gCacheSelection.rootConstants, entry(kRootCodeCache));
        setLines({c.line, "x"});
        EXPECT_EQ(readAll(), std::vector<std::string>{"x"}) << c.line;
        EXPECT_TRUE(listed().empty()) << c.line;
        ASSERT_EQ(gOriginContainer.size(), 1u) << c.line;
        EXPECT_EQ(gOriginContainer[0].kind, c.kind) << c.line;
        EXPECT_EQ(gOriginContainer[0].cache, entry(c.entry)) << c.line;
        EXPECT_EQ(entry(c.entry)->binding(), 0u) << c.line;
        TearDown();
    }

    // The loop ended with a TearDown, so the fixture is set up again; the framework's own TearDown
    // pairs with this call.
    SetUp();
    setLines({"#rconorg k 0 0x9000 0x100", "#rvarorg v 0 0xCFFF 0x100 apply"});
    readAll();
    // The #rconorg line has no "apply", yet the constants have moved to their own cache.
    EXPECT_EQ(gCacheSelection.rootConstants, entry(kRootConstantsCache));
    EXPECT_EQ(gRootVariablesAddress.offset, 0xCFFF);
}

TEST_F(OriginRowsTest, TheFirstXmemOriginOfABiosCompileLeavesAPageTableBelowTheCode)
{
    gBiosCompileFlag = 1;
    gIncludeBiosInImage = 1;
    // This bit is what asks for the page table; the next test leaves it clear and gets none.
    gDefaultFunctionFlags[0] = kFunctionPointerCheckBit;
    setLines({"#xcodorg x 0x30 0xE010 0x1000 apply"});
    readAll();
    EXPECT_EQ(gMemoryMap.xmemCodeBoundary.page, 0x30);
    // The origin 0xE010 is rounded up to the next multiple of 0x100, which is 0xE100. The table
    // takes 0x100 bytes from there, so the code starts at 0xE200.
    EXPECT_EQ(gMemoryMap.xmemCodeBoundary.offset, 0xE100);
    EXPECT_EQ(entry(kXmemCodeCache)->current().offset, 0xE200);

    // Only the first origin of the cache does so.
    setLines({"#xcodorg y 0x40 0xE010 0x1000 apply"});
    readAll();
    EXPECT_EQ(gMemoryMap.xmemCodeBoundary.page, 0x30);
    EXPECT_EQ(entry(kXmemCodeCache)->current().offset, 0xE010);
}

TEST_F(OriginRowsTest, WithoutPointerChecksTheXmemCodeStartsAtItsOrigin)
{
    gBiosCompileFlag = 1;
    gIncludeBiosInImage = 1;
    setLines({"#xcodorg x 0x30 0xE010 0x1000 apply"});
    readAll();
    EXPECT_EQ(entry(kXmemCodeCache)->current().offset, 0xE010);
    // Still the value from reset(): no boundary was recorded.
    EXPECT_EQ(gMemoryMap.xmemCodeBoundary.offset, 0);
}

TEST_F(OriginRowsTest, CorgMakesTheCoveringCodeCacheCurrent)
{
    // Differs from the 0x30 used below only in bit 0. With that bit set, page 5 of the #corg is
    // not recorded as the root code page.
    gCompileOutputFlags = 0x31;
    setLines({"#corg 5 0x4000"});
    readAll();
    EXPECT_EQ(gCurrentCodeCache, entry(kRootCodeCache));
    EXPECT_EQ(gCurrentCodeCache->current().offset, 0x4000);
    EXPECT_EQ(gMemoryMap.rootCodePage, 0);

    gCompileOutputFlags = 0x30;
    // The second address lies at gXmemWindowBase, so the xmem cache becomes current, while the
    // root page set by the first line stays 5.
    setLines({"#corg 5 0x4000", "#corg 0x30 0xE000"});
    readAll();
    EXPECT_EQ(gMemoryMap.rootCodePage, 5);
    EXPECT_EQ(gCurrentCodeCache, entry(kXmemCodeCache));
}

TEST_F(OriginRowsTest, TheBiosEndsAtItsHighestCode)
{
    setLines({"#rcodorg r 0 0x1000 0x1000 apply", "#xcodorg x 0x30 0xE000 0x1000 apply"});
    readAll();
    entry(kRootCodeCache)->putRepeated(0, 0x10);
    entry(kXmemCodeCache)->putRepeated(0, 4);
    recordBiosEnd();
    // The xmem code ends at page 0x30, offset 0xE004, which is 0x30 * 0x1000 + 0xE004 = 0x3E004.
    // That is above the root end 0x1010, so it wins; the vector base still follows the root code.
    EXPECT_EQ(gBiosEnd, 0x3E004u);
    EXPECT_EQ(gMemoryMap.vectorBase, 0x1010);
}

TEST_F(OriginRowsTest, DebugFunctionsMoveToTheDebugXmemCache)
{
    setLines({"#xcodorg plain 0x20 0xE000 0x1000 apply"});
    readAll();
    // No origin has been marked "debug" yet, so the switch must leave the plain cache selected.
    switchXmemDebugCache(true);
    EXPECT_EQ(gCacheSelection.xmemCode, entry(kXmemCodeCache));

    setLines({"#xcodorg x 0x30 0xE000 0x1000 apply debug", "#xcodorg n 0x40 0xE000 0x1000 nodebug"});
    readAll();
    ASSERT_NE(debugXmemCache, nullptr);
    switchXmemDebugCache(true);
    EXPECT_EQ(gCacheSelection.xmemCode, debugXmemCache);
}

}  // namespace
