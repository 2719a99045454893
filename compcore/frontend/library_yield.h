// The kit's library declarations giving way to the program's own: a
// function its headers declare (itoa, ltoa, abs, ...) that the program
// declares or defines itself, as a function of another type or as a
// variable, is the program's from there on.
#pragma once

// When the program (not the BIOS, not a library) declares the name at file
// level and the name's global entry is a library header's declaration of a
// function without a body, that entry is withdrawn: the program's
// declaration makes a fresh one, checked against nothing of the library's.
// The library's module is then not linked, since the program defines the
// name. True when an entry was withdrawn.
bool yieldLibraryDeclaration(const char* name);
