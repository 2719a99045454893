// The oracle: runs a program tree by the model of C on the target's sizes
// and gives the bytes its result stores must leave. Where a run meets
// something C leaves undefined (an overflow, a division by zero, a read of a
// variable not yet assigned, a float out of an integer's range), the
// expression is replaced by a constant of its type and the run starts again,
// so that the program that is printed is well defined by construction.
#pragma once

#include "tests/difftest/program.h"

#include <string>
#include <vector>

namespace difftest {

struct ResultItem {
    int offset;
    Ty ty;
    Value value;
    std::string label;
};

struct Expectation {
    std::vector<ResultItem> items;   // by offset, each written last by the program
    uint64_t work = 0;               // operations the model ran
};

// Settles the program (replacing what would be undefined) and answers its
// expectation; false (with why) when it cannot be made well defined or runs
// beyond the work budget.
bool settleProgram(Program& program, Expectation& expectation, std::string& why, uint64_t budget = 40000);

}  // namespace difftest
