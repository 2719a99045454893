// A corpus program's header (the results it must leave, the messages its
// compile lists, the sizes its filler may take) and the comparison of a
// finished simulator run with the results.
#pragma once

#include "board/sim/simulator.h"

#include <cstdint>
#include <string>
#include <vector>

// One expected value of the result area.
struct ExpectedResult {
    std::string type;
    std::string text;
    uint16_t offset;
    std::vector<uint8_t> bytes;
};

struct CorpusHeader {
    std::vector<ExpectedResult> results;
    std::vector<std::string> messages;
    std::vector<std::string> allWarnings;   // listed only where every warning is shown
    std::string pendingZ180;   // why the Z180 cannot run it yet ("" when it can)
    std::string pendingIde;    // why it cannot run with the IDE's settings yet
    int fillerFirst = 0;       // the filler sizes the sweep tries (0: none)
    int fillerLast = 0;
    std::string fault;         // a malformed header line
};

// The "result:", "message:", "all warnings:", "pending: z180", "pending:
// defaults" and "filler:" lines of the
// program's first comment.
CorpusHeader readCorpusHeader(const std::string& source);

// The source with the body of its function "filler" (the bytes of its
// assembly block) replaced by n bytes of 0 ("nop"); empty when the source
// has no such function.
std::string withFiller(const std::string& source, int n);

// The run's stop and result area against the header: empty when they agree,
// else what differs.
std::string resultDifferences(const sim::Simulator& simulator, const sim::SimStop& stop,
                              const CorpusHeader& header);
