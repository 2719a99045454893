// The link's millisecond clock.
#include "compcore/link/link_clock.h"

#include <windows.h>

#include <atomic>

namespace {
// Measures time in wrapping 32-bit milliseconds, from the performance counter once deadlineAfter
// has stored its frequency, and from the tick count while that is 0.
std::atomic<double> gCounterFrequency{0.0};

void readFrequency()
{
    LARGE_INTEGER frequency;
    gCounterFrequency.store(QueryPerformanceFrequency(&frequency) ? static_cast<double>(frequency.QuadPart) : 0.0);
}
} // namespace

std::uint32_t nowMs()
{
    const double frequency = gCounterFrequency.load();
    LARGE_INTEGER counter;
    if (frequency > 0.0 && QueryPerformanceCounter(&counter)) {
        // Goes through 64 bits so that a large count wraps; converting an out-of-range double
        // straight to 32 bits is undefined.
        return static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(static_cast<double>(counter.QuadPart) / frequency * 1000.0 + 0.5));
    }
    return GetTickCount();
}

std::uint32_t deadlineAfter(std::uint32_t ms)
{
    // Comes before nowMs(), so that the deadline and its later checks use the same clock.
    readFrequency();
    const std::uint32_t deadline = nowMs() + ms;
    return deadline == 0 ? 1 : deadline;
}

bool deadlineExpired(std::uint32_t deadline)
{
    // The signed difference allows for wrap: deadline 5 at time 0xFFFFFFFB gives -10, not expired.
    // This holds for spans below 2^31 ms.
    return static_cast<std::int32_t>(nowMs() - deadline) > 0;
}

void busyWait(std::uint32_t ms)
{
    const std::uint32_t deadline = deadlineAfter(ms);
    while (!deadlineExpired(deadline)) {
    }
}
