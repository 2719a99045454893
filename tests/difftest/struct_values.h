// Structure values: a block of structures passed to and returned from root
// and xmem functions (a call's result returned again, a member of a
// returned structure, nested ones included, structures read through
// pointers and elements at run-time indexes, copies through pointers),
// whose results the generator works out from what the block's C means as it
// writes it. main runs the block first.
#pragma once

#include "tests/difftest/program.h"

#include <cstdint>

namespace difftest {

// Adds the block to the program (Program::structValues); the same seed
// gives the same code.
void addStructValueCode(Program& program, uint64_t seed);

}  // namespace difftest
