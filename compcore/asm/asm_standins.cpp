// STAND-INS of the assembler area for what later issues build.

// --- C literal reader: the standard C escapes of a character constant.
#include "compcore/asm/asm_names.h"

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

// --- C front end (later wave): sizeof is never constant (the operand, a word
// or a parenthesised group, is skipped), "c" lines are recorded for tests,
// the frame offsets and declarator sizes are 0, no redefinition is
// tolerated.
#include "compcore/asm/asm_frontend.h"
#include "compcore/asm/asm_standins.h"

#include <cctype>
#include <cstring>

bool compileAsmSizeof(const char*& cursor, int32_t& value)
{
    const char* p = cursor + std::strlen("sizeof");
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '(') {
        int depth = 0;
        do {
            if (*p == '(')
                ++depth;
            else if (*p == ')')
                --depth;
            ++p;
        } while (*p && depth > 0);
    } else {
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
            ++p;
    }
    cursor = p;
    value = 0;
    return false;
}

std::vector<std::string>& asmCStatements()
{
    static std::vector<std::string> statements;
    return statements;
}

void compileAsmCStatement(const char* statement)
{
    asmCStatements().push_back(statement);
}

int32_t asmStackOffset()
{
    return 0;
}

int32_t asmReturnValueOffset()
{
    return 0;
}

bool asmTolerateRedefinition()
{
    return false;
}

// --- Map file (later wave): the calls are recorded for tests.
#include "compcore/asm/map_records.h"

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
