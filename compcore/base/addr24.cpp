// Target addresses: construction, physical mapping, moves and comparisons.
#include "compcore/base/addr24.h"

// Maps paged logical addresses to the 20-bit physical space and back, with gXmemWindowBase as the
// dividing line for mappings, moves and comparisons. Order and distance go through addr24Physical,
// but equality compares the logical form, so two page and offset pairs that name one physical byte
// are neither equal nor less. While the base is still 0, every offset counts as inside the window.
uint32_t gXmemWindowBase = 0;

ADDR24 makeAddr24(uint8_t page, uint16_t offset)
{
    return ADDR24{offset, page, 0};
}

ADDR24 addr24FromBytes(const uint8_t* bytes)
{
    return makeAddr24(bytes[2], static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

ADDR24 toAddr24(uint32_t value)
{
    return ADDR24{static_cast<uint16_t>(value & 0xFFFF), static_cast<uint8_t>((value >> 16) & 0xFF),
                  static_cast<uint8_t>(value >> 24)};
}

uint32_t addr24Value(ADDR24 address)
{
    return static_cast<uint32_t>(address.offset) | (static_cast<uint32_t>(address.page) << 16) |
           (static_cast<uint32_t>(address.zero) << 24);
}

bool addr24InXmemWindow(ADDR24 address)
{
    return address.offset >= gXmemWindowBase;
}

uint32_t addr24Physical(ADDR24 address)
{
    if (!addr24InXmemWindow(address))
        return address.offset & kPhysicalMask;
    return (address.offset + address.page * kXmemPageSize) & kPhysicalMask;
}

// The window's page for a physical address is its 4 KB block less "logx",
// which is the window base's own block number.
ADDR24 addr24FromPhysical(uint32_t physical)
{
    const uint32_t logx = gXmemWindowBase / kXmemPageSize;
    // With base 0xE000 logx is 14, so physical 0x12345 gives page 0x12 - 14 = 4 and offset 0xE345.
    // A block below logx wraps to a high page, which the physical mask folds back.
    const auto page = static_cast<uint8_t>(((physical >> 12) - logx) & 0xFF);
    const auto offset = static_cast<uint16_t>((gXmemWindowBase + (physical & 0xFFF)) & 0xFFFF);
    return makeAddr24(page, offset);
}

ADDR24 addr24Add(ADDR24 address, int32_t n)
{
    if (!addr24InXmemWindow(address)) {
        address.offset = static_cast<uint16_t>(address.offset + n);
        return address;
    }
    return addr24FromPhysical(static_cast<uint32_t>(addr24Physical(address) + n) & kPhysicalMask);
}

ADDR24 addr24Along(ADDR24 address, int32_t n)
{
    const int32_t offset = static_cast<int32_t>(address.offset) + n;
    // Page 4 offset 0xEFFF plus 1 stays on page 4 at 0xF000, where addr24Add would answer page 5
    // offset 0xE000.
    if (!addr24InXmemWindow(address) || offset < static_cast<int32_t>(gXmemWindowBase) || offset > 0xFFFF)
        return addr24Add(address, n);
    address.offset = static_cast<uint16_t>(offset);
    return address;
}

int32_t addr24Diff(ADDR24 a, ADDR24 b)
{
    return static_cast<int32_t>(addr24Physical(a)) - static_cast<int32_t>(addr24Physical(b));
}

bool addr24Equal(ADDR24 a, ADDR24 b)
{
    // Testing a alone is enough, since equal offsets lie on the same side of the base.
    if (!addr24InXmemWindow(a))
        return a.offset == b.offset;
    return (addr24Value(a) & 0xFFFFFF) == (addr24Value(b) & 0xFFFFFF);
}

bool addr24Less(ADDR24 a, ADDR24 b)
{
    return addr24Physical(a) < addr24Physical(b);
}
