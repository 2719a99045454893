// The one-pass label fixups: uses of labels not yet defined, patched when the
// label is defined, in a local and a global scope; the pending global names
// the library linker reads.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/ta_hash.h"
#include "compcore/base/ta_list.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The source position of an "lcall page, label".
struct LcallFixup {
    int16_t sourceLine = 0;
    std::string fileName;
    uint8_t marker = 1;
    int32_t page = 0;
};

// Fixup flags of a label use.
enum FixupFlag : uint32_t {
    kFixupLocal = 0x0001,           // look up and queue in the local scope
    kFixupGlobal = 0x0002,          // look up in the global scope; a local use moves there at scope end
    kFixupRootStub = 0x0008,        // maker's CPU: a root stub becomes its xmem function
    kFixupRelative8 = 0x0010,       // 8-bit relative displacement
    kFixupAbsolute8 = 0x0020,       // 8-bit absolute value
    kFixupResolveOnly = 0x0040,     // an undefined label answers null and records nothing
    kFixupWithPage = 0x0080,        // maker's CPU: the page byte after the word
    kFixupCaptureOpcode = 0x0100,   // the opcode is the byte emitted just before the operand
    kFixupRootOnly = 0x0200,        // a label in the xmem window is an error
    kFixupRedefinable = 0x0400,     // with "No Bouncers": queue even when defined, allow redefinition
    kFixupPageByte = 0x2000,        // one byte: the label's page plus the addend's low byte
    kFixupPageWord = 0x4000,        // one word: the label's page plus the addend
    kFixupNoPatch = 0x8000,         // patch nothing
};

// One pending use of a label; comes from its own fixed-size pool.
struct QnFixupItem {
    ADDR24 patchAddress = gNullAddress;
    uint16_t addend = 0;
    uint32_t flags = 0;
    uint8_t opcode = 0;                  // of the jump or call whose operand is patched; 0 when none
    std::unique_ptr<LcallFixup> lcall;   // owned copy, or null

    QnFixupItem() = default;
    QnFixupItem(const QnFixupItem&) = delete;
    QnFixupItem& operator=(const QnFixupItem&) = delete;
    // A capture still waiting for this item's opcode byte is dropped with it.
    ~QnFixupItem();

    static void* operator new(std::size_t size);
    static void operator delete(void* block);
};

// One label: its pending uses (newest first) and, once defined, its address.
// Comes from its own fixed-size pool; deleting it deletes its uses.
class QnFixupRec : public Ta1LIFO<QnFixupItem> {
public:
    ~QnFixupRec() override { clear(true); }

    uint8_t defined = 0;
    ADDR24 address = gNullAddress;
    // Where the first use stood (line 0: made by a definition), so that a
    // label never defined is reported there.
    uint16_t firstUseLine = 0;
    uint16_t firstUseColumn = 0;
    std::string firstUseFile;

    static void* operator new(std::size_t size);
    static void operator delete(void* block);
};

using FixupTable = TaDUniqueHash<QnString, QnFixupRec>;
using FixupAssoc = TaPAssoc<QnString, QnFixupRec>;

// The local scope (a function body or a top-level assembly block) and the
// global scope (the whole compile); null until initFixupTables.
extern FixupTable* gLocalLabels;
extern FixupTable* gGlobalLabels;
// Global labels created by a use, newest first; the associations belong to
// gGlobalLabels. The library linker takes the names it still needs from here.
extern Ta1LIFO<FixupAssoc> gPendingGlobalLabels;

// Uses are recorded only while this is set (each compile pass sets it).
extern uint8_t gFixupsEnabled;

// The last undefined-label message of a watch compile (cut to fit).
constexpr int kWatchLabelMessageSize = 160;
extern char gWatchLabelMessage[kWatchLabelMessageSize];

struct LabelReference {
    ADDR24 address;   // valid when defined
    bool defined;
};

// A C statement label's name in the local scope. C keeps labels in a name
// space of their own: the key ends with the label's colon, which no variable,
// function, assembler label or generated label can carry, so a label never
// meets another name of the function in the fixup tables.
std::string statementLabelKey(const char* name);
// The name a label is told by in messages: a statement label without its colon.
std::string labelDisplayName(const char* key);

// Records a use of a label; answers its address when already defined.
LabelReference referenceLabel(const char* name, ADDR24 patchAddress, uint32_t flags, uint16_t addend,
                              uint8_t opcode, const LcallFixup* lcall);
void defineLabel(const char* name, ADDR24 address, uint32_t flags);
// defineLabel, then forgets the label in the scopes of flags 1 and 2, so the
// name can be defined again.
void defineAndDropLabel(const char* name, ADDR24 address, uint32_t flags);
// Writes a label's address into one pending use.
void patchFixupItem(const QnFixupItem& item, ADDR24 address, const char* name);
// Whether an undefined label has a use waiting for its address as a 16-bit
// value (not as the target of a jump or call, not as a byte or a page).
bool hasPendingValueUse(const char* name);
// Ends scopes: 1 local, 2 global, 3 both, 7 both without any report.
void reportUndefinedLabels(int scopes);
// Removes the defined labels from gPendingGlobalLabels.
void pruneGlobalFixupList();
// Creates the pools and tables on the first call; every call drops a pending
// opcode capture.
void initFixupTables();
void freeFixupTables();
// True when the address lies in the origin region of the root-constants cache.
bool isInRootConstantsRegion(ADDR24 address);
