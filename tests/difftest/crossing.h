// Code placed across the crossing from one page of the xmem window to the
// next: a filler of random size before a block of xmem cofunctions,
// costatements, slices, switches and plain functions, each storing results
// that the generator works out from what its C means; and helper functions
// moved into xmem behind fillers of random size.
#pragma once

#include "tests/difftest/program.h"

#include <cstdint>

namespace difftest {

// Adds the crossing block to the program (Program::crossing) and moves some
// of its helper functions into xmem; the same seed gives the same code.
void addCrossingCode(Program& program, uint64_t seed);

// A filler function of n bytes of "nop" named name, as C text.
std::string fillerText(const std::string& name, int n);

}  // namespace difftest
