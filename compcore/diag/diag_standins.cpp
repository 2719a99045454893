// STAND-INS of the message list (see diag_standins.h).
#include "compcore/diag/diag_standins.h"

MessageWindowResetHook gMessageWindowResetHook = nullptr;

void resetMessageWindowEntry()
{
    if (gMessageWindowResetHook)
        gMessageWindowResetHook();
}
