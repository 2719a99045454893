// The function address map, the code bounds and the exit routine's address.
#include "compcore/input/compile_switches.h"
#include "compcore/input/logical_lines.h"
#include "compcore/tables/function_map.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/memory_map.h"
#include "compcore/diag/cc_er.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The tests fill the function address map with addFunctionRecord and then question it by address
// and by name, with at() building the addresses. Two further tests cover the stored code bounds
// and the search for the exit routine, which go through the memory map, the symbol tables and the
// error list. All of this is global state, so the fixture empties the map and resets the watch
// flag before a test, and clears symbols, errors and files as well after it. Misses are checked as
// closely as hits, since some lookups report one only by leaving their outputs untouched.
ADDR24 at(uint16_t offset, uint8_t page = 0)
{
    return ADDR24{offset, page, 0};
}

// Compares the stored fields, not the byte they lead to: 0xE080 in page 0x10 and 0xF080 in page
// 0x0F count as different here.
bool sameAddress(ADDR24 a, ADDR24 b)
{
    return a.offset == b.offset && a.page == b.page && a.zero == b.zero;
}

// The compile tables set up as for a compile with the BIOS: no global symbols.
void clearGlobalSymbolsForTest()
{
    // initCompilerTables must see the flag raised, so it is set just around the call; afterwards
    // it is 0, whatever it held before.
    gCompileWithBios = 1;
    initCompilerTables();
    gCompileWithBios = 0;
}

class FunctionMapTest : public testing::Test {
protected:
    void SetUp() override
    {
        initFunctionRecords();
        clearFunctionRecords();
        gWatchCompileMode = 0;
    }
    void TearDown() override
    {
        clearFunctionRecords();
        clearGlobalSymbolsForTest();
        clearErrorList();
        clearFileList();
        gWatchCompileMode = 0;
    }
};

TEST_F(FunctionMapTest, AnAddressFindsTheFunctionThatHoldsItEndIncluded)
{
    // The first two functions touch, 0x01FF ending one and 0x0200 starting the next, so a lookup
    // that took the end as exclusive would find nothing at 0x01FF.
    addFunctionRecord(0x0011, 0x21, {1, 2, 3, 4}, at(0x0100), at(0x01FF), "first");
    addFunctionRecord(0x0022, 0x42, {5, 6, 7, 8}, at(0x0200), at(0x02FF), "second");
    addFunctionRecord(0x0033, 0x63, {9, 9, 9, 9}, at(0xE000, 0x10), at(0xE0FF, 0x10), "far");

    struct Case {
        ADDR24 address;
        uint16_t flags;
        uint8_t kind;
    };
    // A page step is worth 0x1000: 0x10 * 0x1000 + 0xE080 and 0x0F * 0x1000 + 0xF080 both give
    // 0x1E080, inside "far". The misses lie one byte before the first function and one byte past
    // the ends of the other two.
    const Case cases[] = {
        {at(0x0100), 0x0011, 0x21},
        {at(0x01FF), 0x0011, 0x21},   // the end address belongs to the function
        {at(0x0200), 0x0022, 0x42},
        {at(0x02FF), 0x0022, 0x42},
        {at(0xE080, 0x10), 0x0033, 0x63},
        {at(0xF080, 0x0F), 0x0033, 0x63},   // the same byte seen through another page
        {at(0x00FF), 0xBEEF, 0x77},   // outside every function: outputs unchanged
        {at(0x0300), 0xBEEF, 0x77},
        {at(0xE100, 0x10), 0xBEEF, 0x77},
    };
    for (const Case& c : cases) {
        // Set afresh for each case, so that a miss shows as these values and not as the result of
        // the case before.
        uint16_t flags = 0xBEEF;
        uint8_t kind = 0x77;
        getFunctionFlagsAt(c.address, &flags, &kind);
        EXPECT_EQ(flags, c.flags) << std::hex << c.address.offset;
        EXPECT_EQ(kind, c.kind) << std::hex << c.address.offset;
    }
}

TEST_F(FunctionMapTest, InfoGivesThePassValuesBackInTheirOrder)
{
    addFunctionRecord(1, 2, {10, 20, 30, 40}, at(0x0400), at(0x0410), "f");
    const FunctionRecord* record = firstFunctionRecord();
    ASSERT_NE(record, nullptr);
    // Four different values make any swap visible, first in the record itself and then in what
    // getFunctionInfoAt hands back.
    EXPECT_EQ(record->passFirst, 10);
    EXPECT_EQ(record->passSecond, 20);
    EXPECT_EQ(record->passThird, 30);
    EXPECT_EQ(record->passFourth, 40);

    CompilePassValues pass = {-1, -1, -1, -1};
    ADDR24 start = at(0xAAAA);
    uint8_t storageClass = 0xFF;
    getFunctionInfoAt(at(0x0410), &pass, &start, &storageClass);
    EXPECT_EQ(pass.first, 10);
    EXPECT_EQ(pass.second, 20);
    EXPECT_EQ(pass.third, 30);
    EXPECT_EQ(pass.fourth, 40);
    EXPECT_TRUE(sameAddress(start, at(0x0400)));
    EXPECT_EQ(storageClass, 2);   // the default class of locals: auto

    pass = {-1, -1, -1, -1};
    start = at(0xAAAA);
    // One byte past the end: neither the pass values nor the start may be written.
    getFunctionInfoAt(at(0x0411), &pass, &start);
    EXPECT_EQ(pass.first, -1);
    EXPECT_TRUE(sameAddress(start, at(0xAAAA)));
}

TEST_F(FunctionMapTest, NamesFindTheFirstFunctionAndClearingEmptiesTheMap)
{
    addFunctionRecord(0, 0, {}, at(0x0100), at(0x0110), "main");
    // Both records stay in the map under one name; the lookup by name gives the one added first,
    // and it minds upper and lower case.
    addFunctionRecord(0, 0, {}, at(0x0200), at(0x0210), "main");
    EXPECT_TRUE(sameAddress(findFunctionAddress("main"), at(0x0100)));
    EXPECT_TRUE(sameAddress(findFunctionAddress("Main"), gNullAddress));
    EXPECT_TRUE(sameAddress(findFunctionAddress("nowhere"), gNullAddress));

    clearFunctionRecords();
    EXPECT_EQ(firstFunctionRecord(), nullptr);
    EXPECT_TRUE(sameAddress(findFunctionAddress("main"), gNullAddress));
}

TEST_F(FunctionMapTest, CodeBoundsAreKeptOutsideWatchCompiles)
{
    setCodeBounds(0x0100, 0x7FFF);
    // The bounds are kept one outside the code on both sides: 0x0100 - 1 and 0x7FFF + 1.
    EXPECT_EQ(gMemoryMap.codeBoundLow, 0x00FF);
    EXPECT_EQ(gMemoryMap.codeBoundHigh, 0x8000);
    gWatchCompileMode = 1;
    // With the watch flag up the call changes nothing, else the low bound would now be 0x1FFF.
    setCodeBounds(0x2000, 0x3000);
    EXPECT_EQ(gMemoryMap.codeBoundLow, 0x00FF);
    EXPECT_EQ(gMemoryMap.codeBoundHigh, 0x8000);
}

TEST_F(FunctionMapTest, TheExitRoutineIsFoundOrWarnedAbout)
{
    clearErrorList();
    setErrorFile("prog.c", 0);
    gMaxSeriousWarnings = 5;
    gMaxTrivialWarnings = 5;

    clearGlobalSymbolsForTest();
    defineSymbol("__xexit__", 3, 2, 0, kKindGlobal, nullptr, 0)->address = at(0x1234);
    // The result is 0 with or without the routine, so only the address and the error list tell the
    // two cases apart.
    EXPECT_EQ(locateExitFunction(), 0);
    EXPECT_EQ(gExitFunctionAddress, 0x1234);
    EXPECT_EQ(gErrorState.head, nullptr);

    clearGlobalSymbolsForTest();
    EXPECT_EQ(locateExitFunction(), 0);
    EXPECT_EQ(gExitFunctionAddress, 0x1234);   // the last found value stays
    ASSERT_NE(gErrorState.head, nullptr);
    EXPECT_EQ(gErrorState.head->kind, kSeriousWarningKind);

    char message[1024];
    // The expected text is built from the same resource strings, the format taking the file name
    // and then the message.
    std::snprintf(message, sizeof message, "%s", loadResourceString(3037));
    char expected[2048];
    const std::string format = loadResourceString(743);
    std::snprintf(expected, sizeof expected, format.c_str(), "prog.c", message);
    EXPECT_STREQ(gErrorState.head->text, expected);
}

} // namespace
