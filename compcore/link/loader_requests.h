// The loader's message set (SYS): its subtypes, the memory header of READ and
// WRITE, and the link operations that send them over the current connection:
// polls, chunked memory reads and writes, the pipelined write of a file
// range, the debug tag, baud rate, flash parameters, flash erase and the
// BIOS start. Each returns a link error code (0 success).
#pragma once

#include "compcore/base/addr24.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum SysSubtype : int {
    kSysNak = 0,
    kSysNoop = 1,
    kSysRead = 2,
    kSysWrite = 3,
    kSysInfoProbe = 4,
    kSysStartBios = 5,
    kSysSetBaudRate = 6,
    kSysSetOptions = 7,
    kSysRelocate = 8,
    kSysEraseFlash = 9,
    kSysFlashData = 10,
    kSysTargetText = 63,
};

// Address modes of the memory header.
enum MemoryMode : std::uint8_t {
    kMemoryPhysical = 0,   // 20-bit physical address
    kMemoryWindow = 1,     // offset 0xE000 and above, with a page
    kMemoryRoot = 3,       // offset below 0xE000
};

constexpr std::size_t kMemoryHeaderSize = 7;
constexpr std::size_t kMemoryChunk = 128;
// A READ reply: 6 bytes the link does not interpret, then the bytes read.
constexpr std::size_t kReadReplySkip = 6;
// The link's view of the extended-memory window: offsets from 0xE000 on, in
// 4 KB pages, physical = page x 0x1000 + offset.
constexpr std::uint16_t kWindowStart = 0xE000;

// Fills a 7-byte memory header.
void putPhysicalHeader(std::uint8_t* header, std::uint16_t count, std::uint32_t physical);
void putLogicalHeader(std::uint8_t* header, std::uint16_t count, std::uint8_t page, std::uint16_t offset);

int linkPollSys();
int linkReadPhysical(std::uint32_t physical, std::uint16_t count, std::uint8_t* out);
int linkReadLogical(std::uint8_t page, std::uint16_t offset, std::uint16_t count, std::uint8_t* out);
int linkWritePhysical(std::uint32_t physical, std::uint16_t count, const std::uint8_t* bytes);
int linkWriteLogical(std::uint8_t page, std::uint16_t offset, std::uint16_t count, const std::uint8_t* bytes);

// Decides per packet (its offset, the filter argument) whether it is sent.
using PacketFilter = bool (*)(std::uint32_t offset, std::uint16_t argument);
using ProgressSink = std::function<void(const std::string& text)>;
// Sends the file's bytes from `fileOffset` on as WRITE packets of up to 128
// bytes to base + offset, base + offset + 128, ... without waiting for each
// answer; then collects the acknowledgements, failing when none comes for
// one time-out of the connection, and at once when the board closes the link.
int linkWriteFilePackets(const char* path, std::uint32_t offset, std::uint32_t base, std::uint32_t count,
                         PacketFilter filter, std::uint16_t filterArgument, std::uint32_t fileOffset,
                         const ProgressSink& progress);

// The debug tag sits at the top of physical memory, `tagOffset` below 0xFFFFF.
int linkGetDebugTag(std::uint16_t tagOffset, std::uint8_t* out);
int linkSetDebugTag(std::uint16_t tag, std::uint16_t tagOffset);
int linkSetBaudRate(std::uint32_t rate);
// 1: start the BIOS in RAM; 2: in flash. Not waited for.
int linkStartBios(std::uint8_t where);
int linkEraseFlash(std::uint32_t value);
int linkSendFlashParameters(std::uint16_t flashSize, std::uint16_t sectorSize, std::uint16_t sectors,
                            std::uint16_t writeMode);
