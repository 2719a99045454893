// The debug kernel's message set (DBG): its subtypes, and the link
// operations that send them over the current connection: run control,
// breakpoints, watches, registers, stdio, options and the network loader's
// commands. Each returns a link error code (0 success).
#pragma once

#include <cstddef>
#include <cstdint>

enum DbgSubtype : int {
    kDbgSingleStep = 1,
    kDbgToggleBreakpoint = 2,
    kDbgClearBreakpoints = 3,
    kDbgToggleAllBreakpoints = 4,
    kDbgAtBreakpoint = 5,
    kDbgStartProgram = 6,
    kDbgRunProgram = 7,
    kDbgStopProgram = 8,
    kDbgAddWatch = 9,
    kDbgDeleteWatch = 10,
    kDbgDeleteAllWatches = 11,
    kDbgExecWatch = 12,
    kDbgExecAllWatches = 13,
    kDbgSendChar = 14,
    kDbgReset = 15,
    kDbgSetSendFlags = 16,
    kDbgRegisterData = 17,
    kDbgWatchData = 18,
    kDbgAsmData = 19,
    kDbgStackData = 20,
    kDbgStdio = 21,
    kDbgWriteRegisterData = 22,
    kDbgCharReady = 23,
    kDbgNoop = 24,
    kDbgEnabledOptions = 25,
    kDbgLoaderExtension26 = 26,
    kDbgLoaderExtension27 = 27,
    kDbgRemoteBaudRate = 53,
    kDbgPilotHeader = 54,
    kDbgLoaderCommand = 55,
    kDbgLoginComplete = 56,
    kDbgLoaderDropped = 57,
    kDbgLoaderExtension58 = 58,
    kDbgLoaderExtension59 = 59,
    kDbgPilotBody = 60,
    kDbgColdLoader = 61,
    kDbgLoginAnswer = 62,
    kDbgLoginChallenge = 63,
};

// The register record of REGDATA and WRITEREGDATA.
constexpr std::size_t kRegisterRecordSize = 27;
struct RegisterRecord {
    std::uint8_t bytes[kRegisterRecordSize];
};

// The loader command that resets the target.
constexpr std::uint8_t kLoaderResetTarget = 4;

int linkSingleStep(int bitA, int bitB);
int linkToggleBreakpoint(std::uint32_t address, std::uint8_t flags, std::uint16_t value);
int linkClearBreakpoints();
// Ends when the handler of the start's answer has run.
int linkStartProgram();
int linkRunProgram();
int linkStopProgram();
// Ends when the register handler has run.
int linkReadRegisters();
int linkWriteRegisters(RegisterRecord registers);
int linkAddWatch(std::uint32_t address, std::uint8_t size);
int linkDeleteWatch(std::uint16_t index);
int linkDeleteAllWatches();
int linkRunWatches();
// Not waited for.
int linkSendStdioChar(std::uint8_t character);
int linkSendStdioCharCount(std::uint8_t count);
int linkSetSendFlags(std::uint8_t flags);
// Without a connection: 4000, since a reset that was not sent is not done.
int linkResetTarget();
int linkPollDebug();
// Outputs are set only when the board answered all three bytes.
int linkGetEnabledOptions(std::uint8_t& optionBits, std::uint8_t& maxWatches, std::uint8_t& maxBreakpoints);
int linkSendLoaderCommand(std::uint8_t command);
int linkSetRemoteBaudRate(std::uint32_t rate);
