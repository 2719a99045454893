// Bracket and block matching across the whole input: brackets, comments and
// "#asm" blocks pair up on one stack; stray closers and blocks left open are
// reported at their own positions.
#pragma once

#include <cstdint>
#include <vector>

// Block types: even numbers open, the next odd number closes.
enum BlockType : int16_t {
    kBraceOpen = 2, kBraceClose = 3,
    kSquareOpen = 4, kSquareClose = 5,
    kParenOpen = 6, kParenClose = 7,
    kCommentOpen = 8, kCommentClose = 9,
    kAsmOpen = 10, kAsmClose = 11,
};

// One open block.
struct MatchBlockInfo {
    int32_t reserved;   // always 0
    int32_t line;
    int32_t column;
    int16_t type;
};

// The stack of open blocks, innermost last.
extern std::vector<MatchBlockInfo> gBlockStack;

// Feeds one consumed character; brackets go to trackBlock, the rest is ignored.
void trackBracket(char c, int line, int column);
// Pushes an opening block or closes the innermost one, reporting mismatches.
void trackBlock(int type, int line, int column);
// Reports every block still open, innermost first, and empties the stack.
void reportOpenBlocks();

bool isOpeningBlock(int type);
bool isClosingBlock(int type);
// The stack is not empty and its top is opened by the given closing type.
bool closesTopBlock(int type);

// The message for a closer without opener or a block left open.
void reportUnmatchedBlock(const MatchBlockInfo& block);
// The message for a closer that does not match the innermost open block.
void reportBlockMismatch(const MatchBlockInfo& top, const MatchBlockInfo& closer);
