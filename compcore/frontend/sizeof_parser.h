// The parser of a parenthesised sizeof operand: it works out what the
// expression is (type, declarator levels, location, constant value) with the
// checks of the expression compiler, and emits no code.
#pragma once

#include <cstdint>

struct object;

// Assignment expressions separated by commas into the record; the last one's
// description remains. Mode 0 for an outermost expression (the operand of
// sizeof, an index), 1 for a nested one.
void parseExpressionList(object& op, int16_t mode);
