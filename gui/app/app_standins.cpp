// STAND-INS of start-up (see app_standins.h).
#include "gui/app/app_standins.h"

#include "compcore/project/ide_settings.h"
#include "gui/app/vrxmainw.h"

AppStandinCalls gAppStandinCalls{};
std::vector<std::string> gAppStandinLog;

void showTipOfTheDay()
{
    ++gAppStandinCalls.showTipOfTheDay;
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
    gAppStandinLog.emplace_back("startPolling");
}

void stopPolling()
{
    ++gAppStandinCalls.stopPolling;
    gAppStandinLog.emplace_back("stopPolling");
}

void showStopState(bool skipChecks)
{
    ++gAppStandinCalls.showStopState;
    gAppStandinLog.emplace_back(skipChecks ? "showStopState(1)" : "showStopState(0)");
}

void showDisassembly(ADDR24 address, uint32_t flags, cTextAssembly*)
{
    ++gAppStandinCalls.showDisassembly;
    char text[48];
    std::snprintf(text, sizeof text, "showDisassembly(%x,%u)", static_cast<unsigned>(addr24Value(address)),
                  static_cast<unsigned>(flags));
    gAppStandinLog.emplace_back(text);
}

void targetlessCompile()
{
    ++gAppStandinCalls.targetlessCompiles;
}

void cMainWindow::togglePolling()
{
    gPollTarget = gPollTarget ? 0 : 1;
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
