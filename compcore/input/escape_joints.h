// The numeric escape that ends a string literal, kept whole when the next
// literal is joined to it: the escapes of each literal are its own.
#pragma once

#include <string>

// The escape that starts at `backslash` and ends at `end` (the closing quote)
// written as three octal digits ("\33" as "\033", "\x4" as "\004"), when
// `next`, the first character of the joined literal, would otherwise be read
// as one more of its digits; empty when the escape does not reach `end`,
// is no numeric one, cannot take `next`, or is past a byte (said where it
// is read, joined or not).
std::string closedEscape(const char* backslash, const char* end, char next);
