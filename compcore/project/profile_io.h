// Single keys of a project file, read and written one at a time through the
// Win32 profile functions on the file's full path, and the integer rule that
// every integer and flag key is read with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads an integer the way project keys hold them: leading blanks, an
// optional sign, then hexadecimal after "0x" or decimal; reading stops at the
// first other character. No digits at all gives 0. Wraps at 32 bits.
int32_t parseProfileInteger(const char* text);

// An integer key; the default only when the key is missing (an empty value
// reads as 0).
int32_t readProfileInt(const char* section, const char* key, int32_t defaultValue,
                       const char* path);

// A flag key: 1 when the integer read is non-zero, else 0.
uint8_t readProfileFlag(const char* section, const char* key, int32_t defaultValue,
                        const char* path);

// A text key of at most maxChars characters (longer values are cut).
std::string readProfileText(const char* section, const char* key, const char* defaultValue,
                            std::size_t maxChars, const char* path);

// A text key of any length: the buffer grows until the whole value fits.
std::string readProfileTextWhole(const char* section, const char* key,
                                 const char* defaultValue, const char* path);

// Writers. A write the profile functions refuse (a missing folder, a
// read-only file) is counted, so that a caller can tell whether a whole
// group of writes reached the file.
void writeProfileText(const char* section, const char* key, const char* value,
                      const char* path);
void writeProfileDecimal(const char* section, const char* key, int32_t value, const char* path);
void writeProfileHex(const char* section, const char* key, int32_t value, const char* path);
void writeProfileFlag(const char* section, const char* key, bool value, const char* path);

// The number of refused writes since the program started.
uint32_t profileWriteFailureCount();
