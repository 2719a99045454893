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
#include "tests/compcore/driver/model_program_run.h"

#include "tests/difftest/frame_reach.h"

#include <algorithm>
#include <vector>

namespace {

int partCount()
{
    return programPartCount(difftest::spreadReachMatrix().size(), difftest::kReachProgramCases);
}

class FrameReachTest : public ModelProgramTest {};

TEST_P(FrameReachTest, EveryValueIsWhatCGives)
{
    const std::vector<difftest::ReachCase> spread = difftest::spreadReachMatrix();
    const size_t from = static_cast<size_t>(GetParam().row) * difftest::kReachProgramCases;
    const size_t to = std::min(spread.size(), from + difftest::kReachProgramCases);
    const difftest::ReachProgram program =
        difftest::reachProgram(std::vector<difftest::ReachCase>(spread.begin() + from, spread.begin() + to));
    expectModelResults("reach.c", program.text, program.expectation, program.cases);
}

INSTANTIATE_TEST_SUITE_P(FrameReach, FrameReachTest, testing::ValuesIn(allCases<ProgramPartCase>(partCount())),
                         tableCaseName<ProgramParts>);

// The same places, types and operators with a value waiting to the left (a
// computed long, a long call's result, a float, a char, an int) in
// arithmetic, a comparison, a condition and a return.
int leftPartCount()
{
    return programPartCount(difftest::spreadReachLeftMatrix().size(), difftest::kReachProgramCases);
}

class FrameReachLeftTest : public ModelProgramTest {};

TEST_P(FrameReachLeftTest, EveryValueBesideAWaitingOneIsWhatCGives)
{
    const std::vector<difftest::ReachCase> spread = difftest::spreadReachLeftMatrix();
    const size_t from = static_cast<size_t>(GetParam().row) * difftest::kReachProgramCases;
    const size_t to = std::min(spread.size(), from + difftest::kReachProgramCases);
    const difftest::ReachProgram program =
        difftest::reachProgram(std::vector<difftest::ReachCase>(spread.begin() + from, spread.begin() + to));
    expectModelResults("left.c", program.text, program.expectation, program.cases);
}

INSTANTIATE_TEST_SUITE_P(FrameReachLeft, FrameReachLeftTest,
                         testing::ValuesIn(allCases<ProgramPartCase>(leftPartCount())), tableCaseName<ProgramParts>);

}  // namespace
