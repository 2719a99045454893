// STAND-INS of the compile tables (see tables_standins.h).
#include "compcore/tables/tables_standins.h"

#include "compcore/diag/cc_er.h"

#include <windows.h>


MemoryMap gMemoryMap = {0, 0};
SymbolTable gGlobalSymbols;

ADDR24 addr24InCodeOrigin(uint16_t offset)
{
    return ADDR24{offset, 0, 0};
}

symbol* lookupSymbol(const char* name, int, SymbolTable* table)
{
    for (symbol& entry : table->entries)
        if (lstrcmpA(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

void defineStandinSymbol(const char* name, ADDR24 address)
{
    gGlobalSymbols.entries.push_back({name, address});
}

void clearStandinSymbols()
{
    gGlobalSymbols.entries.clear();
}

uint16_t currentStatementWord()
{
    return 0;
}

uint8_t currentStatementByte()
{
    return 0;
}

uint8_t currentDefaultClass()
{
    return 0;
}
