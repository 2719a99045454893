// Built-in values of the shell settings read by the compiler and the link.
#include "platform/services/shell_settings.h"

// Defines the shell's settings as writable globals, each with the value it holds until other code
// assigns it; nothing here reads or checks them.
uint8_t gDebugFlag = 0;
uint16_t gMaxErrors = 10;
uint16_t gMaxSeriousWarnings = 5;
uint16_t gMaxTrivialWarnings = 5;
// Agrees with the three limits above: 10 + 5 + 5 + 2 = 22. It is not computed from them, so
// changing a limit means setting this again.
uint16_t gMessageListCap = 22;
int32_t gTargetStage = 0;
int32_t gProgramRunKind = 0;

char gExeDir[kShellPathSize] = "";
char gWindowsDir[kShellPathSize] = "";
char gSystemDir[kShellPathSize] = "";
char gStartDir[kShellPathSize] = "";
char gSettingsVersion[64] = "";
char gProductTitle[128] = "";
char gVersionText[20] = "";

// The array size leaves room for 259 characters and the closing zero, a bound that code writing a
// new name has to keep.
char gDefaultHeader[kShellPathSize] = "default.h";
char gFlashTable[kShellPathSize] = "Flash.ini";
char gFactoryProjectName[kShellPathSize] = "factory.vrp";
char gDefaultProjectName[kShellPathSize] = "default.vrp";
char gHelpFile[kShellPathSize] = "vrx.hlp";
char gAsmHelpFile[kShellPathSize] = "vr_asm.hlp";
char gDocumentUrl[kShellPathSize] = "";
char gOperatorUrl[kShellPathSize] = "";
char gKeywordUrl[kShellPathSize] = "";
char gFunctionUrl[kShellPathSize] = "";
char gDefaultBios[kShellPathSize] = "PallexBios.c";
char gPrecompileFile[kShellPathSize] = "precomp.c";
char gDistribution[64] = "";
// Four texts of at most eight characters and a zero, all empty at first.
char gDownloadConfiguration[4][9] = {};

uint8_t gToolBarOn = 1;
uint8_t gShow32BitRegs = 1;
uint8_t gVerboseDisassembly = 1;
uint8_t gAssumePallexCpu = 1;
uint16_t gSettingsMode = 0;
uint8_t gNoDelayMessage = 0;
uint8_t gEnableTcp = 1;
uint8_t gTcpDownloadOnly = 0;
int32_t gPortSetting = -1;

uint16_t gFrameZoomed = 1;
int16_t gFrameLeft = 0;
int16_t gFrameTop = 0;
int16_t gFrameRight = kBuiltInFrameRight;
int16_t gFrameBottom = kBuiltInFrameBottom;

uint8_t gStringLiteralOptimization = 1;
uint8_t gStorageClassWarning = 0;
uint8_t gZeroPadBinFile = 1;
uint8_t gIncludeTimeStamp = 1;
uint16_t gFunctionPrototypeTableSize = 8192;

// The values follow the member order, so reordering the structure would silently reassign them:
// logging and non-packet writes off; verbose, non-packet reads and packet data on.
TcTraceSettings gTcTraceSettings{0, 1, 0, 1, 1};
