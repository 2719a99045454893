// The kit's BIOS and a program compiled into one download image that runs on
// the simulator from reset to the exit stop.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/input/compile_switches.h"
#include "platform/services/shell_settings.h"
#include "tests/sim/simulator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr char kProgram[] = "#asm\nmain::\n    ld bc,0x1234\n    ret\n#endasm\n";

class KitImageTest : public DriverTest {};

TEST_F(KitImageTest, TheBiosCompilesWithoutErrorsAndCountsAsLoaded)
{
    gBiosStale = 1;
    const int status = compileBios();
    EXPECT_EQ(status & 2, 0) << (messages().empty() ? "" : messages().front());
    EXPECT_EQ(gBiosLoaded, 1);
    EXPECT_EQ(gBiosStale, 0);
}

TEST_F(KitImageTest, TheProgramImageRunsFromResetToTheExitStop)
{
    for (const uint8_t assume : {1, 0}) {
        SCOPED_TRACE(assume ? "Assume Pallex CPU on" : "off");
        gAssumePallexCpu = assume;
        ASSERT_EQ(compileText(kProgram), 0) << (messages().empty() ? "" : messages().front());
        const std::string image = fileBytes(folder_.file("prog.BDL"));
        ASSERT_FALSE(image.empty());

        sim::Simulator simulator(sim::Cpu::Kx5);
        simulator.load(0, std::vector<uint8_t>(image.begin(), image.end()));
        simulator.regs().pc = 0;
        const sim::SimStop stop = simulator.run(100000);
        EXPECT_EQ(stop.reason, sim::StopReason::Exit);
        EXPECT_EQ(stop.value, 0u);
        EXPECT_EQ(simulator.regs().bc(), 0x1234);
    }
}

}  // namespace
