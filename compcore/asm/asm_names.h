// What the expression evaluator asks about names: the value of a defined
// symbol, label or numeric macro, and the reference that records an undefined
// label for its later patch. Characters after a backslash in a character
// constant are read here too.
#pragma once

#include <cstdint>
#include <string>

struct AsmNameValue {
    bool defined;     // false: an undefined label, value 0
    uint32_t value;   // 24-bit value or address
};

// The value of a name used in an expression.
AsmNameValue resolveAsmName(const std::string& name);

// Records a use of an undefined label: the patch at patchAddress gets the
// label's address plus addend when it is defined.
void referenceAsmLabel(const std::string& name, uint32_t patchAddress, uint16_t fixupFlags,
                       uint32_t addend, uint8_t extraByte, bool longCall, uint8_t page);

// The page of the current origin; constants are evaluated at its offset 0.
uint8_t currentAsmOriginPage();

// Reads one escape sequence; cursor is just after the backslash and is moved
// past the sequence. Answers the character's code.
int readAsmCharacterEscape(const char*& cursor);
