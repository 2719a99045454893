// STAND-INS of the front end (see frontend_standins.h).
#include "compcore/frontend/frontend_standins.h"

#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/condition_tree.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/cc_in_standins.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/unique_label.h"
#include "platform/services/resource_strings.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

int gShowCompileBusyBoxCalls = 0;

void showCompileBusyBox()
{
    ++gShowCompileBusyBoxCalls;
}

// --- Function definitions: deferred data and code words.

void emitDeferredFunctionData() {}

void emitCodeWord(uint16_t value)
{
    emitByte(static_cast<uint8_t>(value & 0xFF));
    emitByte(static_cast<uint8_t>(value >> 8));
}

// --- Function definitions and literals.

namespace {

// Skips text up to the bracket that closes one already read.
void skipBalanced(char open, char close)
{
    int depth = 1;
    for (char c = nextSourceChar(); c; c = nextSourceChar()) {
        if (c == open)
            ++depth;
        else if (c == close && --depth == 0)
            return;
    }
}

}  // namespace

int compileFunctionDefinition(int declaratorKind, int16_t, int, int)
{
    if (declaratorKind == 2)
        skipBalanced('(', ')');
    skipBlanks();
    if (*gSourceCursor != '{')
        return 0;
    nextSourceChar();
    skipBalanced('{', '}');
    return 1;
}

void forgetPendingString(const char*) {}

// --- The watch compiler's scope.

uint8_t gWatchScopeUseix = 0;
uint8_t gWatchScopeClass = 2;

// --- Pending strings, calls and the sizeof parser.

std::multimap<std::string, std::string> gPendingStrings;

void compileFunctionCall(object& callee)
{
    int depth = 1;
    while (*gSourceCursor && depth > 0) {
        const char c = takeSourceChar();
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
    }
    if (callee.symbol)
        emitCallByName(callee.symbol->name);
}

void checkBuiltinArguments(object&, uint32_t) {}

int16_t gSliceBody = 0;

void compileWaitfordone(object& op, int16_t)
{
    buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
}

void parseExpressionList(object& op, int16_t)
{
    char name[kIdentifierBufferSize];
    char* const start = gSourceCursor;
    if (readIdentifier(name, 1)) {
        gSourceCursor = start;
        skipBlanks();
        compilePrimary(op, 0);
        return;
    }
    reportErrorAtCursor("%s", loadResourceString(452));
    buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
}

