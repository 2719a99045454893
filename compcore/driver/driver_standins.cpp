// STAND-INS of the compile driver (see driver_standins.h).
#include "compcore/driver/driver_standins.h"


int gReconnectAfterDownloadCalls = 0;
void (*gReconnectAfterDownloadHook)() = nullptr;

void reconnectAfterDownload()
{
    ++gReconnectAfterDownloadCalls;
    if (gReconnectAfterDownloadHook)
        gReconnectAfterDownloadHook();
}

void freeReversedTexts() {}
