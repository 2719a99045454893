// The generator: from a seed, a random program in the dialect, settled by
// the oracle (so well defined) with the expectation of its result stores.
#pragma once

#include "tests/difftest/oracle.h"
#include "tests/difftest/program.h"

#include <cstdint>

namespace difftest {

// The program of the seed and its expectation; the same seed always gives
// the same program.
Program generateProgram(uint64_t seed, Expectation& expectation);

}  // namespace difftest
