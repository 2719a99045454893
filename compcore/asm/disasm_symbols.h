// Naming of call and jump targets for the disassembler, through the global
// symbol table and the root-stub directory.
#pragma once

#include "compcore/base/addr24.h"

// The name of the first global symbol whose address is the target (an xmem
// function entry is first turned into its root stub on the maker's CPU), or
// null. Only entries with a nonzero 16-bit address offset take part; members,
// frame and register variables, constants and typedefs never name an address.
const char* symbolForAddress(ADDR24 address);
