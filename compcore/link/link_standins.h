// STAND-INS for the target requests (the tc layer) that the shell calls; the
// work on loader discovery, target requests and the link trace log replaces
// them. Tests play a connected link, one whose close was refused because a
// request still runs, through gStandinLinkConnected.
#pragma once

// Ends any link request in progress.
void tcAbort();
// Closes the target link.
void tcCloseConnection();
// Whether the target link is open.
bool tcIsConnected();

extern bool gStandinLinkConnected;

// Test view: how often each stand-in ran.
struct LinkStandinCalls {
    int tcAbort;
    int tcCloseConnection;
};
extern LinkStandinCalls gLinkStandinCalls;
