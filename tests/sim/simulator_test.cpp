// The simulator's instruction semantics, flags, mapping and stop reasons,
// checked against hand-written bytes and the CPUs' documented behaviour.
#include "tests/sim/sim_test_support.h"
#include "board/sim/sim_traps.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

// 7Fh + 01h is 80h: two positive numbers give a negative one (S, P/V) and the low nibble carries
// (H). The whole of F is compared, so Z, N and C must be clear.
TEST(SimulatorZ180, AddOverflowSetsSignHalfCarryAndOverflow)
{
    Simulator s = simulatorWith(Cpu::Z180, {0x3E, 0x7F, 0xC6, 0x01});
    stepCount(s, 2);
    EXPECT_EQ(s.regs().main.a, 0x80);
    EXPECT_EQ(s.regs().main.f, kFlagS | kFlagH | kFlagPV);
}

// 15h + 27h leaves 3Ch; its low nibble is above 9, so daa adds 6 and gives 42h, with no decimal
// carry.
TEST(SimulatorZ180, DecimalAdjustAfterAdd)
{
    Simulator s = simulatorWith(Cpu::Z180, {0x3E, 0x15, 0xC6, 0x27, 0x27});
    stepCount(s, 3);
    EXPECT_EQ(s.regs().main.a, 0x42);
    EXPECT_FALSE(s.regs().main.f & kFlagC);
}

// 12h * 34h is 18 * 52 = 936, or 03A8h, which replaces both factors.
TEST(SimulatorZ180, MultiplyUnsignedBytesOfAPair)
{
    Simulator s = simulatorWith(Cpu::Z180, {0xED, 0x4C});
    s.regs().main.setBc(0x1234);
    stepCount(s, 1);
    EXPECT_EQ(s.regs().bc(), 0x03A8);
}

TEST(SimulatorZ180, IndexedStoreOfAnImmediate)
{
    // The displacement 05h comes before the immediate C8h in the code.
    Simulator s = simulatorWith(Cpu::Z180, {0xDD, 0x36, 0x05, 0xC8});
    s.regs().ix = 0x8000;
    stepCount(s, 1);
    EXPECT_EQ(s.peek8(0x8005), 0xC8);
    EXPECT_EQ(s.regs().pc, kCodeOrigin + 4);
}

TEST(SimulatorZ180, BlockMoveRepeatsUntilTheCountIsZero)
{
    Simulator s = simulatorWith(Cpu::Z180, {0xED, 0xB0, 0x76});
    s.load(0x6000, {1, 2, 3});
    s.regs().main.setHl(0x6000);
    s.regs().main.setDe(0x7000);
    s.regs().main.setBc(3);
    // The step limit of 100 only guards against a move that never ends; the halt after ldir is
    // what should stop the run.
    const SimStop stop = s.run(100);
    EXPECT_EQ(stop.reason, StopReason::Halt);
    EXPECT_EQ(s.memory().dump(0x7000, 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(s.regs().bc(), 0);
    EXPECT_EQ(s.regs().hl(), 0x6003);
    EXPECT_EQ(s.regs().de(), 0x7003);
    EXPECT_FALSE(s.regs().main.f & kFlagPV);
}

TEST(SimulatorZ180, InputFromAnInternalPortGoesThroughTheHook)
{
    Simulator s = simulatorWith(Cpu::Z180, {0xED, 0x38, 0x10});
    // The hook answers 5Ah at port 10h alone, so a wrongly decoded port would leave 0 in A.
    s.setIoHook(IoSpace::Internal, {[](uint16_t address) { return uint8_t(address == 0x10 ? 0x5A : 0); }, {}});
    stepCount(s, 1);
    EXPECT_EQ(s.regs().main.a, 0x5A);
    ASSERT_EQ(s.ioLog().size(), 1u);
    EXPECT_EQ(s.ioLog()[0].address, 0x10);
    EXPECT_FALSE(s.ioLog()[0].write);
}

TEST(SimulatorZ180, Rst30IsAPlainRestart)
{
    // The bytes after F7h must not be taken as operands: the pushed return address is the one
    // right behind the opcode.
    Simulator s = simulatorWith(Cpu::Z180, {0xF7, 0x12, 0x00, 0xE0});
    stepCount(s, 1);
    EXPECT_EQ(s.regs().pc, 0x30);
    EXPECT_EQ(s.peek16(s.regs().sp), kCodeOrigin + 1);
}

TEST(SimulatorZ180, HaltStops)
{
    Simulator s = simulatorWith(Cpu::Z180, {0x00, 0x76});
    const SimStop stop = s.run(10);
    EXPECT_EQ(stop.reason, StopReason::Halt);
    // The stop reports the address of the halt itself, not the one after it.
    EXPECT_EQ(stop.pc, kCodeOrigin + 1);
}

TEST(SimulatorZ180, UndocumentedFormsAreIllegal)
{
    const std::vector<std::vector<uint8_t>> forms = {
        {0xDD, 0x24},       // inc ixh
        {0xFD, 0x6F},       // ld iyl,a
        {0xCB, 0x30},       // sll b
        {0xED, 0x70},       // in (c)
        {0xED, 0x54},       // ex (sp),hl of the maker's CPU
        {0xDD, 0xCB, 0x01, 0x00}, // rlc (ix+1),b
        {0xDD, 0x00},
    };
    for (const auto& bytes : forms) {
        // Each form gets a fresh simulator. An illegal opcode must leave PC on its first byte,
        // even when a prefix and further bytes were already read.
        Simulator s = simulatorWith(Cpu::Z180, bytes);
        const SimStop stop = s.step();
        EXPECT_EQ(stop.reason, StopReason::IllegalOpcode) << std::hex << int(bytes[0]) << " " << int(bytes[1]);
        EXPECT_EQ(s.regs().pc, kCodeOrigin);
    }
}

} // namespace
} // namespace sim
