// The target link's USB-to-serial switches.
#include "compcore/project/usb_serial_options.h"

namespace {
uint8_t gUseUsbSerialConverter = 0;
int32_t gUsbSerialDelay = 2000;
} // namespace

// Both values are stored with no range check on the delay; until the first call the converter is
// off and the delay is 2000 ms.
void tcSetUsbSerialOptions(bool useConverter, int32_t delayMilliseconds)
{
    gUseUsbSerialConverter = useConverter ? 1 : 0;
    gUsbSerialDelay = delayMilliseconds;
}

void tcGetUsbSerialOptions(uint8_t& useConverter, int32_t& delayMilliseconds)
{
    useConverter = gUseUsbSerialConverter;
    delayMilliseconds = gUsbSerialDelay;
}
