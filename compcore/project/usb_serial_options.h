// The target link's USB-to-serial switches: whether the cold-loader and
// pilot-BIOS sends keep the normal priority, and the delay after a reopen.
#pragma once

#include <cstdint>

void tcSetUsbSerialOptions(bool useConverter, int32_t delayMilliseconds);
void tcGetUsbSerialOptions(uint8_t& useConverter, int32_t& delayMilliseconds);
