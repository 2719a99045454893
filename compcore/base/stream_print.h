// Formatted output to a stream through the stream's own buffer. The run-time
// library's fprintf hands its text to the file at once (a system call per
// call, or per line, under Wine); the compile's logs, maps and HEX files are
// written a few bytes at a time, so they format here and fwrite instead.
#pragma once

#include <cstdarg>
#include <cstdio>

int printToStream(FILE* stream, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
int printToStreamV(FILE* stream, const char* format, va_list arguments);
