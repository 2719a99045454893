// Target addresses: a 16-bit logical offset plus the xmem page that maps the
// window, with the arithmetic that moves and compares them.
#pragma once

#include <cstdint>

// A code or data address of the target. Page in bits 16-23 and offset in bits
// 0-15 of the 32-bit pattern; the fourth byte is written as 0 by every
// operation that builds an address.
struct ADDR24 {
    uint16_t offset;   // the logical address the CPU uses
    uint8_t page;      // xmem page; meaningful only for offsets in the window
    uint8_t zero;      // always written as 0
};
static_assert(sizeof(ADDR24) == 4, "ADDR24 is a 4-byte value");

// The null address (all four bytes 0): "no address".
inline constexpr ADDR24 gNullAddress = {0, 0, 0};

// The first logical offset of the xmem window ("logx" x 4096, normally 0xE000);
// 0 until the first compile pass sets it.
extern uint32_t gXmemWindowBase;

// Size of one xmem page, and the mask of the 20-bit physical space.
constexpr uint32_t kXmemPageSize = 0x1000;
constexpr uint32_t kPhysicalMask = 0xFFFFF;

ADDR24 makeAddr24(uint8_t page, uint16_t offset);
// Three bytes: offset low, offset high, page.
ADDR24 addr24FromBytes(const uint8_t* bytes);
// The same bit pattern as an ADDR24.
ADDR24 toAddr24(uint32_t value);
// The bit pattern of an ADDR24 as a 32-bit value.
uint32_t addr24Value(ADDR24 address);

// True when the offset lies at or above the xmem window base.
bool addr24InXmemWindow(ADDR24 address);

// The 20-bit physical address: the offset below the window base, else
// offset + page x 4096.
uint32_t addr24Physical(ADDR24 address);
// The address in the xmem window that names a physical address.
ADDR24 addr24FromPhysical(uint32_t physical);
// Moves an address by n bytes: root offsets wrap in 16 bits on the same page,
// window addresses move through the physical space.
ADDR24 addr24Add(ADDR24 address, int32_t n);
// Moves a code address by n bytes along code that runs under the address's
// page: code runs on past 0xF000 under the page it started on (up to the
// crossing code, which maps the next one), so the page stays while the
// offset stays in the window; outside it the move is physical, as addr24Add.
ADDR24 addr24Along(ADDR24 address, int32_t n);
// physical(a) - physical(b).
int32_t addr24Diff(ADDR24 a, ADDR24 b);
// Root addresses compare their offsets only; window addresses their low 24 bits.
bool addr24Equal(ADDR24 a, ADDR24 b);
// Ordering by physical address.
bool addr24Less(ADDR24 a, ADDR24 b);
// The offset on the page of the origin bound to the root-variables cache when
// it lies in that origin's range, else on page 0.
ADDR24 addr24InCodeOrigin(uint16_t offset);

inline bool operator==(ADDR24 a, ADDR24 b) { return addr24Equal(a, b); }
inline bool operator!=(ADDR24 a, ADDR24 b) { return !addr24Equal(a, b); }
inline bool operator<(ADDR24 a, ADDR24 b) { return addr24Less(a, b); }
