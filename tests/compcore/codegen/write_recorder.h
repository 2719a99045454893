// Test support: a link connection that takes the place of the board for the
// emit tests. It answers every request at once and keeps each SYS WRITE as
// the logical address and bytes it carried.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <vector>

struct LogicalWrite {
    ADDR24 address;
    std::vector<uint8_t> bytes;
};
// The writes since the last clear.
std::vector<LogicalWrite>& recordedLogicalWrites();

// Makes the recorder the current connection (until removeWriteRecorder).
void installWriteRecorder();
void removeWriteRecorder();
