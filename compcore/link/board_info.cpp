// Board identification.
#include "compcore/link/board_info.h"

#include "compcore/link/link_call.h"
#include "compcore/link/loader_requests.h"

#include <cstring>

namespace {
constexpr std::uint8_t kMarker[6] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
constexpr std::size_t kReservedOffset = offsetof(IdBlock, reserved);
} // namespace

std::uint16_t crc16Xmodem(const std::uint8_t* bytes, std::size_t count, std::uint16_t seed)
{
    std::uint16_t crc = seed;
    for (std::size_t i = 0; i < count; ++i) {
        // The byte enters at the high end, and each of the 8 shifts brings its next bit to the
        // top. From crc 0, byte 0x01 gives 0x0100, reaches 0x8000 after seven shifts, and the
        // eighth yields 0x1021.
        crc = static_cast<std::uint16_t>(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

int linkReadBoardInfo(IdBlock& block, std::int16_t& productID, std::uint8_t& ramUnits, std::uint16_t& headerValue,
                      std::uint16_t& cpuId, std::uint8_t& clockUnits)
{
    return runLinkOperation([&](TConnection& connection) {
        InfoProbeReply reply;
        std::memset(&reply, 0, sizeof reply);
        // Nothing is sent along (length 0); the buffer only receives, and at most sizeof reply
        // bytes are copied into it.
        connection.request(kLinkSys, kSysInfoProbe, reinterpret_cast<std::uint8_t*>(&reply), 0, sizeof reply);
        requireReplyLength(connection, kLinkSys, kSysInfoProbe, sizeof reply);
        // A failed request throws before this point, leaving the caller's values as they were.
        block = reply.idBlock;
        productID = reply.idBlock.productID;
        ramUnits = reply.ramUnits;
        headerValue = reply.headerValue;
        cpuId = reply.cpuId;
        clockUnits = reply.clockUnits;
    });
}

bool linkCheckIdBlock(IdBlock block)
{
    if (std::memcmp(block.marker, kMarker, sizeof kMarker) != 0) {
        return false;
    }
    const std::uint16_t stored = block.idBlockCRC;
    // The sum covers the CRC field itself, counted as zero; block is a by-value copy, so the
    // caller's stays intact.
    block.idBlockCRC = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
    // The reserved byte is left out of the sum.
    std::uint16_t crc = crc16Xmodem(bytes, kReservedOffset);
    // Continues from the first part's result: bytes 0 to 114, then the 16 bytes from 116 to 131,
    // marker included.
    crc = crc16Xmodem(bytes + kReservedOffset + 1, sizeof block - kReservedOffset - 1, crc);
    return crc == stored;
}
