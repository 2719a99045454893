// Test fixture for the link over the run's serial pair: the IDE's end and
// the simulated board's end as COM ports, serial options for the IDE's end,
// and a trace hook that keeps every dump.
#pragma once

#include "tests/compcore/link/link_fixture.h"

#include <string>
#include <vector>

class SerialLinkTest : public LinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves the board's end of the pair from a phase: "cold", "pilot" or
    // "framed".
    void startBoardLine(const std::string& phase);
    TCOptionsType serialOptions(std::int32_t timeoutMs = kPatientMs, std::int32_t retries = 0) const;
    // The board's answer to "bootstrap WHAT" without its "ok ".
    std::string bootstrap(const std::string& what);

    int idePort = 0;
    int boardPort = 0;
};

// Every dump the link's trace hook was given, in order.
extern std::vector<std::vector<std::uint8_t>> gDumps;
void recordDump(const std::uint8_t* bytes, std::size_t count);
std::string hexOf(const std::vector<std::uint8_t>& bytes);
