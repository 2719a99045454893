/*
 * Pairs opening and closing blocks on one stack and reports those that do not pair. Characters
 * enter through trackBracket, which turns brackets into block types for trackBlock; comment and
 * assembly blocks have types of their own and no bracket character. An opener is pushed with its
 * position, and a closer removes the top entry whether or not it fits. reportOpenBlocks belongs
 * after the last input, since it treats whatever is left on the stack as unclosed.
 */
#include "compcore/input/block_matching.h"

#include "compcore/base/compile_modes.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "platform/services/resource_strings.h"

std::vector<MatchBlockInfo> gBlockStack;

namespace {

struct BracketType {
    char bracket;
    int16_t type;
};
constexpr BracketType kBrackets[] = {
    {'(', kParenOpen}, {')', kParenClose}, {'[', kSquareOpen},
    {']', kSquareClose}, {'{', kBraceOpen}, {'}', kBraceClose},
};

struct BlockText {
    int16_t type;
    unsigned unmatchedMessage;
    const char* closerText;   // for the closing types
};
constexpr BlockText kBlockTexts[] = {
    {kBraceOpen, 2087, nullptr},    {kBraceClose, 2088, "}"},
    {kSquareOpen, 2090, nullptr},   {kSquareClose, 2089, "]"},
    {kParenOpen, 2085, nullptr},    {kParenClose, 2086, ")"},
    {kCommentOpen, 464, nullptr},   {kCommentClose, 2094, "*/"},
    {kAsmOpen, 2091, nullptr},      {kAsmClose, 2095, "#endasm"},
};

constexpr unsigned kUnknownBlockText = 2092;
constexpr unsigned kMismatchText = 562;
constexpr unsigned kMismatchUnknownCloserText = 563;
constexpr int kMessageSize = 1024;

// Returns null for a type outside the table, which both report functions handle with a message of
// their own.
const BlockText* blockText(int type)
{
    for (const BlockText& entry : kBlockTexts)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

// gForceErrors is set only while one of these messages is reported, also
// when the report throws.
class ForcedErrors {
public:
    ForcedErrors() { gForceErrors = 1; }
    // Resets to 0 rather than to the earlier value, so these guards must not be nested.
    ~ForcedErrors() { gForceErrors = 0; }
    ForcedErrors(const ForcedErrors&) = delete;
    ForcedErrors& operator=(const ForcedErrors&) = delete;
};

}  // namespace

void trackBracket(char c, int line, int column)
{
    if (gSuspendBracketCheck)
        return;
    for (const BracketType& entry : kBrackets)
        if (entry.bracket == c) {
            trackBlock(entry.type, line, column);
            return;
        }
}

bool isOpeningBlock(int type)
{
    return type >= kBraceOpen && type <= kAsmOpen && type % 2 == 0;
}

bool isClosingBlock(int type)
{
    return type >= kBraceClose && type <= kAsmClose && type % 2 == 1;
}

bool closesTopBlock(int type)
{
    // Relies on the numbering of BlockType: kParenClose is 7, so the top must be 6, kParenOpen.
    return !gBlockStack.empty() && gBlockStack.back().type == type - 1;
}

void trackBlock(int type, int line, int column)
{
    if (gSuspendBracketCheck)
        return;
    const MatchBlockInfo block = {0, line, column, static_cast<int16_t>(type)};
    if (isOpeningBlock(type)) {
        gBlockStack.push_back(block);
    } else if (isClosingBlock(type)) {
        // For "([)" the closer finds the square bracket on top, reports a mismatch and pops it.
        // The parenthesis stays on the stack and is reported later unless another closer removes
        // it.
        if (closesTopBlock(type)) {
            gBlockStack.pop_back();
        } else if (!gBlockStack.empty()) {
            // The top goes all the same, so one stray closer is reported once.
            const MatchBlockInfo top = gBlockStack.back();
            gBlockStack.pop_back();
            // In this mode the message names the closer alone, without the opener's line.
            if (gWatchCompileMode == 1)
                reportUnmatchedBlock(block);
            else
                reportBlockMismatch(top, block);
        } else {
            reportUnmatchedBlock(block);
        }
    }
}

void reportOpenBlocks()
{
    while (!gBlockStack.empty()) {
        const MatchBlockInfo top = gBlockStack.back();
        // Popped before the report, so the entry is gone even if the report throws.
        gBlockStack.pop_back();
        reportUnmatchedBlock(top);
    }
}

void reportUnmatchedBlock(const MatchBlockInfo& block)
{
    // Only the message is dropped; trackBlock and reportOpenBlocks have already updated the stack.
    if (holdsMessages())
        return;
    const BlockText* entry = blockText(block.type);
    if (!entry) {
        reportErrorAtCursor("%s", loadResourceString(kUnknownBlockText));
        return;
    }
    ForcedErrors forced;
    reportError(block.line, block.column, "%s", loadResourceString(entry->unmatchedMessage));
}

void reportBlockMismatch(const MatchBlockInfo& top, const MatchBlockInfo& closer)
{
    if (holdsMessages())
        return;
    char text[kMessageSize];
    const BlockText* entry = blockText(closer.type);
    if (entry && entry->closerText)
        formatNumberedText(text, sizeof text, kMismatchText, entry->closerText, static_cast<int>(top.line));
    else
        formatNumberedText(text, sizeof text, kMismatchUnknownCloserText, static_cast<int>(top.line));
    ForcedErrors forced;
    reportError(closer.line, closer.column, "%s", text);
}
