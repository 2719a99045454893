// The line assembler's driver: data directives, labels and equates, the
// messages with their columns, align padding, debug assembly and the HL guard.
#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/asm/asm_names.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/driver/map_file.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"

namespace {

// Each test feeds source lines to assemble() and compares the bytes it returns, then looks at what
// the run left behind: messages, symbols, map entries, emitted lines or breakpoint spans. A call
// returns just the bytes it added, while the location counter and the message list carry on from
// one call to the next, so the order of calls within a test fixes the expected addresses. Code
// starts at 00:4000. Table tests call SetUp and TearDown around each row to return to that start.
class LineAssemblerTest : public AsmTest {};

TEST_F(LineAssemblerTest, DataLinesLabelsAndEquatesGiveTheirBytes)
{
    // Words are stored low byte first, so 0x1234 gives 34 12, and 'ab' is the word 0x6261, giving
    // 62 61. A $ separates statements on one line, and labels carry across it: in "here:: db 7 $
    // dw here" the word is 0x4000, the address of the 7. 0x1B is read as hex although it ends in a
    // B, while 101b is binary 5.
    const struct {
        Strings lines;
        Bytes bytes;
    } rows[] = {
        {{"db \"ab\", 1"}, {0x61, 0x62, 0x01}},
        {{"dw 0x1234"}, {0x34, 0x12}},
        {{"dw 0x1234, -1 $ db 0x1B, 101b, 1Bh, 'a'"}, {0x34, 0x12, 0xFF, 0xFF, 0x1B, 0x05, 0x1B, 0x61}},
        {{"dw 'ab', 4*(2+3)"}, {0x62, 0x61, 0x14, 0x00}},
        {{"here:: db 7 $ dw here"}, {0x07, 0x00, 0x40}},
        {{"v: equ 0x2345", "dw v $ db v >> 8"}, {0x45, 0x23, 0x23}},
        {{"loc: dw loc+1"}, {0x01, 0x40}},
        {{"asm db 9"}, {0x09}},
        {{"db 1 ; a comment", "dw 2 // another"}, {0x01, 0x02, 0x00}},
        {{"align 1", "align even"}, {}},
    };
    for (const auto& row : rows) {
        // The framework has already run SetUp once for the test and will run TearDown once more
        // after it, so both must stand being called twice in a row.
        SetUp();
        EXPECT_EQ(assemble(row.lines), row.bytes) << row.lines[0];
        EXPECT_EQ(messages(), Strings{}) << row.lines[0];
        TearDown();
    }
}

TEST_F(LineAssemblerTest, ADbOfAnyLengthAssemblesWhole)
{
    const std::string text(200, 'x');
    const Bytes bytes = assemble({"db \"" + text + "\", 0"});
    // This has to stop the test on a mismatch, because the lines below step back from end() and
    // call back(), which need at least one byte.
    ASSERT_EQ(bytes.size(), 201u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end() - 1), Bytes(200, 'x'));
    EXPECT_EQ(bytes.back(), 0);
}

TEST_F(LineAssemblerTest, ErrorsCarryTheirNumberAndColumn)
{
    struct Row {
        Strings lines;
        std::string message;
        int column;
    };
    // Columns count from 1 and point at the offending token: in "db a + b" column 8 is the b, in
    // "db 1 < 2" column 6 is the operator. Just the first listed entry is compared, so a row says
    // nothing about further messages.
    const Row rows[] = {
        {{"x equ 5"}, text(759), 1},
        {{"db a + b"}, text(777), 8},
        {{"db 1 < 2"}, text(2023), 6},
        {{"db @FOO"}, text(768), 4},
        {{"db 1 )"}, text(774), 6},
        {{"5"}, text(774), 1},
        {{"equ 5"}, text(774), 1},
        {{"align 0"}, "Alignment value must be positive.", 7},
        // "sizeof" reaches the C compiler, which reports what it cannot size.
        {{"db sizeof(nosuch)"}, numbered(493, "nosuch"), 1},
        {{"x:: db 0", "x:: db 0"}, numbered(491, "x"), 1},
    };
    for (const Row& row : rows) {
        SetUp();
        assemble(row.lines);
        const std::vector<Listed> entries = listed();
        ASSERT_FALSE(entries.empty()) << row.lines.back();
        EXPECT_EQ(messageOf(entries[0]), row.message) << row.lines.back();
        // A 1 in the table means the column is not compared for that row.
        if (row.column > 1) {
            EXPECT_EQ(entries[0].column, row.column) << row.lines.back();
        }
        TearDown();
    }
}

TEST_F(LineAssemblerTest, ANameWithoutColonIsStillDefined)
{
    assemble({"x equ 5"});
    EXPECT_EQ(assemble({"dw x"}), (Bytes{0x05, 0x00}));
    // The message is still the one from the first call: the list is not emptied between calls, and
    // the dw that uses x adds nothing to it.
    EXPECT_EQ(messages(), Strings{text(759)});
}

TEST_F(LineAssemblerTest, LabelsAreSymbolsAndMapFunctions)
{
    // The map entries are global, and the count of two below holds only if none are left from
    // earlier.
    clearMapEntries();
    assemble({"first:: db 0", "inner: db 0", "second:: db 0"});
    const symbol* first = lookupSymbol("first", 0, gGlobalSymbols);
    const symbol* inner = lookupSymbol("inner", 0, gLocalSymbols);
    ASSERT_TRUE(first && inner);
    EXPECT_EQ(show(first->address), "00:4000");
    EXPECT_EQ(inner->kind, 11);
    EXPECT_EQ(show(inner->address), "00:4001");
    // Global labels become map entries; the first is closed where the next
    // begins.
    ASSERT_EQ(gMapRootFunctions.size(), 2u);
    EXPECT_EQ(gMapRootFunctions[0]->name, "first");
    // first starts at 0x4000 and second at 0x4002, so the size is 2. The single-colon label inner
    // lies between them without closing the entry. second keeps size 0 because no later global
    // label has closed it.
    EXPECT_EQ(gMapRootFunctions[0]->size, 2);
    EXPECT_EQ(gMapRootFunctions[1]->name, "second");
    EXPECT_EQ(gMapRootFunctions[1]->size, 0);
    EXPECT_EQ(gMapCurrentFunction, "second");

    // A declared name that already has an address conflicts with the label.
    symbol* declared = defineSymbol("declared", 3, 2, 0, 1, nullptr, 0);
    declared->address = at(0, 0x1234);
    assemble({"declared:: db 0"});
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].find("declared conflicts with the earlier declaration of declared"), 0u);
    // The label wins over the address set by hand: three bytes were assembled before it, so it
    // lands on 0x4003 despite the error.
    EXPECT_EQ(show(declared->address), "00:4003");
}

TEST_F(LineAssemblerTest, MembersTagsAndAtSignNames)
{
    // A struct tag with one member "len" at offset 2, as the declaration
    // parser records them (the member under its unique name).
    char tagName[] = "rec";
    const int16_t tag = declareTag(0, tagName);
    ASSERT_GE(tag, 16);
    setTagSize(tag, 6);
    // The buffer is longer than the name because makeUniqueName rewrites it in place.
    char member[40] = "len";
    makeUniqueName(member, static_cast<uint16_t>(tag));
    defineSymbol(member, 0, 2, 2, 255, nullptr, 0);
    defineMacro("COUNT", "0x21");

    EXPECT_EQ(assemble({"db rec + @LENGTH, [rec] len, COUNT"}), (Bytes{6, 2, 0x21}));
    // The line above emitted three bytes from 0x4000, so @PC is 0x4003 here.
    EXPECT_EQ(assemble({"dw @PC"}), (Bytes{0x03, 0x40}));
    EXPECT_TRUE(messages().empty());
    // The page of an address, and the address itself for a logical use.
    defineAsmLabel("far", at(0x12, 0xE010), true);
    // base_addr takes the bits above the low 16, so 0x345678 gives 0x34 and far gives 0x12.
    // logical_addr keeps the low 16 bits, 0xE010, stored as 10 E0.
    EXPECT_EQ(assemble({"db base_addr far, base_addr 0x345678 $ dw logical_addr far"}), (Bytes{0x12, 0x34, 0x10, 0xE0}));
    EXPECT_TRUE(messages().empty());

    assemble({"db [nosuch] len"});
    EXPECT_EQ(messages().at(0), text(775));
}

TEST_F(LineAssemblerTest, AlignPadsWithGeneratedNops)
{
    // The padding runs up to the next fitting address and is nothing when the address already
    // fits: "align 4" at 0x4001 needs 3 nops to reach 0x4004, and "align 0x10" at 0x4005 needs 11
    // to reach 0x4010.
    const struct {
        uint16_t address;
        const char* line;
        size_t nops;
    } rows[] = {
        {0x4000, "align 4", 0}, {0x4001, "align 4", 3}, {0x4003, "align 4", 1},
        {0x4001, "align even", 1}, {0x4000, "align even", 0}, {0x4000, "align odd", 1},
        {0x4001, "align odd", 0}, {0x4005, "align 0x10", 11},
    };
    for (const auto& row : rows) {
        SetUp();
        rootCode().setAddress(at(0, row.address));
        assemble({row.line});
        EXPECT_EQ(emittedAsmLines().size(), row.nops) << row.line << " at " << row.address;
        for (const EmittedLine& line : emittedAsmLines())
            EXPECT_EQ(line.text, "nop");
        TearDown();
    }
}

TEST_F(LineAssemblerTest, DebugAssemblyPutsTheRestartBeforeInstructionsAndRecordsSpans)
{
    // The string table outlives a single test, so it is created only when none exists yet. The
    // spans need it for their file name.
    if (!gStringTable)
        initQnStrings();
    clearBreakpointTable();
    beginSourceSpans(QnString(getErrorFileName()), 1, 1, rootCode().current());
    // Data lines get no restart but a span each.
    EXPECT_EQ(assemble({"db 1", "dw 2"}, true), (Bytes{0x01, 0x02, 0x00}));
    int spans = 0;
    for (const QBrkptInfo* span = gBrkptTable.newest(); span; span = span->next)
        ++spans;
    EXPECT_EQ(spans, 2);   // the start's span and the first line's; the second is still open
    EXPECT_EQ(show(gBrkptTable.newest()->address), "00:4000");

    // Every other instruction starts with rst 28h.
    const ADDR24 start = rootCode().current();
    clearErrorList();
    assemble({"nop"}, true);
    EXPECT_EQ(bytesFrom(rootCode(), start).at(0), 0xEF);

    // Not in a generated line.
    const ADDR24 generated = rootCode().current();
    gInGeneratedLine = 1;
    assemble({"db 3"}, true);
    // The flag is global and must be cleared by hand, or later lines would still count as
    // generated.
    gInGeneratedLine = 0;
    EXPECT_EQ(bytesFrom(rootCode(), generated), Bytes{0x03});
}

TEST_F(LineAssemblerTest, TheHlGuardFiresOnceForMemoryThroughHl)
{
    const struct {
        uint8_t opcode;
        bool fires;
    } rows[] = {
        {0x7E, true}, {0x77, true}, {0x70, true}, {0x34, true}, {0x35, true}, {0x86, true},
        {0xBE, true}, {0x46, true}, {0x4E, true}, {0x00, false}, {0x78, false}, {0x3E, false},
    };
    for (const auto& row : rows) {
        // The check disarms the guard whether or not it fires, so every row has to arm it again.
        // The second call with the same opcode shows that an unarmed guard stays quiet.
        gHlGuardArmed = 1;
        EXPECT_EQ(hlGuardCheck(row.opcode), row.fires) << int(row.opcode);
        EXPECT_EQ(gHlGuardArmed, 0);
        EXPECT_FALSE(hlGuardCheck(row.opcode));
    }
}

TEST_F(LineAssemblerTest, NumericMacrosAndSymbolValues)
{
    // A body counts as a number only if nothing but blanks follows it: "12 " passes, "12x" does
    // not. D expands to another name, which is no number either.
    defineMacro("A", "0x10");
    defineMacro("B", "12 ");
    defineMacro("C", "12x");
    defineMacro("D", "E");
    int16_t value = 0;
    EXPECT_TRUE(numericMacroValue("A", value));
    EXPECT_EQ(value, 0x10);
    EXPECT_TRUE(numericMacroValue("B", value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(numericMacroValue("C", value));
    EXPECT_FALSE(numericMacroValue("D", value));
    EXPECT_FALSE(numericMacroValue("nosuch", value));

    assemble({"entry:: db 0"});
    EXPECT_EQ(show(symbolValue("entry")), "00:4000");
    // An unknown name yields address zero rather than a message.
    EXPECT_EQ(show(symbolValue("nosuch")), "00:0000");
}

}  // namespace

namespace {

// These tests run whole instructions through the same assemble() path and check their encodings,
// prefixes and patched jumps.
class EncodedLineTest : public AsmTest {};

TEST_F(EncodedLineTest, PrefixErrorsCarryTheirNumberAndColumn)
{
    const struct {
        const char* line;
        unsigned number;
        int column;
    } rows[] = {
        {"ioi nop", 542, 8}, {"ioi ioe ld a, (hl)", 540, 9}, {"halt", 759, 1}, {"ld sp', hl", 761, 6},
    };
    for (const auto& row : rows) {
        SetUp();
        assemble({row.line});
        const std::vector<Listed> entries = listed();
        ASSERT_FALSE(entries.empty()) << row.line;
        EXPECT_EQ(messageOf(entries[0]), text(row.number)) << row.line;
        TearDown();
    }
}

TEST_F(EncodedLineTest, AnIoPrefixedAccessPutsANopBeforeTheNextHlAccessOnEarlyCpus)
{
    // D3 is the ioi prefix and 7E is ld a,(hl). Only board 0x0002 gets the 00 between the two
    // accesses; 0x0003 already does without it.
    const struct {
        uint16_t cpu;
        Bytes bytes;
    } rows[] = {
        {0x0002, {0xD3, 0x7E, 0x00, 0x7E}},
        {0x0003, {0xD3, 0x7E, 0x7E}},
        {0x0100, {0xD3, 0x7E, 0x7E}},
    };
    for (const auto& row : rows) {
        SetUp();
        gBoardCpuId = row.cpu;
        EXPECT_EQ(assemble({"ioi ld a, (hl)", "ld a, (hl)"}), row.bytes) << row.cpu;
        // The board id is a global set by the test, so it is put back before the next row or test
        // can see it.
        gBoardCpuId = 0;
        TearDown();
    }
}

TEST_F(EncodedLineTest, DebugNopsAlignmentAndForwardLabels)
{
    EXPECT_EQ(assemble({"nop"}, true), (Bytes{0xEF, 0x00}));
    // With this on, the nops that align generates come back as bytes: from 0x4001 three of them
    // lead to 0x4004, where the db puts its 1.
    assembleGeneratedLines(true);
    rootCode().setAddress(at(0, 0x4001));
    EXPECT_EQ(assemble({"align 4", "db 1"}), (Bytes{0x00, 0x00, 0x00, 0x01}));
    const ADDR24 start = rootCode().current();
    // The code goes on at 0x4005: the word takes two bytes and the jump two, so later is 0x4009,
    // stored as 09 40. A jr to itself has displacement -2, which is FE.
    assemble({"dw later", "l: jr l", "later:: db 2"});
    reportUndefinedLabels(1);
    EXPECT_EQ(bytesFrom(rootCode(), start), (Bytes{0x09, 0x40, 0x18, 0xFE, 0x02}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(EncodedLineTest, ForwardJumpsArePatchedWhenTheirLabelIsDefined)
{
    const ADDR24 start = rootCode().current();
    assemble({"jr fwd", "jp fwd", "call fwd", "fwd: nop"});
    // This runs before the message check so that a reference left without a label would show up
    // there.
    reportUndefinedLabels(1);
    // The bytes are read back after fwd is defined, since the operands are filled in only then.
    // fwd is 0x4008; jr counts from the end of its own two bytes, 0x4002, so its displacement is
    // 6, while jp and call hold the full address.
    EXPECT_EQ(bytesFrom(rootCode(), start), (Bytes{0x18, 0x06, 0xC3, 0x08, 0x40, 0xCD, 0x08, 0x40, 0x00}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(EncodedLineTest, AZ180RetTakesNoMakerConditionAndTheRestIsRefused)
{
    // The selected CPU stays in force beyond this test, hence the switch back on the last line.
    selectTargetCpu(1);
    // A line with an error emits nothing.
    EXPECT_EQ(assemble({"ret nv"}), Bytes{});
    const std::vector<Listed> entries = listed();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(messageOf(entries[0]), text(774));
    EXPECT_EQ(messageOf(entries[1]), text(408));
    selectTargetCpu(0);
}

}  // namespace
