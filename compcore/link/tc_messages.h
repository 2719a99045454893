// The messages the target sends on its own or as the late answer of a
// request: the slot table registered after every open, their handlers, and
// the register image of the stopped target with its 27-byte record.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/link/kernel_requests.h"

#include <cstdint>

// The registers of the stopped target; PC is page << 16 | offset.
struct TargetRegisters {
    std::uint16_t af = 0, bc = 0, de = 0, hl = 0, sp = 0;
    ADDR24 pc = {0, 0, 0};
    std::uint16_t ix = 0, iy = 0, afAlt = 0, bcAlt = 0, deAlt = 0, hlAlt = 0;
};
extern TargetRegisters gTargetRegisters;

// Offsets of the register record of REGDATA and WRITEREGDATA.
enum RegisterRecordOffset : std::size_t {
    kRecordSp = 0,
    kRecordXpc = 2,
    kRecordAfAlt = 4,
    kRecordBcAlt = 6,
    kRecordDeAlt = 8,
    kRecordHlAlt = 10,
    kRecordAf = 12,
    kRecordBc = 14,
    kRecordDe = 16,
    kRecordHl = 18,
    kRecordIx = 20,
    kRecordIy = 22,
    kRecordIp = 24,
    kRecordPc = 25,
};
TargetRegisters registersOfRecord(const std::uint8_t* record);
RegisterRecord registerRecordOf(const TargetRegisters& registers, std::uint8_t interruptPriority);

// Registers every request slot on the current connection, in order.
void tcRegisterMessages();

// The handlers (data, length, user data).
void onSystemNak(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onTargetText(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onLinkDropped(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onProgramStarted(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onRegisterData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onAsmData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onStackData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onWatchData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onStdioData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onStopReport(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
void onStdioCharRequest(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
