// Recovery after an error (see construct_recovery.h).
#include "compcore/input/construct_recovery.h"

#include "compcore/diag/cc_er.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/source_cursor.h"

#include <set>
#include <string>
#include <vector>

namespace {

struct RecoveryState {
    int depth = 0;             // constructs open
    bool holding = false;      // an error was listed and its construct is not over
    int errorDepth = 0;        // the construct the error belongs to
    bool endSeen = false;      // a construct's ';' or '}' was read since the error
    bool endOwed = false;      // the construct closed before its end was read
    bool abandoned = false;    // the open constructs close where the cursor stands
    std::set<std::string> saidUndeclared;   // this top-level declaration's 493s
    std::set<std::string> passedNames;      // names recovery read past
    struct Warning {
        sError* entry;
        int depth;
    };
    std::vector<Warning> warnings;          // listed in constructs still open
};

RecoveryState gRecovery;

bool atInputEnd()
{
    return *gSourceCursor == 0 && (gEndOfInput || gLineConfined);
}

// A quoted constant, from its opening quote on, read past.
void skipQuoted()
{
    const char quote = nextSourceChar();
    const uint8_t savedCheck = gSuspendBracketCheck;
    gSuspendBracketCheck = 1;
    while (*gSourceCursor != 0 && *gSourceCursor != quote) {
        if (*gSourceCursor == '\\' && gSourceCursor[1] != 0)
            ++gSourceCursor;
        gSourceCursor += charLengthAt(gSourceCursor);
    }
    if (*gSourceCursor == quote)
        ++gSourceCursor;
    gSuspendBracketCheck = savedCheck;
}

// A name or a number read past; a name is remembered.
void skipWord()
{
    const char* const start = gSourceCursor;
    while (isIdentifierChar(*gSourceCursor))
        ++gSourceCursor;
    if (!(*start >= '0' && *start <= '9'))
        gRecovery.passedNames.insert(std::string(start, static_cast<size_t>(gSourceCursor - start)));
}

// Whether the cursor stands on the first column of a line: at file level a
// declaration that starts there is the next one (a ';' missing at the end
// of the line before does not take it along).
bool atFirstColumn()
{
    return gSourceCursor == gLineStart && currentSourceColumn() == 1;
}

// Reads on to the end of the construct: past its ';' (or past the '}' of a
// block it opened), or up to a '}' that closes the block around it, a
// directive, the end of the input or, at file level, a name on a line's
// first column.
void readToConstructEnd(bool fileLevel)
{
    int depth = 0;
    for (;;) {
        skipBlanks();
        const char c = *gSourceCursor;
        if (atInputEnd() || c == '#')
            return;
        if (fileLevel && depth == 0 && isIdentifierStart(c) && atFirstColumn())
            return;
        if (depth == 0 && c == '}')
            return;
        if (c == '"' || c == '\'') {
            skipQuoted();
            continue;
        }
        if (isIdentifierChar(c)) {
            skipWord();
            continue;
        }
        nextSourceChar();
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth > 0)
                --depth;
            if (depth == 0 && c == '}')
                return;
        } else if (c == ';' && depth == 0) {
            return;
        }
    }
}

// No '(' or '[' stays open across a construct's end: those the error left
// open close with it, so that they are not said again at the next '}'.
void closeOpenBrackets()
{
    while (!gBlockStack.empty() &&
           (gBlockStack.back().type == kParenOpen || gBlockStack.back().type == kSquareOpen))
        gBlockStack.pop_back();
}

void endRecovery()
{
    if (!gRecovery.endSeen)
        readToConstructEnd(gRecovery.depth == 0);
    closeOpenBrackets();
    gRecovery.holding = false;
    gRecovery.endOwed = false;
}

}  // namespace

ConstructScope::ConstructScope()
{
    if (gRecovery.endOwed) {
        readPastRest_ = true;
        endRecovery();
    }
    if (gRecovery.depth == 0)
        gRecovery.saidUndeclared.clear();
    ++gRecovery.depth;
}

ConstructScope::~ConstructScope()
{
    auto& warnings = gRecovery.warnings;
    while (!warnings.empty() && warnings.back().depth >= gRecovery.depth)
        warnings.pop_back();
    if (gRecovery.holding && gRecovery.errorDepth >= gRecovery.depth) {
        gRecovery.endOwed = true;
        gRecovery.errorDepth = gRecovery.depth - 1;
    }
    --gRecovery.depth;
}

OutsideConstructs::OutsideConstructs() : depth_(gRecovery.depth), holding_(gRecovery.holding)
{
    gRecovery.depth = 0;
    gRecovery.holding = false;
}

OutsideConstructs::~OutsideConstructs()
{
    gRecovery.depth = depth_;
    gRecovery.holding = holding_;
}

bool holdsMessages()
{
    return gRecovery.holding || gRecovery.abandoned;
}

void abandonConstructs()
{
    gRecovery.holding = false;
    gRecovery.endOwed = false;
    gRecovery.abandoned = true;
}

bool constructsAbandoned()
{
    return gRecovery.abandoned;
}

void endAbandonedConstructs()
{
    gRecovery.abandoned = false;
}

void noteErrorListed()
{
    if (gRecovery.depth == 0 || gRecovery.holding)
        return;
    gRecovery.holding = true;
    gRecovery.errorDepth = gRecovery.depth;
    gRecovery.endSeen = false;
    auto& warnings = gRecovery.warnings;
    while (!warnings.empty() && warnings.back().depth >= gRecovery.depth) {
        withdrawWarning(warnings.back().entry);
        warnings.pop_back();
    }
}

void noteWarningListed(sError* entry)
{
    if (gRecovery.depth > 0 && entry)
        gRecovery.warnings.push_back({entry, gRecovery.depth});
}

void holdRestOfConstruct()
{
    noteErrorListed();
}

void noteConstructEnd()
{
    if (gRecovery.holding)
        gRecovery.endSeen = true;
}

bool sayUndeclaredName(const char* name)
{
    const std::string key(name);
    if (gRecovery.passedNames.count(key))
        return false;
    return gRecovery.saidUndeclared.insert(key).second;
}

void resetConstructRecovery()
{
    gRecovery = RecoveryState{};
}
