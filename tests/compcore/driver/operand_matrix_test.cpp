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
#include "tests/compcore/driver/model_program_run.h"

#include "tests/difftest/operand_matrix.h"

#include <algorithm>
#include <vector>

namespace {

int partCount()
{
    return programPartCount(difftest::spreadMatrix().size(), difftest::kMatrixProgramCases);
}

class OperandMatrixTest : public ModelProgramTest {};

TEST_P(OperandMatrixTest, EveryCaseGivesWhatCGives)
{
    const std::vector<difftest::MatrixCase> spread = difftest::spreadMatrix();
    const size_t from = static_cast<size_t>(GetParam().row) * difftest::kMatrixProgramCases;
    const size_t to = std::min(spread.size(), from + difftest::kMatrixProgramCases);
    const difftest::MatrixProgram program =
        difftest::matrixProgram(std::vector<difftest::MatrixCase>(spread.begin() + from, spread.begin() + to));
    expectModelResults("matrix.c", program.text, program.expectation, program.cases);
}

INSTANTIATE_TEST_SUITE_P(OperandMatrix, OperandMatrixTest, testing::ValuesIn(allCases<ProgramPartCase>(partCount())),
                         tableCaseName<ProgramParts>);

}  // namespace
