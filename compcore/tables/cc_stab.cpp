// The symbol tables: areas, hashing, probing, definition and reserved words.
#include "compcore/frontend/statement_utils.h"
#include "compcore/tables/cc_stab.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/operand.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/table_alloc.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

SymbolTable gGlobalSymbols = {};
SymbolTable gLocalSymbols = {};
uint16_t gFunctionDepth = 0;

const char* const gReservedWords[kReservedWordCount] = {
    "abort", "always_on", "anymem", "auto", "break", "case", "char", "continue", "costate",
    "debug", "default", "do", "else", "enum", "extern", "float", "for", "goto", "if",
    "init_on", "int", "interrupt", "long", "nodebug", "norst", "nouseix", "protected", "ret",
    "return", "root", "segchain", "shared", "short", "sizeof", "speed", "static", "struct",
    "switch", "typedef", "union", "unsigned", "useix", "waitfor", "while", "xdata", "xmem",
    "xmemok", "xstring", "yield", "asm", "waitfordone", "size", "firsttime",
    "interrupt_vector", "bbram", "const",
};

namespace {

constexpr const char* kSourceName = "compcore\\tables\\cc_stab";

constexpr uint32_t kTableFullText = 498;
constexpr uint32_t kConflictingDeclarationText = 499;
constexpr uint32_t kGlobalTwiceText = 2269;
constexpr uint32_t kGlobalEntriesFullText = 514;
constexpr uint32_t kLocalEntriesFullText = 515;
constexpr uint32_t kNamesFullText = 516;
constexpr uint32_t kLogFullText = 613;
constexpr uint32_t kReservedHashClashText = 669;
constexpr uint32_t kReservedWordText = 2096;
constexpr uint32_t kDimensionDiffersText = 2133;

constexpr uint16_t kFlagsAtDefinition = 0x2000;
constexpr uint16_t kPlacementAtDefinition = 4;
constexpr uint32_t kBoundaryRoomEntries = 512;
constexpr uint32_t kBoundaryGapEntries = 256;
constexpr uint32_t kMinimumLocalSlots = 128;
constexpr int kReservedHashLength = 16;

// Storage of an entry starting at budget position u begins at the 8-byte
// aligned byte offset at or above 2u: twice the budget always holds the
// fixed part and the dimensions, so the budget runs out first.
constexpr size_t kStoragePerUnit = 2;

struct SymbolAreas {
    uint8_t* entriesBlock = nullptr;
    uint8_t* entries = nullptr;   // aligned storage
    size_t entriesBytes = 0;
    uint32_t entryUnits = 0;      // sym x 51
    char* names = nullptr;
    uint32_t namesSize = 0;       // sym x 33
    symbol** globalSlots = nullptr;
    uint32_t globalSlotCount = 0;
    symbol** localSlots = nullptr;
    uint32_t localSlotCount = 0;
    symbol*** log = nullptr;
    uint32_t logCapacity = 0;
    uint32_t logCount = 0;
    uint32_t sym = 0;
};
SymbolAreas gAreas;

struct RestoreMark {
    uint32_t nextFreeEntry = 0;
    char* nextFreeName = nullptr;
    symbol* lastDefined = nullptr;
};
RestoreMark gRestoreMark;

bool isIdentifierChar(uint8_t c)
{
    return (gCharClass[c] & kIdentifierChar) != 0;
}

bool isLeadByte(uint8_t c)
{
    return (gCharClass[c] & kClassLeadByte) != 0;
}

// An entry of the table is one that lies in [begin, next free); anything else
// in a slot is left over from an emptied or undone table.
bool isLive(const SymbolTable& table, const symbol* entry)
{
    return entry != nullptr && entry >= symbolEntryAt(table.entriesBegin) &&
           entry < symbolEntryAt(table.nextFreeEntry);
}

bool isGlobalTable(const SymbolTable& table)
{
    return &table == &gGlobalSymbols;
}

bool marksFunction(uint32_t modifier)
{
    return (modifier & 3) == 3;
}

const char* resourceText(uint32_t number)
{
    return loadResourceString(number);
}

// The entries area of a table is full: 498 at the cursor, the table's box,
// and the compile ends.
[[noreturn]] void entriesAreaFull(const SymbolTable& table)
{
    reportErrorAtCursor("%s", resourceText(kTableFullText));
    showMessage(1, "%s",
                resourceText(isGlobalTable(table) ? kGlobalEntriesFullText : kLocalEntriesFullText));
    throw xCCErrOvflo(kSourceName, __LINE__);
}

[[noreturn]] void namesAreaFull()
{
    reportErrorAtCursor("%s", resourceText(kTableFullText));
    showMessage(1, "%s", resourceText(kNamesFullText));
    throw xCCErrOvflo(kSourceName, __LINE__);
}

// Room for two more entries from the position on.
void requireRoom(const SymbolTable& table, uint32_t position)
{
    if (position + 2 * kEntryBudget > table.entriesEnd)
        entriesAreaFull(table);
}

// The identifier bytes at the start of the name (a lead byte with its trail).
size_t identifierLength(const char* name)
{
    size_t length = 0;
    for (;;) {
        const auto c = static_cast<uint8_t>(name[length]);
        if (c == 0 || !isIdentifierChar(c))
            return length;
        if (isLeadByte(c) && name[length + 1] != 0)
            length += 2;
        else
            length += 1;
    }
}

char* storeName(SymbolTable& table, const char* name)
{
    const size_t length = identifierLength(name);
    if (table.nextFreeName + length + 1 > table.namesEnd)
        namesAreaFull();
    char* stored = table.nextFreeName;
    std::memcpy(stored, name, length);
    stored[length] = 0;
    table.nextFreeName += length + 1;
    return stored;
}

void recordLoggedSlot(symbol** slot)
{
    if (!gTempCompileMode)
        return;
    if (gAreas.logCount < gAreas.logCapacity)
        gAreas.log[gAreas.logCount++] = slot;
    else
        reportErrorAtCursor("%s", resourceText(kLogFullText));
}

// The name of a second definition, for member kinds without its last three
// characters.
void reportSecondDefinition(const char* name, uint16_t kind)
{
    if (kind == kKindLocalMember || kind == kKindMember) {
        char shortened[256] = {};
        const size_t length = std::strlen(name);
        if (length > 3)
            std::memcpy(shortened, name, std::min(length - 3, sizeof shortened - 1));
        reportRedefinition(shortened);
        return;
    }
    reportRedefinition(name);
}

// Step 3 of a definition: the name already stands for an entry.
symbol* redefine(symbol* found, const char* name, uint32_t modifier, int16_t typeCode,
                 int16_t value, uint16_t kind, const uint16_t* dimensions, int dimensionCount)
{
    if (kind == kKindGlobal)
        found->value = value;

    if (marksFunction(modifier) && marksFunction(found->modifier)) {
        if (found->modifier == modifier && found->typeCode == typeCode) {
            if (found->value == 0)
                found->value = value;
            else if (value != 0)
                reportRedefinition(name);
        } else {
            reportErrorAtCursor("%s", resourceText(kConflictingDeclarationText));
        }
        return found;
    }

    const bool externThenDefinition = kind == kKindGlobal && found->kind == kKindExtern;
    const bool declarationAgain =
        kind == kKindExtern && (found->kind == kKindGlobal || found->kind == kKindExtern);
    if ((externThenDefinition || declarationAgain) && found->typeCode == typeCode &&
        found->modifier == modifier) {
        uint16_t* known = found->dimensions();
        for (int i = 0; i < dimensionCount; ++i) {
            if (known[i] != 0 && dimensions[i] != 0 && known[i] != dimensions[i])
                reportErrorAtCursor(resourceText(kDimensionDiffersText), found->line, found->file);
            if (kind == kKindExtern && known[i] != 0)
                break;
            known[i] = dimensions[i];
            if (gCurrentFileRecord) {
                found->file = gCurrentFileRecord->name;
                found->line = currentSourceLine();
                found->column = currentSourceColumn();
            }
        }
        return found;
    }

    if (kind == kKindGlobal && found->kind == kKindGlobal)
        reportErrorAtCursor(resourceText(kGlobalTwiceText), name);
    else if (kind != kKindExtern)
        reportSecondDefinition(name, kind);
    return found;
}

// Step 4 of a definition: a new entry at the table's next free entry.
symbol* appendEntry(SymbolTable& table, const char* name, uint32_t modifier, int16_t typeCode,
                    int16_t value, uint16_t kind, const uint16_t* dimensions, int dimensionCount)
{
    const uint32_t start = table.nextFreeEntry;
    requireRoom(table, start);
    symbol* entry = symbolEntryAt(start);
    std::memset(entry, 0, sizeof(symbol));
    for (int i = 0; i < dimensionCount; ++i) {
        requireRoom(table, start + kEntryFixedCost + kDimensionCost * static_cast<uint32_t>(i));
        entry->dimensions()[i] = dimensions[i];
    }
    entry->name = storeName(table, name);
    insertSymbolSlot(hashSymbolName(name, table.slotCount), table, entry);

    const uint32_t end =
        start + kEntryFixedCost + kDimensionCost * static_cast<uint32_t>(dimensionCount);
    entry->modifier = modifier;
    entry->typeCode = typeCode;
    entry->value = value;
    entry->kind = static_cast<uint8_t>(kind);
    entry->bodySeen = 0;
    entry->entryEnd = static_cast<int32_t>(end);
    entry->flags = kFlagsAtDefinition;
    entry->refFlags = 0;
    entry->placement = kPlacementAtDefinition;
    entry->stubAddress = gNullAddress;
    entry->address = gNullAddress;
    entry->endAddress = gNullAddress;
    entry->line = currentSourceLine();
    entry->column = currentSourceColumn();
    entry->file = gCurrentFileRecord ? gCurrentFileRecord->name : "";
    entry->prototype = 0;
    entry->size = symbolObjectSize(entry);

    table.lastDefined = entry;
    table.nextFreeEntry = end;
    return entry;
}

// The hash of the reserved-word check over the first 16 bytes, taken signed.
uint16_t reservedHash(const char* text)
{
    uint16_t h = 0;
    for (int i = 0; i < kReservedHashLength && text[i] != 0; ++i)
        h = static_cast<uint16_t>(h * 17 + static_cast<signed char>(text[i]));
    return h;
}

struct ReservedWordHashes {
    bool built = false;
    uint16_t hashes[kReservedWordCount] = {};
    uint8_t bitmap[65536 / 8] = {};

    bool test(uint16_t h) const { return (bitmap[h >> 3] >> (h & 7)) & 1; }
    void set(uint16_t h) { bitmap[h >> 3] = static_cast<uint8_t>(bitmap[h >> 3] | (1 << (h & 7))); }

    void build()
    {
        for (int i = 0; i < kReservedWordCount; ++i) {
            const uint16_t h = reservedHash(gReservedWords[i]);
            if (test(h))
                reportErrorAtCursor("%s", resourceText(kReservedHashClashText));
            set(h);
            hashes[i] = h;
        }
        built = true;
    }
};
ReservedWordHashes gReservedHashes;

}  // namespace

// --- Areas

void allocSymbolAreas(uint16_t n)
{
    if (gAreas.entries)
        return;
    const uint32_t sym = std::max<uint32_t>(n, 1);
    gAreas.sym = sym;
    gAreas.entryUnits = sym * kEntryBudget;
    gAreas.entriesBytes = gAreas.entryUnits * kStoragePerUnit;
    auto* raw = static_cast<uint8_t*>(allocCompileTable(gAreas.entriesBytes + 8));
    gAreas.entriesBlock = raw;
    gAreas.entries = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 7) & ~uintptr_t{7});
    gAreas.globalSlotCount = sym + sym / 4;
    gAreas.globalSlots =
        static_cast<symbol**>(allocCompileTable(gAreas.globalSlotCount * sizeof(symbol*)));
    gAreas.localSlotCount = std::max(sym / 4, kMinimumLocalSlots);
    gAreas.localSlots =
        static_cast<symbol**>(allocCompileTable(gAreas.localSlotCount * sizeof(symbol*)));
    gAreas.logCapacity = gAreas.globalSlotCount;
    gAreas.log = static_cast<symbol***>(allocCompileTable(gAreas.logCapacity * sizeof(symbol**)));
    gAreas.namesSize = sym * kNameBudget;
    gAreas.names = static_cast<char*>(allocCompileTable(gAreas.namesSize));

    gGlobalSymbols.slotsBegin = gAreas.globalSlots;
    gGlobalSymbols.slotsEnd = gAreas.globalSlots + gAreas.globalSlotCount;
    gGlobalSymbols.slotCount = gAreas.globalSlotCount;
    gLocalSymbols.slotsBegin = gAreas.localSlots;
    gLocalSymbols.slotsEnd = gAreas.localSlots + gAreas.localSlotCount;
    gLocalSymbols.slotCount = gAreas.localSlotCount;
    clearGlobalSymbols();
    placeLocalTableAtStart();
    recordSymbolRestoreMark();
}

void freeSymbolAreas()
{
    if (!gAreas.entries)
        return;
    freeCompileTable(gAreas.entriesBlock);
    freeCompileTable(gAreas.globalSlots);
    freeCompileTable(gAreas.localSlots);
    freeCompileTable(gAreas.log);
    freeCompileTable(gAreas.names);
    gAreas = SymbolAreas{};
    gGlobalSymbols = SymbolTable{};
    gLocalSymbols = SymbolTable{};
    gRestoreMark = RestoreMark{};
}

bool symbolAreasAllocated()
{
    return gAreas.entries != nullptr;
}

symbol* symbolEntryAt(uint32_t position)
{
    const size_t offset = (position * kStoragePerUnit + 7) & ~size_t{7};
    return reinterpret_cast<symbol*>(gAreas.entries + offset);
}

void clearGlobalSymbols()
{
    gGlobalSymbols.entriesBegin = 0;
    gGlobalSymbols.nextFreeEntry = 0;
    gGlobalSymbols.lastDefined = nullptr;
    gGlobalSymbols.namesBegin = gAreas.names;
    gGlobalSymbols.nextFreeName = gAreas.names + 1;   // the first byte is never used
    gGlobalSymbols.entriesEnd = 0;
    gGlobalSymbols.namesEnd = gGlobalSymbols.nextFreeName;
    std::fill(gAreas.globalSlots, gAreas.globalSlots + gAreas.globalSlotCount, nullptr);
    std::memset(gAreas.entries, 0, gAreas.entriesBytes);
}

void placeLocalTableAtStart()
{
    // The local table normally takes the last quarter; it starts behind the
    // global table when that already reaches further, so that the two never
    // share storage.
    const uint32_t quarterMark = (3 * gAreas.sym / 4) * kEntryBudget;
    const uint32_t entriesBegin =
        std::max({quarterMark, gGlobalSymbols.entriesEnd, gGlobalSymbols.nextFreeEntry});
    char* const namesMark = gAreas.names + (gAreas.namesSize * 3) / 4;
    char* const namesBegin = std::max({namesMark, gGlobalSymbols.namesEnd, gGlobalSymbols.nextFreeName});

    gLocalSymbols.entriesBegin = entriesBegin;
    gLocalSymbols.entriesEnd = gAreas.entryUnits;
    gLocalSymbols.nextFreeEntry = entriesBegin;
    gLocalSymbols.lastDefined = nullptr;
    gLocalSymbols.namesBegin = namesBegin;
    gLocalSymbols.namesEnd = gAreas.names + gAreas.namesSize;
    gLocalSymbols.nextFreeName = namesBegin;
    gGlobalSymbols.entriesEnd = entriesBegin;
    gGlobalSymbols.namesEnd = namesBegin;
    std::fill(gAreas.localSlots, gAreas.localSlots + gAreas.localSlotCount, nullptr);
}

void zeroLocalEntries()
{
    uint8_t* const begin = reinterpret_cast<uint8_t*>(symbolEntryAt(gLocalSymbols.entriesBegin));
    uint8_t* const end = gAreas.entries + gAreas.entriesBytes;
    if (begin < end)
        std::memset(begin, 0, static_cast<size_t>(end - begin));
}

void clearInsertionLog()
{
    gAreas.logCount = 0;
}

uint32_t insertionLogCount()
{
    return gAreas.logCount;
}

void recordSymbolRestoreMark()
{
    gRestoreMark.nextFreeEntry = gGlobalSymbols.nextFreeEntry;
    gRestoreMark.nextFreeName = gGlobalSymbols.nextFreeName;
    gRestoreMark.lastDefined = gGlobalSymbols.lastDefined;
}

uint32_t undoLoggedSymbols()
{
    gGlobalSymbols.nextFreeEntry = gRestoreMark.nextFreeEntry;
    gGlobalSymbols.nextFreeName = gRestoreMark.nextFreeName;
    gGlobalSymbols.lastDefined = gRestoreMark.lastDefined;
    const uint32_t cleared = gAreas.logCount;
    for (uint32_t i = 0; i < cleared; ++i)
        *gAreas.log[i] = nullptr;
    gAreas.logCount = 0;
    return cleared;
}

size_t symbolStorageSize(const symbol* entry)
{
    const auto* begin = reinterpret_cast<const uint8_t*>(entry);
    const uint8_t* const areaEnd = gAreas.entries + gAreas.entriesBytes;
    if (!gAreas.entries || begin < gAreas.entries || begin >= areaEnd || entry->entryEnd <= 0 ||
        static_cast<uint32_t>(entry->entryEnd) > gAreas.entryUnits)
        return sizeof(symbol);
    const auto* end = reinterpret_cast<const uint8_t*>(symbolEntryAt(static_cast<uint32_t>(entry->entryEnd)));
    if (end > areaEnd)
        end = areaEnd;
    return end > begin + sizeof(symbol) ? static_cast<size_t>(end - begin) : sizeof(symbol);
}

void sizeGlobalSymbolSnapshot(GlobalSymbolSnapshot& snapshot)
{
    snapshot.entries.assign(gAreas.entriesBytes, 0);
    snapshot.slots.assign(gAreas.globalSlotCount, nullptr);
    snapshot.names.assign(gAreas.namesSize, 0);
}

void saveGlobalSymbols(GlobalSymbolSnapshot& snapshot)
{
    if (snapshot.entries.size() != gAreas.entriesBytes || snapshot.slots.size() != gAreas.globalSlotCount ||
        snapshot.names.size() != gAreas.namesSize)
        sizeGlobalSymbolSnapshot(snapshot);
    snapshot.header = gGlobalSymbols;
    snapshot.markEntry = gRestoreMark.nextFreeEntry;
    snapshot.markName = gRestoreMark.nextFreeName;
    snapshot.markLastDefined = gRestoreMark.lastDefined;
    std::memcpy(snapshot.entries.data(), gAreas.entries, gAreas.entriesBytes);
    std::copy(gAreas.globalSlots, gAreas.globalSlots + gAreas.globalSlotCount, snapshot.slots.begin());
    std::memcpy(snapshot.names.data(), gAreas.names, gAreas.namesSize);
}

void restoreGlobalSymbols(const GlobalSymbolSnapshot& snapshot)
{
    // Copies made for other area sizes cannot be put back; the table is
    // emptied instead, as for a snapshot never taken.
    if (snapshot.header.slotsBegin == nullptr || snapshot.entries.size() != gAreas.entriesBytes ||
        snapshot.slots.size() != gAreas.globalSlotCount || snapshot.names.size() != gAreas.namesSize) {
        clearGlobalSymbols();
        placeLocalTableAtStart();
        recordSymbolRestoreMark();
        return;
    }
    gGlobalSymbols = snapshot.header;
    gRestoreMark.nextFreeEntry = snapshot.markEntry;
    gRestoreMark.nextFreeName = snapshot.markName;
    gRestoreMark.lastDefined = snapshot.markLastDefined;
    std::memcpy(gAreas.entries, snapshot.entries.data(), gAreas.entriesBytes);
    std::copy(snapshot.slots.begin(), snapshot.slots.end(), gAreas.globalSlots);
    std::memcpy(gAreas.names, snapshot.names.data(), gAreas.namesSize);
}

// --- Symbols

uint32_t hashSymbolName(const char* name, uint32_t modulus)
{
    uint32_t s = 0;
    uint32_t t = 0;
    for (const char* p = name; isIdentifierChar(static_cast<uint8_t>(*p)); ++p) {
        const auto c = static_cast<uint8_t>(*p);
        s += c;
        t = 2 * t + c;
    }
    return (s + 3 * t) % modulus;
}

void insertSymbolSlot(uint32_t start, SymbolTable& table, symbol* entry)
{
    for (uint32_t probe = 0; probe < table.slotCount; ++probe) {
        symbol** slot = table.slotsBegin + (start + probe) % table.slotCount;
        if (isLive(table, *slot))
            continue;
        *slot = entry;
        recordLoggedSlot(slot);
        return;
    }
    reportErrorAtCursor("%s", resourceText(kTableFullText));
}

symbol* findSymbolIn(const SymbolTable& table, const char* name)
{
    if (table.slotCount == 0)
        return nullptr;
    const uint32_t start = hashSymbolName(name, table.slotCount);
    for (uint32_t probe = 0; probe < table.slotCount; ++probe) {
        symbol* entry = table.slotsBegin[(start + probe) % table.slotCount];
        if (!isLive(table, entry))
            return nullptr;
        if (sameNameText(entry->name, name))
            return entry;
    }
    reportErrorAtCursor("%s", resourceText(kTableFullText));
    return nullptr;
}

void withdrawSymbol(symbol* entry)
{
    // No identifier starts with a blank.
    static char withdrawn[] = " withdrawn";
    if (entry)
        entry->name = withdrawn;
}

symbol* lookupSymbol(const char* name, int memberOnly, const SymbolTable& table)
{
    symbol* entry = findSymbolIn(table, name);
    if (entry && memberOnly && entry->kind != kKindLocalMember && entry->kind != kKindMember)
        return nullptr;
    return entry;
}

symbol* defineSymbol(const char* name, uint32_t modifier, int16_t typeCode, int16_t value,
                     uint16_t kind, const uint16_t* dimensions, int dimensionCount)
{
    placeLocalSymbolArea();
    isNotReserved(name);

    SymbolTable* table = &gLocalSymbols;
    int memberOnly = 0;
    switch (kind) {
    case kKindGlobal:
    case kKindGlobalTypedef:
    case kKindGlobalOther:
    case kKindExtern:
        table = &gGlobalSymbols;
        break;
    case kKindMember:
        table = &gGlobalSymbols;
        memberOnly = 1;
        break;
    case kKindFileStatic:
        kind = kKindLocalStatic;
        table = &gGlobalSymbols;
        break;
    case kKindLocalMember:
        memberOnly = 1;
        break;
    default:
        break;
    }

    if (symbol* found = lookupSymbol(name, memberOnly, *table))
        return redefine(found, name, modifier, typeCode, value, kind, dimensions, dimensionCount);
    return appendEntry(*table, name, modifier, typeCode, value, kind, dimensions, dimensionCount);
}

int makeUniqueName(char* name, uint16_t number)
{
    isNotReserved(name);
    size_t length = std::strlen(name);
    if (length > 29) {
        name[28] = name[length - 1];
        length = 29;
    }
    name[length] = '_';
    name[length + 1] = static_cast<char>(static_cast<uint8_t>((number >> 4) + 0x60));
    name[length + 2] = static_cast<char>((number & 15) + 'A');
    name[length + 3] = 0;
    return 1;
}

int isNotReserved(const char* name)
{
    if (!gReservedHashes.built)
        gReservedHashes.build();
    const uint16_t h = reservedHash(name);
    if (!gReservedHashes.test(h))
        return 1;
    for (int i = 0; i < kReservedWordCount; ++i) {
        if (gReservedHashes.hashes[i] == h && sameNameText(gReservedWords[i], name)) {
            reportSeriousWarning(resourceText(kReservedWordText), name);
            return 0;
        }
    }
    return 1;
}

void resetLocalSymbols()
{
    gLocalSymbols.nextFreeEntry = gLocalSymbols.entriesBegin;
    gLocalSymbols.nextFreeName = gLocalSymbols.namesBegin;
    gLocalSymbols.lastDefined = nullptr;
    std::fill(gLocalSymbols.slotsBegin, gLocalSymbols.slotsEnd, nullptr);
}

void placeLocalSymbolArea()
{
    if (gFunctionDepth != 0)
        return;
    const uint32_t entryRoom = kBoundaryRoomEntries * kEntryBudget;
    if (gGlobalSymbols.nextFreeEntry + entryRoom < gAreas.entryUnits) {
        const uint32_t boundary = gGlobalSymbols.nextFreeEntry + kBoundaryGapEntries * kEntryBudget;
        gGlobalSymbols.entriesEnd = boundary;
        gLocalSymbols.entriesBegin = boundary;
        gLocalSymbols.entriesEnd = gAreas.entryUnits;
        // New local entries never land in what is now the global part.
        gLocalSymbols.nextFreeEntry = std::max(gLocalSymbols.nextFreeEntry, boundary);
    }
    const size_t nameRoom = kBoundaryRoomEntries * kNameBudget;
    char* const namesEnd = gAreas.names + gAreas.namesSize;
    if (gGlobalSymbols.nextFreeName + nameRoom < namesEnd) {
        char* const boundary = gGlobalSymbols.nextFreeName + kBoundaryGapEntries * kNameBudget;
        gGlobalSymbols.namesEnd = boundary;
        gLocalSymbols.namesBegin = boundary;
        gLocalSymbols.nextFreeName = std::max(gLocalSymbols.nextFreeName, boundary);
    }
}
