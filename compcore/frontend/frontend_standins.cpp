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

// --- Function definitions, expressions and literals.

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

object& compileAssignmentExpression(object& out, int16_t, bool noLabel, bool)
{
    skipBlanks();
    if (*gSourceCursor == '"' && compileStringLiteral(out, !noLabel))
        return out;
    // A lone literal keeps its own type (suffixes, character constants).
    char* const start = gSourceCursor;
    if (compileNumberOrCharLiteral(out)) {
        const char* after = skipBlanksAndTabs(gSourceCursor);
        if (*after == 0 || std::strchr(",;})", *after))
            return out;
        gSourceCursor = start;
    }
    if (*gSourceCursor == '&') {
        ++gSourceCursor;
        skipBlanks();
    }
    char name[kIdentifierBufferSize] = {};
    if (readIdentifier(name, 0)) {
        symbol* entry = lookupSymbol(name, 0, gLocalSymbols);
        if (!entry)
            entry = lookupSymbol(name, 0, gGlobalSymbols);
        out = entry ? static_cast<object>(MakeObject(entry)) : static_cast<object>(MakeObject(0));
        return out;
    }
    const int32_t value = evalConstantValue();
    out = gConstantType == kTypeLong ? static_cast<object>(MakeObject(ConstantKind::Long, value))
                                     : static_cast<object>(MakeObject(value));
    return out;
}

int16_t classifyAssignmentTypes(int16_t, int16_t, uint32_t, uint32_t)
{
    return 0;
}

// --- The watch compiler's scope.

uint8_t gWatchScopeUseix = 0;
uint8_t gWatchScopeClass = 2;

void reportTypeMismatch(int16_t, const object&, const object&) {}

// --- Pending strings, the expression levels of later issues, calls and
// the sizeof parser.

std::multimap<std::string, std::string> gPendingStrings;

void compileCommaLevel(object& op, int16_t, const ConditionNode* node)
{
    compileUnaryExpression(op, node);
}

void compileAssignmentLevel(object& op, int16_t, const ConditionNode* node)
{
    compileUnaryExpression(op, node);
}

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

// --- The current parser box of the expression entry.

StringParserBlackBox* gCurrentParserBox = nullptr;
