// STAND-INS of start-up (see app_standins.h).
#include "gui/app/app_standins.h"

#include <cstdio>

AppStandinCalls gAppStandinCalls{};
std::vector<std::string> gAppStandinLog;

std::string gStandinWatchExpression;
uint32_t gDumpPhysicalAddress = 0;

void cTextWatch::watchDialog(const char* expression)
{
    ++gAppStandinCalls.watchDialogs;
    gStandinWatchExpression = expression ? expression : "";
}

void cTextWatch::refresh()
{
    ++gAppStandinCalls.watchRefreshes;
}

void showRegisters(cTextRegister&, const TargetRegisters&)
{
    ++gAppStandinCalls.registerShows;
    gAppStandinLog.emplace_back("showRegisters");
}

void showStackWords(cTextStack&, const TargetRegisters&, const uint8_t*, uint16_t)
{
    ++gAppStandinCalls.stackShows;
}

void showDisassembly(ADDR24 address, uint32_t flags, cTextAssembly*)
{
    ++gAppStandinCalls.disassemblyShows;
    gAppStandinCalls.disassemblyAddress = address;
    gAppStandinCalls.disassemblyFlags = flags;
    char text[48];
    std::snprintf(text, sizeof text, "showDisassembly(%x,%u)", static_cast<unsigned>(addr24Value(address)),
                  static_cast<unsigned>(flags));
    gAppStandinLog.emplace_back(text);
}

void showMemoryDump(uint32_t, cTextDump*, bool, FILE*)
{
    ++gAppStandinCalls.dumpShows;
}

void showStackFromMemory(cTextStack&, const TargetRegisters&, uint16_t words)
{
    ++gAppStandinCalls.stackFromMemoryShows;
    gAppStandinCalls.stackFromMemoryWords = words;
}

void runDisassembleAtDialog(TWindow*)
{
    ++gAppStandinCalls.disassembleAtDialogs;
}

void runDumpDialog(TWindow*)
{
    ++gAppStandinCalls.dumpDialogs;
}

void cTextWatch::clear()
{
    ++gAppStandinCalls.watchClears;
}

void cTextWatch::runWatches()
{
    ++gAppStandinCalls.watchRuns;
}
