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

// --- Type names, the expression levels of later issues, calls and the
// sizeof parser.
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "platform/services/resource_strings.h"

#include <cstdlib>

namespace {

struct TypeWord {
    const char* word;
    int16_t type;
};
constexpr TypeWord kTypeWords[] = {
    {"char", 1}, {"int", 2}, {"unsigned", 3}, {"long", 4}, {"float", 7}, {"void", 12},
};

}  // namespace

int16_t parseTypeSpecifier()
{
    skipBlanks();
    for (const TypeWord& entry : kTypeWords) {
        if (!matchWordAtCursor(entry.word))
            continue;
        if (entry.type != 3)
            return entry.type;
        skipBlanks();
        if (matchWordAtCursor("long"))
            return 5;
        if (matchWordAtCursor("char"))
            return 1;
        matchWordAtCursor("int");
        return 3;
    }
    return 0;
}

int16_t parseTypeName(int16_t type)
{
    symbol* const typedefSymbol = gDeclarator.typedefSymbol;
    gDeclarator = DeclaratorRecord{};
    gDeclarator.type = static_cast<uint16_t>(type);
    int levels = 0;
    uint32_t modifier = 0;
    skipBlanks();
    while (*gSourceCursor == '*') {
        ++gSourceCursor;
        skipBlanks();
        modifier = modifier << 4 | kLevelPointer;
        ++levels;
    }
    // Pointer levels written first lie nearest the base type; array levels
    // are outermost.
    uint32_t arrays = 0;
    int arrayLevels = 0;
    while (*gSourceCursor == '[') {
        ++gSourceCursor;
        const long dimension = std::strtol(gSourceCursor, &gSourceCursor, 0);
        if (*gSourceCursor == ']')
            ++gSourceCursor;
        if (gDeclarator.dimCount < kMaxArrayDimensions)
            gDeclarator.dims[gDeclarator.dimCount++] = static_cast<int16_t>(dimension);
        arrays |= static_cast<uint32_t>(kLevelArray) << (4 * arrayLevels++);
        skipBlanks();
    }
    modifier = arrays | modifier << (4 * arrayLevels);
    levels += arrayLevels;
    int32_t base = typeSize(type);
    if (typedefSymbol) {
        modifier |= typedefSymbol->modifier << (4 * levels);
        object inner = MakeObject(typedefSymbol);
        inner.modifier = inner.modifier << 4 | kLevelPointer;
        base = elementSize(inner);
    }
    gDeclarator.modifier = modifier;
    int32_t size = firstLevel(modifier >> (4 * arrayLevels)) == kLevelPointer ? 2 : base;
    for (int i = 0; i < gDeclarator.dimCount; ++i)
        size *= gDeclarator.dims[i];
    gDeclarator.size = static_cast<int16_t>(size);
    gDeclarator.baseSize = static_cast<int16_t>(base);
    return 0;
}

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
