// STAND-INS of the front end (see frontend_standins.h).
#include "compcore/frontend/frontend_standins.h"

int gShowCompileBusyBoxCalls = 0;

void showCompileBusyBox()
{
    ++gShowCompileBusyBoxCalls;
}

// --- Declarations and the directive handlers.
#include "compcore/input/char_class.h"
#include "compcore/input/source_cursor.h"

#include <cstring>

int gSkippedDeclarations = 0;

int parseDeclaration(int)
{
    const char first = *gSourceCursor;
    if (!isIdentifierChar(first) || (first >= '0' && first <= '9'))
        return 0;
    int depth = 0;
    for (;;) {
        const char c = nextSourceChar();
        if (c == 0)
            break;
        if (c == '{' || c == '(' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ')' || c == ']') {
            --depth;
            if (depth == 0 && c == '}')
                break;
        } else if (c == ';' && depth == 0) {
            break;
        }
    }
    ++gSkippedDeclarations;
    return 1;
}

void emitDeferredFunctionData() {}

void compileXimportDirective()
{
    gSourceCursor += std::strlen(gSourceCursor);
}

void parsePrecompileDirective()
{
    gSourceCursor += std::strlen(gSourceCursor);
}
