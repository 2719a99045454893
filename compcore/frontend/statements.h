// The statement dispatcher: one C statement at the cursor compiled at once
// into code, brace blocks, the if statement and inline assembly; the other
// statements go to their own compilers.
#pragma once

#include <cstdint>

// Compiles one statement; its end code (2 normal, 3 return, 4 goto), or 0
// when the input has ended.
int16_t compileStatement();
// The statement that is an if's then-part (endWord "else") or a do's body
// (endWord "while"): a block of it whose '}' is missing before the word
// ends there, said once.
int16_t compileBodyStatement(const char* endWord);
// The statements up to the closing "}" (the "{" consumed); the end code of
// the last one, 2 for an empty block. With an end word, the block also ends
// where its '}' is missing before that word.
int16_t compileBlockBody(const char* endWord = nullptr);
// After the word "if".
void compileIfStatement();
// The depth of brace blocks being compiled.
extern int16_t gBlockDepth;
// The last block ended at the end of the input, not at its "}".
extern bool gBlockCutOff;
