// STAND-INS of start-up (see app_standins.h).
#include "gui/app/app_standins.h"

AppStandinCalls gAppStandinCalls{};

void openFileInEditor(const char*)
{
    ++gAppStandinCalls.openFileInEditor;
}

bool gStandinTargetCanWatch = true;
std::string gStandinWatchExpression;

bool targetCanWatch()
{
    return gStandinTargetCanWatch;
}

bool gStandinTargetCanBreak = false;

bool targetCanBreak()
{
    return gStandinTargetCanBreak;
}

bool toggleSoftBreakpoint(cTextEdit&)
{
    ++gAppStandinCalls.softToggles;
    return false;
}

bool toggleHardBreakpoint(cTextEdit&)
{
    ++gAppStandinCalls.hardToggles;
    return false;
}

void unmarkAllBreakpoints()
{
    ++gAppStandinCalls.breakpointClears;
}

int targetBreakpointCount()
{
    return 0;
}

void startPolling()
{
    ++gAppStandinCalls.startPolling;
}

void stopPolling()
{
    ++gAppStandinCalls.stopPolling;
}

void cTextMessage::clear()
{
    ++gAppStandinCalls.messageClears;
}

void cTextWatch::watchDialog(const char* expression)
{
    ++gAppStandinCalls.watchDialogs;
    gStandinWatchExpression = expression ? expression : "";
}
