// Executor: operand access, prefixes and the main opcode page of both CPUs.
#include "board/sim/sim_executor.h"

#include <array>

namespace sim {

namespace {

// Main-page codes that take an index prefix (DD/FD) on the Z180; every other
// code after a prefix is an undocumented form.
constexpr std::array<uint8_t, 40> kZ180IndexCodes = {
    0x09, 0x19, 0x21, 0x22, 0x23, 0x29, 0x2A, 0x2B, 0x34, 0x35, 0x36, 0x39, 0x46, 0x4E,
    0x56, 0x5E, 0x66, 0x6E, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0x7E, 0x86, 0x8E,
    0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE, 0xCB, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9,
};
// The maker's CPU takes these too.
constexpr std::array<uint8_t, 14> kKx5IndexCodes = {
    0x64, 0x65, 0x6C, 0x6D, 0x7C, 0x7D, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC,
};

template <size_t N> bool contains(const std::array<uint8_t, N>& codes, uint8_t code)
{
    for (uint8_t c : codes)
        if (c == code)
            return true;
    return false;
}

} // namespace

// start_ is taken before any fetch moves pc, so stops can report the first byte, prefixes
// included. Nothing here clears altd_, ioPrefix_ or displacementRead_ again, so one object serves
// one instruction.
Executor::Executor(Simulator& simulator)
    : sim_(simulator), regs_(simulator.regs_), start_(simulator.regs_.pc)
{
    fetched_.reserve(8);
}

// Each byte is translated separately from the logical pc, which wraps from 0xFFFF to 0, and is
// also recorded in fetched_.
uint8_t Executor::fetch8()
{
    const uint8_t value = sim_.memory().read(sim_.physical(regs_.pc));
    regs_.pc = static_cast<uint16_t>(regs_.pc + 1);
    fetched_.push_back(value);
    return value;
}

uint16_t Executor::fetch16()
{
    // The low byte comes first in the code stream. It needs its own statement because C++ does not
    // fix the order in which the operands of | are evaluated.
    const uint8_t low = fetch8();
    return static_cast<uint16_t>(fetch8() << 8 | low);
}

uint8_t Executor::memRead(uint16_t address)
{
    return sim_.memory().read(sim_.physical(address));
}

// A refused write does not end the instruction. The first refusal is kept in pending_, later ones
// are ignored, and execute returns it once the instruction has run.
void Executor::memWrite(uint16_t address, uint8_t value)
{
    const uint32_t physical = sim_.physical(address);
    if (!sim_.memory().write(physical, value) && pending_.reason == StopReason::None)
        pending_ = {StopReason::ReadOnlyWrite, start_, physical};
}

uint16_t Executor::memRead16(uint16_t address)
{
    const uint8_t low = memRead(address);
    return static_cast<uint16_t>(memRead(static_cast<uint16_t>(address + 1)) << 8 | low);
}

void Executor::memWrite16(uint16_t address, uint16_t value)
{
    memWrite(address, static_cast<uint8_t>(value));
    memWrite(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

// Used for operands that ioi/ioe can redirect. Stack accesses and instruction fetches call the
// memory functions directly, so they stay in memory under an I/O prefix.
uint8_t Executor::dataRead(uint16_t address)
{
    return ioPrefix_ ? sim_.ioRead(ioSpace_, address) : memRead(address);
}

void Executor::dataWrite(uint16_t address, uint8_t value)
{
    if (ioPrefix_)
        sim_.ioWrite(ioSpace_, address, value);
    else
        memWrite(address, value);
}

uint16_t Executor::dataRead16(uint16_t address)
{
    const uint8_t low = dataRead(address);
    return static_cast<uint16_t>(dataRead(static_cast<uint16_t>(address + 1)) << 8 | low);
}

void Executor::dataWrite16(uint16_t address, uint16_t value)
{
    dataWrite(address, static_cast<uint8_t>(value));
    dataWrite(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

void Executor::push8(uint8_t value)
{
    regs_.sp = static_cast<uint16_t>(regs_.sp - 1);
    memWrite(regs_.sp, value);
}

// Pushing the high byte first leaves the low byte at the lower address, as pop16 expects. From SP
// 0x1000 the high byte lands at 0x0FFF and the low byte at 0x0FFE.
void Executor::push16(uint16_t value)
{
    push8(static_cast<uint8_t>(value >> 8));
    push8(static_cast<uint8_t>(value));
}

uint8_t Executor::pop8()
{
    const uint8_t value = memRead(regs_.sp);
    regs_.sp = static_cast<uint16_t>(regs_.sp + 1);
    return value;
}

uint16_t Executor::pop16()
{
    const uint8_t low = pop8();
    return static_cast<uint16_t>(pop8() << 8 | low);
}

// Only destinations go through here. Sources are read from regs_.main even under altd, so an
// instruction can compute from the main set and store in the alternate one.
RegisterSet& Executor::out()
{
    return altd_ ? regs_.alt : regs_.main;
}

uint16_t Executor::indexValue() const
{
    switch (index_) {
    case Index::Ix: return regs_.ix;
    case Index::Iy: return regs_.iy;
    default: return regs_.main.hl();
    }
}

// altd matters only for HL; IX and IY are written directly.
void Executor::setIndexValue(uint16_t value)
{
    switch (index_) {
    case Index::Ix: regs_.ix = value; break;
    case Index::Iy: regs_.iy = value; break;
    default: out().setHl(value); break;
    }
}

// The displacement is fetched once and cached, since a second call in the same instruction would
// otherwise consume the next code byte. It is signed: IX 0x1000 with byte 0xFE gives 0x0FFE.
uint16_t Executor::memoryOperand()
{
    if (index_ == Index::None)
        return regs_.main.hl();
    if (!displacementRead_) {
        displacement_ = static_cast<int8_t>(fetch8());
        displacementRead_ = true;
    }
    return static_cast<uint16_t>(indexValue() + displacement_);
}

// Code 6 is the memory operand, so the call may fetch a displacement and perform an I/O read.
// Codes 4 and 5 stay H and L even after an index prefix.
uint8_t Executor::reg8(unsigned code)
{
    const RegisterSet& set = regs_.main;
    switch (code & 7) {
    case 0: return set.b;
    case 1: return set.c;
    case 2: return set.d;
    case 3: return set.e;
    case 4: return set.h;
    case 5: return set.l;
    case 6: return dataRead(memoryOperand());
    default: return set.a;
    }
}

// Code 6 writes to memory or I/O, where altd has no effect; the other codes follow out().
void Executor::setReg8(unsigned code, uint8_t value)
{
    RegisterSet& set = out();
    switch (code & 7) {
    case 0: set.b = value; break;
    case 1: set.c = value; break;
    case 2: set.d = value; break;
    case 3: set.e = value; break;
    case 4: set.h = value; break;
    case 5: set.l = value; break;
    case 6: dataWrite(memoryOperand(), value); break;
    default: set.a = value; break;
    }
}

// Code 2 means HL, IX or IY depending on the prefix, which lets the main page serve all three
// without separate cases.
uint16_t Executor::pair(unsigned code)
{
    switch (code & 3) {
    case 0: return regs_.main.bc();
    case 1: return regs_.main.de();
    case 2: return indexValue();
    default: return regs_.sp;
    }
}

void Executor::setPair(unsigned code, uint16_t value)
{
    switch (code & 3) {
    case 0: out().setBc(value); break;
    case 1: out().setDe(value); break;
    case 2: setIndexValue(value); break;
    default: regs_.sp = value; break;
    }
}

// The stack instructions use code 3 for AF, where pair gives SP.
uint16_t Executor::pushPair(unsigned code)
{
    return (code & 3) == 3 ? regs_.main.af() : pair(code);
}

void Executor::setPushPair(unsigned code, uint16_t value)
{
    if ((code & 3) == 3)
        out().setAf(value);
    else
        setPair(code, value);
}

// Codes go in twos for Z, C, P/V and S; the even code is true when the flag is clear, the odd one
// when it is set. The main F is tested even under altd.
bool Executor::condition(unsigned code) const
{
    const uint8_t f = regs_.main.f;
    switch (code & 7) {
    case 0: return !(f & kFlagZ);
    case 1: return f & kFlagZ;
    case 2: return !(f & kFlagC);
    case 3: return f & kFlagC;
    case 4: return !(f & kFlagPV);
    case 5: return f & kFlagPV;
    case 6: return !(f & kFlagS);
    default: return f & kFlagS;
    }
}

// Puts pc back on the first prefix or opcode byte, so it agrees with the reported address.
SimStop Executor::illegal(uint32_t code)
{
    regs_.pc = start_;
    return {StopReason::IllegalOpcode, start_, code};
}

SimStop Executor::unsupported()
{
    regs_.pc = start_;
    return {StopReason::Unsupported, start_, 0};
}

// The offset byte is fetched even when the jump is not taken, so pc moves past it. The offset
// counts from the next instruction: at 0x0100, offset 0xFE gives 0x0102 - 2, a jump to itself.
void Executor::relativeJump(bool taken)
{
    const auto offset = static_cast<int8_t>(fetch8());
    if (taken)
        regs_.pc = static_cast<uint16_t>(regs_.pc + offset);
}

void Executor::jumpAbsolute(bool taken)
{
    const uint16_t target = fetch16();
    if (taken)
        regs_.pc = target;
}

void Executor::callAbsolute(bool taken)
{
    // The target has to be fetched before the push, so that the saved pc points behind the
    // operand. An untaken call still skips both bytes.
    const uint16_t target = fetch16();
    if (taken) {
        push16(regs_.pc);
        regs_.pc = target;
    }
}

// Prefixes only set state (altd_, ioPrefix_, index_) that the operand helpers consult later; the
// final opcode then goes to one page. The maker's page is asked first and the common main page
// runs when it declines.
SimStop Executor::execute()
{
    const bool kx5 = sim_.cpu_ == Cpu::Kx5;
    uint8_t op = fetch8();
    // Only the low seven bits count and bit 7 is kept, so 0xFF goes to 0x80. The step happens once
    // per call, however many prefixes follow.
    regs_.r = static_cast<uint8_t>((regs_.r & 0x80) | ((regs_.r + 1) & 0x7F));
    // The maker's prefixes: altd sends results to the alternate registers,
    // ioi/ioe send memory operands to an I/O space.
    while (kx5 && (op == 0x76 || op == 0xD3 || op == 0xDB)) {
        if (op == 0x76) {
            // A repeated altd, or a second I/O prefix of either kind, ends as unsupported. altd
            // and one I/O prefix can be combined in either order.
            if (altd_)
                return unsupported();
            altd_ = true;
        } else {
            if (ioPrefix_)
                return unsupported();
            ioPrefix_ = true;
            ioSpace_ = op == 0xD3 ? IoSpace::Internal : IoSpace::External;
        }
        op = fetch8();
    }
    // The index prefix has to come last: the byte after it is checked against the lists, which
    // hold neither another prefix of this kind nor altd, ioi, ioe or ED.
    if (op == 0xDD || op == 0xFD) {
        index_ = op == 0xDD ? Index::Ix : Index::Iy;
        const uint8_t next = fetch8();
        // The reported code holds both bytes, so DD followed by 00 gives 0xDD00.
        if (!contains(kZ180IndexCodes, next) && !(kx5 && contains(kKx5IndexCodes, next)))
            return illegal(uint32_t(op) << 8 | next);
        op = next;
    }
    SimStop stop;
    if (op == 0xCB)
        stop = executeCb();
    else if (op == 0xED)
        stop = executeEd();
    else if (!(kx5 && executeMakerMain(op)))
        stop = executeMain(op);
    // A stop returned by the opcode page takes precedence over a recorded read-only write.
    if (stop.reason != StopReason::None)
        return stop;
    return pending_;
}

SimStop Executor::executeMain(uint8_t op)
{
    // Splits the opcode into bit fields: 0xC5 gives x = 3, y = 0, z = 5, p = 0 and q = 0, which is
    // push bc.
    const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    // A working copy; a case that changes flags must hand it back through setFlags, and the others
    // leave F alone.
    uint8_t f = flags();
    switch (x) {
    case 0:
        switch (z) {
        case 0:
            switch (y) {
            case 0: break;
            case 1:
                std::swap(regs_.main.a, regs_.alt.a);
                std::swap(regs_.main.f, regs_.alt.f);
                break;
            case 2: {
                // The jump tests the computed value, not the register, because under altd the main
                // B keeps its old value. A count of 0 wraps to 0xFF and jumps.
                const auto b = static_cast<uint8_t>(regs_.main.b - 1);
                out().b = b;
                relativeJump(b != 0);
                break;
            }
            case 3: relativeJump(true); break;
            // Only four conditions exist here: y 4 to 7 map to codes 0 to 3, the tests of Z and C.
            default: relativeJump(condition(y - 4)); break;
            }
            break;
        case 1:
            if (q == 0) {
                setPair(p, fetch16());
            } else {
                // After an index prefix pair(2) is the index register too, so DD 29 adds IX to
                // itself, not HL to IX.
                const uint16_t result = alu::add16(indexValue(), pair(p), f);
                setIndexValue(result);
                setFlags(f);
            }
            break;
        case 2: {
            const bool load = q == 1;
            switch (p) {
            case 0:
            case 1: {
                const uint16_t address = p == 0 ? regs_.main.bc() : regs_.main.de();
                if (load)
                    out().a = dataRead(address);
                else
                    dataWrite(address, regs_.main.a);
                break;
            }
            case 2: {
                const uint16_t address = fetch16();
                if (load)
                    setIndexValue(dataRead16(address));
                else
                    dataWrite16(address, indexValue());
                break;
            }
            default: {
                const uint16_t address = fetch16();
                if (load)
                    out().a = dataRead(address);
                else
                    dataWrite(address, regs_.main.a);
                break;
            }
            }
            break;
        }
        case 3:
            // The 16-bit increment and decrement touch no flags and wrap between 0xFFFF and 0.
            setPair(p, static_cast<uint16_t>(pair(p) + (q == 0 ? 1 : -1)));
            break;
        case 4:
        case 5: {
            // The address is worked out once and used for both the read and the write-back.
            const uint16_t address = y == 6 ? memoryOperand() : 0;
            const uint8_t value = y == 6 ? dataRead(address) : reg8(y);
            const uint8_t result = z == 4 ? alu::inc8(value, f) : alu::dec8(value, f);
            if (y == 6)
                dataWrite(address, result);
            else
                setReg8(y, result);
            setFlags(f);
            break;
        }
        case 6:
            if (y == 6) {
                // The displacement stands before the immediate byte in the code (DD 36 d n), so
                // memoryOperand must run before fetch8.
                const uint16_t address = memoryOperand();
                dataWrite(address, fetch8());
            } else {
                setReg8(y, fetch8());
            }
            break;
        default: {
            uint8_t a = regs_.main.a;
            // The accumulator rotates keep S, Z and P/V, unlike alu::rotate8, which derives them
            // from the result. That is why they are done here.
            const uint8_t kept = f & (kFlagS | kFlagZ | kFlagPV);
            switch (y) {
            case 0:
            case 1:
            case 2:
            case 3: {
                // kFlagC is bit 0, so this is 0 or 1 and can be shifted straight into the result.
                const uint8_t carryIn = f & kFlagC;
                uint8_t carryOut = 0;
                if (y == 0) { carryOut = a >> 7; a = uint8_t(a << 1 | carryOut); }
                if (y == 1) { carryOut = a & 1; a = uint8_t(a >> 1 | carryOut << 7); }
                if (y == 2) { carryOut = a >> 7; a = uint8_t(a << 1 | carryIn); }
                if (y == 3) { carryOut = a & 1; a = uint8_t(a >> 1 | carryIn << 7); }
                f = static_cast<uint8_t>(kept | (carryOut ? kFlagC : 0));
                break;
            }
            case 4: a = alu::daa(a, f); break;
            case 5:
                a = static_cast<uint8_t>(~a);
                f = static_cast<uint8_t>(f | kFlagH | kFlagN);
                break;
            case 6: f = static_cast<uint8_t>(kept | kFlagC); break;
            default:
                // C is inverted and H receives the old C: a set C leaves H set and C clear, a
                // clear C the reverse.
                f = static_cast<uint8_t>(kept | ((f & kFlagC) ? kFlagH : kFlagC));
                break;
            }
            out().a = a;
            setFlags(f);
            break;
        }
        }
        break;
    case 1:
        // pc already points behind the opcode and is not put back; start_ reports where the halt
        // stood.
        if (y == 6 && z == 6) {
            // Reached on the Z180 only: the maker's 0x76 is a prefix.
            return {StopReason::Halt, start_, 0};
        }
        // With an index prefix only ld r,(ix+d) and ld (ix+d),r are valid
        // here, and they move the real H and L.
        setReg8(y, reg8(z));
        break;
    case 2: {
        const uint8_t result = alu::arithmetic8(y, regs_.main.a, reg8(z), f);
        out().a = result;
        setFlags(f);
        break;
    }
    default:
        switch (z) {
        case 0:
            // The stack is popped only when the condition holds; otherwise SP stays as it is.
            if (condition(y))
                regs_.pc = pop16();
            break;
        case 1:
            if (q == 0) {
                setPushPair(p, pop16());
                break;
            }
            switch (p) {
            case 0: regs_.pc = pop16(); break;
            case 1:
                // A and F are left out; opcode 0x08 swaps those.
                std::swap(regs_.main.b, regs_.alt.b);
                std::swap(regs_.main.c, regs_.alt.c);
                std::swap(regs_.main.d, regs_.alt.d);
                std::swap(regs_.main.e, regs_.alt.e);
                std::swap(regs_.main.h, regs_.alt.h);
                std::swap(regs_.main.l, regs_.alt.l);
                break;
            // Jumps to the register's value itself; no memory is read.
            case 2: regs_.pc = indexValue(); break;
            default: regs_.sp = indexValue(); break;
            }
            break;
        case 2: jumpAbsolute(condition(y)); break;
        case 3:
            switch (y) {
            case 0: jumpAbsolute(true); break;
            case 2: {
                const uint8_t port = fetch8();
                // The main A forms the upper half of the port address: A = 0x12 with port byte
                // 0x34 addresses 0x1234.
                sim_.writePort(static_cast<uint16_t>(regs_.main.a << 8 | port), regs_.main.a);
                break;
            }
            case 3: {
                const uint8_t port = fetch8();
                out().a = sim_.readPort(static_cast<uint16_t>(regs_.main.a << 8 | port));
                break;
            }
            case 4: {
                // The old word must be read before the register is stored over it. SP does not
                // move.
                const uint16_t value = memRead16(regs_.sp);
                memWrite16(regs_.sp, indexValue());
                setIndexValue(value);
                break;
            }
            case 5: {
                // HL is saved because without altd the next line overwrites it. With altd the main
                // pair stays and the alternates receive the exchanged values.
                const uint16_t hl = regs_.main.hl();
                out().setHl(regs_.main.de());
                out().setDe(hl);
                break;
            }
            case 6: regs_.iff1 = regs_.iff2 = false; break;
            case 7: regs_.iff1 = regs_.iff2 = true; break;
            default: break; // CB is decoded before
            }
            break;
        case 4: callAbsolute(condition(y)); break;
        case 5:
            if (q == 0)
                push16(pushPair(p));
            else
                callAbsolute(true); // CD; the prefixes are decoded before
            break;
        case 6: {
            const uint8_t result = alu::arithmetic8(y, regs_.main.a, fetch8(), f);
            out().a = result;
            setFlags(f);
            break;
        }
        default:
            // When this stop is enabled, pc goes back to the opcode and nothing is pushed, so the
            // call has not taken place.
            if (y == 5 && sim_.stopOnRst28_) {
                regs_.pc = start_;
                return {StopReason::Rst28, start_, 0x28};
            }
            push16(regs_.pc);
            // The target is the y field times 8: opcode 0xFF has y = 7 and goes to 0x0038.
            regs_.pc = static_cast<uint16_t>(y * 8);
            break;
        }
        break;
    }
    return {};
}

// Bypasses sim_.physical: the low four bits of A supply address bits 16 to 19. The second byte
// wraps inside the same 64K block, so A = 0x02 with 0xFFFF reads 0x2FFFF and then 0x20000.
uint16_t Executor::physicalRead16(uint16_t address)
{
    const uint32_t base = uint32_t(regs_.main.a & 0x0F) << 16;
    const uint8_t low = sim_.memory().read(base | address);
    return static_cast<uint16_t>(sim_.memory().read(base | uint16_t(address + 1)) << 8 | low);
}

void Executor::physicalWrite16(uint16_t address, uint16_t value)
{
    const uint32_t base = uint32_t(regs_.main.a & 0x0F) << 16;
    // Stores the low byte first and, like memWrite, records only the first refused write.
    for (unsigned i = 0; i < 2; ++i) {
        const uint32_t physical = base | uint16_t(address + i);
        if (!sim_.memory().write(physical, uint8_t(value >> (8 * i))) && pending_.reason == StopReason::None)
            pending_ = {StopReason::ReadOnlyWrite, start_, physical};
    }
}

// Returns false to pass the opcode on to executeMain. Such a return must come before any operand
// is fetched or register changed, because executeMain decodes the same opcode from the current pc.
bool Executor::executeMakerMain(uint8_t op)
{
    uint8_t f = flags();
    switch (op) {
    case 0x27: { // add sp,d (flags kept)
        const auto d = static_cast<int8_t>(fetch8());
        regs_.sp = static_cast<uint16_t>(regs_.sp + d);
        return true;
    }
    case 0xC4: { // ld hl,(sp+n) / ld ix,(sp+n)
        // n is unsigned, 0 to 255, unlike the signed d of add sp,d. The word is read with
        // memRead16, so an I/O prefix does not redirect it.
        const uint8_t n = fetch8();
        setIndexValue(memRead16(static_cast<uint16_t>(regs_.sp + n)));
        return true;
    }
    case 0xD4: { // ld (sp+n),hl / ix
        const uint8_t n = fetch8();
        memWrite16(static_cast<uint16_t>(regs_.sp + n), indexValue());
        return true;
    }
    case 0xC7: { // ljp xpc:mn
        const uint16_t target = fetch16();
        regs_.xpc = fetch8();
        regs_.pc = target;
        return true;
    }
    case 0xCF: { // lcall xpc:mn: XPC pushed as one byte, then the return
        const uint16_t target = fetch16();
        // The new page waits in a local so that the old XPC can be pushed, and all three operand
        // bytes are read before pc is saved. From SP 0x1000, XPC goes to 0x0FFF and the return
        // address to 0x0FFD and 0x0FFE.
        const uint8_t page = fetch8();
        push8(regs_.xpc);
        push16(regs_.pc);
        regs_.xpc = page;
        regs_.pc = target;
        return true;
    }
    case 0xCC: { // bool hl / ix
        // Any nonzero value becomes 1, so Z is the only flag that can end up set.
        const uint16_t result = indexValue() != 0 ? 1 : 0;
        setIndexValue(result);
        f = static_cast<uint8_t>(f & ~(kFlagS | kFlagZ | kFlagC | kFlagPV | kFlagH | kFlagN));
        setFlags(static_cast<uint8_t>(f | (result == 0 ? kFlagZ : 0)));
        return true;
    }
    case 0xDC:   // and hl,de / ix,de
    case 0xEC: { // or hl,de / ix,de
        const uint16_t de = regs_.main.de();
        const uint16_t result =
            static_cast<uint16_t>(op == 0xDC ? (indexValue() & de) : (indexValue() | de));
        setIndexValue(result);
        // P/V is missing from the mask and so passes through unchanged; S comes from bit 15 of the
        // result.
        f = static_cast<uint8_t>(f & ~(kFlagS | kFlagZ | kFlagC | kFlagH | kFlagN));
        setFlags(static_cast<uint8_t>(f | (result & 0x8000 ? kFlagS : 0) | (result == 0 ? kFlagZ : 0)));
        return true;
    }
    case 0xE3: { // ex de',hl; DD/FD E3 stays ex (sp),ix/iy
        if (index_ != Index::None)
            return false;
        // Both register sets are named directly, without out(), so altd does not change this
        // exchange.
        const uint16_t hl = regs_.main.hl();
        regs_.main.setHl(regs_.alt.de());
        regs_.alt.setDe(hl);
        return true;
    }
    case 0xE4:   // ld hl,(ix+d); DD E4 (hl+d); FD E4 (iy+d)
    case 0xF4: { // ld (ix+d),hl; DD F4 (hl+d); FD F4 (iy+d)
        // The prefix meaning is shifted here: no prefix selects IX, DD selects HL, and FD keeps
        // IY. The else matters, since two separate tests would turn None into Ix and straight
        // back.
        if (index_ == Index::None)
            index_ = Index::Ix;
        else if (index_ == Index::Ix)
            index_ = Index::None;
        // Fetched directly because memoryOperand reads no displacement when index_ is None, which
        // is the HL form here.
        const auto d = static_cast<int8_t>(fetch8());
        const auto address = static_cast<uint16_t>(indexValue() + d);
        index_ = Index::None;
        if (op == 0xE4)
            out().setHl(dataRead16(address));
        else
            dataWrite16(address, regs_.main.hl());
        return true;
    }
    case 0xF3:   // rl de
    case 0xFB:   // rr de
    case 0xFC: { // rr hl / ix
        if (index_ != Index::None && op != 0xFC)
            return false;
        const uint16_t value = op == 0xFC ? indexValue() : regs_.main.de();
        // Rotates 17 bits, with the carry as the extra one. For rl de, 0x8000 with C clear gives
        // 0x0000 with C and Z set.
        const unsigned carryIn = (f & kFlagC) ? 1 : 0;
        uint16_t result;
        unsigned carryOut;
        if (op == 0xF3) {
            carryOut = value >> 15;
            result = static_cast<uint16_t>(value << 1 | carryIn);
        } else {
            carryOut = value & 1;
            result = static_cast<uint16_t>(value >> 1 | carryIn << 15);
        }
        if (op == 0xFC)
            setIndexValue(result);
        else
            out().setDe(result);
        f = static_cast<uint8_t>(f & ~(kFlagS | kFlagZ | kFlagC | kFlagH | kFlagN));
        setFlags(static_cast<uint8_t>(f | (result & 0x8000 ? kFlagS : 0) | (result == 0 ? kFlagZ : 0) |
                                      (carryOut ? kFlagC : 0)));
        return true;
    }
    case 0xF7: { // mul: HL:BC := BC * DE, signed (flags kept)
        // The int16_t casts sign-extend both factors, and the product always fits in 32 bits. BC =
        // 0xFFFF and DE = 2 give -2, so HL becomes 0xFFFF and BC 0xFFFE.
        const int32_t product = int32_t(int16_t(regs_.main.bc())) * int32_t(int16_t(regs_.main.de()));
        out().setHl(static_cast<uint16_t>(uint32_t(product) >> 16));
        out().setBc(static_cast<uint16_t>(product));
        return true;
    }
    case 0x7C: // ld hl,ix (index prefix only)
        // Without a prefix 0x7C is the ordinary ld a,h, which executeMain handles.
        if (index_ == Index::None)
            return false;
        out().setHl(indexValue());
        return true;
    case 0x7D: // ld ix,hl (index prefix only)
        if (index_ == Index::None)
            return false;
        setIndexValue(regs_.main.hl());
        return true;
    case 0x64:
    case 0x65:
    case 0x6C:
    case 0x6D: { // DD/FD ldp forms; ED forms are on the ED page
        if (index_ == Index::None)
            return false;
        const bool toMemory = op == 0x64 || op == 0x65;
        // The direct forms take the address from the code and move the index register; the other
        // two take it from the index register and move HL. In both cases A supplies the upper
        // address bits.
        const bool direct = op == 0x65 || op == 0x6D;
        const uint16_t address = direct ? fetch16() : indexValue();
        if (toMemory)
            physicalWrite16(address, direct ? indexValue() : regs_.main.hl());
        else if (direct)
            setIndexValue(physicalRead16(address));
        else
            out().setHl(physicalRead16(address));
        return true;
    }
    default: return false;
    }
}

} // namespace sim
