// The link layer's error codes and the exception that carries one inside the
// layer; every link operation catches it and returns the code (0 success).
#pragma once

#include <cstdint>

enum LinkErrorCode : std::int32_t {
    kLinkOk = 0,
    kLinkSerialEventWaitFailed = 42,
    kLinkSerialOpenFailed = 2000,
    kLinkSerialSettingsRefused = 2001,
    kLinkSerialReadFailed = 2002,
    kLinkSerialReadCompletionFailed = 2003,
    kLinkSerialReadWaitFailed = 2004,
    kLinkSocketLibraryFailed = 3000,
    kLinkSocketLibraryVersion = 3001,
    kLinkSocketNotCreated = 3002,
    kLinkConnectFailed = 3004,
    kLinkTargetClosed = 3007,
    kLinkDiscoveryReadFailed = 3008,
    kLinkDiscoveryBindFailed = 3009,
    kLinkDiscoveryBroadcastFailed = 3010,
    kLinkDiscoveryReceiveFailed = 3011,
    kLinkNotConnected = 4000,
    kLinkFileNotOpened = 4003,
    kLinkBusyClose = 4004,
    kLinkNoWindowProc = 4096,
    kLinkNoReaderThread = 4097,
    kLinkRawOnFramed = 4098,
    kLinkUnregistered = 4099,
    kLinkTooMuchData = 4100,
    kLinkSerialWriteEvent = 4101,
    kLinkSerialWriteFailed = 4102,
    kLinkSerialWriteCompletionFailed = 4103,
    kLinkSerialWriteWaitFailed = 4104,
    kLinkNoAnswer = 4105,
    kLinkNegativeReply = 4122,
    kLinkBadFrame = 4123,
    kLinkAborted = 4124,
    kLinkQuit = 4125,
    kLinkColdLoaderNoDsr = 5000,
    kLinkColdLoaderFileMissing = 5001,
    kLinkPilotBiosFileUnusable = 6007,
    kLinkPilotBiosCheckFailed = 6008,
};

// A link failure inside the layer: one code of the table above, or a socket
// error number.
class xConnectionErr {
public:
    explicit xConnectionErr(std::int32_t code) : code_(code) {}
    std::int32_t code() const { return code_; }

private:
    std::int32_t code_;
};
