// The directives that need the statement compiler's readers: "#use",
// "#funcchain", "#makechain" and "#precompile". Each is called with the
// cursor behind its word and reads the rest of the logical line.
#pragma once

// "#use" and a library name, quoted or bare, macros expanded first.
void parseUseDirective();
// "#funcchain" chain function.
void parseFuncchainDirective();
// "#makechain" chain.
void parseMakechainDirective();
// "#precompile" name {"," name}: the functions are compiled from their
// libraries now, without debug code.
void parsePrecompileDirective();
