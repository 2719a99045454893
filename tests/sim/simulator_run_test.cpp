// Mapping, stop reasons, calls, breakpoints and host traps.
#include "tests/sim/sim_test_support.h"
#include "board/sim/sim_traps.h"

#include <cstring>
#include <gtest/gtest.h>

namespace sim {
namespace {

// Checks the simulator around the single instruction: address mapping, the reasons a run stops,
// calls from the host, interrupts and host traps. Programs are loaded as bytes and driven by run,
// call or step, and the SimStop that comes back carries the reason, a value and the PC to compare.
// A trap is the byte pair ED FE followed by its number, and its handler works directly on the
// simulator's registers. The arithmetic traps all go through runTrap, which builds a small calling
// program around one trap.
TEST(SimulatorMapping, WindowPageSelectsThePhysicalAddress)
{
    // KX5: ld a,(E000h); ld a,(DFFFh) with XPC 12.
    Simulator kx5 = simulatorWith(Cpu::Kx5, {0x3A, 0x00, 0xE0, 0x47, 0x3A, 0xFF, 0xDF});
    kx5.regs().xpc = 0x12;
    // Z180: CBAR E0 and CBR 12 by out0, then the same loads.
    Simulator z180 = simulatorWith(Cpu::Z180, {0x3E, 0xE0, 0xED, 0x39, 0x3A, 0x3E, 0x12, 0xED, 0x39, 0x38,
                                               0x3A, 0x00, 0xE0, 0x47, 0x3A, 0xFF, 0xDF});
    for (Simulator* s : {&kx5, &z180}) {
        s->load(0x20000, {0xA5});
        s->load(0x0DFFF, {0x5A});
        // This is where DFFF would land if page 12 were wrongly applied below the window: DFFF +
        // 12000 is 1FFFF. Reading EE instead of 5A would show that.
        s->load(0x1FFFF, {0xEE});
        // The Z180 spends four more instructions on setting CBAR and CBR. Both counts end right
        // after the last load, so the step limit is the expected stop.
        const SimStop stop = s->run(s == &kx5 ? 3 : 7);
        EXPECT_EQ(stop.reason, StopReason::StepLimit);
        EXPECT_EQ(s->regs().main.b, 0xA5);
        EXPECT_EQ(s->regs().main.a, 0x5A);
    }
    EXPECT_EQ(z180.regs().cbar, 0xE0);
    EXPECT_EQ(z180.regs().cbr, 0x12);
}

TEST(SimulatorMapping, Z180BankAreaAndKx5DataSegment)
{
    Simulator z180(Cpu::Z180);
    z180.regs().cbar = 0xC4; // bank area from 4000, common area 1 from C000
    z180.regs().bbr = 0x10;
    z180.regs().cbr = 0x20;
    EXPECT_EQ(z180.physical(0x3FFF), 0x03FFFu);
    // The bank registers count pages of 4 KB: BBR 10 adds 10000 to 4000, and CBR 20 adds 20000 to
    // C000.
    EXPECT_EQ(z180.physical(0x4000), 0x14000u);
    EXPECT_EQ(z180.physical(0xC000), 0x2C000u);
    z180.regs().cbr = 0xFF;
    EXPECT_EQ(z180.physical(0xF000), 0x0E000u); // wraps in 1 MB

    Simulator kx5(Cpu::Kx5);
    kx5.setDataSegment(0x8000, 0x40);
    EXPECT_EQ(kx5.physical(0x7FFF), 0x07FFFu);
    EXPECT_EQ(kx5.physical(0x8000), 0x48000u);
    kx5.setWindowBase(0xD000);
    kx5.regs().xpc = 0x01;
    // D000 lies in the data segment as well, which would give 4D000. The window takes precedence,
    // and its page 01 adds 1000.
    EXPECT_EQ(kx5.physical(0xD000), 0x0E000u);
}

TEST(SimulatorStops, ReadOnlyWriteStopsWithoutWriting)
{
    Simulator s = simulatorWith(Cpu::Z180, {0x3E, 0x11, 0x32, 0x00, 0x20, 0x00});
    s.memory().setReadOnly(0x2000, 0x100);
    const SimStop stop = s.run(10);
    EXPECT_EQ(stop.reason, StopReason::ReadOnlyWrite);
    // The PC reported is that of the store itself, not of the instruction after it, and the value
    // is the address it tried to write.
    EXPECT_EQ(stop.pc, kCodeOrigin + 2);
    EXPECT_EQ(stop.value, 0x2000u);
    EXPECT_EQ(s.peek8(0x2000), 0);
}

TEST(SimulatorStops, OneProgramPerReason)
{
    struct Case {
        const char* name;
        Cpu cpu;
        std::vector<uint8_t> code;
        StopReason reason;
        // The meaning depends on the reason: the word above the return address for Exit, HL for
        // RuntimeError, the trap number for UnknownTrap, the opcode bytes for IllegalOpcode, and
        // the used-up limit for StepLimit.
        uint32_t value;
    };
    const Case cases[] = {
        // ld hl,7; push hl; push hl (return address stand-in); exit trap
        {"exit", Cpu::Kx5, {0x21, 0x07, 0x00, 0xE5, 0xE5, 0xED, 0xFE, kTrapExit}, StopReason::Exit, 7},
        {"runtime error", Cpu::Z180, {0x21, 0x34, 0x12, 0xED, 0xFE, kTrapRuntimeError},
         StopReason::RuntimeError, 0x1234},
        {"unknown trap", Cpu::Z180, {0xED, 0xFE, 0xF0}, StopReason::UnknownTrap, 0xF0},
        {"halt", Cpu::Z180, {0xED, 0x76}, StopReason::Halt, 0},
        {"illegal", Cpu::Kx5, {0x00, 0xED, 0x40}, StopReason::IllegalOpcode, 0xED40},
        {"step limit", Cpu::Z180, {0x18, 0xFE}, StopReason::StepLimit, 50},
        {"two altd", Cpu::Kx5, {0x76, 0x76, 0x78}, StopReason::Unsupported, 0},
    };
    for (const Case& c : cases) {
        Simulator s = simulatorWith(c.cpu, c.code);
        // The limit of 50 is also the value the endless jump 18 FE has to report, so the two must
        // change together.
        const SimStop stop = s.run(50);
        EXPECT_EQ(stop.reason, c.reason) << c.name;
        EXPECT_EQ(stop.value, c.value) << c.name;
    }
}

TEST(SimulatorStops, Rst28StopsOnlyWhenAsked)
{
    Simulator s = simulatorWith(Cpu::Kx5, {0x00, 0xEF});
    // A plain ret at the vector lets the second run come back from the rst.
    s.load(0x28, {0xC9});
    s.setStopOnRst28(true);
    SimStop stop = s.run(10);
    EXPECT_EQ(stop.reason, StopReason::Rst28);
    EXPECT_EQ(stop.pc, kCodeOrigin + 1);
    // SP is untouched because the stop comes before the rst pushes its return address.
    EXPECT_EQ(s.regs().sp, kStackTop);
    s.setStopOnRst28(false);
    // One step for the rst and one for the ret at 28 bring PC to the byte after the rst.
    stop = s.run(2);
    EXPECT_EQ(s.regs().pc, kCodeOrigin + 2);
}

TEST(SimulatorStops, BreakpointStopsAndRunGoesOnFromIt)
{
    Simulator s = simulatorWith(Cpu::Z180, {0x00, 0x00, 0x00, 0x76});
    s.setBreakpoint(kCodeOrigin + 2);
    SimStop stop = s.run(10);
    EXPECT_EQ(stop.reason, StopReason::Breakpoint);
    EXPECT_EQ(stop.pc, kCodeOrigin + 2);
    // PC still stands on the breakpoint, so the run has to step over it first, or it would stop
    // there again without moving.
    stop = s.run(10);
    EXPECT_EQ(stop.reason, StopReason::Halt);
}

TEST(SimulatorCall, ReturnsToTheSentinelWithSpBalanced)
{
    // add a,b; ret
    Simulator s = simulatorWith(Cpu::Z180, {0x80, 0xC9});
    s.regs().main.a = 2;
    s.regs().main.b = 3;
    const SimStop stop = s.call(kCodeOrigin);
    EXPECT_EQ(stop.reason, StopReason::Returned);
    EXPECT_EQ(s.regs().main.a, 5);
    // The ret takes off the return address that call put on the stack, so SP ends where it began.
    EXPECT_EQ(s.regs().sp, kStackTop);
}

TEST(SimulatorCall, NestedReturnsDoNotEndTheCall)
{
    // call 4005h; ret; (4004: nop) 4005: ret
    Simulator s = simulatorWith(Cpu::Kx5, {0xCD, 0x05, 0x40, 0xC9, 0x00, 0xC9});
    EXPECT_EQ(s.call(kCodeOrigin).reason, StopReason::Returned);
    // The three steps are the call, the inner ret and the outer ret. Ending at the first ret would
    // give two.
    EXPECT_EQ(s.steps(), 3u);
}

TEST(SimulatorCall, PagedCallEntersLikeLcallAndReturnsWithLret)
{
    Simulator s(Cpu::Kx5);
    s.regs().sp = kStackTop;
    s.regs().xpc = 0x07;
    s.load(0x31000, {0x3E, 0x09, 0xED, 0x45}); // at 20:F000 ... ld a,9; lret
    // Page 22 adds 22000 to F000, which is physical 31000, where the code was loaded. The lret
    // then brings back page 07.
    const SimStop stop = s.call(0xF000, 0x22);
    EXPECT_EQ(stop.reason, StopReason::Returned);
    EXPECT_EQ(s.regs().main.a, 9);
    EXPECT_EQ(s.regs().xpc, 0x07);
    EXPECT_EQ(s.regs().sp, kStackTop);
}

TEST(SimulatorCall, StepLimitEndsARunawayCall)
{
    Simulator s = simulatorWith(Cpu::Z180, {0x18, 0xFE});
    // call takes no step count, so its limit is set on the simulator beforehand and comes back as
    // the stop's value.
    s.setCallStepLimit(100);
    const SimStop stop = s.call(kCodeOrigin);
    EXPECT_EQ(stop.reason, StopReason::StepLimit);
    EXPECT_EQ(stop.value, 100u);
}

TEST(SimulatorZ180Interrupts, AcceptedOnlyWhenEnabled)
{
    Simulator s = simulatorWith(Cpu::Z180, {0xFB, 0x00});
    // Interrupts start disabled, so the request is refused until ei has run.
    EXPECT_FALSE(s.raiseInterrupt(0x0038, 0));
    stepCount(s, 1);
    EXPECT_TRUE(s.raiseInterrupt(0x0038, 0));
    EXPECT_EQ(s.regs().pc, 0x0038);
    // The request is taken directly after ei, so the address pushed is that of the nop at 4001.
    EXPECT_EQ(s.peek16(s.regs().sp), kCodeOrigin + 1);
    EXPECT_FALSE(s.regs().iff1);
}

TEST(SimulatorTraps, CustomHandlerContinuesTheRun)
{
    Simulator s = simulatorWith(Cpu::Z180, {0xED, 0xFE, 0x80, 0x3C, 0x76});
    s.setTrapHandler(0x80, [](Simulator& sim) {
        sim.regs().main.a = 0x41;
        // An empty stop has the reason None, which lets the run go on: inc a then makes 42 of the
        // 41 set here.
        return SimStop{};
    });
    EXPECT_EQ(s.run(10).reason, StopReason::Halt);
    EXPECT_EQ(s.regs().main.a, 0x42);
}

uint32_t bitsOf(float value)
{
    uint32_t bits;
    // Copying the bytes gives the bit pattern without reading a float through an integer pointer.
    // Results are therefore compared bit for bit.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Runs one arithmetic trap the way a kit routine meets it: the left operand
// pushed before the call, the right one in BC:DE.
uint32_t runTrap(uint8_t number, uint32_t left, uint32_t right, uint16_t* hl = nullptr)
{
    // push bc (high), push de (low), call 4100h, inc sp x4, halt
    Simulator s = simulatorWith(Cpu::Z180, {0x01, 0, 0, 0x11, 0, 0, 0xC5, 0xD5, 0x01, 0, 0, 0x11, 0, 0,
                                            0xCD, 0x00, 0x41, 0x33, 0x33, 0x33, 0x33, 0x76});
    // These offsets are the operand words of the four loads in the code above: 1 and 4 for the
    // left value, 9 and 12 for the right one, high word first.
    s.poke16(kCodeOrigin + 1, static_cast<uint16_t>(left >> 16));
    s.poke16(kCodeOrigin + 4, static_cast<uint16_t>(left));
    s.poke16(kCodeOrigin + 9, static_cast<uint16_t>(right >> 16));
    s.poke16(kCodeOrigin + 12, static_cast<uint16_t>(right));
    // The trap sits in a routine of its own, so the return address lies on the stack between SP
    // and the left operand, which starts at SP+2.
    s.load(0x4100, {0xED, 0xFE, number, 0xC9});
    EXPECT_EQ(s.run(100).reason, StopReason::Halt);
    // The program itself drops the four operand bytes, so SP balances only if the trap leaves the
    // stack as it was.
    EXPECT_EQ(s.regs().sp, kStackTop);
    if (hl)
        *hl = s.regs().hl();
    return uint32_t(s.regs().bc()) << 16 | s.regs().de();
}

TEST(SimulatorTraps, ArithmeticTraps)
{
    struct Case {
        uint8_t trap;
        uint32_t left, right, result;
    };
    // Signed division rounds toward zero, so -7 / 2 is -3 with remainder -1. Division by zero
    // gives 0 and its remainder is the left operand. The most negative value divided by -1 stays
    // itself, and a shift by 33 acts like a shift by 1.
    const Case cases[] = {
        {kTrapLongMul, 0xFFFFFFFF, 5, 0xFFFFFFFB},
        {kTrapLongDiv, uint32_t(-7), 2, uint32_t(-3)},
        {kTrapLongDiv, 0x80000000, 0xFFFFFFFF, 0x80000000},
        {kTrapLongDiv, 9, 0, 0},
        {kTrapULongDiv, 0xFFFFFFFF, 2, 0x7FFFFFFF},
        {kTrapLongMod, uint32_t(-7), 2, uint32_t(-1)},
        {kTrapLongMod, 9, 0, 9},
        {kTrapULongMod, 0xFFFFFFFF, 10, 5},
        {kTrapLongShl, 1, 31, 0x80000000},
        {kTrapLongShl, 1, 33, 2},
        {kTrapLongSar, 0x80000000, 31, 0xFFFFFFFF},
        {kTrapULongShr, 0x80000000, 31, 1},
        {kTrapFloatAdd, bitsOf(1.5f), bitsOf(2.25f), bitsOf(3.75f)},
        {kTrapFloatSub, bitsOf(1.0f), bitsOf(4.0f), bitsOf(-3.0f)},
        {kTrapFloatMul, bitsOf(-2.0f), bitsOf(0.5f), bitsOf(-1.0f)},
        {kTrapFloatDiv, bitsOf(1.0f), bitsOf(8.0f), bitsOf(0.125f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runTrap(c.trap, c.left, c.right), c.result) << int(c.trap) << " " << c.left << " " << c.right;
}

TEST(SimulatorTraps, FloatCompareAndConversions)
{
    uint16_t hl = 0;
    // The compare answers in HL: FFFF when the left operand is less, 0 when equal, with both zeros
    // counting as equal, and 2 when one is not a number, as 7FC00000 is.
    runTrap(kTrapFloatCompare, bitsOf(-1.0f), bitsOf(2.0f), &hl);
    EXPECT_EQ(hl, 0xFFFF);
    runTrap(kTrapFloatCompare, bitsOf(-0.0f), bitsOf(0.0f), &hl);
    EXPECT_EQ(hl, 0);
    runTrap(kTrapFloatCompare, 0x7FC00000, bitsOf(0.0f), &hl);
    EXPECT_EQ(hl, 2);

    // The conversions take their operand from BC:DE, so the left one is just 0. As a float, 1e19
    // is a multiple of 2^40, so its low 32 bits are zero.
    EXPECT_EQ(runTrap(kTrapFloatToLong, 0, bitsOf(1e19f)), 0u);
    EXPECT_EQ(runTrap(kTrapFloatToLong, 0, bitsOf(-2.75f)), uint32_t(-2));
    // The value is 2^32 + 2^23. Only the low 32 bits are kept, which leaves 800000.
    EXPECT_EQ(runTrap(kTrapFloatToLong, 0, bitsOf(4294967296.0f + 8192.0f * 1024)), 0x800000u);
    EXPECT_EQ(runTrap(kTrapLongToFloat, 0, uint32_t(-3)), bitsOf(-3.0f));
    EXPECT_EQ(runTrap(kTrapULongToFloat, 0, 0x80000000), bitsOf(2147483648.0f));
}

} // namespace
} // namespace sim
