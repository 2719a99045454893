// References to code labels and routines by name from generated code.
#include "compcore/codegen/code_labels.h"

#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/tables/cc_stab.h"

#include <algorithm>
#include <string>

namespace {

// Label names are cut to this many characters.
constexpr size_t kLabelNameLimit = 35;
// Fixup flag of a code-label use: a later global definition may resolve it.
constexpr uint16_t kGlobalMayResolve = 0x0002;
// Fixup flag of a routine called by name.
constexpr uint16_t kRoutineCall = 0x0100;
// Flags that place the address operand after the opcode's first byte.
constexpr uint16_t kOperandAtThree = 0x1000;
constexpr uint16_t kOperandAtTwo = 0x0800;
constexpr uint8_t kCall = 0xCD;

}  // namespace

ADDR24 referenceCodeLabel(const char* name, uint16_t fixupFlags, uint8_t extraByte)
{
    std::string label(name, std::min(std::char_traits<char>::length(name), kLabelNameLimit));
    std::replace(label.begin(), label.end(), '.', '_');

    const symbol* const entry = findSymbolIn(gGlobalSymbols, label.c_str());
    if (entry && addr24Value(entry->address) != 0)
        return entry->address;

    const ADDR24 patchAt =
        addr24Along(gCurrentCodeCache->current(), operandOffsetFromFlags(0, fixupFlags));
    const LabelReference reference = referenceLabel(
        label.c_str(), patchAt, static_cast<uint16_t>(fixupFlags | kGlobalMayResolve), 0, extraByte, nullptr);
    return reference.defined ? reference.address : gNullAddress;
}

ADDR24 emitCallByName(const char* name, CallRoom room)
{
    const symbol* const entry = findSymbolIn(gGlobalSymbols, name);
    // A C function called by name (a bit function, a chain's function) may
    // be placed in xmem, where its call becomes an lcall.
    if (entry && firstLevel(entry->modifier) == kLevelFunction)
        room = CallRoom::ForLongCall;
    flushPendingPush();
    const ADDR24 address =
        referenceCodeLabel(name, static_cast<uint16_t>(fixupFlagsForOpcode(kCall) | kRoutineCall), kCall);
    return emitCall(address, kCall, entry, room);
}

uint8_t readCodeByte(ADDR24 address)
{
    return gCurrentCodeCache->readByteAt(address);
}

uint16_t fixupFlagsForOpcode(uint8_t)
{
    // Every opcode of this code generator has its operand right after it.
    return 0;
}

int operandOffsetFromFlags(uint8_t opcode, uint16_t fixupFlags)
{
    if (opcode != 0)
        return 1;
    if (fixupFlags & kOperandAtThree)
        return 3;
    if (fixupFlags & kOperandAtTwo)
        return 2;
    return 1;
}
