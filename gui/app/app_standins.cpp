// STAND-INS of start-up (see app_standins.h).
#include "gui/app/app_standins.h"

AppStandinCalls gAppStandinCalls{};
std::FILE* gImageFile = nullptr;

void rebuildRecentFilesMenu()
{
    ++gAppStandinCalls.rebuildRecentFilesMenu;
}

void openFileInEditor(const char*)
{
    ++gAppStandinCalls.openFileInEditor;
}

void showTipOfTheDay()
{
    ++gAppStandinCalls.showTipOfTheDay;
}
