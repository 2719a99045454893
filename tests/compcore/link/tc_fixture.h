// Test fixture for the target requests against the simulated board: the
// link fixture with status texts and boxes recorded and the tc state reset.
#pragma once

#include "compcore/base/exceptions.h"
#include "compcore/link/tc_requests.h"
#include "tests/compcore/link/link_fixture.h"
#include "tests/support/box_recorder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every status text shown, in order.
extern std::vector<std::string> gStatusTexts;

// What the handlers of the target's unsolicited messages handed on, as the
// recording sink that the fixture installs sees it.
struct RecordedTargetEvents {
    int targetStopped = 0;
    std::uint16_t lastStopStatus = 0;
    std::vector<std::string> stdioOutput;
    std::vector<std::vector<std::uint8_t>> stackData;
    int watchRefreshes = 0;
    int charRequests = 0;
};
extern RecordedTargetEvents gTargetEvents;
// Empties the record and installs the recording sink.
void recordTargetEvents();

class TcTest : public LinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the link to the board through tcOpenConnection and registers
    // the slots.
    void openTarget(std::int32_t timeoutMs = kPatientMs);
    // The message number of the xTCErr the call throws; 0 when it throws
    // nothing.
    static std::uint32_t tcErrorOf(const std::function<void()>& call);
    // The frames the board received since the open (login left out).
    std::vector<SimBoard::Frame> framesSinceOpen();

    BoxRecorder boxes;
    int openFrames = 0;

private:
    void (*previousSink_)(const char*) = nullptr;
};
