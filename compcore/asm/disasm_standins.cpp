// STAND-IN of the global symbol table walk (see disasm_standins.h).
#include "compcore/asm/disasm_standins.h"

#include <deque>
#include <string>

namespace {

// Keeps one process-wide list of symbol entries, which callers append to, empty and walk in
// insertion order. The functions share the list through standinSymbols(), which creates it on
// first use.
struct StandinSymbol {
    std::string name;
    uint8_t kind;
    uint32_t modifier;
    ADDR24 address;
};

std::deque<StandinSymbol>& standinSymbols()
{
    static std::deque<StandinSymbol> symbols;
    return symbols;
}

}  // namespace

void standinAddGlobalSymbol(const char* name, uint8_t kind, uint32_t modifier, ADDR24 address)
{
    standinSymbols().push_back({name, kind, modifier, address});
}

void standinClearGlobalSymbols()
{
    standinSymbols().clear();
}

void walkGlobalSymbols(const std::function<bool(const GlobalSymbolView&)>& visit)
{
    for (const StandinSymbol& symbol : standinSymbols()) {
        // True from visit ends the walk; the name pointer belongs to the list entry.
        if (visit({symbol.name.c_str(), symbol.kind, symbol.modifier, symbol.address}))
            return;
    }
}
