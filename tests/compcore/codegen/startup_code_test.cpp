// The start-up code: its bytes on both CPUs, the data block and its offsets,
// the time stamp, measuring, the errors that write nothing, and the
// pointer-check page table.
#include "tests/compcore/codegen/emit_fixture.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/memory_map.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/startup_code.h"
#include "compcore/driver/compile_info.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/shell_settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// 1980-01-02 01:00 UTC, one hour east of UTC, standard time: local seconds
// since 1980 are 90000 (0x00015F90).
constexpr StartupClock kFixedClock = {315619200, -60, false};
// The stamp is stored low byte first. 315619200 lies 86400 seconds after the start of 1980, the
// hour east adds 3600, and the sum 90000 = 0x00015F90 gives 90 5F 01 00.
const Bytes kFixedStamp = {0x90, 0x5F, 0x01, 0x00};

class StartupCodeTest : public EmitTest {
protected:
    void SetUp() override
    {
        EmitTest::SetUp();
        if (!symbolAreasAllocated())
            allocSymbolAreas(100);
        resetSymbols();
        recordWrites();
        // The order of this list is the index order TearDown restores by, so a setting added here
        // needs the same place there.
        saved_ = {gAssumePallexCpu, gIncludeTimeStamp, gSeparateInstData, gIncludeBiosInImage,
                  gNoBouncers, gDefaultFunctionFlags[0], gCompileOutputFlags};
        gAssumePallexCpu = 0;
        gIncludeTimeStamp = 1;
        gSeparateInstData = 0;
        gIncludeBiosInImage = 1;
        gNoBouncers = 0;
        gDefaultFunctionFlags[0] = 0;
        gCompileOutputFlags = 0x31;
        std::memset(gProgramParameterBlock, 0, sizeof gProgramParameterBlock);
        setStartupClock(kFixedClock);
        gMemoryMap.startupStart = 0x3F00;
        gMemoryMap.rootConstStart = at(0, 0x6000);
        // These are the routines the plain block calls. The addresses are spaced so that the high
        // byte of a call in the expected bytes tells which one is meant: 41 is main, 42 dkStartup
        // and 43 __xexit.
        declare("main", 0x4100);
        declare("dkStartup", 0x4200);
        declare("__xexit", 0x4300);
        gProgramEntry = at(0, 0x4100);
    }
    void TearDown() override
    {
        gAssumePallexCpu = saved_[0];
        gIncludeTimeStamp = saved_[1];
        gSeparateInstData = saved_[2];
        gIncludeBiosInImage = saved_[3];
        gNoBouncers = saved_[4];
        gDefaultFunctionFlags[0] = saved_[5];
        gCompileOutputFlags = saved_[6];
        gProgramEntry = gNullAddress;
        std::memset(gProgramParameterBlock, 0, sizeof gProgramParameterBlock);
        useSystemClock();
        EmitTest::TearDown();
    }

    // This and declare are static because the refusal rows use them from lambdas without a
    // capture, which are stored as plain function pointers and have no fixture object.
    static void resetSymbols()
    {
        clearGlobalSymbols();
        placeLocalTableAtStart();
    }
    static void declare(const char* name, uint16_t address)
    {
        // Defined as in a real compile, not a temporary one.
        const uint16_t mode = gTempCompileMode;
        gTempCompileMode = 0;
        symbol* entry = defineSymbol(name, 3, 2, 0, kKindGlobal, nullptr, 0);
        entry->address = at(0, address);
        gTempCompileMode = mode;
    }
    // Measures the area as the memory map does, then writes.
    static int32_t measureAndBuild()
    {
        // The sizes must be in the memory map before the second call, which refuses code that is
        // longer than startupSize. The measuring call returns the code area's size and passes the
        // size of a separate data block through the pointer.
        uint16_t dataSize = 0;
        gMemoryMap.startupSize = static_cast<uint16_t>(buildStartupCode(0, 1, &dataSize));
        gMemoryMap.startupDataSize = dataSize;
        return buildStartupCode(0, 0, nullptr);
    }
    // Builds in a real compile (where errors are listed, not thrown) and
    // expects result 0, the one message and nothing written.
    void expectRefused(const std::string& message, bool measureFirst = true)
    {
        gTempCompileMode = 0;
        // Clearing the shadow first makes the read at startupStart meaningful: a byte found there
        // afterwards could only come from this build. When measureFirst is false, the caller must
        // already have put the sizes into the memory map.
        clearWrittenShadow();
        const int32_t result = measureFirst ? measureAndBuild() : buildStartupCode(0, 0, nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(messages(), Strings{message});
        uint8_t byte = 0;
        EXPECT_FALSE(readWrittenShadow(at(0, gMemoryMap.startupStart), 1, &byte));
        recordWrites();
    }
    static Bytes written(size_t index)
    {
        // A block that was not written gives an empty vector, so comparing it whole fails the test
        // without reading past the list of writes.
        return index < writes().size() ? writes()[index].bytes : Bytes{};
    }
    static Bytes slice(const Bytes& bytes, size_t from, size_t count)
    {
        // The range is not checked here: from + count must not exceed the size of bytes.
        return Bytes(bytes.begin() + from, bytes.begin() + from + count);
    }

    std::vector<uint8_t> saved_;
};

// main's value in HL is the exit code: where a main without a value gets
// "ld hl, 0", three nops keep the block's size.
const Bytes kMinimalCode = {0xCD, 0x00, 0x42, 0x21, 0x33, 0x07, 0xE5, 0xCD, 0x00,
                            0x41, 0x00, 0x00, 0x00, 0xE5, 0xCD, 0x00, 0x43};

TEST_F(StartupCodeTest, MinimalMakerCpuBlockIsCodeThenParameterBlockCrcSlotAndTimeStamp)
{
    // The numbering 1 to 96 identifies both ends of the parameter block. The code takes 17 bytes,
    // so the block runs from offset 17 to 112; 2 bytes for the CRC and 4 for the stamp follow, 17
    // + 96 + 2 + 4 = 119.
    for (int i = 0; i < kParameterBlockSize; ++i)
        gProgramParameterBlock[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(measureAndBuild(), 1);
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(show(writes()[0].address), "00:3f00");
    const Bytes block = written(0);
    ASSERT_EQ(block.size(), 119u);
    EXPECT_EQ(slice(block, 0, 17), kMinimalCode);
    EXPECT_EQ(block[17], 1);
    EXPECT_EQ(block[112], 96);
    EXPECT_EQ(slice(block, 113, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(slice(block, 115, 4), kFixedStamp);
    EXPECT_EQ(gParameterBlockOffset, 17);
    EXPECT_EQ(gEndMarkOffset, 113);
    EXPECT_EQ(gTimeStampOffset, 115);
    EXPECT_EQ(show(startupDataAddress(gEndMarkOffset)), "00:3f71");

    // Without this the first recorded write would still be the earlier block, and the bytes with
    // the time stamp switched off would never be looked at. The slot keeps its place and holds FF,
    // so the offsets do not move.
    recordedLogicalWrites().clear();
    gIncludeTimeStamp = 0;
    ASSERT_EQ(measureAndBuild(), 1);
    EXPECT_EQ(slice(written(0), 115, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(StartupCodeTest, AMainWithoutAValueEndsWithExitCodeZero)
{
    struct Main {
        int32_t type;
        uint32_t modifier;
        Bytes beforePush;
    };
    const Main mains[] = {
        {12, 3, {0x21, 0x00, 0x00}},          // void main()
        {2, 3, {0x00, 0x00, 0x00}},           // int main()
        {1, 3, {0x00, 0x00, 0x00}},           // char main()
        {12, 3 | 2 << 4, {0x00, 0x00, 0x00}}, // void *main()
        {4, 3, {0x21, 0x00, 0x00}},           // long main(): its value is not in HL
    };
    // The three bytes compared follow the call of main: 3 for the dkStartup call, 3 to load the
    // version word, 1 to push it and 3 for the call of main make offset 10. They are either "ld
    // hl, 0" or three nops, so the block stays at 119 bytes.
    for (const Main& main : mains) {
        SCOPED_TRACE(main.type);
        resetSymbols();
        declare("main", 0x4100);
        declare("dkStartup", 0x4200);
        declare("__xexit", 0x4300);
        symbol* entry = lookupSymbol("main", 0, gGlobalSymbols);
        entry->typeCode = main.type;
        entry->modifier = main.modifier;
        recordedLogicalWrites().clear();
        ASSERT_EQ(measureAndBuild(), 1);
        EXPECT_EQ(slice(written(0), 10, 3), main.beforePush);
        EXPECT_EQ(written(0).size(), 119u);
    }
}

TEST_F(StartupCodeTest, TimeStampCountsLocalSecondsSince1980)
{
    struct Row {
        StartupClock clock;
        uint32_t stamp;
    };
    // The second field is in minutes and is subtracted from UTC: -60 adds 3600 seconds, 120 takes
    // away 7200. The daylight flag adds another hour, 90000 + 3600 = 93600.
    const Row rows[] = {
        {{315619200, -60, false}, 90000},
        {{315619200, -60, true}, 93600},
        {{315532800 + 7200, 120, false}, 0},   // two hours west of UTC
    };
    for (const Row& row : rows) {
        setStartupClock(row.clock);
        EXPECT_EQ(startupTimeStamp(), row.stamp);
    }
}

TEST_F(StartupCodeTest, MeasuringGivesTheBlockSizesWithoutLookingUpNames)
{
    // With no symbols defined, the writing pass would report missing routines; measuring must
    // still give the full size and no message. dataSize starts at 7 so that the 0 expected for a
    // joined block is seen to be stored.
    resetSymbols();
    uint16_t dataSize = 7;
    EXPECT_EQ(buildStartupCode(0, 1, &dataSize), 119);
    EXPECT_EQ(dataSize, 0);
    // Separate spaces split the same 119 bytes into 17 of code and 102 of data, which are the 96
    // parameter bytes, the 2 CRC bytes and the 4 stamp bytes.
    gSeparateInstData = 1;
    EXPECT_EQ(buildStartupCode(0, 1, &dataSize), 17);
    EXPECT_EQ(dataSize, 102);
    // Without the BIOS no start-up code is built. Both passes return 1, so the caller cannot take
    // this result for a refusal, which is 0.
    gIncludeBiosInImage = 0;
    EXPECT_EQ(buildStartupCode(0, 1, &dataSize), 1);
    EXPECT_EQ(buildStartupCode(0, 0, &dataSize), 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(writes().empty());
}

TEST_F(StartupCodeTest, HeapDebugStartAndSeparateSpacesChangeTheBlock)
{
    declare("alloc_h", 0x8000);
    declare("bfree", 0x4400);
    gMemoryMap.heap = 0x200;
    gMemoryMap.heapStart = 0xC000;
    gMemoryMap.heapEnd = 0xC1FF;
    ASSERT_EQ(measureAndBuild(), 1);
    // After the dkStartup call, the word at alloc_h (0x8000) is set to 0. Then the heap's end
    // 0xC1FF and its start 0xC000 are pushed and bfree at 0x4400 is called, so the start lies
    // nearest to the return address. The version word is loaded after that.
    const Bytes heapCode = {0xCD, 0x00, 0x42, 0x21, 0x00, 0x00, 0x22, 0x00, 0x80, 0x21, 0xFF, 0xC1,
                            0xE5, 0x21, 0x00, 0xC0, 0xE5, 0xCD, 0x00, 0x44, 0x21, 0x33, 0x07};
    EXPECT_EQ(slice(written(0), 0, heapCode.size()), heapCode);

    recordedLogicalWrites().clear();
    // The memory map still describes a heap of 0x200 bytes here. The heap code disappears because
    // alloc_h is no longer defined.
    resetSymbols();
    declare("main", 0x4100);
    declare("dkStartup", 0x4200);
    declare("__xexit", 0x4300);
    declare("dkInitDebug", 0x4500);
    declare("premain", 0x4600);
    gAssumePallexCpu = 1;
    gSeparateInstData = 1;
    ASSERT_EQ(measureAndBuild(), 1);
    ASSERT_EQ(writes().size(), 2u);
    // The version word is pushed as before, but dkInitDebug at 0x4500 and premain at 0x4600 are
    // called where main's call stood. The data now form a block of their own at 0x6000, so the end
    // mark's offset counts from there: 0x6000 + 96 = 0x6060.
    EXPECT_EQ(written(0), (Bytes{0xCD, 0x00, 0x42, 0x21, 0x33, 0x07, 0xE5, 0xCD, 0x00, 0x45, 0xCD, 0x00, 0x46,
                                 0x00, 0x00, 0x00, 0xE5, 0xCD, 0x00, 0x43}));
    EXPECT_EQ(show(writes()[1].address), "00:6000");
    EXPECT_EQ(written(1).size(), 102u);
    EXPECT_EQ(gEndMarkOffset, 96);
    EXPECT_EQ(show(startupDataAddress(gEndMarkOffset)), "00:6060");
}

TEST_F(StartupCodeTest, MissingRoutinesAndBadEntryReportAndWriteNothing)
{
    struct Row {
        const char* name;
        void (*arrange)();
        std::string message;
    };
    const Row rows[] = {
        {"no main", [] { resetSymbols(); }, numbered(745)},
        {"entry in window", [] { gProgramEntry = at(0, 0xE010); }, numbered(746)},
        {"no exit", [] { resetSymbols(); declare("main", 0x4100); declare("dkStartup", 0x4200); },
         numbered(744, "__xexit")},
        {"no bfree", [] { declare("alloc_h", 0x8000); gMemoryMap.heap = 0x200; }, numbered(748)},
        {"no bouncer",
         [] {
             // On the Z180 this parameter byte makes the build look for the bouncer. The row after
             // this one defines _b_all as well, which gets past that test and on to the missing
             // vrst30.
             gTargetCpuFlag = 0;
             gProgramParameterBlock[8] = 1;
         },
         "No Universal Bouncer"},
        {"no rst 30 vector",
         [] {
             gTargetCpuFlag = 0;
             gProgramParameterBlock[8] = 1;
             declare("_b_all", 0x4700);
         },
         "No RST30 Jump Vec"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture is already set up when the loop begins, so it is torn down first. This keeps
        // the calls in pairs and gives each row fresh symbols, settings and messages to spoil.
        TearDown();
        SetUp();
        row.arrange();
        expectRefused(row.message);
    }

    // "No Bouncers" accepts an entry in the window.
    TearDown();
    SetUp();
    gNoBouncers = 1;
    gProgramEntry = at(0, 0xE010);
    EXPECT_EQ(measureAndBuild(), 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(StartupCodeTest, CodeThatOutgrowsTheMeasuredAreaIsRefused)
{
    uint16_t dataSize = 0;
    // The area is measured here, before alloc_h exists, and expectRefused is told not to measure
    // again. A new measurement would take the longer code into account and the build would fit.
    gMemoryMap.startupSize = static_cast<uint16_t>(buildStartupCode(0, 1, &dataSize));
    // A heap routine defined after the area was measured lengthens the code.
    declare("alloc_h", 0x8000);
    gMemoryMap.startupDataSize = 0;
    expectRefused("Start-up code larger than its area", false);
}

TEST_F(StartupCodeTest, Z180SetsUpVectorsMmuStackAndTheRst30Vector)
{
    gTargetCpuFlag = 0;
    gMemoryMap.vectorTableStart = 0x3E00;
    gMemoryMap.codeBoundLow = 0x1234;
    gMemoryMap.rams = 0x0880;
    gMemoryMap.logr = 0x0002;
    gMemoryMap.codeTop = 0xB000;
    gMemoryMap.stackEnd = 0xDFFF;
    gProgramParameterBlock[12] = 0x05;   // the two bank addresses differ
    declare("_b_all", 0x4700);
    declare("vrst30", 0x0030);
    ASSERT_EQ(measureAndBuild(), 1);
    const Bytes expected = {0x3E, 0x3E, 0xED, 0x47, 0x21, 0x01, 0x00, 0xE5, 0xEB, 0x21, 0x34, 0x12, 0xE5,
                            0x06, 0x7E, 0x0E, 0xEB, 0xCD, 0x00, 0x42, 0x31, 0x00, 0xE0, 0xFB, 0x21, 0x30,
                            0x00, 0x36, 0xC3, 0x23, 0x36, 0x00, 0x23, 0x36, 0x47, 0x21, 0x33, 0x07};
    EXPECT_EQ(slice(written(0), 0, expected.size()), expected);
    // The 35 bytes of board set-up already include the dkStartup call, so of the 17 bytes of the
    // plain block 14 remain before the parameters.
    EXPECT_EQ(gParameterBlockOffset, 35 + 14);
}

TEST_F(StartupCodeTest, PointerCheckTableMarksRootVariablePagesAndTheNamedRange)
{
    run({"#rvarorg vars 0 0xDFFF 0x250 apply"});
    ASSERT_NE(gCacheSelection.rootVariables, nullptr);
    gDefaultFunctionFlags[0] = kFunctionPointerCheckBit;
    gMemoryMap.xmemCodeBoundary = at(0x10, 0xE000);
    // Two words, low byte first, name the range 0x4000 to 0x4210. The table has one byte for each
    // 256-byte page, so pages 0x40, 0x41 and the partly used 0x42 are marked beside those of the
    // root variables.
    gProgramParameterBlock[48] = 0x00;
    gProgramParameterBlock[49] = 0x40;
    gProgramParameterBlock[50] = 0x10;
    gProgramParameterBlock[51] = 0x42;
    ASSERT_EQ(measureAndBuild(), 1);
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(show(writes()[1].address), "10:e000");
    const Bytes table = written(1);
    ASSERT_EQ(table.size(), 256u);
    Bytes marked;
    for (int page = 0; page < 256; ++page)
        if (table[page])
            marked.push_back(static_cast<uint8_t>(page));
    // 0xDFFF down 0x250 bytes ends at 0xDDB0: page 0xDD is partly used.
    EXPECT_EQ(marked, (Bytes{0x40, 0x41, 0x42, 0xDD, 0xDE, 0xDF}));
}

}  // namespace
