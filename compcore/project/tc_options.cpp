// The target-link options record.
#include "compcore/project/tc_options.h"

#include <cstring>

// Gives the link options record its zeroed start and its copying. Both construction and assignment
// end in the same field-by-field copy, and the two texts go through copyTextField, which stops at
// the terminator and zeroes the tail. Bytes behind a text's end therefore never travel from one
// record to another.
void copyTextField(char* destination, const char* source, std::size_t size)
{
    std::size_t length = 0;
    // The extra 1 keeps room for the terminator: a 16-byte field takes at most 15 characters.
    while (length + 1 < size && source[length] != '\0') {
        ++length;
    }
    // memmove: a record may be copied onto itself.
    std::memmove(destination, source, length);
    std::memset(destination + length, 0, size - length);
}

TCOptionsType::TCOptionsType()
{
    // Clearing raw bytes works because the record holds only integers and character arrays; a
    // member with its own constructor would break this.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

TCOptionsType::TCOptionsType(const TCOptionsType& other) : TCOptionsType()
{
    *this = other;
}

TCOptionsType& TCOptionsType::operator=(const TCOptionsType& other)
{
    if (this == &other) {
        return *this;
    }
    serialResponseTimeout = other.serialResponseTimeout;
    ethernetResponseTimeout = other.ethernetResponseTimeout;
    serialPollInterval = other.serialPollInterval;
    ethernetPollInterval = other.ethernetPollInterval;
    serialRetryCount = other.serialRetryCount;
    ethernetRetryCount = other.ethernetRetryCount;
    comPort = other.comPort;
    biosBaud = other.biosBaud;
    dtrControl = other.dtrControl;
    rtsControl = other.rtsControl;
    stopBits = other.stopBits;
    debugTagRamOffset = other.debugTagRamOffset;
    maxNegotiatedBaud = other.maxNegotiatedBaud;
    disableBaudNegotiation = other.disableBaudNegotiation;
    pilotBiosPhysicalAddress = other.pilotBiosPhysicalAddress;
    useTcp = other.useTcp;
    verifyDsr = other.verifyDsr;
    copyTextField(netAddress, other.netAddress, sizeof(netAddress));
    tcpPort = other.tcpPort;
    copyTextField(tcpName, other.tcpName, sizeof(tcpName));
    return *this;
}
