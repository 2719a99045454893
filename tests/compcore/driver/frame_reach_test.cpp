// The frame-reach matrix's spread: where a variable lies (within and beyond
// the index register's reach, far below a large buffer, a parameter within
// and beyond IX+127 and at the edge of what (ix+d) reaches, a function
// without a frame, one asking for an IX frame, a static, a global) beside
// its type and every operator whose value is used
// (increments, store, compound assignments), the value going into
// arithmetic, an index, an argument, a condition, a chain or a store through
// *p++; every triple of those dimensions meets, for both CPUs with the index
// checks on (the IDE's settings) and off (the compiler's start values). The
// expected bytes come from the model of C on the target's sizes;
// bench/frame_reach runs the whole product.
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/difftest/frame_reach.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

int partCount()
{
    const size_t cases = difftest::spreadReachMatrix().size();
    return static_cast<int>((cases + difftest::kReachProgramCases - 1) / difftest::kReachProgramCases);
}

struct Parts {
    static std::string rowName(int part) { return "part" + std::to_string(part); }
    static std::string rowDescription(int part) { return "part " + std::to_string(part); }
};
using Case = TableCase<Parts>;

std::vector<ExpectedBytes> expectedBytes(const difftest::Expectation& expectation)
{
    std::vector<ExpectedBytes> expected;
    for (const difftest::ResultItem& item : expectation.items) {
        uint8_t bytes[4];
        difftest::storeBytes(item.value, bytes);
        expected.push_back({item.label, static_cast<uint16_t>(item.offset),
                            std::vector<uint8_t>(bytes, bytes + difftest::sizeOf(item.ty))});
    }
    return expected;
}

class FrameReachTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(FrameReachTest, EveryValueIsWhatCGives)
{
    const std::vector<difftest::ReachCase> spread = difftest::spreadReachMatrix();
    const size_t from = static_cast<size_t>(GetParam().row) * difftest::kReachProgramCases;
    const size_t to = std::min(spread.size(), from + difftest::kReachProgramCases);
    const difftest::ReachProgram program =
        difftest::reachProgram(std::vector<difftest::ReachCase>(spread.begin() + from, spread.begin() + to));
    folder_.addFile("reach.c", program.text);

    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("reach.c", GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("reach.c", simulator, kRamStart, kRamEnd, kStepLimit));

    const std::vector<ExpectedBytes> expected = expectedBytes(program.expectation);
    EXPECT_EQ(countWrongResults(simulator, kResultArea, expected, "value"), 0)
        << "of " << expected.size() << " values of " << program.cases << " cases";
}

INSTANTIATE_TEST_SUITE_P(FrameReach, FrameReachTest, testing::ValuesIn(allCases<Case>(partCount())),
                         tableCaseName<Parts>);

}  // namespace
