// The CPU switch, the emit-cache selection and the memory map.
#include "compcore/driver/compile_driver.h"
#include "compcore/project/target_options_store.h"
#include "compcore/input/macro_table.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/origins.h"
#include "compcore/input/compile_switches.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the global state that a compile sets up: the CPU choice and its macro, the set of emit
// caches in gCacheSelection, the cache that setEmitAddress makes current, and the areas in
// gMemoryMap. The layout tests select cache set 0 first, because layoutMemoryMap reads addresses
// from the caches, then fill in the map's inputs and compare the computed bounds. As all of this
// is shared between tests, the fixture resets the map, selection and modes before a test and
// unbinds the caches after it. The caches are unbound before gOriginContainer is emptied, since a
// binding is an index into that container.
class CompileStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        gXmemWindowBase = 0xE000;
        gMemoryMap = MemoryMap{};
        gBiosEnd = 0;
        gCacheSelection = CacheSelection{};
        gTempCompileMode = 0;
        gStageFlashWrites = 0;
    }
    void TearDown() override
    {
        gTempCompileMode = 0;
        gStageFlashWrites = 0;
        gTargetCpuFlag = 0;
        for (EmitCache* cache : gEmitCacheTable)
            if (cache)
                cache->unbind();
        gOriginContainer.clear();
    }
};

// Tells a macro that is not defined from one with an empty body, which comes back as "".
std::string macro(const char* name)
{
    const char* body = macroBody(name);
    return body ? body : "<undefined>";
}

TEST_F(CompileStateTest, SelectTargetCpuSetsTheFlagAndTheMacro)
{
    selectTargetCpu(kMakerCpu);
    EXPECT_EQ(gTargetCpuFlag, 1);
    EXPECT_EQ(macro("TARGETCPU"), "KX5");

    selectTargetCpu(kZ180Cpu);
    EXPECT_EQ(gTargetCpuFlag, 0);
    EXPECT_EQ(macro("TARGETCPU"), "Z180");

    // Numbers other than the two CPUs are ignored, and the earlier choice stays in force.
    selectTargetCpu(2);
    selectTargetCpu(-1);
    EXPECT_EQ(gTargetCpuFlag, 0);
    EXPECT_EQ(macro("TARGETCPU"), "Z180");
}

TEST_F(CompileStateTest, BeginBiosCompileSetsTheFlagLoadsTheBiosSetAndDefinesBiosCode)
{
    // Removes any earlier definition, so that the empty body found below can only come from
    // beginBiosCompile.
    undefineMacro("BIOSCODE");
    uint8_t flag = 0;
    beginBiosCompile(&flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(macro("BIOSCODE"), "");

    const CacheSelection& s = gCacheSelection;
    EXPECT_EQ(s.rootCode, gEmitCacheTable[kRootCodeCache]);
    // Several roles share a cache: rootConstants goes to the root code cache, while constants has
    // one of its own, and batteryBacked shares the root variables cache.
    EXPECT_EQ(s.rootConstants, gEmitCacheTable[kRootCodeCache]);
    EXPECT_EQ(s.xmemCode, gEmitCacheTable[kXmemCodeCache]);
    EXPECT_EQ(s.watchCode, gEmitCacheTable[kWatchCodeCache]);
    EXPECT_EQ(s.constants, gEmitCacheTable[kRootConstantsCache]);
    EXPECT_EQ(s.rootVariables, gEmitCacheTable[kRootVariablesCache]);
    EXPECT_EQ(s.batteryBacked, gEmitCacheTable[kRootVariablesCache]);
    EXPECT_EQ(s.wvarVariables, gEmitCacheTable[kWvarVariablesCache]);
    EXPECT_EQ(s.currentCode, nullptr);   // the current code cache is not touched
}

TEST_F(CompileStateTest, ProgramCacheSetChangesNothing)
{
    EmitCache other(+1, 16);
    // A cache of the test's own serves as a marker: if set 1 loaded anything, the pointer would be
    // replaced.
    gCacheSelection.rootCode = &other;
    selectEmitCacheSet(1);
    EXPECT_EQ(gCacheSelection.rootCode, &other);
    EXPECT_EQ(gCacheSelection.xmemCode, nullptr);
}

TEST_F(CompileStateTest, SetEmitAddressPicksTheCacheByRegion)
{
    selectEmitCacheSet(0);
    // 0x4000 lies below the window base 0xE000 and so selects the root code cache; 0xE010 further
    // down lies in the window and selects the xmem one.
    setEmitAddress(makeAddr24(0, 0x4000));
    ASSERT_EQ(gCurrentCodeCache, gEmitCacheTable[kRootCodeCache]);
    EXPECT_EQ(gCurrentCodeCache->current().offset, 0x4000);

    setEmitAddress(makeAddr24(0x30, 0xE010));
    ASSERT_EQ(gCurrentCodeCache, gEmitCacheTable[kXmemCodeCache]);
    EXPECT_EQ(gCurrentCodeCache->current().page, 0x30);
    EXPECT_EQ(gCurrentCodeCache->current().offset, 0xE010);

    // Without a root code cache in the selection nothing changes.
    gCacheSelection.rootCode = nullptr;
    setEmitAddress(makeAddr24(0, 0x5000));
    EXPECT_EQ(gCurrentCodeCache, gEmitCacheTable[kXmemCodeCache]);
}

TEST_F(CompileStateTest, SetEmitAddressInAWatchCompileUsesTheNullCache)
{
    selectEmitCacheSet(0);
    gEmitCacheTable[kRootCodeCache]->setAddress(makeAddr24(0, 0x1000));
    // A nonzero temporary compile mode sends the address to gNullCache, so the root code cache
    // must still stand at 0x1000 afterwards.
    gTempCompileMode = 1;
    setEmitAddress(makeAddr24(0, 0x4000));
    EXPECT_EQ(gCurrentCodeCache, &gNullCache);
    EXPECT_EQ(gNullCache.current().offset, 0x4000);
    EXPECT_EQ(gEmitCacheTable[kRootCodeCache]->current().offset, 0x1000);
}

TEST_F(CompileStateTest, InitMemoryMapRoundsTheDataOriginAndForcesLogxAndLogr)
{
    struct Case {
        uint16_t origin;
        uint16_t vectorBase;
    };
    // The origin is rounded up to a multiple of 0x100 and 0x100 is added, all in 16 bits. 0xC001
    // becomes 0xC100 and then 0xC200; 0xFF01 rounds up to 0x10000, which wraps to 0, and ends as
    // 0x0100.
    const Case cases[] = {{0xC000, 0xC100}, {0xC001, 0xC200}, {0xFF01, 0x0100}, {0x00FF, 0x0200}};
    for (const Case& c : cases) {
        // Values unlike the expected ones, set anew for each case, show that initMemoryMap
        // overwrites both fields.
        gMemoryMap.logx = 7;
        gMemoryMap.logr = 9;
        initMemoryMap(c.origin);
        EXPECT_EQ(gMemoryMap.vectorBase, c.vectorBase) << std::hex << c.origin;
        EXPECT_EQ(gMemoryMap.logx, 0x0E);
        EXPECT_EQ(gMemoryMap.logr, 2);
    }
    // With origin 0 the base is the root code cache's current address, taken as it is: 0x1234 is
    // not rounded.
    gEmitCacheTable[kRootCodeCache]->setAddress(makeAddr24(0, 0x1234));
    initMemoryMap(0);
    EXPECT_EQ(gMemoryMap.vectorBase, 0x1234);
    // The area is what the start-up builder measures: on the Z180 with the
    // debug start 41 code bytes and the 102-byte data block behind them;
    // without the BIOS in the image the builder's result 1.
    EXPECT_EQ(gMemoryMap.startupSize, 143);
    EXPECT_EQ(gMemoryMap.startupDataSize, 0);
    gIncludeBiosInImage = 0;
    initMemoryMap(0);
    // Restored at once, because the fixture does not reset this flag.
    gIncludeBiosInImage = 1;
    EXPECT_EQ(gMemoryMap.startupSize, 1);
}

TEST_F(CompileStateTest, LayoutMemoryMapFillsTheAreasDownwardFromTheRamTop)
{
    selectEmitCacheSet(0);
    gEmitCacheTable[kRootVariablesCache]->setAddress(makeAddr24(0, 0xCFFF));
    gEmitCacheTable[kRootCodeCache]->setAddress(makeAddr24(0, 0x0400));
    gMemoryMap.vectorBase = 0x0300;
    gMemoryMap.startupSize = 0x40;
    // Only the astk area has a size here; the heap and free sizes stay 0 from SetUp.
    gMemoryMap.astk = 0xD0;

    // With the argument 0 the RAM top comes from the root variables cache, 0xCFFF, and givenRamTop
    // stays 0.
    layoutMemoryMap(0);
    const MemoryMap& m = gMemoryMap;
    EXPECT_EQ(m.ramTop, 0xCFFF);
    EXPECT_EQ(m.givenRamTop, 0);
    EXPECT_EQ(gCommonBottom, 0xCFFF);
    EXPECT_EQ(m.freeStart, 0xD000);
    EXPECT_EQ(m.astkEnd, 0xCFFF);
    // Bounds are inclusive: 0xCFFF - 0xD0 + 1 = 0xCF30.
    EXPECT_EQ(m.astkStart, 0xCF30);
    EXPECT_EQ(m.heapEnd, 0xCF2F);
    // An empty area starts one above its end, so the heap of size 0 runs from 0xCF30 to 0xCF2F and
    // the data area ends at that same 0xCF2F.
    EXPECT_EQ(m.heapStart, 0xCF30);
    EXPECT_EQ(m.dataEnd, 0xCF2F);
    EXPECT_EQ(m.startupStart, 0x0300);
    // 0x0300 + 0x40 - 1 = 0x033F, and root code follows directly at 0x0340.
    EXPECT_EQ(m.startupEnd, 0x033F);
    EXPECT_EQ(m.rootCodeStart, 0x0340);
    EXPECT_EQ(m.rootConstStart.offset, 0x0400);
    EXPECT_EQ(m.rootConstResume.offset, 0x0400);
    EXPECT_EQ(m.bbVarStart.offset, 0xCFFF);
    // The BIOS ends one byte below the vector base.
    EXPECT_EQ(gBiosEnd, 0x02FFu);
}

TEST_F(CompileStateTest, LayoutMemoryMapWrapsAt16Bits)
{
    selectEmitCacheSet(0);
    gMemoryMap.free = 0x0200;
    // The argument is the first address above the RAM, so 0x0100 gives the top 0x00FF. The free
    // area of 0x0200 bytes then starts at 0x00FF - 0x0200 + 1 = -0x100, which is 0xFF00 in 16
    // bits.
    layoutMemoryMap(0x0100);
    EXPECT_EQ(gMemoryMap.givenRamTop, 0x00FF);
    EXPECT_EQ(gMemoryMap.ramTop, 0x00FF);
    EXPECT_EQ(gMemoryMap.freeStart, 0xFF00);
    // A start-up area at 0 ends the BIOS at 0xFFFF.
    EXPECT_EQ(gBiosEnd, 0xFFFFu);
}

TEST_F(CompileStateTest, StagedFlashWritesKeepAnEarlierBiosEnd)
{
    selectEmitCacheSet(0);
    gMemoryMap.vectorBase = 0x2000;
    gStageFlashWrites = 1;
    // While writes are staged, a nonzero value is kept and only 0 is replaced by 0x2000 - 1 =
    // 0x1FFF. Without staging, the value is computed anew whatever it was.
    gBiosEnd = 0x12345;
    layoutMemoryMap(0xD000);
    EXPECT_EQ(gBiosEnd, 0x12345u);
    gBiosEnd = 0;
    layoutMemoryMap(0xD000);
    EXPECT_EQ(gBiosEnd, 0x1FFFu);
    gStageFlashWrites = 0;
    gBiosEnd = 0x12345;
    layoutMemoryMap(0xD000);
    EXPECT_EQ(gBiosEnd, 0x1FFFu);
}

TEST_F(CompileStateTest, InCodeOriginTakesThePageOfTheRootVariablesOrigin)
{
    selectEmitCacheSet(0);
    EmitCache* const variables = gEmitCacheTable[kRootVariablesCache];
    // Binds the root-variables cache to a new directive of the given range.
    const auto bindTo = [variables](ADDR24 start, EmitCache* filler, int32_t size) {
        const int32_t index = gOriginContainer.append();
        OriginDirective& directive = gOriginContainer[static_cast<uint32_t>(index)];
        directive.start = start;
        directive.cache = filler;
        directive.size = size;
        variables->setBinding(static_cast<uint32_t>(index));
    };
    // Filled by the variables cache, the range runs downward from its start: 0x1000 bytes ending
    // at 0xCFFF cover 0xC000 to 0xCFFF, so 0xBFFF is outside and gets page 0.
    bindTo(makeAddr24(3, 0xCFFF), variables, 0x1000);
    EXPECT_EQ(addr24InCodeOrigin(0xC000).page, 3);
    EXPECT_EQ(addr24InCodeOrigin(0xCFFF).page, 3);
    EXPECT_EQ(addr24InCodeOrigin(0xBFFF).page, 0);

    // Filled by the root code cache, the range runs upward instead: 0x100 bytes from 0x8000 end at
    // 0x80FF, and 0x8100 is the first address outside.
    bindTo(makeAddr24(4, 0x8000), gEmitCacheTable[kRootCodeCache], 0x100);
    EXPECT_EQ(addr24InCodeOrigin(0x80FF).page, 4);
    EXPECT_EQ(addr24InCodeOrigin(0x8100).page, 0);

    variables->unbind();   // the null directive: page 0
    const ADDR24 result = addr24InCodeOrigin(0x1234);
    EXPECT_EQ(result.page, 0);
    EXPECT_EQ(result.offset, 0x1234);
}

}  // namespace
