// The label fixups: uses before and after definitions, the patch of every
// flag, the two scopes and their end reports, the pending global list, watch
// compiles and the opcode capture.
#include "tests/compcore/codegen/emit_fixture.h"

#include "compcore/base/addr_directory.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/input/line_supplier.h"
#include "compcore/tables/cc_stab.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// Each test starts with empty label tables and root code at 00:4000. A test puts placeholder bytes
// into root code, records a use of them with referenceLabel, defines the label and reads the bytes
// back to see the patch. Scope numbers passed to reportUndefinedLabels are 1 for local labels, 2
// for global ones, 3 for both, and 7 for both without a report. The tables, mode flags and code
// caches are globals, so set-up and tear-down put them back around each test.
class LabelFixupTest : public EmitTest {
protected:
    void SetUp() override
    {
        EmitTest::SetUp();
        if (!gStringTable)
            initQnStrings();
        initFixupTables();
        // Scope 7 empties both label tables without a message or a throw, so labels left by an
        // earlier test can't turn up as second definitions or undefined names here.
        reportUndefinedLabels(7);
        // With gFixupsEnabled at 0 or gMeasureOnly at 1, referenceLabel records nothing, and the
        // tests below would find no use to patch.
        gFixupsEnabled = 1;
        gMeasureOnly = 0;
        gNoBouncers = 0;
        run({"#rcodorg rc 0 0x4000 0x1000 apply"});
    }

    void TearDown() override
    {
        // This may run while gWatchCompileMode is still 1: scope 7 doesn't throw even in a watch
        // compile.
        reportUndefinedLabels(7);
        gNoBouncers = 0;
        gWatchCompileMode = 0;
        gRootStubDirectory.clear();
        // Only the test that declares global symbols allocates these areas, so the others must not
        // try to free them.
        if (symbolAreasAllocated())
            freeSymbolAreas();
        EmitTest::TearDown();
    }

    // Puts bytes into root code; answers the address of the first.
    static ADDR24 put(const Bytes& bytes)
    {
        // The address is read before the bytes go out, because putBytes moves the current address
        // on. The first put of a test returns 00:4000.
        const ADDR24 start = rootCode().current();
        rootCode().putBytes(bytes.data(), static_cast<int>(bytes.size()));
        return start;
    }

    static Bytes bytesAt(ADDR24 address, int count)
    {
        Bytes bytes;
        // Reads go through the root code cache byte by byte, so a patch is seen without flushing
        // the cache first.
        for (int i = 0; i < count; ++i)
            bytes.push_back(rootCode().readByteAt(addr24Add(address, i)));
        return bytes;
    }

    // Answers null when the global table has no record of the name. A record outlives its uses:
    // after a definition it stays with a use count of 0.
    static QnFixupRec* globalRecord(const char* name) { return gGlobalLabels->contains(QnString(name)); }

    // Names come in list order, head first, which is newest first. The tests compare the whole
    // order, not just membership.
    static Strings pendingNames()
    {
        Strings names;
        for (auto* node = gPendingGlobalLabels.head(); node; node = node->next)
            names.push_back(node->item->key().text());
        return names;
    }
};

TEST_F(LabelFixupTest, AUseBeforeTheDefinitionIsPatchedAndOneAfterItIsAnsweredAtOnce)
{
    // The jump's opcode is at 00:4000, so the operand to patch starts at 00:4001.
    const ADDR24 operand = addr24Add(put({0xC3, 0, 0}), 1);
    LabelReference use = referenceLabel("far", operand, kFixupGlobal, 2, 0, nullptr);
    EXPECT_FALSE(use.defined);
    EXPECT_EQ(show(use.address), "00:0000");
    EXPECT_FALSE(referenceLabel("far", operand, kFixupGlobal | kFixupResolveOnly, 0, 0, nullptr).defined);
    ASSERT_NE(globalRecord("far"), nullptr);
    EXPECT_EQ(globalRecord("far")->count(), 1);   // the resolve-only use recorded nothing

    // The use carries an addend of 2, so 0x4123 + 2 = 0x4125 is written, low byte first: 25 41.
    defineLabel("far", at(0, 0x4123), kFixupGlobal);
    EXPECT_EQ(bytesAt(operand, 2), (Bytes{0x25, 0x41}));
    EXPECT_EQ(gResolvingLabels, 0);

    // With the address known, the caller gets it back directly and nothing is queued, so the use
    // count stays at 0.
    use = referenceLabel("far", operand, kFixupGlobal, 0, 0, nullptr);
    EXPECT_TRUE(use.defined);
    EXPECT_EQ(show(use.address), "00:4123");
    EXPECT_EQ(globalRecord("far")->count(), 0);
    EXPECT_TRUE(messages().empty());
}

// One row per patch rule: the bytes at the patch address after the label is
// defined (placeholders 0xEE), or the message that refuses the patch. The
// relative rows give the label's distance from the byte after the
// displacement, which is the second placeholder.
struct PatchRow {
    uint32_t flags;
    uint16_t addend;
    ADDR24 label;
    int16_t distance;   // relative rows only
    Bytes expected;
    unsigned message;   // 0: none
};

// Every row queues one use on three fresh placeholder bytes and then defines its label. Checking
// all three bytes shows both what was written and that the patch touched nothing beyond its own
// width.
TEST_F(LabelFixupTest, EachFlagPatchesItsOwnWay)
{
    const ADDR24 stub = at(0, 0x1000);
    // Rows that use this stub show which flags follow it to the function body at 13:e200 instead
    // of using the stub's own address.
    gRootStubDirectory.add(stub, at(0x13, 0xE200));
    // The byte rows sit on their limits. An absolute byte takes 0xF0 + 0x0F = 0xFF but refuses
    // 0xF0 + 0x10 = 0x100. A page byte keeps the low byte of the sum, 0x13 + 0x0102 = 0x0115
    // giving 15, while a page word keeps both, 0x13 + 0x0100 = 0x0113 giving 13 01. A use with its
    // page is the offset, low byte first, then the page. A refused patch leaves the placeholders
    // alone.
    const PatchRow rows[] = {
        {kFixupRelative8, 0, gNullAddress, 127, {0xEE, 0x7F, 0xEE}, 0},
        {kFixupRelative8, 0, gNullAddress, 128, {0xEE, 0xEE, 0xEE}, 771},
        {kFixupRelative8, 0, gNullAddress, -128, {0xEE, 0x80, 0xEE}, 0},
        {kFixupRelative8, 0, gNullAddress, -129, {0xEE, 0xEE, 0xEE}, 771},
        {kFixupAbsolute8, 0x0F, at(0, 0x00F0), 0, {0xFF, 0xEE, 0xEE}, 0},
        {kFixupAbsolute8, 0x10, at(0, 0x00F0), 0, {0xEE, 0xEE, 0xEE}, 2052},
        {kFixupPageByte, 0x0102, at(0x13, 0xE100), 0, {0x15, 0xEE, 0xEE}, 0},
        {kFixupPageByte, 0, stub, 0, {0x13, 0xEE, 0xEE}, 0},
        {kFixupPageWord, 0x0100, at(0x13, 0xE100), 0, {0x13, 0x01, 0xEE}, 0},
        {kFixupWithPage, 0, at(0x13, 0xE123), 0, {0x23, 0xE1, 0x13}, 0},
        {kFixupWithPage, 0, at(0, 0x1234), 0, {0x34, 0x12, 0x00}, 0},
        {kFixupWithPage, 0, stub, 0, {0x00, 0xE2, 0x13}, 0},
        {kFixupRootStub, 1, stub, 0, {0x01, 0xE2, 0xEE}, 0},
        {kFixupRootOnly, 0, at(0x13, 0xE100), 0, {0xEE, 0xEE, 0xEE}, 460},
        {kFixupRootOnly, 0, at(0, 0x5678), 0, {0x78, 0x56, 0xEE}, 0},
        {kFixupNoPatch, 0, at(0, 0x5678), 0, {0xEE, 0xEE, 0xEE}, 0},
        {0, 1, at(0, 0x4123), 0, {0x24, 0x41, 0xEE}, 0},
    };
    int index = 0;
    for (const PatchRow& row : rows) {
        // The trace takes the index before it is raised below, so a failure names the same number
        // as the row's label.
        SCOPED_TRACE(index);
        clearErrorList();
        const ADDR24 start = put({0xEE, 0xEE, 0xEE});
        const bool relative = row.flags == kFixupRelative8;
        const ADDR24 patch = relative ? addr24Add(start, 1) : start;
        // A displacement counts from the byte after it. In the first row start is 00:4000, the
        // displacement is at 00:4001 and the label at 0x4000 + 2 + 127 = 0x4081, which is 0x7F
        // past 0x4002.
        const ADDR24 label = relative ? addr24Add(start, 2 + row.distance) : row.label;
        // A name of its own keeps each row from being reported as a second definition of the
        // previous row's label.
        const std::string name = "label" + std::to_string(index++);
        EXPECT_FALSE(referenceLabel(name.c_str(), patch, row.flags | kFixupGlobal, row.addend, 0, nullptr).defined);
        defineLabel(name.c_str(), label, kFixupGlobal);
        EXPECT_EQ(bytesAt(start, 3), row.expected);
        EXPECT_EQ(messages(), row.message ? Strings{numbered(row.message, name.c_str())} : Strings{});
    }
}

// The page given with the call wins over the label's: the label is on page 13, yet the third byte
// written is 21. The warning is raised only when the label is defined, so the line and file have
// to come from the recorded call.
TEST_F(LabelFixupTest, AnExplicitPageLongCallToTheWindowWarnsAtItsLineAndUsesThatPage)
{
    const ADDR24 operand = put({0, 0, 0});
    LcallFixup lcall;
    lcall.sourceLine = 12;
    lcall.fileName = "APP.C";
    lcall.page = 0x21;
    referenceLabel("paged", operand, kFixupGlobal | kFixupWithPage, 0, 0, &lcall);
    defineLabel("paged", at(0x13, 0xE100), kFixupGlobal);
    EXPECT_EQ(bytesAt(operand, 3), (Bytes{0x00, 0xE1, 0x21}));
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, kSeriousWarningKind);
    EXPECT_EQ(entries[0].line, 12);
    EXPECT_EQ(entries[0].column, 1);
    EXPECT_NE(entries[0].text.find("APP.C"), std::string::npos) << entries[0].text;
    EXPECT_NE(entries[0].text.find(numbered(547)), std::string::npos) << entries[0].text;
    // The warning borrows the error file name to show APP.C; it must be back afterwards, or later
    // messages would carry the wrong file.
    EXPECT_STREQ(getErrorFileName(), "ERROR");
}

TEST_F(LabelFixupTest, ASecondDefinitionIsReportedAndTheFirstStays)
{
    defineLabel("twice", at(0, 0x4100), kFixupGlobal);
    defineLabel("twice", at(0, 0x4200), kFixupGlobal);
    defineLabel("here", at(0, 0x4300), kFixupLocal);
    defineLabel("here", at(0, 0x4400), kFixupLocal);
    EXPECT_EQ(messages(), (Strings{numbered(787, "twice"), numbered(786, "here")}));
    for (const Listed& entry : listed())
        EXPECT_EQ(entry.line * 1000 + entry.column, 1001);
    EXPECT_EQ(show(referenceLabel("twice", gNullAddress, kFixupGlobal, 0, 0, nullptr).address), "00:4100");
    EXPECT_EQ(show(referenceLabel("here", gNullAddress, kFixupLocal, 0, 0, nullptr).address), "00:4300");
}

TEST_F(LabelFixupTest, WithNoBouncersARedefinableLabelRepatchesTheUsesQueuedSinceItsLastDefinition)
{
    gNoBouncers = 1;
    const uint32_t flags = kFixupGlobal | kFixupRedefinable;
    const ADDR24 first = put({0xEE, 0xEE});
    referenceLabel("bouncer", first, flags, 0, 0, nullptr);
    defineLabel("bouncer", at(0, 0x4100), flags);
    EXPECT_EQ(bytesAt(first, 2), (Bytes{0x00, 0x41}));

    const ADDR24 second = put({0xEE, 0xEE});
    // The label already has an address, but a redefinable one under gNoBouncers isn't answered
    // with it: the use is queued for the next definition.
    EXPECT_FALSE(referenceLabel("bouncer", second, flags, 0, 0, nullptr).defined);
    EXPECT_EQ(bytesAt(second, 2), (Bytes{0xEE, 0xEE}));
    // Only the second use is still waiting, so it alone gets 00 42. The first was used up by the
    // earlier definition and keeps 00 41. No second-definition message appears, unlike for an
    // ordinary label.
    defineLabel("bouncer", at(0, 0x4200), flags);
    EXPECT_EQ(bytesAt(second, 2), (Bytes{0x00, 0x42}));
    EXPECT_EQ(bytesAt(first, 2), (Bytes{0x00, 0x41}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(LabelFixupTest, AGlobalSymbolOfTheLabelPlacesItsReportAndServesNoBouncers)
{
    allocSymbolAreas(100);
    clearGlobalSymbols();
    placeLocalTableAtStart();
    const auto declare = [](const char* name, ADDR24 address) {
        // The line, column and file set on the symbol are what the undefined-label report at the
        // end of this test has to show.
        symbol* entry = defineSymbol(name, 3, 2, 0, kKindGlobal, nullptr, 0);
        entry->line = 9;
        entry->column = 5;
        entry->file = "LIB.C";
        entry->address = address;
    };
    declare("fn", at(0x13, 0xE100));
    lookupSymbol("fn", 0, gGlobalSymbols)->stubAddress = at(0, 0x2345);
    declare("nostub", at(0x13, 0xE200));
    declare("missing", gNullAddress);

    // With "No Bouncers" a word holding an xmem function's address holds its
    // root stub (a word names no page); one with its page keeps the body.
    gNoBouncers = 1;
    const ADDR24 operand = put({0xEE, 0xEE});
    referenceLabel("fn", operand, kFixupGlobal, 0, 0, nullptr);
    const ADDR24 withPage = put({0xEE, 0xEE, 0xEE});
    referenceLabel("fn", withPage, kFixupGlobal | kFixupWithPage, 0, 0, nullptr);
    // One definition patches the two waiting uses differently: the plain word gets the stub 0x2345
    // as 45 23, the three-byte use gets the body 13:e100 as 00 E1 13.
    defineLabel("fn", at(0x13, 0xE100), kFixupGlobal);
    EXPECT_EQ(bytesAt(operand, 2), (Bytes{0x45, 0x23}));
    EXPECT_EQ(bytesAt(withPage, 3), (Bytes{0x00, 0xE1, 0x13}));
    const ADDR24 plain = put({0xEE, 0xEE});
    referenceLabel("nostub", plain, kFixupGlobal, 0, 0, nullptr);
    // No stub address was set for this symbol, so the word falls back to the body's offset,
    // 0xE200.
    defineLabel("nostub", at(0x13, 0xE200), kFixupGlobal);
    EXPECT_EQ(bytesAt(plain, 2), (Bytes{0x00, 0xE2}));

    referenceLabel("missing", gNullAddress, kFixupGlobal | kFixupNoPatch, 0, 0, nullptr);
    reportUndefinedLabels(2);
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].line * 1000 + entries[0].column, 9005);
    EXPECT_EQ(entries[0].text, "LIB.C: ERROR: " + numbered(785, "missing"));
    EXPECT_STREQ(getErrorFileName(), "ERROR");
}

// A use flagged both local and global waits in the local scope first, because a local definition
// could still come. Ending that scope with 1 either patches it from a global label already defined
// or hands it on to the global pending list.
TEST_F(LabelFixupTest, ALocalUseThatMayBeGlobalMovesToTheGlobalScopeAtItsEnd)
{
    const ADDR24 later = put({0xEE, 0xEE});
    const ADDR24 atOnce = put({0xEE, 0xEE});
    referenceLabel("shared", later, kFixupLocal | kFixupGlobal, 0, 0, nullptr);
    referenceLabel("origin", atOnce, kFixupLocal | kFixupGlobal, 0, 0, nullptr);
    // A global label at 00:0000 is defined like any other; the local use
    // waits for the end of its scope.
    defineLabel("origin", gNullAddress, kFixupGlobal);
    EXPECT_EQ(bytesAt(atOnce, 2), (Bytes{0xEE, 0xEE}));
    // The address 00:0000 is also what an undefined label answers, so only the defined flag tells
    // the two apart.
    EXPECT_TRUE(referenceLabel("origin", gNullAddress, kFixupGlobal, 0, 0, nullptr).defined);

    // This settles both uses without a message: "origin" is patched with its address 0, and
    // "shared" goes on to wait as a global label.
    reportUndefinedLabels(1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(bytesAt(atOnce, 2), (Bytes{0x00, 0x00}));
    EXPECT_EQ(pendingNames(), Strings{"shared"});
    defineLabel("shared", at(0, 0x4567), kFixupGlobal);
    EXPECT_EQ(bytesAt(later, 2), (Bytes{0x67, 0x45}));
}

TEST_F(LabelFixupTest, AnUndefinedLocalLabelIsReportedOnceAtTheStartOfTheFile)
{
    // Two uses are purely local and the third may be global. The first two share a single 784, and
    // the third is handed on to the global scope.
    referenceLabel("nowhere", put({0, 0}), kFixupLocal, 0, 0, nullptr);
    referenceLabel("nowhere", put({0, 0}), kFixupLocal, 0, 0, nullptr);
    referenceLabel("nowhere", put({0, 0}), kFixupLocal | kFixupGlobal, 0, 0, nullptr);
    setText("    x");
    gSourceCursor += 4;
    reportUndefinedLabels(1);
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(messageOf(entries[0]), numbered(784, "nowhere"));
    EXPECT_EQ(entries[0].line * 1000 + entries[0].column, 1001);
    EXPECT_EQ(gLocalLabels->entryCount(), 0);

    // Its use that may be global waits on: 785 at the end of the compile.
    clearErrorList();
    reportUndefinedLabels(2);
    EXPECT_EQ(messages(), Strings{numbered(785, "nowhere")});
    EXPECT_EQ(gGlobalLabels->entryCount(), 0);
}

TEST_F(LabelFixupTest, ThePendingGlobalListIsNewestFirstPrunedAndNeverFilledInAWatchCompile)
{
    // The checks below compare the entire list, so names left from before would upset them.
    clearPendingLibraryNames();
    for (const char* name : {"a", "b", "c"})
        referenceLabel(name, gNullAddress, kFixupGlobal | kFixupNoPatch, 0, 0, nullptr);
    referenceLabel("b", gNullAddress, kFixupGlobal | kFixupNoPatch, 0, 0, nullptr);   // listed once
    referenceLabel("local", gNullAddress, kFixupLocal | kFixupNoPatch, 0, 0, nullptr);
    defineLabel("defined_first", at(0, 0x4000), kFixupGlobal);
    EXPECT_EQ(pendingNames(), (Strings{"c", "b", "a"}));
    // The count follows the listed names, not the uses: four uses of a, b and c make three
    // entries.
    EXPECT_EQ(gPendingReferenceCount, 3);

    defineLabel("b", at(0, 0x4000), kFixupGlobal);
    // Defining a listed label leaves it on the list; it goes only when the list is pruned. Code
    // that walks the list must expect names that are already defined.
    EXPECT_EQ(pendingNames(), (Strings{"c", "b", "a"}));
    pruneGlobalFixupList();
    EXPECT_EQ(pendingNames(), (Strings{"c", "a"}));
    // Unlike defineLabel, this takes the name off the list at once, without a prune, and removes
    // its record from the table as well.
    defineAndDropLabel("c", at(0, 0x4000), kFixupGlobal);
    EXPECT_EQ(pendingNames(), Strings{"a"});
    EXPECT_EQ(globalRecord("c"), nullptr);

    gWatchCompileMode = 1;
    referenceLabel("watched", gNullAddress, kFixupGlobal | kFixupNoPatch, 0, 0, nullptr);
    EXPECT_EQ(pendingNames(), Strings{"a"});
    // A watch compile skips only the list; the use itself is still recorded in the table.
    EXPECT_NE(globalRecord("watched"), nullptr);

    // Measuring or a clause compiled for its size records nothing.
    gWatchCompileMode = 0;
    gMeasureOnly = 1;
    referenceLabel("measured", gNullAddress, kFixupGlobal, 0, 0, nullptr);
    gMeasureOnly = 0;
    gFixupsEnabled = 0;
    referenceLabel("sized", gNullAddress, kFixupGlobal, 0, 0, nullptr);
    gFixupsEnabled = 1;
    EXPECT_EQ(globalRecord("measured"), nullptr);
    EXPECT_EQ(globalRecord("sized"), nullptr);
}

TEST_F(LabelFixupTest, AWatchCompileThrowsTheLastUndefinedLabelAndScopeSevenIsSilent)
{
    gWatchCompileMode = 1;
    referenceLabel("first", gNullAddress, kFixupLocal, 0, 0, nullptr);
    referenceLabel("second", gNullAddress, kFixupGlobal, 0, 0, nullptr);
    // Reaching the next line shows that scope 7 doesn't throw, though both labels are undefined
    // and a watch compile is on.
    reportUndefinedLabels(7);
    EXPECT_EQ(gGlobalLabels->entryCount(), 0);

    referenceLabel("first", gNullAddress, kFixupLocal, 0, 0, nullptr);
    referenceLabel("second", gNullAddress, kFixupGlobal, 0, 0, nullptr);
    try {
        // Both scopes end here and a single throw covers them. The global label "second" is the
        // one named, so it replaces the message of the local one.
        reportUndefinedLabels(3);
        ADD_FAILURE() << "no xWatch";
    } catch (const xWatch& watch) {
        EXPECT_EQ(std::string(watch.text()), numbered(531, "second"));
    }
    // Both tables are emptied even though the call leaves by an exception, so the next compile
    // starts without these labels.
    EXPECT_EQ(gLocalLabels->entryCount() + gGlobalLabels->entryCount(), 0);

    // A name too long for the message is cut, never written past it.
    const std::string longName(300, 'n');
    referenceLabel(longName.c_str(), gNullAddress, kFixupGlobal, 0, 0, nullptr);
    EXPECT_THROW(reportUndefinedLabels(2), xWatch);
    // One byte of the buffer is kept for the terminating zero, hence the size less 1.
    EXPECT_EQ(std::string(gWatchLabelMessage), numbered(531, longName.c_str()).substr(0, kWatchLabelMessageSize - 1));

    gWatchCompileMode = 0;
    referenceLabel("quiet", gNullAddress, kFixupGlobal, 0, 0, nullptr);
    referenceLabel("quiet", gNullAddress, kFixupLocal, 0, 0, nullptr);
    reportUndefinedLabels(7);
    EXPECT_TRUE(listed().empty());
}

TEST_F(LabelFixupTest, ACapturedOpcodeIsTheByteEmittedJustBeforeTheOperand)
{
    const ADDR24 opcode = rootCode().current();
    // The use is recorded before its instruction is emitted. Its operand is to be at opcode + 1,
    // so the capture waits for the byte at the address just before.
    referenceLabel("target", addr24Add(opcode, 1), kFixupGlobal | kFixupCaptureOpcode, 0, 0, nullptr);
    ASSERT_NE(gPendingOpcodeSlot, nullptr);
    EXPECT_EQ(show(gPendingOpcodeAddress), show(opcode));
    // The first byte, C3, lands at the awaited address and is stored in the use; the slot is then
    // cleared so that the two operand bytes can't overwrite it.
    put({0xC3, 0, 0});
    EXPECT_EQ(gPendingOpcodeSlot, nullptr);
    EXPECT_EQ(globalRecord("target")->peek()->opcode, 0xC3);
    // A root target: the jump's operand is written.
    defineLabel("target", at(0, 0x4321), kFixupGlobal);
    EXPECT_EQ(bytesAt(opcode, 3), (Bytes{0xC3, 0x21, 0x43}));

    // A later use without the flag, a new compile's set-up and the end of
    // the waiting use each drop the capture.
    const uint32_t waiting = kFixupGlobal | kFixupCaptureOpcode | kFixupNoPatch;
    referenceLabel("x", gNullAddress, waiting, 0, 0, nullptr);
    referenceLabel("y", gNullAddress, kFixupGlobal | kFixupNoPatch, 0, 0, nullptr);
    EXPECT_EQ(gPendingOpcodeSlot, nullptr);
    referenceLabel("x", gNullAddress, waiting, 0, 0, nullptr);
    initFixupTables();
    EXPECT_EQ(gPendingOpcodeSlot, nullptr);
    referenceLabel("x", gNullAddress, waiting, 0, 0, nullptr);
    // Defining the label finishes the use that was waiting for its opcode. If the slot stayed set,
    // a later byte could be stored for a use that is gone.
    defineLabel("x", at(0, 0x4000), kFixupGlobal);
    EXPECT_EQ(gPendingOpcodeSlot, nullptr);
}

// A region of 0x100 bytes from 0x6000 has its last byte at 0x6000 + 0x100 - 1 = 0x60FF, so 0x6100
// is already outside. The page has to match too: 01:6000 has the right offset but isn't in it.
TEST_F(LabelFixupTest, TheRootConstantsRegionIncludesBothEnds)
{
    EXPECT_FALSE(isInRootConstantsRegion(at(0, 0)));
    run({"#rconorg rk 0 0x6000 0x100 apply"});
    EXPECT_FALSE(isInRootConstantsRegion(at(0, 0x5FFF)));
    EXPECT_TRUE(isInRootConstantsRegion(at(0, 0x6000)));
    EXPECT_TRUE(isInRootConstantsRegion(at(0, 0x60FF)));
    EXPECT_FALSE(isInRootConstantsRegion(at(0, 0x6100)));
    EXPECT_FALSE(isInRootConstantsRegion(at(1, 0x6000)));
}

}  // namespace
