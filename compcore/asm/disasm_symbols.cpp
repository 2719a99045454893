// Naming of call and jump targets for the disassembler.
#include "compcore/asm/disasm_symbols.h"

#include "compcore/base/addr_directory.h"
#include "compcore/tables/cc_stab.h"

namespace {

// Storage kinds whose entries hold a value, not an address of their own.
constexpr uint8_t kFrameVariable = 2;
constexpr uint8_t kRegisterVariable = 4;
constexpr uint8_t kLocalTypedef = 6;
constexpr uint8_t kLocalConstant = 8;

bool isFunction(uint32_t modifier)
{
    return (modifier & 3) == 3;
}

bool mayNameAddress(const symbol& entry)
{
    switch (entry.kind) {
    case kFrameVariable:
    case kRegisterVariable:
    case kLocalTypedef:
    case kKindGlobalTypedef:
    case kLocalConstant:
    case kKindGlobalOther:   // enumeration constants
        return false;
    case kKindLocalMember:
    case kKindMember:
        // Structure members share these kinds; only a function has an address.
        return isFunction(entry.modifier);
    default:
        return true;
    }
}

// The entries of the global table in the order they were made, until visit
// returns true.
template <typename Visit>
void walkGlobalSymbols(Visit visit)
{
    if (!symbolAreasAllocated())
        return;
    uint32_t position = gGlobalSymbols.entriesBegin;
    while (position < gGlobalSymbols.nextFreeEntry) {
        const symbol* entry = symbolEntryAt(position);
        if (visit(*entry))
            return;
        if (entry->entryEnd <= static_cast<int32_t>(position))
            return;   // a broken chain ends the walk rather than looping
        position = static_cast<uint32_t>(entry->entryEnd);
    }
}

}  // namespace

const char* symbolForAddress(ADDR24 address)
{
    const ADDR24 target = findRootStub(address);
    const char* name = nullptr;
    walkGlobalSymbols([&](const symbol& entry) {
        if (entry.address.offset == 0 || !mayNameAddress(entry) ||
            !addr24Equal(target, entry.address))
            return false;
        name = entry.name;
        return true;
    });
    return name;
}
