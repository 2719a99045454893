// The reducer: shrinks a failing program (deletes statements, lifts the
// bodies of compound statements, replaces expressions by one of their
// operands or by the constant the oracle saw) for as long as it fails the
// same way on the same CPU (a refusal with the same message number); the oracle settles every candidate afresh, so
// each stays well defined.
#pragma once

#include "tests/difftest/program.h"
#include "tests/difftest/runner.h"

#include <functional>

namespace difftest {

// The reduced program; the progress callback gets a line now and then.
Program reduceProgram(const Program& failing, const Verdict& failure, int cpu, Runner& runner,
                      const std::function<void(const std::string&)>& progress);

}  // namespace difftest
