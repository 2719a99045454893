// Simulator: mapping, I/O, traps and the run loop around the Executor.
#include "board/sim/simulator.h"

#include "board/sim/sim_executor.h"
#include "board/sim/sim_traps.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace sim {

namespace {

// Runs a simulated CPU: it translates logical addresses to the physical memory, routes port
// accesses, dispatches host traps and repeats single steps until something stops them. Each step
// builds an Executor for one instruction, which works on the shared registers and comes back here
// for ports and traps; a SimStop whose reason is None lets the loop go on. call pushes a sentinel
// return address and runs until PC and SP show that the routine has come back. The peek, poke,
// push and pop helpers translate through the current mapping, so the mapping registers must be set
// before they are used.
struct ReasonName {
    StopReason reason;
    const char* name;
};

constexpr ReasonName kReasonNames[] = {
    {StopReason::None, "none"},
    {StopReason::Exit, "exit"},
    {StopReason::Halt, "halt"},
    {StopReason::Breakpoint, "breakpoint"},
    {StopReason::Rst28, "rst28"},
    {StopReason::StepLimit, "step-limit"},
    {StopReason::Returned, "returned"},
    {StopReason::IllegalOpcode, "illegal-opcode"},
    {StopReason::UnknownTrap, "unknown-trap"},
    {StopReason::ReadOnlyWrite, "read-only-write"},
    {StopReason::Unsupported, "unsupported"},
    {StopReason::RuntimeError, "runtime-error"},
};

// The Z180's MMU registers among its internal ports.
constexpr uint16_t kPortCbr = 0x38;
constexpr uint16_t kPortBbr = 0x39;
constexpr uint16_t kPortCbar = 0x3A;
constexpr uint16_t kZ180InternalPorts = 0x40;

} // namespace

// A reason missing from the table comes out as "unknown", so a new StopReason needs an entry there
// too.
const char* stopReasonName(StopReason reason)
{
    for (const ReasonName& entry : kReasonNames)
        if (entry.reason == reason)
            return entry.name;
    return "unknown";
}

// The table has 256 slots, one for each value of the trap number byte, so indexing with a uint8_t
// stays in range. It has to exist before installArithmeticTraps fills it.
Simulator::Simulator(Cpu cpu) : cpu_(cpu), traps_(256)
{
    traps_[kTrapExit] = [](Simulator& s) {
        // The pc of 0 is a placeholder; runTrap puts in the address of the trap instruction.
        return SimStop{StopReason::Exit, 0, s.peek16(static_cast<uint16_t>(s.regs().sp + 2))};
    };
    traps_[kTrapRuntimeError] = [](Simulator& s) {
        return SimStop{StopReason::RuntimeError, 0, s.regs().hl()};
    };
    installArithmeticTraps(*this);
}

void Simulator::setDataSegment(uint16_t boundary, uint8_t page)
{
    dataBoundary_ = boundary;
    dataPage_ = page;
}

uint32_t Simulator::physical(uint16_t logical) const
{
    if (cpu_ == Cpu::Z180) {
        // CBAR holds two 4 KB page numbers: the high nibble starts common area 1, the low nibble
        // the bank area. With CBAR = D4, CBR = 10 and BBR = 20, E123 maps to 1E123, 5000 to 25000,
        // and 3000 stays as it is. The common area is tested first, so it wins where the two
        // overlap.
        const unsigned page = logical >> 12;
        const unsigned commonStart = regs_.cbar >> 4;
        const unsigned bankStart = regs_.cbar & 0x0F;
        if (page >= commonStart)
            return (logical + (uint32_t(regs_.cbr) << 12)) & SimMemory::kMask;
        if (page >= bankStart)
            return (logical + (uint32_t(regs_.bbr) << 12)) & SimMemory::kMask;
        return logical;
    }
    // The window goes before the data segment, which would otherwise claim the window's addresses
    // too. The page is added to the whole logical address, not to an offset in the window: E000
    // with XPC = 72 gives 80000. A data boundary of 0 means no data segment.
    if (logical >= windowBase_)
        return (logical + (uint32_t(regs_.xpc) << 12)) & SimMemory::kMask;
    if (dataBoundary_ != 0 && logical >= dataBoundary_)
        return (logical + (uint32_t(dataPage_) << 12)) & SimMemory::kMask;
    return logical;
}

uint8_t Simulator::peek8(uint16_t logical) const
{
    return memory().read(physical(logical));
}

uint16_t Simulator::peek16(uint16_t logical) const
{
    // Each byte is translated on its own, so a word across a segment boundary is read from the
    // right two places. The address wraps in 16 bits: the high byte of a word at FFFF comes from
    // 0000.
    return static_cast<uint16_t>(peek8(static_cast<uint16_t>(logical + 1)) << 8 | peek8(logical));
}

void Simulator::poke8(uint16_t logical, uint8_t value)
{
    const uint8_t byte[] = {value};
    // load ignores read-only marks, so the host can patch ROM through this; poke16 and push16
    // inherit that.
    memory().load(physical(logical), byte, 1);
}

void Simulator::poke16(uint16_t logical, uint16_t value)
{
    poke8(logical, static_cast<uint8_t>(value));
    poke8(static_cast<uint16_t>(logical + 1), static_cast<uint8_t>(value >> 8));
}

void Simulator::push16(uint16_t value)
{
    regs_.sp = static_cast<uint16_t>(regs_.sp - 2);
    poke16(regs_.sp, value);
}

uint16_t Simulator::pop16()
{
    const uint16_t value = peek16(regs_.sp);
    regs_.sp = static_cast<uint16_t>(regs_.sp + 2);
    return value;
}

bool Simulator::loadBin(const std::string& path, uint32_t physical)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // The whole file is read before the memory is changed, so a failed read leaves the memory as
    // it was.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return false;
    memory().load(physical, bytes);
    return true;
}

void Simulator::setIoHook(IoSpace space, IoHook hook)
{
    hooks_[static_cast<size_t>(space)] = std::move(hook);
}

uint8_t Simulator::ioRead(IoSpace space, uint16_t address)
{
    const IoHook& hook = hooks_[static_cast<size_t>(space)];
    // A space without a read hook answers FF. The access is logged either way, after the hook has
    // supplied the value.
    const uint8_t value = hook.read ? hook.read(address) : 0xFF;
    ioLog_.push_back({space, address, value, false});
    return value;
}

void Simulator::ioWrite(IoSpace space, uint16_t address, uint8_t value)
{
    ioLog_.push_back({space, address, value, true});
    const IoHook& hook = hooks_[static_cast<size_t>(space)];
    if (hook.write)
        hook.write(address, value);
}

uint8_t Simulator::readPort(uint16_t address)
{
    // The whole 16-bit address is compared, so a non-zero high byte makes a port external whatever
    // its low byte is.
    if (address >= kZ180InternalPorts)
        return ioRead(IoSpace::External, address);
    uint8_t* mmu = address == kPortCbr ? &regs_.cbr : address == kPortBbr ? &regs_.bbr
                 : address == kPortCbar ? &regs_.cbar : nullptr;
    if (!mmu)
        return ioRead(IoSpace::Internal, address);
    // The MMU registers are answered from regs_ and bypass the hooks, but they still appear in the
    // I/O log.
    ioLog_.push_back({IoSpace::Internal, address, *mmu, false});
    return *mmu;
}

void Simulator::writePort(uint16_t address, uint8_t value)
{
    if (address >= kZ180InternalPorts) {
        ioWrite(IoSpace::External, address, value);
        return;
    }
    uint8_t* mmu = address == kPortCbr ? &regs_.cbr : address == kPortBbr ? &regs_.bbr
                 : address == kPortCbar ? &regs_.cbar : nullptr;
    if (!mmu) {
        ioWrite(IoSpace::Internal, address, value);
        return;
    }
    // The new value takes effect with the next translation in physical, since nothing about the
    // mapping is cached.
    ioLog_.push_back({IoSpace::Internal, address, value, true});
    *mmu = value;
}

void Simulator::setTrapHandler(uint8_t number, TrapHandler handler)
{
    traps_[number] = std::move(handler);
}

SimStop Simulator::runTrap(uint8_t number, uint16_t start)
{
    if (!traps_[number]) {
        // PC goes back to the trap instruction, so a caller can install a handler and resume
        // there. After a handled trap PC stays where the executor or the handler left it, although
        // stop.pc names the start.
        regs_.pc = start;
        return {StopReason::UnknownTrap, start, number};
    }
    SimStop stop = traps_[number](*this);
    stop.pc = start;
    return stop;
}

SimStop Simulator::step()
{
    const uint16_t start = regs_.pc;
    // A new Executor for each instruction means that prefix state such as altd or an index
    // register can't carry over to the next one.
    Executor executor(*this);
    const SimStop stop = executor.execute();
    ++steps_;
    lastLength_ = executor.fetched().size();
    if (trace_) {
        const Registers& r = regs_;
        char line[160];
        int length = std::snprintf(line, sizeof line, "%04X:", start);
        for (uint8_t byte : executor.fetched())
            length += std::snprintf(line + length, sizeof line - length, " %02X", byte);
        // The address takes 5 characters and each byte 3, so up to five instruction bytes fit in
        // 20 columns and the registers line up. They are shown as they are after the instruction.
        while (length < 20)
            line[length++] = ' ';
        std::snprintf(line + length, sizeof line - length,
                      " AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X PC=%04X", r.af(),
                      r.bc(), r.de(), r.hl(), r.ix, r.iy, r.sp, r.pc);
        trace_(line);
    }
    return stop;
}

SimStop Simulator::run(uint64_t maxSteps)
{
    for (uint64_t n = 0; n < maxSteps; ++n) {
        // The first step skips the breakpoint test; otherwise a run resumed at a breakpoint would
        // stop again without moving.
        if (n > 0 && breakpoints_.count(regs_.pc))
            return {StopReason::Breakpoint, regs_.pc, regs_.pc};
        const SimStop stop = step();
        if (stop.reason != StopReason::None)
            return stop;
    }
    return {StopReason::StepLimit, regs_.pc, static_cast<uint32_t>(maxSteps)};
}

SimStop Simulator::call(uint16_t address)
{
    // SP is noted before the sentinel goes on the stack, because that is its value after the
    // routine's ret. Arguments pushed earlier must still be there: a routine that removes them
    // itself ends at another SP and is not seen as returned.
    const uint16_t entrySp = regs_.sp;
    push16(sentinel_);
    regs_.pc = address;
    return runToSentinel(entrySp);
}

SimStop Simulator::call(uint16_t address, uint8_t page)
{
    if (cpu_ == Cpu::Z180) {
        // CBR changes before the sentinel is pushed, so the sentinel is written through the same
        // mapping the routine will pop it with.
        regs_.cbr = page;
        return call(address);
    }
    // As lcall does: the XPC byte below the return address; lret pops both.
    const uint16_t entrySp = regs_.sp;
    // With SP = D000 the XPC byte goes to CFFF and the sentinel to CFFD-CFFE. lret takes three
    // bytes, which brings SP back to D000, the value runToSentinel waits for.
    regs_.sp = static_cast<uint16_t>(regs_.sp - 1);
    poke8(regs_.sp, regs_.xpc);
    push16(sentinel_);
    regs_.xpc = page;
    regs_.pc = address;
    return runToSentinel(entrySp);
}

SimStop Simulator::runToSentinel(uint16_t entrySp)
{
    const uint64_t maxSteps = callSteps_;
    for (uint64_t n = 0;; ++n) {
        // Both must match: code that merely passes the sentinel address at another stack depth
        // goes on running. The test comes before the step limit, so a routine that returns on its
        // last allowed step still counts as returned.
        if (regs_.pc == sentinel_ && regs_.sp == entrySp)
            return {StopReason::Returned, regs_.pc, 0};
        if (n == maxSteps)
            return {StopReason::StepLimit, regs_.pc, static_cast<uint32_t>(maxSteps)};
        if (n > 0 && breakpoints_.count(regs_.pc))
            return {StopReason::Breakpoint, regs_.pc, regs_.pc};
        const SimStop stop = step();
        if (stop.reason != StopReason::None)
            return stop;
    }
}

// Only enters the handler, by pushing PC and jumping; the caller still has to run it. A refused
// interrupt returns false and changes nothing.
bool Simulator::raiseInterrupt(uint16_t address, uint8_t priority)
{
    if (cpu_ == Cpu::Z180) {
        if (!regs_.iff1)
            return false;
        regs_.iff1 = regs_.iff2 = false;
    } else {
        // The priority must be above the current level, not equal to it. At IP = 01 a request of 1
        // is refused, while 2 is accepted and makes IP 06; reti rotates the old level back.
        if ((priority & 3) <= (regs_.ip & 3))
            return false;
        regs_.ip = static_cast<uint8_t>(regs_.ip << 2 | (priority & 3));
    }
    push16(regs_.pc);
    regs_.pc = address;
    return true;
}

} // namespace sim
