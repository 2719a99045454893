// STAND-INS of the front end (see frontend_standins.h).
#include "compcore/frontend/frontend_standins.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/condition_tree.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/function_definition.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/cc_in_standins.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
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


// --- Shared by the stand-ins below.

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


// --- The watch compiler's scope.

uint8_t gWatchScopeUseix = 0;
uint8_t gWatchScopeClass = 2;


int16_t gSliceBody = 0;

// --- Costatements.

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

}  // namespace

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

int storeResumePoint(const char* statement, ADDR24 address, uint16_t addend, bool withFlag)
{
    if (!gCurrentFuncblk) {
        char text[256];
        formatNumberedText(text, sizeof text, 481, statement);
        reportErrorAtCursor("%s", text);
        return 0;
    }
    const uint16_t offset = static_cast<uint16_t>(address.offset + addend);
    const uint8_t low = static_cast<uint8_t>(offset);
    const uint8_t high = static_cast<uint8_t>(offset >> 8);
    const uint8_t check = static_cast<uint8_t>(high ^ low ^ address.page);
    const uint16_t state = gCurrentFuncblk->state.offset;
    emitAsmLine("ld hl, %d", offset);
    emitAsmLine("ld (%d), hl", state + 1);
    emitAsmLine("ld hl, %d", address.page | check << 8);
    emitAsmLine("ld (%d), hl", state + 3);
    if (withFlag) {
        emitAsmLine("ld a, 1");
        emitAsmLine("ld (%d), a", state + 5);
    }
    return 1;
}
