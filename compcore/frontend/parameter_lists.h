// The parameter lists of a function declarator: a prototype list (typed
// parameters, an identifier list or "...") and the declarations that follow
// an identifier list.
#pragma once

#include <cstdint>

// After "(" with the first parameter at the cursor: -1 none seen, 0 an
// identifier list, 1 the list ended with "...", n + 1 after n typed
// parameters. The closing ")" is left for the caller.
int16_t parsePrototypeParameters();
// The declarations between an identifier list and the body: 1 when at
// least one was read, else 0 (2135).
int16_t parseOldStyleParameterDeclarations();
