// STAND-INS of start-up (see app_standins.h).
#include "gui/app/app_standins.h"

#include <cstdio>

// Records calls as counts and output as text in one shared record, while typed input is taken from
// the front of a string.
AppStandinCalls gAppStandinCalls{};

void cTextMessage::clear()
{
    ++gAppStandinCalls.messageClears;
}

void cTextMessage::reload()
{
    ++gAppStandinCalls.messageReloads;
}

void putStdioText(const uint8_t* bytes, uint16_t count)
{
    gAppStandinCalls.stdioText.append(reinterpret_cast<const char*>(bytes), count);
}

std::string gStandinStdioInput;

int nextStdioInputChar(uint8_t& character)
{
    // With no input left, the caller's character is not touched.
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
