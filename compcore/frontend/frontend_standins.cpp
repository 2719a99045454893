// STAND-INS of the front end (see frontend_standins.h).
#include "compcore/frontend/frontend_standins.h"

#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/resource_strings.h"

#include <cstring>

int gShowCompileBusyBoxCalls = 0;

void showCompileBusyBox()
{
    ++gShowCompileBusyBoxCalls;
}

// --- Declarators, structures, unions and enumerations.

std::vector<DeclareListCall> gDeclareListCalls;

namespace {

bool startsIdentifier(char c)
{
    return isIdentifierChar(c) && !(c >= '0' && c <= '9');
}

// Skips a balanced "{...}" at the cursor (blanks first); false when none.
bool skipBracedBody()
{
    skipBlanks();
    if (*gSourceCursor != '{')
        return false;
    int depth = 0;
    for (;;) {
        const char c = nextSourceChar();
        if (c == 0)
            return true;
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return true;
    }
}

}  // namespace

int16_t declareList(int16_t type, int16_t storage, int16_t mode, int16_t implicitInt, int16_t batteryBacked)
{
    DeclareListCall call{type, storage, mode, implicitInt, batteryBacked, {}};
    skipBlanks();
    while (*gSourceCursor == '*' || *gSourceCursor == ' ' || *gSourceCursor == '\t')
        ++gSourceCursor;
    char name[kIdentifierBufferSize] = {};
    if (startsIdentifier(*gSourceCursor))
        readIdentifier(name, 0);
    call.name = name;
    gDeclareListCalls.push_back(call);
    skipBlanks();
    if (implicitInt && *gSourceCursor != '(') {
        reportErrorAtCursor("%s", loadResourceString(517));
        return 2;
    }
    int depth = 0;
    bool initialiser = false;
    for (;;) {
        skipBlanks();
        const char c = *gSourceCursor;
        if (c == 0 || ((c == ';' || c == '}') && depth == 0))
            return 0;
        if (c == '{' && depth == 0 && !initialiser)
            return skipBracedBody() ? 1 : 0;
        nextSourceChar();
        if (c == '=' && depth == 0)
            initialiser = true;
        else if (c == ',' && depth == 0)
            initialiser = false;
        else if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0)
            --depth;
    }
}

int16_t parseStructOrUnion(int kind)
{
    skipBlanks();
    char name[kIdentifierBufferSize] = {};
    const bool named = readIdentifier(name, 0) != 0;
    if (skipBracedBody() && named && findTag(name) == kNoTag)
        declareTag(static_cast<uint16_t>(kind), name);
    return named ? findTag(name) : kNoTag;
}

int16_t parseEnum()
{
    skipBlanks();
    char name[kIdentifierBufferSize] = {};
    readIdentifier(name, 0);
    skipBracedBody();
    return 2;
}

// --- The directive handlers.

void emitDeferredFunctionData() {}

void compileXimportDirective()
{
    gSourceCursor += std::strlen(gSourceCursor);
}

void parsePrecompileDirective()
{
    gSourceCursor += std::strlen(gSourceCursor);
}

int compileXdataDeclaration()
{
    return 0;
}

uint8_t currentDefaultMemmap()
{
    return 4;
}

// --- The watch compiler's scope.

uint8_t gWatchScopeUseix = 0;
uint8_t gWatchScopeClass = 2;
