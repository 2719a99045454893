// Jumps and calls across the split address space, and the scopes of forward
// jumps that wait for their targets.
#include "compcore/codegen/jump_fixups.h"

#include "compcore/base/addr_directory.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

#include <unordered_set>

namespace {

constexpr uint8_t kJp = 0xC3;
constexpr uint8_t kCall = 0xCD;
constexpr uint8_t kLongJump = 0xC7;
constexpr uint8_t kLongCall = 0xCF;
// Opcodes with all of these bits take a 16-bit address (jp, call, ljp, lcall).
constexpr uint8_t kAddressedBits = 0xC0;
// The conditional jp forms are 11ccc010; flipping bit 3 inverts the condition.
constexpr uint8_t kConditionalJpMask = 0xC7;
constexpr uint8_t kConditionalJpForm = 0xC2;
constexpr uint8_t kInvertCondition = 0x08;
constexpr int kJpSize = 3;
constexpr int kLongJumpSize = 4;
// "add sp, -2" and "add sp, 2" around a long call of a root stub's function.
constexpr uint8_t kAddSp = 0x27;
constexpr uint8_t kMinusTwo = 0xFE;
constexpr uint8_t kPlusTwo = 0x02;
// "ld a, page" and "out0 (0x38), a": the Z180 maps a page into the xmem
// window through its common bank register.
constexpr uint8_t kLoadA = 0x3E;
constexpr uint8_t kPushAf = 0xF5;
constexpr uint8_t kPopAf = 0xF1;
const uint8_t kLoadCbr[] = {0xED, 0x39, 0x38};
// Room kept in the xmem code cache after every instruction.
constexpr int kInstructionRoom = 32;
constexpr int kCallSize = 3;
constexpr int kLongCallSize = 4;
// "A patched call would need more room than its call site left."
constexpr unsigned kNoRoomForLongCallText = 2183;

// The operands of the calls emitted with a byte of room for the lcall they
// may become (this compile's).
std::unordered_set<uint32_t> gCallsWithRoom;

bool onMakerCpu()
{
    return gTargetCpuFlag == 1;
}

bool hasAddress(uint8_t opcode)
{
    return (opcode & kAddressedBits) == kAddressedBits;
}

bool isConditionalJp(uint8_t opcode)
{
    return (opcode & kConditionalJpMask) == kConditionalJpForm;
}

bool inWindow(ADDR24 address)
{
    return addr24InXmemWindow(address);
}

bool isUnresolved(ADDR24 address)
{
    return address.offset == 0 && address.page == 0;
}

ADDR24 codeAddress()
{
    return gCurrentCodeCache->current();
}

// The instruction boundary, and room for the next instruction in the
// current xmem window.
void endInstruction()
{
    gLastCodeAddress = codeAddress();
    if (gCacheSelection.xmemCode)
        gCacheSelection.xmemCode->ensureRoom(kInstructionRoom, 0);
}

void emitAddress(ADDR24 target)
{
    emitByte(static_cast<uint8_t>(target.offset));
    emitByte(static_cast<uint8_t>(target.offset >> 8));
}

// The near form: opcode, then the 16-bit target (or the low byte of a jr
// displacement), with the page byte after an ljp. Answers the operand.
ADDR24 emitNear(ADDR24 target, uint8_t opcode)
{
    emitByte(opcode);
    const ADDR24 operand = codeAddress();
    if (hasAddress(opcode)) {
        emitAddress(target);
        if (opcode == kLongJump && onMakerCpu())
            emitByte(target.page);
    } else {
        emitByte(static_cast<uint8_t>(target.offset));
    }
    endInstruction();
    return operand;
}

// A jump out of the current code's reach: its target is in the window, and
// the code stands in root memory, at the window base or on another page.
// The Z180 has no long forms, so there every jump is near.
bool isFar(ADDR24 target, uint8_t opcode)
{
    const ADDR24 here = codeAddress();
    return onMakerCpu() && hasAddress(opcode) && inWindow(target) &&
           (here.offset <= gXmemWindowBase || here.page != target.page);
}

// On the Z180 a jump from xmem code to xmem code on another page must map
// the target's page first.
bool isZ180Far(ADDR24 target, uint8_t opcode)
{
    const ADDR24 here = codeAddress();
    return !onMakerCpu() && (opcode == kJp || isConditionalJp(opcode)) && inWindow(target) && inWindow(here) &&
           here.page != target.page;
}

// Maps the target's page (CBR) and jumps there, keeping A and the flags:
// code carries answers in them across such jumps (a cofunction's state
// code, a condition tested behind the jump). Answers the jump's operand.
ADDR24 emitZ180PageJump(ADDR24 target)
{
    emitByte(kPushAf);
    emitByte(kLoadA);
    emitByte(target.page);
    for (uint8_t byte : kLoadCbr)
        emitByte(byte);
    emitByte(kPopAf);
    return emitNear(target, kJp);
}

// Xmem code cannot change its own page: it jumps to the mapping in root
// code.
JumpFixup emitZ180FarJump(ADDR24 target, uint8_t opcode)
{
    setEmitAddress(gCacheSelection.rootCode->current());
    const ADDR24 mapping = codeAddress();
    const ADDR24 operand = emitZ180PageJump(target);
    setEmitAddress(gCacheSelection.xmemCode->current());
    emitNear(mapping, opcode);
    return {kJp, addr24Value(operand)};
}

// The opcode of a call whose target lies in the window: C code and "No
// Bouncers" reach it with an lcall.
uint8_t windowCallOpcode(uint8_t opcode)
{
    return (gSourceMode != 0 || noBouncersInEffect()) ? kLongCall : opcode;
}

// The bytes a call site holds: the call as emitted, and its byte of room.
int callSiteRoom(uint8_t emitted, ADDR24 operand)
{
    if (onMakerCpu() && emitted == kLongCall)
        return kLongCallSize;
    return kCallSize + (gCallsWithRoom.count(addr24Value(operand)) ? 1 : 0);
}

// The bytes the call to a target in the window takes when it is patched.
int patchedCallSize(uint8_t opcode)
{
    return onMakerCpu() && windowCallOpcode(opcode) == kLongCall ? kLongCallSize : kCallSize;
}

void emitStackAdjust(uint8_t amount)
{
    emitByte(kAddSp);
    emitByte(amount);
    endInstruction();
}

// Puts a positioned cache back at an address it left.
void returnTo(EmitCache* cache, ADDR24 address)
{
    if (cache->initialised() && addr24Value(cache->current()) != addr24Value(address))
        cache->setAddress(address);
}

}  // namespace

std::vector<JumpFixupScope> gJumpFixupScopes;

ADDR24 emitAddressedInstruction(ADDR24 target, uint8_t opcode, const symbol* entry, CallRoom room)
{
    emitByte(opcode);
    const ADDR24 operand = codeAddress();
    emitAddress(target);
    if (onMakerCpu() && (opcode == kLongCall || opcode == kLongJump))
        emitByte(target.page);
    // Under "No Bouncers" a C call whose target is still open may turn into
    // an lcall when it is patched: keep room for the page byte.
    if (noBouncersInEffect() && room == CallRoom::ForLongCall && opcode == kCall && isUnresolved(target) &&
        !(entry && entry->placement == 0)) {
        emitByte(0x00);
        gCallsWithRoom.insert(addr24Value(operand));
    } else {
        // Code emitted again over an earlier trial leaves no stale room.
        gCallsWithRoom.erase(addr24Value(operand));
    }
    endInstruction();
    return operand;
}

JumpFixup emitJump(ADDR24 target, uint8_t opcode)
{
    if (isZ180Far(target, opcode))
        return emitZ180FarJump(target, opcode);
    if (!isFar(target, opcode))
        return {opcode, addr24Value(emitNear(target, opcode))};
    if (opcode == kLongJump)
        return {kLongJump, addr24Value(emitAddressedInstruction(target, kLongJump))};
    if (inWindow(codeAddress())) {
        // The xmem code jumps to an ljp in root code.
        setEmitAddress(gCacheSelection.rootCode->current());
        const ADDR24 longJump = emitAddressedInstruction(target, kLongJump);
        setEmitAddress(gCacheSelection.xmemCode->current());
        emitNear(addr24Add(longJump, -1), opcode);
        return {kLongJump, addr24Value(longJump)};
    }
    // Root code takes the ljp in place; a condition skips over it when it
    // does not hold.
    if (isConditionalJp(opcode))
        emitNear(addr24Add(codeAddress(), kJpSize + kLongJumpSize),
                 static_cast<uint8_t>(opcode ^ kInvertCondition));
    return {kLongJump, addr24Value(emitAddressedInstruction(target, kLongJump))};
}

ADDR24 emitCall(ADDR24 target, uint8_t opcode, const symbol* entry, CallRoom room)
{
    if (!onMakerCpu())
        return emitAddressedInstruction(target, opcode, entry, room);
    // Measured code must not come out shorter than the final code.
    if (gMeasureOnly)
        opcode = kLongCall;
    if (target.offset == 0)
        return emitAddressedInstruction(target, opcode, entry, room);
    if (inWindow(target)) {
        opcode = windowCallOpcode(opcode);
    } else if (gSourceMode != 0) {
        const ADDR24 function = resolveRootStub(target);
        if (inWindow(function)) {
            if (noBouncersInEffect())
                return emitCall(function, opcode, entry, room);
            // The lcall pushes one byte more than a call: the function
            // returns through its stub's frame.
            emitStackAdjust(kMinusTwo);
            const ADDR24 operand = emitCall(function, opcode, entry);
            emitStackAdjust(kPlusTwo);
            return operand;
        }
    } else if (opcode == kLongCall) {
        target = resolveRootStub(target);
    }
    return emitAddressedInstruction(target, opcode, entry);
}

void patchJumpFixup(const JumpFixup& fixup, ADDR24 target, const char* name)
{
    const ADDR24 operand = toAddr24(fixup.operand);
    if (!inWindow(target)) {
        emitWordAt(operand, target.offset);
        return;
    }
    EmitCache* const rootCode = gCacheSelection.rootCode;
    EmitCache* const xmemCode = gCacheSelection.xmemCode;
    EmitCache* const current = gCurrentCodeCache;
    const bool siteInRoot = !inWindow(operand);

    // The opcode byte; an operand at the window base belongs to an opcode at
    // the end of the previous page's window.
    ADDR24 opcodeAt = operand;
    opcodeAt.offset = static_cast<uint16_t>(opcodeAt.offset - 1);
    if (opcodeAt.offset == gXmemWindowBase - 1) {
        opcodeAt.page = static_cast<uint8_t>(opcodeAt.page - 1);
        opcodeAt.offset = static_cast<uint16_t>(opcodeAt.offset + kXmemPageSize);
    }

    const ADDR24 rootAt = rootCode->current();
    const ADDR24 xmemAt = xmemCode->current();
    const ADDR24 boundary = gLastCodeAddress;
    // Read before the owning cache is moved onto the site: from there on the
    // byte would lie past its current address.
    uint8_t opcode = fixup.opcode;
    if (opcode == 0)
        opcode = (siteInRoot ? rootCode : xmemCode)->readByteAt(opcodeAt);

    const bool isCall = opcode == kCall || (onMakerCpu() && opcode == kLongCall);
    // A call that grows when it is patched would overwrite the instruction
    // behind it: it is refused, and the site is left as it is.
    if (isCall && patchedCallSize(opcode) > callSiteRoom(opcode, operand)) {
        reportErrorAtCursor(loadResourceString(kNoRoomForLongCallText), name ? name : "");
        return;
    }
    setEmitAddress(opcodeAt);
    if (noBouncersInEffect() && opcode == kCall)
        opcode = kLongCall;

    // A root site cannot hold an ljp in place of a jp: it jumps to a stub at
    // the end of root code instead.
    const bool diverted = siteInRoot && !isCall && opcode != kLongJump;
    ADDR24 back = gNullAddress;
    if (diverted) {
        emitNear(rootAt, kJp);
        back = codeAddress();
        setEmitAddress(rootAt);
    }
    if (isCall)
        emitCall(target, opcode);
    else
        emitJump(target, opcode);
    if (diverted && opcode != kJp && !noBouncersInEffect())
        emitNear(back, kJp);

    // Root code goes on after the stub, or where it stood when the site was
    // patched in place; xmem code where it stood.
    const ADDR24 rootResume = siteInRoot && !diverted ? rootAt : rootCode->current();
    returnTo(rootCode, rootResume);
    returnTo(xmemCode, xmemAt);
    gCurrentCodeCache = current;
    gLastCodeAddress = boundary;
}

void pushJumpFixupScope()
{
    gJumpFixupScopes.emplace_back();
}

void popJumpFixupScope()
{
    if (!gJumpFixupScopes.empty())
        gJumpFixupScopes.pop_back();
}

void fileJumpFixup(uint16_t key, const JumpFixup& fixup)
{
    if (gJumpFixupScopes.empty())
        pushJumpFixupScope();
    gJumpFixupScopes.back().emplace(key, fixup);
}

void resolveJumpFixups(uint16_t key)
{
    if (gJumpFixupScopes.empty())
        return;
    JumpFixupScope& innermost = gJumpFixupScopes.back();
    const ADDR24 target = codeAddress();
    const auto range = innermost.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        patchJumpFixup(it->second, target);
    innermost.erase(range.first, range.second);
}

void clearJumpFixupScopes()
{
    gJumpFixupScopes.clear();
    gCallsWithRoom.clear();
}
