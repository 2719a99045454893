// STAND-INS of the tc layer as the shell sees it (see link_standins.h).
#include "compcore/link/link_standins.h"

bool gStandinLinkConnected = false;
LinkStandinCalls gLinkStandinCalls{};

void tcAbort()
{
    ++gLinkStandinCalls.tcAbort;
}

void tcCloseConnection()
{
    ++gLinkStandinCalls.tcCloseConnection;
}

bool tcIsConnected()
{
    return gStandinLinkConnected;
}
