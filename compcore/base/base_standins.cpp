// STAND-INS of the compiler foundation (see base_standins.h).
#include "compcore/base/base_standins.h"

#include <map>
#include <string>

uint8_t gStageFlashWrites = 0;

namespace {

std::map<std::string, std::string>& macros()
{
    static std::map<std::string, std::string> table;
    return table;
}

}  // namespace

bool defineMacro(const char* name, const char* body)
{
    macros()[name] = body;
    return true;
}

void undefineMacro(const char* name)
{
    macros().erase(name);
}

const char* macroBody(const char* name)
{
    const auto it = macros().find(name);
    return it == macros().end() ? nullptr : it->second.c_str();
}

void selectAssemblerTables()
{
}

bool targetLinkUsesTcp()
{
    return false;
}
