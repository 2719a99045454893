// The "#define" directive: the macro's name, its parameter list and its body
// with every parameter reference encoded as a marker.
#pragma once

// The text of the error for "#define" inside an assembly block.
constexpr const char* kDefineInAsmText =
    "Using #define forbidden in assembly blocks is forbidden. Place the #define before or after the block";

// Parses the rest of the line (cursor after "#define") and defines the macro
// in gMacroTable. Problems are reported at the cursor; after 533, 491, 758 or
// 2108 nothing is defined.
void parseDefineDirective();
