// Naming of call and jump targets for the disassembler: the global symbol
// table, seen through a narrow walk, and the root-stub directory.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <functional>

// What the disassembler reads of one global symbol entry.
struct GlobalSymbolView {
    const char* name;
    uint8_t kind;        // storage kind
    uint32_t modifier;   // declarator word; 3 in the low 2 bits marks a function
    ADDR24 address;
};

// Visits the entries of the global symbol table in their stored order until
// visit returns true.
void walkGlobalSymbols(const std::function<bool(const GlobalSymbolView&)>& visit);

// The name of the first global symbol whose address is the target (an xmem
// function entry is first turned into its root stub on the maker's CPU), or
// null. Only entries with a nonzero 16-bit address offset take part; members,
// frame and register variables, constants and typedefs never name an address.
const char* symbolForAddress(ADDR24 address);
