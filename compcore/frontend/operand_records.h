// The operand services of the expression compiler: operand construction with
// the value after the symbol, the C text of an operand's type for messages,
// and whether a store can reach an operand without its address in HL.
#pragma once

#include "compcore/codegen/operand.h"

#include <cstdint>

// buildObject with the value given after the symbol.
inline void buildObjectWithValue(object& op, uint8_t location, int16_t type, uint32_t modifier,
                                 ::symbol* entry, int32_t value, uint16_t* dimensions, int lvalue, int inA)
{
    buildObject(op, location, type, modifier, entry, value, dimensions, lvalue, inA);
}

// The operand's type as C text ("unsigned int*", "int(*)()", "struct T");
// the text lives in one shared string that the next call overwrites. 5017
// when it cannot be built.
const char* typeToString(const object& op);
// True for a static class, a constant, a frame local with an (ix+d)
// displacement, or a 2-byte value at a stack offset of at most 253.
bool isDirectlyStorable(const object& op);
