#include "compcore/input/char_class.h"

#include <windows.h>

uint32_t gCharClass[256];
ExtraAlphaTest gExtraAlphaHook = nullptr;

namespace {

bool systemLeadByte(uint8_t code)
{
    return IsDBCSLeadByte(code) != FALSE;
}

bool systemAlphabetic(uint8_t code)
{
    return IsCharAlphaA(static_cast<CHAR>(code)) != FALSE;
}

CharClassTests gTests = {systemLeadByte, systemAlphabetic};

// Values that stay without class when no test claims them.
bool staysWithoutClass(int code)
{
    return code == 0 || code == 27 || (code >= 32 && code <= 127);
}

uint32_t classOf(int code)
{
    const uint8_t byte = static_cast<uint8_t>(code);
    if (gTests.isLeadByte(byte))
        return kClassLeadByte;
    if (gTests.isAlphabetic(byte))
        return kClassLetter;
    if (gExtraAlphaHook && gExtraAlphaHook(code))
        return kClassLetter;
    if (code >= '0' && code <= '9')
        return kClassDigit;
    // A vertical tab separates words as a form feed does: it is white space
    // in C, never a letter of a name.
    if (code == ' ' || code == '\t' || code == '\f' || code == '\v' || code == 0x1A)
        return kClassBlank;
    if (code == '\n' || code == '\r')
        return kClassLineEnd;
    if (code == '_')
        return kClassUnderscore;
    if (code == '.')
        return kClassDot;
    return staysWithoutClass(code) ? 0 : kClassLetter;
}

}  // namespace

CharClassTests systemCharClassTests()
{
    return {systemLeadByte, systemAlphabetic};
}

CharClassTests setCharClassTests(const CharClassTests& tests)
{
    CharClassTests old = gTests;
    gTests = tests;
    return old;
}

void buildCharClassTable()
{
    for (int code = 0; code < 256; ++code)
        gCharClass[code] = classOf(code);
}
