// STAND-INS of the image writer (see image_standins.h).
#include "compcore/image/image_standins.h"

std::vector<LogicalWrite>& recordedLogicalWrites()
{
    // Built on the first call, then shared, so requests accumulate in call order.
    static std::vector<LogicalWrite> writes;
    return writes;
}

int tcWriteLogical(ADDR24 address, uint16_t length, const uint8_t* data)
{
    // Copies the bytes, so the caller may reuse its buffer afterwards.
    recordedLogicalWrites().push_back({address, std::vector<uint8_t>(data, data + length)});
    return 0;
}
