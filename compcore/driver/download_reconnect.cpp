// The restart of the BIOS after its download.
#include "compcore/driver/download_reconnect.h"

#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/pass_phrase.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/function_map.h"
#include "platform/services/millisecond_clock.h"

// Starts the downloaded BIOS and brings the debug link back at the rate it will use. The rate
// travels through the stored target options: reconnectAfterDownload writes it there, and
// reopenTargetLink reads the options afresh, so the write must come before the reopening.
int32_t gBiosStarted = 0;

namespace {

constexpr int32_t kSettlePauseMs = 55;
constexpr int32_t kBiosStartPauseMs = 250;
constexpr uint8_t kStartInFlash = 2;
constexpr uint8_t kStartInRam = 1;
constexpr int32_t kSlowClockUnits = 12;
constexpr int32_t kSlowClockBaud = 57600;
constexpr int kFramedMode = 1;

void setDebugBaudInOptions(int32_t baud)
{
    // Reads the whole record first so that only the baud rate changes.
    TCOptionsType options;
    getTargetOptions(options);
    options.biosBaud = baud;
    setTargetOptions(options);
}

} // namespace

int32_t debugBaudRate()
{
    const int32_t bios = getLoaderBaudRates().bios;
    // At 11 units a BIOS rate of 115200 becomes 57600 and 38400 stays; at 12 units 115200 stays
    // too.
    return gBoardClockUnits < kSlowClockUnits && bios > kSlowClockBaud ? kSlowClockBaud : bios;
}

void reopenTargetLink()
{
    TCOptionsType options;
    tcOpenConnection(gLinkOwner, getTargetOptions(options), kFramedMode, passPhraseDigest);
    tcRegisterMessages();
    tcInstallTraceHooks();
}

void reconnectAfterDownload()
{
    pauseWithMessages(kSettlePauseMs);
    if (!gCompileToFile) {
        // Variant 2 starts in flash just as 0 does; other values start in RAM.
        tcStartBios(gCompileInRam == 0 || gCompileInRam == 2 ? kStartInFlash : kStartInRam);
        pauseWithMessages(kBiosStartPauseMs);
        const int32_t baud = debugBaudRate();
        setDebugBaudInOptions(baud);
        const bool tcp = targetLinkUsesTcp();
        if (tcp)
            tcSetRemoteBaudRate(static_cast<uint32_t>(baud));
        if (gStageFlashWrites) {
            reopenTargetLink();
            if (tcp)
                tcSetRemoteBaudRate(static_cast<uint32_t>(baud));
        }
        reopenTargetLink();
    }
    // Set for a compile to a file as well, although no BIOS was started there.
    gBiosStarted = 1;
    locateExitFunction();
}
