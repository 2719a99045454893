// Formatted output to a stream through the stream's own buffer. The run-time
// library's fprintf hands its text to the file at once (a system call per
// call, or per line, under Wine); the compile's logs, maps and HEX files are
// written a few bytes at a time, so they format here and go into the
// stream's buffer instead.
//
// The byte reads and writes below are for a stream that one thread owns: the
// run-time library's getc, putc and fwrite take the stream's lock for every
// call, which under Wine costs more than the byte itself; these go through
// the stream's buffer as the library's unlocked forms do, with the same
// bytes (a text stream's line ends are still made when the buffer is written).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

int printToStream(FILE* stream, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
int printToStreamV(FILE* stream, const char* format, va_list arguments);

inline int streamGetByte(FILE* stream)
{
    return _getc_nolock(stream);
}

inline int streamPutByte(int byte, FILE* stream)
{
    return _putc_nolock(byte, stream);
}

// Writes the bytes; the count written (short only on a write error).
size_t streamPutBytes(FILE* stream, const char* bytes, size_t count);

// The two digits of a byte, as "%02x" (lowerCase) or "%02X" writes them.
inline void hexByteDigits(uint8_t byte, bool lowerCase, char* digits)
{
    const char* const set = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    digits[0] = set[byte >> 4];
    digits[1] = set[byte & 0x0F];
}
