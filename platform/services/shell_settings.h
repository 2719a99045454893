// Settings and state of the IDE shell that the compiler and the link read:
// the program's folders and names, the registry-backed switches of the
// compiler and the link, and the link trace switches.
#pragma once

#include <cstdint>

// Every path and name buffer of the shell holds this many bytes.
constexpr int kShellPathSize = 260;

// Set once at start-up when the first command-line argument is "/debug":
// exception texts then add the raise site and the trail.
extern uint8_t gDebugFlag;

// Message limits ("Max Errors", "Max Serious Warnings", "Max Trivial Warnings").
extern uint16_t gMaxErrors;
extern uint16_t gMaxSeriousWarnings;
extern uint16_t gMaxTrivialWarnings;
// The message-list cap the compiler options set beside them: maximum errors
// + maximum warnings + 2.
extern uint16_t gMessageListCap;

// The current target operation: 0 none, 1 opening the link, 2 sending the
// pilot BIOS, 3 compiling with the BIOS, 4 downloading, 5 program-only
// compile, 6 or 7 entering debug mode.
extern int32_t gTargetStage;
// How the loaded program runs: 0 under the debugger, 1 compiled without the
// debug restart ("Include RST 28" off), 2 loaded and running without the
// debugger.
extern int32_t gProgramRunKind;

// ---- Folders, with their trailing backslash: the program's, Windows', the
// ---- system folder and the working folder at start-up.
extern char gExeDir[kShellPathSize];
extern char gWindowsDir[kShellPathSize];
extern char gSystemDir[kShellPathSize];
extern char gStartDir[kShellPathSize];

// The settings version: "%d.%d%d%s%s" of the version and the "-c" text; one
// key level of every registry path.
extern char gSettingsVersion[64];
// The product title (message 1102, " Oxbrine" in mode 1, the version) and the
// version text " %d.%d%d%s".
extern char gProductTitle[128];
extern char gVersionText[20];

// ---- Names read from the registry.
extern char gDefaultHeader[kShellPathSize];        // "DefaultH", "default.h"
extern char gFlashTable[kShellPathSize];           // "Flash table", "Flash.ini"
extern char gFactoryProjectName[kShellPathSize];   // "FactoryProject", "factory.vrp"
extern char gDefaultProjectName[kShellPathSize];   // "DefaultProject", "default.vrp"
extern char gHelpFile[kShellPathSize];             // "HelpFile", "vrx.hlp"
extern char gAsmHelpFile[kShellPathSize];          // "HelpIRFile", "vr_asm.hlp"
extern char gDocumentUrl[kShellPathSize];          // "DefaultURL"
extern char gOperatorUrl[kShellPathSize];          // "DefaultOperatorURL"
extern char gKeywordUrl[kShellPathSize];           // "DefaultKeywordURL"
extern char gFunctionUrl[kShellPathSize];          // "DefaultFunctionURL"
extern char gDefaultBios[kShellPathSize];          // "DefaultBIOS", "PallexBios.c"
extern char gPrecompileFile[kShellPathSize];       // "Precompile", "precomp.c"
extern char gDistribution[64];                     // "Distribution": the frame caption text
// "Root Code Top", "Xmem Code Top", "Root Data Bottom", "Xmem Data Bottom".
extern char gDownloadConfiguration[4][9];

// ---- Switches of the shell.
extern uint8_t gToolBarOn;            // "ToolBarOn"
extern uint8_t gShow32BitRegs;        // "Show32BitRegs"
extern uint8_t gVerboseDisassembly;   // "VerboseDisassembly"
extern uint8_t gAssumePallexCpu;      // "Assume Pallex CPU"
extern uint16_t gSettingsMode;        // "Mode": 1 is the reduced mode
extern uint8_t gNoDelayMessage;       // "NDM": no pause after a BIOS load
extern uint8_t gEnableTcp;            // "EnableTCP"
extern uint8_t gTcpDownloadOnly;      // "TCP Download Only"
extern int32_t gPortSetting;          // "Port": -1 unless the user set one

// The main frame: shown maximised, and its rectangle (the built-in one
// until the settings name another).
constexpr int16_t kBuiltInFrameRight = 640;
constexpr int16_t kBuiltInFrameBottom = 480;
extern uint16_t gFrameZoomed;
extern int16_t gFrameLeft;
extern int16_t gFrameTop;
extern int16_t gFrameRight;
extern int16_t gFrameBottom;

// ---- Compiler switches kept in the registry.
extern uint8_t gStringLiteralOptimization;   // "String Literal Optimization"
extern uint8_t gStorageClassWarning;         // "Storage Class Warning"
extern uint8_t gZeroPadBinFile;              // "Zero Pad Bin File"
extern uint8_t gIncludeTimeStamp;            // "Include Time Stamp"
// "Function Prototype Table Size": the prototype table's entry count.
extern uint16_t gFunctionPrototypeTableSize;

// The link trace log's switches ("Enable TC Logging", "Log Verbose",
// "Log Non-packet Writes", "Log Non-packet Reads", "Log Packet Data").
struct TcTraceSettings {
    uint8_t enabled;
    uint8_t verbose;
    uint8_t nonPacketWrites;
    uint8_t nonPacketReads;
    uint8_t packetData;
};
extern TcTraceSettings gTcTraceSettings;
