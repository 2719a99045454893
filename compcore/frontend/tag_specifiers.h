// Structure, union and enumeration specifiers: tag references and tag
// definitions with their members (symbols named by the member and the tag's
// code) and enumeration constants.
#pragma once

#include <cstdint>

// After "struct" (0) or "union" (1): the tag's type code, or -1 when the
// specifier failed.
int16_t parseStructOrUnion(int kind);
// After "enum": 2 (an enumeration is an int).
int16_t parseEnum();
// The constants of an enumeration body: 1 when the list ended at "}" (left
// at the cursor), 0 after an error.
int parseEnumerators();
