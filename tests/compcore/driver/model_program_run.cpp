/*
 * Turns the results a model expects into bytes and compares them with the simulator's memory after
 * the generated program has run. The order matters: a failed compile or a run that does not reach
 * its exit ends the check before any result is compared.
 */
#include "tests/compcore/driver/model_program_run.h"

#include "tests/difftest/target_arith.h"

#include <cstdint>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

}  // namespace

// Rounds up, so a last, partly filled program counts: 10 cases at 4 a program give (10 + 3) / 4 =
// 3. perProgram must not be 0.
int programPartCount(size_t cases, size_t perProgram)
{
    return static_cast<int>((cases + perProgram - 1) / perProgram);
}

std::vector<ExpectedBytes> expectedBytes(const difftest::Expectation& expectation)
{
    std::vector<ExpectedBytes> expected;
    for (const difftest::ResultItem& item : expectation.items) {
        // Room for the widest item: sizeOf must not exceed 4, as that many bytes are copied out.
        uint8_t bytes[4];
        difftest::storeBytes(item.value, bytes);
        expected.push_back({item.label, static_cast<uint16_t>(item.offset),
                            std::vector<uint8_t>(bytes, bytes + difftest::sizeOf(item.ty))});
    }
    return expected;
}

void ModelProgramTest::expectModelResults(const std::string& file, const std::string& text,
                                          const difftest::Expectation& expectation, int cases)
{
    folder_.addFile(file, text);
    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean(file, GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit(file, simulator, kRamStart, kRamEnd, kStepLimit));

    const std::vector<ExpectedBytes> expected = expectedBytes(expectation);
    EXPECT_EQ(countWrongResults(simulator, kResultArea, expected, "value"), 0)
        << "of " << expected.size() << " values of " << cases << " cases";
}
