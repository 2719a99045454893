// STAND-INS until the symbol tables, the label fixups, the emit caches and the
// C literal reader are wired to the assembler: no name is defined, no
// reference is recorded, the origin is page 0, and only the common C escapes
// are read.
#include "compcore/asm/asm_names.h"

#include <string>
#include <vector>

AsmNameValue resolveAsmName(const std::string&)
{
    return {false, 0};
}

void referenceAsmLabel(const std::string&, uint32_t, uint16_t, uint32_t, uint8_t, bool, uint8_t)
{
}

uint8_t currentAsmOriginPage()
{
    return 0;
}

int readAsmCharacterEscape(const char*& cursor)
{
    const char c = *cursor;
    if (c == '\0')
        return '\\';
    ++cursor;
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case '0': return '\0';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    default: return static_cast<unsigned char>(c);
    }
}

// --- The line assembler's own services, until it is built: no macro is
// numeric and the HL guard never fires.
#include "compcore/asm/asm_lexer.h"
#include "compcore/asm/line_assembler.h"

uint8_t gHlGuardPending = 0;
uint8_t gHlGuardArmed = 0;
uint8_t gAsmDebug = 0;
std::string gMapCurrentFunction;

bool numericMacroValue(const char*, int16_t&)
{
    return false;
}

bool hlGuardCheck(uint8_t)
{
    return false;
}

void recordAsmSpan() {}

// --- Map file (later wave): the calls are recorded for tests.
#include "compcore/asm/map_records.h"
#include "compcore/asm/asm_standins.h"

std::vector<std::string>& mapRecords()
{
    static std::vector<std::string> records;
    return records;
}

void mapAddFunction(const char* name, ADDR24, int)
{
    mapRecords().push_back(std::string("function ") + name);
}

void mapSetFunctionEnd(const char* name, ADDR24)
{
    mapRecords().push_back(std::string("end ") + name);
}

void mapAddCall(const char* name)
{
    mapRecords().push_back(std::string("call ") + name);
}
