// The parser of a sizeof operand: it works out what the expression is (type,
// declarator levels, location, constant value) with the checks of the
// expression compiler, and emits no code.
#pragma once

#include <cstdint>

struct object;

// The operand after the word "sizeof" (a parenthesised type name or
// expression, or a unary expression), replaced in the record by its size:
// an unsigned int constant. Nothing of the operand is evaluated.
void parseSizeofOperand(object& op);

// Assignment expressions separated by commas into the record; the last one's
// description remains. Mode 0 for an outermost expression (the operand of
// sizeof, an index), 1 for a nested one.
void parseExpressionList(object& op, int16_t mode);
