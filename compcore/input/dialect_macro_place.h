// A name the dialect keeps for itself as a macro (NO_BIOS, Z180,
// FLASH_SIZE, ...) written where the program declares a name: the parser
// sees only the macro's expansion (a number), and the place tells what the
// source says there.
#pragma once

struct DialectName;

// When a name is expected at the cursor and the source there has a macro of
// the dialect's own, expanded to what the cursor stands on: 3050 at the
// place, naming the macro and what it is ("what" names what the program
// declared; null: a function when '(' follows, else a variable), the cursor past the expansion and the name a unique stand-in,
// so that the declaration goes on without further messages. Null, and
// nothing done, otherwise. name holds at least 33 characters.
const DialectName* takeDialectMacroName(char* name, const char* what);
