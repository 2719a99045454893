// Prototype records, deferred function data and emission helpers (see
// prototype_records.h).
#include "compcore/frontend/prototype_records.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operand_moves.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/declare_list.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/resource_strings.h"

#include <cstring>

// Keeps function prototypes as byte records in one shared area and places the data that has to
// follow a function's code. The first typed parameter list of a function is written at
// gNextPrototypeOffset and its offset stored in the symbol, where 0 means that no record exists;
// later lists are compared with that record entry by entry. Stubs and string literals collect in
// pending lists while code is compiled, and emitDeferredFunctionData empties them into the caches
// chosen for them.
std::multimap<std::string, std::string> gPendingStrings;

namespace {

constexpr unsigned kParameterMismatchText = 471;
constexpr unsigned kPrototypeAreaFullText = 472;
constexpr unsigned kParameterCountText = 473;
constexpr unsigned kVoidNotAloneText = 706;
constexpr char kSourceName[] = "compcore\\cc_parse";

// A parameter with pointer or other levels is a word whatever its base type: long gives 4, a
// pointer to long gives 2. The classes must stay different from 254 and 255, since the same byte
// tells an entry from the end of a record.
uint8_t sizeClassOf(const symbol* entry)
{
    if (!hasNoLevels(entry->modifier))
        return kPrototypeWord;
    switch (entry->typeCode) {
    case kTypeChar:
    case kTypeInt:
    case kTypeUnsigned:
        return kPrototypeWord;
    case kTypeLong:
    case kTypeUnsignedLong:
        return kPrototypeLong;
    default:
        return kPrototypeOther;
    }
}

bool isPlainVoid(const symbol* entry)
{
    return entry->typeCode == kTypeVoid && hasNoLevels(entry->modifier);
}

uint16_t readWord(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readLong(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t areaLimit()
{
    return static_cast<uint32_t>(gPrototypeRecordCount) * kPrototypeRecordSize;
}

// Does not return: putByte relies on the throw to keep its write inside the area.
void areaFull()
{
    reportErrorAtCursor("%s", loadResourceString(kPrototypeAreaFullText));
    throw xCCErrOvflo(kSourceName, __LINE__);
}

void putByte(uint32_t& at, uint8_t value)
{
    if (at >= areaLimit())
        areaFull();
    gPrototypeRecords[at++] = value;
}

// The walk's parameters: a firsttime function with a body leaves out its
// first one; a plain void ends the list (706 when it is not alone).
std::vector<symbol*> prototypeParameters(const std::vector<symbol*>& parameters, bool hasBody)
{
    std::vector<symbol*> list;
    size_t first = 0;
    if (hasBody && (gFunctionFlags[0] & kFunctionFirstTimeBit) && !parameters.empty())
        first = 1;
    for (size_t i = first; i < parameters.size(); ++i) {
        // For "(void)" the list comes out empty, so its record is a terminator alone.
        if (isPlainVoid(parameters[i])) {
            if (parameters.size() - first > 1 && gWarningWords.prototypes)
                warnNumberedTrivial(kVoidNotAloneText);
            break;
        }
        list.push_back(parameters[i]);
    }
    return list;
}

}  // namespace

int checkFunctionPrototype(int16_t listResult, symbol* function, bool hasBody,
                           const std::vector<symbol*>& parameters)
{
    if (!function)
        return 0;
    const std::vector<symbol*> list = prototypeParameters(parameters, hasBody);
    if (function->prototype == 0) {
        // An identifier list or an empty one leaves no record, so a later typed list can still
        // write it.
        if (listResult <= 0)
            return 0;
        // Written through a local offset: the symbol and the shared offset change only once the
        // record is complete. Two parameters take 2 * 7 + 1 = 15 bytes.
        uint32_t at = gNextPrototypeOffset;
        const uint32_t start = at;
        for (const symbol* p : list) {
            putByte(at, sizeClassOf(p));
            putByte(at, static_cast<uint8_t>(p->typeCode));
            putByte(at, static_cast<uint8_t>(p->typeCode >> 8));
            for (int i = 0; i < 4; ++i)
                putByte(at, static_cast<uint8_t>(p->modifier >> (8 * i)));
        }
        putByte(at, gVariadicParameters ? kPrototypeVariadicEnd : kPrototypeEnd);
        function->prototype = static_cast<uint16_t>(start);
        gNextPrototypeOffset = static_cast<uint16_t>(at);
        return 0;
    }

    // From here listResult is not consulted, so the parameters of an identifier list are compared
    // too.
    const uint8_t* record = gPrototypeRecords + function->prototype;
    const uint8_t* const end = gPrototypeRecords + areaLimit();
    int number = 0;
    for (const symbol* p : list) {
        ++number;
        if (record >= end)
            break;
        // A definition may name more parameters than stand before the "...": with a record for
        // "(int, ...)", the body of "(int a, int b)" matches a and is accepted at b.
        if (*record == kPrototypeVariadicEnd && hasBody)
            return 0;
        if (*record == kPrototypeEnd || *record == kPrototypeVariadicEnd) {
            reportNumberedError(kParameterCountText);
            return 1;
        }
        // The size class is not compared, as type and modifier decide. A mismatch is reported with
        // the parameter's number, counted from 1, and the walk goes on to the next.
        if (readWord(record + 1) != static_cast<uint16_t>(p->typeCode) || readLong(record + 3) != p->modifier)
            reportErrorAtCursor(loadResourceString(kParameterMismatchText), number);
        record += kPrototypeEntrySize;
    }
    if (record < end) {
        // The walk must stop on the terminator that fits this list. With a record for "(int, int)"
        // and a list "(int a)", the second entry's class 2 stands here and the count is reported.
        const uint8_t last = *record;
        const bool wrongEnd = gVariadicParameters ? last != kPrototypeVariadicEnd : last != kPrototypeEnd;
        if (wrongEnd)
            reportNumberedError(kParameterCountText);
    }
    return 0;
}

// The map is keyed by text, so the label has to be searched for. Erasing by iterator keeps other
// labels that share the same text.
void forgetPendingString(const char* label)
{
    for (auto it = gPendingStrings.begin(); it != gPendingStrings.end(); ++it) {
        if (it->second == label) {
            gPendingStrings.erase(it);
            return;
        }
    }
}

void emitRootStub(ADDR24 body)
{
    emitAsmLine("pop de");
    emitAsmLine("ld a, xpc");
    emitAsmLine("ld b, a");
    emitAsmLine("push bc");
    // The push stored B and C; dropping C's byte leaves only the page under the return address,
    // the layout a long return pops. The stub overwrites A, B and DE.
    emitAsmLine("inc sp");
    emitAsmLine("push de");
    emitAsmLine("ljp %d", static_cast<int>(addr24Value(body) & 0xFFFFFF));
}

void emitDeferredFunctionData()
{
    EmitCache* const previous = gCurrentCodeCache;
    // Decided before the cache is switched, since the current address depends on the cache; the
    // same answer restores it at the end.
    const bool inXmem = addr24InXmemWindow(currentCodeAddress());
    if (inXmem && gCacheSelection.rootCode)
        gCurrentCodeCache = gCacheSelection.rootCode;

    if (noBouncersInEffect()) {
        while (!gPendingRootStubs.empty()) {
            symbol* entry = gPendingRootStubs.back();
            gPendingRootStubs.pop_back();
            // Taken before the stub is emitted, so that the symbol and its label name the stub's
            // first byte.
            entry->stubAddress = currentCodeAddress();
            emitRootStub(entry->address);
            defineLabel(entry->name, entry->stubAddress, kFixupGlobal | kFixupRedefinable);
        }
    }

    const bool watchData = gTempCompileMode != 0 && gSeparateInstData;
    EmitCache* const data = watchData ? gCacheSelection.watchCode : gCacheSelection.rootConstants;
    if (data) {
        for (const auto& pending : gPendingStrings) {
            // The label is set at the address of the first byte, so it must precede the text. "ab"
            // takes three bytes with its zero, and equal texts under different labels are each
            // placed.
            defineAndDropLabel(pending.second.c_str(), data->current(), kFixupLocal);
            for (char c : pending.first)
                data->putByte(static_cast<uint8_t>(c));
            data->putByte(0);
        }
    }
    // Cleared even when there was no cache to place them in, so no literal is left for the next
    // function.
    gPendingStrings.clear();

    if (inXmem)
        gCurrentCodeCache = previous;
}

void pushIntConstant(int16_t value)
{
    MakeObject constant(value);
    MoveObject move(constant);
    move.moveTo(kRegisterHL, false, false);
    MoveObject(constant).pushValue(kRegisterHL);
}

void emitCodeWord(uint16_t value)
{
    emitByte(static_cast<uint8_t>(value));
    emitByte(static_cast<uint8_t>(value >> 8));
}
