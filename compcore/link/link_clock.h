// The link's millisecond clock: deadlines for request tries and short spins.
#pragma once

#include <cstdint>

// Milliseconds from the performance counter (rounded), else the tick count.
std::uint32_t nowMs();
// nowMs() + ms, never 0 (0 would read as "no deadline").
std::uint32_t deadlineAfter(std::uint32_t ms);
// True once nowMs() has passed the deadline (wrap-safe).
bool deadlineExpired(std::uint32_t deadline);
// Spins, without sleeping, for `ms` milliseconds.
void busyWait(std::uint32_t ms);
