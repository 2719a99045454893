// The maker's CPU: its own opcodes, prefixes and interrupt priority.
#include "tests/sim/sim_test_support.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

// Runs short machine-code sequences on the simulated KX5 and compares registers, flags, memory and
// I/O traffic with values worked out by hand. Tests load their bytes through simulatorWith, set
// the inputs, and advance with stepCount, often checking between steps because a later instruction
// overwrites or reuses an earlier result. The stop that stepCount returns is not looked at, so an
// instruction that fails to run shows up as a wrong register or memory value. The illegal codes at
// the end are the exception: there the stop reason itself is the result.
TEST(SimulatorKx5, BoolGivesOneForNonZeroAndSetsZeroFlag)
{
    struct Case {
        uint16_t hl;
        uint16_t result;
        bool zero;
    };
    for (const Case& c : {Case{0x1234, 1, false}, Case{0, 0, true}, Case{0x8000, 1, false}}) {
        Simulator s = simulatorWith(Cpu::Kx5, {0xCC});
        s.regs().main.setHl(c.hl);
        // C and S start set, so the last check shows that the instruction clears them, not that
        // they were clear anyway.
        s.regs().main.f = kFlagC | kFlagS;
        stepCount(s, 1);
        EXPECT_EQ(s.regs().hl(), c.result) << c.hl;
        EXPECT_EQ(bool(s.regs().main.f & kFlagZ), c.zero) << c.hl;
        EXPECT_FALSE(s.regs().main.f & (kFlagC | kFlagS)) << c.hl;
    }
}

TEST(SimulatorKx5, MultiplyIsSignedIntoHlBc)
{
    Simulator s = simulatorWith(Cpu::Kx5, {0xF7});
    s.regs().main.setBc(0xFFFF);
    s.regs().main.setDe(0x0003);
    // Z is set although the product is not zero, so finding F unchanged shows that the multiply
    // leaves the flags alone.
    s.regs().main.f = kFlagZ;
    stepCount(s, 1);
    // -1 * 3 is -3, or FFFFFFFD, with the high word in HL and the low word in BC. An unsigned
    // multiply would give 0002FFFD, so HL is the half that tells the two apart.
    EXPECT_EQ(s.regs().hl(), 0xFFFF);
    EXPECT_EQ(s.regs().bc(), 0xFFFD);
    EXPECT_EQ(s.regs().main.f, kFlagZ);
}

TEST(SimulatorKx5, StackAndIndexRelativeWordLoadsAndStores)
{
    // ld hl,(sp+4); ld (sp+6),hl; ld hl,(ix-3); DD E4: ld hl,(hl+2);
    // DD C4: ld ix,(sp+0); add sp,-2
    Simulator s = simulatorWith(Cpu::Kx5, {0xC4, 0x04, 0xD4, 0x06, 0xE4, 0xFD, 0xDD, 0xE4, 0x02,
                                           0xDD, 0xC4, 0x00, 0x27, 0xFE});
    s.poke16(kStackTop + 4, 0x1111);
    s.poke16(kStackTop, 0x7777);
    // The displacement FD is -3, so the third load reads the word at 6000. The 5000 found there is
    // then the base of the fourth load, which reads 5002.
    s.regs().ix = 0x6003;
    s.poke16(0x6000, 0x5000);
    s.poke16(0x5002, 0xBEEF);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().hl(), 0x1111);
    stepCount(s, 1);
    EXPECT_EQ(s.peek16(kStackTop + 6), 0x1111);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().hl(), 0x5000);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().hl(), 0xBEEF);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().ix, 0x7777);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().sp, kStackTop - 2);
}

TEST(SimulatorKx5, StoreHlThroughIndexAndHl)
{
    // ld (ix+2),hl; FD F4: ld (iy-1),hl; DD F4: ld (hl+1),hl
    Simulator s = simulatorWith(Cpu::Kx5, {0xF4, 0x02, 0xFD, 0xF4, 0xFF, 0xDD, 0xF4, 0x01});
    // HL is the value stored by all three instructions and also the base address of the last,
    // which therefore writes 6000 at 6001.
    s.regs().main.setHl(0x6000);
    s.regs().ix = 0x7000;
    s.regs().iy = 0x7100;
    stepCount(s, 3);
    EXPECT_EQ(s.peek16(0x7002), 0x6000);
    EXPECT_EQ(s.peek16(0x70FF), 0x6000);
    EXPECT_EQ(s.peek16(0x6001), 0x6000);
}

TEST(SimulatorKx5, AltdSendsTheResultToTheAlternateSet)
{
    Simulator s = simulatorWith(Cpu::Kx5, {0x76, 0x78});
    s.regs().main.a = 0x11;
    s.regs().main.b = 0x22;
    // One step covers the prefix and the instruction behind it, which is why PC ends two bytes
    // further on.
    stepCount(s, 1);
    EXPECT_EQ(s.regs().main.a, 0x11);
    EXPECT_EQ(s.regs().alt.a, 0x22);
    EXPECT_EQ(s.regs().pc, kCodeOrigin + 2);
}

TEST(SimulatorKx5, AltdArithmeticWritesAlternateFlags)
{
    Simulator s = simulatorWith(Cpu::Kx5, {0x76, 0x80}); // altd add a,b
    s.regs().main.a = 0xFF;
    s.regs().main.b = 0x01;
    stepCount(s, 1);
    // FF + 01 is 100, so the alternate A gets 00 and the alternate F gets Z and C, while the main
    // F keeps its starting value 0.
    EXPECT_EQ(s.regs().alt.a, 0x00);
    EXPECT_EQ(s.regs().alt.f & (kFlagZ | kFlagC), kFlagZ | kFlagC);
    EXPECT_EQ(s.regs().main.f, 0);
}

TEST(SimulatorKx5, IoPrefixesSendMemoryOperandsToTheirSpace)
{
    // ioi ld a,(hl); ioe ld (hl),a; ioe ldi (the destination only)
    Simulator s = simulatorWith(Cpu::Kx5, {0xD3, 0x7E, 0xDB, 0x77, 0xDB, 0xED, 0xA0});
    std::vector<std::pair<uint16_t, uint8_t>> written;
    // The hook answers with the low byte of the address, so a read at 0123 gives 23. Memory holds
    // 99 there, which makes the two sources easy to tell apart.
    s.setIoHook(IoSpace::Internal, {[](uint16_t address) { return uint8_t(address & 0xFF); }, {}});
    s.setIoHook(IoSpace::External, {{}, [&](uint16_t a, uint8_t v) { written.push_back({a, v}); }});
    s.regs().main.setHl(0x0123);
    s.poke8(0x0123, 0x99);
    stepCount(s, 2);
    EXPECT_EQ(s.regs().main.a, 0x23);
    s.regs().main.setDe(0x0456);
    s.regs().main.setBc(1);
    stepCount(s, 1);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], (std::pair<uint16_t, uint8_t>{0x0123, 0x23}));
    // HL still points to 0123, so ldi fetches 99 from memory, and only its write to DE reaches the
    // external space.
    EXPECT_EQ(written[1], (std::pair<uint16_t, uint8_t>{0x0456, 0x99}));
    EXPECT_EQ(s.peek8(0x0123), 0x99);
}

TEST(SimulatorKx5, LongJumpFetchesThroughTheNewPage)
{
    Simulator s = simulatorWith(Cpu::Kx5, {0xC7, 0x00, 0xE0, 0x13});
    // Page 13 adds 13000 to E000, so the jump target is physical 21000. The second step can load
    // 5A only if the fetch already uses the new page.
    s.load(0x21000, {0x3E, 0x5A});
    stepCount(s, 2);
    EXPECT_EQ(s.regs().xpc, 0x13);
    EXPECT_EQ(s.regs().main.a, 0x5A);
    EXPECT_EQ(s.regs().pc, 0xE002);
}

TEST(SimulatorKx5, LongCallAndLongReturnRestorePcXpcAndSp)
{
    Simulator s = simulatorWith(Cpu::Kx5, {0xCF, 0x00, 0xE0, 0x12, 0x00});
    // The caller's page differs from the called page 12, so the checks can see it saved and
    // restored. The code at 4000 lies below the window and is not moved by it.
    s.regs().xpc = 0x34;
    s.load(0x20000, {0xED, 0x45});
    stepCount(s, 1);
    // The long call pushes three bytes: the return address 4004 as a word at SP, and the old page
    // above it at SP+2.
    EXPECT_EQ(s.regs().sp, kStackTop - 3);
    EXPECT_EQ(s.peek16(s.regs().sp), kCodeOrigin + 4);
    EXPECT_EQ(s.peek8(static_cast<uint16_t>(s.regs().sp + 2)), 0x34);
    EXPECT_EQ(s.regs().xpc, 0x12);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().pc, kCodeOrigin + 4);
    EXPECT_EQ(s.regs().xpc, 0x34);
    EXPECT_EQ(s.regs().sp, kStackTop);
}

TEST(SimulatorKx5, PhysicalLoadsAndStores)
{
    // ldp hl,(1234h) with A=05; ldp (hl),hl; DD 65: ldp (2000h),ix
    Simulator s = simulatorWith(Cpu::Kx5, {0xED, 0x6D, 0x34, 0x12, 0xED, 0x64, 0xDD, 0x65, 0x00, 0x20});
    s.load(0x51234, {0xCD, 0xAB});
    // A supplies the address bits above the lower 16, so 05 with 1234 means 51234. It stays 05,
    // which puts the two stores in the same 64 KB.
    s.regs().main.a = 0x05;
    s.regs().ix = 0x4242;
    stepCount(s, 1);
    EXPECT_EQ(s.regs().hl(), 0xABCD);
    stepCount(s, 2);
    // HL, just loaded with ABCD, serves as both address and value here, and the low byte CD is
    // stored first.
    EXPECT_EQ(s.memory().dump(0x5ABCD, 2), (std::vector<uint8_t>{0xCD, 0xAB}));
    EXPECT_EQ(s.memory().dump(0x52000, 2), (std::vector<uint8_t>{0x42, 0x42}));
}

TEST(SimulatorKx5, AlternatePairLoadsAndExchanges)
{
    // ld hl',de; ld bc',bc; ex de',hl; ld hl,ix; ld iy,hl
    Simulator s = simulatorWith(Cpu::Kx5, {0xED, 0x61, 0xED, 0x49, 0xE3, 0xDD, 0x7C, 0xFD, 0x7D});
    s.regs().main.setDe(0x1111);
    s.regs().main.setBc(0x2222);
    s.regs().main.setHl(0x3333);
    s.regs().alt.setDe(0x4444);
    s.regs().ix = 0x5555;
    stepCount(s, 3);
    EXPECT_EQ(s.regs().alt.hl(), 0x1111);
    EXPECT_EQ(s.regs().alt.bc(), 0x2222);
    EXPECT_EQ(s.regs().hl(), 0x4444);
    EXPECT_EQ(s.regs().alt.de(), 0x3333);
    // The copy from IX to IY passes through HL and destroys the exchanged value, so HL has to be
    // checked before these two steps.
    stepCount(s, 2);
    EXPECT_EQ(s.regs().iy, 0x5555);
}

TEST(SimulatorKx5, SixteenBitLogicAndRotates)
{
    // and hl,de; or ix,de; rr hl; rl de
    Simulator s = simulatorWith(Cpu::Kx5, {0xDC, 0xDD, 0xEC, 0xFC, 0xF3});
    s.regs().main.setHl(0xF0F1);
    s.regs().main.setDe(0x8F0F);
    s.regs().ix = 0x0100;
    s.regs().main.f = kFlagC;
    stepCount(s, 1);
    // F0F1 & 8F0F is 8001: bit 15 sets S, and the carry set beforehand must be gone.
    EXPECT_EQ(s.regs().hl(), 0x8001);
    EXPECT_EQ(s.regs().main.f & (kFlagS | kFlagZ | kFlagC), kFlagS);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().ix, 0x8F0F);
    stepCount(s, 1); // rr hl: 8001 -> 4000, carry from bit 0
    // The top bit is 0 because the carry came in clear. Had the logic instructions left C set, the
    // result would be C000.
    EXPECT_EQ(s.regs().hl(), 0x4000);
    EXPECT_TRUE(s.regs().main.f & kFlagC);
    stepCount(s, 1); // rl de: 8F0F -> 1E1F, carry from bit 15
    // The low bit is the carry left by the rotate of HL; without it the result would be 1E1E.
    EXPECT_EQ(s.regs().de(), 0x1E1F);
    EXPECT_TRUE(s.regs().main.f & kFlagC);
}

// The two sign flips a comparison of signed words uses.
TEST(SimulatorKx5, SignFlipsThroughCarry)
{
    for (uint16_t value : {0x0000, 0x0001, 0x7FFF, 0x8000, 0xFFFF}) {
        for (bool carryIn : {false, true}) {
            // add hl,hl; ccf; rr hl
            Simulator hl = simulatorWith(Cpu::Kx5, {0x29, 0x3F, 0xFC});
            hl.regs().main.setHl(value);
            hl.regs().main.f = carryIn ? kFlagC : 0;
            // The add moves bit 15 into the carry, ccf inverts it, and rr puts it back on top. For
            // 0001 that is 0002 with C clear, then C set, then 8001. The add leaves bit 0 clear,
            // so the final carry is clear whatever came in.
            stepCount(hl, 3);
            EXPECT_EQ(hl.regs().hl(), value ^ 0x8000) << value;
            EXPECT_FALSE(hl.regs().main.f & kFlagC) << value;
            // rl de; ccf; rr de
            Simulator de = simulatorWith(Cpu::Kx5, {0xF3, 0x3F, 0xFB});
            de.regs().main.setDe(value);
            de.regs().main.f = carryIn ? kFlagC : 0;
            stepCount(de, 3);
            EXPECT_EQ(de.regs().de(), value ^ 0x8000) << value;
            // Unlike the add, rl takes the incoming carry into bit 0, and the closing rr shifts it
            // out again, so the carry survives.
            EXPECT_EQ(bool(de.regs().main.f & kFlagC), carryIn) << value;
        }
    }
}

TEST(SimulatorKx5, InterruptPriorityStack)
{
    // ipset 1; push ip; ipset 3; ipres; pop ip
    Simulator s = simulatorWith(Cpu::Kx5, {0xED, 0x56, 0xED, 0x76, 0xED, 0x5E, 0xED, 0x5D, 0xED, 0x7E});
    stepCount(s, 1);
    EXPECT_EQ(s.regs().ip, 0x01);
    stepCount(s, 1);
    EXPECT_EQ(s.peek8(s.regs().sp), 0x01);
    stepCount(s, 1);
    // ipset shifts the register left by two bits and puts the new priority in the low two: 01
    // becomes 04, and with 3 it is 07.
    EXPECT_EQ(s.regs().ip, 0x07);
    stepCount(s, 1);
    // ipres rotates right by two bits, so priority 1 is current again and the 3 reappears at the
    // top: 07 becomes C1.
    EXPECT_EQ(s.regs().ip, 0xC1);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().ip, 0x01);
    EXPECT_EQ(s.regs().sp, kStackTop);
}

TEST(SimulatorKx5, InterruptEntersAtItsPriorityAndRetiRestores)
{
    Simulator s = simulatorWith(Cpu::Kx5, {0x00});
    s.load(0x5000, {0xED, 0x4D});
    s.regs().ip = 0x01;
    // A request must be above the current priority: 1 against 1 is refused and 2 is taken.
    EXPECT_FALSE(s.raiseInterrupt(0x5000, 1));
    EXPECT_TRUE(s.raiseInterrupt(0x5000, 2));
    // The old priority moves up two bits and the new one goes in below it: 01 becomes 04 | 2 = 06.
    EXPECT_EQ(s.regs().ip, 0x06);
    EXPECT_EQ(s.regs().pc, 0x5000);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().pc, kCodeOrigin);
    // Only the current priority in the low two bits is compared; the older levels above it are
    // left open.
    EXPECT_EQ(s.regs().ip & 3, 1);
    EXPECT_EQ(s.regs().sp, kStackTop);
}

TEST(SimulatorKx5, XpcAndInterruptRegisterLoads)
{
    // ld xpc,a; ld a,xpc (altd); ld eir,a; ld iir,a
    Simulator s = simulatorWith(Cpu::Kx5, {0xED, 0x67, 0x76, 0xED, 0x77, 0xED, 0x47, 0xED, 0x4F});
    s.regs().main.a = 0x2C;
    // The altd prefix is no step of its own, so four steps cover all nine bytes. The load it
    // precedes fills the alternate A, and the last two loads still read the main one.
    stepCount(s, 4);
    EXPECT_EQ(s.regs().xpc, 0x2C);
    EXPECT_EQ(s.regs().alt.a, 0x2C);
    EXPECT_EQ(s.regs().eir, 0x2C);
    EXPECT_EQ(s.regs().iir, 0x2C);
}

TEST(SimulatorKx5, CodesOfTheZ180OnlyAreIllegal)
{
    const std::vector<std::vector<uint8_t>> forms = {
        {0xED, 0x40}, {0xED, 0x4C}, {0xED, 0x6F}, {0xED, 0xB1}, {0xED, 0x00},
        {0xED, 0x71}, {0xDD, 0xFB}, {0xDD, 0x24},
    };
    for (const auto& bytes : forms) {
        Simulator s = simulatorWith(Cpu::Kx5, bytes);
        // The forms share one loop, so their bytes go into the message to show which one failed.
        EXPECT_EQ(s.step().reason, StopReason::IllegalOpcode) << std::hex << int(bytes[0]) << " " << int(bytes[1]);
    }
}

} // namespace
} // namespace sim
