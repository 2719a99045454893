// What the line assembler asks of the C front end: "sizeof" in an operand,
// the C statement of a "c" line, the frame offsets and declarator sizes of
// the at-sign names, and the front end's tolerance of a label redefinition.
#pragma once

#include "compcore/codegen/codegen_state.h"

#include <cstdint>

struct symbol;

// Compiles the "sizeof" expression at the cursor (which stands on the word)
// confined to the line and moves the cursor behind it. True with the value
// when the result is constant.
bool compileAsmSizeof(const char*& cursor, int32_t& value);
// Compiles the text of a "c" line (the word "c" already taken off) as a C
// statement.
void compileAsmCStatement(const char* statement);
// @SP: the current stack offset of the function being compiled.
int32_t asmStackOffset();
// @RETVAL: the frame offset of the function's return value.
int32_t asmReturnValueOffset();
// @LENGTH without a struct type: the size of the symbol's type by
// declarator sizing.
int32_t asmDeclaratorSize(const symbol* entry);
// The front end tolerates a redefinition of the label being defined.
bool asmTolerateRedefinition();
