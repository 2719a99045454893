// Decoding rows of both CPUs: text, length and the reload-check answer.
#include "disasm_fixture.h"

#include <iomanip>
#include <sstream>

namespace {

// Answer not the point of the row.
constexpr int kAny = -1;

// The address comes last and has a default, so only rows whose text depends on where the
// instruction stands, the relative jumps, need to give it.
struct Row {
    std::vector<uint8_t> bytes;
    const char* text;
    int length;
    int answer;   // 0, 1 or kAny
    uint16_t address = 0x4000;
};

// The width set by setw lasts for one output only, so it is set again for each byte. The cast to
// int makes the stream print a number instead of a character: CB 46 comes out as "CB 46 ".
std::string hexOf(const std::vector<uint8_t>& bytes)
{
    std::ostringstream out;
    for (uint8_t b : bytes)
        out << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << int(b) << ' ';
    return out.str();
}

void expectRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        const DecodeResult result = decodeBytes(row.bytes, row.address);
        SCOPED_TRACE(hexOf(row.bytes));
        EXPECT_EQ(result.text, row.text);
        EXPECT_EQ(result.length, row.length);
        // Rows marked kAny skip the answer; their text and length are still checked.
        if (row.answer != kAny) {
            EXPECT_EQ(result.answer, row.answer != 0);
        }
    }
}

TEST_F(DisasmTest, Z180Rows)
{
    selectTargetCpu(kZ180Cpu);
    // The jr rows count from the end of the two-byte instruction. At 0100, FE is -2 from 0102 and
    // gives 0100, and 04 gives 0106. Displacements from ix and iy are signed as well, so FD reads
    // as ix-3. A DD in front of an opcode it does not change is left out of the length: DD 00 is a
    // "nop" of length 1.
    expectRows({
        {{0x7E}, "ld    a,(hl)", 1, 1},
        {{0x77}, "ld    (hl),a", 1, 0},
        {{0xA6}, "and   (hl)", 1, 1},
        {{0x96}, "sub   (hl)", 1, 0},
        {{0xCB, 0x46}, "bit   0,(hl)", 2, 1},
        {{0xCB, 0x86}, "res   0,(hl)", 2, 0},
        {{0xCB, 0x30}, "???   ", 2, 1},
        {{0xDD, 0xCB, 0xFD, 0x46}, "bit   0,(ix-3)", 4, kAny},
        {{0xDD, 0xCB, 0x00, 0x46}, "bit   0,(ix+0)", 4, kAny},
        {{0xFD, 0xCB, 0x05, 0xFE}, "set   7,(iy+5)", 4, 0},
        {{0xDD, 0x36, 0xFE, 0x05}, "ld    (ix-2),05", 4, 0},
        {{0xDD, 0x21, 0x34, 0x12}, "ld    ix,1234", 4, kAny},
        {{0xDD, 0x00}, "nop   ", 1, kAny},
        {{0xED, 0x4B, 0x34, 0x12}, "ld    bc,(1234)", 4, kAny},
        {{0xED, 0x47}, "ld    eir,a", 2, kAny},
        {{0xED, 0x5F}, "ld    a,iir", 2, kAny},
        {{0xED, 0x56}, "im    1", 2, kAny},
        {{0xED, 0x38, 0x3F}, "in0   a,(3F)", 3, 1},
        {{0xF7, 0x05, 0x00, 0xE0}, "rst   30h,05:E000", 4, 0},
        {{0x18, 0xFE}, "jr    0100", 2, 0, 0x0100},
        {{0x20, 0x04}, "jr    nz,0106", 2, 0, 0x0100},
        {{0xE2, 0x00, 0x80}, "jp    po,8000", 3, 0},
        {{0xC3, 0x34, 0x12}, "jp    1234", 3, 0},
        {{0x21, 0x34, 0x12}, "ld    hl,1234", 3, 0},
        {{0xE9}, "jp    (hl)", 1, 0},
        {{0xFD, 0xE9}, "jp    (iy)", 2, 0},
        {{0xF9}, "ld    sp,hl", 1, kAny},
        {{0x08}, "ex    af,af'", 1, kAny},
        {{0xE3}, "ex    (sp),hl", 1, 0},
        {{0xF1}, "pop   af", 1, 0},
        {{0xDD, 0xE5}, "push  ix", 2, 0},
        {{0xFF}, "rst   38h", 1, 0},
        {{0xB8}, "cp    b", 1, 1},
        {{0x76}, "halt  ", 1, 1},
    });
}

TEST_F(DisasmTest, MakerRows)
{
    selectTargetCpu(kMakerCpu);
    // The 76, D3 and DB prefixes count in the length. Where 76 can be shown on the mnemonic or a
    // register it becomes a backquote or an apostrophe; for "ld (hl),05" the word "altd" is
    // printed instead. Offsets from sp are unsigned (FF is sp+255), but those from ix are signed
    // (FC is ix-4).
    expectRows({
        {{0x76, 0x80}, "add`  a,b", 2, 1},
        {{0x76, 0x78}, "ld    a',b", 2, kAny},
        {{0x76, 0x77}, "ld    (hl),a'", 2, kAny},
        {{0x76, 0xEB}, "ex    de,hl'", 2, kAny},
        {{0x76, 0x36, 0x05}, "altd  ld    (hl),05", 3, kAny},
        {{0x76, 0xB8}, "cp`   b", 2, kAny},
        {{0xD3, 0x7E}, "ioi ld    a,(hl)", 2, kAny},
        {{0xDB, 0x3A, 0x34, 0x12}, "ioe ld    a,(1234)", 4, kAny},
        {{0xC4, 0x04}, "ld    hl,(sp+4)", 2, 0},
        {{0xD4, 0xFF}, "ld    (sp+255),hl", 2, 0},
        {{0xE4, 0x04}, "ld    hl,(ix+4)", 2, kAny},
        {{0xF4, 0xFC}, "ld    (ix-4),hl", 2, 0},
        {{0xDD, 0xE4, 0x04}, "ld    hl,(hl+4)", 3, kAny},
        {{0xFD, 0xE4, 0x04}, "ld    hl,(iy+4)", 3, kAny},
        {{0xDD, 0xE3}, "ex    (sp),ix", 2, kAny},
        {{0xE3}, "ex    de',hl", 1, kAny},
        {{0xDD, 0x7C}, "ld    hl,ix", 2, kAny},
        {{0xFD, 0x65, 0x34, 0x12}, "ldp   (1234),iy", 4, kAny},
        {{0xC7, 0x00, 0xE0, 0x05}, "ljp   05E000", 4, 0},
        {{0xF7}, "mul   ", 1, 0},
        {{0xCC}, "bool  hl", 1, kAny},
        {{0x27, 0xFE}, "add   sp,FE", 2, kAny},
        {{0xE2, 0x00, 0x80}, "jp    lz,8000", 3, 0},
        {{0xED, 0x67}, "ld    xpc,a", 2, kAny},
        {{0xED, 0x76}, "push  ip", 2, 0},
        {{0xED, 0x46}, "ipset 0", 2, kAny},
        {{0xED, 0x4E}, "ipset 2", 2, kAny},
        {{0xED, 0x41}, "ld    bc',de", 2, kAny},
        {{0xED, 0x00, 0x12}, "???   ", 3, 1},
    });
}

TEST_F(DisasmTest, OtherFlagValuesKeepTheSelectedTables)
{
    selectTargetCpu(kMakerCpu);
    // With 7 in the flag, both select calls must leave the maker's tables in force. F7 shows this
    // in text and length: it is the one-byte "mul" here, but a four-byte "rst 30h" in the Z180
    // rows.
    gTargetCpuFlag = 7;
    selectDisasmTables();
    selectInstructionLengthTables();
    EXPECT_EQ(decodeBytes({0xF7}).text, "mul   ");
    // The temporary vector lives until the end of the whole expression, so its data pointer is
    // still good during the call.
    EXPECT_EQ(instructionLength(std::vector<uint8_t>{0xF7}.data(), 1), 1);
}

TEST_F(DisasmTest, ConditionNamesFollowTheSetter)
{
    selectTargetCpu(kZ180Cpu);
    // Only the names change, not the decoding tables: E0 is a conditional return both times, and
    // its condition reads "lz" or "po" according to the last setter call.
    setDisasmConditionNames(&kMakerConditionNames);
    EXPECT_EQ(decodeBytes({0xE0}).text, "ret   lz");
    setDisasmConditionNames(&kZ180ConditionNames);
    EXPECT_EQ(decodeBytes({0xE0}).text, "ret   po");
}

}  // namespace
