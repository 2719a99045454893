// STAND-INS of the assembler area that tests read (see asm_standins.cpp).
#pragma once

#include <string>
#include <vector>

// The statements of the "c" lines compiled so far.
std::vector<std::string>& asmCStatements();
