// The declaration specifiers' state and the placement words: where the
// declared function is placed (root, xmem, or by size with the anymem
// threshold), how the declared variables are shared and stored.
#pragma once

#include <cstdint>

// Memory-class codes of a declaration.
constexpr uint8_t kPlaceRoot = 0;
constexpr uint8_t kPlaceXmem = 2;
constexpr uint8_t kPlaceAnymem = 4;
constexpr uint8_t kNoMemoryClass = 128;

// The placement of the declaration being read (kPlaceAnymem at its start)
// and its sharing code (0 none, 1 shared, 2 protected).
extern uint8_t gDeclaredPlacement;
extern uint8_t gDeclaredSharing;
// Set by "protected" and an effective "bbram": the declared variables go to
// the battery-backed variable area.
extern uint8_t gDeclaredBatteryBacked;
// The file-level declaration had neither a type nor a storage word.
extern uint8_t gDeclaredImplicitInt;
// Where the file-level declaration being read starts (the function compiler
// records a function there).
extern uint16_t gDeclarationLine;
extern uint16_t gDeclarationColumn;

// A function goes to xmem when the root code's current offset plus this many
// bytes passes the end of the root code's origin. Kept in 32 bits so that the
// largest value, 0x10000, still means "always xmem".
constexpr int32_t kDefaultAnymemThreshold = 0x2000;
constexpr int32_t kMaxAnymemThreshold = 0x10000;
extern int32_t gAnymemThreshold;

// Reads "root", "xmem" or "anymem" with its size at the cursor: the code, or
// kNoMemoryClass (the cursor kept) for any other word. A size below 0 or
// above 0x10000 is error 2012 and leaves the threshold as it was.
uint8_t parseMemoryClass();
// parseMemoryClass, and when it read a word: that placement becomes the
// declaration's and sets its xmem bit (applyXmemPlacement). 1 when a word was
// read, else 0.
int applyMemoryQualifier();
// Sets or clears the xmem bit of gDeclaredFunctionFlags for the placement:
// root and xmem as named; anymem by whether the anymem threshold still fits
// in the root code's origin. Never xmem in the BIOS compile or while a watch
// statement is compiled.
void applyXmemPlacement(uint8_t code);
