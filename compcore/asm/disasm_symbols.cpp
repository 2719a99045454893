// Naming of call and jump targets for the disassembler.
#include "compcore/asm/disasm_symbols.h"

#include "compcore/base/addr_directory.h"

namespace {

// Storage kinds whose entries hold no address of their own.
constexpr uint8_t kFrameVariable = 2;
constexpr uint8_t kRegisterVariable = 4;
constexpr uint8_t kLocalTypedef = 6;
constexpr uint8_t kTypedef = 7;
constexpr uint8_t kLocalConstant = 8;
constexpr uint8_t kConstant = 9;
// Kinds shared by structure members and functions found by function-only
// lookups; only a function among them has an address.
constexpr uint8_t kLocalMemberOrFunction = 253;
constexpr uint8_t kMemberOrFunction = 255;

bool isFunction(uint32_t modifier)
{
    return (modifier & 3) == 3;
}

bool mayNameAddress(const GlobalSymbolView& entry)
{
    switch (entry.kind) {
    case kFrameVariable:
    case kRegisterVariable:
    case kLocalTypedef:
    case kTypedef:
    case kLocalConstant:
    case kConstant:
        return false;
    case kLocalMemberOrFunction:
    case kMemberOrFunction:
        return isFunction(entry.modifier);
    default:
        return true;
    }
}

}  // namespace

const char* symbolForAddress(ADDR24 address)
{
    const ADDR24 target = findRootStub(address);
    const char* name = nullptr;
    walkGlobalSymbols([&](const GlobalSymbolView& entry) {
        if (entry.address.offset == 0 || !mayNameAddress(entry))
            return false;
        if (!addr24Equal(target, entry.address))
            return false;
        name = entry.name;
        return true;
    });
    return name;
}
