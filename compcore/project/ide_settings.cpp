// The IDE-side settings that the project file fills and writes back.
#include "compcore/project/ide_settings.h"

uint8_t gStdioAutoOpen = 1;
uint8_t gStdioLog = 0;
uint8_t gStdioAppend = 0;
char gStdioLogName[kSettingPathSize] = "VR.OUT";

uint8_t gIncludeRst28 = 0;
uint8_t gIncludeBios = 0;
uint8_t gPollTarget = 0;

char gBiosFileName[kSettingPathSize] = "";
char gLibFileName[kSettingPathSize] = "";
char gColdLoaderFileName[kSettingPathSize] = "";
char gPilotBiosFileName[kSettingPathSize] = "";

char gLibDirFile[kSettingPathSize] = "";
char gDefaultLibDirName[kSettingPathSize] = "Lib.dir";
