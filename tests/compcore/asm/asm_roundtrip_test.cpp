// Assembler to disassembler: a line of every encoder family on both CPUs is
// assembled by the line assembler, and the disassembler reads its bytes back
// as the same instruction (in the disassembler's own names) and length.
#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/asm/disassembler.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "board/sim/simulator.h"

namespace {

// Early revisions warn about indexed CB instructions; the round trip wants
// no messages at all.
constexpr uint16_t kRevisionWithoutCbWarning = 0x0003;

// Runs the bytes as one instruction in the simulator and answers how many of them its decoder
// took. An instruction it cannot decode gives 0, which never equals the size of the non-empty byte
// vector that check() passes in.
size_t simulatedLength(int cpu, const Bytes& bytes)
{
    sim::Simulator simulator(cpu == kZ180Cpu ? sim::Cpu::Z180 : sim::Cpu::Kx5);
    // The same address the fixture assembles root code at, so the program counter matches the one
    // relative jumps were encoded for.
    simulator.load(0x4000, bytes);
    simulator.regs().pc = 0x4000;
    // Pushes, pops, calls and returns are really executed, so the stack pointer is set well away
    // from the code bytes.
    simulator.regs().sp = 0xD000;
    const sim::SimStop stop = simulator.step();
    // Other stop reasons are accepted, because the instruction was decoded and its length is still
    // valid.
    if (stop.reason == sim::StopReason::IllegalOpcode || stop.reason == sim::StopReason::Unsupported)
        return 0;
    return simulator.lastInstructionLength();
}

// The text is compared exactly: the mnemonic is padded to six columns, even with no operand after
// it ("nop   "), no space follows a comma, and numbers are hexadecimal without a prefix, so 5 in
// "sbc a, 5" reads back as 05.
struct RoundTrip {
    const char* line;
    const char* text;
};

class RoundTripTest : public AsmTest {
protected:
    // Puts the target CPU and board id back before the base class takes its tables down. check()
    // also runs this after each row, so a row cannot rely on the CPU chosen for the one before.
    void TearDown() override
    {
        selectTargetCpu(kMakerCpu);
        gBoardCpuId = 0;
        AsmTest::TearDown();
    }

    // Takes each row through three stages: the assembler makes the bytes, the disassembler must
    // return the expected text and use up exactly those bytes, and the simulator must agree on the
    // length. The two length checks catch a stray or missing byte that the text alone would not
    // show.
    void check(int cpu, const std::vector<RoundTrip>& rows)
    {
        for (const RoundTrip& row : rows) {
            // A fresh fixture per row brings the code address back to its start. Without it the
            // rows would follow one another in the cache, and the jr and djnz targets, chosen near
            // 0x4000, would be encoded with other displacements.
            SetUp();
            // Comes after SetUp() and before assembling, since both the mnemonic lookup and the
            // disassembler's names depend on the selected CPU.
            selectTargetCpu(cpu);
            gBoardCpuId = kRevisionWithoutCbWarning;
            // Read before assembling, which moves the current address past the new bytes. The
            // disassembler needs the instruction's own address to turn a displacement back into a
            // target.
            const ADDR24 start = rootCode().current();
            const Bytes bytes = assemble({row.line});
            // Ends the whole check, as there is nothing to disassemble or simulate without bytes.
            ASSERT_FALSE(bytes.empty()) << row.line;
            // A line can produce bytes and still list a warning, so the empty list is checked
            // separately.
            EXPECT_TRUE(listed().empty()) << row.line;
            int16_t length = 0;
            std::string text;
            disassembleInstruction(start, bytes.data(), bytes.size(), length, text);
            EXPECT_EQ(text, row.text) << row.line;
            EXPECT_EQ(static_cast<size_t>(length), bytes.size()) << row.line;
            // The simulator, whose decoder shares nothing with these tables,
            // must take the same number of bytes for the instruction.
            EXPECT_EQ(simulatedLength(cpu, bytes), bytes.size()) << row.line;
            // Pairs with the SetUp() at the top of the loop, so the tables and caches of one row
            // are gone before the next row builds its own.
            TearDown();
        }
    }
};

TEST_F(RoundTripTest, Z180Families)
{
    // Relative jumps are written as targets and come back as targets: "jr 0x4010" at 0x4000 holds
    // 0x4010 - 0x4002 = 0x0E, and "jr nz, 0x3FF0" holds -18, or 0xEE. The text need not repeat the
    // source's register name: "ld i, a" reads back with eir and "ld a, r" with iir.
    check(kZ180Cpu, {
        {"nop", "nop   "},
        {"halt", "halt  "},
        {"exx", "exx   "},
        {"neg", "neg   "},
        {"reti", "reti  "},
        {"ldir", "ldir  "},
        {"ld a, b", "ld    a,b"},
        {"ld i, a", "ld    eir,a"},
        {"ld a, r", "ld    a,iir"},
        {"ld sp, hl", "ld    sp,hl"},
        {"ld sp, ix", "ld    sp,ix"},
        {"ld a, (bc)", "ld    a,(bc)"},
        {"ld a, (de)", "ld    a,(de)"},
        {"ld c, (hl)", "ld    c,(hl)"},
        {"ld e, (ix+5)", "ld    e,(ix+5)"},
        {"ld d, (iy-2)", "ld    d,(iy-2)"},
        {"ld a, (0x1234)", "ld    a,(1234)"},
        {"ld hl, (0x1234)", "ld    hl,(1234)"},
        {"ld ix, (0x1234)", "ld    ix,(1234)"},
        {"ld bc, (0x1234)", "ld    bc,(1234)"},
        {"ld de, (0x1234)", "ld    de,(1234)"},
        {"ld sp, (0x1234)", "ld    sp,(1234)"},
        {"ld bc, 0x1234", "ld    bc,1234"},
        {"ld iy, 0x1234", "ld    iy,1234"},
        {"ld b, 0x12", "ld    b,12"},
        {"ld (bc), a", "ld    (bc),a"},
        {"ld (hl), c", "ld    (hl),c"},
        {"ld (hl), 0x12", "ld    (hl),12"},
        {"ld (ix+1), 0x34", "ld    (ix+1),34"},
        {"ld (iy+2), e", "ld    (iy+2),e"},
        {"ld (0x1234), a", "ld    (1234),a"},
        {"ld (0x1234), hl", "ld    (1234),hl"},
        {"ld (0x1234), iy", "ld    (1234),iy"},
        {"ld (0x1234), de", "ld    (1234),de"},
        {"push bc", "push  bc"},
        {"pop af", "pop   af"},
        {"push ix", "push  ix"},
        {"pop iy", "pop   iy"},
        {"inc a", "inc   a"},
        {"inc (hl)", "inc   (hl)"},
        {"inc (ix+3)", "inc   (ix+3)"},
        {"dec de", "dec   de"},
        {"inc iy", "inc   iy"},
        {"add a, b", "add   a,b"},
        {"adc a, (hl)", "adc   a,(hl)"},
        {"sub (ix+1)", "sub   (ix+1)"},
        {"sbc a, 5", "sbc   a,05"},
        {"and c", "and   c"},
        {"xor (hl)", "xor   (hl)"},
        {"or 0x0F", "or    0F"},
        {"cp (iy-1)", "cp    (iy-1)"},
        {"add hl, de", "add   hl,de"},
        {"add ix, sp", "add   ix,sp"},
        {"adc hl, bc", "adc   hl,bc"},
        {"sbc hl, sp", "sbc   hl,sp"},
        {"rlc b", "rlc   b"},
        {"rrc (hl)", "rrc   (hl)"},
        {"rl (ix+1)", "rl    (ix+1)"},
        {"sra e", "sra   e"},
        {"srl a", "srl   a"},
        {"bit 3, c", "bit   3,c"},
        {"res 7, (hl)", "res   7,(hl)"},
        {"set 0, (iy+4)", "set   0,(iy+4)"},
        {"ex de, hl", "ex    de,hl"},
        {"ex af, af'", "ex    af,af'"},
        {"ex (sp), hl", "ex    (sp),hl"},
        {"ex (sp), ix", "ex    (sp),ix"},
        {"jp 0x1234", "jp    1234"},
        {"jp c, 0x1234", "jp    c,1234"},
        {"jp (hl)", "jp    (hl)"},
        {"jp (ix)", "jp    (ix)"},
        {"jr 0x4010", "jr    4010"},
        {"jr nz, 0x3FF0", "jr    nz,3FF0"},
        {"djnz 0x4002", "djnz  4002"},
        {"call 0x1234", "call  1234"},
        {"call z, 0x1234", "call  z,1234"},
        {"ret", "ret   "},
        {"ret nc", "ret   nc"},
        {"rst 38h", "rst   38h"},
        {"im 2", "im    2"},
        {"in a, (0x10)", "in    a,(10)"},
        {"in b, (c)", "in    b,(c)"},
        {"in0 c, (0x20)", "in0   c,(20)"},
        {"out (0x10), a", "out   (10),a"},
        {"out (c), d", "out   (c),d"},
        {"out0 (0x20), e", "out0  (20),e"},
        {"mlt hl", "mlt   hl"},
        {"tst b", "tst   b"},
        {"tst (hl)", "tst   (hl)"},
        {"tst 0x12", "tst   12"},
        {"tstio 0x34", "tstio 34"},
    });
}

TEST_F(RoundTripTest, MakerFamilies)
{
    // Several rows read back differently because two spellings share one encoding: "ret nv"
    // returns as "ret lz", "ld (hl), hl" as the indexed form with displacement 0, and -2 as its
    // byte FE. "lcall xmem 0x20000" turns a physical address into a segment and offset, 12 and
    // E000, since 0x12 * 0x1000 + 0xE000 = 0x20000. A prefixed line such as "ioi ld a, (hl)"
    // counts as one instruction, prefix byte included, in both the disassembler and the simulator.
    check(kMakerCpu, {
        {"nop", "nop   "},
        {"ld a, b", "ld    a,b"},
        {"ld iir, a", "ld    iir,a"},
        {"ld eir, a", "ld    eir,a"},
        {"ld a, iir", "ld    a,iir"},
        {"ld hl, ix", "ld    hl,ix"},
        {"ld iy, hl", "ld    iy,hl"},
        {"ld xpc, a", "ld    xpc,a"},
        {"ld a, xpc", "ld    a,xpc"},
        {"ld hl', de", "ld    hl',de"},
        {"ld bc', bc", "ld    bc',bc"},
        {"ld hl, (sp+4)", "ld    hl,(sp+4)"},
        {"ld hl, (ix+4)", "ld    hl,(ix+4)"},
        {"ld hl, (hl+4)", "ld    hl,(hl+4)"},
        {"ld (sp+4), hl", "ld    (sp+4),hl"},
        {"ld (ix+2), hl", "ld    (ix+2),hl"},
        {"ld (hl), hl", "ld    (hl+0),hl"},
        {"push ip", "push  ip"},
        {"pop ip", "pop   ip"},
        {"ex (sp), hl", "ex    (sp),hl"},
        {"ex de', hl", "ex    de',hl"},
        {"add sp, -2", "add   sp,FE"},
        {"and hl, de", "and   hl,de"},
        {"or hl, de", "or    hl,de"},
        {"bool hl", "bool  hl"},
        {"bool iy", "bool  iy"},
        {"rr de", "rr    de"},
        {"rr hl", "rr    hl"},
        {"rl de", "rl    de"},
        {"mul", "mul   "},
        {"ret lz", "ret   lz"},
        {"ret nv", "ret   lz"},
        {"ipset 1", "ipset 1"},
        {"ldp (hl), hl", "ldp   (hl),hl"},
        {"ldp (ix), hl", "ldp   (ix),hl"},
        {"ldp (0x1234), hl", "ldp   (1234),hl"},
        {"ldp (0x1234), iy", "ldp   (1234),iy"},
        {"ldp hl, (hl)", "ldp   hl,(hl)"},
        {"ldp hl, (iy)", "ldp   hl,(iy)"},
        {"ldp hl, (0x1234)", "ldp   hl,(1234)"},
        {"ldp ix, (0x1234)", "ldp   ix,(1234)"},
        {"ljp 0x13E000", "ljp   13E000"},
        {"lcall xmem 0x20000", "lcall 12E000"},
        {"lcall root 0x1234", "lcall 001234"},
        {"ioi ld a, (hl)", "ioi ld    a,(hl)"},
        {"ioe ld (hl), b", "ioe ld    (hl),b"},
        {"ld a', b", "ld    a',b"},
        {"ldir", "ldir  "},
        {"lddr", "lddr  "},
        {"ldi", "ldi   "},
        {"ldd", "ldd   "},
        {"jp 0x1234", "jp    1234"},
        {"call 0x1234", "call  1234"},
        {"jp nz, 0x1234", "jp    nz,1234"},
        {"sub (ix+1)", "sub   (ix+1)"},
        {"cp 5", "cp    05"},
        {"rst 10h", "rst   10h"},
        {"inc (ix+3)", "inc   (ix+3)"},
        {"bit 3, (iy+1)", "bit   3,(iy+1)"},
    });
}

}  // namespace
