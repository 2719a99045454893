// Executor: the CB and ED opcode pages of both CPUs, and the host trap.
#include "board/sim/sim_executor.h"

namespace sim {

// Carries out the instructions behind the CB and ED prefixes on the registers and memory of a
// Simulator. On the ED page the host trap is tried first, then the codes both CPUs share, then the
// table of the selected CPU, so a byte such as 45 can be retn on one and lret on the other.
// Operands come from the main register set; results that go through out() or setFlags follow the
// altd prefix, while the block instructions update the main set in place. A repeating block
// instruction does one round per execution and sets PC back to start_ so that it is fetched again.
SimStop Executor::executeCb()
{
    // With an index prefix the displacement stands before the opcode byte, so it has to be taken
    // here, ahead of the decoding; displacementRead_ records that it is already consumed.
    if (index_ != Index::None) {
        displacement_ = static_cast<int8_t>(fetch8());
        displacementRead_ = true;
    }
    const uint8_t op = fetch8();
    const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    // Indexed forms exist only on the memory operand, and 30-37 (sll) is
    // undocumented.
    if ((index_ != Index::None && z != 6) || (x == 0 && y == 6))
        return illegal(0xCB00u | op);
    uint8_t f = flags();
    const uint8_t value = reg8(z);
    switch (x) {
    case 0:
        setReg8(z, alu::rotate8(y, value, f));
        setFlags(f);
        break;
    case 1: {
        // The bit test leaves the operand alone. Z and P/V are both set when the bit is 0, S only
        // when bit 7 is tested and found 1, and C survives: on the value 80, bit 7 gives H and S,
        // bit 0 gives H, Z and P/V.
        const bool set = (value >> y) & 1;
        setFlags(static_cast<uint8_t>((f & kFlagC) | kFlagH | (set ? 0 : kFlagZ | kFlagPV) |
                                      (y == 7 && set ? kFlagS : 0)));
        break;
    }
    // Clearing and setting a bit touch no flags, so neither this case nor the next one calls
    // setFlags.
    case 2: setReg8(z, static_cast<uint8_t>(value & ~(1u << y))); break;
    default: setReg8(z, static_cast<uint8_t>(value | (1u << y))); break;
    }
    return {};
}

SimStop Executor::executeEd()
{
    const uint8_t op = fetch8();
    if (op == 0xFE) {
        // The trap number is fetched before the prefix check, so fetched() holds the whole
        // sequence even when the trap is refused. Handlers work on the registers directly and take
        // no notice of altd or an I/O prefix, hence the refusal.
        const uint8_t number = fetch8();
        if (altd_ || ioPrefix_)
            return unsupported();
        return sim_.runTrap(number, start_);
    }
    if (executeEdCommon(op))
        return {};
    return sim_.cpu_ == Cpu::Kx5 ? executeEdKx5(op) : executeEdZ180(op);
}

// Both CPUs agree on these codes, so they must stay out of the two CPU tables: a case added there
// for the same byte would not be reached. Bits 4-5 of the opcode select the register pair, so 52
// gives p = 1, which is DE.
bool Executor::executeEdCommon(uint8_t op)
{
    const unsigned p = (op >> 4) & 3;
    uint8_t f = flags();
    switch (op) {
    case 0x42: case 0x52: case 0x62: case 0x72:
        out().setHl(alu::sbc16(regs_.main.hl(), pair(p), f));
        setFlags(f);
        return true;
    case 0x4A: case 0x5A: case 0x6A: case 0x7A:
        out().setHl(alu::adc16(regs_.main.hl(), pair(p), f));
        setFlags(f);
        return true;
    case 0x43: case 0x53: case 0x63: case 0x73:
        dataWrite16(fetch16(), pair(p));
        return true;
    case 0x4B: case 0x5B: case 0x6B: case 0x7B:
        setPair(p, dataRead16(fetch16()));
        return true;
    case 0x44:
        // Negation is 0 - A without a borrow in, which lets sub8 work out the flags of the
        // subtraction.
        out().a = alu::sub8(0, regs_.main.a, false, f);
        setFlags(f);
        return true;
    case 0x4D: // reti; the maker's CPU also restores its interrupt priority
        // The priority byte is a stack of four 2-bit levels with the current one in the low bits.
        // Rotating right by two undoes the shift made by ipset or raiseInterrupt: 06 (level 2 over
        // level 1) becomes 81, whose low bits are level 1 again.
        if (sim_.cpu_ == Cpu::Kx5)
            regs_.ip = static_cast<uint8_t>(regs_.ip >> 2 | regs_.ip << 6);
        regs_.pc = pop16();
        return true;
    case 0xA0: case 0xA8: case 0xB0: case 0xB8:
        blockTransfer(op);
        return true;
    default: return false;
    }
}

// Codes below 40 are decoded by their low three bits, with the register in bits 3-5; the register
// forms of in and out through BC come next, and the rest are single codes. Register code 6 means
// (hl) to reg8, so the port instructions have to treat it apart.
SimStop Executor::executeEdZ180(uint8_t op)
{
    const unsigned y = (op >> 3) & 7, p = (op >> 4) & 3;
    uint8_t f = flags();
    RegisterSet& set = regs_.main;
    if (op < 0x40) {
        switch (op & 7) {
        case 0: { // in0 r,(n); in0 (n) sets the flags only
            const uint8_t value = sim_.readPort(fetch8());
            if (y != 6)
                setReg8(y, value);
            setFlags(static_cast<uint8_t>((f & kFlagC) | alu::signZeroParity(value)));
            return {};
        }
        case 1: // out0 (n),r
            // Code 6 would make (hl) the source; breaking out leads to the illegal stop below,
            // before the port byte is fetched.
            if (y == 6)
                break;
            sim_.writePort(fetch8(), reg8(y));
            return {};
        case 4: // tst r / tst (hl)
            // The result of the AND is dropped: a test changes the flags and leaves A as it was.
            alu::and8(set.a, reg8(y), f);
            setFlags(f);
            return {};
        default: break;
        }
        return illegal(0xED00u | op);
    }
    // These forms put all of BC on the port address, so B matters: BC = 0038 reaches the MMU
    // register CBR, while BC = 0138 is an external port. Register code 6 is let through to the
    // switch, where 70 and 71 end as illegal.
    if (op < 0x80 && (op & 7) <= 1 && y != 6) {
        if (op & 1) {
            sim_.writePort(set.bc(), reg8(y));
        } else {
            const uint8_t value = sim_.readPort(set.bc());
            setReg8(y, value);
            setFlags(static_cast<uint8_t>((f & kFlagC) | alu::signZeroParity(value)));
        }
        return {};
    }
    switch (op) {
    case 0x45: // retn
        regs_.pc = pop16();
        regs_.iff1 = regs_.iff2;
        return {};
    case 0x46: regs_.im = 0; return {};
    case 0x56: regs_.im = 1; return {};
    case 0x5E: regs_.im = 2; return {};
    case 0x47: regs_.i = set.a; return {};
    case 0x4F: regs_.r = set.a; return {};
    case 0x57:
    case 0x5F: {
        const uint8_t value = op == 0x57 ? regs_.i : regs_.r;
        out().a = value;
        // P/V reports iff2 here, which is how a program can find out whether interrupts were
        // enabled.
        setFlags(static_cast<uint8_t>((f & kFlagC) | alu::signZero(value) | (regs_.iff2 ? kFlagPV : 0)));
        return {};
    }
    case 0x4C: case 0x5C: case 0x6C: case 0x7C: { // mlt rr
        // The two halves of the pair are the factors and the 16-bit product replaces them: 0C05
        // gives 0C * 05 = 003C. The largest product, FF * FF = FE01, still fits, and the flags
        // stay as they were.
        const uint16_t value = pair(p);
        setPair(p, static_cast<uint16_t>((value >> 8) * (value & 0xFF)));
        return {};
    }
    case 0x64: // tst n
        alu::and8(set.a, fetch8(), f);
        setFlags(f);
        return {};
    case 0x74: { // tstio n
        // The mask is part of the instruction and is fetched before the port is read. The port
        // address is C alone, so B plays no part.
        const uint8_t mask = fetch8();
        alu::and8(sim_.readPort(set.c), mask, f);
        setFlags(f);
        return {};
    }
    case 0x67:   // rrd
    case 0x6F: { // rld
        // Three nibbles rotate between the low half of A and the memory byte; the high half of A
        // stays. With A = 12 and memory 34, rrd stores 23 and leaves A = 14, while rld stores 42
        // and leaves A = 13.
        const uint16_t address = set.hl();
        const uint8_t m = dataRead(address);
        uint8_t a = set.a;
        uint8_t stored;
        if (op == 0x67) {
            stored = static_cast<uint8_t>((a << 4) | (m >> 4));
            a = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
        } else {
            stored = static_cast<uint8_t>((m << 4) | (a & 0x0F));
            a = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
        }
        dataWrite(address, stored);
        out().a = a;
        setFlags(static_cast<uint8_t>((f & kFlagC) | alu::signZeroParity(a)));
        return {};
    }
    case 0x76: // slp
        // Sleep ends the run the same way for the caller as a halt, with the address of the
        // instruction itself.
        return {StopReason::Halt, start_, 0};
    case 0x83: case 0x8B: case 0x93: case 0x9B:
    case 0xA3: case 0xAB: case 0xB3: case 0xBB:
        blockOutput(op);
        return {};
    case 0xA1: case 0xA9: case 0xB1: case 0xB9:
        compareBlock(op);
        return {};
    case 0xA2: case 0xAA: case 0xB2: case 0xBA:
        blockInput(op);
        return {};
    default: return illegal(0xED00u | op);
    }
}

// Several bytes here have another meaning on the Z180, so the two tables can't be merged. The
// loads to the alternate set name it directly and don't depend on altd.
SimStop Executor::executeEdKx5(uint8_t op)
{
    RegisterSet& set = regs_.main;
    uint8_t f = flags();
    switch (op) {
    case 0x41: case 0x51: case 0x61: // ld bc'/de'/hl', de
    case 0x49: case 0x59: case 0x69: { // ld bc'/de'/hl', bc
        // Bit 3 chooses the source and bits 4-5 the destination: 59 has bit 3 set and 1 in bits
        // 4-5, so it loads DE' from BC.
        const uint16_t value = (op & 0x08) ? set.bc() : set.de();
        switch ((op >> 4) & 3) {
        case 0: regs_.alt.setBc(value); break;
        case 1: regs_.alt.setDe(value); break;
        default: regs_.alt.setHl(value); break;
        }
        return {};
    }
    case 0x45: // lret: the return address, then the XPC byte
        // The order of the pops mirrors Simulator::call with a page, which pushes the XPC byte
        // first and the return address on top of it.
        regs_.pc = pop16();
        regs_.xpc = pop8();
        return {};
    case 0x46: case 0x56: case 0x4E: case 0x5E: { // ipset 0, 1, 2, 3
        // The opcodes don't run in the order of the levels: 56 is level 1 and 4E is level 2. The
        // new level is shifted in from below and the oldest of the four drops out, so 01 followed
        // by ipset 2 gives 06.
        const uint8_t level = op == 0x46 ? 0 : op == 0x56 ? 1 : op == 0x4E ? 2 : 3;
        regs_.ip = static_cast<uint8_t>(regs_.ip << 2 | level);
        return {};
    }
    case 0x5D: // ipres
        regs_.ip = static_cast<uint8_t>(regs_.ip >> 2 | regs_.ip << 6);
        return {};
    case 0x47: regs_.eir = set.a; return {};
    case 0x4F: regs_.iir = set.a; return {};
    case 0x57:
    case 0x5F: {
        const uint8_t value = op == 0x57 ? regs_.eir : regs_.iir;
        out().a = value;
        setFlags(static_cast<uint8_t>((f & kFlagC) | alu::signZero(value)));
        return {};
    }
    case 0x54: { // ex (sp),hl
        // The old word must be read before HL overwrites its slot. SP does not move.
        const uint16_t value = memRead16(regs_.sp);
        memWrite16(regs_.sp, set.hl());
        out().setHl(value);
        return {};
    }
    case 0x64: physicalWrite16(set.hl(), set.hl()); return {};         // ldp (hl),hl
    case 0x65: physicalWrite16(fetch16(), set.hl()); return {};        // ldp (mn),hl
    case 0x6C: out().setHl(physicalRead16(set.hl())); return {};      // ldp hl,(hl)
    case 0x6D: out().setHl(physicalRead16(fetch16())); return {};     // ldp hl,(mn)
    // Simulator::physical looks at XPC on each translation, so addresses in the window map
    // elsewhere from here on.
    case 0x67: regs_.xpc = set.a; return {};
    case 0x77: out().a = regs_.xpc; return {};
    case 0x76: push8(regs_.ip); return {};
    case 0x7E: regs_.ip = pop8(); return {};
    default: return illegal(0xED00u | op);
    }
}

// One round of ldi, ldd, ldir or lddr: bit 3 of the opcode selects the direction and bit 4 the
// repetition. BC is lowered before it is tested, so BC = 0 on entry wraps to FFFF and a repeating
// form moves 65536 bytes.
void Executor::blockTransfer(uint8_t op)
{
    RegisterSet& set = regs_.main;
    const int step = (op & 0x08) ? -1 : 1;
    // Only the destination goes through an I/O prefix.
    dataWrite(set.de(), memRead(set.hl()));
    set.setHl(static_cast<uint16_t>(set.hl() + step));
    set.setDe(static_cast<uint16_t>(set.de() + step));
    set.setBc(static_cast<uint16_t>(set.bc() - 1));
    const bool more = set.bc() != 0;
    // P/V tells whether BC still has something left; H and N are cleared and S, Z and C are kept.
    set.f = static_cast<uint8_t>((set.f & (kFlagS | kFlagZ | kFlagC)) | (more ? kFlagPV : 0));
    if ((op & 0x10) && more)
        regs_.pc = start_;
}

void Executor::compareBlock(uint8_t op)
{
    RegisterSet& set = regs_.main;
    const int step = (op & 0x08) ? -1 : 1;
    // sub8 works on a copy of the flags because a compare keeps the old carry, which is taken from
    // set.f further down. S, Z and H come from the subtraction.
    uint8_t f = set.f;
    const uint8_t result = alu::sub8(set.a, memRead(set.hl()), false, f);
    set.setHl(static_cast<uint16_t>(set.hl() + step));
    set.setBc(static_cast<uint16_t>(set.bc() - 1));
    const bool more = set.bc() != 0;
    set.f = static_cast<uint8_t>((f & (kFlagS | kFlagZ | kFlagH)) | kFlagN | (set.f & kFlagC) |
                                 (more ? kFlagPV : 0));
    // The search ends on a match or when BC runs out. Z tells the first, P/V = 0 the second, and
    // both can hold on the last byte.
    if ((op & 0x10) && more && result != 0)
        regs_.pc = start_;
}

void Executor::blockInput(uint8_t op)
{
    RegisterSet& set = regs_.main;
    const int step = (op & 0x08) ? -1 : 1;
    // The port is addressed with B before the count goes down, unlike outi: with B = 3 the
    // repeating form reads ports 03xx, 02xx and 01xx. B = 0 on entry means 256 rounds.
    memWrite(set.hl(), sim_.readPort(set.bc()));
    set.setHl(static_cast<uint16_t>(set.hl() + step));
    set.b = static_cast<uint8_t>(set.b - 1);
    set.f = static_cast<uint8_t>((set.f & kFlagC) | alu::signZero(set.b) | kFlagN);
    if ((op & 0x10) && set.b != 0)
        regs_.pc = start_;
}

void Executor::blockOutput(uint8_t op)
{
    RegisterSet& set = regs_.main;
    const int step = (op & 0x08) ? -1 : 1;
    // The byte is read before B changes, and B goes down before the port is written, so that BC on
    // the port address already holds the new count.
    const uint8_t value = memRead(set.hl());
    set.b = static_cast<uint8_t>(set.b - 1);
    // otim/otdm and their repeats address port 00C and step C; outi/outd
    // and otir/otdr address BC after the count went down.
    const bool z180Ports = op < 0xA0;
    if (z180Ports) {
        sim_.writePort(set.c, value);
        set.c = static_cast<uint8_t>(set.c + step);
    } else {
        sim_.writePort(set.bc(), value);
    }
    set.setHl(static_cast<uint16_t>(set.hl() + step));
    set.f = static_cast<uint8_t>((set.f & kFlagC) | alu::signZero(set.b) | (value & 0x80 ? kFlagN : 0));
    if ((op & 0x10) && set.b != 0)
        regs_.pc = start_;
}

} // namespace sim
