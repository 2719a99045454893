// The board's debug kernel as a program runner. Choices are listed in
// README.md beside this file.
#include "board/board_kernel.h"

#include "board/sim/sim_traps.h"

#include <algorithm>

namespace board {

namespace {

// Logical addresses from here up are reached through the page register, so runWatch sets the page
// only for these.
constexpr std::uint16_t kWindowBase = 0xE000;
constexpr std::size_t kWatchResultSize = 15;
// PC has already moved past the trap when its handler runs. Taking this off again makes the
// program repeat the trap.
constexpr std::uint8_t kTrapLength = 3;

struct StateName {
    KernelState state;
    const char* name;
};

constexpr StateName kStateNames[] = {
    {KernelState::notStarted, "not-started"}, {KernelState::running, "running"},
    {KernelState::stopped, "stopped"},        {KernelState::exited, "exited"},
    {KernelState::fault, "fault"},
};

// The caller must have sized `bytes` to hold at + width. Value 0x1234 with width 2 stores 34 12.
void putLe(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The first opcode bytes that call: a plain call, and the calls that only
// one of the CPUs has (the maker's long call; the Z180's conditional calls).
// The restarts are apart, since the one at 0x28 is a statement mark.
struct CallForm {
    std::uint8_t opcode;
    std::uint8_t length;
    bool kx5;
    bool z180;
};

// 0xCF is a 4-byte call on one CPU and a one-byte restart on the other, so it stands here with
// z180 false and again among the Z180's restarts.
constexpr CallForm kCallForms[] = {
    {0xCD, 3, true, true},   // call nn
    {0xCF, 4, true, false},  // lcall nn,pp (on the Z180: rst 08h)
    {0xC4, 3, false, true}, {0xCC, 3, false, true}, {0xD4, 3, false, true}, {0xDC, 3, false, true},
    {0xE4, 3, false, true}, {0xEC, 3, false, true}, {0xF4, 3, false, true}, {0xFC, 3, false, true},
};

// The restarts each CPU has (rst 28h left out).
constexpr std::uint8_t kKx5Restarts[] = {0xD7, 0xDF, 0xE7, 0xFF};
constexpr std::uint8_t kZ180Restarts[] = {0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xF7, 0xFF};

} // namespace

const char* kernelStateName(KernelState state)
{
    for (const StateName& entry : kStateNames) {
        if (entry.state == state) {
            return entry.name;
        }
    }
    return "unknown";
}

// Keeps a reference to the memory, which must outlive the kernel.
Kernel::Kernel(sim::SimMemory& memory) : simulator_(sim::Cpu::Kx5), memory_(memory)
{
    simulator_.attachMemory(memory_);
    installTraps();
}

void Kernel::setCpu(sim::Cpu cpu)
{
    // The new simulator has neither the memory nor the trap handlers of the old one, so both are
    // put in again before anything runs. The queues and recorded stops are left alone; beginStart
    // clears them.
    simulator_ = sim::Simulator(cpu);
    simulator_.attachMemory(memory_);
    installTraps();
    state_ = KernelState::notStarted;
    startSteps_ = 0;
}

void Kernel::installTraps()
{
    // Statement marks stop the run; the kernel decides whether it goes on.
    simulator_.setStopOnRst28(true);
    // The handlers capture `this`, so the Kernel has to stay at one address for as long as the
    // simulator can call them.
    simulator_.setTrapHandler(sim::kTrapPutChar, [this](sim::Simulator&) { return putChar(); });
    simulator_.setTrapHandler(sim::kTrapGetChar, [this](sim::Simulator&) { return getChar(); });
    simulator_.setTrapHandler(sim::kTrapCharsWaiting, [this](sim::Simulator& s) {
        // HL holds 16 bits, so a longer queue is reported as 0xFFFF.
        s.regs().main.setHl(static_cast<std::uint16_t>(std::min<std::size_t>(input_.size(), 0xFFFF)));
        return sim::SimStop{};
    });
    simulator_.setTrapHandler(sim::kTrapWatchResult, [this](sim::Simulator& s) {
        // Outside runWatch a report has no one to take it, and the program just goes on.
        if (!watchRunning_) {
            return sim::SimStop{};
        }
        // Under the return address: size, type code, declarator, value.
        const std::uint16_t sp = s.regs().sp;
        // The return address is at SP and SP + 1, so the size is at 2, the type code at 3, the
        // declarator at 4 to 7 and the value from 8.
        const auto at = [&](int offset) { return s.peek8(static_cast<std::uint16_t>(sp + offset)); };
        watchResult_.assign(kWatchResultSize, 0);
        watchResult_[1] = at(3);
        for (int i = 0; i < 4; ++i) {
            watchResult_[2 + i] = at(4 + i);
        }
        // The value has only bytes 6 to 9 of the result, as the watch address starts at 10. A
        // shorter value leaves zeros behind it.
        const int size = std::min<int>(at(2), 4);
        for (int i = 0; i < size; ++i) {
            watchResult_[6 + i] = at(8 + i);
        }
        watchReported_ = true;
        return sim::SimStop{};
    });
}

// A trap that cannot go on yet puts PC back on itself and ends the slice; a
// step-limit stop with this flag set is that, not a limit.
namespace {
sim::SimStop yieldSlice()
{
    return sim::SimStop{sim::StopReason::StepLimit, 0, 0};
}
} // namespace

sim::SimStop Kernel::putChar()
{
    sim::Registers& r = simulator_.regs();
    // Queued and unacknowledged bytes count together: 896 queued with 128 outstanding reach 1024.
    // The character is not taken then, and the same trap tries again in the next slice.
    if (output_.size() + outstanding_ >= kStdioWindow) {
        r.pc = static_cast<std::uint16_t>(r.pc - kTrapLength);
        yielded_ = true;
        return yieldSlice();
    }
    const std::uint8_t c = simulator_.peek8(static_cast<std::uint16_t>(r.sp + 2));
    output_.push_back(c);
    allOutput_.push_back(c);
    // Tested for equality, so the slice ends once as the queue reaches a full message and not
    // again for each character after it. PC stays past the trap because this character has been
    // taken.
    if (output_.size() == kStdioMessageMax) {
        // A whole message: the slice ends so that it goes out.
        yielded_ = true;
        return yieldSlice();
    }
    return sim::SimStop{};
}

// Returns the next character in HL. With no input the trap is repeated slice after slice, and
// waitingForInput_ lets takeInputRequest ask for a character meanwhile.
sim::SimStop Kernel::getChar()
{
    sim::Registers& r = simulator_.regs();
    if (input_.empty()) {
        r.pc = static_cast<std::uint16_t>(r.pc - kTrapLength);
        waitingForInput_ = true;
        yielded_ = true;
        return yieldSlice();
    }
    r.main.setHl(input_.front());
    input_.pop_front();
    waitingForInput_ = false;
    return sim::SimStop{};
}

// allOutput_ is not touched, so what the program wrote can still be read after reset(); only
// beginStart empties it.
void Kernel::clearQueues()
{
    output_.clear();
    outstanding_ = 0;
    input_.clear();
    requestOpen_ = false;
    waitingForInput_ = false;
}

void Kernel::reset()
{
    state_ = KernelState::notStarted;
    clearQueues();
}

void Kernel::beginStart()
{
    simulator_.regs() = sim::Registers{};
    state_ = KernelState::running;
    mode_ = RunMode::start;
    runSteps_ = 0;
    // The simulator's own count runs on from one start to the next, so steps() subtracts this
    // value.
    startSteps_ = simulator_.steps();
    stops_.clear();
    allOutput_.clear();
    exitCode_ = 0;
    clearQueues();
}

bool Kernel::beginRun(RunMode mode)
{
    if (state_ != KernelState::running && state_ != KernelState::stopped) {
        return false;
    }
    state_ = KernelState::running;
    mode_ = mode;
    // Both step-over modes compare SP with this value, so it is taken before the first instruction
    // runs.
    stepSp_ = simulator_.regs().sp;
    // Only a call has a place to come back to. For anything else, such as a jump, PC might never
    // reach the following instruction, so it becomes a single step. stepNext_ is set only when the
    // answer is true.
    if (mode_ == RunMode::instructionOver && !instructionIsCall(simulator_.regs().pc, stepNext_)) {
        mode_ = RunMode::instruction;
    }
    return true;
}

void Kernel::stopHere()
{
    // A stop request that comes after the program has already stopped adds no second entry to
    // stops_.
    if (state_ == KernelState::running) {
        stop("stop", KernelState::stopped);
    }
}

// Records PC as it stands, so callers must set it to the place to be reported first, as atMark and
// runSlice do.
void Kernel::stop(const std::string& reason, KernelState state)
{
    state_ = state;
    const sim::Registers& r = simulator_.regs();
    lastStop_ = {reason, simulator_.cpu() == sim::Cpu::Z180 ? r.cbr : r.xpc, r.pc};
    stops_.push_back(lastStop_);
}

// Writes `next` only when it returns true. At 0x4000, opcode 0xCF gives 0x4004 on the Kx5 and
// 0x4001 on the Z180. A conditional call counts whether taken or not, since when not taken PC
// reaches `next` at once with SP unchanged.
bool Kernel::instructionIsCall(std::uint16_t pc, std::uint16_t& next) const
{
    const std::uint8_t opcode = simulator_.peek8(pc);
    const bool z180 = simulator_.cpu() == sim::Cpu::Z180;
    for (const CallForm& form : kCallForms) {
        if (form.opcode == opcode && (z180 ? form.z180 : form.kx5)) {
            next = static_cast<std::uint16_t>(pc + form.length);
            return true;
        }
    }
    const std::uint8_t* first = z180 ? std::begin(kZ180Restarts) : std::begin(kKx5Restarts);
    const std::uint8_t* last = z180 ? std::end(kZ180Restarts) : std::end(kKx5Restarts);
    if (std::find(first, last, opcode) != last) {
        next = static_cast<std::uint16_t>(pc + 1);
        return true;
    }
    return false;
}

bool Kernel::atMark(std::uint16_t mark, const BreakpointTest& active)
{
    sim::Registers& r = simulator_.regs();
    // Done in every mode, so that a later run goes on behind the mark instead of stopping at it
    // again.
    r.pc = static_cast<std::uint16_t>(mark + 1);
    if (mode_ == RunMode::start) {
        stop("start", KernelState::stopped);
        return true;
    }
    // Tested by physical address, because one logical address can stand for different memory as
    // the page changes. It comes before the step test, so a step that ends on a breakpoint is
    // reported as "breakpoint".
    if (active(simulator_.physical(mark))) {
        stop("breakpoint", KernelState::stopped);
        return true;
    }
    // The stack grows down, so marks inside a called function have a lower SP and are passed.
    // Started at SP 0xD000, a mark at 0xCFF0 is skipped, while one at 0xD002, back in the caller,
    // stops.
    if (mode_ == RunMode::sourceStep || (mode_ == RunMode::sourceStepOver && r.sp >= stepSp_)) {
        stop("step", KernelState::stopped);
        return true;
    }
    return false;
}

SliceEnd Kernel::runSlice(std::uint64_t instructions, const BreakpointTest& active)
{
    if (state_ != KernelState::running) {
        return SliceEnd::stopped;
    }
    sim::Registers& r = simulator_.regs();
    for (std::uint64_t n = 0; n < instructions; ++n) {
        // runSteps_ carries over from slice to slice, so the limit holds for the whole start run
        // however it is cut up. The other modes have no limit.
        if (mode_ == RunMode::start && runSteps_ >= kStartLimit) {
            stop("limit", KernelState::stopped);
            return SliceEnd::stopped;
        }
        ++runSteps_;
        yielded_ = false;
        // This local hides the member function of the same name, hence this->stop below.
        const sim::SimStop stop = simulator_.step();
        switch (stop.reason) {
        case sim::StopReason::None:
            break;
        case sim::StopReason::Rst28:
            if (atMark(stop.pc, active)) {
                return SliceEnd::stopped;
            }
            break;
        case sim::StopReason::StepLimit:
            // Returning here skips the step test at the end of the loop. PC is back on a trap that
            // still waits, so an instruction step over it is not done yet.
            if (yielded_) {
                return SliceEnd::goOn;
            }
            break;
        case sim::StopReason::Exit:
            r.pc = stop.pc;
            exitCode_ = static_cast<std::uint16_t>(stop.value);
            this->stop("exit", KernelState::exited);
            return SliceEnd::stopped;
        case sim::StopReason::RuntimeError:
            r.pc = stop.pc;
            // Left as stopped, not fault, so beginRun accepts a further run; after an exit or a
            // fault it refuses.
            this->stop("runtime-error", KernelState::stopped);
            return SliceEnd::stopped;
        default:
            r.pc = stop.pc;
            this->stop(sim::stopReasonName(stop.reason), KernelState::fault);
            return SliceEnd::stopped;
        }
        if (mode_ == RunMode::instruction ||
            (mode_ == RunMode::instructionOver && r.pc == stepNext_ && r.sp == stepSp_)) {
            this->stop("step", KernelState::stopped);
            return SliceEnd::stopped;
        }
    }
    return SliceEnd::goOn;
}

// Offsets are fixed and shared with writeRegisterRecord, so both must change together. The
// alternate set comes before the main one, byte 3 stays 0, and PC sits at the odd offset 25.
std::vector<std::uint8_t> Kernel::registerRecord() const
{
    const sim::Registers& r = simulator_.regs();
    const bool z180 = simulator_.cpu() == sim::Cpu::Z180;
    std::vector<std::uint8_t> record(kRegisterRecordSize, 0);
    putLe(record, 0, r.sp, 2);
    record[2] = z180 ? r.cbr : r.xpc;
    putLe(record, 4, r.alt.af(), 2);
    putLe(record, 6, r.alt.bc(), 2);
    putLe(record, 8, r.alt.de(), 2);
    putLe(record, 10, r.alt.hl(), 2);
    putLe(record, 12, r.main.af(), 2);
    putLe(record, 14, r.main.bc(), 2);
    putLe(record, 16, r.main.de(), 2);
    putLe(record, 18, r.main.hl(), 2);
    putLe(record, 20, r.ix, 2);
    putLe(record, 22, r.iy, 2);
    record[24] = z180 ? 0 : r.ip;
    putLe(record, 25, r.pc, 2);
    return record;
}

// The record must hold all kRegisterRecordSize bytes, as the offsets are read without a check.
void Kernel::writeRegisterRecord(const std::vector<std::uint8_t>& record)
{
    sim::Registers& r = simulator_.regs();
    const bool z180 = simulator_.cpu() == sim::Cpu::Z180;
    r.sp = le16(record, 0);
    (z180 ? r.cbr : r.xpc) = record[2];
    r.alt.setAf(le16(record, 4));
    r.alt.setBc(le16(record, 6));
    r.alt.setDe(le16(record, 8));
    r.alt.setHl(le16(record, 10));
    r.main.setAf(le16(record, 12));
    r.main.setBc(le16(record, 14));
    r.main.setDe(le16(record, 16));
    r.main.setHl(le16(record, 18));
    r.ix = le16(record, 20);
    r.iy = le16(record, 22);
    // registerRecord puts 0 in this byte for a Z180, so it is not written back there.
    if (!z180) {
        r.ip = record[24];
    }
    r.pc = le16(record, 25);
}

std::vector<std::uint8_t> Kernel::readLogical(std::uint16_t logical, std::size_t count) const
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // The address wraps at 64 KB: 4 bytes from 0xFFFE come from FFFE, FFFF, 0000 and 0001.
        bytes.push_back(simulator_.peek8(static_cast<std::uint16_t>(logical + i)));
    }
    return bytes;
}

std::vector<std::uint8_t> Kernel::runWatch(std::uint32_t address, std::uint8_t size)
{
    const sim::Registers saved = simulator_.regs();
    // Watch code may use the character input trap, which changes this flag; the stopped program's
    // own state is put back at the end.
    const bool savedWaiting = waitingForInput_;
    sim::Registers& r = simulator_.regs();
    const std::uint16_t offset = static_cast<std::uint16_t>(address);
    if (offset >= kWindowBase) {
        (simulator_.cpu() == sim::Cpu::Z180 ? r.cbr : r.xpc) = static_cast<std::uint8_t>(address >> 16);
    }
    // A plain call: the return address is the watch code's own offset, so
    // the code is back when PC is there again with SP where it was.
    const std::uint16_t entrySp = r.sp;
    simulator_.push16(offset);
    r.pc = offset;
    watchRunning_ = true;
    watchReported_ = false;
    // 2 means the watch did not finish, 1 that it returned without reporting, 0 that it returned
    // with a result.
    std::uint8_t status = 2;
    for (std::uint64_t n = 0; n < kWatchLimit; ++n) {
        const sim::SimStop stop = simulator_.step();
        if (stop.reason == sim::StopReason::Rst28) {
            r.pc = static_cast<std::uint16_t>(stop.pc + 1);   // marks are passed over
        } else if (stop.reason != sim::StopReason::None) {
            // A trap that ends the slice lands here too, so a watch that waits for input finishes
            // with status 2 instead of using up the limit.
            break;
        }
        // A jump back to the first instruction also brings PC here, but the return address is then
        // still on the stack and SP is below entrySp.
        if (r.pc == offset && r.sp == entrySp) {
            status = watchReported_ ? 0 : 1;
            break;
        }
    }
    watchRunning_ = false;
    simulator_.regs() = saved;
    waitingForInput_ = savedWaiting;

    std::vector<std::uint8_t> result(kWatchResultSize, 0);
    // A report is used only if the code also returned. Address and size are filled in either way,
    // so a failed result still tells which watch it belongs to.
    if (status == 0) {
        result = watchResult_;
    }
    result[0] = status;
    putLe(result, 10, address, 4);
    result[14] = size;
    return result;
}

// One message is under way at a time. 300 queued bytes leave as 128, 128 and 44, each after the
// one before is acknowledged, and the last only when `whole` is false.
std::vector<std::uint8_t> Kernel::takeOutput(bool whole)
{
    if (outstanding_ != 0 || output_.empty() || (whole && output_.size() < kStdioMessageMax)) {
        return {};
    }
    const std::size_t count = std::min(output_.size(), kStdioMessageMax);
    std::vector<std::uint8_t> message(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(count));
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(count));
    outstanding_ = count;
    return message;
}

bool Kernel::outputAcknowledged()
{
    if (outstanding_ == 0) {
        return false;
    }
    outstanding_ = 0;
    return true;
}

void Kernel::outputUnanswerable()
{
    outstanding_ = 0;
}

void Kernel::receiveChar(std::uint8_t c)
{
    input_.push_back(c);
    // The request is answered, so another may follow. Until the program's trap runs again and
    // takes the character, the non-empty queue keeps takeInputRequest from asking for more.
    requestOpen_ = false;
}

void Kernel::requestSent(std::uint32_t nowMs)
{
    requestOpen_ = true;
    requestMs_ = nowMs;
}

bool Kernel::takeInputRequest(std::uint32_t nowMs)
{
    // The unsigned difference stays right when the millisecond count wraps: a request at
    // 0xFFFFFF9C seen at 0x64 is 200 ms old and still open. From 500 ms on it no longer blocks a
    // new one.
    if (!waitingForInput_ || !input_.empty() || (requestOpen_ && nowMs - requestMs_ < kRequestVoidMs)) {
        return false;
    }
    requestSent(nowMs);
    return true;
}

} // namespace board
