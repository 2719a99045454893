// STAND-INS of the assembler area for what later issues build.

// --- C front end (later wave): "c" lines are recorded for tests,
// the frame offsets and declarator sizes are 0, no redefinition is
// tolerated.
#include "compcore/asm/asm_frontend.h"
#include "compcore/asm/asm_standins.h"

#include <cctype>
#include <cstring>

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

