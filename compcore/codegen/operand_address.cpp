// The address of a memory operand, with the label reference that fills it in
// when it is still open.
#include "compcore/codegen/operand.h"

#include "compcore/base/compile_modes.h"
#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/function_state.h"

namespace {

// A temporary compile other than the watch function's own body resolves
// only what is defined already.
uint32_t watchFlags()
{
    return (gTempCompileMode != 0 && gTempCompileMode != 2) ? static_cast<uint32_t>(kFixupResolveOnly) : 0u;
}

ADDR24 patchPosition(uint32_t flags)
{
    EmitCache* cache = (flags & kPatchInRootConstants) ? gCacheSelection.rootConstants : gCurrentCodeCache;
    return cache ? cache->current() : gNullAddress;
}

ADDR24 reference(const char* name, uint32_t flags, int32_t addend)
{
    const LabelReference answer = referenceLabel(name, patchPosition(flags), flags & ~kPatchInRootConstants,
                                                 static_cast<uint16_t>(addend), 0, nullptr);
    return answer.defined ? answer.address : gNullAddress;
}

}  // namespace

ADDR24 resolveOperandAddress(const object& op, int32_t addend, uint32_t flags)
{
    ADDR24 address = gNullAddress;
    if (op.symbol == &gLiteralLabelSymbol) {
        addend += op.value;
        flags |= kFixupLocal | watchFlags();
        address = reference(op.labelText ? op.labelText : "", flags, addend);
    } else if (isStaticFunction(op)) {
        ::symbol* entry = op.symbol;
        flags |= kFixupLocal | kFixupGlobal;
        address = entry->address;
        if (noBouncersInEffect() && address.offset == 0) {
            // Not placed yet: should it land in xmem, its definition gives it
            // the root stub that this value names.
            entry->refFlags |= kSymbolAddressTaken;
        } else if (noBouncersInEffect() && addr24InXmemWindow(address)) {
            // Its address as a value must lie in root memory: its root stub.
            address = entry->stubAddress;
            if (address.offset == 0) {
                gPendingRootStubs.push_back(entry);
                flags |= kFixupRedefinable;
                flags &= ~static_cast<uint32_t>(kFixupNoPatch);
                entry->refFlags |= kSymbolAddressTaken;
            }
        }
        if (address.offset == 0)
            address = reference(entry->name, flags | watchFlags(), addend);
    } else if (op.location != kLocConstant) {
        addend += op.value;
        if (isAddressKnown(op)) {
            if (op.symbol && op.symbol->kind == kLocExtern) {
                // Placed by its label, not by a definition of the symbol.
                const QnFixupRec* record = labelRecordOf(op.symbol->name);
                address = record ? record->address : op.symbol->address;
            } else if (op.symbol) {
                address = op.symbol->address;
            }
        } else {
            address = reference(op.symbol->name, flags | kFixupLocal | kFixupGlobal, addend);
        }
    } else if (gErrorCount == 0) {
        reportCodegenError(kMsgConstantNotAddress);
    }
    return addr24Add(address, addend);
}
