// STAND-INS of start-up (see app_standins.h).
#include "gui/app/app_standins.h"

#include "compcore/driver/compile_entry.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/project/ide_settings.h"
#include "gui/app/vrxmainw.h"
#include "platform/services/busy_lines.h"

#include <cstdio>

AppStandinCalls gAppStandinCalls{};
std::vector<std::string> gAppStandinLog;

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

int16_t cMainWindow::runCompile()
{
    constexpr uint32_t kCompilingText = 730;
    char line[512];
    formatNumberedText(line, sizeof line, kCompilingText, gCompileFileName);
    addBusyLine(line);
    const int status = compileProgram();
    gCompileToFile = 0;
    return (status & 2) ? 0 : 1;
}

void cMainWindow::showDebugMode(int mode)
{
    setDebugMode(mode);
}

void cMainWindow::refreshDebugMode()
{
    ++gAppStandinCalls.debugModeRefreshes;
    showDebugMode();
}

bool gStandinPolling = false;

bool cMainWindow::isPolling() const
{
    return gStandinPolling;
}

void putStdioText(const uint8_t* bytes, uint16_t count)
{
    gAppStandinCalls.stdioText.append(reinterpret_cast<const char*>(bytes), count);
}

std::string gStandinStdioInput;

int nextStdioInputChar(uint8_t& character)
{
    if (gStandinStdioInput.empty())
        return 0;
    character = static_cast<uint8_t>(gStandinStdioInput.front());
    gStandinStdioInput.erase(0, 1);
    return 1;
}

void resetStdioSession()
{
    ++gAppStandinCalls.stdioResets;
}
