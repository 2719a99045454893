// The control statements after their keywords: switch with its case and
// default labels, the loops, statement labels, goto, return, break and
// continue. Each compiles its statement at once into code.
#pragma once

#include <cstdint>

void compileSwitchStatement();
void compileCaseLabel();
void compileDefaultLabel();
// Kind 0 while, 1 the for of step functions (clauses in source order),
// 2 do.
void compileLoopStatement(int16_t kind);
// The for of other functions: the increment is read again after the body.
void compileForStatement();
// 1 when "name :" stood at the cursor and the label is defined; else 0 with
// the input and the code address as before the call.
int compileLabelStatement();
// The label name and the ";".
void compileGotoStatement();
// withValue 1: the return keyword (a value may follow; the ";" is left to
// the caller); 0: the implicit return at the end of a body.
void compileReturnStatement(int16_t withValue);
// isBreak 1 break, 0 continue: the statement's end code, 4 when a jump was
// emitted, else 2.
int16_t compileBreakContinue(int16_t isBreak);

// Compile start: no switch open, no loop, no pending jump, no epilog, no
// statement mark yet.
void resetControlStatementState();
