// STAND-INS of the image writer for what later issues build. Everything here
// goes away once those exist.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <vector>

// The target requests (SYS WRITE at a logical address). Stand-in: records
// each request.
int tcWriteLogical(ADDR24 address, uint16_t length, const uint8_t* data);

struct LogicalWrite {
    ADDR24 address;
    std::vector<uint8_t> bytes;
};
// The requests the stand-in received (tests).
std::vector<LogicalWrite>& recordedLogicalWrites();
