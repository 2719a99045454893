/*
 * Formats text in memory and puts it byte by byte into the stream's buffer, using a stack buffer
 * for short texts and a heap buffer for longer ones.
 */
#include "compcore/base/stream_print.h"

#include <vector>

int printToStreamV(FILE* stream, const char* format, va_list arguments)
{
    char text[512];
    va_list again;
    // The first vsnprintf uses up the arguments, so the second pass for a long text needs its own
    // copy, ended on each way out.
    va_copy(again, arguments);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    if (length < 0) {
        va_end(again);
        return length;
    }
    // The ending zero needs a place too: 511 characters fit, 512 take the longer buffer.
    if (static_cast<size_t>(length) < sizeof text) {
        va_end(again);
        return static_cast<int>(streamPutBytes(stream, text, static_cast<size_t>(length)));
    }
    std::vector<char> longer(static_cast<size_t>(length) + 1);
    std::vsnprintf(longer.data(), longer.size(), format, again);
    va_end(again);
    return static_cast<int>(streamPutBytes(stream, longer.data(), static_cast<size_t>(length)));
}

size_t streamPutBytes(FILE* stream, const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (streamPutByte(static_cast<unsigned char>(bytes[i]), stream) == EOF)
            return i;
    return count;
}

int printToStream(FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = printToStreamV(stream, format, arguments);
    va_end(arguments);
    return written;
}
