// The board as a small target: its memory, identification, baud rates,
// flash requests, and the debug kernel's tables (breakpoints, watches,
// registers, send flags, program input). It decides the answers to the
// loader's and the debug kernel's requests; the transport sends them.
#pragma once

#include "tests/board/board_codec.h"
#include "tests/board/board_memory.h"

#include <istream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace board {

// A frame the board sends.
struct Outgoing {
    int type = 0;
    int subtype = 0;
    Bytes data;
};

class Target {
public:
    Target();

    // The frames that answer `frame`, in order (possibly none). False when
    // the target does not take the frame, so that the plain answer applies.
    bool answer(const Frame& frame, std::vector<Outgoing>& out);
    // Runs one "target ..." command (the words after "target") and returns
    // its answer line.
    std::string command(std::istream& in);

    // The INFOPROBE answer as configured.
    Bytes infoProbe() const;

private:
    bool answerSys(int subtype, const Bytes& data, std::vector<Outgoing>& out);
    bool answerDbg(int subtype, const Bytes& data, std::vector<Outgoing>& out);
    // What the kernel sends after a stop, as the send flags ask, then ATBP.
    void stopSequence(std::vector<Outgoing>& out) const;
    // One 15-byte result per watch.
    Bytes watchData() const;

    mutable std::mutex mutex_;
    BoardMemory memory_;
    std::string idBlockKind_ = "good";   // good, badcrc, badmarker
    std::set<std::uint32_t> bauds_;
    std::uint32_t baud_ = 0;
    int biosMode_ = 0;                   // STARTBIOS value; 0 before one
    bool eraseSeen_ = false;
    std::uint32_t eraseValue_ = 0;
    Bytes flashParameters_;
    Bytes enabledOptions_{0x07, 0x08, 0x10};
    std::uint8_t sendFlags_ = 0;
    Bytes registers_;
    std::size_t breakpointMax_ = 10;
    struct Breakpoint {
        std::uint32_t physical;
        std::uint8_t flags;
        std::uint16_t value;
    };
    std::vector<Breakpoint> breakpoints_;
    struct Watch {
        std::uint32_t address;
        std::uint8_t size;
    };
    std::vector<Watch> watches_;
    Bytes stdin_;
    int charsWanted_ = 0;              // characters announced, not yet asked for
    std::vector<Bytes> stdioQueue_;    // STDIO messages sent one per acknowledgement
    // A planned fault: the n-th next frame of (type, subtype) is answered
    // with a bare NAK or not at all.
    struct Fault {
        int type;
        int subtype;
        int countdown;
        bool nak;
    };
    std::vector<Fault> faults_;
};

} // namespace board
