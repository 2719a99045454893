// The prototype record a function leaves for later definitions and calls,
// the data placed after each function (root stubs of xmem functions whose
// address was taken, its string literals), and small emission helpers.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct symbol;

// Size classes and terminators of a prototype record.
constexpr uint8_t kPrototypeWord = 2;
constexpr uint8_t kPrototypeLong = 4;
constexpr uint8_t kPrototypeOther = 253;
constexpr uint8_t kPrototypeVariadicEnd = 254;
constexpr uint8_t kPrototypeEnd = 255;
constexpr uint16_t kPrototypeEntrySize = 7;

// Records the parameters as the function's prototype when it has none,
// else checks them against it (471, 473, 706; 472 ends the compile when the
// area is full). listResult: the parameter parser's result (positive:
// typed parameters). 1 after a count mismatch, else 0.
int checkFunctionPrototype(int16_t listResult, symbol* function, bool hasBody,
                           const std::vector<symbol*>& parameters);

// The texts of the labelled string literals of the function or declaration
// being compiled, keyed by the text, each with its label.
extern std::multimap<std::string, std::string> gPendingStrings;
// Drops the literal's pending entry so that it is not placed again.
void forgetPendingString(const char* label);
// The root stubs still pending and the string literals, after a function or
// a declaration.
void emitDeferredFunctionData();
// The stub through which a plain call enters an xmem function body: it puts
// the current page below the return address and long-jumps to the body.
void emitRootStub(ADDR24 body);

// The constant into HL, then pushed.
void pushIntConstant(int16_t value);
// The value as two code bytes, low byte first.
void emitCodeWord(uint16_t value);
