// Operand bytes of instructions and of initialised data.
#include "compcore/codegen/operand_items.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/operand.h"

void GenericItem::set(uint32_t v, int16_t n)
{
    value = v;
    count = n;
    position = 0;
}

void GenericItem::setFromOperand(const object& op)
{
    // Any declarator level turns the constant into a 2-byte address, whatever its base type.
    const int32_t type = firstLevel(op.modifier) == kLevelPlain ? op.type : kTypeVoid;
    switch (type) {
    case kTypeChar: set(static_cast<uint32_t>(op.value), 1); break;
    case kTypeInt:
    case kTypeUnsigned:
    case kTypeVoid: set(static_cast<uint32_t>(op.value), 2); break;
    case kTypeLong:
    case kTypeUnsignedLong:
    case kTypeFloat: set(static_cast<uint32_t>(op.value), 4); break;
    default:
        set(0, 0);
        reportCodegenError(kMsgImmediateType);
        break;
    }
}

// The position survives between calls, so a value can go out in chunks: 0x12345678 in two calls of
// 2 gives 78 56, then 34 12. Clearing the count afterwards is what makes empty() true.
void GenericItem::emitBytes(int n)
{
    while (n-- > 0 && position < count) {
        emitOne(static_cast<uint8_t>(value >> (8 * position)));
        ++position;
    }
    if (position >= count)
        count = 0;
}

void OpcodeOperand::emitOne(uint8_t byte)
{
    emitByte(byte);
}

// Without a root constant cache the byte is dropped, yet emitBytes still counts it as emitted.
void InitializedData::emitOne(uint8_t byte)
{
    if (gCacheSelection.rootConstants)
        gCacheSelection.rootConstants->putByte(byte);
}
