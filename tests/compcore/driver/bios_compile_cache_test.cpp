// The BIOS compile cache: every program-only compile starts from the state
// the last BIOS compile left, whatever the program before it defined.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/origins.h"
#include "compcore/driver/bios_compile_cache.h"
#include "compcore/input/macro_table.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/shell_settings.h"

#include <cstdio>
#include <string>

namespace {

// Walks every bucket's chain. The first slot is part of the table itself and exists even for an
// empty bucket, so slots are counted only when in use.
int macroCount()
{
    int count = 0;
    for (uint16_t i = 0; i < gMacroTable.bucketCount(); ++i)
        for (const MacroSymbol<macroinfo>* slot = &gMacroTable.head(i); slot; slot = slot->next)
            count += slot->inUse() ? 1 : 0;
    return count;
}

// What a program compile starts from: the global table's header, tag and
// macro counts, the origins and the working caches' positions.
std::string stateDump()
{
    // The pointers are printed as they are, so two dumps can be compared only within one run of
    // the test program.
    char text[256];
    std::snprintf(text, sizeof text, "symbols %u %u %p %p tags %d macros %d origins %u;",
                  gGlobalSymbols.entriesBegin, gGlobalSymbols.nextFreeEntry,
                  static_cast<void*>(gGlobalSymbols.nextFreeName), static_cast<void*>(gGlobalSymbols.lastDefined),
                  static_cast<int>(globalTagCount()), macroCount(), gOriginContainer.size());
    std::string dump = text;
    for (const OriginDirective& origin : gOriginContainer.directives()) {
        std::snprintf(text, sizeof text, " %s %08x", origin.name.c_str(), addr24Value(origin.current));
        dump += text;
    }
    for (int index : {kRootCodeCache, kXmemCodeCache, kWatchCodeCache, kRootConstantsCache, kRootVariablesCache,
                      kWvarVariablesCache, kBatteryBackedCache}) {
        // A cache that doesn't exist is shown as 0 instead of being read through.
        std::snprintf(text, sizeof text, " cache%d %08x", index,
                      gEmitCacheTable[index] ? addr24Value(gEmitCacheTable[index]->current()) : 0u);
        dump += text;
    }
    return dump;
}

// Leaves behind the two things the next program must not see: the macro X and the function g.
constexpr char kProgramA[] = "#define X 1\n#asm\nmain::\n    call g\n    ret\ng::\n    ret\n#endasm\n";
// Fails in a telling way: a leftover X sets off the #error, and a leftover g would make the call
// resolve.
constexpr char kProgramB[] =
    "#ifdef X\n#error X came from the program before\n#endif\n#asm\nmain::\n    call g\n    ret\n#endasm\n";

class BiosCompileCacheTest : public DriverTest {};

TEST_F(BiosCompileCacheTest, AProgramSeesNothingOfTheProgramBeforeIt)
{
    // Bit 1 of the status stands for errors; warnings alone are accepted.
    ASSERT_EQ(compileText(kProgramA) & 2, 0) << joined();
    folder_.addFile("b.c", kProgramB);
    // The status isn't checked, because this compile is meant to fail. The single message must be
    // number 785 about g: a second one would point to X, none at all to a surviving g.
    compileFile("b.c");
    EXPECT_EQ(messages().size(), 1u) << joined();
    EXPECT_TRUE(listed(785, "g")) << joined();
}

TEST_F(BiosCompileCacheTest, RestoreGivesTheStateRightAfterTheBiosCompile)
{
    ASSERT_EQ(compileBios() & 2, 0) << joined();
    const std::string afterBios = stateDump();
    folder_.addFile("a.c", kProgramA);
    ASSERT_EQ(compileFile("a.c") & 2, 0) << joined();
    // Shows that the program really changed the state; otherwise the comparison after the restore
    // would prove nothing.
    EXPECT_NE(stateDump(), afterBios);
    gBiosCompileCache.restore();
    EXPECT_EQ(stateDump(), afterBios);
}

TEST_F(BiosCompileCacheTest, TwoIdenticalProgramCompilesWriteIdenticalFiles)
{
    // A time stamp could make two equal compiles differ.
    gIncludeTimeStamp = 0;
    ASSERT_EQ(compileText(kProgramA, "a.c") & 2, 0) << joined();
    // Read into memory now, since the second compile writes files of the same names.
    const std::string image = fileBytes(folder_.file("a.BDL"));
    const std::string map = fileBytes(folder_.file("a.map"));
    // Two empty files would compare equal as well.
    ASSERT_FALSE(image.empty());
    ASSERT_FALSE(map.empty());
    ASSERT_EQ(compileFile("a.c") & 2, 0) << joined();
    EXPECT_EQ(fileBytes(folder_.file("a.BDL")), image);
    EXPECT_EQ(fileBytes(folder_.file("a.map")), map);
}

TEST_F(BiosCompileCacheTest, RestoreBeforeAnySaveGivesAFreshCompiler)
{
    ASSERT_EQ(compileBios() & 2, 0) << joined();
    // Something must be there to be wiped, or the checks below would pass without the restore.
    ASSERT_GT(gGlobalSymbols.nextFreeEntry, 0u);
    // A cache object of its own, as the global one may already hold a save.
    BIOSCompileInfoCache neverSaved;
    neverSaved.restore();
    EXPECT_EQ(gGlobalSymbols.nextFreeEntry, 0u);
    EXPECT_EQ(gGlobalSymbols.lastDefined, nullptr);
    EXPECT_EQ(lookupSymbol("main", 0, gGlobalSymbols), nullptr);
    EXPECT_EQ(globalTagCount(), 0);
    EXPECT_EQ(macroCount(), 0);
    EXPECT_EQ(gOriginContainer.size(), 0u);
}

TEST_F(BiosCompileCacheTest, AZ180SaveKeepsTheEmittedCodeAsTheMakersCpuSaveDoes)
{
    ASSERT_EQ(compileBios() & 2, 0) << joined();
    folder_.addFile("a.c", kProgramA);
    ASSERT_EQ(compileFile("a.c") & 2, 0) << joined();
    // Taken after the program compile, so it includes the program's code and not just the BIOS.
    const ADDR24 programCode = gEmitCacheTable[kRootCodeCache]->current();

    // A Z180 save keeps what was emitted, so the restore hands the next
    // compile the caches of that save, not those of an older one.
    const int cpu = gTargetCpuFlag;
    // Cleared only around the save, which reads it; the compiles before it ran with the real
    // setting.
    gTargetCpuFlag = 0;
    gBiosCompileCache.save();
    gTargetCpuFlag = cpu;
    // Moves the cache elsewhere, so the final comparison can succeed only if the restore brings
    // the position back.
    gEmitCacheTable[kRootCodeCache]->rebase(makeAddr24(0, 0x100));
    gBiosCompileCache.restore();
    EXPECT_EQ(addr24Value(gEmitCacheTable[kRootCodeCache]->current()), addr24Value(programCode));
}

}  // namespace
