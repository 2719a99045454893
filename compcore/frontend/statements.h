// The statement dispatcher: one C statement at the cursor compiled at once
// into code, brace blocks, the if statement and inline assembly; the other
// statements go to their own compilers.
#pragma once

#include <cstdint>

// Compiles one statement; its end code (2 normal, 3 return, 4 goto), or 0
// when the input has ended.
int16_t compileStatement();
// The statements up to the closing "}" (the "{" consumed); the end code of
// the last one, 2 for an empty block.
int16_t compileBlockBody();
// After the word "if".
void compileIfStatement();
// The depth of brace blocks being compiled.
extern int16_t gBlockDepth;
// The last block ended at the end of the input, not at its "}".
extern bool gBlockCutOff;
