// The hexadecimal numbers typed into the debugger's address and value
// fields: plain digits, or C's form with "0x" before them.
#pragma once

#include <cstdint>

// Reads a number at the text: "0x" or "0X" when digits follow it, then the
// hexadecimal digits (the value saturates far above any address). Answers
// the number of digits read and moves the text past them; 0 when no digit
// is there (a prefix alone is no number), the text left where it was.
int readHexNumber(const char*& text, std::uint64_t& value);
