// Seconds from an arbitrary start, at the finest resolution the system
// offers: the clock of the benchmarks and of the simulated board's paced line.
#pragma once
#include <windows.h>

inline double secondsNow()
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}
