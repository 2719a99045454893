// The bound on the front end's recursion (see nesting_limit.h).
#include "compcore/frontend/nesting_limit.h"

#include "compcore/base/holding.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

namespace {

constexpr unsigned kExpressionTooDeepText = 2146;
constexpr unsigned kStatementsTooDeepText = 2147;
constexpr unsigned kDefinitionsTooDeepText = 2148;

struct KindState {
    int depth = 0;
    // The message of this nest was given: later levels past the limit skip
    // their text quietly until the outermost level ends.
    bool reported = false;
};

KindState gExpressionLevels;
KindState gStatementLevels;
KindState gDefinitionLevels;
// While an abandoned expression unwinds, the diagnostics switch as it was
// before (restored when the outermost expression level ends).
bool gExpressionSilenced = false;
uint8_t gDiagnosticsBeforeSilence = 1;

struct KindTraits {
    KindState* state;
    int limit;
    unsigned message;
};

KindTraits traitsOf(NestingKind kind)
{
    switch (kind) {
    case NestingKind::Expression:
        return {&gExpressionLevels, kMaxExpressionNesting, kExpressionTooDeepText};
    case NestingKind::Statement:
        return {&gStatementLevels, kMaxStatementNesting, kStatementsTooDeepText};
    default:
        return {&gDefinitionLevels, kMaxDefinitionNesting, kDefinitionsTooDeepText};
    }
}

KindState& stateOf(NestingKind kind)
{
    return *traitsOf(kind).state;
}

int limitOf(NestingKind kind)
{
    return traitsOf(kind).limit;
}

// A string or character literal from its quote at the cursor to its closing
// quote or the end of its line; its brackets are not brackets.
void skipLiteral()
{
    const char quote = *gSourceCursor;
    const Holding<uint8_t> untracked(gSuspendBracketCheck, 1);
    nextSourceChar();
    while (*gSourceCursor != 0 && *gSourceCursor != quote) {
        if (*gSourceCursor == '\\' && gSourceCursor[1] != 0)
            ++gSourceCursor;
        gSourceCursor += charLengthAt(gSourceCursor);
    }
    if (*gSourceCursor == quote)
        nextSourceChar();
}

// The rest of the construct at the cursor: brackets it opens are skipped
// with their closers (each reported to the bracket tracking as it is
// passed), and the skip stops before a ";" or a closing bracket that it did
// not open. A statement also takes its ";", or ends with the "}" of a block.
void skipConstruct(bool statement)
{
    int depth = 0;
    for (;;) {
        skipBlanks();
        const char c = *gSourceCursor;
        if (c == 0)
            return;
        if (c == '"' || c == '\'') {
            skipLiteral();
            continue;
        }
        if (depth == 0 && (c == ';' || c == ')' || c == ']' || c == '}')) {
            if (statement && c == ';')
                nextSourceChar();
            return;
        }
        if (isLeadByte(c) && gSourceCursor[1] != 0) {
            gSourceCursor += 2;
            continue;
        }
        nextSourceChar();
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
            if (statement && depth == 0 && c == '}')
                return;
        }
    }
}

// A statement: an "if" takes its "else" branch along, so that the branch is
// not read as a statement of its own.
void skipStatement()
{
    for (;;) {
        skipBlanks();
        const bool conditional = matchWordAtCursor("if") != 0;
        skipConstruct(true);
        if (!conditional)
            return;
        skipBlanks();
        if (!matchWordAtCursor("else"))
            return;
    }
}

}  // namespace

NestingLevel::NestingLevel(NestingKind kind) : kind_(kind)
{
    KindState& state = stateOf(kind);
    ++state.depth;
    if (state.depth <= limitOf(kind))
        return;
    tooDeep_ = true;
    try {
        if (!state.reported) {
            state.reported = true;
            reportErrorAtCursor("%s", loadResourceString(traitsOf(kind).message));
        }
        if (kind == NestingKind::Expression && !gExpressionSilenced) {
            gExpressionSilenced = true;
            gDiagnosticsBeforeSilence = gDiagnosticsEnabled;
            gDiagnosticsEnabled = 0;
        }
        if (kind == NestingKind::Expression)
            skipConstruct(false);
        else if (kind == NestingKind::Statement)
            skipStatement();
        else
            skipConstruct(true);
        // What was skipped ends with the construct's own end.
        if (kind != NestingKind::Expression)
            noteConstructEnd();
    } catch (...) {
        // No destructor runs for this level: it closes here.
        leave();
        throw;
    }
}

NestingLevel::~NestingLevel()
{
    leave();
}

void NestingLevel::leave()
{
    KindState& state = stateOf(kind_);
    if (--state.depth > 0)
        return;
    state.reported = false;
    if (kind_ == NestingKind::Expression && gExpressionSilenced) {
        gExpressionSilenced = false;
        gDiagnosticsEnabled = gDiagnosticsBeforeSilence;
    }
}

int nestingDepth(NestingKind kind)
{
    return stateOf(kind).depth;
}
