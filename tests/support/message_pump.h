// Waiting for a condition in a test while the thread's windows, timers and
// link events go on being served.
#pragma once
#include <windows.h>

#include <functional>

// A time-out for waits that must end by an answer or an event: long enough
// that no load on the machine can make it run out first.
constexpr DWORD kPatientWaitMs = 30000;

// Dispatches the thread's messages until `done` holds or `limitMs` has
// passed; returns done().
bool pumpUntil(const std::function<bool()>& done, DWORD limitMs = kPatientWaitMs);
