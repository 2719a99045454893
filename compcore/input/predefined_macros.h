// The macros every compile starts with (CPU names, TARGETCPU and the BIOS,
// debug and targetless flags) and the position macros __LINE__, __FILE__,
// __DATE__ and __TIME__.
#pragma once

// Resets the expansion nesting; in a compile with the BIOS empties the macro
// table and defines the predefined macros (otherwise they come back with the
// saved compiler state).
void predefineMacros();
// Line only: __LINE__ becomes the line. Otherwise __FILE__ names the
// compiled file (or, for an included file, the current file of the message
// list), and for the compiled file __DATE__ and __TIME__ take the time.
void setPositionMacros(int lineOnly, int line, int includedFile);
