// Executor: decodes and executes one instruction of a Simulator, prefixes
// included. The decoder follows the public Z180 opcode map and the maker's
// list of differences; it shares nothing with the compiler's tables.
#pragma once

#include "board/sim/simulator.h"

#include <cstdint>
#include <vector>

namespace sim {

class Executor {
public:
    explicit Executor(Simulator& simulator);

    SimStop execute();
    // The bytes the instruction was fetched from, prefixes included.
    const std::vector<uint8_t>& fetched() const { return fetched_; }

private:
    enum class Index : uint8_t { None, Ix, Iy };

    // Fetching and memory.
    uint8_t fetch8();
    uint16_t fetch16();
    uint8_t memRead(uint16_t address);
    void memWrite(uint16_t address, uint8_t value);
    uint16_t memRead16(uint16_t address);
    void memWrite16(uint16_t address, uint16_t value);
    // Data operands: through the I/O prefix when one is in force.
    uint8_t dataRead(uint16_t address);
    void dataWrite(uint16_t address, uint8_t value);
    uint16_t dataRead16(uint16_t address);
    void dataWrite16(uint16_t address, uint16_t value);
    // ldp: the 20-bit address (A & 0x0F):address, past the mapping.
    uint16_t physicalRead16(uint16_t address);
    void physicalWrite16(uint16_t address, uint16_t value);
    void push8(uint8_t value);
    void push16(uint16_t value);
    uint8_t pop8();
    uint16_t pop16();

    // Registers: reads from the main set, writes to the alternate set after
    // altd.
    RegisterSet& in() { return regs_.main; }
    RegisterSet& out();
    void setFlags(uint8_t f) { out().f = f; }
    uint8_t flags() const { return regs_.main.f; }
    bool carry() const { return regs_.main.f & kFlagC; }
    uint16_t indexValue() const;          // HL, IX or IY by the prefix
    void setIndexValue(uint16_t value);   // HL (altd-aware), IX or IY
    uint16_t memoryOperand();             // (hl) or (ix+d)/(iy+d)
    uint8_t reg8(unsigned code);          // b c d e h l (hl) a
    void setReg8(unsigned code, uint8_t value);
    uint16_t pair(unsigned code);         // bc de hl/ix/iy sp
    void setPair(unsigned code, uint16_t value);
    uint16_t pushPair(unsigned code);     // bc de hl/ix/iy af
    void setPushPair(unsigned code, uint16_t value);
    bool condition(unsigned code) const;

    SimStop illegal(uint32_t code);
    SimStop unsupported();
    void relativeJump(bool taken);
    void jumpAbsolute(bool taken);
    void callAbsolute(bool taken);

    SimStop executeMain(uint8_t op);
    SimStop executeCb();
    SimStop executeEd();
    SimStop executeEdZ180(uint8_t op);
    SimStop executeEdKx5(uint8_t op);
    // Codes both CPUs share; false when op is none of them.
    bool executeEdCommon(uint8_t op);
    // The maker's main-page codes; None when the code is not one of them.
    bool executeMakerMain(uint8_t op);
    void blockTransfer(uint8_t op);
    void compareBlock(uint8_t op);
    void blockInput(uint8_t op);
    void blockOutput(uint8_t op);

    Simulator& sim_;
    Registers& regs_;
    uint16_t start_;
    bool altd_ = false;
    bool ioPrefix_ = false;
    IoSpace ioSpace_ = IoSpace::Internal;
    Index index_ = Index::None;
    bool displacementRead_ = false;
    int8_t displacement_ = 0;
    SimStop pending_;
    std::vector<uint8_t> fetched_;
};

} // namespace sim
