// STAND-INS of the compile tables and symbol tables (see tables_standins.h).
#include "compcore/tables/tables_standins.h"

#include "compcore/base/exceptions.h"
#include "compcore/diag/cc_er.h"
#include "gui/services/resource_strings.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr const char* kSourceName = "compcore\\tables\\tables_standins";

uint32_t classOf(int c)
{
    if (c >= 'A' && c <= 'Z')
        return 0x02;
    if (c >= 'a' && c <= 'z')
        return 0x02;
    if (c >= '0' && c <= '9')
        return 0x04;
    if (c == ' ' || c == '\t' || c == '\f' || c == 0x1A)
        return 0x08;
    if (c == '\n' || c == '\r')
        return 0x10;
    if (c == '_')
        return 0x20;
    if (c == '.')
        return 0x40;
    if (c >= 128)
        return 0x02;
    return 0;
}

struct CharClassTable {
    CharClassTable()
    {
        for (int c = 0; c < 256; ++c)
            gCharClass[c] = classOf(c);
    }
};

char gEmptyLine[1] = {0};
char* gStandinLineStart = gEmptyLine;

}  // namespace

uint32_t gCharClass[256];
static CharClassTable gCharClassBuilder;

uint16_t gStandinLine = 1;
uint16_t gStandinColumn = 1;
uint8_t gDiagnosticsEnabled = 1;
uint16_t gSourceIndex = 0;
uint8_t gCompileWithBios = 0;
uint16_t gFunctionPrototypeTableSize = 8192;

void reportErrorAtCursor(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (reportError(currentSourceLine(), currentSourceColumn(), "%s", text) != 0)
        throw xCCErrOvflo(kSourceName, __LINE__);
}

void reportSeriousWarning(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    reportWarning(1, currentSourceLine(), currentSourceColumn(), "%s", text);
}

uint16_t currentSourceLine()
{
    return gStandinLine;
}

uint16_t currentSourceColumn()
{
    return gStandinColumn;
}

char* setLineStart(char* text)
{
    gStandinLineStart = text;
    return text;
}

char* clearCurrentLine()
{
    gStandinLineStart[0] = 0;
    return gStandinLineStart;
}

void predefineMacros() {}
void resetMacroNesting() {}
void clearAssemblerPassFlags() {}
void initFixupTables() {}
void reportUndefinedLabels(int) {}
void clearPendingLibraryNames() {}
void resetModuleMasterCompileFlags() {}
void setModuleRecording(bool) {}
void clearRecordedModules() {}
void clearWrittenBlocks() {}
void allocStatementCompilerRecords() {}
void allocStatementCompilerStacks() {}
void resetStatementCompilerTables() {}
void recreateScopeRecord() {}
void openMapFile() {}
void resetFuncblkInitList() {}
void clearStringPairMap() {}
void resetCodeGeneratorFlags() {}
void resetStatementCompilerFlags() {}
void clearStatementPendingFlags() {}
void allocBiosCacheTables() {}
void resetFunctionChains() {}

uint16_t symbolObjectSize(const symbol*)
{
    return 0;
}

void reportRedefinition(const char* name)
{
    reportErrorAtCursor(loadResourceString(491), name);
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
