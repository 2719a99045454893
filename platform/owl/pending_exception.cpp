// The one pending-exception slot of the GUI thread.
#include "platform/owl/pending_exception.h"

namespace {
// Holds the exception between holdPendingException, which fills the slot only when empty, and
// rethrowPendingException, which empties it.
std::exception_ptr gPendingException;
}

void holdPendingException(std::exception_ptr exception)
{
    if (!gPendingException)
        gPendingException = exception;
}

void rethrowPendingException()
{
    if (gPendingException) {
        std::exception_ptr exception = gPendingException;
        // Cleared before the throw, since nothing after it runs.
        gPendingException = nullptr;
        std::rethrow_exception(exception);
    }
}

bool hasPendingException()
{
    return static_cast<bool>(gPendingException);
}
