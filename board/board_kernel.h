// The board's debug kernel as a program runner: the simulator on the board's
// memory, the program's run state, its stops, its character output and
// input, and the watch runs. It decides what runs and where it stops; it
// neither locks nor sends: the target (board_target.*) does both.
#pragma once

#include "board/sim/simulator.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace board {

enum class KernelState { notStarted, running, stopped, exited, fault };

const char* kernelStateName(KernelState state);

// How a run goes on until it stops.
enum class RunMode {
    start,             // from reset to the first statement mark
    run,               // until a breakpoint, an exit, an error or a fault
    sourceStep,        // to the next statement mark reached
    sourceStepOver,    // to the next mark reached with SP at or above the start's
    instruction,       // one instruction
    instructionOver,   // until PC is the next instruction with SP back
};

// One stop: why, and where (XPC or CBR, and the logical PC).
struct KernelStop {
    std::string reason;   // start, breakpoint, step, stop, limit, exit, runtime-error, or a fault's
    std::uint8_t page = 0;
    std::uint16_t pc = 0;
};

// How a slice ended.
enum class SliceEnd {
    goOn,      // the run goes on in the next slice
    stopped,   // the program stopped (the stop sequence is due)
};

class Kernel {
public:
    static constexpr std::size_t kRegisterRecordSize = 27;
    static constexpr std::uint64_t kStartLimit = 2000000;
    static constexpr std::uint64_t kWatchLimit = 100000;
    // Program output: at most this many bytes a message, and the program
    // waits while this many are not acknowledged.
    static constexpr std::size_t kStdioMessageMax = 128;
    static constexpr std::size_t kStdioWindow = 1024;
    // A character request the IDE has not answered for this long is void.
    static constexpr std::uint32_t kRequestVoidMs = 500;

    // Tells whether an active breakpoint lies at a physical address.
    using BreakpointTest = std::function<bool(std::uint32_t physical)>;

    explicit Kernel(sim::SimMemory& memory);

    void setCpu(sim::Cpu cpu);
    sim::Cpu cpu() const { return simulator_.cpu(); }
    KernelState state() const { return state_; }
    const KernelStop& lastStop() const { return lastStop_; }
    const std::vector<KernelStop>& stops() const { return stops_; }
    std::uint16_t exitCode() const { return exitCode_; }
    std::uint64_t steps() const { return simulator_.steps() - startSteps_; }

    // The run ends: state not-started, memory kept, the output and input
    // queues empty.
    void reset();
    // The CPU is reset (registers 0, PC 0, XPC 0, IP 0) and the start run
    // begins with empty output and input queues.
    void beginStart();
    // A run or step from the current PC; in exited or fault state (and
    // before a start) nothing runs and the last stop stands again.
    bool beginRun(RunMode mode);
    // The program is stopped where it is (a STOPPROGRAM).
    void stopHere();
    // Runs up to `instructions` instructions of the current run.
    SliceEnd runSlice(std::uint64_t instructions, const BreakpointTest& active);
    // True while the program waits for an input character.
    bool waitingForInput() const { return waitingForInput_; }

    // The 27-byte register record of the stop report.
    std::vector<std::uint8_t> registerRecord() const;
    // Writes every register of the record except its byte 3.
    void writeRegisterRecord(const std::vector<std::uint8_t>& record);
    std::uint16_t stackPointer() const { return simulator_.regs().sp; }
    // Bytes from a logical address on, through the CPU's mapping.
    std::vector<std::uint8_t> readLogical(std::uint16_t logical, std::size_t count) const;

    // Runs one watch's code on a copy of the stopped registers; its 15-byte
    // result. Memory changes stay.
    std::vector<std::uint8_t> runWatch(std::uint32_t address, std::uint8_t size);

    // ---- Program output.
    // The next STDIO message when one may go now (none unacknowledged and
    // bytes queued; `whole` asks for a full message only); empty otherwise.
    std::vector<std::uint8_t> takeOutput(bool whole);
    // The IDE acknowledged a STDIO message; false when none was waiting.
    bool outputAcknowledged();
    // The message sent last went to no line, or to one that has gone: no
    // acknowledgement will come, so none is waited for.
    void outputUnanswerable();
    bool outputQueued() const { return !output_.empty(); }
    bool outputOutstanding() const { return outstanding_ != 0; }
    const std::vector<std::uint8_t>& allOutput() const { return allOutput_; }

    // ---- Program input.
    // A character the IDE sent.
    void receiveChar(std::uint8_t c);
    // True when the board should send a character request now (the
    // program waits for one and none is unanswered); marks it sent.
    bool takeInputRequest(std::uint32_t nowMs);
    // A character request went out (the answer to a CHARREADY).
    void requestSent(std::uint32_t nowMs);
    std::size_t inputQueued() const { return input_.size(); }

private:
    void installTraps();
    void clearQueues();
    sim::SimStop putChar();
    sim::SimStop getChar();
    // Ends the run with a stop.
    void stop(const std::string& reason, KernelState state);
    // What a statement mark at P does in the current run: true when the run
    // stops there (PC is P + 1 either way).
    bool atMark(std::uint16_t mark, const BreakpointTest& active);
    bool instructionIsCall(std::uint16_t pc, std::uint16_t& next) const;

    sim::Simulator simulator_;
    sim::SimMemory& memory_;
    KernelState state_ = KernelState::notStarted;
    RunMode mode_ = RunMode::run;
    std::uint16_t stepSp_ = 0;
    std::uint16_t stepNext_ = 0;
    std::uint64_t runSteps_ = 0;       // instructions of the current start run
    std::uint64_t startSteps_ = 0;     // the simulator's count at the start
    bool yielded_ = false;             // a trap ended the slice
    bool waitingForInput_ = false;
    KernelStop lastStop_;
    std::vector<KernelStop> stops_;
    std::uint16_t exitCode_ = 0;

    std::deque<std::uint8_t> output_;       // not yet sent
    std::size_t outstanding_ = 0;           // sent, not acknowledged
    std::vector<std::uint8_t> allOutput_;   // since the start
    std::deque<std::uint8_t> input_;
    bool requestOpen_ = false;
    std::uint32_t requestMs_ = 0;

    // The running watch: whether it reported, and what.
    bool watchRunning_ = false;
    bool watchReported_ = false;
    std::vector<std::uint8_t> watchResult_;
};

} // namespace board
