/*
 * Turns a name in an assembly expression into a 24-bit value by asking the compiler's tables in
 * turn, and records a patch for a label that has no value yet. resolveAsmName returns the first
 * answer found, so the order of its searches decides which of two equal names wins. It also
 * updates gAsmStructType, under which later member names are sought, so the result for a member
 * depends on the names resolved before it. After an undefined answer, referenceAsmLabel is the
 * separate call that records the use.
 */
#include "compcore/asm/asm_names.h"

#include "compcore/asm/line_assembler.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

int32_t gAsmStructType = 0;
const symbol* gAsmLastSymbol = nullptr;

namespace {

constexpr int32_t kFirstTagType = kFirstTagCode;
// Label-table queries that record nothing: a defined global label, then a
// defined label of either scope.
constexpr uint32_t kQueryGlobalLabel = 0x42;
constexpr uint32_t kQueryAnyLabel = 0x43;
constexpr uint32_t kValueMask = 0xFFFFFF;
// makeUniqueName appends four characters to a name of at most 29.
constexpr size_t kUniqueSuffixRoom = 8;

// Kinds whose value field is the answer: frame variables, enumeration
// constants, members and function entries.
bool answersValueField(const symbol& entry)
{
    switch (entry.kind) {
    case 0: case 2: case 4: case 8: case 9: case kKindLocalMember: case kKindMember:
        return true;
    default:
        return false;
    }
}

// A symbol with neither body nor address is passed over, so the search goes on and the name can
// end as an undefined label that is patched later. Value kinds count even when the value is 0.
bool isDefinedSymbol(const symbol& entry)
{
    return entry.bodySeen != 0 || answersValueField(entry) || !addr24Equal(entry.address, gNullAddress);
}

// A negative value keeps its sign within 24 bits: -2 becomes 0xFFFFFE, which signExtend24 in
// asm_operands.cpp turns back into -2.
uint32_t symbolAnswer(const symbol& entry)
{
    if (answersValueField(entry))
        return static_cast<uint32_t>(static_cast<int32_t>(entry.value)) & kValueMask;
    return addr24Value(entry.address) & kValueMask;
}

// Members are looked up under a name made unique by the tag code, so that name is built first. The
// buffer gets spare room because makeUniqueName appends in place.
symbol* findMember(const std::string& name, const SymbolTable& table)
{
    if (gAsmStructType < kFirstTagType)
        return nullptr;
    std::vector<char> unique(name.begin(), name.end());
    unique.resize(name.size() + kUniqueSuffixRoom, '\0');
    makeUniqueName(unique.data(), static_cast<uint16_t>(gAsmStructType));
    return lookupSymbol(unique.data(), 0, table);
}

AsmNameValue symbolResult(const symbol& entry)
{
    gAsmLastSymbol = &entry;
    // Only a tag type replaces the current struct type; a plain symbol leaves it for the member
    // names that follow.
    if (entry.typeCode >= kFirstTagType)
        gAsmStructType = entry.typeCode;
    return {true, symbolAnswer(entry), !answersValueField(entry)};
}

}  // namespace

AsmNameValue resolveAsmName(const std::string& name)
{
    const char* text = name.c_str();
    // A line the compiler writes names its run-time routines and its own
    // labels, never the program's: a local, a parameter, a statement label,
    // a macro or a tag of the program named like one (a local c_neg) hides
    // nothing from it.
    const bool programsNames = !gInGeneratedLine;
    if (programsNames) {
        for (symbol* entry : {lookupSymbol(text, 0, gLocalSymbols), findMember(name, gLocalSymbols)})
            if (entry && isDefinedSymbol(*entry))
                return symbolResult(*entry);
        // A C statement label of the function, already placed.
        const LabelReference statementLabel = referenceLabel(statementLabelKey(text).c_str(), gNullAddress,
                                                             kFixupLocal | kFixupResolveOnly, 0, 0, nullptr);
        if (statementLabel.defined)
            return {true, addr24Value(statementLabel.address) & kValueMask};
    }
    for (uint32_t query : {kQueryGlobalLabel, kQueryAnyLabel}) {
        const LabelReference label = referenceLabel(text, gNullAddress, query, 0, 0, nullptr);
        if (label.defined)
            return {true, addr24Value(label.address) & kValueMask};
    }
    for (symbol* entry : {lookupSymbol(text, 0, gGlobalSymbols), findMember(name, gGlobalSymbols)})
        if (entry && isDefinedSymbol(*entry))
            return symbolResult(*entry);
    if (!programsNames)
        return {false, 0};
    int16_t macroValue = 0;
    if (numericMacroValue(text, macroValue))
        return {true, static_cast<uint32_t>(static_cast<int32_t>(macroValue)) & kValueMask, false};
    const int16_t tag = findTag(text);
    if (tag >= kFirstTagType) {
        // A tag counts as 0, so in a sum with a member name only the member's offset remains.
        gAsmStructType = tag;
        return {true, 0, false};
    }
    return {false, 0};
}

// Only the low 16 bits of the addend are passed on. When code is merely measured, a long call's
// source position and page are left out.
void referenceAsmLabel(const std::string& name, uint32_t patchAddress, uint16_t fixupFlags,
                       uint32_t addend, uint8_t extraByte, bool longCall, uint8_t page)
{
    LcallFixup lcall;
    const bool withLcall = longCall && !gMeasureOnly;
    if (withLcall) {
        lcall.sourceLine = static_cast<int16_t>(currentSourceLine());
        lcall.fileName = getErrorFileName();
        lcall.marker = 1;
        lcall.page = page;
    }
    referenceLabel(name.c_str(), toAddr24(patchAddress), fixupFlags, static_cast<uint16_t>(addend), extraByte,
                   withLcall ? &lcall : nullptr);
}

uint8_t currentAsmOriginPage()
{
    return gCurrentCodeCache ? gCurrentCodeCache->current().page : 0;
}

// The body must begin with a number, followed by its end, a blank or a tab: 0x20 gives 32, while
// (5) and 5u are refused and value stays untouched.
bool numericMacroValue(const char* name, int16_t& value)
{
    const char* body = macroBody(name);
    if (!body)
        return false;
    char* end = nullptr;
    const long number = std::strtol(body, &end, 0);
    if (end == body || (*end != '\0' && *end != ' ' && *end != '\t'))
        return false;
    value = static_cast<int16_t>(number);
    return true;
}

// Searches the global symbols only and, unlike resolveAsmName, changes neither gAsmLastSymbol nor
// gAsmStructType. An unknown name gives the null address.
ADDR24 symbolValue(const char* name)
{
    const symbol* entry = lookupSymbol(name, 0, gGlobalSymbols);
    if (!entry)
        return gNullAddress;
    return toAddr24(symbolAnswer(*entry));
}
