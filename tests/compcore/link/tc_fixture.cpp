// Test fixture for the target requests.
#include "tests/compcore/link/tc_fixture.h"

#include "compcore/link/target_events.h"
#include "compcore/link/tc_messages.h"
#include "platform/services/shell_settings.h"
#include "platform/services/status_text.h"

#include <cstring>

// Records what the link code reports to its surroundings and gives the tests a clean state around
// each case. SetUp swaps the status text sink for a recorder, resets the shared tc globals and
// installs an event sink whose callbacks append to gTargetEvents. openTarget then opens and
// registers, and the frame count it notes lets framesSinceOpen skip the login. TearDown closes the
// link before it gives the old sink back.
std::vector<std::string> gStatusTexts;
RecordedTargetEvents gTargetEvents;

namespace {
void recordStatus(const char* text)
{
    gStatusTexts.emplace_back(text);
}

void recordStop(std::uint16_t status)
{
    ++gTargetEvents.targetStopped;
    gTargetEvents.lastStopStatus = status;
}

void recordStdio(const std::uint8_t* data, std::uint16_t length)
{
    gTargetEvents.stdioOutput.emplace_back(reinterpret_cast<const char*>(data), length);
}

void recordStack(const std::uint8_t* data, std::uint16_t length)
{
    gTargetEvents.stackData.emplace_back(data, data + length);
}
} // namespace

void recordTargetEvents()
{
    gTargetEvents = RecordedTargetEvents();
    TargetEventSink sink;
    sink.stopped = recordStop;
    sink.stdioOutput = recordStdio;
    sink.stackData = recordStack;
    sink.watchResults = [] { ++gTargetEvents.watchRefreshes; };
    sink.charRequest = [] { ++gTargetEvents.charRequests; };
    setTargetEventSink(sink);
}

void TcTest::SetUp()
{
    LinkTest::SetUp();
    gStatusTexts.clear();
    previousSink_ = setStatusTextSink(recordStatus);
    gTcState = TcState();
    gTcOpening = false;
    gStopStatus = 0;
    gSendFlags = 0;
    gTargetRegisters = TargetRegisters();
    recordTargetEvents();
    gTcTraceSettings.enabled = 0;
}

void TcTest::TearDown()
{
    // Closes while the recorder is still installed, so status texts of the close do not reach the
    // previous sink.
    tcCloseConnection();
    gTcState = TcState();
    gTcTraceSettings.enabled = 0;
    setStatusTextSink(previousSink_);
    LinkTest::TearDown();
}

void TcTest::openTarget(std::int32_t timeoutMs)
{
    tcOpenConnection(owner, boardOptions(timeoutMs), 1, secretDigestProvider);
    tcRegisterMessages();
    // Taken after the login, so this count is the index of the first frame a test causes itself.
    openFrames = board.stats().frames;
}

std::uint32_t TcTest::tcErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const xTCErr& error) {
        return error.messageNumber();
    }
    // Reached when nothing was thrown; an exception of a type other than xTCErr passes through to
    // the test.
    return 0;
}

std::vector<SimBoard::Frame> TcTest::framesSinceOpen()
{
    std::vector<SimBoard::Frame> frames;
    // Read once: frames that arrive while the loop runs are left out.
    const int count = board.stats().frames;
    for (int i = openFrames; i < count; ++i) {
        frames.push_back(board.frame(i));
    }
    return frames;
}
