// The 256-entry character class table that every parser tests characters
// against, and the helpers that step double-byte characters safely.
#pragma once

#include <cstdint>

// Class bits of gCharClass (one bit per entry at most).
constexpr uint32_t kClassLeadByte = 0x01;
constexpr uint32_t kClassLetter = 0x02;
constexpr uint32_t kClassDigit = 0x04;
constexpr uint32_t kClassBlank = 0x08;
constexpr uint32_t kClassLineEnd = 0x10;
constexpr uint32_t kClassUnderscore = 0x20;
constexpr uint32_t kClassDot = 0x40;

// Masks used throughout the compiler.
constexpr uint32_t kIdentifierChar = 0x27;
constexpr uint32_t kIdentifierStart = 0x23;
constexpr uint32_t kBlankOrLineEnd = 0x18;
constexpr uint32_t kFileNameChar = 0x67;

extern uint32_t gCharClass[256];

// The optional extra-letter test of the language library (null with ours).
using ExtraAlphaTest = int (*)(int code);
extern ExtraAlphaTest gExtraAlphaHook;

// The system tests the table is built from; tests swap in a fixed
// double-byte set so that no rule depends on the code page Wine runs with.
struct CharClassTests {
    bool (*isLeadByte)(uint8_t code);
    bool (*isAlphabetic)(uint8_t code);
};
// The system's own tests (IsDBCSLeadByte, IsCharAlphaA).
CharClassTests systemCharClassTests();
// Installs the tests used by the next buildCharClassTable; returns the old ones.
CharClassTests setCharClassTests(const CharClassTests& tests);

// Fills gCharClass from the installed tests and gExtraAlphaHook.
void buildCharClassTable();

inline uint32_t charClassOf(char c)
{
    return gCharClass[static_cast<uint8_t>(c)];
}
inline bool hasCharClass(char c, uint32_t mask)
{
    return (charClassOf(c) & mask) != 0;
}
inline bool isLeadByte(char c)
{
    return hasCharClass(c, kClassLeadByte);
}
inline bool isBlankChar(char c)
{
    return hasCharClass(c, kClassBlank);
}
inline bool isIdentifierChar(char c)
{
    return hasCharClass(c, kIdentifierChar);
}
inline bool isIdentifierStart(char c)
{
    return hasCharClass(c, kIdentifierStart);
}

// Bytes taken by the character at p: 2 for a lead byte with its trail byte,
// else 1. A lead byte before the terminating zero or a line end is a
// one-byte character, so no step crosses the end of a text or of a line.
inline int charLengthAt(const char* p)
{
    if (isLeadByte(p[0]) && p[1] != 0 && !hasCharClass(p[1], kClassLineEnd))
        return 2;
    return 1;
}
