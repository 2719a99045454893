// The declarator just read: its name, the derivation chain from the name to
// the base type (4 bits a level), the array dimensions, the sizes and the
// base type. The declaration specifiers start it; the declarator parser
// fills it; one declarator at a time. Also the auto bytes that the local
// declarations add up for the function compiler.
#pragma once

#include <cstdint>

struct symbol;

constexpr int kDeclaratorNameSize = 33;   // 32 characters and the zero
constexpr int kMaxArrayDimensions = 8;
constexpr int kMaxDerivationLevels = 7;

// A level of the modifier word: the kind in bits 0-1, const in bit 2. The
// lowest nibble is the level nearest the name; its const bit is the
// object's own.
enum DerivationKind : uint8_t {
    kDerivationEnd = 0,
    kDerivationArray = 1,
    kDerivationPointer = 2,
    kDerivationFunction = 3,
};
constexpr uint32_t kDerivationKindMask = 0x3;
constexpr uint32_t kDerivationConstBit = 0x4;
constexpr int kDerivationLevelBits = 4;

struct DeclaratorRecord {
    char name[kDeclaratorNameSize];        // empty for an abstract declarator
    uint32_t modifier;
    int16_t dims[kMaxArrayDimensions];      // outermost first; 0 = unsized
    int16_t dimCount;
    int16_t size;                           // the object's bytes
    int16_t baseSize;                       // the element's below every array level
    uint16_t type;                          // base type code
    symbol* typedefSymbol;                  // the typedef name used as base type
    bool levelsRefused;                     // more levels than a declarator holds (said)
};

extern DeclaratorRecord gDeclarator;

// Bytes of the auto variables of the function being compiled.
extern int16_t gLocalFrameSize;
