// The declaration specifiers' state and readers: where the declared object
// or function is placed (root, xmem, or by size with the anymem threshold)
// and how it is shared.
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
