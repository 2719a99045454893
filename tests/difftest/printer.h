// The program tree as C text of the dialect: the structures, the globals and
// the functions that main reaches, each function's locals at the start of its
// body without initialisers.
#pragma once

#include "tests/difftest/oracle.h"
#include "tests/difftest/program.h"

#include <string>

namespace difftest {

std::string printProgram(const Program& program);

// The expectation as the corpus header's "result:" lines (gaps between
// stores are filled with the bytes' own types where they fit).
std::string resultLines(const Expectation& expectation);

}  // namespace difftest
