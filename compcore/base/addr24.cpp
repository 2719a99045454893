// Target addresses: physical address and order.
#include "compcore/base/addr24.h"

uint32_t gXmemWindowBase = 0xE000;

uint32_t addr24Physical(ADDR24 address)
{
    uint32_t physical = address.offset;
    if (address.offset >= gXmemWindowBase)
        physical += static_cast<uint32_t>(address.page) * 4096u;
    return physical & 0xFFFFFu;
}

bool addr24Less(ADDR24 a, ADDR24 b)
{
    return addr24Physical(a) < addr24Physical(b);
}
