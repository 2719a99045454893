// The simulator's decoder against the disassembler: two decoders written
// apart must agree on which codes are instructions and on their lengths.
#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/asm/disassembler.h"
#include "compcore/base/target_cpu.h"
#include "board/sim/simulator.h"

#include <algorithm>
#include <cstdio>

namespace {

class DecoderCrossCheckTest : public AsmTest {
protected:
    void TearDown() override
    {
        selectTargetCpu(kMakerCpu);
        AsmTest::TearDown();
    }

    // Compares every code of a page given by its prefix bytes; a code the
    // disassembler shows as "???" must be illegal on the simulator, any
    // other must take the same number of bytes.
    static void comparePage(int cpu, const Bytes& prefix, const std::vector<uint8_t>& skipped)
    {
        selectTargetCpu(cpu);
        sim::Simulator simulator(cpu == kZ180Cpu ? sim::Cpu::Z180 : sim::Cpu::Kx5);
        for (unsigned code = 0; code < 256; ++code) {
            if (std::find(skipped.begin(), skipped.end(), code) != skipped.end())
                continue;
            Bytes bytes = prefix;
            // DD CB d op: the code comes after the displacement.
            if (prefix.size() == 2 && prefix[1] == 0xCB)
                bytes.push_back(0x05);
            bytes.push_back(static_cast<uint8_t>(code));
            bytes.resize(bytes.size() + 4, 0x00);
            int16_t length = 0;
            std::string text;
            disassembleInstruction(makeAddr24(0, 0x4000), bytes.data(), bytes.size(), length, text);
            // An index prefix before a code without an index form counts 1.
            bool instruction = text.compare(0, 3, "???") != 0;
            if (prefix.size() == 1 && (prefix[0] == 0xDD || prefix[0] == 0xFD) && length == 1)
                instruction = false;
            // Indexed CB codes exist only on the memory operand; the listing
            // also decodes the undocumented register forms.
            if (prefix.size() == 2 && (code & 7) != 6)
                instruction = false;

            simulator.load(0x4000, bytes);
            simulator.regs().pc = 0x4000;
            simulator.regs().sp = 0xD000;
            const sim::SimStop stop = simulator.step();
            const bool legal = stop.reason != sim::StopReason::IllegalOpcode;
            char where[32];
            std::snprintf(where, sizeof where, "cpu %d, %02X %02X", cpu, prefix.empty() ? 0 : prefix[0], code);
            EXPECT_EQ(legal, instruction) << where << " " << text;
            if (legal && instruction) {
                EXPECT_EQ(simulator.lastInstructionLength(), static_cast<size_t>(length)) << where << " " << text;
            }
        }
    }
};

TEST_F(DecoderCrossCheckTest, Z180Pages)
{
    // F7 is a plain rst 30h on the simulator, a 4-byte far call in the
    // disassembler's listing; ED FE is the host trap.
    comparePage(kZ180Cpu, {}, {0xCB, 0xDD, 0xED, 0xFD, 0xF7});
    comparePage(kZ180Cpu, {0xCB}, {});
    comparePage(kZ180Cpu, {0xED}, {0xFE});
    comparePage(kZ180Cpu, {0xDD}, {0xCB});
    comparePage(kZ180Cpu, {0xFD}, {0xCB});
    comparePage(kZ180Cpu, {0xDD, 0xCB}, {});
}

TEST_F(DecoderCrossCheckTest, MakerPages)
{
    // 76, D3 and DB are prefixes that the simulator runs with the next
    // instruction and the disassembler counts alone.
    comparePage(kMakerCpu, {}, {0xCB, 0xDD, 0xED, 0xFD, 0x76, 0xD3, 0xDB});
    comparePage(kMakerCpu, {0xCB}, {});
    comparePage(kMakerCpu, {0xED}, {0xFE});
    // The listing's length table gives FB ("rr de") an index form; the
    // maker's list of index forms has only FC ("rr ix"), so the simulator
    // refuses DD FB.
    comparePage(kMakerCpu, {0xDD}, {0xCB, 0xFB});
    comparePage(kMakerCpu, {0xFD}, {0xCB, 0xFB});
    comparePage(kMakerCpu, {0xDD, 0xCB}, {});
}

} // namespace
