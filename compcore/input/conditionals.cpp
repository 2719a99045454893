#include "compcore/input/conditionals.h"

#include "compcore/base/holding.h"
#include "compcore/codegen/operand.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/input/char_class.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstring>

ConditionStack gConditionStack;

namespace {

bool gReadingIfCondition = false;

constexpr unsigned kNoOpenGroupText = 430;
constexpr unsigned kMissingNameText = 573;
constexpr unsigned kNotConstantText = 427;
constexpr unsigned kUnclosedGroupText = 2173;
constexpr unsigned kDefinedText = 2196;

// Whether the condition uses the word "defined", which is not read here
// (#ifdef and #ifndef are).
bool namesDefined()
{
    char quote = 0;
    for (const char* p = gSourceCursor; *p; ++p) {
        if (quote) {
            if (*p == '\\' && p[1])
                ++p;
            else if (*p == quote)
                quote = 0;
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (std::strncmp(p, "defined", 7) == 0 && !isIdentifierChar(p[7]) &&
                   (p == gSourceCursor || !isIdentifierChar(p[-1]))) {
            return true;
        }
    }
    return false;
}

uint32_t openingLine()
{
    return static_cast<uint32_t>(currentSourceLine());
}

bool sameEntry(const ConditionEntry& a, const ConditionEntry& b)
{
    return a.taken == b.taken && a.hadTakenBranch == b.hadTakenBranch;
}

// The condition of "#if" and "#elif": the rest of the line, expanded,
// compiled as a constant expression in long and unsigned long; any value
// other than zero, in all of its bits, is true. Text left
// after the expression (as in "#if 1 2") makes the whole condition false and
// no constant, which is said unless the expression's own error said so.
uint8_t evaluateCondition()
{
    ConfinedLine confined;
    const Holding<bool> reading(gReadingIfCondition, true);
    expandMacros(gLineBuffer);
    if (namesDefined()) {
        reportErrorAtCursor("%s", loadResourceString(kDefinedText));
        return 0;
    }
    const uint16_t errorsBefore = gErrorCount;
    // C computes a condition with int and unsigned as wide as long.
    const Holding<uint8_t> wide(gConditionArithmetic, 1);
    const int32_t value = evalConstantValue();
    skipLineBlanks(&gSourceCursor);
    if (*gSourceCursor != 0) {
        if (gErrorCount == errorsBefore)
            reportErrorAtCursor("%s", loadResourceString(kNotConstantText));
        return 0;
    }
    return value != 0 ? 1 : 0;
}

// "#ifdef" (wantDefined true) and "#ifndef" (false).
void openDefinedGroup(bool wantDefined)
{
    if (!gConditionStack.passesLines()) {
        gConditionStack.push(0, 0, openingLine());
        return;
    }
    char name[kIdentifierBufferSize];
    if (!readIdentifier(name, 0)) {
        reportErrorAtCursor("%s", loadResourceString(kMissingNameText));
        const uint8_t taken = wantDefined ? 0 : 1;
        gConditionStack.push(taken, taken, openingLine());
        return;
    }
    const bool defined = macroBody(name) != nullptr;
    const uint8_t taken = defined == wantDefined ? 1 : 0;
    gConditionStack.push(taken, taken, openingLine());
}

void openIfGroup()
{
    const uint32_t line = openingLine();
    if (!gConditionStack.passesLines()) {
        gConditionStack.push(0, 0, line);
        return;
    }
    const uint8_t taken = evaluateCondition();
    gConditionStack.push(taken, taken, line);
}

// "#else" (isElif false) and "#elif".
void nextBranch(bool isElif)
{
    if (gConditionStack.empty()) {
        reportErrorAtCursor("%s", loadResourceString(kNoOpenGroupText));
        return;
    }
    const ConditionEntry ended = gConditionStack.pop();
    if (!gConditionStack.passesLines()) {
        gConditionStack.push(0, 0, ended.line);
    } else if (ended.taken || ended.hadTakenBranch) {
        gConditionStack.push(0, 1, ended.line);
    } else if (!isElif) {
        gConditionStack.push(1, 1, ended.line);
    } else {
        const uint8_t taken = evaluateCondition();
        gConditionStack.push(taken, taken, ended.line);
    }
}

void closeGroup()
{
    if (gConditionStack.empty()) {
        reportErrorAtCursor("%s", loadResourceString(kNoOpenGroupText));
        return;
    }
    gConditionStack.pop();
}

// Handles a conditional directive at the cursor; false for any other line.
bool handleConditionalDirective()
{
    if (matchToken("#ifdef"))
        openDefinedGroup(true);
    else if (matchToken("#ifndef"))
        openDefinedGroup(false);
    else if (matchToken("#if"))
        openIfGroup();
    else if (matchToken("#else"))
        nextBranch(false);
    else if (matchToken("#elif"))
        nextBranch(true);
    else if (matchToken("#endif"))
        closeGroup();
    else
        return false;
    return true;
}

// A '#' with nothing after it on its line does nothing, wherever it stands.
bool isNullDirective()
{
    return gSourceCursor[0] == '#' && gSourceCursor[1] == 0;
}

}  // namespace

bool ConditionStack::operator==(const ConditionStack& other) const
{
    if (entries_.size() != other.entries_.size())
        return false;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!sameEntry(entries_[i], other.entries_[i]))
            return false;
    return true;
}

void readLogicalLine()
{
    for (;;) {
        buildLogicalLine();
        setLineStart(gLineBuffer->data);
        const bool isDirective = *gSourceCursor == '#';
        if (!isDirective && gConditionStack.passesLines())
            return;
        if (gEndOfInput)
            return;
        if (isDirective) {
            // A directive read in the middle of a declaration or statement
            // is no part of it.
            const OutsideConstructs directiveLine;
            if (handleConditionalDirective() || isNullDirective())
                continue;
        }
        if (gConditionStack.passesLines())
            return;
    }
}

void reportOpenConditionals()
{
    while (!gConditionStack.empty()) {
        const ConditionEntry open = gConditionStack.pop();
        reportErrorAt(currentSourceLine(), 1, loadResourceString(kUnclosedGroupText), static_cast<int>(open.line));
    }
}

void resetPreprocessorInput()
{
    resetPhysicalLineState();
    gEndOfInput = 0;
    gConditionStack.clear();
    if (gLineBuffer)
        gLineBuffer->lineAlreadyBuilt = 0;
}

bool readingIfCondition()
{
    return gReadingIfCondition;
}
