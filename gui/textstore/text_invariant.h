// Invariants of the text buffers: a broken one names its condition in a box
// and stops the program, since the buffer's text can no longer be trusted.
#pragma once

[[noreturn]] void stopOnBrokenInvariant(const char* condition, const char* sourceFile, int line);

inline void checkInvariant(bool holds, const char* condition, const char* sourceFile, int line)
{
    if (!holds)
        stopOnBrokenInvariant(condition, sourceFile, line);
}
