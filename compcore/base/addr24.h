// Target addresses: a 16-bit logical offset plus the xmem page that maps the
// window, their physical address and their order.
#pragma once

#include <cstdint>

struct ADDR24 {
    uint16_t offset;   // the logical address the CPU uses
    uint8_t page;      // xmem page; meaningful only for offsets in the window
    uint8_t zero;      // always written as 0
};
static_assert(sizeof(ADDR24) == 4, "an ADDR24 is four bytes");

// "No address": all four bytes 0.
inline constexpr ADDR24 gNullAddress = {0, 0, 0};

// The first logical offset of the xmem window (logx x 4096, normally 0xE000).
extern uint32_t gXmemWindowBase;

// The 20-bit physical address: the offset itself below the window, else
// offset + page x 4096.
uint32_t addr24Physical(ADDR24 address);

// Orders by physical address: the same byte seen through two pages is equal.
bool addr24Less(ADDR24 a, ADDR24 b);
