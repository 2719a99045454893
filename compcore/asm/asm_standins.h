// STAND-INS of the assembler area that tests read (see asm_standins.cpp).
#pragma once

#include <string>
#include <vector>

// The map-file calls made so far ("function NAME", "end NAME", "call NAME").
std::vector<std::string>& mapRecords();
// The statements of the "c" lines compiled so far.
std::vector<std::string>& asmCStatements();
