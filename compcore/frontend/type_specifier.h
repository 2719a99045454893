// The type specifier of a declaration: the base-type words, or a structure,
// union or enumeration specifier, as the type code the declarators build on.
#pragma once

#include <cstdint>

// Skips blanks and reads the type words at the cursor: their type code, the
// tag's code after "struct"/"union" (-1 when that specifier failed), 2 after
// "enum", or 0 when no type word stands there (the cursor then kept after
// the blanks). "signed" is no type word: it is said (2194) and passed over,
// and alone (not before char, short, int or long) it gives int, as in C.
int16_t parseTypeSpecifier();

// A reader of the words around a type passed over "signed" (said there):
// when no type word follows it, the type specifier gives int.
void noteSignedPassed();
