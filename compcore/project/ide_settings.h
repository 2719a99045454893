// The IDE-side settings that the project file fills and writes back: the
// stdio window's switches, the include and poll flags, and the file names of
// the BIOS, the library directory and the two loaders.
#pragma once

#include <cstdint>

constexpr int kSettingPathSize = 260;

// The stdio window: open automatically, log target output, append to the log,
// the log file name.
extern uint8_t gStdioAutoOpen;   // 1 at start
extern uint8_t gStdioLog;        // 0 at start
extern uint8_t gStdioAppend;     // 0 at start
extern char gStdioLogName[kSettingPathSize];   // "VR.OUT" at start

extern uint8_t gIncludeRst28;
extern uint8_t gIncludeBios;
extern uint8_t gPollTarget;

extern char gBiosFileName[kSettingPathSize];
extern char gLibFileName[kSettingPathSize];
extern char gColdLoaderFileName[kSettingPathSize];
extern char gPilotBiosFileName[kSettingPathSize];

// The library directory file in use, and the setting that names the default
// one ("DefaultLibDir", "Lib.dir" unless set).
extern char gLibDirFile[kSettingPathSize];
extern char gDefaultLibDirName[kSettingPathSize];
