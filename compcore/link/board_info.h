// Board identification: the INFOPROBE answer and the board's identification
// block as packed little-endian records, the read over the current
// connection, the block check and its CRC-16 (XMODEM form).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct IdBlock {
    std::int16_t tableVersion;
    std::int16_t productID;
    std::int16_t vendorID;
    std::uint8_t timestamp[7];   // t0 t1 (year) t2 t3 t4 t5 t6
    std::int32_t flashID;
    std::int16_t flashType;
    std::int16_t flashSize;
    std::int16_t sectorSize;
    std::int16_t numSectors;
    std::int16_t flashSpeed;
    std::int32_t flash2ID;
    std::int16_t flash2Type;
    std::int16_t flash2Size;
    std::int16_t sector2Size;
    std::int16_t num2Sectors;
    std::int16_t flash2Speed;
    std::int32_t ramID;
    std::int16_t ramSize;        // units of 4096 bytes
    std::int16_t ramSpeed;
    std::int16_t cpuID;
    std::int32_t crystalFreq;    // Hz
    std::uint8_t macAddr[6];
    char serialNumber[24];
    char productName[30];
    std::uint8_t reserved;
    std::int32_t idBlockSize;
    std::uint16_t userBlockSize;
    std::uint16_t userBlockLoc;
    std::uint16_t idBlockCRC;
    std::uint8_t marker[6];      // 55 AA 55 AA 55 AA
};

struct InfoProbeReply {
    std::uint16_t headerValue;   // handed to the caller, not interpreted
    std::uint8_t ramUnits;       // 32 KB units
    std::uint8_t clockUnits;     // 614 400 Hz units
    std::uint16_t cpuId;
    std::uint8_t unused[2];
    IdBlock idBlock;
};
#pragma pack(pop)

static_assert(sizeof(IdBlock) == 132, "IdBlock is a 132-byte record");
static_assert(offsetof(IdBlock, productID) == 2 && offsetof(IdBlock, timestamp) == 6 &&
                  offsetof(IdBlock, flashID) == 13 && offsetof(IdBlock, flashSize) == 19 &&
                  offsetof(IdBlock, flash2ID) == 27 && offsetof(IdBlock, ramID) == 41 &&
                  offsetof(IdBlock, cpuID) == 49 && offsetof(IdBlock, crystalFreq) == 51 &&
                  offsetof(IdBlock, macAddr) == 55 && offsetof(IdBlock, serialNumber) == 61 &&
                  offsetof(IdBlock, productName) == 85 && offsetof(IdBlock, reserved) == 115 &&
                  offsetof(IdBlock, idBlockSize) == 116 && offsetof(IdBlock, userBlockSize) == 120 &&
                  offsetof(IdBlock, userBlockLoc) == 122 && offsetof(IdBlock, idBlockCRC) == 124 &&
                  offsetof(IdBlock, marker) == 126,
              "IdBlock field offsets");
static_assert(sizeof(InfoProbeReply) == 140, "InfoProbeReply is a 140-byte record");
static_assert(offsetof(InfoProbeReply, ramUnits) == 2 && offsetof(InfoProbeReply, clockUnits) == 3 &&
                  offsetof(InfoProbeReply, cpuId) == 4 && offsetof(InfoProbeReply, idBlock) == 8,
              "InfoProbeReply field offsets");

// CRC-16, XMODEM form: polynomial 0x1021, initial value 0 (or `seed` to
// continue), most significant bit first, no reflection, no final XOR.
std::uint16_t crc16Xmodem(const std::uint8_t* bytes, std::size_t count, std::uint16_t seed = 0);

// Asks the board who it is. The outputs are set only on success.
int linkReadBoardInfo(IdBlock& block, std::int16_t& productID, std::uint8_t& ramUnits, std::uint16_t& headerValue,
                      std::uint16_t& cpuId, std::uint8_t& clockUnits);
// True when the block's marker and CRC are right. Does not touch the link.
bool linkCheckIdBlock(IdBlock block);
