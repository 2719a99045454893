// The target-link options record: how the link reaches the board (serial or
// TCP) and its time-outs, retries and port settings.
#pragma once

#include <cstddef>
#include <cstdint>

// Kept at its stored byte size (342): the record travels by value between the
// project file, the IDE and the link, and its layout is fixed.
#pragma pack(push, 1)
class TCOptionsType {
public:
    std::int32_t serialResponseTimeout;   // ms per try on a serial link
    std::int32_t ethernetResponseTimeout; // ms per try over TCP
    std::int32_t serialPollInterval;      // ms between polls, serial
    std::int32_t ethernetPollInterval;    // ms between polls, TCP
    std::int32_t serialRetryCount;        // re-sends after the first try, serial
    std::int32_t ethernetRetryCount;      // re-sends after the first try, TCP
    std::int32_t comPort;                 // -1: none chosen
    std::int32_t biosBaud;
    std::int32_t dtrControl;              // device control block code 0..2
    std::int32_t rtsControl;              // device control block code
    std::int32_t stopBits;                // 0 one stop bit, 2 two
    std::int32_t debugTagRamOffset;
    std::int32_t maxNegotiatedBaud;
    std::int32_t disableBaudNegotiation;
    std::int32_t pilotBiosPhysicalAddress;
    std::int32_t useTcp;                  // non-zero: the link is TCP
    std::int32_t verifyDsr;
    char netAddress[16];                  // dotted IPv4 text, zero-terminated
    std::uint16_t tcpPort;
    char tcpName[256];                    // zero-terminated

    // All fields zero.
    TCOptionsType();
    // Copies the integers and the port, and the two texts up to their
    // terminating zero (the rest of each text field is zeroed).
    TCOptionsType(const TCOptionsType& other);
    TCOptionsType& operator=(const TCOptionsType& other);
    ~TCOptionsType() = default;
};
#pragma pack(pop)

static_assert(sizeof(TCOptionsType) == 342, "TCOptionsType is a 342-byte record");
static_assert(offsetof(TCOptionsType, netAddress) == 68, "texts follow the 17 integers");
static_assert(offsetof(TCOptionsType, tcpPort) == 84, "port follows the address text");
static_assert(offsetof(TCOptionsType, tcpName) == 86, "name follows the port");

// Copies a zero-terminated text into a fixed field of `size` bytes: at most
// size - 1 characters, always terminated, the rest of the field zeroed.
void copyTextField(char* destination, const char* source, std::size_t size);
