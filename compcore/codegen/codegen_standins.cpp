// STAND-INS of the code generator (see codegen_standins.h).
#include "compcore/codegen/codegen_standins.h"

#include "compcore/codegen/emit_cache_instances.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kAsmLineSize = 1024;
constexpr uint8_t kLongJumpOpcode = 0xC7;
}  // namespace

int32_t buildStartupCode(int, int, uint16_t* secondSize)
{
    if (secondSize)
        *secondSize = 0;
    return 0;
}

std::vector<EmittedLine>& emittedAsmLines()
{
    static std::vector<EmittedLine> lines;
    return lines;
}

int emitAsmLine(const char* format, ...)
{
    char line[kAsmLineSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    EmitCache* const cache = gCurrentCodeCache;
    emittedAsmLines().push_back({line, cache, cache ? cache->current() : gNullAddress});
    if (cache && std::strncmp(line, "ljp ", 4) == 0) {
        const uint32_t target = static_cast<uint32_t>(std::strtoul(line + 4, nullptr, 10));
        const uint8_t bytes[] = {kLongJumpOpcode, static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8),
                                 static_cast<uint8_t>(target >> 16)};
        cache->putBytes(bytes, 4);
    }
    return 0;
}

// --- Emission interface ----------------------------------------------------
#include "compcore/codegen/emission.h"

void emitByte(uint8_t opcode)
{
    gCurrentCodeCache->putByte(opcode);
}

void emitValueAt(ADDR24 address, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        gCurrentCodeCache->putByteAt(address, static_cast<uint8_t>(value >> (8 * i)));
        address = addr24Add(address, 1);
    }
}

void emitByteAt(ADDR24 address, uint8_t byte)
{
    emitValueAt(address, byte, 1);
}

void emitWordAt(ADDR24 address, uint16_t value)
{
    emitValueAt(address, value, 2);
}

// --- Jumps and calls ---------------------------------------------------------
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/jump_fixups.h"

namespace {
constexpr uint8_t kLongCallOpcode = 0xCF;
constexpr uint8_t kAddressedOpcodes = 0xC0;
}  // namespace

ADDR24 emitAddressedInstruction(ADDR24 target, uint8_t opcode, const symbol*)
{
    emitByte(opcode);
    const ADDR24 operand = gCurrentCodeCache->current();
    emitByte(static_cast<uint8_t>(target.offset));
    emitByte(static_cast<uint8_t>(target.offset >> 8));
    if (gTargetCpuFlag == 1 && (opcode == kLongJumpOpcode || opcode == kLongCallOpcode))
        emitByte(target.page);
    return operand;
}

JumpFixup emitJump(ADDR24 target, uint8_t opcode)
{
    if ((opcode & kAddressedOpcodes) == kAddressedOpcodes)
        return {opcode, addr24Value(emitAddressedInstruction(target, opcode))};
    emitByte(opcode);
    const ADDR24 operand = gCurrentCodeCache->current();
    emitByte(static_cast<uint8_t>(target.offset));
    return {opcode, addr24Value(operand)};
}

ADDR24 emitCall(ADDR24 target, uint8_t opcode, const symbol* entry)
{
    return emitAddressedInstruction(target, opcode, entry);
}

void patchJumpFixup(const JumpFixup& fixup, ADDR24 target)
{
    emitWordAt(toAddr24(fixup.operand), target.offset);
}

// --- Code-label references ---------------------------------------------------
#include "compcore/codegen/code_labels.h"

ADDR24 referenceCodeLabel(const char*, uint16_t, uint8_t)
{
    return gNullAddress;
}

ADDR24 emitCallByName(const char*)
{
    return emitCall(gNullAddress, 0xCD);
}

uint8_t readCodeByte(ADDR24 address)
{
    return gCurrentCodeCache->readByteAt(address);
}
