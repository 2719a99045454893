// The declarator parser: the derivation levels (pointer, array, function)
// around a name or an abstract type name, the typedef's levels below them,
// and the object size that follows from the chain.
#pragma once

#include "compcore/frontend/declarator_record.h"

#include <cstdint>

struct symbol;

// Declarator kinds.
constexpr int16_t kNoFunctionDeclarator = 0;
constexpr int16_t kFunctionEmptyList = 1;     // "()" read
constexpr int16_t kFunctionListFollows = 2;   // "(" read; the first parameter at the cursor

// The source line of the last function declarator (for the function compiler).
extern uint16_t gFunctionDeclaratorLine;

// Reads one declarator into gDeclarator. With reset the record starts from
// the const bit alone and the declarator is read; without it only the size
// is computed again. A call made while one is running reports 416.
int16_t parseDeclarator(int16_t type, bool reset);
// An abstract declarator (casts, sizeof) into gDeclarator, from the typedef
// symbol and const bit it holds. Never counts as a nested declarator.
int16_t parseTypeName(int16_t type);
// gDeclarator's size and baseSize from its chain and the base type.
void computeDeclaratorSize(int16_t type);

// The size of an object of the chain: arrays multiply the element, pointers
// and functions are 2 bytes, the base type ends it. 545 (with 32767) when it
// passes 0x7FFF and report is set. baseSize (optional) gets the element size.
int16_t declaratorSize(uint32_t modifier, int32_t type, const int16_t* dims, int dimCount,
                       int16_t* baseSize, bool report);
// The number of derivation levels of a chain, and of its array levels.
int derivationLevels(uint32_t modifier);
int arrayLevels(uint32_t modifier);
inline uint32_t lowestLevel(uint32_t modifier) { return modifier & kDerivationKindMask; }
inline bool hasNoLevels(uint32_t modifier) { return (modifier & ~kDerivationConstBit) == 0; }
inline bool hasPointerLevel(uint32_t modifier)
{
    for (; (modifier & kDerivationKindMask) != 0; modifier >>= kDerivationLevelBits)
        if ((modifier & kDerivationKindMask) == kDerivationPointer)
            return true;
    return false;
}

// The cofunction instance count of gDeclaredFunctionFlags (63: still pending).
constexpr uint16_t kInstancePending = 63;
uint16_t declaredInstanceCount();
void setDeclaredInstanceCount(uint16_t count);

// Whether the declarator just read was a function returning a function
// pointer whose parameter list was refused (and passed over); cleared.
bool takeReturnedFunctionPointer();

// Reads on past the ")" that closes a list whose "(" was read already,
// nested parentheses and all.
void passToClosingParenthesis();
