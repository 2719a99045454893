// Test fixture for the link over the run's serial pair.
#include "tests/compcore/link/serial/serial_fixture.h"

#include <cstdlib>
#include <sstream>

// Puts a test on a pair of serial ports, one end for the link and one for the simulated board.
// Setting up empties the shared dump list, widens the raw queue spacing and reads both port
// numbers from the environment; without them the test is skipped. The hooks, the USB options and
// the spacing belong to the whole process, so tearing down puts them back before the next test.
// The helpers have the board serve its end from a given phase and build matching options for the
// link's end.
std::vector<std::vector<std::uint8_t>> gDumps;

// Copies the bytes, so a dump stays readable after the link has reused its buffer.
void recordDump(const std::uint8_t* bytes, std::size_t count)
{
    gDumps.emplace_back(bytes, bytes + count);
}

std::string hexOf(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text.empty() ? "-" : text;
}

void SerialLinkTest::SetUp()
{
    LinkTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so the failure has to be asked
    // for here before going on.
    if (HasFatalFailure()) {
        return;
    }
    gDumps.clear();
    // The board answers a raw byte at once, but on a loaded machine "at
    // once" can outlast the product's 10 ms spacing.
    gRawQueueCheckMs = 150;
    const char* ports = std::getenv("VIREON_SERIAL_PORTS");
    if (!ports || !*ports) {
        GTEST_SKIP() << "no serial pair: start one with\n"
                        "  socat pty,raw,echo=0,link=/tmp/ide pty,raw,echo=0,link=/tmp/board &\n"
                        "  ln -s /tmp/ide $WINEPREFIX/dosdevices/com21; ln -s /tmp/board $WINEPREFIX/dosdevices/com22\n"
                        "and set VIREON_SERIAL_PORTS=\"21 22\" (./run-tests does all of this)";
    }
    std::istringstream in(ports);
    in >> idePort >> boardPort;
    // "21 22" gives ports 21 and 22. Text that is not a number, or a missing second one, leaves a
    // 0, which stops the test here.
    ASSERT_GT(idePort, 0);
    ASSERT_GT(boardPort, 0);
}

void SerialLinkTest::TearDown()
{
    linkSetTraceHooks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    linkSetUsbSerialOptions(0, 2000);
    gRawQueueCheckMs = kRawQueueCheckMs;
    LinkTest::TearDown();
}

void SerialLinkTest::startBoardLine(const std::string& phase)
{
    ASSERT_EQ(board.command("serial " + std::to_string(boardPort) + " " + phase), "ok");
}

TCOptionsType SerialLinkTest::serialOptions(std::int32_t timeoutMs, std::int32_t retries) const
{
    TCOptionsType options;
    options.useTcp = 0;
    options.comPort = idePort;
    options.biosBaud = 115200;
    options.dtrControl = 1;
    options.rtsControl = 1;
    options.stopBits = 0;
    options.serialResponseTimeout = timeoutMs;
    options.serialRetryCount = retries;
    options.verifyDsr = 0;
    // This address appears as the first four bytes of the pilot header, 00400000.
    options.pilotBiosPhysicalAddress = 0x4000;
    return options;
}

std::string SerialLinkTest::bootstrap(const std::string& what)
{
    const std::string answer = board.command("bootstrap " + what);
    // "ok framed" gives "framed". An answer without the "ok " comes back whole, so a failed
    // comparison shows what the board said.
    return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : answer;
}
