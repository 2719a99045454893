// The operand matrix's spread: every form of a left operand (a constant, a
// global, a local, a parameter, a read through a pointer, p->m, elements by
// an int, unsigned, char and constant index, a[i][j], a member of an array
// of structures, a call, a cast, a computed value, a side effect) beside
// every form of a right one in every type (char, unsigned char, int,
// unsigned, long, unsigned long, float, and two types mixed), with the
// operators, store, compound assignment and condition turned so that each
// meets every form and type; for both CPUs, with the IDE's settings (the
// run-time index and pointer checks on) and with the compiler's start
// values (off). The expected bytes come from the model of C on the
// target's sizes; bench/operand_matrix runs the whole product.
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "tests/difftest/operand_matrix.h"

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
    const size_t cases = difftest::spreadMatrix().size();
    return static_cast<int>((cases + difftest::kMatrixProgramCases - 1) / difftest::kMatrixProgramCases);
}

// A row is a part of the spread, one program.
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

class OperandMatrixTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(OperandMatrixTest, EveryCaseGivesWhatCGives)
{
    const std::vector<difftest::MatrixCase> spread = difftest::spreadMatrix();
    const size_t from = static_cast<size_t>(GetParam().row) * difftest::kMatrixProgramCases;
    const size_t to = std::min(spread.size(), from + difftest::kMatrixProgramCases);
    const difftest::MatrixProgram program =
        difftest::matrixProgram(std::vector<difftest::MatrixCase>(spread.begin() + from, spread.begin() + to));
    folder_.addFile("matrix.c", program.text);

    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("matrix.c", GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("matrix.c", simulator, kRamStart, kRamEnd, kStepLimit));

    const std::vector<ExpectedBytes> expected = expectedBytes(program.expectation);
    const int wrong = countWrongResults(simulator, kResultArea, expected, "value");
    EXPECT_EQ(wrong, 0) << "of " << expected.size() << " values of " << program.cases << " cases";
}

INSTANTIATE_TEST_SUITE_P(OperandMatrix, OperandMatrixTest, testing::ValuesIn(allCases<Case>(partCount())),
                         tableCaseName<Parts>);

}  // namespace
