// What the start-up code and the error checks call: the board set-up, the
// heap routines, premain, the exit and error traps, a start-up sequence run
// to its exit, and the call of an xmem function through "_b_all".
#include "tests/sim/kit/kit_fixture.h"

namespace {

using KitStartupTest = KitTest;

void append16(Bytes& code, uint8_t opcode, uint16_t value)
{
    code.insert(code.end(), {opcode, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

TEST_P(KitStartupTest, BoardSetUpTakesTheZ180MmuFromBAndC)
{
    // The code and the stack stay below the bank area (0x8000 on), which
    // the new BBR moves.
    constexpr uint16_t kLowStack = 0x7F00;
    regs().sp = kLowStack;
    regs().main.setBc(0x12E8);
    run("dkStartup");
    run("dkInitDebug");
    if (isKx5()) {
        EXPECT_EQ(regs().bbr, 0);
        EXPECT_EQ(regs().cbar, 0xF0);
    } else {
        EXPECT_EQ(regs().bbr, 0x12);
        EXPECT_EQ(regs().cbar, 0xE8);
    }
    EXPECT_EQ(regs().sp, kLowStack);
}

TEST_P(KitStartupTest, HeapRoutinesKeepTheirState)
{
    EXPECT_EQ(sim().peek16(entry("alloc_h")), 0);
    sim().push16(0xC000);  // heap end, pushed first
    sim().push16(0xA000);  // heap start
    run("bfree");
    EXPECT_EQ(sim().peek16(entry("bfree_args")), 0xA000);
    EXPECT_EQ(sim().peek16(entry("bfree_args") + 2), 0xC000);
    EXPECT_EQ(regs().sp, kStackTop - 4);
}

TEST_P(KitStartupTest, ExitAndErrorTrapsStopWithTheirValues)
{
    sim().push16(42);
    sim().push16(kReturnStop);
    regs().pc = entry("__xexit");
    sim::SimStop stop = sim().run(1000);
    EXPECT_EQ(stop.reason, sim::StopReason::Exit);
    EXPECT_EQ(stop.value, 42u);
    regs().sp = kStackTop;
    regs().main.setHl(0xD00D);
    sim().push16(kReturnStop);
    regs().pc = entry("__xexit__");
    stop = sim().run(1000);
    EXPECT_EQ(stop.reason, sim::StopReason::RuntimeError);
    EXPECT_EQ(stop.value, 0xD00Du);
    EXPECT_EQ(stop.pc, entry("__xexit__"));
    // The checks report their fixed codes as any run-time error is
    // reported: L the code, H the page, HL' the call that failed, at the
    // exit routine.
    struct Check {
        const char* name;
        uint8_t code;
    };
    for (const Check& check : {Check{"bound_e", 235}, Check{"abound_e", 234}}) {
        regs().sp = kStackTop;
        regs().main.setHl(0xD00D);
        regs().xpc = 0x12;
        regs().cbr = 0x12;
        sim().push16(kReturnStop);
        regs().pc = entry(check.name);
        stop = sim().run(1000);
        EXPECT_EQ(stop.reason, sim::StopReason::RuntimeError) << check.name;
        EXPECT_EQ(stop.pc, entry("__xexit__")) << check.name;
        EXPECT_EQ(stop.value, 0x1200u | check.code) << check.name;
        EXPECT_EQ(regs().alt.hl(), kReturnStop - 3) << check.name;
    }
    // A jump to 0 stops too.
    regs().pc = 0;
    EXPECT_EQ(sim().run(1000).reason, sim::StopReason::RuntimeError);
}

TEST_P(KitStartupTest, AStartUpSequenceRunsMainThroughPremainToTheExit)
{
    // main: ld hl,0x2A; ld (0x7000),hl; ret
    Bytes mainCode;
    append16(mainCode, 0x21, 0x2A);
    append16(mainCode, 0x22, 0x7000);
    mainCode.push_back(0xC9);
    sim().load(kMain, mainCode);
    // The start-up order: board set-up, the version word, the program,
    // then __xexit with 0.
    Bytes code;
    append16(code, 0xCD, entry("dkStartup"));
    append16(code, 0x21, 0x0105);
    code.push_back(0xE5);
    append16(code, 0xCD, entry("dkInitDebug"));
    append16(code, 0xCD, entry("premain"));
    append16(code, 0x21, 0);
    code.push_back(0xE5);
    append16(code, 0xCD, entry("__xexit"));
    sim().load(kScratch, code);
    regs().main.setBc(0x00F0);
    regs().pc = kScratch;
    const sim::SimStop stop = sim().run(10000);
    EXPECT_EQ(stop.reason, sim::StopReason::Exit);
    EXPECT_EQ(stop.value, 0u);
    EXPECT_EQ(sim().peek16(0x7000), 0x2A);
}

TEST_P(KitStartupTest, AnXmemFunctionIsCalledThroughItsStubWithItsPageMapped)
{
    // The function at 12:E010 (physical 0x20010): HL := its first parameter
    // (at SP+6) + 1, and the page it ran in is recorded at 0x7010.
    Bytes function = {0x21, 0x06, 0x00, 0x39, 0x7E, 0x23, 0x66, 0x6F, 0x23};
    if (isKx5())
        function.insert(function.end(), {0xED, 0x77});        // ld a,xpc
    else
        function.insert(function.end(), {0xED, 0x38, 0x38});  // in0 a,(0x38)
    append16(function, 0x32, 0x7010);
    function.push_back(0xC9);
    sim().load(0x20010, function);
    if (!isKx5())
        regs().cbar = 0xE0;

    // The root stub: "rst 0x30" on the Z180 (through the vector at 0x30 and
    // vrst30); the KX5 has no rst 0x30 and calls _b_all itself.
    const uint16_t stub = kScratch + 0x100;
    Bytes stubCode;
    if (isKx5())
        append16(stubCode, 0xCD, entry("_b_all"));
    else
        stubCode.push_back(0xF7);
    stubCode.insert(stubCode.end(), {0x12, 0x10, 0xE0});
    sim().load(stub, stubCode);
    // The caller: push 7; call the stub; drop the parameter; ret.
    Bytes caller;
    append16(caller, 0x11, 7);
    caller.push_back(0xD5);
    append16(caller, 0xCD, stub);
    caller.insert(caller.end(), {0xD1, 0xC9});
    sim().load(kScratch, caller);

    regs().main.setBc(0xB0C0);
    runAt(kScratch, "_b_all");
    EXPECT_EQ(regs().hl(), 8);
    EXPECT_EQ(regs().bc(), 0xB0C0);
    EXPECT_EQ(sim().peek8(0x7010), 0x12);
    EXPECT_EQ(isKx5() ? regs().xpc : regs().cbr, 0) << "the old page is mapped again";
    EXPECT_EQ(regs().sp, kStackTop);
}

INSTANTIATE_TEST_SUITE_P(BothCpus, KitStartupTest, ::testing::Values(sim::Cpu::Kx5, sim::Cpu::Z180), cpuName);

}  // namespace
