// The standard C library's names that the kit's library does not have, as
// a program's text meets them: a type is said once where it is declared
// with; a function is said when the program is linked without it, and
// until then is called as the standard one is declared.
#pragma once

#include <cstdint>

struct symbol;

// For a call of an undeclared function the kit's library lacks that
// returns a pointer: declares it so (quietly, so that its result is
// assigned as C assigns it); null otherwise.
symbol* declareMissingLibraryFunction(const char* name);

// A type the kit's library lacks ("FILE *fp;") at the cursor: said once,
// passed over and read as void, so that the pointer is declared. 0 when
// no such name stands at the cursor before a '*' or a ')'.
int16_t readMissingLibraryType();

// The text said of a name the kit's library lacks used as a value
// ("out = fprintf;", "stdout"), with the name for its %s; 0 for any other.
unsigned missingLibraryValueText(const char* name);
