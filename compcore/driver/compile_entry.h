// The door from the IDE's compile commands into the compiler.
#pragma once

// Compiles gCompileFileName (the BIOS first when gCompileWithBios is set) and
// loads the result. Bit 0: the message list holds entries; bit 1: errors or
// failure; 2 alone when the library directory file is missing.
int compileProgram();
