// The compile tables: sizes from the limits, the per-compile and per-pass
// resets, the counter reset and the unique labels.
#include "compcore/base/compile_modes.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/diag/cc_er.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/logical_lines.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"
#include "compcore/tables/tag_tables.h"
#include "compcore/tables/unique_label.h"
#include "tests/support/box_recorder.h"
#include "platform/services/shell_settings.h"

#include <float.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The tables are released before and after each test because they are global and keep the size
// they were made with. SetUp() only sets the limits; each test calls initCompilerTables() itself,
// after any change to them.
class CompileTablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        releaseCompileTables();
        gLimitSym = 4000;
        gFunctionPrototypeTableSize = 8192;
        gCompileWithBios = 1;
        gTempCompileMode = 0;
        gFunctionDepth = 0;
    }
    void TearDown() override
    {
        gTempCompileMode = 0;
        gCompileWithBios = 0;
        releaseCompileTables();
    }

    // Kind kKindGlobal puts the symbol in the global table whatever the function depth. No
    // dimensions are passed, hence the null pointer with a count of 0.
    static symbol* defineGlobal(const char* name)
    {
        return defineSymbol(name, 0, 2, 0, kKindGlobal, nullptr, 0);
    }

    BoxRecorder boxes_;
};

TEST_F(CompileTablesTest, EveryCompileStartsWithCleanEmitStateAndAnEmptyBitmap)
{
    // What an error or a Cancel in the last compile may have left behind.
    gMeasureOnly = 1;
    gRoomCheckActive = 1;
    gResolvingLabels = 1;
    gConditionPending = -1;
    uint8_t slot = 0;
    // The pointer refers to a local variable, so it would be left dangling after the test if the
    // tables' set-up did not clear it.
    gPendingOpcodeSlot = &slot;
    markWrittenBlocks(0x1000, 1);
    const uint8_t byte = 0x5A;
    recordWrittenShadow(0x1000, 1, &byte);

    // A program compile keeps the BIOS compile's globals, but it too must start with none of this
    // state.
    for (uint8_t withBios : {1, 0}) {
        gCompileWithBios = withBios;
        initCompilerTables();
        EXPECT_EQ(gMeasureOnly, 0);
        EXPECT_EQ(gRoomCheckActive, 0);
        EXPECT_EQ(gResolvingLabels, 0);
        EXPECT_EQ(gConditionPending, 0);
        EXPECT_EQ(gPendingOpcodeSlot, nullptr);
        EXPECT_EQ(countWrittenBlocks(), 0u);
        uint8_t back = 0;
        // The shadow read fails for a byte that is not recorded, so false shows that the 0x5A from
        // before is gone.
        EXPECT_FALSE(readWrittenShadow(makeAddr24(0, 0x1000), 1, &back));
    }
}

TEST_F(CompileTablesTest, TableSizesFollowTheSymLimit)
{
    initCompilerTables();
    // The global table has five slots for every four symbols of the limit, the local table one for
    // every four.
    EXPECT_EQ(gGlobalSymbols.slotCount, 5000u);
    EXPECT_EQ(gLocalSymbols.slotCount, 1000u);
    // The budget counts 51 bytes a symbol: the 49 fixed bytes of an entry and room for one
    // dimension.
    EXPECT_EQ(gLocalSymbols.entriesEnd, 4000u * 51u);          // the entries budget
    EXPECT_EQ(gLocalSymbols.entriesBegin, 3000u * 51u);        // the last quarter
    EXPECT_EQ(gGlobalSymbols.entriesEnd, gLocalSymbols.entriesBegin);
    // Names are budgeted at 33 bytes a symbol, 4000 * 33 = 132000, and the local names get the
    // last quarter, from 3000 * 33 = 99000.
    EXPECT_EQ(gLocalSymbols.namesEnd - gGlobalSymbols.namesBegin, 132000);
    EXPECT_EQ(gLocalSymbols.namesBegin - gGlobalSymbols.namesBegin, 99000);
    EXPECT_EQ(gPrototypeRecordCount, 8192);

    // Later changes of the limit take effect only when the tables are made anew.
    gLimitSym = 100;
    initCompilerTables();
    EXPECT_EQ(gGlobalSymbols.slotCount, 5000u);
    releaseCompileTables();
    initCompilerTables();
    EXPECT_EQ(gGlobalSymbols.slotCount, 125u);
    // A quarter of 100 would be 25 slots; a small limit does not shrink the local table that far.
    EXPECT_EQ(gLocalSymbols.slotCount, 128u);
}

TEST_F(CompileTablesTest, APrototypeTableSizeOutOfRangeTakesTheDefaultWithAWarning)
{
    // 9363 is the first size refused at the upper end, and 9362 below is still accepted. At the
    // lower end 1 is refused as well as 0.
    for (uint16_t setting : {uint16_t{0}, uint16_t{1}, uint16_t{9363}, uint16_t{65535}}) {
        // The record count is settled when the tables are made, so each setting needs a release
        // first. Clearing the boxes makes the count below that of one setting.
        releaseCompileTables();
        boxes_.clear();
        gFunctionPrototypeTableSize = setting;
        initCompilerTables();
        EXPECT_EQ(gPrototypeRecordCount, kDefaultPrototypeRecords) << setting;
        EXPECT_EQ(boxes_.boxes().size(), 1u) << setting;
    }
    releaseCompileTables();
    boxes_.clear();
    gFunctionPrototypeTableSize = 9362;
    initCompilerTables();
    EXPECT_EQ(gPrototypeRecordCount, 9362);
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(CompileTablesTest, ABiosCompileStartsEmptyAndAProgramCompileKeepsTheBiosGlobals)
{
    initCompilerTables();
    ASSERT_NE(defineGlobal("biosRoutine"), nullptr);
    char tagName[] = "biosTag";
    ASSERT_EQ(declareTag(0, tagName), 16);
    // Stands for prototypes recorded by the BIOS compile, so that keeping and resetting the offset
    // can be told apart.
    gNextPrototypeOffset = 70;

    gCompileWithBios = 0;
    initCompilerTables();
    EXPECT_NE(lookupSymbol("biosRoutine", 0, gGlobalSymbols), nullptr);
    EXPECT_EQ(findTag("biosTag"), 16);
    EXPECT_EQ(gNextPrototypeOffset, 70);

    gCompileWithBios = 1;
    initCompilerTables();
    EXPECT_EQ(lookupSymbol("biosRoutine", 0, gGlobalSymbols), nullptr);
    EXPECT_EQ(findTag("biosTag"), kNoTag);
    // The next free offset starts one record in, not at 0.
    EXPECT_EQ(gNextPrototypeOffset, kPrototypeRecordSize);
    EXPECT_EQ(gGlobalSymbols.nextFreeEntry, 0u);
}

TEST_F(CompileTablesTest, UndoLoggedSymbolsTakesBackExactlyTheWatchCompilesSymbols)
{
    initCompilerTables();
    defineGlobal("kept");
    // The mark must be taken after "kept" and before the temporary definitions: the undo brings
    // the free place back to it.
    recordSymbolRestoreMark();
    const uint32_t markedEntry = gGlobalSymbols.nextFreeEntry;

    // Definitions made in this mode are logged, and the log is what the undo works from. One
    // symbol goes to each table, so both are covered.
    gTempCompileMode = 1;
    defineGlobal("watchTemp");
    defineSymbol("watchLocal", 0, 2, 0, 0, nullptr, 0);
    ASSERT_NE(lookupSymbol("watchTemp", 0, gGlobalSymbols), nullptr);
    EXPECT_EQ(insertionLogCount(), 2u);
    // Switched off before the undo, so that "afterWatch" is an ordinary definition and is not
    // logged.
    gTempCompileMode = 0;

    EXPECT_EQ(undoLoggedSymbols(), 2u);
    EXPECT_EQ(lookupSymbol("watchTemp", 0, gGlobalSymbols), nullptr);
    EXPECT_EQ(lookupSymbol("watchLocal", 0, gLocalSymbols), nullptr);
    EXPECT_NE(lookupSymbol("kept", 0, gGlobalSymbols), nullptr);
    EXPECT_EQ(gGlobalSymbols.nextFreeEntry, markedEntry);
    // The freed room is used again.
    symbol* again = defineGlobal("afterWatch");
    EXPECT_EQ(again, symbolEntryAt(markedEntry));
    // The reused room begins after "kept", whose entry must not be overwritten.
    EXPECT_NE(lookupSymbol("kept", 0, gGlobalSymbols), nullptr);
}

TEST_F(CompileTablesTest, ResetCompileStateEmptiesTheLocalsAndRestartsTheLabels)
{
    initCompilerTables();
    defineGlobal("global");
    defineSymbol("local", 0, 2, 0, 0, nullptr, 0);
    makeUniqueLabel(".VRLAB");
    gErrorCount = 3;
    gSuppressErrors = 1;
    gSourceIndex = 2;

    resetCompileState();
    EXPECT_EQ(lookupSymbol("local", 0, gLocalSymbols), nullptr);
    EXPECT_NE(lookupSymbol("global", 0, gGlobalSymbols), nullptr);
    // The reset makes this prefix as a label itself, from "_" and counter 0, which is why the
    // counter then stands at 1.
    EXPECT_STREQ(gGeneratedLabelPrefix, "___Qn00000000");
    EXPECT_EQ(gUniqueLabelCounter, 1u);
    EXPECT_EQ(gErrorCount, 0);
    EXPECT_EQ(gSuppressErrors, 0);
    EXPECT_EQ(gSourceIndex, 0);
}

TEST_F(CompileTablesTest, AfterTheCounterResetAnInvalidOperationGivesNaN)
{
    initCompilerTables();
    // A cleared bit in the exception mask lets the exception through, so 0/0 would now stop the
    // test unless the counter reset masks it again.
    _controlfp(_MCW_EM & ~_EM_INVALID, _MCW_EM);   // invalid operation unmasked
    resetCompileCounters();
    // volatile keeps the compiler from working out the division itself, so it is done at run time
    // under the control word being tested.
    volatile double zero = 0.0;
    const double result = zero / zero;
    EXPECT_TRUE(std::isnan(result));
    // A mask of 0 reads the control word without changing it: all exceptions masked, rounding to
    // nearest.
    EXPECT_EQ(_controlfp(0, 0) & (_MCW_EM | _MCW_RC), static_cast<unsigned>(_MCW_EM | _RC_NEAR));
}

TEST(UniqueLabelTest, PrefixAndCounterMakeTheLabel)
{
    struct Case {
        const char* prefix;
        uint32_t counter;
        const char* label;
    };
    // A label is the prefix, "__Qn" and the counter as eight hex digits. The 25-letter prefix is
    // cut to 20, which gives 20 + 4 + 8 = 32 characters. Its counter of 0xFFFFFFFF wraps to 0
    // afterwards.
    const Case cases[] = {
        {".VRLAB", 0x2A, ".VRLAB__Qn0000002A"},
        {"_", 0, "___Qn00000000"},
        {"abcdefghijklmnopqrstuvwxy", 0xFFFFFFFF, "abcdefghijklmnopqrst__QnFFFFFFFF"},
    };
    for (const Case& c : cases) {
        gUniqueLabelCounter = c.counter;
        EXPECT_STREQ(makeUniqueLabel(c.prefix), c.label);
        EXPECT_EQ(gUniqueLabelCounter, c.counter + 1);
    }
    gUniqueLabelCounter = 1;
    const char* first = makeUniqueLabel("a");
    const char* second = makeUniqueLabel("b");
    // The second call overwrites the first label, so a caller that needs a label for longer must
    // copy it before making another.
    EXPECT_EQ(first, second);   // one shared buffer
    EXPECT_STREQ(second, "b__Qn00000002");
}

}  // namespace
