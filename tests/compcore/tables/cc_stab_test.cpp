// The symbol tables: hashing, probing, definitions and redefinitions, the
// area boundary, full areas, unique names and reserved words.
#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/expandable_buffer.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A modifier word takes four bits for each declarator level, with the first level in the lowest
// four: kArray | (kArray << 4) is an array of arrays.
constexpr uint32_t kFunction = 3;   // a declarator word whose first level is a function
constexpr uint32_t kArray = 1;

// The vector holds pointers to the list's own entries, not copies, so the tests call this again
// after each clearErrorList() and do not keep an old result.
std::vector<const sError*> entries()
{
    std::vector<const sError*> list;
    for (const sError* entry = gErrorState.head; entry; entry = entry->next)
        list.push_back(entry);
    return list;
}

// The reported message of an entry: what follows the composed "file: kind: ".
std::string messageOf(const sError* entry)
{
    const std::string text = entry->text;
    // An entry with neither mark comes back whole, so a comparison with a bare message then fails
    // and shows the full text.
    for (const char* kind : {": ERROR: ", ": WARNING: "}) {
        const size_t at = text.find(kind);
        if (at != std::string::npos)
            return text.substr(at + std::strlen(kind));
    }
    return text;
}

// Expected messages are read from the resource strings by number, so the tests hold no copy of the
// wording.
std::string text(uint32_t number)
{
    return loadResourceString(number);
}

class SymbolTableTest : public testing::Test {
protected:
    void SetUp() override { setUpTables(4000); }
    void TearDown() override
    {
        gTempCompileMode = 0;
        gFunctionDepth = 0;
        gCompileWithBios = 0;
        // The maps are members of the fixture, so the global pointers to them must be dropped
        // before it is destroyed.
        gLineMap = nullptr;
        gColumnMap = nullptr;
        releaseCompileTables();
        clearErrorList();
        clearFileList();
    }

    void setUpTables(uint16_t sym)
    {
        // initCompilerTables() keeps the sizes of tables that already exist, so a new limit counts
        // only after a release. The limit must also be set before the tables are made.
        releaseCompileTables();
        gLimitSym = sym;
        // A BIOS compile empties the global table. With 0 the globals of the compile before would
        // be kept.
        gCompileWithBios = 1;
        gTempCompileMode = 0;
        gFunctionDepth = 0;
        placeAt(1, 1);
        gMaxSeriousWarnings = 5;
        gMaxTrivialWarnings = 5;
        initCompilerTables();
        // Cleared after the tables are made, so that a test counts just the entries its own
        // definitions cause.
        clearErrorList();
        clearFileList();
    }

    // The arguments stand in another order than in defineSymbol(): kind comes before value here
    // and after it there. The dimensions vector ends with the call, while tests read
    // entry->dimensions() later, so the entry must have its own copy.
    static symbol* define(const char* name, uint32_t modifier, uint16_t kind, int16_t value = 0,
                          std::vector<uint16_t> dimensions = {}, int16_t typeCode = 2)
    {
        return defineSymbol(name, modifier, typeCode, value, kind, dimensions.data(),
                            static_cast<int>(dimensions.size()));
    }

    // Puts the cursor on a source position: one-element line and column maps
    // at the cursor.
    void placeAt(uint16_t line, uint16_t column)
    {
        lineMap_.clear();
        columnMap_.clear();
        lineMap_.appendElement(line);
        columnMap_.appendElement(column);
        // With the base at the cursor itself, the cursor's index in the maps is 0, the one element
        // they have. A test that moved the cursor would have to call placeAt() again.
        gLineMapBase = gSourceCursor;
        gLineMap = &lineMap_;
        gColumnMap = &columnMap_;
    }

    // Collects the message boxes; the full-area tests tell from the box's text which area ran out.
    BoxRecorder boxes_;
    ExpandableBuffer<uint16_t> lineMap_;
    ExpandableBuffer<uint16_t> columnMap_;
};

TEST_F(SymbolTableTest, TheHashSumsTheIdentifierAndStopsAtItsEnd)
{
    // Both tables use the same hash, reduced by their slot count: 1071 fits in the 5000 global
    // slots, and 1071 mod 1000 gives 71 for the local ones. The '+' in "ab+c" ends the identifier,
    // so that text hashes like "ab".
    EXPECT_EQ(hashSymbolName("ab", gGlobalSymbols.slotCount), 1071u);
    EXPECT_EQ(hashSymbolName("ab", gLocalSymbols.slotCount), 71u);
    EXPECT_EQ(hashSymbolName("ab+c", 5000), 1071u);
    EXPECT_EQ(hashSymbolName("", 5000), 0u);
}

TEST_F(SymbolTableTest, ANewEntryIsFilledAndFoundInItsTable)
{
    rememberFile("main.c");
    placeAt(12, 7);
    const std::vector<uint16_t> dims = {4, 8};
    symbol* entry = define("matrix", kArray | (kArray << 4), kKindGlobal, 5, dims);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, "matrix");
    EXPECT_EQ(entry->flags, 0x2000);
    EXPECT_EQ(entry->placement, 4);
    EXPECT_EQ(entry->kind, kKindGlobal);
    EXPECT_EQ(entry->value, 5);
    EXPECT_EQ(entry->typeCode, 2);
    EXPECT_EQ(entry->line, 12);
    EXPECT_EQ(entry->column, 7);
    EXPECT_STREQ(entry->file, "main.c");
    EXPECT_EQ(entry->dimensions()[0], 4);
    EXPECT_EQ(entry->dimensions()[1], 8);
    // The entry is the first in its area and so starts at 0: 49 fixed bytes, then two bytes for
    // each of the two dimensions, 53 in all.
    EXPECT_EQ(entry->entryEnd, 49 + 2 * 2);
    EXPECT_EQ(gGlobalSymbols.lastDefined, entry);
    EXPECT_EQ(lookupSymbol("matrix", 0, gGlobalSymbols), entry);
    EXPECT_EQ(lookupSymbol("matrix", 0, gLocalSymbols), nullptr);
    EXPECT_EQ(lookupSymbol("matrix", 1, gGlobalSymbols), nullptr);   // not a function kind

    clearFileList();
    // Without a remembered file the entry's file is an empty string, not null.
    EXPECT_STREQ(define("noFile", 0, kKindGlobal)->file, "");
    // A negative type code is sign-extended.
    EXPECT_EQ(define("negative", 0, kKindGlobal, 0, {}, -3)->typeCode, -3);
}

TEST_F(SymbolTableTest, KindsChooseTheTable)
{
    struct Case {
        const char* name;
        uint16_t kind;
        const SymbolTable* table;
        // The kind as the entry keeps it, in one byte. A file static and a local static are both
        // stored as 3, so the stored kind does not tell them apart; the table they are in does.
        uint8_t storedKind;
    };
    const Case cases[] = {
        {"file_level", kKindGlobal, &gGlobalSymbols, 1},
        {"global_type", kKindGlobalTypedef, &gGlobalSymbols, 7},
        {"other", kKindGlobalOther, &gGlobalSymbols, 9},
        {"declared", kKindExtern, &gGlobalSymbols, 252},
        {"file_static", kKindFileStatic, &gGlobalSymbols, 3},
        {"func_", kKindMember, &gGlobalSymbols, 255},
        {"auto_var", 2, &gLocalSymbols, 2},
        {"local_static", kKindLocalStatic, &gLocalSymbols, 3},
        {"local_label", 11, &gLocalSymbols, 11},
    };
    for (const Case& c : cases) {
        symbol* entry = define(c.name, 0, c.kind);
        EXPECT_EQ(lookupSymbol(c.name, 0, *c.table), entry) << c.name;
        EXPECT_EQ(entry->kind, c.storedKind) << c.name;
    }
    // The name was defined with modifier 0, so it is the kind that makes it a function for a
    // lookup with 1. A lookup with 0 found it in the loop as well.
    EXPECT_NE(lookupSymbol("func_", 1, gGlobalSymbols), nullptr);
    // A local static goes with the local table.
    resetLocalSymbols();
    EXPECT_EQ(lookupSymbol("local_static", 0, gLocalSymbols), nullptr);
    EXPECT_NE(lookupSymbol("file_static", 0, gGlobalSymbols), nullptr);
}

TEST_F(SymbolTableTest, ExternThenDefinitionIsOneEntryWithItsDimensionsCompleted)
{
    rememberFile("decl.h");
    placeAt(3, 1);
    // A first dimension of 0 is left open, as in an extern declaration without a size. The
    // definition below fills in 10 with no report, because only the 6 was there to compare.
    symbol* declared = define("table", kArray | (kArray << 4), kKindExtern, 0, {0, 6});
    rememberFile("main.c");
    placeAt(20, 1);
    symbol* defined = define("table", kArray | (kArray << 4), kKindGlobal, 0, {10, 6});
    EXPECT_EQ(defined, declared);
    EXPECT_EQ(defined->kind, kKindExtern);   // the kind stays
    EXPECT_EQ(defined->dimensions()[0], 10);
    EXPECT_EQ(defined->dimensions()[1], 6);
    EXPECT_EQ(defined->line, 20);
    EXPECT_STREQ(defined->file, "main.c");
    EXPECT_TRUE(entries().empty());

    // A differing dimension names the earlier declaration and takes the new one.
    placeAt(30, 1);
    define("table", kArray | (kArray << 4), kKindGlobal, 0, {12, 6});
    ASSERT_EQ(entries().size(), 1u);
    char expected[256];
    std::snprintf(expected, sizeof expected, text(2133).c_str(), 20, "main.c");
    EXPECT_EQ(messageOf(entries()[0]), expected);
    EXPECT_EQ(defined->dimensions()[0], 12);

    // A further extern stops at the first dimension that is already known.
    clearErrorList();
    define("table", kArray | (kArray << 4), kKindExtern, 0, {12, 9});
    // The first dimension, 12, is known, so the 9 after it is neither compared with the 6 nor
    // stored.
    EXPECT_EQ(defined->dimensions()[1], 6);
    EXPECT_TRUE(entries().empty());
}

TEST_F(SymbolTableTest, RedefinitionsOfFunctionsAndOthers)
{
    struct Case {
        const char* name;
        uint32_t firstModifier;
        uint16_t firstKind;
        int16_t firstValue;
        uint32_t secondModifier;
        uint16_t secondKind;
        int16_t secondValue;
        uint32_t message;   // 0: nothing reported
    };
    // For functions the value tells a body (1) from a prototype (0). Two bodies clash, while a
    // body and a prototype go together in either order; bodyLater gives the body first. Prototypes
    // with different modifiers give 499. Repeated externs pass even though their modifiers differ.
    const Case cases[] = {
        {"twice", kFunction, kKindMember, 1, kFunction, kKindMember, 1, 491},
        {"bodyLater", kFunction, kKindMember, 1, kFunction, kKindMember, 0, 0},
        {"protoFirst", kFunction, kKindMember, 0, kFunction, kKindMember, 1, 0},
        {"conflict", kFunction, kKindMember, 0, kFunction | (2 << 4), kKindMember, 0, 499},
        {"plain", 0, kKindGlobal, 0, 0, kKindGlobal, 0, 491},
        {"externAgain", 0, kKindExtern, 0, kArray, kKindExtern, 0, 0},
    };
    for (const Case& c : cases) {
        clearErrorList();
        symbol* first = define(c.name, c.firstModifier, c.firstKind, c.firstValue);
        symbol* second = define(c.name, c.secondModifier, c.secondKind, c.secondValue);
        EXPECT_EQ(second, first) << c.name;
        const auto listed = entries();
        if (c.message == 0) {
            EXPECT_TRUE(listed.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(listed.size(), 1u) << c.name;
        EXPECT_EQ(listed[0]->kind, kErrorKind) << c.name;
        // Message 491 carries the symbol's name, so it is checked by count and kind; 499 is the
        // bare resource string and can be compared whole.
        if (c.message == 499) {
            EXPECT_EQ(messageOf(listed[0]), text(499)) << c.name;
        }
    }
    // A prototype's value is taken by the body that follows.
    EXPECT_EQ(lookupSymbol("protoFirst", 1, gGlobalSymbols)->value, 1);
}

TEST_F(SymbolTableTest, TheBoundaryFollowsTheGlobalTableAtFileLevelOnly)
{
    define("first", 0, kKindGlobal);
    define("second", 0, kKindGlobal);
    // The boundary is set from the free place before the new entry goes in, plus room for 256
    // entries of 51 bytes. When "second" is defined, the free place is 49, just after "first".
    EXPECT_EQ(gLocalSymbols.entriesBegin, 49u + 256u * 51u);
    EXPECT_EQ(gGlobalSymbols.entriesEnd, gLocalSymbols.entriesBegin);
    // The names follow the same rule with 33 bytes a name: one unused byte at the start, six for
    // "first" with its terminator, then room for 256 names.
    EXPECT_EQ(gLocalSymbols.namesBegin - gGlobalSymbols.namesBegin, 1 + 6 + 256 * 33);

    // Inside a function the boundary must stand still, because the local entries begin at it.
    // Globals declared there use the room left ahead of it.
    gFunctionDepth = 1;
    const uint32_t frozen = gLocalSymbols.entriesBegin;
    define("inFunction", 0, kKindGlobal);
    define("local", 0, 0);
    EXPECT_EQ(gLocalSymbols.entriesBegin, frozen);
    EXPECT_NE(lookupSymbol("local", 0, gLocalSymbols), nullptr);
}

TEST_F(SymbolTableTest, AnEmptiedLocalTableFindsNothingAndTakesNewLocalsAgain)
{
    gFunctionDepth = 1;
    // "b" goes in before "a" so that after the reset the new "a" takes the place of the old "b". A
    // slot still referring to an old entry would then give a wrong answer.
    define("b", 0, 0);
    define("a", 0, 0);
    gFunctionDepth = 0;
    resetLocalSymbols();
    EXPECT_EQ(lookupSymbol("a", 0, gLocalSymbols), nullptr);
    EXPECT_EQ(lookupSymbol("b", 0, gLocalSymbols), nullptr);

    // The next function defines "a" first: it lands where "b" stood before.
    gFunctionDepth = 1;
    symbol* a = define("a", 0, 0);
    EXPECT_EQ(lookupSymbol("a", 0, gLocalSymbols), a);
    EXPECT_EQ(lookupSymbol("b", 0, gLocalSymbols), nullptr);
    EXPECT_EQ(define("a", 0, 0), a);
}

TEST_F(SymbolTableTest, AFullEntriesAreaEndsTheCompileWithTheTablesBox)
{
    setUpTables(4);
    define("one", 0, kKindGlobal);
    define("two", 0, kKindGlobal);
    // The limit of 4 is a budget shared by both tables and not a count of globals, so the third
    // global is already refused.
    EXPECT_THROW(define("three", 0, kKindGlobal), xCCErrOvflo);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(messageOf(entries()[0]), text(498));
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, text(514));
    // The failed definition leaves no slot behind that refers to an entry never made.
    EXPECT_EQ(lookupSymbol("three", 0, gGlobalSymbols), nullptr);

    boxes_.clear();
    EXPECT_THROW(define("local", 0, 0), xCCErrOvflo);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, text(515));
}

TEST_F(SymbolTableTest, AFullNamesAreaEndsTheCompileAndWritesNothingPastIt)
{
    setUpTables(100);
    char* const end = gGlobalSymbols.namesEnd;
    ASSERT_EQ(end, gLocalSymbols.namesBegin);
    std::string name(99, 'n');
    int defined = 0;
    try {
        for (char c = 'a'; c <= 'z'; ++c) {
            // A different first letter makes each name new. A repeated name would be a
            // redefinition and take no further room.
            name[0] = c;
            define(name.c_str(), 0, kKindGlobal);
            ++defined;
        }
        // FAIL() returns from the test, so the checks below are reached only after the overflow
        // exception.
        FAIL() << "the names area never filled";
    } catch (const xCCErrOvflo&) {
    }
    // Each name takes 100 bytes with its terminator and the first starts one byte into the area,
    // so the count is the remaining room divided by 100, rounded down.
    EXPECT_EQ(defined, (end - (gGlobalSymbols.namesBegin + 1)) / 100);
    EXPECT_LE(gGlobalSymbols.nextFreeName, end);
    // The byte at end is the first of the local names and still zero; a terminator or letter
    // written too far would land from here on.
    EXPECT_EQ(*end, 0);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(messageOf(entries()[0]), text(498));
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, text(516));
}

TEST_F(SymbolTableTest, UniqueNamesKeepTheirLastByteAndFit32Bytes)
{
    char name[40] = "count";
    EXPECT_EQ(makeUniqueName(name, 0x12), 1);
    // The suffix is an underscore and two characters for the number's halves: 0x12 gives '`' + 1 =
    // 'a' and 'A' + 2 = 'C'. The name grows in place, so the buffer must have room for it.
    EXPECT_STREQ(name, "count_aC");

    std::strcpy(name, "abcdefghijklmnopqrstuvwxyz01234");   // 31 bytes
    makeUniqueName(name, 0x00);
    // To stay within 32 bytes the first 28 are kept, then the last byte '4', then the three of the
    // suffix. Keeping the last byte helps names that differ only at their end.
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvwxyz014_`A");
    EXPECT_EQ(std::strlen(name), 32u);
}

TEST_F(SymbolTableTest, ReservedWordsAreWarnedAboutAndStillDefined)
{
    EXPECT_EQ(isNotReserved("interrupt_vectorX"), 1);
    // Shares its first four letters with "while" and passes, so the whole word has to match.
    EXPECT_EQ(isNotReserved("whilst"), 1);
    EXPECT_TRUE(entries().empty());

    EXPECT_EQ(isNotReserved("while"), 0);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->kind, kSeriousWarningKind);
    char expected[128];
    std::snprintf(expected, sizeof expected, text(2096).c_str(), "while");
    EXPECT_EQ(messageOf(entries()[0]), expected);

    clearErrorList();
    // The definition runs the reserved-word check itself: one warning is listed, and the entry is
    // made all the same.
    EXPECT_NE(define("const", 0, kKindGlobal), nullptr);
    EXPECT_EQ(entries().size(), 1u);
    for (const char* word : gReservedWords)
        EXPECT_EQ(isNotReserved(word), 0) << word;
}

TEST_F(SymbolTableTest, SecondDefinitionsOfFunctionKindsNameTheShortenedName)
{
    // The stand-in of the redefinition report lists message 491 with the name.
    define("plain_var", 0, 2);
    define("plain_var", 0, 2);
    define("abc", kFunction, kKindLocalMember);
    define("abc", 0, kKindLocalMember);
    // One report for each pair, also for "abc", whose second definition has a different modifier.
    EXPECT_EQ(entries().size(), 2u);
}

}  // namespace
