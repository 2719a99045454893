// What the condition parser shows of itself to its tests and to diagnostic
// tools, without naming the parser generator's classes: the tokens the lexer
// makes of a text, the token-name table, a printed tree, the node fields the
// walk does not need, and the parser's error count and type check.
#pragma once

#include "compcore/frontend/condition_tree.h"

#include <cstdint>
#include <string>
#include <vector>

struct LexedConditionToken {
    int number = 0;
    std::string text;
    int line = 0;
};

struct LexedConditionText {
    std::vector<LexedConditionToken> tokens;  // up to and including Eof
    int lexicalErrors = 0;
};

// Runs the condition lexer alone over the text (at most `limit` tokens).
LexedConditionText lexConditionText(const char* text, size_t limit = 10000);

// The name of a token number in the parser's table, or null outside 0-132.
const char* conditionTokenName(int number);

// The tree from `top` and its siblings as "N(a, b), c": operators,
// punctuators and every node with children by their token names, every
// other node by its text.
std::string printConditionTree(const ConditionNode* top);

const char* conditionNodeText(const ConditionNode* node);
int conditionNodeFlag(const ConditionNode* node);
const ConditionNode* conditionPreviousSibling(const ConditionNode* node);

// The syntax error count of the box's parser.
int conditionParserErrors(const StringParserBlackBox& box);
// The parser's type-specifier combination check on the box's parser.
int checkConditionTypeSpecifiers(StringParserBlackBox& box, int mask, int next);

// How many tokens the condition lexer has made and how many were deleted
// since the program started.
struct ConditionTokenCounts {
    int64_t created = 0;
    int64_t deleted = 0;
};
ConditionTokenCounts conditionTokenCounts();
