// STAND-INS of the front end (see frontend_standins.h).
#include "compcore/frontend/frontend_standins.h"

#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/condition_tree.h"
#include "compcore/frontend/expression_entry.h"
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

// === "Function definitions, prototype records and the statement
// dispatcher" (stand-ins of the loops and calls).

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/codegen_standins.h"
#include "compcore/frontend/control_statements.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/line_sources.h"

int16_t gStatementEnd = kStatementNormal;
int16_t gFunctionReturnType = kTypeInt;
uint32_t gFunctionReturnModifier = 0;
int16_t gStructReturnOffset = 0;
ADDR24 gEpilogAddress = gNullAddress;
int16_t gEpilogEmitted = 0;
int16_t gInFunctionBody = 0;
int16_t gInEverytimeBlock = 0;
uint16_t gLastMarkLine = 0;
uint16_t gLastMarkColumn = 0;
ADDR24 gLastMarkEnd = makeAddr24(0, 0xFFFF);
ADDR24 gLastMarkRst = gNullAddress;

bool functionHasStep()
{
    return (gFunctionFlags[0] & 0x10) != 0;
}

bool functionIsCofunction()
{
    return false;
}

void emitStatementMark(uint16_t line, uint16_t column)
{
    if (column == 0)
        column = currentSourceColumn();
    if ((line != gLastMarkLine || column != gLastMarkColumn) && functionHasStep() && !gWatchScopeOnly) {
        if (addr24Value(currentCodeAddress()) == addr24Value(gLastMarkEnd))
            emitAsmLine("nop");
        gLastMarkRst = currentCodeAddress();
        emitRst28();
    }
    gLastMarkLine = line;
    gLastMarkColumn = column;
    gLastMarkEnd = currentCodeAddress();
}

void emitStatementMarkAtCursor(uint16_t column)
{
    skipBlanks();
    emitStatementMark(currentSourceLine(), column);
}

namespace {

struct StandinKeyword {
    const char* word;
    void (*compile)();
};

const StandinKeyword kStandinKeywords[] = {
    {"while", [] { compileLoopStatement(0); }},
    {"for",
     [] {
         if (functionHasStep())
             compileLoopStatement(1);
         else
             compileForStatement();
     }},
    {"do", [] { compileLoopStatement(2); }},
    {"switch", compileSwitchStatement},
    {"return",
     [] {
         compileReturnStatement(1);
         expectSemicolon();
         gStatementEnd = kStatementReturn;
     }},
    {"break",
     [] {
         gStatementEnd = compileBreakContinue(1);
         expectSemicolon();
     }},
    {"continue",
     [] {
         gStatementEnd = compileBreakContinue(0);
         expectSemicolon();
     }},
    {"goto",
     [] {
         compileGotoStatement();
         gStatementEnd = kStatementGoto;
     }},
};

}  // namespace

int16_t compileStatement()
{
    skipBlanks();
    if (*gSourceCursor == 0)
        return 0;
    gStatementEnd = kStatementNormal;
    const uint16_t line = currentSourceLine();
    const uint16_t column = currentSourceColumn();
    if (*gSourceCursor == '{') {
        nextSourceChar();
        return gStatementEnd = compileBlockBody();
    }
    const bool isCase = matchToken("case") != 0;
    if (isCase || matchToken("default")) {
        if (isCase)
            compileCaseLabel();
        else
            compileDefaultLabel();
        emitStatementMark(line, column);
        return gStatementEnd;
    }
    if (compileLabelStatement()) {
        emitStatementMark(line, column);
        return gStatementEnd;
    }
    emitStatementMarkAtCursor(0);
    for (const StandinKeyword& k : kStandinKeywords) {
        if (matchToken(k.word)) {
            k.compile();
            return gStatementEnd;
        }
    }
    if (*gSourceCursor == ';') {
        nextSourceChar();
        return gStatementEnd;
    }
    compileExpressionStatement();
    expectSemicolon();
    return gStatementEnd;
}

int16_t compileBlockBody()
{
    int16_t last = kStatementNormal;
    for (;;) {
        skipBlanks();
        if (*gSourceCursor == '}') {
            nextSourceChar();
            return last;
        }
        if (*gSourceCursor == 0)
            return last;
        last = compileStatement();
    }
}

// === "Costatements, slices, cofunction calls and waitfordone" (stand-ins
// of the calls).

void guardCofunctionCall(object&) {}

JumpFixup cofunctionArgumentSkip(object&)
{
    return JumpFixup{0, 0};
}

void emitCofunctionPreamble(object&) {}

void cofunctionCallCleanUp(object&, bool) {}

FuncblkRecord* gCurrentFuncblk = nullptr;

void loadStateRecordAddress() {}
