// The breakpoint table: spans from statement marks, both lookups and the
// breakpoint file.
#include "compcore/base/addr24.h"
#include "compcore/base/qn_string.h"
#include "compcore/tables/breakpoints.h"
#include "platform/heap/mem_pool.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SpanText {
    uint16_t startLine, startColumn, endLine, endColumn, statementLine, statementColumn;
    uint16_t offset;
};

// The string table exists before the fixture's own names are made.
struct StringTableReady {
    StringTableReady()
    {
        if (!gStringTable)
            initQnStrings();
    }
};

class BreakpointTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        gXmemWindowBase = 0xE000;
        clearBreakpointTable();
    }
    void TearDown() override { clearBreakpointTable(); }

    // The breakpoint file as written in text mode, read back byte for byte.
    static std::string dumpText()
    {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        const std::string path =
            std::string(folder) + "vireon_brk_" + std::to_string(GetCurrentProcessId()) + ".brk";
        FILE* file = std::fopen(path.c_str(), "w");
        dumpBreakpointTable(file);
        std::fclose(file);
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        in.close();
        std::remove(path.c_str());
        return content.str();
    }

    static std::vector<const QBrkptInfo*> spansInSourceOrder()
    {
        std::vector<const QBrkptInfo*> spans;
        for (const auto& item : gBrkptTable.bySource())
            spans.push_back(item.second);
        return spans;
    }

    static ADDR24 root(uint16_t offset) { return makeAddr24(0, offset); }

    StringTableReady ready_;
    QnString mainC_{"main.c"};
};

void expectSpan(const QBrkptInfo* span, const SpanText& expected)
{
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->startLine, expected.startLine);
    EXPECT_EQ(span->startColumn, expected.startColumn);
    EXPECT_EQ(span->endLine, expected.endLine);
    EXPECT_EQ(span->endColumn, expected.endColumn);
    EXPECT_EQ(span->statementLine, expected.statementLine);
    EXPECT_EQ(span->statementColumn, expected.statementColumn);
    EXPECT_EQ(span->address.offset, expected.offset);
}

TEST_F(BreakpointTableTest, MarksBecomeSpansAndTheFileListsThem)
{
    beginSourceSpans(mainC_, 12, 5, root(0x1A2B));
    // Line 13: two statements; line 15: one; the source ends at line 15, column 9.
    markStatementSpan(mainC_, 13, 3, root(0x1A30));
    markStatementSpan(mainC_, 13, 20, root(0x1A38));
    markStatementSpan(mainC_, 15, 2, makeAddr24(0x3F, 0xE010));
    closeStatementSpan(15, 9, makeAddr24(0x3F, 0xE020));

    const auto spans = spansInSourceOrder();
    ASSERT_EQ(spans.size(), 4u);
    expectSpan(spans[0], {12, 5, 13, 0, 12, 5, 0x1A2B});
    expectSpan(spans[1], {13, 1, 13, 19, 13, 3, 0x1A30});    // first on its line: column 1
    expectSpan(spans[2], {13, 20, 15, 0, 13, 20, 0x1A38});   // second on the line: its own column
    expectSpan(spans[3], {15, 1, 16, 9, 15, 2, 0xE010});     // the last runs to the line after
    EXPECT_EQ(spans[3]->address.page, 0x3F);

    EXPECT_EQ(dumpText(),
              "a total of 4 breakpoints\r\n"
              "main.c([12,5],[13,0]@[12,5])->**:1a2b\r\n"
              "main.c([13,1],[13,19]@[13,3])->**:1a30\r\n"
              "main.c([13,20],[15,0]@[13,20])->**:1a38\r\n"
              "main.c([15,1],[16,9]@[15,2])->3f:e010\r\n");
}

TEST_F(BreakpointTableTest, NoMarksWriteOnlyTheHeaderAndSmallPagesArePadded)
{
    EXPECT_EQ(dumpText(), "a total of 0 breakpoints\r\n");
    closeStatementSpan(3, 1, root(0x100));   // no pending marks: nothing
    EXPECT_EQ(dumpText(), "a total of 0 breakpoints\r\n");

    beginSourceSpans(mainC_, 1, 1, makeAddr24(5, 0xE00A));
    closeStatementSpan(1, 4, makeAddr24(5, 0xE00A));   // begin alone is no mark
    markStatementSpan(mainC_, 2, 1, makeAddr24(5, 0xE00A));
    EXPECT_EQ(dumpText(),
              "a total of 1 breakpoints\r\n"
              "main.c([1,1],[2,0]@[1,1])-> 5:e00a\r\n");
}

TEST_F(BreakpointTableTest, LookupsBySourceAndByAddress)
{
    beginSourceSpans(mainC_, 10, 1, root(0x2000));
    markStatementSpan(mainC_, 10, 9, root(0x2004));
    markStatementSpan(mainC_, 14, 3, makeAddr24(0x12, 0xF000));
    markStatementSpan(mainC_, 20, 3, root(0x2010));
    closeStatementSpan(22, 1, root(0x2020));
    // Spans: [10,1..10,8]@0x2000  [10,9..14,0]@0x2004  [14,1..20,0]@p12:F000
    //        [20,1..23,1]@0x2010

    EXPECT_EQ(lookupAddressBySource(mainC_, 10, 1).offset, 0x2000);
    EXPECT_EQ(lookupAddressBySource(mainC_, 12, 200).offset, 0x2004);
    EXPECT_EQ(lookupAddressBySource(mainC_, 14, 0).offset, 0x2004);
    const ADDR24 xmem = lookupAddressBySource(mainC_, 14, 1);
    EXPECT_EQ(xmem.page, 0x12);
    EXPECT_EQ(xmem.offset, 0xF000);
    EXPECT_EQ(lookupAddressBySource(mainC_, 23, 1).offset, 0x2010);
    EXPECT_EQ(addr24Value(lookupAddressBySource(mainC_, 23, 2)), 0u);
    EXPECT_EQ(addr24Value(lookupAddressBySource(mainC_, 9, 1)), 0u);
    EXPECT_EQ(addr24Value(lookupAddressBySource(QnString("other.c"), 12, 1)), 0u);

    uint16_t line = 0;
    uint8_t column = 0;
    QnString file;
    EXPECT_EQ(lookupSourceByAddress(root(0x2004), line, column, file), 1);
    EXPECT_EQ(line, 10);
    EXPECT_EQ(column, 9);
    EXPECT_TRUE(file == mainC_);
    // The same byte through the next page finds the span too.
    EXPECT_EQ(lookupSourceByAddress(makeAddr24(0x13, 0xE000), line, column, file), 1);
    EXPECT_EQ(line, 14);
    EXPECT_EQ(column, 3);
    // An address inside a statement's code where no statement starts.
    line = 77;
    EXPECT_EQ(lookupSourceByAddress(root(0x2006), line, column, file), 0);
    EXPECT_EQ(line, 77);
}

TEST_F(BreakpointTableTest, APositionBetweenTwoSpansAnswersTheNullAddress)
{
    QnString header("lib.h");
    beginSourceSpans(header, 5, 1, root(0x300));
    markStatementSpan(header, 5, 10, root(0x308));
    closeStatementSpan(5, 20, root(0x310));
    // Spans [5,1..5,9] and [5,10..6,20]; another span set leaves a gap.
    beginSourceSpans(header, 30, 4, root(0x400));
    markStatementSpan(header, 31, 1, root(0x404));
    EXPECT_EQ(addr24Value(lookupAddressBySource(header, 10, 1)), 0u);
    EXPECT_EQ(lookupAddressBySource(header, 30, 4).offset, 0x400);
}

TEST_F(BreakpointTableTest, AMarkInAnotherFileRecordsNothingAndSwitchesTheFile)
{
    QnString other("other.c");
    beginSourceSpans(mainC_, 1, 1, root(0x100));
    EXPECT_EQ(markStatementSpan(other, 4, 2, root(0x110)), nullptr);
    const QBrkptInfo* span = markStatementSpan(other, 6, 2, root(0x120));
    ASSERT_NE(span, nullptr);
    EXPECT_TRUE(span->file == other);
    EXPECT_EQ(span->statementLine, 4);
    EXPECT_EQ(span->address.offset, 0x110);
    EXPECT_EQ(gBrkptTable.bySource().size(), 1u);

    closeStatementSpan(8, 1, root(0x130));
    EXPECT_TRUE(gBrkptTable.newest()->file == other);
}

// The compiler records a library's statements under its whole path in
// upper case; the editor names the file as it was opened or saved. Every
// spelling of the one file finds its statements, beside another file whose
// name sorts between the spellings.
TEST_F(BreakpointTableTest, EverySpellingOfTheFileFindsItsStatements)
{
    const QnString recorded("C:\\WORK\\PROJ\\MYLIB.LIB");
    const QnString between("C:\\WORK\\PROJ\\MYLIB.LIC");
    beginSourceSpans(between, 1, 1, root(0x100));
    markStatementSpan(between, 2, 1, root(0x104));
    beginSourceSpans(recorded, 10, 5, root(0x200));
    markStatementSpan(recorded, 11, 5, root(0x204));
    closeStatementSpan(12, 1, root(0x208));
    const char* spellings[] = {"C:\\WORK\\PROJ\\MYLIB.LIB", "C:\\Work\\Proj\\MyLib.lib",
                               "c:\\work\\proj\\mylib.lib", "C:/work/Proj/MYLIB.LIB"};
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(lookupAddressBySource(QnString(spelling), 10, 5).offset, 0x200);
        EXPECT_EQ(lookupAddressBySource(QnString(spelling), 11, 7).offset, 0x204);
    }
    EXPECT_EQ(lookupAddressBySource(QnString("c:\\work\\proj\\mylib.lic"), 1, 1).offset, 0x100);
    EXPECT_EQ(addr24Value(lookupAddressBySource(QnString("c:\\work\\mylib.lib"), 10, 5)), 0u);
}

TEST_F(BreakpointTableTest, TwoMarksAtOnePositionLeaveBothLookupsWorking)
{
    beginSourceSpans(mainC_, 7, 1, root(0x500));
    markStatementSpan(mainC_, 8, 4, root(0x504));
    markStatementSpan(mainC_, 8, 10, root(0x508));
    markStatementSpan(mainC_, 8, 10, root(0x50C));   // gives the inverted span [8,10..8,9]
    markStatementSpan(mainC_, 9, 1, root(0x510));
    closeStatementSpan(9, 5, root(0x520));

    const auto spans = spansInSourceOrder();
    ASSERT_EQ(spans.size(), 5u);
    expectSpan(spans[0], {7, 1, 8, 0, 7, 1, 0x500});
    expectSpan(spans[1], {8, 1, 8, 9, 8, 4, 0x504});
    expectSpan(spans[2], {8, 10, 8, 9, 8, 10, 0x508});
    expectSpan(spans[3], {8, 10, 9, 0, 8, 10, 0x50C});
    expectSpan(spans[4], {9, 1, 10, 5, 9, 1, 0x510});

    EXPECT_EQ(lookupAddressBySource(mainC_, 8, 10).offset, 0x50C);
    EXPECT_EQ(lookupAddressBySource(mainC_, 8, 5).offset, 0x504);
    uint16_t line = 0;
    uint8_t column = 0;
    QnString file;
    EXPECT_EQ(lookupSourceByAddress(root(0x508), line, column, file), 1);
    EXPECT_EQ(line, 8);
    EXPECT_EQ(column, 10);
    EXPECT_EQ(lookupSourceByAddress(root(0x50C), line, column, file), 1);
    EXPECT_EQ(column, 10);
    EXPECT_NE(dumpText().find("main.c([8,10],[8,9]@[8,10])->**: 508\r\n"), std::string::npos);
}

TEST_F(BreakpointTableTest, OverlappingSpansKeepAStrictOrderAndTheFirstContainingAnswers)
{
    // Spans recorded out of order and overlapping, as separate sources give.
    beginSourceSpans(mainC_, 20, 1, root(0x700));
    markStatementSpan(mainC_, 30, 1, root(0x704));      // [20,1..30,0]
    beginSourceSpans(mainC_, 25, 1, root(0x800));
    markStatementSpan(mainC_, 26, 1, root(0x804));      // [25,1..26,0]
    beginSourceSpans(mainC_, 10, 1, root(0x900));
    markStatementSpan(mainC_, 40, 1, root(0x904));      // [10,1..40,0]

    const auto spans = spansInSourceOrder();
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0]->startLine, 10);
    EXPECT_EQ(spans[1]->startLine, 20);
    EXPECT_EQ(spans[2]->startLine, 25);
    EXPECT_EQ(lookupAddressBySource(mainC_, 25, 5).offset, 0x900);
    EXPECT_EQ(lookupAddressBySource(mainC_, 35, 5).offset, 0x900);
}

// At program end the table lets go of every handle it holds while the
// string pools still exist: a pool-made handle left to a static destructor
// was freed into a pool already gone and damaged the heap at every exit
// after a compile.
TEST_F(BreakpointTableTest, ReleaseLetsGoOfEveryPoolBlockBeforeTheStringsGo)
{
    releaseBreakpointTable();
    const size_t before = MemLiveBlockCount();
    clearBreakpointTable();
    markStatementSpan(mainC_, 13, 3, root(0x1A30));
    markStatementSpan(mainC_, 14, 3, root(0x1A38));
    EXPECT_GT(MemLiveBlockCount(), before);
    releaseBreakpointTable();
    EXPECT_EQ(MemLiveBlockCount(), before);
    EXPECT_EQ(lookupAddressBySource(mainC_, 13, 3).offset, 0);
}

}  // namespace
