// The board as a target: its memory, identification, baud rates, flash
// requests, and the debug kernel (breakpoints, watches, send flags, the
// program run by board_kernel.* on its own thread). It answers the loader's
// and the debug kernel's requests on the line they came from, and sends the
// kernel's own messages (stops, program output, character requests) on the
// line of the last frame.
#pragma once

#include "board/board_codec.h"
#include "board/board_kernel.h"
#include "board/board_link.h"
#include "board/board_memory.h"

#include <condition_variable>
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

    // Takes a frame that arrived on a line: writes the frames that answer
    // it (possibly none) to the line in one write. False when the target
    // does not take the frame, so that the plain answer applies.
    bool take(const Frame& frame, const LineWriter& write, Form form);
    // The line the kernel's own messages go to, until another frame
    // arrives on another line; a TCP line leaves when its connection ends.
    // The program goes on without a line, and nothing it sends waits for
    // one: what it sends meanwhile is lost.
    void attachLine(const LineWriter& write, Form form);
    void detachLine(Form form);
    // The board is reset into its loader (a cold load begins): the program
    // stops before anything is written.
    void enterLoader();
    // A cold load or a pilot image arrived: the program stops, and until the
    // next STARTBIOS the loader's reads and writes reach the staged flash.
    void beginStaging();
    // Runs one "target ..." command (the words after "target") and returns
    // its answer line.
    std::string command(std::istream& in);

    // The INFOPROBE answer as configured.
    Bytes infoProbe() const;
    std::uint16_t cpuWord() const;

private:
    // The frames that answer `frame`, in order (mutex_ held).
    bool answer(const Frame& frame, std::vector<Outgoing>& out);
    bool answerSys(int subtype, const Bytes& data, std::vector<Outgoing>& out);
    bool answerDbg(int subtype, const Bytes& data, std::vector<Outgoing>& out);
    // The program stops where it is, as on a reset: the kernel not started,
    // its output and input queues empty, no stop sequence due (mutex_ held).
    void haltProgram();
    // A run or step begins, or the last stop stands again.
    void beginRun(RunMode mode, std::vector<Outgoing>& out);
    // The start run: from reset to the first statement mark, slice after
    // slice without a pause (lineMutex_ held, mutex_ per slice).
    void runStart(std::vector<Outgoing>& out);
    // What is due now: program output, a character request, and the stop
    // sequence once the output before it has gone (mutex_ held).
    void pump(std::vector<Outgoing>& out, bool sliceEnd);
    // What the kernel sends after a stop, as the send flags ask, then ATBP.
    void stopSequence(std::vector<Outgoing>& out);
    // One 15-byte result per watch, each watch run on the program.
    Bytes watchData();
    bool breakpointActive(std::uint32_t physical) const;
    // The run thread: slices of the running program, 1 ms apart.
    void runLoop();
    bool runThreadBusy() const;
    void startRunThread();
    // Sends frames on the current line, one frame a write (lineMutex_ held).
    void sendOnLine(const std::vector<Outgoing>& out);
    // Applies the planned holds to frames about to leave: a frame is dropped,
    // kept back for a later frame the target takes, or sent later by a timer
    // thread (mutex_ held).
    void applyHolds(std::vector<Outgoing>& out);
    // The frames kept back for a frame of this kind, to go out before its
    // answer (mutex_ held).
    void releaseHeldFor(const Frame& frame, std::vector<Outgoing>& out);
    // Sends one frame on the line after a pause, from a thread of its own.
    void sendLater(Outgoing frame, int delayMs);
    std::uint32_t stagedAddress(std::uint32_t physical) const;

    // The line lock is taken before the state lock, by the frame handler
    // and the run thread alike, so that the frames of both leave in the
    // order the state changed.
    std::mutex lineMutex_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::once_flag runThreadStarted_;
    LineWriter line_;
    Form lineForm_ = Form::tcp;
    BoardMemory memory_;
    Kernel kernel_;
    bool startDue_ = false;    // a STARTPROGRAM waits for its start run
    bool stopDue_ = false;     // the stop sequence waits for the output before it
    bool staging_ = false;     // reads and writes reach the staged flash
    std::string idBlockKind_ = "good";   // good, badcrc, badmarker
    std::set<std::uint32_t> bauds_;
    std::uint32_t baud_ = 0;
    int biosMode_ = 0;                   // STARTBIOS value; 0 before one
    bool eraseSeen_ = false;
    std::uint32_t eraseValue_ = 0;
    Bytes flashParameters_;
    Bytes enabledOptions_{0x07, 0x08, 0x10};
    std::uint8_t sendFlags_ = 0;
    std::size_t breakpointMax_ = 16;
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
    // A planned hold of a frame the target sends: the n-th next frame of
    // (type, subtype) (the subtype as sent, answer bits included) is
    // dropped, sent `delayMs` later, or kept back until the target takes a
    // frame of (untilType, untilSubtype) and sent just before its answer.
    enum class HoldKind { drop, delay, until };
    struct Hold {
        int type;
        int subtype;
        int countdown;
        HoldKind kind;
        int delayMs;
        int untilType;
        int untilSubtype;
    };
    std::vector<Hold> holds_;
    struct Held {
        Outgoing frame;
        int untilType;
        int untilSubtype;
    };
    std::vector<Held> held_;
};

} // namespace board
