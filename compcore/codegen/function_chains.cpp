// The chain registry and the generation of the chain bodies.
#include "compcore/codegen/function_chains.h"

#include "compcore/asm/encoder_support.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/frontend/costatement.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/image/image_log.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/cc_stab.h"

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Chains come out in the order of the names' text comparison.
struct ChainNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return lstrcmpA(a.c_str(), b.c_str()) < 0; }
};

std::set<std::string, ChainNameLess> gChainSet;
std::map<std::string, std::vector<ADDR24>, ChainNameLess> gChainSegments;
std::map<std::string, std::vector<std::string>, ChainNameLess> gChainFunctions;
// The chains the last compile with the BIOS generated; they outlive the
// compile as the BIOS does.
std::vector<std::string> gBiosChainNames;

constexpr char kGlobalInitChain[] = "_GLOBAL_INIT";
constexpr uint16_t kChainFunctionFixup = 0x8000;
constexpr uint32_t kGlobalLabel = 2;
constexpr uint8_t kCallOpcode = 0xCD;
constexpr uint8_t kLongJump = 0xC7;
constexpr uint8_t kJump = 0xC3;

// The maker's CPU saves and restores xpc around the body; the Z180 has no
// xpc and keeps room for the jump of a later extension instead.
const uint8_t kSaveXpc[] = {0xED, 0x77, 0xF5};            // ld a, xpc; push af
const uint8_t kRestoreXpc[] = {0xF1, 0xED, 0x67, 0xC9};   // pop af; ld xpc, a; ret
const uint8_t kZ180Closing[] = {0x00, 0x00, 0x00, 0xC9};  // room for jp start; ret
constexpr uint8_t kLoadA = 0x3E;
const uint8_t kLoadXpc[] = {0xED, 0x67};
// The Z180 maps the xmem window through its common bank register (CBR,
// internal port 0x38): a segment there is called with its page in CBR and
// the caller's page back afterwards.
const uint8_t kSaveCbr[] = {0xED, 0x38, 0x38, 0xF5};     // in0 a, (0x38); push af
const uint8_t kLoadCbr[] = {0xED, 0x39, 0x38};           // out0 (0x38), a
const uint8_t kRestoreCbr[] = {0xF1, 0xED, 0x39, 0x38};  // pop af; out0 (0x38), a

template <size_t N>
void emitAll(const uint8_t (&bytes)[N])
{
    for (uint8_t byte : bytes)
        emitByte(byte);
}

ADDR24 currentCodeAddress()
{
    return gCurrentCodeCache->current();
}

// Emits the body; answers the address of its closing sequence.
ADDR24 emitChainBody(const std::string& name)
{
    const bool maker = onMakerCpu();
    if (maker)
        emitAll(kSaveXpc);
    for (const ADDR24 segment : gChainSegments[name]) {
        const bool xmem = segment.offset >= gXmemWindowBase;
        if (xmem && !maker)
            emitAll(kSaveCbr);
        if (xmem) {
            emitByte(kLoadA);
            emitByte(segment.page);
            if (maker)
                emitAll(kLoadXpc);
            else
                emitAll(kLoadCbr);
        }
        // A plain call: the page is mapped already, and the segment ends in
        // "ret" (an lcall would leave its page byte on the stack).
        emitAddressedInstruction(segment, kCallOpcode);
        if (xmem && !maker)
            emitAll(kRestoreCbr);
    }
    for (const std::string& function : gChainFunctions[name])
        emitCallByName(function.c_str(), CallRoom::ForLongCall);
    if (name == kGlobalInitChain)
        emitFuncblkInitTable();
    const ADDR24 end = currentCodeAddress();
    if (maker)
        emitAll(kRestoreXpc);
    else
        emitAll(kZ180Closing);
    return end;
}

// Links the BIOS body's closing sequence onto the new body.
void linkBiosChain(const symbol& entry, ADDR24 start)
{
    const bool maker = onMakerCpu();
    const ADDR24 target = maker ? addr24Add(start, sizeof kSaveXpc) : start;
    const uint8_t bytes[4] = {maker ? kLongJump : kJump, static_cast<uint8_t>(target.offset & 0xFF),
                              static_cast<uint8_t>(target.offset >> 8), target.page};
    writeTargetBytes(maker ? 4 : 3, addr24InCodeOrigin(entry.endAddress.offset), bytes);
}

// An earlier program compile may have linked a BIOS chain onto code this
// compile replaces; the BIOS stays on the board, so each chain this compile
// does not extend gets its own closing sequence back.
void restoreUnextendedBiosChains()
{
    for (const std::string& name : gBiosChainNames) {
        if (gChainSet.count(name))
            continue;
        const symbol* entry = lookupSymbol(name.c_str(), 0, gGlobalSymbols);
        if (!entry || entry->value != kBiosChain)
            continue;
        writeTargetBytes(4, addr24InCodeOrigin(entry->endAddress.offset),
                         onMakerCpu() ? kRestoreXpc : kZ180Closing);
    }
}

void clearChains()
{
    gChainSet.clear();
    gChainSegments.clear();
    gChainFunctions.clear();
}

}  // namespace

void resetFunctionChains()
{
    clearChains();
}

void freeFunctionChains()
{
    clearChains();
    gBiosChainNames.clear();
}

void makeFunctionChain(const char* chain)
{
    gChainSet.insert(chain);
}

void addChainSegment(const char* chain, ADDR24 segmentStart)
{
    gChainSet.insert(chain);
    gChainSegments[chain].push_back(segmentStart);
}

void addChainFunction(const char* chain, const char* function)
{
    gChainSet.insert(chain);
    gChainFunctions[chain].push_back(function);
    referenceCodeLabel(function, kChainFunctionFixup, 0);
}

void generateFunctionChains()
{
    if (gCompileWithBios)
        gBiosChainNames.clear();
    for (const std::string& name : gChainSet) {
        EmitCache* const rootCode = gCacheSelection.rootCode;
        if (rootCode) {
            gCurrentCodeCache = rootCode;
            setEmitAddress(rootCode->current());
        }
        const ADDR24 start = currentCodeAddress();
        const ADDR24 end = emitChainBody(name);

        symbol* entry = lookupSymbol(name.c_str(), 0, gGlobalSymbols);
        if (entry && entry->value == kBiosChain) {
            linkBiosChain(*entry, start);
            continue;
        }
        defineLabel(name.c_str(), start, kGlobalLabel);
        entry = lookupSymbol(name.c_str(), 0, gGlobalSymbols);
        if (!entry)
            entry = defineSymbol(name.c_str(), 3, 2, 0, kKindGlobal, nullptr, 0);
        if (entry->value != 0) {
            reportRedefinition(name.c_str());
            continue;
        }
        entry->address = start;
        entry->endAddress = end;
        entry->value = gCompileWithBios ? kBiosChain : kProgramChain;
        if (gCompileWithBios)
            gBiosChainNames.push_back(name);
    }
    if (!gCompileWithBios && !gCompileToFile)
        restoreUnextendedBiosChains();
    clearChains();
}
