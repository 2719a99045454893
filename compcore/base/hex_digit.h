// The value of one hexadecimal digit, as the text files of the tool chain
// write them (either case).
#pragma once

// 0..15 for a hexadecimal digit, -1 for any other character.
constexpr int hexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
