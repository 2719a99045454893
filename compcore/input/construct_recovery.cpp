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
    size_t owedBraces = 0;     // the '{' open where the owed construct started
    std::vector<size_t> startBraces;        // each open construct's, outermost first
    std::set<std::string> saidUndeclared;   // this top-level declaration's 493s
    std::set<std::string> passedNames;      // names recovery read past
    struct Warning {
        sError* entry;
        int depth;
    };
    std::vector<Warning> warnings;          // listed in constructs still open
};

RecoveryState gRecovery;

// The '{' open around the cursor ('(' and '[' an error may leave open do
// not count).
size_t openBraces()
{
    size_t count = 0;
    for (const MatchBlockInfo& block : gBlockStack)
        count += block.type == kBraceOpen ? 1 : 0;
    return count;
}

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

// Reads on to the end of the construct, which started with `braces` '{'
// open: past its ';' (or past the '}' of a block it opened, also one the
// error stood in), or up to a '}' that closes the block around it, a
// directive, the end of the input or, at file level, a name on a line's
// first column. A '(' or '[' the error left open does not hide the ';'.
void readToConstructEnd(bool fileLevel, size_t braces)
{
    // The blocks the error stood in, inside the construct.
    size_t inside = openBraces() > braces ? openBraces() - braces : 0;
    int depth = 0;
    for (;;) {
        skipBlanks();
        const char c = *gSourceCursor;
        if (atInputEnd() || c == '#')
            return;
        if (fileLevel && depth == 0 && inside == 0 && isIdentifierStart(c) && atFirstColumn())
            return;
        if (depth == 0 && inside == 0 && c == '}')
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
            if (depth > 0) {
                --depth;
                if (depth == 0 && inside == 0 && c == '}')
                    return;
            } else if (c == '}' && inside > 0 && --inside == 0) {
                return;
            }
        } else if (c == ';' && depth == 0 && inside == 0) {
            return;
        }
    }
}

// Reads on, quietly, to the '}' that closes the block the cursor stands in
// (not past it), or to a directive or the end of the input.
void readToBlockEnd()
{
    int depth = 0;
    for (;;) {
        skipBlanks();
        const char c = *gSourceCursor;
        if (atInputEnd() || c == '#' || (depth == 0 && c == '}'))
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
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0)
            --depth;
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
        readToConstructEnd(gRecovery.depth == 0, gRecovery.owedBraces);
    closeOpenBrackets();
    gRecovery.holding = false;
    gRecovery.endOwed = false;
}

}  // namespace

ConstructScope::ConstructScope()
{
    // An error said outside an expression (a ';' expected after it) must
    // not turn the next construct's code off as if its expression held it.
    gErrorSeen = 0;
    if (gRecovery.endOwed) {
        readPastRest_ = true;
        endRecovery();
    }
    if (gRecovery.depth == 0) {
        gRecovery.saidUndeclared.clear();
        // A file-level item starts: no function body is open to end.
        gRecovery.abandoned = false;
    }
    ++gRecovery.depth;
    gRecovery.startBraces.push_back(openBraces());
}

ConstructScope::~ConstructScope()
{
    auto& warnings = gRecovery.warnings;
    while (!warnings.empty() && warnings.back().depth >= gRecovery.depth)
        warnings.pop_back();
    const size_t braces = gRecovery.startBraces.empty() ? 0 : gRecovery.startBraces.back();
    if (!gRecovery.startBraces.empty())
        gRecovery.startBraces.pop_back();
    if (gRecovery.holding && gRecovery.errorDepth >= gRecovery.depth) {
        gRecovery.endOwed = true;
        gRecovery.owedBraces = braces;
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

void noteErrorMended()
{
    gRecovery.holding = false;
    gRecovery.endOwed = false;
    gErrorSeen = 0;
}

void noteConstructEnd()
{
    // A ';' inside a block the construct with the error opened (a
    // waitfordone's entries) is no end of it.
    if (!gRecovery.holding)
        return;
    const size_t depth = static_cast<size_t>(gRecovery.errorDepth);
    const size_t braces = depth >= 1 && depth <= gRecovery.startBraces.size() ? gRecovery.startBraces[depth - 1]
                                                                               : gRecovery.owedBraces;
    if (openBraces() <= braces)
        gRecovery.endSeen = true;
}

bool sayUndeclaredName(const char* name)
{
    const std::string key(name);
    if (gRecovery.passedNames.count(key))
        return false;
    return gRecovery.saidUndeclared.insert(key).second;
}

void readRestOfBlock()
{
    readToBlockEnd();
}

void resetConstructRecovery()
{
    gRecovery = RecoveryState{};
}
