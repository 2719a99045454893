// Z180 instruction semantics over a table: each row runs hand-written bytes
// from given registers and compares the registers and the flags the Z180
// documents for that instruction.
#include "tests/sim/sim_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace sim {
namespace {

// Bits 3 and 5 of F are left out, so a row says nothing about them.
constexpr uint8_t kDocumented = kFlagS | kFlagZ | kFlagH | kFlagPV | kFlagN | kFlagC;

// A register pair is written as one word, with A in the high byte of af and F in the low byte. The
// last two members have defaults, so most rows leave them out.
struct Row {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t af, bc, de, hl;             // before
    uint16_t afAfter, bcAfter, deAfter, hlAfter;
    // The mask is applied to both the actual and the expected flags; bits outside it may hold
    // anything.
    uint8_t flagMask = kDocumented;      // the flags the instruction defines
    // This must match the number of instructions in code, or the registers are compared too early
    // or after bytes beyond the row.
    unsigned steps = 1;
};

std::string hex(uint16_t value)
{
    // A 16-bit value takes four digits and the terminator, so eight bytes are enough. Bytes print
    // with two leading zeros.
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Each row runs in its own simulator, so no register or memory content passes from one row to the
// next. The checks are EXPECT and carry the row's name, so a failing row is identified and the
// later rows still run.
void runRows(Cpu cpu, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        Simulator s = simulatorWith(cpu, row.code);
        s.regs().main.setAf(row.af);
        s.regs().main.setBc(row.bc);
        s.regs().main.setDe(row.de);
        s.regs().main.setHl(row.hl);
        const SimStop stop = stepCount(s, row.steps);
        // The steps must end without a stop; a halt or an illegal opcode fails the row even if the
        // registers happen to match.
        EXPECT_EQ(stop.reason, StopReason::None) << row.name;
        const RegisterSet& r = s.regs().main;
        EXPECT_EQ(hex(r.a), hex(row.afAfter >> 8)) << row.name << ": A";
        EXPECT_EQ(hex(r.f & row.flagMask), hex(row.afAfter & row.flagMask)) << row.name << ": F";
        EXPECT_EQ(hex(r.bc()), hex(row.bcAfter)) << row.name << ": BC";
        EXPECT_EQ(hex(r.de()), hex(row.deAfter)) << row.name << ": DE";
        EXPECT_EQ(hex(r.hl()), hex(row.hlAfter)) << row.name << ": HL";
    }
}

TEST(SimulatorZ180Table, ArithmeticAndLogic)
{
    // The expected F is the sum of S 80h, Z 40h, H 10h, P/V 04h, N 02h and C 01h. For "sub b
    // borrows", 10h - 20h is F0h with S, N and C, hence F083h. For "add hl keeps s z pv", C4h
    // going in gains only H and C and becomes D5h. For "daa after sub", 42h - 15h is 2Dh with a
    // half borrow, so daa subtracts 6 to reach 27h; its four set bits give even parity and N
    // stays, hence 06h.
    runRows(Cpu::Z180, {
        {"sub b borrows", {0x90}, 0x1000, 0x2000, 0, 0, 0xF083, 0x2000, 0, 0},
        {"cp equal keeps a", {0xFE, 0x42}, 0x4200, 0, 0, 0, 0x4242, 0, 0, 0},
        {"and n sets h and parity", {0xE6, 0x0F}, 0xF000, 0, 0, 0, 0x0054, 0, 0, 0},
        {"xor a", {0xAF}, 0x55FF, 0, 0, 0, 0x0044, 0, 0, 0},
        {"or n odd parity", {0xF6, 0x06}, 0x0100, 0, 0, 0, 0x0700, 0, 0, 0},
        {"adc a,n with carry", {0xCE, 0x0F}, 0x0001, 0, 0, 0, 0x1010, 0, 0, 0},
        {"sbc a,b with carry", {0x98}, 0x0001, 0x0000, 0, 0, 0xFF93, 0, 0, 0},
        {"inc keeps carry", {0x3C}, 0x7F01, 0, 0, 0, 0x8095, 0, 0, 0},
        {"dec to zero", {0x05}, 0x0000, 0x0100, 0, 0, 0x0042, 0x0000, 0, 0},
        {"adc hl overflows", {0xED, 0x5A}, 0x0001, 0, 0x0000, 0x7FFF, 0x0094, 0, 0, 0x8000},
        {"sbc hl borrows", {0xED, 0x42}, 0x0000, 0x0001, 0, 0x0000, 0x0093, 0x0001, 0, 0xFFFF},
        {"add hl keeps s z pv", {0x09}, 0x00C4, 0x0001, 0, 0xFFFF, 0x00D5, 0x0001, 0, 0x0000},
        {"neg 1", {0xED, 0x44}, 0x0100, 0, 0, 0, 0xFF93, 0, 0, 0},
        {"neg 80", {0xED, 0x44}, 0x8000, 0, 0, 0, 0x8087, 0, 0, 0},
        {"daa after sub", {0xD6, 0x15, 0x27}, 0x4200, 0, 0, 0, 0x2706, 0, 0, 0, kDocumented, 2},
        {"cpl", {0x2F}, 0x5A00, 0, 0, 0, 0xA512, 0, 0, 0},
        {"scf then ccf", {0x37, 0x3F}, 0x0000, 0, 0, 0, 0x0010, 0, 0, 0, kDocumented, 2},
        {"mlt hl", {0xED, 0x6C}, 0, 0, 0, 0xFFFF, 0, 0, 0, 0xFE01},
        {"tst b keeps a", {0xED, 0x04}, 0xF000, 0x0F00, 0, 0, 0xF054, 0x0F00, 0, 0},
        {"tst n", {0xED, 0x64, 0x81}, 0x8000, 0, 0, 0, 0x8090, 0, 0, 0},
        {"16-bit inc and dec leave flags", {0x03, 0x1B}, 0x00FF, 0xFFFF, 0x0000, 0, 0x00FF, 0x0000, 0xFFFF, 0,
         kDocumented, 2},
    });
}

TEST(SimulatorZ180Table, RotatesShiftsAndBits)
{
    // The one-byte accumulator rotates leave S, Z and P/V alone, so rra turns 01h into 00h with
    // only C set, while the CB forms set them from the result: rl c from 80h gives 00h with Z, P/V
    // and C, or 45h. The bit rows mask out S and P/V, which that instruction does not define.
    runRows(Cpu::Z180, {
        {"rlca", {0x07}, 0x8100, 0, 0, 0, 0x0301, 0, 0, 0},
        {"rra leaves z", {0x1F}, 0x0100, 0, 0, 0, 0x0001, 0, 0, 0},
        {"rl c", {0xCB, 0x11}, 0x0000, 0x0080, 0, 0, 0x0045, 0x0000, 0, 0},
        {"sra b", {0xCB, 0x28}, 0x0000, 0x8100, 0, 0, 0x0085, 0xC000, 0, 0},
        {"srl a", {0xCB, 0x3F}, 0x0100, 0, 0, 0, 0x0045, 0, 0, 0},
        {"sla e", {0xCB, 0x23}, 0, 0, 0x0040, 0, 0x0080, 0, 0x0080, 0},
        {"rrc d", {0xCB, 0x0A}, 0, 0, 0x0100, 0, 0x0081, 0, 0x8000, 0},
        {"bit 7,h set", {0xCB, 0x7C}, 0x0001, 0, 0, 0x8000, 0x0011, 0, 0, 0x8000,
         kFlagZ | kFlagH | kFlagN | kFlagC},
        {"bit 0,l clear", {0xCB, 0x45}, 0x0000, 0, 0, 0x00FE, 0x0050, 0, 0, 0x00FE, kFlagZ | kFlagH | kFlagN | kFlagC},
        {"res and set", {0xCB, 0x80, 0xCB, 0xF9}, 0, 0x0100, 0, 0, 0, 0x0080, 0, 0, kDocumented, 2},
    });
}

TEST(SimulatorZ180Table, ExchangesAndRegisterMoves)
{
    Simulator s = simulatorWith(Cpu::Z180, {0x08, 0xD9, 0xEB, 0xDD, 0xE3, 0xFD, 0xF9, 0xED, 0x57});
    // The two register sets get different values, so an exchange that does nothing or moves the
    // wrong pair shows up.
    s.regs().main.setAf(0x1234);
    s.regs().alt.setAf(0x5678);
    s.regs().main.setBc(0x1111);
    s.regs().alt.setBc(0x2222);
    s.regs().main.setDe(0x3333);
    s.regs().main.setHl(0x4444);
    s.regs().alt.setHl(0x5555);
    s.regs().ix = 0xAAAA;
    s.regs().iy = 0xC000;
    s.regs().i = 0x80;
    s.regs().iff2 = true;
    // SP starts at kStackTop, so this word is the one ex (sp),ix swaps.
    s.poke16(kStackTop, 0xBBBB);
    stepCount(s, 2); // ex af,af'; exx
    EXPECT_EQ(s.regs().af(), 0x5678);
    EXPECT_EQ(s.regs().alt.af(), 0x1234);
    EXPECT_EQ(s.regs().bc(), 0x2222);
    EXPECT_EQ(s.regs().hl(), 0x5555);
    stepCount(s, 1); // ex de,hl
    EXPECT_EQ(s.regs().de(), 0x5555);
    stepCount(s, 1); // ex (sp),ix
    EXPECT_EQ(s.regs().ix, 0xBBBB);
    EXPECT_EQ(s.peek16(kStackTop), 0xAAAA);
    stepCount(s, 1); // ld sp,iy
    EXPECT_EQ(s.regs().sp, 0xC000);
    // F is reset to carry alone, so S and P/V afterwards can only come from ld a,i, and C shows
    // that it was kept.
    s.regs().main.f = kFlagC;
    stepCount(s, 1); // ld a,i: S from I, P/V from IFF2, C kept
    EXPECT_EQ(s.regs().main.a, 0x80);
    EXPECT_EQ(s.regs().main.f, kFlagS | kFlagPV | kFlagC);
}

TEST(SimulatorZ180Table, MemoryOperandsDirectAndIndexed)
{
    // ld (6000h),hl; ld bc,(6000h); ld (6010h),sp; add a,(ix-2);
    // set 0,(ix+1); bit 0,(iy+0); inc (hl); rld
    Simulator s = simulatorWith(Cpu::Z180, {0x22, 0x00, 0x60, 0xED, 0x4B, 0x00, 0x60, 0xED, 0x73, 0x10, 0x60,
                                            0xDD, 0x86, 0xFE, 0xDD, 0xCB, 0x01, 0xC6, 0xFD, 0xCB, 0x00, 0x46,
                                            0x34, 0xED, 0x6F});
    s.regs().main.setHl(0x6020);
    // IX - 2 is 6020h, the byte HL also points to, and IX + 1 is 6023h, the byte IY points to. The
    // bit test therefore reads what the set instruction wrote. The displacement FEh must be taken
    // as signed for this to work.
    s.regs().ix = 0x6022;
    s.regs().iy = 0x6023;
    s.poke8(0x6020, 0x34);
    s.regs().main.a = 0x12;
    stepCount(s, 3);
    EXPECT_EQ(s.regs().bc(), 0x6020);
    EXPECT_EQ(s.peek16(0x6010), kStackTop);
    stepCount(s, 1);
    // 12h + 34h from 6020h.
    EXPECT_EQ(s.regs().main.a, 0x46);
    stepCount(s, 2);
    // The byte was zero before, so setting bit 0 gives 01h, and the bit test then finds it set and
    // clears Z.
    EXPECT_EQ(s.peek8(0x6023), 0x01);
    EXPECT_FALSE(s.regs().main.f & kFlagZ);
    stepCount(s, 1); // inc (hl): 34 -> 35
    EXPECT_EQ(s.peek8(0x6020), 0x35);
    // The byte's low nibble 5 moves up, A's low nibble 6 fills the gap, and the byte's old high
    // nibble 3 goes to A, whose own high nibble 4 stays.
    stepCount(s, 1); // rld: (hl) 35 -> 56, A 46 -> 43
    EXPECT_EQ(s.peek8(0x6020), 0x56);
    EXPECT_EQ(s.regs().main.a, 0x43);
}

TEST(SimulatorZ180Table, ConditionalControlFlow)
{
    // cp 1 (Z clear, C set since A=0); call z,x (not taken); call c,4010h;
    // 4008: jr nz,+1; nop; 400B: djnz 400B; halt. 4010: ret nc (not taken); ret c
    Simulator s = simulatorWith(Cpu::Z180, {0xFE, 0x01, 0xCC, 0x00, 0x50, 0xDC, 0x10, 0x40, 0x20, 0x01,
                                            0x00, 0x10, 0xFE, 0x76});
    s.load(0x4010, {0xD0, 0xD8});
    // djnz jumps back to itself, so B = 3 makes it run three times: twice taken, then falling
    // through at zero.
    s.regs().main.b = 3;
    const SimStop stop = s.run(100);
    EXPECT_EQ(stop.reason, StopReason::Halt);
    EXPECT_EQ(stop.pc, kCodeOrigin + 13);
    EXPECT_EQ(s.regs().main.b, 0);
    // The one call taken is matched by the one return taken; a push by the untaken call or a pop
    // by the untaken return would leave SP elsewhere.
    EXPECT_EQ(s.regs().sp, kStackTop);
    // cp, call z, call c, ret nc, ret c, jr nz, 3 x djnz, halt
    EXPECT_EQ(s.steps(), 10u);
}

TEST(SimulatorZ180Table, BlockCompareAndZ180Io)
{
    // cpir finds A; otim writes (HL) to port 00C
    Simulator s = simulatorWith(Cpu::Z180, {0xED, 0xB1, 0x21, 0x00, 0x61, 0x01, 0x20, 0x01, 0xED, 0x83,
                                            0xED, 0x50, 0xED, 0x74, 0x80});
    s.load(0x6000, {1, 2, 3});
    s.load(0x6100, {0xAA});
    s.regs().main.setHl(0x6000);
    s.regs().main.setBc(3);
    s.regs().main.a = 2;
    // Each comparison of cpir is one step. The first finds 1 and repeats, the second finds 2 and
    // ends with HL one past the match. P/V stays set because BC is still 1.
    stepCount(s, 2);
    EXPECT_EQ(s.regs().hl(), 0x6002);
    EXPECT_EQ(s.regs().bc(), 1);
    EXPECT_EQ(s.regs().main.f & (kFlagZ | kFlagPV | kFlagN), kFlagZ | kFlagPV | kFlagN);
    std::vector<IoAccess> writes;
    // The two spaces answer differently, 80h and 00h, so the flags below reveal an instruction
    // that reads from the wrong one.
    s.setIoHook(IoSpace::Internal, {[](uint16_t) { return uint8_t(0x80); }, {}});
    s.setIoHook(IoSpace::External, {[](uint16_t) { return uint8_t(0x00); }, {}});
    stepCount(s, 3); // ld hl; ld bc,0120h; otim
    // This is an ASSERT because the next lines index the log. Only otim has done I/O so far.
    ASSERT_EQ(s.ioLog().size(), 1u);
    // B holds 01h here but must not reach the port address, which is 0020h and not 0120h.
    EXPECT_EQ(s.ioLog()[0].address, 0x20);
    EXPECT_EQ(s.ioLog()[0].value, 0xAA);
    EXPECT_TRUE(s.ioLog()[0].write);
    // otim moves on to the next port and counts B down; B reaching zero sets Z.
    EXPECT_EQ(s.regs().main.c, 0x21);
    EXPECT_EQ(s.regs().main.b, 0);
    EXPECT_TRUE(s.regs().main.f & kFlagZ);
    s.regs().main.setBc(0x0180);
    stepCount(s, 1); // in d,(c): external port 0180 answers 0
    EXPECT_EQ(s.ioLog().back().space, IoSpace::External);
    EXPECT_EQ(s.ioLog().back().address, 0x0180);
    // A zero byte is zero and has even parity.
    EXPECT_EQ(s.regs().main.f & (kFlagZ | kFlagPV), kFlagZ | kFlagPV);
    s.regs().main.setBc(0x0010);
    stepCount(s, 1); // tstio 80h: internal port 10 answers 80
    EXPECT_EQ(s.ioLog().back().address, 0x10);
    // 80h AND 80h is 80h: negative, not zero and of odd parity, so P/V is clear; H is set as for
    // the other tests and ands.
    EXPECT_EQ(s.regs().main.f, kFlagS | kFlagH);
}

TEST(SimulatorZ180Table, UnhookedPortsReadFF)
{
    // in a,(n) puts A on the upper half of the address, so A = 12h and n = 34h read port 1234h.
    // With no hook the answer is FFh.
    Simulator s = simulatorWith(Cpu::Z180, {0x3E, 0x12, 0xDB, 0x34});
    stepCount(s, 2);
    EXPECT_EQ(s.regs().main.a, 0xFF);
    EXPECT_EQ(s.ioLog().back().address, 0x1234);
    EXPECT_EQ(s.ioLog().back().space, IoSpace::External);
}

} // namespace
} // namespace sim
