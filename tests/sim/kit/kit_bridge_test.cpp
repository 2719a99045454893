// The real kit through the bridge: code assembled as a compile would emit it
// calls kit routines by name, the bridge pulls just their modules (and what
// they use) through the library master, and the code runs on both CPUs.
#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/base/target_cpu.h"
#include "compcore/input/lib_master.h"
#include "tests/sim/bridge/sim_bridge.h"

namespace {

class KitBridgeTest : public AsmTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        // The bridge filled the library masters; later tests start without.
        destroyLibraryMasters();
        selectTargetCpu(kMakerCpu);
        AsmTest::TearDown();
    }

    // Assembles the block at 0x4000 and loads it with the kit routines it needs.
    std::string build(sim::Simulator& simulator, Strings block)
    {
        selectTargetCpu(GetParam());
        block.push_back("#endasm");
        setBlockLines(block);
        compileBlock();
        EXPECT_EQ(messages(), Strings{});
        sim::loadWrittenBytes(simulator);
        return sim::loadTargetKit(simulator, sim::targetKitFolder());
    }

    sim::Cpu cpu() const { return GetParam() == kZ180Cpu ? sim::Cpu::Z180 : sim::Cpu::Kx5; }
};

TEST_P(KitBridgeTest, ALongAddAndAConversionComeFromTheKit)
{
    sim::Simulator s(cpu());
    ASSERT_EQ(build(s, {"ld bc, 0", "ld de, 1", "push bc", "push de", "ld de, 2", "call L_add", "push bc",
                        "push de", "call L__I", "pop hl", "ret"}),
              "");
    s.regs().sp = 0xD000;
    EXPECT_EQ(s.call(0x4000).reason, sim::StopReason::Returned);
    EXPECT_EQ(s.regs().hl(), 3);
    EXPECT_EQ(s.regs().sp, 0xD000);
}

TEST_P(KitBridgeTest, TheBitBuiltinsAreFoundUnderTheirInstructionSpelling)
{
    sim::Simulator s(cpu());
    ASSERT_EQ(build(s, {"ld hl, 9", "push hl", "ld hl, 0x7000", "push hl", "call SET", "pop de", "pop de",
                        "ld hl, 9", "push hl", "ld hl, 0x7000", "push hl", "call BIT", "pop de", "pop de",
                        "ret"}),
              "");
    s.regs().sp = 0xD000;
    EXPECT_EQ(s.call(0x4000).reason, sim::StopReason::Returned);
    EXPECT_EQ(s.peek8(0x7001), 0x02);
    EXPECT_EQ(s.regs().hl(), 1);
}

TEST_P(KitBridgeTest, AFrameEntryAndExitComeFromTheKit)
{
    sim::Simulator s(cpu());
    const bool kx5 = GetParam() == kMakerCpu;
    Strings code = {"exx", "ld hl, -4", "call sspixff_", "ld (ix-2), 0x5A", "ld l, (ix-2)", "ld h, 0", "exx",
                    "ld hl, 4"};
    if (kx5) {
        code.push_back("call rspixff_");
        code.push_back("ret");
    } else {
        code.push_back("jp rspixff_");
    }
    ASSERT_EQ(build(s, code), "");
    s.regs().sp = 0xD000;
    s.regs().ix = 0x1357;
    EXPECT_EQ(s.call(0x4000).reason, sim::StopReason::Returned);
    EXPECT_EQ(s.regs().hl(), 0x5A);
    EXPECT_EQ(s.regs().ix, 0x1357);
    EXPECT_EQ(s.regs().sp, 0xD000);
}

INSTANTIATE_TEST_SUITE_P(BothCpus, KitBridgeTest, ::testing::Values(kMakerCpu, kZ180Cpu),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == kZ180Cpu ? std::string("Z180") : std::string("Kx5");
                         });

}  // namespace
