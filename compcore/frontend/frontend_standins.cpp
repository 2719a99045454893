// STAND-INS of the front end (see frontend_standins.h).
#include "compcore/frontend/frontend_standins.h"

#include "compcore/codegen/operand.h"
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

object& compileAssignmentExpression(object& out, int16_t, bool, bool)
{
    skipBlanks();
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

uint8_t currentDefaultMemmap()
{
    return 4;
}

// --- The watch compiler's scope.

uint8_t gWatchScopeUseix = 0;
uint8_t gWatchScopeClass = 2;

void reportTypeMismatch(int16_t, const object&, const object&) {}

int16_t compileStringLiteral(object& op, bool labelled)
{
    static std::deque<std::string> texts;
    skipBlanks();
    if (*gSourceCursor != '"')
        return 0;
    ++gSourceCursor;
    std::string text;
    while (*gSourceCursor && *gSourceCursor != '"') {
        char c = *gSourceCursor++;
        if (c == '\\' && *gSourceCursor) {
            c = *gSourceCursor++;
            switch (c) {
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            case 'r': c = '\r'; break;
            case '0': c = 0; break;
            case 'x': c = static_cast<char>(std::strtol(gSourceCursor, &gSourceCursor, 16)); break;
            default: break;
            }
        }
        text.push_back(c);
    }
    if (*gSourceCursor == '"')
        ++gSourceCursor;
    texts.push_back(text);
    op = MakeObject(kTypeChar, 1u, kLocConstant, false);
    op.symbol = &gLiteralLabelSymbol;
    op.literalText = &texts.back();
    static std::deque<std::string> labels;
    labels.emplace_back(labelled ? makeUniqueLabel("__STR") : "");
    op.labelText = labels.back().c_str();
    return static_cast<int16_t>(text.size() + 1);
}
