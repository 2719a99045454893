// The instruction encoders: bytes of every family on both CPUs, the forms
// each CPU refuses, the jumps and calls that go straight into the code
// cache, and the warnings and prefix permissions the encoders set.
#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/asm/asm_encoders.h"
#include "compcore/asm/asm_lexer.h"
#include "compcore/asm/asm_prefix_state.h"
#include "compcore/asm/asm_tables.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/driver/map_file.h"
#include "compcore/input/directives.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Where every instruction of these tests starts.
constexpr uint16_t kCodeStart = 0x4000;

// Whether a listed text ends with the expected message (the list puts the
// file and kind in front).
bool shows(const Listed& entry, const std::string& message)
{
    // The size test must come first. For a text shorter than the message the subtraction would
    // wrap around, and compare would throw on a start position past the end.
    return entry.text.size() >= message.size() &&
           entry.text.compare(entry.text.size() - message.size(), message.size(), message) == 0;
}

enum Cpu { kZ180Line, kMakerLine };

// What one instruction produced.
struct Encoded {
    std::string buffer;   // the instruction's bytes in the line's buffer
    std::string code;     // bytes that went straight into the code cache
    // Set during encoding and used by bytesOf to decide which of the two texts holds the
    // instruction.
    bool direct = false;
};

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (uint8_t byte : bytes) {
        // Room for a blank, two digits and the closing zero. The first byte gets no blank, so the
        // result can be compared with a row's text as it stands, and no bytes give an empty
        // string.
        char two[4];
        std::snprintf(two, sizeof two, "%s%02X", text.empty() ? "" : " ", byte);
        text += two;
    }
    return text;
}

// The expected bytes are written just as hex() prints them: capital digits with single blanks
// between, and none at the ends.
struct BytesRow {
    Cpu cpu;
    const char* line;
    const char* bytes;
};

class EncodersTest : public AsmTest {
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        // With this board number the indexed CB instructions give no warning, so the byte tables
        // can demand an empty message list. The test of that warning sets other numbers itself.
        gBoardCpuId = 3;
        // Calls to names are recorded in the map's current entry, so entries left from an earlier
        // test would mix with those checked here.
        clearMapEntries();
    }
    void TearDown() override
    {
        selectTargetCpu(kZ180Cpu);
        gBoardCpuId = 0;
        AsmTest::TearDown();
    }

    // Does what the line assembler does for one plain instruction: reads the
    // mnemonic and runs its encoder at the root code cache's address (or at
    // the given one).
    static Encoded encode(Cpu cpu, const char* line, const ADDR24* at = nullptr)
    {
        selectTargetCpu(cpu == kMakerLine ? kMakerCpu : kZ180Cpu);
        // The parameter "at" hides the fixture function of the same name, hence the leading
        // colons. Going back to 4000 for every instruction makes the rows independent of each
        // other, and the jr displacements rely on it.
        rootCode().setAddress(::at(0, kCodeStart));
        // After encode returns, listed() therefore holds the messages of this one instruction
        // only.
        clearErrorList();
        startAsmLine(line);
        // The first call reads the mnemonic as a plain word, which is then looked up in the table
        // of the CPU selected above.
        nextAsmToken();
        const MnemonicEntry* entry = lookupMnemonic(gAsmLexer.text);
        // A fatal ASSERT cannot stand in a function that returns a value, so a mistyped mnemonic
        // in a row ends the test through an exception.
        if (!entry)
            throw std::string("no mnemonic in ") + line;
        // The word's kind is replaced by the mnemonic's token before the lexer moves on, since the
        // next call overwrites it with the kind of the first operand. The encoder starts with that
        // operand as the current token.
        gAsmLexer.kind = entry->token;
        nextAsmToken();
        // Remembered before encoding: whatever lies between this address and the cache's later
        // position was written by the encoder directly.
        const ADDR24 codeStart = rootCode().current();
        std::vector<uint8_t> bytes;
        bool direct = false;
        {
            // "bytes" and "direct" are filled in through this object, which is gone before they
            // are read below. A given "at" changes only the address the instruction believes it
            // has; the code cache stays at 4000.
            Assemble instruction(at ? *at : codeStart, *entry, bytes, direct);
            encodeInstruction(instruction);
        }
        std::vector<uint8_t> code;
        // When nothing went out directly the cache has not moved, the loop does not run, and
        // "code" stays empty.
        for (ADDR24 a = codeStart; a != rootCode().current(); a = addr24Add(a, 1))
            code.push_back(rootCode().readByteAt(a));
        Encoded result;
        result.buffer = hex(bytes);
        result.code = hex(code);
        result.direct = direct;
        return result;
    }

    // The bytes of an instruction, wherever they went; an instruction that
    // went out directly leaves its buffer empty, any other the code cache.
    static std::string bytesOf(Cpu cpu, const char* line)
    {
        // The side that should be empty is checked as well, so an instruction written to both
        // places fails even if its bytes are right.
        const Encoded result = encode(cpu, line);
        if (result.direct) {
            EXPECT_EQ(result.buffer, "") << line;
            return result.code;
        }
        EXPECT_EQ(result.code, "") << line;
        return result.buffer;
    }

    static void expectBytes(std::initializer_list<BytesRow> rows)
    {
        for (const BytesRow& row : rows) {
            EXPECT_EQ(bytesOf(row.cpu, row.line), row.bytes) << row.line;
            // The message behind the check is built only when the check fails, so listed()[0] is
            // not touched while the list is empty.
            EXPECT_TRUE(listed().empty()) << row.line << ": " << listed()[0].text;
        }
    }
};

TEST_F(EncodersTest, LoadsOnBothCpus)
{
    // Byte operands take signed and unsigned values: -128 becomes 80, 200 becomes C8 and 255
    // becomes FF. Words go out low byte first, so 4*(2+3), which is 20, gives 14 00. On the Z180
    // "i" and "iir" are two spellings of one register, both ED 47.
    expectBytes({
        {kZ180Line, "ld a, b", "78"},            {kMakerLine, "ld c, d", "4A"},
        {kZ180Line, "ld a, (ix-3)", "DD 7E FD"}, {kMakerLine, "ld a, (ix-3)", "DD 7E FD"},
        {kZ180Line, "ld (ix+5), 200", "DD 36 05 C8"}, {kMakerLine, "ld (ix+5), 200", "DD 36 05 C8"},
        {kZ180Line, "ld (hl), -128", "36 80"},   {kMakerLine, "ld (hl), 255", "36 FF"},
        {kZ180Line, "ld hl, 4*(2+3)", "21 14 00"}, {kMakerLine, "ld hl, 4*(2+3)", "21 14 00"},
        {kZ180Line, "ld e, (hl)", "5E"},         {kZ180Line, "ld (hl), c", "71"},
        {kZ180Line, "ld (iy+1), a", "FD 77 01"}, {kZ180Line, "ld b, 0x12", "06 12"},
        {kZ180Line, "ld a, (bc)", "0A"},         {kZ180Line, "ld (de), a", "12"},
        {kZ180Line, "ld a, (0x1234)", "3A 34 12"}, {kZ180Line, "ld (0x1234), hl", "22 34 12"},
        {kZ180Line, "ld ix, (0x1234)", "DD 2A 34 12"}, {kZ180Line, "ld (0x1234), de", "ED 53 34 12"},
        {kMakerLine, "ld sp, (0x10)", "ED 7B 10 00"}, {kZ180Line, "ld iy, 0x4321", "FD 21 21 43"},
        {kZ180Line, "ld sp, ix", "DD F9"},       {kZ180Line, "ld sp, hl", "F9"},
        {kZ180Line, "ld i, a", "ED 47"},         {kZ180Line, "ld a, r", "ED 5F"},
        {kZ180Line, "ld iir, a", "ED 47"},
    });
}

TEST_F(EncodersTest, TheMakersLoads)
{
    // A form written without a displacement still carries one: "ld hl, (hl)" ends in 00, as
    // "(hl+0)" would. Here "ld i, a" is ED 4F like "ld iir, a", not the Z180's ED 47. "ld a', b"
    // is the ordinary load behind the 76 prefix, while "ld hl', de" has an opcode of its own.
    expectBytes({
        {kMakerLine, "ld hl, (ix+4)", "E4 04"},  {kMakerLine, "ld hl, (iy+4)", "FD E4 04"},
        {kMakerLine, "ld hl, (hl+4)", "DD E4 04"}, {kMakerLine, "ld hl, (hl)", "DD E4 00"},
        {kMakerLine, "ld (hl), hl", "DD F4 00"}, {kMakerLine, "ld (ix+2), hl", "F4 02"},
        {kMakerLine, "ld (hl-1), hl", "DD F4 FF"}, {kMakerLine, "ld hl, (sp+4)", "C4 04"},
        {kMakerLine, "ld iy, (sp+4)", "FD C4 04"}, {kMakerLine, "ld (sp+6), ix", "DD D4 06"},
        {kMakerLine, "ld iir, a", "ED 4F"},      {kMakerLine, "ld a, eir", "ED 57"},
        {kMakerLine, "ld i, a", "ED 4F"},        {kMakerLine, "ld xpc, a", "ED 67"},
        {kMakerLine, "ld a, xpc", "ED 77"},      {kMakerLine, "ld hl', de", "ED 61"},
        {kMakerLine, "ld bc', bc", "ED 49"},     {kMakerLine, "ld a', b", "76 78"},
        {kMakerLine, "ld ix, hl", "DD 7D"},      {kMakerLine, "ld hl, iy", "FD 7C"},
        {kMakerLine, "ldp hl, (0x1234)", "ED 6D 34 12"}, {kMakerLine, "ldp (0x1234), iy", "FD 65 34 12"},
        {kMakerLine, "ldp (hl), hl", "ED 64"},   {kMakerLine, "ldp hl, (ix)", "DD 6C"},
    });
}

TEST_F(EncodersTest, ArithmeticStackAndExchange)
{
    // The same source line can need different bytes on each CPU. "ex (sp), hl" is E3 on the Z180
    // but ED 54 on the maker's CPU, where E3 is "ex de', hl". The accumulator may be written out
    // there, so "and a, b" gives A0. The -2 added to sp is a signed byte, FE.
    expectBytes({
        {kZ180Line, "pop af", "F1"},             {kMakerLine, "pop af", "F1"},
        {kZ180Line, "push ix", "DD E5"},         {kMakerLine, "push ip", "ED 76"},
        {kMakerLine, "pop ip", "ED 7E"},         {kZ180Line, "inc (ix+2)", "DD 34 02"},
        {kMakerLine, "dec sp", "3B"},            {kZ180Line, "inc a", "3C"},
        {kMakerLine, "dec iy", "FD 2B"},         {kZ180Line, "dec (hl)", "35"},
        {kZ180Line, "sub 5", "D6 05"},           {kMakerLine, "sub 5", "D6 05"},
        {kZ180Line, "and (hl)", "A6"},           {kMakerLine, "and a, b", "A0"},
        {kZ180Line, "xor a", "AF"},              {kMakerLine, "cp (iy-1)", "FD BE FF"},
        {kZ180Line, "or -128", "F6 80"},         {kMakerLine, "or 0x0F", "F6 0F"},
        {kZ180Line, "add a, 3", "C6 03"},        {kMakerLine, "adc a, (hl)", "8E"},
        {kZ180Line, "sbc hl, de", "ED 52"},      {kMakerLine, "sbc hl, de", "ED 52"},
        {kZ180Line, "adc hl, sp", "ED 7A"},      {kZ180Line, "add ix, ix", "DD 29"},
        {kMakerLine, "add hl, bc", "09"},        {kMakerLine, "add sp, -2", "27 FE"},
        {kMakerLine, "and hl, de", "DC"},        {kMakerLine, "or iy, de", "FD EC"},
        {kMakerLine, "bool ix", "DD CC"},        {kMakerLine, "bool hl", "CC"},
        {kZ180Line, "ex af, af'", "08"},         {kMakerLine, "ex af, af'", "08"},
        {kZ180Line, "ex de, hl", "EB"},          {kMakerLine, "ex de', hl", "E3"},
        {kZ180Line, "ex (sp), hl", "E3"},        {kMakerLine, "ex (sp), hl", "ED 54"},
        {kMakerLine, "ex (sp), iy", "FD E3"},    {kZ180Line, "mlt de", "ED 5C"},
        {kZ180Line, "tst (hl)", "ED 34"},        {kZ180Line, "tst b", "ED 04"},
        {kZ180Line, "tst 0x80", "ED 64 80"},     {kZ180Line, "tstio 5", "ED 74 05"},
    });
}

TEST_F(EncodersTest, RotatesBitsAndFixedInstructions)
{
    // In the indexed forms the displacement stands before the last opcode byte: "sla (ix+1)" is DD
    // CB 01 26. Bit numbers go in steps of 8, so "set 3, (hl)" is C0 + 3*8 + 6, which is DE.
    // Restart addresses are added to C7: 8 gives CF and 30h gives F7.
    expectBytes({
        {kZ180Line, "sla (ix+1)", "DD CB 01 26"}, {kMakerLine, "sla (ix+1)", "DD CB 01 26"},
        {kZ180Line, "rl c", "CB 11"},            {kMakerLine, "srl (hl)", "CB 3E"},
        {kMakerLine, "rr hl", "FC"},             {kMakerLine, "rr ix", "DD FC"},
        {kMakerLine, "rr de", "FB"},             {kMakerLine, "rl de", "F3"},
        {kZ180Line, "res 0, (iy+2)", "FD CB 02 86"}, {kMakerLine, "res 0, (iy+2)", "FD CB 02 86"},
        {kZ180Line, "bit 7, a", "CB 7F"},        {kMakerLine, "set 3, (hl)", "CB DE"},
        {kZ180Line, "halt", "76"},               {kZ180Line, "neg", "ED 44"},
        {kMakerLine, "mul", "F7"},               {kMakerLine, "lret", "ED 45"},
        {kZ180Line, "ldir", "ED B0"},            {kMakerLine, "ldir", "ED B0"},
        {kZ180Line, "im 1", "ED 56"},            {kZ180Line, "im 0", "ED 46"},
        {kZ180Line, "rst 8", "CF"},              {kZ180Line, "rst 30h", "F7"},
        {kMakerLine, "rst 0x28", "EF"},          {kMakerLine, "ipset 2", "ED 4E"},
        {kMakerLine, "ipset 3", "ED 5E"},        {kZ180Line, "in0 a, (0x10)", "ED 38 10"},
        {kZ180Line, "in a, (0xFE)", "DB FE"},    {kZ180Line, "in b, (c)", "ED 40"},
        {kZ180Line, "out (c), a", "ED 79"},      {kZ180Line, "out (0x10), a", "D3 10"},
        {kZ180Line, "out0 (0x20), b", "ED 01 20"},
    });
}

// Every instruction is at 00:4000: jr displacements count from 00:4002.
TEST_F(EncodersTest, JumpsCallsAndReturns)
{
    // The jr rows touch both ends of the range: 4081 - 4002 is 127 (7F) and 3F82 - 4002 is -128
    // (80). A label not yet defined leaves 00. "(0x10)+2" is an expression, not a memory operand,
    // and jumps to 0012. For "lcall xmem" the physical address 20000 becomes page 12, offset E000,
    // because 12000 + E000 is 20000; "ljp 0x13E000" already holds page and offset.
    expectBytes({
        {kZ180Line, "jp nz, 0x1234", "C2 34 12"}, {kMakerLine, "jp nz, 0x1234", "C2 34 12"},
        {kZ180Line, "jp 0x1234", "C3 34 12"},    {kMakerLine, "sjp 0x1234", "C3 34 12"},
        {kZ180Line, "jp (hl)", "E9"},            {kMakerLine, "jp (ix)", "DD E9"},
        {kZ180Line, "jp (0x10)+2", "C3 12 00"},  {kMakerLine, "jp m, 0x4000", "FA 00 40"},
        {kMakerLine, "ljp 0x13E000", "C7 00 E0 13"},
        {kZ180Line, "jr 0x4000", "18 FE"},       {kMakerLine, "jr c, 0x4081", "38 7F"},
        {kZ180Line, "jr nz, 0x3F82", "20 80"},   {kMakerLine, "djnz 0x4010", "10 0E"},
        {kZ180Line, "jr forward", "18 00"},      {kMakerLine, "djnz forward", "10 00"},
        {kZ180Line, "call 0x1234", "CD 34 12"},  {kMakerLine, "call 0x1234", "CD 34 12"},
        {kZ180Line, "call nz, 0x1234", "C4 34 12"},
        {kMakerLine, "lcall xmem 0x20000", "CF 00 E0 12"}, {kMakerLine, "lcall root 0x1234", "CF 34 12 00"},
        {kMakerLine, "lcall 0x12, 0xE000", "CF 00 E0 12"},
        {kZ180Line, "ret", "C9"},                {kMakerLine, "ret z", "C8"},
        {kZ180Line, "ret z", "C8"},              {kMakerLine, "ret nv", "E0"},
        {kMakerLine, "ret v", "E8"},             {kZ180Line, "ret pe", "E8"},
    });
}

TEST_F(EncodersTest, AJumpToALabelNotYetDefinedLeavesItsAddressOpen)
{
    // The opcode goes straight into the code cache with two zero bytes where the address belongs.
    // An unknown name is no error at this point, so the message list stays empty.
    const Encoded jump = encode(kMakerLine, "jp later");
    EXPECT_TRUE(jump.direct);
    EXPECT_EQ(jump.code, "C3 00 00");
    const Encoded call = encode(kZ180Line, "call z, later");
    EXPECT_EQ(call.code, "CC 00 00");
    EXPECT_TRUE(listed().empty());
}

// Columns count from 1. In "rst 8" the operand is in column 5; for "ipset" without an operand the
// column is 6, just past the word.
struct RefusalRow {
    Cpu cpu;
    const char* line;
    unsigned message;
    int column;
};

TEST_F(EncodersTest, RefusedFormsAreReportedAtTheirOperand)
{
    // Several rows lie one step outside a limit that the byte tables above accept: 4082 is 128
    // bytes from 4002 and 3F81 is -129, and the byte values 256 and -129 are refused where 255 and
    // -128 pass. Other rows are valid on one CPU only, such as "rr hl" or "rst 8", and are tried
    // here on the other.
    const RefusalRow rows[] = {
        {kMakerLine, "rst 8", 770, 5},           {kMakerLine, "rst 30h", 770, 5},
        {kZ180Line, "rst 0x11", 770, 5},         {kMakerLine, "ld sp', hl", 761, 6},
        {kZ180Line, "jr 0x4082", 771, 4},        {kMakerLine, "jr 0x3F81", 771, 4},
        {kZ180Line, "bit 8, a", 773, 5},         {kMakerLine, "set -1, a", 762, 5},
        {kZ180Line, "im 3", 772, 4},             {kZ180Line, "in0 a, (c)", 762, 8},
        {kZ180Line, "out0 (c), a", 762, 6},      {kZ180Line, "in b, (0x10)", 761, 4},
        {kZ180Line, "out (0x10), b", 761, 13},   {kZ180Line, "in a, (300)", 765, 8},
        {kMakerLine, "ipset 4", 765, 7},         {kMakerLine, "ipset", 762, 6},
        {kZ180Line, "ld (hl), 256", 765, 10},    {kMakerLine, "ld (ix+1), -129", 765, 12},
        {kZ180Line, "cp 300", 765, 4},           {kZ180Line, "tst -129", 765, 5},
        {kZ180Line, "ex af, af", 761, 8},        {kZ180Line, "ex de', hl", 761, 4},
        {kZ180Line, "ld b, (de)", 761, 4},       {kZ180Line, "ld (bc), b", 761, 10},
        {kZ180Line, "ld hl, (hl)", 774, 8},      {kZ180Line, "ld (hl), hl", 761, 10},
        {kZ180Line, "ld hl, ix", 761, 8},        {kZ180Line, "ld xpc, a", 761, 9},
        {kZ180Line, "ld hl', de", 761, 9},       {kZ180Line, "ld i, b", 761, 7},
        {kZ180Line, "ld (0x10), b", 761, 12},    {kZ180Line, "ld (bc), 5", 774, 10},
        {kZ180Line, "push ip", 761, 6},          {kMakerLine, "push sp", 761, 6},
        {kZ180Line, "sub b, c", 761, 5},         {kZ180Line, "add b", 774, 5},
        {kZ180Line, "and hl, de", 761, 5},       {kZ180Line, "add sp, 2", 761, 5},
        {kZ180Line, "add hl, ix", 761, 9},       {kMakerLine, "and hl, bc", 761, 9},
        {kZ180Line, "rr hl", 761, 4},            {kMakerLine, "rl hl", 761, 4},
        {kZ180Line, "jr po, 0x4000", 766, 4},    {kMakerLine, "jr lz, 0x4000", 766, 4},
        {kMakerLine, "call nz, 0x1234", 766, 6}, {kMakerLine, "ldp (ix+2), hl", 461, 5},
        {kMakerLine, "ldp ix, (hl)", 761, 5},    {kMakerLine, "ldp (hl), de", 761, 11},
        {kMakerLine, "ldp bc, (0x10)", 761, 5},
    };
    for (const RefusalRow& row : rows) {
        encode(row.cpu, row.line);
        const std::vector<Listed> messages = listed();
        // Each refusal must give exactly one message, so an encoder that reports an operand and
        // then trips over it again fails here. The check is fatal because the lines below read
        // messages[0].
        ASSERT_EQ(messages.size(), 1u) << row.line;
        EXPECT_TRUE(shows(messages[0], numbered(row.message))) << messages[0].text << " / " << row.line;
        EXPECT_EQ(messages[0].column, row.column) << row.line;
    }
}

TEST_F(EncodersTest, ALongCallWithAPlainNumberNeedsRootOrXmem)
{
    // The number could be a logical or a physical address, so nothing is encoded at all: both the
    // code cache and the buffer stay empty, and the message points at the number.
    const Encoded result = encode(kMakerLine, "lcall 0x20000");
    EXPECT_EQ(result.code, "");
    EXPECT_EQ(result.buffer, "");
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_TRUE(shows(listed()[0],
                      "Must specify destination as logical or physical address using root or xmem keyword."))
        << listed()[0].text;
    EXPECT_EQ(listed()[0].column, 7);

    // Looking the operand over first does not report its tokens twice.
    EXPECT_EQ(encode(kMakerLine, "lcall root 0x10L").code, "CF 10 00 00");
    // The call is encoded despite the message. Exactly one entry shows that reading the operand a
    // second time adds no second report.
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_TRUE(shows(listed()[0], numbered(807))) << listed()[0].text;
}

TEST_F(EncodersTest, AWordThatIsNoConditionIsLeftToTheLine)
{
    // "nv" is the maker's name: on the Z180 ret is plain and "nv" remains.
    const Encoded result = encode(kZ180Line, "ret nv");
    EXPECT_EQ(result.buffer, "C9");
    // The lexer must still stand on the unread word so that the caller can deal with it. The
    // encoder itself reports nothing. On the maker's CPU the same line is the single byte E0.
    EXPECT_EQ(gAsmLexer.kind, kAsmIdentifier);
    EXPECT_EQ(gAsmLexer.text, "nv");
    EXPECT_TRUE(listed().empty());
}

TEST_F(EncodersTest, CallsToANameGoToTheMapFile)
{
    // The function has to be added first, because the names called afterwards are collected in the
    // current map entry.
    mapAddFunction("caller", makeAddr24(0, 0x4000), 0, 1);
    encode(kZ180Line, "call helper");
    encode(kMakerLine, "lcall xmem far_helper");
    encode(kMakerLine, "call 0x1234");
    encode(kMakerLine, "jp elsewhere");
    ASSERT_NE(gMapCurrentEntry, nullptr);
    // The call to a number and the jump to a name add nothing. Both kinds of call are recorded by
    // bare name, without the "xmem" keyword.
    EXPECT_EQ(gMapCurrentEntry->calledNames, (std::set<std::string>{"far_helper", "helper"}));
}

TEST_F(EncodersTest, IndexedCbInstructionsWarnOnEarlyBoards)
{
    const struct {
        const char* line;
        const char* pattern;
    } rows[] = {
        {"sla (ix+1)", "sla (ix+d)"},
        {"bit 3, (iy+0)", "bit b, (iy+d)"},
        {"set 0, (ix-2)", "set b, (ix+d)"},
    };
    // The warning names the general form, not the operands written: "bit 3, (iy+0)" is reported as
    // "bit b, (iy+d)". The list is checked for a single entry per line.
    gBoardCpuId = 2;
    for (const auto& row : rows) {
        encode(kMakerLine, row.line);
        ASSERT_EQ(listed().size(), 1u) << row.line;
        EXPECT_TRUE(shows(listed()[0], numbered(3032, row.pattern))) << listed()[0].text;
    }
    // Same operation and board, but without an index register there is no warning.
    encode(kMakerLine, "sla (hl)");
    EXPECT_TRUE(listed().empty());
    gBoardCpuId = 3;
    encode(kMakerLine, "sla (ix+1)");
    EXPECT_TRUE(listed().empty());
    // This case differs in both board number and CPU: a Z180 line gets no warning for an indexed
    // form.
    gBoardCpuId = 0x100;
    encode(kZ180Line, "res 1, (iy+1)");
    EXPECT_TRUE(listed().empty());
}

TEST_F(EncodersTest, RetInTheXmemWindowWarnsUnlessGenerated)
{
    // Only the address handed to the instruction lies in the xmem window, which starts at E000.
    // The bytes are still collected from the root code cache.
    const ADDR24 window = at(0x12, 0xE100);
    encode(kMakerLine, "ret", &window);
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_TRUE(shows(listed()[0], numbered(3040))) << listed()[0].text;
    gInGeneratedLine = 1;
    encode(kMakerLine, "ret nz", &window);
    EXPECT_TRUE(listed().empty());
    // Switched off again so that the silence of the last "ret" comes from its root address and not
    // from this flag.
    gInGeneratedLine = 0;
    encode(kMakerLine, "ret");
    EXPECT_TRUE(listed().empty());
}

TEST_F(EncodersTest, BlockMovesBecomeCallsWhenDataMemoryWaits)
{
    // With this flag set the repeating moves "ldir" and "lddr" go out as a call whose address is
    // still open, CD 00 00. The single step "ldi" keeps its own opcode, and so does "ldir" on the
    // Z180.
    gDataWaitsUsed = 1;
    const Encoded call = encode(kMakerLine, "ldir");
    EXPECT_TRUE(call.direct);
    EXPECT_EQ(call.code, "CD 00 00");
    EXPECT_TRUE(encode(kMakerLine, "lddr").direct);
    EXPECT_EQ(bytesOf(kMakerLine, "ldi"), "ED A0");
    EXPECT_EQ(bytesOf(kZ180Line, "ldir"), "ED B0");
    // Under an I/O prefix the instruction itself is wanted.
    gIoPrefixDepth = 1;
    EXPECT_EQ(bytesOf(kMakerLine, "ldir"), "ED B0");
}

TEST_F(EncodersTest, MemoryFormsPermitAnIoPrefixAndWrittenRegistersAltd)
{
    // The two permissions are separate. "ld a, (hl)" reads memory into a register and allows both,
    // "ld (0x10), a" only stores and allows the I/O prefix alone, and "nop" allows neither. The
    // stack does not count as memory here: "pop hl" allows only altd, and "push hl" nothing.
    const struct {
        Cpu cpu;
        const char* line;
        bool io;
        bool altd;
    } rows[] = {
        {kMakerLine, "ld a, (hl)", true, true},   {kMakerLine, "ld a, b", false, true},
        {kMakerLine, "ld (0x10), a", true, false}, {kMakerLine, "ldd", true, false},
        {kZ180Line, "ldi", true, false},          {kMakerLine, "nop", false, false},
        {kMakerLine, "inc (ix+1)", true, false},  {kMakerLine, "pop hl", false, true},
        {kMakerLine, "push hl", false, false},    {kMakerLine, "ldp hl, (0x10)", true, false},
    };
    for (const auto& row : rows) {
        // The flags are read straight after each line, and rows that expect false follow rows that
        // expect true, so a permission left over from the line before would show.
        encode(row.cpu, row.line);
        EXPECT_EQ(gIoPrefixPermitted, row.io) << row.line;
        EXPECT_EQ(gAltdPermitted, row.altd) << row.line;
    }
}

}  // namespace
