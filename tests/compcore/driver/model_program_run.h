// Runs a generated program whose expected results come from the model of C
// on the target's sizes (the matrices' spreads), one program a table row.
#pragma once

#include "tests/compcore/driver/generated_program_run.h"
#include "tests/difftest/oracle.h"

#include <string>
#include <vector>

// A row of a matrix's spread: one program of its cases.
struct ProgramParts {
    static std::string rowName(int part) { return "part" + std::to_string(part); }
    static std::string rowDescription(int part) { return "part " + std::to_string(part); }
};
using ProgramPartCase = TableCase<ProgramParts>;

// The parts a spread of `cases` cases makes at `perProgram` cases a program.
int programPartCount(size_t cases, size_t perProgram);

// Each model result as the bytes the program stores in its result area.
std::vector<ExpectedBytes> expectedBytes(const difftest::Expectation& expectation);

class ModelProgramTest : public GeneratedProgramTest, public testing::WithParamInterface<ProgramPartCase> {
protected:
    // Compiles `text` as `file` for the row's build, runs it to its end and
    // expects every result the model gives (`cases` names the count in the
    // failure).
    void expectModelResults(const std::string& file, const std::string& text,
                            const difftest::Expectation& expectation, int cases);
};
