// Stand-ins for link parts that later work supplies.
#include "compcore/link/link_operations.h"

// Stand-in: the serial connection does not exist yet. Creates nothing and
// reports that the serial port could not be opened.
void openSerialLink(HWND, const TCOptionsType&, int)
{
    throw xConnectionErr(kLinkSerialOpenFailed);
}

// ---- The tc layer as the shell sees it.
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
