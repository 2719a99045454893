// STAND-INS of the front end (see frontend_standins.h).
#include "compcore/frontend/frontend_standins.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/frontend/function_definition.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/line_sources.h"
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

// --- The directive handlers.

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

// --- Pending strings, the expression levels of later issues, calls and
// the sizeof parser.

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

// --- The condition parser's box and pre-parse.

struct StringParserBlackBox::Parts {};

StringParserBlackBox::StringParserBlackBox() = default;
StringParserBlackBox::~StringParserBlackBox() = default;

const ConditionNode* preParseCondition(const char*)
{
    return nullptr;
}

void releaseConditionTree() {}

// --- The current parser box of the expression entry.

StringParserBlackBox* gCurrentParserBox = nullptr;

// --- The statement-level expression entries.

namespace {

// Skips to one of the stop characters at bracket depth 0 (left at the
// cursor); the text skipped.
std::string skipToAny(const char* stops)
{
    std::string text;
    int depth = 0;
    for (;;) {
        if (*gSourceCursor == 0) {
            if (gEndOfInput || gLineConfined)
                return text;
            skipBlanks();
            if (*gSourceCursor == 0)
                return text;
            continue;
        }
        const char c = *gSourceCursor;
        if (depth == 0 && std::strchr(stops, c))
            return text;
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0)
            --depth;
        text += nextSourceChar();
    }
}

void skipParenthesised()
{
    skipBlanks();
    if (*gSourceCursor == '(') {
        nextSourceChar();
        skipBalanced('(', ')');
    }
}

}  // namespace

std::vector<std::string>& expressionStandinCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void compileExpressionStatement()
{
    expressionStandinCalls().push_back(skipToAny(";}"));
}

void compileDiscardedExpression(int16_t)
{
    expressionStandinCalls().push_back(skipToAny(";)"));
}

JumpFixup& compileCondition(JumpFixup& out, ADDR24 target, int16_t, const char* terminator)
{
    expressionStandinCalls().push_back(skipToAny(terminator));
    if (*gSourceCursor)
        nextSourceChar();
    out = emitJump(target, 0xCA);
    return out;
}

object& compileCommaExpression(object& out, int16_t, int16_t, bool)
{
    expressionStandinCalls().push_back(skipToAny(";)"));
    out = MakeObject(0);
    return out;
}

// --- Loops, switch, jumps and calls.

std::vector<std::string>& loopStandinCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void compileLoopStatement(int16_t kind)
{
    loopStandinCalls().push_back(kind == 2 ? "do" : kind == 1 ? "for" : "while");
    if (kind == 2) {
        compileStatement();
        skipBlanks();
        matchToken("while");
        skipParenthesised();
        expectSemicolon();
    } else {
        skipParenthesised();
        compileStatement();
    }
    gStatementEnd = kStatementNormal;
}

void compileForStatement()
{
    loopStandinCalls().push_back("for");
    skipParenthesised();
    compileStatement();
    gStatementEnd = kStatementNormal;
}

void compileSwitchStatement()
{
    loopStandinCalls().push_back("switch");
    skipParenthesised();
    compileStatement();
    gStatementEnd = kStatementNormal;
}

void compileGotoStatement()
{
    loopStandinCalls().push_back("goto");
    skipToAny(";}");
    expectSemicolon();
}

int16_t compileBreakContinue(int16_t isBreak)
{
    loopStandinCalls().push_back(isBreak ? "break" : "continue");
    skipToAny(";}");
    return kStatementNormal;
}

void compileCaseLabel()
{
    loopStandinCalls().push_back("case");
    skipToAny(":;}");
    if (*gSourceCursor == ':')
        nextSourceChar();
}

void compileDefaultLabel()
{
    loopStandinCalls().push_back("default");
    skipToAny(":;}");
    if (*gSourceCursor == ':')
        nextSourceChar();
}

int compileLabelStatement()
{
    return 0;
}

void compileReturnStatement(int16_t withValue)
{
    loopStandinCalls().push_back("return");
    if (withValue)
        skipToAny(";}");
    if (functionIsCofunction()) {
        if (!gEpilogEmitted)
            emitCofunctionEpilog(functionIsSingleUser());
    } else if (gEpilogEmitted) {
        emitJump(gEpilogAddress, 0xC3);
    } else {
        gEpilogAddress = currentCodeAddress();
        FunctionEpilog epilog(true);
    }
    gEpilogEmitted = gInFunctionBody ? gInFunctionBody : 1;
    gStatementEnd = kStatementReturn;
}

// --- Costatements.

std::vector<std::string>& costatementStandinCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

namespace {

void skipCostatementText(const char* name)
{
    costatementStandinCalls().push_back(name);
    skipToAny(";{}");
    if (*gSourceCursor == ';') {
        nextSourceChar();
    } else if (*gSourceCursor == '{') {
        nextSourceChar();
        skipBalanced('{', '}');
    }
}

}  // namespace

int16_t compileCostatement(int16_t, ADDR24)
{
    skipCostatementText("costate");
    return 0;
}

void compileSliceStatement() { skipCostatementText("slice"); }
void compileWaitfor() { skipCostatementText("waitfor"); }
void compileYield() { skipCostatementText("yield"); }
void compileAbort() { skipCostatementText("abort"); }

FuncblkRecord* gCurrentFuncblk = nullptr;
FuncblkInitEntry gFuncblkInitList[kFuncblkInitLimit] = {};
FuncblkInitEntry gFuncblkDiscardSlot = {};
FuncblkInitEntry* gFuncblkWrite = gFuncblkInitList;
FuncblkInitEntry* gFuncblkSavedWrite = gFuncblkInitList;

void appendFuncblkInit(ADDR24 state, uint8_t kind)
{
    gFuncblkWrite->state = state;
    gFuncblkWrite->kind = kind;
    if (gFuncblkWrite != &gFuncblkDiscardSlot && gFuncblkWrite < gFuncblkInitList + kFuncblkInitLimit - 1)
        ++gFuncblkWrite;
}

void loadStateRecordAddress()
{
    const ADDR24 state = gCurrentFuncblk ? gCurrentFuncblk->state : gNullAddress;
    emitAsmLine("ld hl, %d", state.offset);
}
