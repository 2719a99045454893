/*
 * Decides whether a numeric escape at the end of one string literal would swallow the first
 * character of the next, and if so rewrites it with a fixed length. closedEscape determines the
 * base, reads the digits up to the closing quote and tests the following character. An empty
 * result means that the escape can stay as written.
 */
#include "compcore/input/escape_joints.h"

#include <cstdint>

namespace {

// The escapes whose digits run on: the base of their digits and the most
// digits they take.
struct NumericEscape {
    char letter;   // after the backslash; 0 for octal, where the digits follow at once
    uint32_t base;
    // Zero means no limit.
    int maximumDigits;
};
constexpr NumericEscape kOctal = {0, 8, 3};
constexpr NumericEscape kNumericEscapes[] = {{'x', 16, 0}, {'X', 16, 0}, {'B', 2, 0}};

int digitIn(char c, uint32_t base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value >= 0 && static_cast<uint32_t>(value) < base ? value : -1;
}

std::string threeOctalDigits(uint32_t value)
{
    return {'\\', static_cast<char>('0' + ((value >> 6) & 7)), static_cast<char>('0' + ((value >> 3) & 7)),
            static_cast<char>('0' + (value & 7))};
}

}  // namespace

std::string closedEscape(const char* backslash, const char* end, char next)
{
    if (backslash + 1 >= end)
        return {};
    const char* p = backslash + 1;
    NumericEscape escape = kOctal;
    if (digitIn(*p, 8) < 0) {
        bool found = false;
        for (const NumericEscape& lettered : kNumericEscapes)
            if (lettered.letter == *p) {
                escape = lettered;
                found = true;
            }
        if (!found)
            return {};
        ++p;
    }
    uint32_t value = 0;
    int digits = 0;
    for (; p < end && digitIn(*p, escape.base) >= 0; ++p, ++digits) {
        // The zero limit must be tested first, or unlimited escapes would stop before their first
        // digit.
        if (escape.maximumDigits && digits == escape.maximumDigits)
            break;
        value = value * escape.base + static_cast<uint32_t>(digitIn(*p, escape.base));
        if (escape.base == 16 && value > 0xFF)
            return {};
    }
    if (p != end || digits == 0)
        return {};
    const bool full = escape.maximumDigits && digits == escape.maximumDigits;
    // Three octal digits are already complete. "\33" before '4' is not: its value 27 becomes
    // "\033", while before '9' it stays.
    if (full || digitIn(next, escape.base) < 0)
        return {};
    return threeOctalDigits(value & 0xFF);
}
