// What the expression evaluator asks about names: the value of a defined
// symbol, label, tag or numeric macro, the reference that records an
// undefined label for its later patch, and the struct type that member names
// are looked up under. Characters after a backslash in a character constant
// are read here too.
#pragma once

#include <cstdint>
#include <string>

struct LcallFixup;
struct symbol;

struct AsmNameValue {
    bool defined;     // false: an undefined label, value 0
    uint32_t value;   // 24-bit value or address
    bool address = true;   // the value is an address (a label or a placed symbol), not a number
};

// The struct type (tag code, 16 and up; 0 none) under whose member names
// identifiers are looked up. A name whose type is a tag, a tag name and a
// '[' selector make their type current; every instruction starts with 0.
extern int32_t gAsmStructType;
// The symbol the last name resolved to (declarator sizing of @LENGTH).
extern const symbol* gAsmLastSymbol;

// The value of a name used in an expression: local symbols, local members of
// the current struct type, defined labels, global symbols and members, numeric
// macros, tags.
AsmNameValue resolveAsmName(const std::string& name);

// Records a use of an undefined label: the patch at patchAddress gets the
// label's address plus addend when it is defined. A long call carries its
// source position and page.
void referenceAsmLabel(const std::string& name, uint32_t patchAddress, uint16_t fixupFlags,
                       uint32_t addend, uint8_t extraByte, bool longCall, uint8_t page);

// The page of the current code address; constants are evaluated at its offset 0.
uint8_t currentAsmOriginPage();

// Reads one escape sequence; cursor is just after the backslash and is moved
// past the sequence. Answers the character's code.
int readAsmCharacterEscape(const char*& cursor);
