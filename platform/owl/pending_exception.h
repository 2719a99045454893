// No exception may cross a Win32 callback: window and dialog procedures catch
// into one pending slot and answer the default, and every dispatch point of
// the layer rethrows the held exception once the callback has returned.
#pragma once

#include <exception>

// Keeps the exception unless one is already held (the first one wins).
void holdPendingException(std::exception_ptr exception);
// Throws the held exception, if any, and empties the slot.
void rethrowPendingException();
bool hasPendingException();
