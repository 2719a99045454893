// A missing '}' at the end of a function body (see missing_brace.h).
#include "compcore/frontend/missing_brace.h"

#include "compcore/base/compile_modes.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/char_class.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstring>

namespace {

constexpr unsigned kMissingBeforeText = 2229;
constexpr unsigned kMissingAtEndText = 2230;

// The line of the innermost '{' still open.
int openBraceLine()
{
    for (auto block = gBlockStack.rbegin(); block != gBlockStack.rend(); ++block)
        if (block->type == kBraceOpen)
            return block->line;
    return currentSourceLine();
}

// The words that start a statement with a parenthesis ("while (g) {").
constexpr const char* kStatementWords[] = {"if",      "while", "for",         "switch", "return",
                                           "sizeof",  "waitfor", "waitfordone", "wfd",  "costate"};

bool startsWithStatementWord()
{
    for (const char* word : kStatementWords) {
        const size_t length = std::strlen(word);
        if (std::strncmp(gSourceCursor, word, length) == 0 && !isIdentifierChar(gSourceCursor[length]))
            return true;
    }
    return false;
}

// Whether the line from the cursor is a function's head: a name, its
// parameters in parentheses, and nothing after them but a '{' or a
// comment (a call statement would go on with a ';'; a statement label's
// ':' before the parenthesis, as in "again: if (n) {", is no head).
bool functionHeadAtCursor()
{
    if (startsWithStatementWord())
        return false;
    const char* p = gSourceCursor;
    while (*p && *p != '(' && *p != ';' && *p != '=' && *p != '{' && *p != ':')
        ++p;
    if (*p != '(' || p == gSourceCursor)
        return false;
    int depth = 0;
    for (; *p; ++p) {
        if (*p == '(')
            ++depth;
        else if (*p == ')' && --depth == 0)
            break;
        else if (*p == ';' || *p == '{' || *p == '"' || *p == '\'')
            return false;
    }
    if (*p != ')')
        return false;
    for (++p; *p; ++p) {
        if (*p == '{' || (p[0] == '/' && (p[1] == '/' || p[1] == '*')))
            return true;
        if (!isBlankChar(*p) && *p != '\r' && *p != '\n')
            return false;
    }
    return true;
}

// The body ends for a missing '}': said once, at the cursor.
void endBody(unsigned text)
{
    reportErrorAtCursor(loadResourceString(text), openBraceLine());
    abandonConstructs();
}

}  // namespace

// Whether a missing '}' can be said now: in a program's function body,
// once.
bool canSay()
{
    return gInFunctionBody && !gWatchCompileMode && !gTempCompileMode && !constructsAbandoned();
}

bool missingBraceBefore()
{
    if (!canSay())
        return false;
    if (gSourceCursor != gLineStart || currentSourceColumn() != 1 || !isIdentifierStart(*gSourceCursor))
        return false;
    if (!startsDeclaration() && !functionHeadAtCursor())
        return false;
    endBody(kMissingBeforeText);
    return true;
}

void missingBraceAtEnd()
{
    if (!canSay())
        return;
    endBody(kMissingAtEndText);
}

bool bodyEndedEarly()
{
    return constructsAbandoned();
}

void closeEndedBody(unsigned long openBlocks)
{
    if (!constructsAbandoned())
        return;
    endAbandonedConstructs();
    while (gBlockStack.size() > openBlocks)
        gBlockStack.pop_back();
}
