// The bridge: code assembled by the project's assembler runs on the
// simulator together with kit routines found through the library master.
#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/base/target_cpu.h"
#include "tests/sim/bridge/sim_bridge.h"
#include "tests/support/box_recorder.h"

namespace {

using sim::Simulator;
using sim::StopReason;

class SimBridgeTest : public AsmTest {
protected:
    void TearDown() override
    {
        // The selected CPU outlives a test, so a case that ended on kZ180Cpu must hand the default
        // back before the next one starts.
        selectTargetCpu(kMakerCpu);
        AsmTest::TearDown();
    }

    static std::string kitFolder() { return testProgramDir() + "..\\fixtures\\simkit\\"; }

    // Assembles the block at 0x4000 for the CPU and loads it with the kit.
    static std::string build(int cpu, Simulator& simulator, Strings block)
    {
        // The CPU is chosen before anything is assembled, so the block and the kit modules that
        // loadTargetKit assembles after it are for the same one.
        selectTargetCpu(cpu);
        block.push_back("#endasm");
        setBlockLines(block);
        compileBlock();
        EXPECT_EQ(messages(), Strings{});
        sim::loadWrittenBytes(simulator);
        return sim::loadTargetKit(simulator, kitFolder());
    }

    static sim::Cpu simCpu(int cpu) { return cpu == kZ180Cpu ? sim::Cpu::Z180 : sim::Cpu::Kx5; }
};

TEST_F(SimBridgeTest, ALongAddCallsTheKitRoutineOnBothCpus)
{
    for (int cpu : {kMakerCpu, kZ180Cpu}) {
        // Each pass sets up and tears down by hand to give its CPU a fresh assembler. The
        // framework's own calls still surround the test, so both must bear running twice in a row.
        SetUp();
        Simulator s(simCpu(cpu));
        ASSERT_EQ(build(cpu, s, {"ld bc, 0", "ld de, 1", "push bc", "push de", "ld de, 2", "call L_add", "ret"}),
                  "");
        s.regs().sp = 0xD000;
        const sim::SimStop stop = s.call(0x4000);
        EXPECT_EQ(stop.reason, StopReason::Returned) << cpu;
        EXPECT_EQ(s.regs().bc(), 0) << cpu;
        EXPECT_EQ(s.regs().de(), 3) << cpu;
        // L_add must drop the four stacked bytes itself. Otherwise "ret" would pop 0x0001, the low
        // word pushed last, as its return address.
        EXPECT_EQ(s.regs().sp, 0xD000) << cpu;
        // The kit lies at its own root origin.
        EXPECT_EQ(s.peek8(0x8000), 0x21) << cpu;
        TearDown();
    }
}

TEST_F(SimBridgeTest, ModulesPullTheModulesTheyUseAndFollowTheCpu)
{
    for (int cpu : {kMakerCpu, kZ180Cpu}) {
        SetUp();
        Simulator s(simCpu(cpu));
        ASSERT_EQ(build(cpu, s, {"call kit_cpu", "ret"}), "") << testing::PrintToString(messages());
        s.regs().sp = 0xD000;
        EXPECT_EQ(s.call(0x4000).reason, StopReason::Returned) << cpu;
        // The number in HL shows which CPU the module was assembled for.
        EXPECT_EQ(s.regs().hl(), cpu == kZ180Cpu ? 180 : 5);
        TearDown();
    }
}

TEST_F(SimBridgeTest, ANameNoModuleDefinesFailsNamingIt)
{
    Simulator s(sim::Cpu::Kx5);
    // build also expects an empty message list, so an unknown label passes the assembler quietly
    // and is reported only when the kit is searched.
    EXPECT_EQ(build(kMakerCpu, s, {"call no_such_routine", "ret"}), "no kit module defines no_such_routine");
}

TEST_F(SimBridgeTest, AModuleThatDoesNotDefineItsListedNameFails)
{
    Simulator s(sim::Cpu::Kx5);
    EXPECT_EQ(build(kMakerCpu, s, {"call kit_liar", "ret"}), "the kit module listing kit_liar does not define it");
}

TEST_F(SimBridgeTest, AMissingKitFolderFails)
{
    Simulator s(sim::Cpu::Kx5);
    selectTargetCpu(kMakerCpu);
    // No block is assembled first, so the error has to come from the folder itself.
    EXPECT_NE(sim::loadTargetKit(s, testProgramDir() + "no-such-kit\\"), "");
}

} // namespace
