// What the assembler tells the map file: the functions (global labels) it
// defines, where each ends, and the calls it assembles.
#pragma once

#include "compcore/base/addr24.h"

void mapAddFunction(const char* name, ADDR24 address, int kind);
void mapSetFunctionEnd(const char* name, ADDR24 address);
void mapAddCall(const char* name);
