// The load encoders: every form of "ld" on both CPUs, and the maker's
// physical-address loads "ldp".
#include "compcore/asm/encoder_families.h"

#include "compcore/asm/asm_encoding.h"
#include "compcore/asm/encoder_support.h"

namespace {

constexpr uint8_t kEdPrefix = 0xED;

// Opcodes of the ld forms; r is the 3-bit register field, pairs step by 16.
constexpr uint8_t kLdRegisterRegister = 0x40;   // + dst*8 + src
// The register field sits in bits 3 to 5: a has field 7, so ld a, n is 0x06 + 7*8 = 0x3E.
constexpr uint8_t kLdRegisterImmediate = 0x06;  // + r*8
constexpr uint8_t kLdPairImmediate = 0x01;      // + pair*16
// With a as destination this gives 0x46 + 7*8 = 0x7E. The (ix+d) form has the same opcode between
// the index prefix and the displacement byte.
constexpr uint8_t kLdRegisterFromHl = 0x46;     // + r*8, also (ix+d)
constexpr uint8_t kLdHlFromRegister = 0x70;     // + r, also (ix+d)
constexpr uint8_t kLdHlImmediate = 0x36;        // (hl), n and (ix+d), n
constexpr uint8_t kLdAFromBc = 0x0A;
constexpr uint8_t kLdAFromDe = 0x1A;
constexpr uint8_t kLdBcFromA = 0x02;
constexpr uint8_t kLdDeFromA = 0x12;
constexpr uint8_t kLdSpFromHl = 0xF9;
// The maker's CPU.
constexpr uint8_t kLdHlFromSpOffset = 0xC4;     // ld hl, (sp+n)
constexpr uint8_t kLdSpOffsetFromHl = 0xD4;     // ld (sp+n), hl
// Without a prefix this opcode and 0xF4 already mean ix, not hl as in the other forms. Their users
// therefore call putToggledIndexPrefix; putIndexPrefix would select the wrong base register.
constexpr uint8_t kLdHlFromIndexed = 0xE4;      // ld hl, (ix+d)
constexpr uint8_t kLdIndexedFromHl = 0xF4;      // ld (ix+d), hl
// Valid only behind an index prefix: alone, 0x7C is ld a, h and 0x7D is ld a, l, as 0x40 + 7*8 + 4
// and + 5 show.
constexpr uint8_t kLdHlFromIndex = 0x7C;        // ld hl, ix
constexpr uint8_t kLdIndexFromHl = 0x7D;        // ld ix, hl
constexpr uint8_t kLdXpcFromA = 0x67;           // after ED
constexpr uint8_t kLdAFromXpc = 0x77;           // after ED
// The pair is the alternate destination and the base opcode tells the source: ld de', bc is ED,
// 0x49 + 1*16 = 0x59, and ld hl', de is ED, 0x41 + 2*16 = 0x61.
constexpr uint8_t kLdAlternateFromBc = 0x49;    // after ED, + pair*16
constexpr uint8_t kLdAlternateFromDe = 0x41;    // after ED, + pair*16
// ldp (the maker's CPU).
constexpr uint8_t kLdpStoreIndirect = 0x64;     // ldp (hl), hl
constexpr uint8_t kLdpStoreDirect = 0x65;       // ldp (mn), hl
constexpr uint8_t kLdpLoadIndirect = 0x6C;      // ldp hl, (hl)
constexpr uint8_t kLdpLoadDirect = 0x6D;        // ldp hl, (mn)

bool isIndexRegister(int reg)
{
    return reg == kRegIx || reg == kRegIy;
}

// These three registers share one opcode, told apart by the prefix. A negative code, meaning no
// register was read, gives false as well, so callers can use this test alone to refuse both cases.
bool isHlOrIndex(int reg)
{
    return reg == kRegHl || isIndexRegister(reg);
}

// The cast keeps the low byte, so -2 goes out as 0xFE. Nothing is range-checked here; the value is
// taken as the operand parser left it.
void putDisplacement(Assemble& instruction, const AsmOperand& operand)
{
    instruction.put(static_cast<uint8_t>(operand.displacement));
}

// "ld (bc), a" ... "ld (nn), sp": the destination is memory.
void loadIntoMemory(Assemble& instruction)
{
    // Both columns are taken before their operand is parsed, because parsing moves the lexer on.
    // Each refusal below can then point at the operand that caused it.
    const int destinationColumn = gAsmLexer.column;
    const AsmOperand destination = parseMemoryOperand();
    if (destination.kind == AsmOperandKind::kInvalid)
        return skipInstruction();
    if (!expectComma())
        return skipInstruction();
    const int sourceColumn = gAsmLexer.column;
    // A negative code is not an error yet: for (hl) and (ix+d) it means the source is an immediate
    // value. The other destinations have no immediate form and refuse it.
    const int source = parseRegister(instruction, false);
    const int field = byteRegisterField(source);
    const bool maker = onMakerCpu();
    switch (destination.kind) {
    case AsmOperandKind::kIndirect:
        if (destination.reg == kRegBc || destination.reg == kRegDe) {
            if (source != kRegA)
                return refuseInstruction(source < 0 ? kMsgOperandForm : kMsgRegisterNotValid, sourceColumn);
            instruction.put(destination.reg == kRegBc ? kLdBcFromA : kLdDeFromA);
            return;
        }
        if (destination.reg == kRegHl) {
            if (source < 0) {
                instruction.put(kLdHlImmediate);
                putByteOperand(instruction, true);
            } else if (field >= 0) {
                // b has field 0 and a has field 7, so ld (hl), b is 0x70 and ld (hl), a is 0x77.
                instruction.put(static_cast<uint8_t>(kLdHlFromRegister + field));
            } else if (maker && source == kRegHl) {
                // (hl) is (hl+0).
                putToggledIndexPrefix(instruction, kRegHl);
                instruction.put(kLdIndexedFromHl);
                instruction.put(0);
            } else {
                refuseInstruction(kMsgRegisterNotValid, sourceColumn);
            }
            return;
        }
        return refuseInstruction(kMsgOperandForm, destinationColumn);
    case AsmOperandKind::kIndexed:
        if (isIndexRegister(destination.reg)) {
            if (source < 0) {
                // The byte order is fixed: prefix, opcode, displacement, then the value. ld
                // (ix+5), 42 becomes DD 36 05 2A, so the displacement has to be put before the
                // immediate operand is handled.
                putIndexPrefix(instruction, destination.reg);
                instruction.put(kLdHlImmediate);
                putDisplacement(instruction, destination);
                putByteOperand(instruction, true);
            } else if (field >= 0) {
                putIndexPrefix(instruction, destination.reg);
                instruction.put(static_cast<uint8_t>(kLdHlFromRegister + field));
                putDisplacement(instruction, destination);
            } else if (maker && source == kRegHl) {
                // The field test above has already taken the 8-bit registers, so only the 16-bit
                // hl gets here. The prefix is for the base register in the destination, since the
                // stored register is fixed.
                putToggledIndexPrefix(instruction, destination.reg);
                instruction.put(kLdIndexedFromHl);
                putDisplacement(instruction, destination);
            } else {
                refuseInstruction(kMsgRegisterNotValid, sourceColumn);
            }
            return;
        }
        if (destination.reg == kRegHl) {   // (hl+d): only hl is stored there
            if (source != kRegHl)
                return refuseInstruction(kMsgOperandForm, sourceColumn);
            putToggledIndexPrefix(instruction, kRegHl);
            instruction.put(kLdIndexedFromHl);
            putDisplacement(instruction, destination);
            return;
        }
        // (sp+n)
        if (!isHlOrIndex(source))
            return refuseInstruction(source < 0 ? kMsgOperandForm : kMsgRegisterNotValid, sourceColumn);
        // What remains is a base of sp. Here the prefix names the register being stored, not the
        // base: ld (sp+4), hl is D4 04 and ld (sp+4), ix is DD D4 04.
        putIndexPrefix(instruction, source);
        instruction.put(kLdSpOffsetFromHl);
        putDisplacement(instruction, destination);
        return;
    case AsmOperandKind::kDirect: {
        if (source < 0)
            return refuseInstruction(kMsgOperandForm, sourceColumn);
        // The second argument selects the direction: true stores the register, false in
        // loadFromMemory loads it. An empty result means the register has no direct form, and it
        // is refused before any byte is put.
        const std::optional<FixedBytes> opcode = directLoadOpcode(source, true);
        if (!opcode)
            return refuseInstruction(kMsgRegisterNotValid, sourceColumn);
        for (uint8_t i = 0; i < opcode->count; ++i)
            instruction.put(opcode->bytes[i]);
        // The address was parsed before the source register was known, but its bytes belong behind
        // the opcode. It is therefore kept in the operand and written only now.
        putSavedWordOperand(instruction, destination);
        return;
    }
    default:
        return refuseInstruction(kMsgOperandForm, destinationColumn);
    }
}

// "ld r, (hl)" ... "ld sp, (nn)": the source is memory.
void loadFromMemory(Assemble& instruction, int destination, int destinationColumn)
{
    const int sourceColumn = gAsmLexer.column;
    const AsmOperand source = parseMemoryOperand();
    if (source.kind == AsmOperandKind::kInvalid)
        return skipInstruction();
    // Negative for every destination that is not an 8-bit register. The cases below rely on this
    // to separate byte loads from the loads of hl and of the pairs.
    const int field = byteRegisterField(destination);
    const bool maker = onMakerCpu();
    switch (source.kind) {
    case AsmOperandKind::kIndirect:
        if (source.reg == kRegBc || source.reg == kRegDe) {
            // bc and de as addresses work with a alone. The source operand is well formed here, so
            // the error points at the destination.
            if (destination != kRegA)
                return refuseInstruction(kMsgRegisterNotValid, destinationColumn);
            instruction.put(source.reg == kRegBc ? kLdAFromBc : kLdAFromDe);
            return;
        }
        if (source.reg == kRegHl && field >= 0) {
            instruction.put(static_cast<uint8_t>(kLdRegisterFromHl + field * 8));
            return;
        }
        if (source.reg == kRegHl && maker && destination == kRegHl) {
            // (hl) is (hl+0).
            putToggledIndexPrefix(instruction, kRegHl);
            instruction.put(kLdHlFromIndexed);
            instruction.put(0);
            return;
        }
        return refuseInstruction(kMsgOperandForm, sourceColumn);
    case AsmOperandKind::kIndexed:
        if (isIndexRegister(source.reg) && field >= 0) {
            putIndexPrefix(instruction, source.reg);
            instruction.put(static_cast<uint8_t>(kLdRegisterFromHl + field * 8));
            putDisplacement(instruction, source);
            return;
        }
        // The 16-bit load of hl through hl, ix or iy exists on the maker's CPU only. The byte
        // loads are taken above, so an (hl+d) source with an 8-bit destination falls through to
        // the refusal.
        if ((isIndexRegister(source.reg) || source.reg == kRegHl) && maker && destination == kRegHl) {
            putToggledIndexPrefix(instruction, source.reg);
            instruction.put(kLdHlFromIndexed);
            putDisplacement(instruction, source);
            return;
        }
        if (source.reg == kRegSp && isHlOrIndex(destination)) {
            // As in the store to (sp+n), the prefix belongs to the register and not to the base:
            // ld iy, (sp+2) is FD C4 02.
            putIndexPrefix(instruction, destination);
            instruction.put(kLdHlFromSpOffset);
            putDisplacement(instruction, source);
            return;
        }
        return refuseInstruction(kMsgOperandForm, sourceColumn);
    case AsmOperandKind::kDirect: {
        // The register decides both the opcode and its length, so the bytes come as a counted
        // list. The address parsed earlier follows them.
        const std::optional<FixedBytes> opcode = directLoadOpcode(destination, false);
        if (!opcode)
            return refuseInstruction(kMsgRegisterNotValid, destinationColumn);
        for (uint8_t i = 0; i < opcode->count; ++i)
            instruction.put(opcode->bytes[i]);
        putSavedWordOperand(instruction, source);
        return;
    }
    default:
        return refuseInstruction(kMsgOperandForm, sourceColumn);
    }
}

// "ld r, n", "ld rr, nn", "ld ix, nn".
void loadImmediate(Assemble& instruction, int destination, int destinationColumn)
{
    // The three kinds are tried in turn: byte register, pair, index register. The first two fields
    // are negative when the register is not of that kind, which leaves ix and iy for the third
    // branch.
    const int field = byteRegisterField(destination);
    const int pair = pairField(destination, kRegHl);
    if (field >= 0) {
        instruction.put(static_cast<uint8_t>(kLdRegisterImmediate + field * 8));
        putByteOperand(instruction, false);
    } else if (pair >= 0) {
        instruction.put(static_cast<uint8_t>(kLdPairImmediate + pair * 16));
        putWordOperand(instruction);
    } else if (isIndexRegister(destination)) {
        putIndexPrefix(instruction, destination);
        // An index register borrows the opcode of hl behind its prefix: hl is pair 2, 0x01 + 2*16
        // = 0x21, so ld ix, nn begins DD 21.
        instruction.put(static_cast<uint8_t>(kLdPairImmediate + pairField(kRegHl, kRegHl) * 16));
        putWordOperand(instruction);
    } else {
        refuseInstruction(kMsgRegisterNotValid, destinationColumn);
    }
}

void putEd(Assemble& instruction, uint8_t opcode)
{
    instruction.put(kEdPrefix);
    instruction.put(opcode);
}

// Register to register: 8-bit, the interrupt registers, xpc, sp, the index
// registers and the maker's loads into an alternate pair.
void loadRegisterFromRegister(Assemble& instruction, const MarkedRegister& destination, int source,
                              int sourceColumn)
{
    // The tests below run in order and the first match wins. Only the byte-to-byte case is decided
    // by fields alone; the rest name their registers, and a combination that matches none is
    // refused at the source's column.
    const int to = destination.reg;
    const int toField = byteRegisterField(to);
    const int fromField = byteRegisterField(source);
    const bool maker = onMakerCpu();
    const bool interruptTo = to == kRegI || to == kRegR;
    const bool interruptFrom = source == kRegI || source == kRegR;
    if (toField >= 0 && fromField >= 0) {
        // ld a, b is 0x40 + 7*8 + 0 = 0x78. Field 6 stands for (hl), which is handled by the
        // memory functions and does not come through here.
        instruction.put(static_cast<uint8_t>(kLdRegisterRegister + toField * 8 + fromField));
    } else if (to == kRegA && interruptFrom) {
        // The interrupt register is passed in both directions, with the flag true when a is the
        // destination. The CPU is passed too, because it has a part in the choice of opcode.
        putEd(instruction, interruptRegisterLoadOpcode(source, true, maker));
    } else if (interruptTo && source == kRegA) {
        putEd(instruction, interruptRegisterLoadOpcode(to, false, maker));
    } else if (maker && to == kRegA && source == kRegXpc) {
        putEd(instruction, kLdAFromXpc);
    } else if (maker && to == kRegXpc && source == kRegA) {
        putEd(instruction, kLdXpcFromA);
    } else if (to == kRegSp && isHlOrIndex(source)) {
        putIndexPrefix(instruction, source);
        instruction.put(kLdSpFromHl);
    } else if (maker && isIndexRegister(to) && source == kRegHl) {
        // In both directions the prefix names the index register, whichever side it is on; the
        // opcode tells the direction. ld ix, hl is DD 7D and ld hl, ix is DD 7C.
        putIndexPrefix(instruction, to);
        instruction.put(kLdIndexFromHl);
    } else if (maker && to == kRegHl && isIndexRegister(source)) {
        putIndexPrefix(instruction, source);
        instruction.put(kLdHlFromIndex);
    } else if (maker && destination.marked && pairField(to, kRegHl) >= 0 &&
               (source == kRegBc || source == kRegDe)) {
        // The opcode names the alternate destination itself.
        dropAlternateMark(instruction, destination);
        const uint8_t base = source == kRegBc ? kLdAlternateFromBc : kLdAlternateFromDe;
        putEd(instruction, static_cast<uint8_t>(base + pairField(to, kRegHl) * 16));
    } else {
        refuseInstruction(kMsgRegisterNotValid, sourceColumn);
    }
}

// "ld register, source".
void loadIntoRegister(Assemble& instruction)
{
    const int destinationColumn = gAsmLexer.column;
    const MarkedRegister destination = parseMarkedRegister(instruction, true);
    if (destination.reg < 0)
        return skipInstruction();
    if (!expectComma())
        return skipInstruction();
    // The first token decides: a source that opens with a parenthesis is handled as memory, not as
    // an immediate expression. The register is already parsed, so its code and column are handed
    // on for the checks and messages there.
    if (gAsmLexer.kind == '(')
        return loadFromMemory(instruction, destination.reg, destinationColumn);
    const int sourceColumn = gAsmLexer.column;
    const int source = parseRegister(instruction, false);
    // No register was recognised, so the source is an expression. loadImmediate gets the
    // destination's column, because the destination is the only thing it can refuse by itself.
    if (source < 0)
        return loadImmediate(instruction, destination.reg, destinationColumn);
    loadRegisterFromRegister(instruction, destination, source, sourceColumn);
}

// The memory operand of ldp: (hl), (ix), (iy) or (mn); any other is 461.
bool isLdpMemory(const AsmOperand& operand)
{
    switch (operand.kind) {
    case AsmOperandKind::kIndirect: return operand.reg == kRegHl;
    // ldp has no displacement byte, and putLdp writes none. (ix+0) therefore passes as (ix), while
    // (ix+5) has to be refused here or its offset would be lost.
    case AsmOperandKind::kIndexed: return isIndexRegister(operand.reg) && operand.displacement == 0;
    case AsmOperandKind::kDirect: return true;
    default: return false;
    }
}

// One ldp form: the register that goes with the memory operand (hl for the
// register-indirect forms, hl/ix/iy for (mn)), and its bytes.
void putLdp(Assemble& instruction, const AsmOperand& memory, int reg, int regColumn, uint8_t indirect,
            uint8_t direct)
{
    if (memory.kind == AsmOperandKind::kDirect) {
        if (!isHlOrIndex(reg))
            return refuseInstruction(kMsgRegisterNotValid, regColumn);
        // ED and the index prefix exclude each other, so one replaces the other. With a direct
        // address the data register chooses it: ldp (mn), hl starts ED 65 and ldp (mn), ix starts
        // DD 65.
        instruction.put(reg == kRegHl ? kEdPrefix : indexRegisterPrefix(reg));
        instruction.put(direct);
        putSavedWordOperand(instruction, memory);
        return;
    }
    if (reg != kRegHl)
        return refuseInstruction(kMsgRegisterNotValid, regColumn);
    // With a register as address the choice moves to the memory operand, as the data register can
    // only be hl: ldp (hl), hl is ED 64 and ldp (ix), hl is DD 64.
    instruction.put(memory.reg == kRegHl ? kEdPrefix : indexRegisterPrefix(memory.reg));
    instruction.put(indirect);
}

}  // namespace

// The first token settles the direction. Stores read the memory operand first and the register
// after it, while loads do the reverse, hence the two separate functions.
void encodeLd(Assemble& instruction)
{
    if (gAsmLexer.kind == '(')
        loadIntoMemory(instruction);
    else
        loadIntoRegister(instruction);
}

// Both directions collect the same things, a memory operand and a register with its column, and
// end in putLdp. Only the order of reading and the pair of opcodes differ, and nothing is put
// until both operands have been read.
void encodeLdp(Assemble& instruction)
{
    if (gAsmLexer.kind == '(') {
        const int memoryColumn = gAsmLexer.column;
        const AsmOperand memory = parseMemoryOperand();
        if (memory.kind == AsmOperandKind::kInvalid)
            return skipInstruction();
        if (!isLdpMemory(memory))
            return refuseInstruction(kMsgLdpForm, memoryColumn);
        if (!expectComma())
            return skipInstruction();
        const int regColumn = gAsmLexer.column;
        const int reg = parseRegisterOrFail(instruction, false);
        if (reg < 0)
            return skipInstruction();
        return putLdp(instruction, memory, reg, regColumn, kLdpStoreIndirect, kLdpStoreDirect);
    }
    const int regColumn = gAsmLexer.column;
    const int reg = parseRegisterOrFail(instruction, false);
    if (reg < 0)
        return skipInstruction();
    if (!expectComma())
        return skipInstruction();
    const int memoryColumn = gAsmLexer.column;
    // A source without a parenthesis gets the ldp message here, before parseMemoryOperand is asked
    // to read it; ldp has no immediate or register source.
    if (gAsmLexer.kind != '(')
        return refuseInstruction(kMsgLdpForm, memoryColumn);
    const AsmOperand memory = parseMemoryOperand();
    if (memory.kind == AsmOperandKind::kInvalid)
        return skipInstruction();
    if (!isLdpMemory(memory))
        return refuseInstruction(kMsgLdpForm, memoryColumn);
    putLdp(instruction, memory, reg, regColumn, kLdpLoadIndirect, kLdpLoadDirect);
}
