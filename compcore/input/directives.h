// The preprocessor's directive dispatcher: executes every directive line it
// finds and hands the first ordinary line (or a '#' line it does not know)
// to macro expansion, which leaves the cursor at its start.
#pragma once

#include <cstdint>

// "#pragma DATAWAITSUSED on/off".
extern uint8_t gDataWaitsUsed;
// The program part of a compile is being compiled ("CompileBIOS" clears it).
extern uint8_t gProgramCompileFlag;

// Executes directive lines from the current logical line on (cursor at its
// start). After "#undef" it returns at once with the cursor behind the name.
void processDirectives();

// A 32-bit constant at the cursor, confined to the line; an identifier there
// is message 427 as a fatal error (mode 0), an error (1) or a trivial
// warning (2), and the result is 0.
int32_t parseConstantArgument(int mode);
