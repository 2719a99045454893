// The assembler's tables: placement and lookup of both mnemonic tables, the
// register and condition names, the indexed CB patterns and the selection.
#include "compcore/asm/asm_tables.h"

#include "disasm_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks the assembler's lookup tables directly, without assembling a line. Selecting a CPU points
// the global mnemonic table, its count and the condition name list at that CPU's data, and the
// lookup functions for mnemonics and conditions read those globals, so such tests select a CPU
// before each lookup. Register names and indexed CB patterns are looked up without a selection.
// The last test changes the CPU flag by hand to see what the selection itself does, and decodes a
// byte to see that the disassembler follows.
class AsmTablesTest : public DisasmTest {
protected:
    // selectTargetCpu() has to switch the assembler's tables along with the flag: the tests look
    // names up right after this call, without selecting the tables themselves.
    static void selectCpu(int cpu) { selectTargetCpu(cpu); }
};

// Works on a table object given by name, not on the selected one, so both CPUs' tables can be
// compared side by side. A set would swallow duplicates; the test before its first use shows there
// are none.
template <typename Table>
std::set<std::string> textsOf(const Table& table)
{
    std::set<std::string> texts;
    for (const MnemonicEntry& entry : table)
        texts.insert(entry.text);
    return texts;
}

std::string upper(std::string text)
{
    // The cast keeps the argument in the range toupper() accepts, as a plain char may be negative.
    for (char& c : text)
        c = char(toupper(static_cast<unsigned char>(c)));
    return text;
}

// Goes through the selected table slot by slot and looks each text up again. Comparing addresses
// instead of contents proves that the lookup ends at that very slot, in lower and in upper case.
TEST_F(AsmTablesTest, BothTablesAreFullAndEveryEntryIsFoundInAnyCase)
{
    for (int cpu : {kZ180Cpu, kMakerCpu}) {
        selectCpu(cpu);
        SCOPED_TRACE(cpu);
        const size_t count = cpu == kZ180Cpu ? kZ180MnemonicCount : kMakerMnemonicCount;
        // Stops the test on a wrong count, because the loop below uses it as the bound for
        // indexing the table.
        ASSERT_EQ(gAsmMnemonicCount, count);
        std::set<std::string> seen;
        for (size_t slot = 0; slot < count; ++slot) {
            const MnemonicEntry& entry = gAsmMnemonicTable[slot];
            // Must hold before the text is used: building a std::string from a null pointer is
            // undefined.
            ASSERT_NE(entry.text, nullptr) << slot;
            // insert() answers false in its second member when the text was there already, so a
            // mnemonic placed twice fails here.
            EXPECT_TRUE(seen.insert(entry.text).second) << entry.text;
            EXPECT_EQ(entry.reserved1, 0);
            EXPECT_EQ(entry.reserved2, 0);
            EXPECT_EQ(lookupMnemonic(entry.text), &entry);
            EXPECT_EQ(lookupMnemonic(upper(entry.text)), &entry);
        }
    }
}

TEST_F(AsmTablesTest, TheTablesHoldTheirOwnMnemonics)
{
    const std::set<std::string> z180 = textsOf(z180MnemonicTable);
    const std::set<std::string> maker = textsOf(kx5MnemonicTable);
    const std::set<std::string> z180Only = {
        "cpd", "cpdr", "cpi", "cpir", "daa", "di", "ei", "halt", "im", "in", "in0",
        "ind", "indr", "ini", "inir", "mlt", "otdm", "otdmr", "otdr", "otim", "otimr",
        "otir", "out", "out0", "outd", "outi", "retn", "rld", "rrd", "slp", "tst", "tstio"};
    const std::set<std::string> makerOnly = {"align", "altd", "bool", "ioe", "ioi", "ipres",
                                             "ipset", "lcall", "ldp", "ljp", "lret", "mul",
                                             "sjp"};
    for (const std::string& text : z180Only) {
        EXPECT_EQ(z180.count(text), 1u) << text;
        EXPECT_EQ(maker.count(text), 0u) << text;
    }
    for (const std::string& text : makerOnly) {
        EXPECT_EQ(z180.count(text), 0u) << text;
        EXPECT_EQ(maker.count(text), 1u) << text;
    }
    // What is left after removing each CPU's own names must be equally many on both sides. With 32
    // names in one list and 13 in the other, the Z180 table has to be 19 entries larger; a
    // mnemonic added to one table alone breaks this until its list is extended too.
    EXPECT_EQ(z180.size() - z180Only.size(), maker.size() - makerOnly.size());
}

TEST_F(AsmTablesTest, LookupFollowsTheSelectedCpu)
{
    struct Row {
        int cpu;
        const char* text;
        bool found;
        uint8_t token;
        uint8_t opcode1;
        uint8_t opcode2;
        AsmEncoder encoder;
        uint8_t flags;
    };
    // The same name may carry different data per CPU: "and" is kArith8 with flags 0 on the Z180
    // but kArith16 with flags 3 on the other, and "pop" differs in its flags alone. "lret" and
    // "retn" are the reverse case, two names for the bytes ED 45 on different CPUs. The closing
    // "ld" row shows that a lookup still succeeds after a run of failed ones.
    const Row rows[] = {
        {kZ180Cpu, "halt", true, kTokFixed1, 0x76, 0x00, AsmEncoder::kFixed, 0},
        {kMakerCpu, "halt", false, 0, 0, 0, AsmEncoder::kNone, 0},
        {kMakerCpu, "mul", true, kTokFixed1, 0xF7, 0x00, AsmEncoder::kFixed, 0},
        {kZ180Cpu, "mul", false, 0, 0, 0, AsmEncoder::kNone, 0},
        {kZ180Cpu, "LD", true, kTokLd, 0x00, 0x00, AsmEncoder::kLd, 3},
        {kMakerCpu, "Ld", true, kTokLd, 0x00, 0x00, AsmEncoder::kLd, 1},
        {kZ180Cpu, "ex", true, kTokEx, 0x00, 0x00, AsmEncoder::kEx, 3},
        {kZ180Cpu, "pop", true, kTokPop, 0x00, 0x00, AsmEncoder::kPushPop, 0},
        {kMakerCpu, "pop", true, kTokPop, 0x00, 0x00, AsmEncoder::kPushPop, 3},
        {kMakerCpu, "push", true, kTokPush, 0x00, 0x00, AsmEncoder::kPushPop, 0},
        {kZ180Cpu, "and", true, kTokAnd, 0x20, 0x00, AsmEncoder::kArith8, 0},
        {kMakerCpu, "and", true, kTokAnd, 0x20, 0x00, AsmEncoder::kArith16, 3},
        {kMakerCpu, "or", true, kTokOr, 0x30, 0x00, AsmEncoder::kArith16, 3},
        {kZ180Cpu, "ldir", true, kTokFixedMem, 0xED, 0xB0, AsmEncoder::kFixed, 0},
        {kMakerCpu, "ldir", true, kTokFixedMem, 0xED, 0xB0, AsmEncoder::kBlockMove, 0},
        {kMakerCpu, "lret", true, kTokFixed2, 0xED, 0x45, AsmEncoder::kFixed, 0},
        {kZ180Cpu, "retn", true, kTokFixed2, 0xED, 0x45, AsmEncoder::kFixed, 0},
        {kZ180Cpu, "sbc", true, kTokSbc, 0x42, 0x18, AsmEncoder::kArith16, 0},
        {kMakerCpu, "equ", true, kTokEqu, 0x00, 0x00, AsmEncoder::kNone, 3},
        {kZ180Cpu, "out0", true, kTokOut0, 0x00, 0x00, AsmEncoder::kOut, 0},
        {kMakerCpu, "ljp", true, kTokLjp, 0x00, 0x00, AsmEncoder::kJp, 0},
        {kMakerCpu, "align", true, kTokAlign, 0x00, 0x00, AsmEncoder::kAlign, 0},
        // Not mnemonics: absent names search the whole table and fail.
        {kZ180Cpu, "asm", false, 0, 0, 0, AsmEncoder::kNone, 0},
        {kMakerCpu, "ASM", false, 0, 0, 0, AsmEncoder::kNone, 0},
        {kZ180Cpu, "sll", false, 0, 0, 0, AsmEncoder::kNone, 0},
        {kMakerCpu, "l", false, 0, 0, 0, AsmEncoder::kNone, 0},
        {kZ180Cpu, "", false, 0, 0, 0, AsmEncoder::kNone, 0},
        {kZ180Cpu, "ldirx", false, 0, 0, 0, AsmEncoder::kNone, 0},
        {kZ180Cpu, "ld", true, kTokLd, 0x00, 0x00, AsmEncoder::kLd, 3},
    };
    for (const Row& row : rows) {
        selectCpu(row.cpu);
        SCOPED_TRACE(std::string(row.text) + (row.cpu == kZ180Cpu ? " z180" : " kx5"));
        const MnemonicEntry* entry = lookupMnemonic(row.text);
        ASSERT_EQ(entry != nullptr, row.found);
        // The remaining fields of a row for an absent name are fillers and are not compared.
        if (entry == nullptr)
            continue;
        EXPECT_EQ(entry->token, row.token);
        EXPECT_EQ(entry->opcode1, row.opcode1);
        EXPECT_EQ(entry->opcode2, row.opcode2);
        EXPECT_EQ(entry->encoder, row.encoder);
        EXPECT_EQ(entry->flags, row.flags);
    }
}

TEST_F(AsmTablesTest, RegisterNamesAreCaseSensitive)
{
    // A name matches in all lower or all upper case, but not mixed as "Hl". Some codes have two
    // names: i and iir are 8, r and eir are 9. No row has code 6, the value that stands for (hl)
    // in the Z80 family's register field. The alternate mark is no part of a name, so "hl'" fails
    // here.
    const struct {
        const char* name;
        int code;
    } rows[] = {
        {"b", 0},   {"C", 1},   {"d", 2},   {"E", 3},    {"h", 4},    {"L", 5},    {"a", 7},
        {"i", 8},   {"I", 8},   {"iir", 8}, {"IIR", 8},  {"r", 9},    {"eir", 9},  {"EIR", 9},
        {"bc", 10}, {"DE", 11}, {"hl", 12}, {"HL", 12},  {"sp", 13},  {"IX", 14},  {"iy", 15},
        {"af", 16}, {"AF", 16}, {"xpc", 17}, {"XPC", 17},
        {"Hl", -1}, {"hL", -1}, {"Iir", -1}, {"f", -1},  {"", -1},    {"hl'", -1}, {"ip", -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(lookupRegisterName(row.name), row.code) << row.name;
}

TEST_F(AsmTablesTest, ConditionCodesFollowTheSelectedList)
{
    // On the maker's CPU codes 4 and 5 have further names, nv and v, and nv is also accepted as
    // "Nv", while "Nz" fails on the Z180. Inputs such as "|", "z|" and " Z" must fail, so a name
    // has to match as a whole and not as some stretch of the list string.
    const struct {
        int cpu;
        const char* name;
        int code;
    } rows[] = {
        {kZ180Cpu, "nz", 0}, {kZ180Cpu, "Z", 1},   {kZ180Cpu, "nc", 2},  {kZ180Cpu, "C", 3},
        {kZ180Cpu, "po", 4}, {kZ180Cpu, "PE", 5},  {kZ180Cpu, "p", 6},   {kZ180Cpu, "M", 7},
        {kZ180Cpu, "lz", -1}, {kZ180Cpu, "nv", -1}, {kZ180Cpu, "v", -1}, {kZ180Cpu, "Nz", -1},
        {kMakerCpu, "nz", 0}, {kMakerCpu, "z", 1}, {kMakerCpu, "NC", 2}, {kMakerCpu, "c", 3},
        {kMakerCpu, "lz", 4}, {kMakerCpu, "LO", 5}, {kMakerCpu, "P", 6}, {kMakerCpu, "m", 7},
        {kMakerCpu, "nv", 4}, {kMakerCpu, "Nv", 4}, {kMakerCpu, "V", 5}, {kMakerCpu, "po", -1}, {kMakerCpu, "pe", -1},
        {kMakerCpu, "nzz", -1}, {kMakerCpu, "", -1}, {kMakerCpu, "|", -1}, {kMakerCpu, "z|", -1},
        {kMakerCpu, " Z", -1}, {kMakerCpu, "*", -1},
    };
    for (const auto& row : rows) {
        selectCpu(row.cpu);
        EXPECT_EQ(lookupConditionCode(row.name), row.code)
            << row.name << (row.cpu == kZ180Cpu ? " z180" : " kx5");
    }
}

TEST_F(AsmTablesTest, IndexedCbPatternsByOperationAndIndexRegister)
{
    // The two top bits of the operation byte choose the group: 01 is bit, 10 res, 11 set and 00 a
    // shift or rotate. In the first three groups bits 3 to 5 are the bit number and do not change
    // the text, so 0x46 and 0x7E, bits 0 and 7, differ in the index register alone. In the last
    // group they choose the operation: 0x1E is 00 011 110, number 3, rr.
    const struct {
        uint8_t operation;
        bool useIy;
        const char* text;
    } rows[] = {
        {0x46, false, "bit b, (ix+d)"}, {0x7E, true, "bit b, (iy+d)"},
        {0x86, false, "res b, (ix+d)"}, {0xBE, true, "res b, (iy+d)"},
        {0xC6, false, "set b, (ix+d)"}, {0xFE, true, "set b, (iy+d)"},
        {0x06, false, "rlc (ix+d)"},    {0x0E, true, "rrc (iy+d)"},
        {0x16, false, "rl (ix+d)"},     {0x1E, true, "rr (iy+d)"},
        {0x26, false, "sla (ix+d)"},    {0x2E, true, "sra (iy+d)"},
        {0x3E, false, "srl (ix+d)"},    {0x3E, true, "srl (iy+d)"},
    };
    for (const auto& row : rows) {
        const char* text = indexedCbPattern(row.operation, row.useIy);
        ASSERT_NE(text, nullptr) << int(row.operation);
        EXPECT_STREQ(text, row.text);
    }
    // The byte is 00 110 110, number 6 of the shift group; callers have to expect a null pattern
    // for it.
    EXPECT_EQ(indexedCbPattern(0x36, false), nullptr);   // no such shift
    for (const char* text : kIndexedCbPatterns)
        EXPECT_LE(std::string(text).size(), 14u);
}

TEST_F(AsmTablesTest, SelectionSetsTheDisassemblersConditionNames)
{
    // E0 is "ret po" on the Z180, "ret lz" on the maker's CPU.
    selectCpu(kMakerCpu);
    // Gives the disassembler the other CPU's names on purpose, so that finding "lz" below proves
    // that selectAssemblerTables() put the right ones back.
    setDisasmConditionNames(&kZ180ConditionNames);
    selectAssemblerTables();
    EXPECT_EQ(decodeBytes({0xE0}).text.find("lz") != std::string::npos, true);
    EXPECT_EQ(gConditionNameList, std::string(kMakerConditionNameList));

    // Any other flag value changes nothing.
    gTargetCpuFlag = 5;
    // The flag now matches neither CPU, so the table and list chosen before must stay in force;
    // the two checks below look for the maker's.
    selectAssemblerTables();
    EXPECT_EQ(gAsmMnemonicCount, kMakerMnemonicCount);
    EXPECT_EQ(gConditionNameList, kMakerConditionNameList);
    // Returns the flag to a valid value before the next selection.
    gTargetCpuFlag = 1;

    selectCpu(kZ180Cpu);
    // Compares addresses, so the selected table must be the Z180 array itself and not a copy of
    // it.
    EXPECT_EQ(gAsmMnemonicTable, z180MnemonicTable.data());
    EXPECT_EQ(gConditionNameList, kZ180ConditionNameList);
    EXPECT_NE(decodeBytes({0xE0}).text.find("po"), std::string::npos);
}

}  // namespace
