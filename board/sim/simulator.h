// Simulator: a test-only instruction-set simulator of the maker's CPU (KX5)
// and the Z180 over a SimMemory, with I/O hooks, host traps, breakpoints and
// stop reasons, so that tests can run generated code and check what it does.
#pragma once

#include "board/sim/sim_alu.h"
#include "board/sim/sim_memory.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace sim {

enum class Cpu : uint8_t { Kx5, Z180 };

// The two I/O spaces: KX5 "ioi"/"ioe"; on the Z180, ports 0000-003F are the
// internal registers and every other port is external.
enum class IoSpace : uint8_t { Internal, External };

struct RegisterSet {
    uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;

    uint16_t af() const { return static_cast<uint16_t>(a << 8 | f); }
    uint16_t bc() const { return static_cast<uint16_t>(b << 8 | c); }
    uint16_t de() const { return static_cast<uint16_t>(d << 8 | e); }
    uint16_t hl() const { return static_cast<uint16_t>(h << 8 | l); }
    void setAf(uint16_t v) { a = uint8_t(v >> 8); f = uint8_t(v); }
    void setBc(uint16_t v) { b = uint8_t(v >> 8); c = uint8_t(v); }
    void setDe(uint16_t v) { d = uint8_t(v >> 8); e = uint8_t(v); }
    void setHl(uint16_t v) { h = uint8_t(v >> 8); l = uint8_t(v); }
};

struct Registers {
    RegisterSet main, alt;
    uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
    uint8_t i = 0, r = 0;
    // The maker's CPU.
    uint8_t xpc = 0, iir = 0, eir = 0, ip = 0;
    // The Z180's MMU (internal ports 38, 39, 3A) and interrupt state.
    uint8_t cbr = 0, bbr = 0, cbar = 0xF0;
    bool iff1 = false, iff2 = false;
    uint8_t im = 0;

    // Shorthands for the main set.
    uint16_t af() const { return main.af(); }
    uint16_t bc() const { return main.bc(); }
    uint16_t de() const { return main.de(); }
    uint16_t hl() const { return main.hl(); }
};

enum class StopReason : uint8_t {
    None,          // still running (step only)
    Exit,          // exit trap; value = the word at SP+2
    Halt,          // Z180 halt or slp
    Breakpoint,    // value = PC
    Rst28,         // rst 28h while asked to stop there; PC stays on it
    StepLimit,     // value = the steps run
    Returned,      // call() came back to its sentinel
    IllegalOpcode, // PC stays on it; value = its first bytes (prefix, code)
    UnknownTrap,   // ED FE nn without a handler; value = nn
    ReadOnlyWrite, // value = the physical address; the byte is not written
    Unsupported,   // a form the simulator does not model
    RuntimeError,  // run-time error trap; value = HL
};

// The lower-case word simrun prints for a reason ("exit", "step-limit", ...).
const char* stopReasonName(StopReason reason);

struct SimStop {
    StopReason reason = StopReason::None;
    uint16_t pc = 0; // the logical PC of the instruction that stopped
    uint32_t value = 0;
};

struct IoAccess {
    IoSpace space;
    uint16_t address;
    uint8_t value;
    bool write;
};

// Handlers of one I/O space; an unset read answers 0xFF, an unset write is
// dropped. Every access is also logged.
struct IoHook {
    std::function<uint8_t(uint16_t address)> read;
    std::function<void(uint16_t address, uint8_t value)> write;
};

class Simulator;
// A host trap's handler: PC already points past ED FE nn. A stop with reason
// None lets the run continue.
using TrapHandler = std::function<SimStop(Simulator&)>;

class Simulator {
public:
    static constexpr uint16_t kDefaultSentinel = 0xFFFF;
    static constexpr uint64_t kDefaultCallSteps = 10000000;

    explicit Simulator(Cpu cpu);

    Cpu cpu() const { return cpu_; }
    Registers& regs() { return regs_; }
    const Registers& regs() const { return regs_; }
    SimMemory& memory() { return external_ ? *external_ : ownMemory_; }
    const SimMemory& memory() const { return external_ ? *external_ : ownMemory_; }
    // Runs on another memory (the simulated board's); it must outlive this.
    void attachMemory(SimMemory& memory) { external_ = &memory; }

    // Mapping of logical to physical addresses. The xmem window starts at the
    // window base (0xE000): KX5 offset + XPC * 4096. Below it the KX5 root is
    // 1:1, except a data segment from its boundary up to the window base,
    // mapped as offset + page * 4096. The Z180 maps through CBAR, CBR, BBR.
    void setWindowBase(uint16_t base) { windowBase_ = base; }
    uint16_t windowBase() const { return windowBase_; }
    void setDataSegment(uint16_t boundary, uint8_t page);
    uint32_t physical(uint16_t logical) const;

    // Logical memory for tests: through the mapping, never through an I/O
    // prefix; writes ignore read-only marks.
    uint8_t peek8(uint16_t logical) const;
    uint16_t peek16(uint16_t logical) const;
    void poke8(uint16_t logical, uint8_t value);
    void poke16(uint16_t logical, uint16_t value);
    void push16(uint16_t value);
    uint16_t pop16();

    void load(uint32_t physical, const std::vector<uint8_t>& bytes) { memory().load(physical, bytes); }
    // Loads a whole file; false when it cannot be read.
    bool loadBin(const std::string& path, uint32_t physical);

    void setIoHook(IoSpace space, IoHook hook);
    const std::vector<IoAccess>& ioLog() const { return ioLog_; }
    void clearIoLog() { ioLog_.clear(); }

    void setTrapHandler(uint8_t number, TrapHandler handler);

    void setBreakpoint(uint16_t logical) { breakpoints_.insert(logical); }
    void clearBreakpoint(uint16_t logical) { breakpoints_.erase(logical); }
    void clearBreakpoints() { breakpoints_.clear(); }
    void setStopOnRst28(bool stop) { stopOnRst28_ = stop; }
    // Each executed instruction as one line: "LLLL: bytes  AF=... PC=..." (after it).
    void setTraceSink(std::function<void(const std::string&)> sink) { trace_ = std::move(sink); }

    // Executes one instruction (with its prefixes).
    SimStop step();
    // Steps until a stop or maxSteps instructions; a breakpoint on the first
    // instruction does not stop it, so a run can go on from a breakpoint.
    SimStop run(uint64_t maxSteps);
    // Pushes the sentinel return address and runs until the code returns to
    // it with SP back where it was (reason Returned), or the call's step
    // limit. With a page, the KX5 enters as lcall does (XPC pushed, then
    // XPC := page) and the Z180 sets CBR.
    SimStop call(uint16_t address);
    SimStop call(uint16_t address, uint8_t page);
    void setCallStepLimit(uint64_t steps) { callSteps_ = steps; }
    void setSentinel(uint16_t address) { sentinel_ = address; }
    // Delivers an interrupt now when the CPU accepts it (Z180: IFF1 set;
    // KX5: priority above IP's current level): PC is pushed and it enters at
    // the address. False when it is not accepted.
    bool raiseInterrupt(uint16_t address, uint8_t priority);
    uint64_t steps() const { return steps_; }
    // The bytes the last step fetched: its instruction's length, prefixes
    // included (up to the undefined byte for an illegal one).
    size_t lastInstructionLength() const { return lastLength_; }

private:
    friend class Executor;

    uint8_t readPort(uint16_t address);
    void writePort(uint16_t address, uint8_t value);
    uint8_t ioRead(IoSpace space, uint16_t address);
    void ioWrite(IoSpace space, uint16_t address, uint8_t value);
    SimStop runTrap(uint8_t number, uint16_t start);
    SimStop runToSentinel(uint16_t entrySp);

    Cpu cpu_;
    Registers regs_;
    SimMemory ownMemory_;
    SimMemory* external_ = nullptr;
    uint16_t windowBase_ = 0xE000;
    uint16_t dataBoundary_ = 0;
    uint8_t dataPage_ = 0;
    IoHook hooks_[2];
    std::vector<IoAccess> ioLog_;
    std::vector<TrapHandler> traps_;
    std::set<uint16_t> breakpoints_;
    bool stopOnRst28_ = false;
    std::function<void(const std::string&)> trace_;
    uint16_t sentinel_ = kDefaultSentinel;
    uint64_t callSteps_ = kDefaultCallSteps;
    uint64_t steps_ = 0;
    size_t lastLength_ = 0;
};

} // namespace sim
