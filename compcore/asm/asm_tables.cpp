// The line assembler's constant tables and the lookups over them.
#include "compcore/asm/asm_tables.h"

#include "compcore/asm/disasm_tables.h"
#include "compcore/asm/disassembler.h"
#include "compcore/base/target_cpu.h"

#include <cctype>
#include <string>

namespace {

using E = AsmEncoder;

// Absent from a CPU's table.
constexpr int8_t kAbsent = -1;

// One mnemonic of either CPU: its bytes, its encoder family on each CPU, and
// its flags in each table (kAbsent where the CPU lacks it).
struct MnemonicRow {
    const char* text;
    uint8_t token;
    uint8_t opcode1;
    uint8_t opcode2;
    // Both encoders are filled in even when one CPU lacks the mnemonic; buildMnemonicTable skips
    // such a row, so the spare value never reaches that CPU's table.
    AsmEncoder z180Encoder;
    AsmEncoder makerEncoder;
    // Signed so that kAbsent fits; the value becomes the entry's unsigned flags only after absent
    // rows are filtered out.
    int8_t z180Flags;
    int8_t makerFlags;
};

// Row order decides which of several mnemonics sharing a home slot gets it, so moving a row can
// move entries in the built tables. Adding or dropping a row means changing kZ180MnemonicCount,
// kMakerMnemonicCount or both, which also shifts home slots because the count is the modulus.
// Flags of 3 set both bits of kMnemonicAltdMask, while the 1 on the maker's ld leaves out
// kMnemonicIndexAltd.
constexpr MnemonicRow kMnemonicRows[] = {
    {"adc", kTokAdc, 0x4A, 0x08, E::kArith16, E::kArith16, 0, 3},
    {"add", kTokAdd, 0x09, 0x00, E::kArith16, E::kArith16, 0, 3},
    {"align", kTokAlign, 0x00, 0x00, E::kAlign, E::kAlign, kAbsent, 0},
    {"altd", kTokFixed1, 0x76, 0x00, E::kFixed, E::kFixed, kAbsent, 0},
    {"and", kTokAnd, 0x20, 0x00, E::kArith8, E::kArith16, 0, 3},
    {"bit", kTokFixedMem, 0x40, 0x00, E::kBitResSet, E::kBitResSet, 0, 3},
    {"bool", kTokBool, 0x00, 0x00, E::kArith16, E::kArith16, kAbsent, 3},
    {"call", kTokCall, 0x00, 0x00, E::kCall, E::kCall, 0, 0},
    {"ccf", kTokFixed1, 0x3F, 0x00, E::kFixed, E::kFixed, 0, 3},
    {"cp", kTokCp, 0x38, 0x00, E::kArith8, E::kArith8, 0, 3},
    {"cpd", kTokFixed2, 0xED, 0xA9, E::kFixed, E::kFixed, 0, kAbsent},
    {"cpdr", kTokFixed2, 0xED, 0xB9, E::kFixed, E::kFixed, 0, kAbsent},
    {"cpi", kTokFixed2, 0xED, 0xA1, E::kFixed, E::kFixed, 0, kAbsent},
    {"cpir", kTokFixed2, 0xED, 0xB1, E::kFixed, E::kFixed, 0, kAbsent},
    {"cpl", kTokFixed1, 0x2F, 0x00, E::kFixed, E::kFixed, 0, 3},
    {"daa", kTokFixed1, 0x27, 0x00, E::kFixed, E::kFixed, 0, kAbsent},
    {"db", kTokDb, 0x00, 0x00, E::kDb, E::kDb, 0, 0},
    {"dec", kTokDec, 0x0B, 0x05, E::kIncDec, E::kIncDec, 0, 3},
    {"di", kTokFixed1, 0xF3, 0x00, E::kFixed, E::kFixed, 0, kAbsent},
    {"djnz", kTokDjnz, 0x10, 0x00, E::kJr, E::kJr, 0, 3},
    {"dw", kTokDw, 0x00, 0x00, E::kDw, E::kDw, 0, 0},
    {"ei", kTokFixed1, 0xFB, 0x00, E::kFixed, E::kFixed, 0, kAbsent},
    {"equ", kTokEqu, 0x00, 0x00, E::kNone, E::kNone, 0, 3},
    {"ex", kTokEx, 0x00, 0x00, E::kEx, E::kEx, 3, 3},
    {"exx", kTokFixed1, 0xD9, 0x00, E::kFixed, E::kFixed, 0, 0},
    {"halt", kTokFixed1, 0x76, 0x00, E::kFixed, E::kFixed, 0, kAbsent},
    {"im", kTokIm, 0x46, 0x00, E::kIm, E::kIm, 0, kAbsent},
    {"in", kTokIn, 0x00, 0x00, E::kIn, E::kIn, 0, kAbsent},
    {"in0", kTokIn0, 0x00, 0x00, E::kIn, E::kIn, 0, kAbsent},
    {"inc", kTokInc, 0x03, 0x04, E::kIncDec, E::kIncDec, 0, 3},
    {"ind", kTokFixed2, 0xED, 0xAA, E::kFixed, E::kFixed, 0, kAbsent},
    {"indr", kTokFixed2, 0xED, 0xBA, E::kFixed, E::kFixed, 0, kAbsent},
    {"ini", kTokFixed2, 0xED, 0xA2, E::kFixed, E::kFixed, 0, kAbsent},
    {"inir", kTokFixed2, 0xED, 0xB2, E::kFixed, E::kFixed, 0, kAbsent},
    {"ioe", kTokFixed1, 0xDB, 0x00, E::kFixed, E::kFixed, kAbsent, 0},
    {"ioi", kTokFixed1, 0xD3, 0x00, E::kFixed, E::kFixed, kAbsent, 0},
    {"ipres", kTokFixed2, 0xED, 0x5D, E::kFixed, E::kFixed, kAbsent, 0},
    {"ipset", kTokIpset, 0xED, 0x00, E::kIpset, E::kIpset, kAbsent, 0},
    {"jp", kTokJp, 0x00, 0x00, E::kJp, E::kJp, 0, 0},
    {"jr", kTokJr, 0x18, 0x00, E::kJr, E::kJr, 0, 0},
    {"lcall", kTokLcall, 0x00, 0x00, E::kCall, E::kCall, kAbsent, 0},
    {"ld", kTokLd, 0x00, 0x00, E::kLd, E::kLd, 3, 1},
    {"ldd", kTokFixedMem, 0xED, 0xA8, E::kFixed, E::kBlockMove, 0, 0},
    {"lddr", kTokFixedMem, 0xED, 0xB8, E::kFixed, E::kBlockMove, 0, 0},
    {"ldi", kTokFixedMem, 0xED, 0xA0, E::kFixed, E::kBlockMove, 0, 0},
    {"ldir", kTokFixedMem, 0xED, 0xB0, E::kFixed, E::kBlockMove, 0, 0},
    {"ldp", kTokLdp, 0x00, 0x00, E::kLdp, E::kLdp, kAbsent, 0},
    {"ljp", kTokLjp, 0x00, 0x00, E::kJp, E::kJp, kAbsent, 0},
    {"lret", kTokFixed2, 0xED, 0x45, E::kFixed, E::kFixed, kAbsent, 0},
    {"mlt", kTokMlt, 0x00, 0x00, E::kMlt, E::kMlt, 0, kAbsent},
    {"mul", kTokFixed1, 0xF7, 0x00, E::kFixed, E::kFixed, kAbsent, 0},
    {"neg", kTokFixed2, 0xED, 0x44, E::kFixed, E::kFixed, 0, 3},
    {"nop", kTokFixed1, 0x00, 0x00, E::kFixed, E::kFixed, 0, 0},
    {"or", kTokOr, 0x30, 0x00, E::kArith8, E::kArith16, 0, 3},
    {"otdm", kTokFixed2, 0xED, 0x8B, E::kFixed, E::kFixed, 0, kAbsent},
    {"otdmr", kTokFixed2, 0xED, 0x9B, E::kFixed, E::kFixed, 0, kAbsent},
    {"otdr", kTokFixed2, 0xED, 0xBB, E::kFixed, E::kFixed, 0, kAbsent},
    {"otim", kTokFixed2, 0xED, 0x83, E::kFixed, E::kFixed, 0, kAbsent},
    {"otimr", kTokFixed2, 0xED, 0x93, E::kFixed, E::kFixed, 0, kAbsent},
    {"otir", kTokFixed2, 0xED, 0xB3, E::kFixed, E::kFixed, 0, kAbsent},
    {"out", kTokOut, 0x00, 0x00, E::kOut, E::kOut, 0, kAbsent},
    {"out0", kTokOut0, 0x00, 0x00, E::kOut, E::kOut, 0, kAbsent},
    {"outd", kTokFixed2, 0xED, 0xAB, E::kFixed, E::kFixed, 0, kAbsent},
    {"outi", kTokFixed2, 0xED, 0xA3, E::kFixed, E::kFixed, 0, kAbsent},
    {"pop", kTokPop, 0x00, 0x00, E::kPushPop, E::kPushPop, 0, 3},
    {"push", kTokPush, 0x00, 0x00, E::kPushPop, E::kPushPop, 0, 0},
    {"res", kTokRes, 0x80, 0x00, E::kBitResSet, E::kBitResSet, 0, 3},
    {"ret", kTokRet, 0x00, 0x00, E::kRet, E::kRet, 0, 0},
    {"reti", kTokFixed2, 0xED, 0x4D, E::kFixed, E::kFixed, 0, 0},
    {"retn", kTokFixed2, 0xED, 0x45, E::kFixed, E::kFixed, 0, kAbsent},
    {"rl", kTokRl, 0x10, 0x00, E::kRotate, E::kRotate, 0, 3},
    {"rla", kTokFixed1, 0x17, 0x00, E::kFixed, E::kFixed, 0, 3},
    {"rlc", kTokRlc, 0x00, 0x00, E::kRotate, E::kRotate, 0, 3},
    {"rlca", kTokFixed1, 0x07, 0x00, E::kFixed, E::kFixed, 0, 3},
    {"rld", kTokFixed2, 0xED, 0x6F, E::kFixed, E::kFixed, 0, kAbsent},
    {"rr", kTokRr, 0x18, 0x00, E::kRotate, E::kRotate, 0, 3},
    {"rra", kTokFixed1, 0x1F, 0x00, E::kFixed, E::kFixed, 0, 3},
    {"rrc", kTokRrc, 0x08, 0x00, E::kRotate, E::kRotate, 0, 3},
    {"rrca", kTokFixed1, 0x0F, 0x00, E::kFixed, E::kFixed, 0, 3},
    {"rrd", kTokFixed2, 0xED, 0x67, E::kFixed, E::kFixed, 0, kAbsent},
    {"rst", kTokRst, 0x00, 0x00, E::kRst, E::kRst, 0, 0},
    {"sbc", kTokSbc, 0x42, 0x18, E::kArith16, E::kArith16, 0, 3},
    {"scf", kTokFixed1, 0x37, 0x00, E::kFixed, E::kFixed, 0, 3},
    {"set", kTokSet, 0xC0, 0x00, E::kBitResSet, E::kBitResSet, 0, 0},
    {"sjp", kTokSjp, 0x00, 0x00, E::kJp, E::kJp, kAbsent, 0},
    {"sla", kTokSla, 0x20, 0x00, E::kRotate, E::kRotate, 0, 3},
    {"slp", kTokFixed2, 0xED, 0x76, E::kFixed, E::kFixed, 0, kAbsent},
    {"sra", kTokSra, 0x28, 0x00, E::kRotate, E::kRotate, 0, 3},
    {"srl", kTokSrl, 0x38, 0x00, E::kRotate, E::kRotate, 0, 3},
    {"sub", kTokSub, 0x10, 0x00, E::kArith8, E::kArith8, 0, 3},
    {"tst", kTokTst, 0x00, 0x00, E::kTst, E::kTst, 0, kAbsent},
    {"tstio", kTokTstio, 0x00, 0x00, E::kTstio, E::kTstio, 0, kAbsent},
    {"xor", kTokXor, 0x28, 0x00, E::kArith8, E::kArith8, 0, 3},
};

// Folds ASCII letters only and ignores the locale, so the compile-time table build and the
// run-time lookup get the same result.
constexpr char lowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The home slot of a mnemonic: its first two characters (the second 0 for a
// one-letter text), lower case, modulo the table size.
constexpr size_t mnemonicHash(std::string_view text, size_t size)
{
    // The uint8_t casts keep a character above 127 from turning negative and spoiling the modulo.
    const unsigned first = text.empty() ? 0u : uint8_t(lowerChar(text[0]));
    const unsigned second = text.size() < 2 ? 0u : uint8_t(lowerChar(text[1]));
    // Doubling the second character makes its position count. For "ld" the sum is 108 + 2 * 100 =
    // 308, which is slot 68 of 80 or slot 3 of 61; "bit" also sums to 308, so collisions do occur
    // and the probing has to resolve them.
    return (first + 2u * second) % size;
}

// Written out because std::strlen is not constexpr, and the table build needs the length during
// compilation.
constexpr size_t textLength(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Places the rows one CPU has, each in its home slot or the next free slot
// upward with wrap-around. Fails to compile if the count is not exact.
template <size_t N, bool kMaker>
constexpr std::array<MnemonicEntry, N> buildMnemonicTable()
{
    // Value-initialised, so a null text marks a slot as still free for the probing below.
    std::array<MnemonicEntry, N> table{};
    size_t placed = 0;
    for (const MnemonicRow& row : kMnemonicRows) {
        const int8_t flags = kMaker ? row.makerFlags : row.z180Flags;
        if (flags == kAbsent)
            continue;
        size_t slot = mnemonicHash(std::string_view(row.text, textLength(row.text)), N);
        // Steps past taken slots. In the Z180 table "adc", "add" and "ccf" all have home slot 57
        // and, in row order, end up in 57, 58 and 59. lookupMnemonic must step the same way or it
        // would miss displaced entries.
        while (table[slot].text != nullptr)
            slot = (slot + 1) % N;
        table[slot] = MnemonicEntry{row.text, row.token, row.opcode1, row.opcode2,
                                    kMaker ? row.makerEncoder : row.z180Encoder,
                                    0, 0, uint8_t(flags)};
        ++placed;
    }
    // A throw cannot be part of a constant expression, so reaching it while a constexpr table is
    // initialised stops the build. This catches too few rows; with too many, the probing above
    // runs out of free slots and cannot finish as a constant evaluation.
    if (placed != N)
        throw "mnemonic count does not match the table size";
    return table;
}

// Compares a counted text with a null-terminated one. Checking b for its end inside the loop
// prevents reading beyond it when a is longer.
bool equalNoCase(std::string_view a, const char* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0' || lowerChar(a[i]) != lowerChar(b[i]))
            return false;
    }
    // Rejects a mere prefix: "ld" against "ldd" passes the loop, but b still has a 'd' left.
    return b[i] == '\0';
}

constexpr int kMakerCpuFlagValue = 1;
constexpr int kZ180CpuFlagValue = 0;

}  // namespace

// The constexpr objects force the build to happen in the compiler, which is what turns a wrong row
// count into a compile error. The tables declared in the header are copies of them.
constexpr std::array<MnemonicEntry, kZ180MnemonicCount> kZ180Built =
    buildMnemonicTable<kZ180MnemonicCount, false>();
constexpr std::array<MnemonicEntry, kMakerMnemonicCount> kMakerBuilt =
    buildMnemonicTable<kMakerMnemonicCount, true>();

const std::array<MnemonicEntry, kZ180MnemonicCount> z180MnemonicTable = kZ180Built;
const std::array<MnemonicEntry, kMakerMnemonicCount> kx5MnemonicTable = kMakerBuilt;

// 19 lower-case names, the same 19 in upper case, and the terminator make up the 39 entries. "i"
// and "iir" share a code, as do "r" and "eir". No name has code 6, the value Z80 register fields
// use for (hl).
const std::array<RegisterName, 39> registerNameTable = {{
    {"b", kRegB},     {"c", kRegC},     {"d", kRegD},     {"e", kRegE},
    {"h", kRegH},     {"l", kRegL},     {"a", kRegA},     {"i", kRegI},
    {"r", kRegR},     {"iir", kRegI},   {"eir", kRegR},   {"bc", kRegBc},
    {"de", kRegDe},   {"hl", kRegHl},   {"sp", kRegSp},   {"ix", kRegIx},
    {"iy", kRegIy},   {"af", kRegAf},   {"xpc", kRegXpc},
    {"B", kRegB},     {"C", kRegC},     {"D", kRegD},     {"E", kRegE},
    {"H", kRegH},     {"L", kRegL},     {"A", kRegA},     {"I", kRegI},
    {"R", kRegR},     {"IIR", kRegI},   {"EIR", kRegR},   {"BC", kRegBc},
    {"DE", kRegDe},   {"HL", kRegHl},   {"SP", kRegSp},   {"IX", kRegIx},
    {"IY", kRegIy},   {"AF", kRegAf},   {"XPC", kRegXpc},
    {"", -1},
}};

// A condition's code is its position in the list, so the order is fixed. The '*' and '|' around
// each name keep "z" from matching inside "nz" and "p" from matching "po"; the blank after a
// one-letter name pads its field to four characters, which the division in lookupConditionCode
// relies on.
const char kZ180ConditionNameList[] =
    "*nz|*NZ|*z| *Z| *nc|*NC|*c| *C| *po|*PO|*pe|*PE|*p| *P| *m| *M| ";
const char kMakerConditionNameList[] =
    "*nz|*NZ|*z| *Z| *nc|*NC|*c| *C| *lz|*LZ|*lo|*LO|*p| *P| *m| *M| ";

// indexedCbPattern addresses these by fixed numbers, with each iy text directly after its ix text,
// so reordering them requires changing its indexes too.
const std::array<const char*, kIndexedCbPatternCount> kIndexedCbPatterns = {
    "bit b, (ix+d)", "bit b, (iy+d)", "res b, (ix+d)", "res b, (iy+d)",
    "set b, (ix+d)", "set b, (iy+d)", "rl (ix+d)",     "rl (iy+d)",
    "rlc (ix+d)",    "rlc (iy+d)",    "rr (ix+d)",     "rr (iy+d)",
    "rrc (ix+d)",    "rrc (iy+d)",    "sla (ix+d)",    "sla (iy+d)",
    "sra (ix+d)",    "sra (iy+d)",    "srl (ix+d)",    "srl (iy+d)",
};

// These three must always describe the same CPU. The count is the hash modulus as well as the
// length, so pairing it with the other table would send lookups to the wrong slots and could read
// past the end.
const MnemonicEntry* gAsmMnemonicTable = z180MnemonicTable.data();
size_t gAsmMnemonicCount = kZ180MnemonicCount;
const char* gConditionNameList = kZ180ConditionNameList;

// Switches the assembler's tables and the disassembler's condition names in one step, so both use
// the same condition spellings for a code. Call it again after gTargetCpuFlag changes, since the
// lookups read only the selected pointers.
void selectAssemblerTables()
{
    if (gTargetCpuFlag == kZ180CpuFlagValue) {
        gAsmMnemonicTable = z180MnemonicTable.data();
        gAsmMnemonicCount = z180MnemonicTable.size();
        gConditionNameList = kZ180ConditionNameList;
        setDisasmConditionNames(&kZ180ConditionNames);
    } else if (gTargetCpuFlag == kMakerCpuFlagValue) {
        gAsmMnemonicTable = kx5MnemonicTable.data();
        gAsmMnemonicCount = kx5MnemonicTable.size();
        gConditionNameList = kMakerConditionNameList;
        setDisasmConditionNames(&kMakerConditionNames);
    }
}

// Starts at the text's home slot and walks upward with wrap-around. On the Z180, "CPDR" starts at
// slot 3, passes "cp" and "cpd", and is found in slot 5.
const MnemonicEntry* lookupMnemonic(std::string_view text)
{
    if (text.empty() || equalNoCase(text, "asm"))
        return nullptr;
    const size_t count = gAsmMnemonicCount;
    size_t slot = mnemonicHash(text, count);
    // A finished table has no free slot that could end the search early, so the number of tries is
    // the limit and a miss examines every entry.
    for (size_t tried = 0; tried < count; ++tried) {
        const MnemonicEntry& entry = gAsmMnemonicTable[slot];
        if (entry.text != nullptr && equalNoCase(text, entry.text))
            return &entry;
        slot = (slot + 1) % count;
    }
    return nullptr;
}

// Searches linearly with an exact comparison, which is why a mixed-case name such as "Hl" finds
// nothing.
int lookupRegisterName(std::string_view name)
{
    for (const RegisterName& entry : registerNameTable) {
        // Stopping before the comparison keeps an empty name from matching the terminator; it
        // falls through to the same -1.
        if (entry.name[0] == '\0')
            break;
        if (name == entry.name)
            return entry.code;
    }
    return -1;
}

// Turns the name into a delimited key and derives the code from where that key stands in the
// selected list. The Z180 list has no "lz" or "lo", so "nv" and "v" give -1 there.
int lookupConditionCode(std::string_view name)
{
    if (name.empty() || name.size() > 2)
        return -1;
    // "nv" and "v" are the maker's own spellings of "lz" and "lo".
    if (equalNoCase(name, "nv"))
        name = "lz";
    else if (equalNoCase(name, "v"))
        name = "lo";
    // The key keeps the caller's case, and the list holds only all-lower and all-upper forms, so
    // "Nz" is not found. The two replaced spellings are the exception, as they become lower case
    // whatever their case was.
    std::string key = "*";
    key.append(name.data(), name.size());
    key += '|';
    const std::string_view list(gConditionNameList);
    const size_t found = list.find(key);
    if (found == std::string_view::npos)
        return -1;
    // Each condition takes two four-character fields, so both spellings divide to the same code:
    // "nc" is found at 16 and "NC" at 20, and both give 2.
    return int(found / 8);
}

const char* indexedCbPattern(uint8_t operation, bool useIy)
{
    struct ShiftPattern {
        uint8_t operation;
        uint8_t index;
    };
    // The shifts by their operation byte, the bit group by its top two bits.
    static constexpr ShiftPattern kShifts[] = {
        {0x16, 6}, {0x06, 8}, {0x1E, 10}, {0x0E, 12}, {0x26, 14}, {0x2E, 16}, {0x3E, 18},
    };
    // Stays negative when no pattern fits and otherwise becomes the index of the ix text.
    int index = -1;
    // For bit, res and set the top two bits suffice, because the pattern text does not show the
    // bit number; the lower six bits are ignored.
    switch (operation & 0xC0) {
    case 0x40: index = 0; break;
    case 0x80: index = 2; break;
    case 0xC0: index = 4; break;
    default:
        // Shifts must match the whole byte, so an operation such as 0x36 or 0x00 leaves index at
        // -1.
        for (const ShiftPattern& shift : kShifts) {
            if (shift.operation == operation)
                index = shift.index;
        }
        break;
    }
    if (index < 0)
        return nullptr;
    // The iy text follows its ix text: 0xC6 selects index 4, so with useIy the result is entry 5,
    // "set b, (iy+d)".
    return kIndexedCbPatterns[size_t(index) + (useIy ? 1 : 0)];
}
