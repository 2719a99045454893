// The symbol tables: the shared entries and names areas, the global and local
// table headers, the symbol entry, hashing, lookup, definition, unique names,
// the reserved words and the insertion log of watch compiles.
#pragma once

#include "compcore/base/addr24.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One symbol entry; entries never move. Its dimensions (16-bit each,
// outermost first) follow the fixed part.
struct symbol {
    char* name;             // in the names area
    int32_t entryEnd;       // end of this entry in budget units from the areas' start
    uint16_t flags;         // 0x2000 at definition; the front end owns the bits
    uint8_t refFlags;       // bit 0: address used before it was known
    uint16_t placement;     // 4 at definition
    int32_t typeCode;       // base types below 16, tags from 16
    uint8_t kind;           // storage kind
    uint32_t modifier;      // 4 bits per declarator level, outermost lowest
    ADDR24 stubAddress;
    ADDR24 address;
    ADDR24 endAddress;
    int16_t value;
    uint8_t bodySeen;       // the defined mark: non-zero once defined; 2 after "#precompile"
    uint8_t precompiled;    // compiled once under "#precompile" (1: named by it)
    uint16_t line;
    uint16_t column;
    const char* file;       // name of the source file of the definition, or ""
    uint16_t size;          // byte size of what a pointer to it designates
    uint16_t prototype;     // offset of its record in the function-prototype area

    uint16_t* dimensions() { return reinterpret_cast<uint16_t*>(this + 1); }
    const uint16_t* dimensions() const { return reinterpret_cast<const uint16_t*>(this + 1); }
};

// Capacity rules of the areas, in budget units (not storage bytes): an entry
// costs 49 units plus 2 per dimension; the area holds sym x 51 units.
constexpr uint32_t kEntryBudget = 51;
constexpr uint32_t kEntryFixedCost = 49;
constexpr uint32_t kDimensionCost = 2;
constexpr uint32_t kNameBudget = 33;
static_assert(sizeof(symbol) + 6 <= 2 * kEntryFixedCost, "an entry fits its storage");

// One table header. Entry positions are budget units from the start of the
// entries area.
struct SymbolTable {
    symbol** slotsBegin;
    symbol** slotsEnd;
    uint32_t slotCount;       // also the hash modulus
    uint32_t entriesBegin;
    uint32_t entriesEnd;
    uint32_t nextFreeEntry;
    symbol* lastDefined;
    char* namesBegin;
    char* namesEnd;
    char* nextFreeName;
};
extern SymbolTable gGlobalSymbols;
extern SymbolTable gLocalSymbols;

// 0 at file level, 1 while a function body is compiled.
extern uint16_t gFunctionDepth;

// The 56 reserved words.
constexpr int kReservedWordCount = 56;
extern const char* const gReservedWords[kReservedWordCount];

// Storage kinds that the tables treat specially.
enum SymbolKind : uint16_t {
    kKindLocalStatic = 3,
    kKindGlobal = 1,
    kKindGlobalTypedef = 7,
    kKindGlobalOther = 9,
    kKindExtern = 252,
    kKindLocalMember = 253,
    kKindFileStatic = 254,
    kKindMember = 255,
};

// --- The areas (allocated once from "sym", never resized).
// Allocates the entries, slots, insertion log and names for n symbols.
void allocSymbolAreas(uint16_t n);
bool symbolAreasAllocated();
// Frees the areas (at program end); the next allocation starts afresh.
void freeSymbolAreas();
// The entry that starts at a budget position of the entries area.
symbol* symbolEntryAt(uint32_t position);
// Empties the global table: free positions at its start, every global slot
// empty, the whole entries area zeroed.
void clearGlobalSymbols();
// Gives the local table the last quarter of each area (or what lies behind
// the global table, when that reaches further), with every local slot empty.
void placeLocalTableAtStart();
// Zeroes the storage of the local table's part of the entries area.
void zeroLocalEntries();
// The insertion log of watch compiles.
void clearInsertionLog();
uint32_t insertionLogCount();
// Records the global free positions to which undoLoggedSymbols returns.
void recordSymbolRestoreMark();
// Returns the global table to its restore mark and empties every logged slot;
// the number of slots cleared.
uint32_t undoLoggedSymbols();

// --- The global table as the compiler-state snapshot keeps it: its header,
// the restore mark, and the entries area, the global slots and the names
// area copied whole by their fixed sizes (the areas never move, so the
// pointers inside them stay valid).
struct GlobalSymbolSnapshot {
    SymbolTable header = {};
    uint32_t markEntry = 0;
    char* markName = nullptr;
    symbol* markLastDefined = nullptr;
    std::vector<uint8_t> entries;
    std::vector<symbol*> slots;
    std::vector<char> names;
};
// Bytes of an entry with its dimensions (up to where the next entry may
// begin); the fixed part alone for an entry outside the entries area.
size_t symbolStorageSize(const symbol* entry);
// Sizes the snapshot's arrays for the allocated areas (once).
void sizeGlobalSymbolSnapshot(GlobalSymbolSnapshot& snapshot);
void saveGlobalSymbols(GlobalSymbolSnapshot& snapshot);
// Puts the saved table back; a snapshot never saved leaves the table empty.
void restoreGlobalSymbols(const GlobalSymbolSnapshot& snapshot);

// --- Symbols.
// (s + 3t) modulo n over the identifier characters at the start of the text.
uint32_t hashSymbolName(const char* name, uint32_t modulus);
// Stores the entry in the first empty slot from the start index (a slot whose
// entry lies at or beyond the table's next free entry counts as empty).
void insertSymbolSlot(uint32_t start, SymbolTable& table, symbol* entry);
symbol* findSymbolIn(const SymbolTable& table, const char* name);
// With memberOnly set only kinds 253 and 255 (structure and union members) count.
symbol* lookupSymbol(const char* name, int memberOnly, const SymbolTable& table);
symbol* defineSymbol(const char* name, uint32_t modifier, int16_t typeCode, int16_t value,
                     uint16_t kind, const uint16_t* dimensions, int dimensionCount);
// Takes the entry out of its name: it keeps its slot (the probes of other
// names walk past it) and is found under no name again.
void withdrawSymbol(symbol* entry);
// Makes the name unique in place with the number; always 1.
int makeUniqueName(char* name, uint16_t number);
// 1, or 0 after a serious warning that the name is a reserved word.
int isNotReserved(const char* name);
void resetLocalSymbols();
void placeLocalSymbolArea();
