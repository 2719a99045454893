// The label tables of the one-pass compile: uses recorded before a label is
// defined, patched through the emit caches at its definition, and the
// undefined-label reports at the end of each scope.
#include "compcore/codegen/label_fixups.h"

#include "compcore/base/addr_directory.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/path_completion.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/origins.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/kit_files.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/missing_library_names.h"
#include "platform/services/resource_strings.h"
#include "platform/heap/mem_pool.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

FixupTable* gLocalLabels = nullptr;
FixupTable* gGlobalLabels = nullptr;
Ta1LIFO<FixupAssoc> gPendingGlobalLabels;
uint8_t gFixupsEnabled = 1;
char gWatchLabelMessage[kWatchLabelMessageSize] = {};

namespace {

constexpr const char* kRaiseSite = "compcore\\cc_reloc";
constexpr int32_t kWatchRaiseLine = 381;

constexpr float kLoadFactor = 0.8f;
constexpr uint16_t kLocalBuckets = 100;
constexpr uint16_t kGlobalBuckets = 500;
constexpr uint16_t kPoolInitialBlocks = 10;

constexpr unsigned kRootOnlyText = 460;
constexpr unsigned kWatchUndefinedText = 531;
constexpr unsigned kLongCallInWindowText = 547;
constexpr unsigned kNoFileText = 739;
constexpr unsigned kRelativeRangeText = 771;
constexpr unsigned kLocalUndefinedText = 784;
constexpr unsigned kGlobalUndefinedText = 785;
constexpr unsigned kKitNeedsText = 5183;
constexpr unsigned kLocalTwiceText = 786;
constexpr char kStatementLabelMark = ':';
constexpr unsigned kGlobalTwiceText = 787;
constexpr unsigned kByteRangeText = 2052;
constexpr unsigned kLibraryAlsoDefinesText = 3033;
constexpr unsigned kModuleAlsoDefinesText = 3034;

constexpr const char* kProgramEntryName = "main";

MemPool gFixupRecPool = nullptr;
MemPool gFixupItemPool = nullptr;

void* allocateFromPool(MemPool pool)
{
    void* block = pool ? MemAllocFS(pool) : nullptr;
    if (!block)
        throw std::bad_alloc();
    return block;
}

// The pools and tables exist from the first use on, whoever comes first.
void createFixupStore()
{
    if (!gFixupRecPool)
        gFixupRecPool = MemPoolInitFS(sizeof(QnFixupRec), kPoolInitialBlocks, 0);
    if (!gFixupItemPool)
        gFixupItemPool = MemPoolInitFS(sizeof(QnFixupItem), kPoolInitialBlocks, 0);
    if (!gLocalLabels)
        gLocalLabels = new FixupTable(kLoadFactor, kLocalBuckets);
    if (!gGlobalLabels)
        gGlobalLabels = new FixupTable(kLoadFactor, kGlobalBuckets);
}

bool redefinable(uint32_t flags)
{
    return (flags & kFixupRedefinable) && noBouncersInEffect();
}

bool inXmemWindow(ADDR24 address)
{
    return address.offset >= gXmemWindowBase;
}

// Global lookups serve the uses and definitions that name no scope at all.
bool searchesGlobal(uint32_t flags)
{
    return (flags & kFixupGlobal) || !(flags & kFixupLocal);
}

template <typename... Arguments>
std::string numberedText(unsigned number, Arguments... arguments)
{
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, number, arguments...);
    return text;
}

// Set while a definition patches its uses (no room check may move code then).
class ResolvingLabels {
public:
    ResolvingLabels() : saved_(gResolvingLabels) { gResolvingLabels = 1; }
    ~ResolvingLabels() { gResolvingLabels = saved_; }
    ResolvingLabels(const ResolvingLabels&) = delete;
    ResolvingLabels& operator=(const ResolvingLabels&) = delete;

private:
    uint8_t saved_;
};

void reportSeriousWarningIn(const char* file, int line, const std::string& text)
{
    if (!gDiagnosticsEnabled || !gShowSeriousWarnings)
        return;
    MessageFileSwitch inFile(file);
    reportWarning(1, line, 1, "%s", text.c_str());
}

// A program label that a library module also defines hides that module's
// definition from the linker: worth a serious warning.
void warnIfLibraryDefines(const char* name)
{
    if (gInputState != kInputProgram || lstrcmpiA(name, kProgramEntryName) == 0 || !gModuleMaster)
        return;
    const QModEntry* module = gModuleMaster->contains(ModName{QnString(name), nullptr});
    if (!module)
        return;
    const char* path = module->library ? module->library->path.text() : "";
    if (*path)
        reportSeriousWarning("%s", numberedText(kLibraryAlsoDefinesText, name, name,
                                                static_cast<int>(module->headerLine) + 1, withoutFolder(path))
                                       .c_str());
    else
        reportSeriousWarning("%s", numberedText(kModuleAlsoDefinesText, name).c_str());
}

// The local label whose uses move to the global scope at its scope's end:
// they keep the place where they were read.
const QnFixupRec* gMovingUses = nullptr;

// The source position of a use read from a file (none for the uses the
// compile makes itself after the text, such as the program's entry).
void notePlaceOfUse(QnFixupRec& record)
{
    if (gMovingUses) {
        record.firstUseLine = gMovingUses->firstUseLine;
        record.firstUseColumn = gMovingUses->firstUseColumn;
        record.firstUseFile = gMovingUses->firstUseFile;
        return;
    }
    static const std::string noFile = loadResourceString(kNoFileText);
    const char* file = gErrorState.fileName;
    if (!file || !*file || lstrcmpiA(file, noFile.c_str()) == 0)
        return;
    record.firstUseLine = currentSourceLine();
    record.firstUseColumn = currentSourceColumn();
    record.firstUseFile = file;
}

QnFixupRec* newRecordIn(FixupTable* table, const char* name, FixupAssoc** assoc)
{
    const QnString key(name);
    QnFixupRec* record = new QnFixupRec;
    table->insert(key, record);
    if (assoc)
        *assoc = table->find(key);
    return record;
}

// Removes the name's record from a table and deletes it with its uses; a
// global one also leaves the pending list.
void dropRecord(FixupTable* table, const char* name)
{
    QnFixupRec* record = table->remove(QnString(name));
    if (!record)
        return;
    if (table == gGlobalLabels)
        gPendingGlobalLabels.removeIf([](FixupAssoc* assoc, QnFixupRec* gone) { return assoc->value() == gone; },
                                      false, record);
    delete record;
}

// ---- Scope ends

struct ScopeEnd {
    bool quiet = false;
    bool reported = false;
};

// The kit's file an undefined global label would be told in (where it is
// declared, else where it is first used), or null when that is not a kit
// file.
const char* kitPlace(const symbol* entry, const QnFixupRec& record)
{
    const char* file = entry ? entry->file : record.firstUseLine != 0 ? record.firstUseFile.c_str() : nullptr;
    return file && isKitFile(file) ? file : nullptr;
}

void reportUndefined(ScopeEnd& scope, const char* key, const QnFixupRec& record, bool local)
{
    if (scope.quiet)
        return;
    const std::string shown = labelDisplayName(key);
    const char* const name = shown.c_str();
    // A standard function the kit's library lacks is said with what to
    // write instead.
    const MissingLibraryName* missing = local ? nullptr : missingLibraryName(name);
    const unsigned number = local ? kLocalUndefinedText : missing ? missing->text : kGlobalUndefinedText;
    const symbol* entry = local ? nullptr : lookupSymbol(name, 0, gGlobalSymbols);
    if (gWatchCompileMode) {
        gPendingOpcodeSlot = nullptr;
        formatNumberedText(gWatchLabelMessage, sizeof gWatchLabelMessage, kWatchUndefinedText, name);
    } else if (const char* kit = kitPlace(entry, record)) {
        // The kit declares or calls a name the program should define: the
        // program is at fault, so the message is the program's and the kit's
        // file is only named. main is said by the start-up code's own check.
        if (lstrcmpiA(name, kProgramEntryName) != 0) {
            MessageFileSwitch inProgram(gCompileFileName);
            reportError(1, 1, "%s", numberedText(kKitNeedsText, name, fileNamePart(kit)).c_str());
        }
    } else if (entry) {
        MessageFileSwitch inFile(entry->file);
        reportError(entry->line, entry->column, "%s", numberedText(number, name).c_str());
    } else if (record.firstUseLine != 0) {
        // Where the label is first used: the line that names what is missing.
        MessageFileSwitch inFile(record.firstUseFile.c_str());
        reportError(record.firstUseLine, record.firstUseColumn, "%s", numberedText(number, name).c_str());
    } else {
        reportError(1, 1, "%s", numberedText(number, name).c_str());
    }
    scope.reported = true;
}

// A use moving from the local record to the global scope, with its place.
LabelReference movedUse(const QnFixupRec* from, const char* name, const QnFixupItem& item, uint32_t flags)
{
    struct Moving {
        explicit Moving(const QnFixupRec* record) { gMovingUses = record; }
        ~Moving() { gMovingUses = nullptr; }
    } moving(from);
    return referenceLabel(name, item.patchAddress, flags, item.addend, item.opcode, item.lcall.get());
}

// An open local label: its uses that may be global move to the global scope
// (patched at once when the global label is defined); the others make it
// undefined.
void endLocalLabel(FixupAssoc* assoc, ScopeEnd* scope)
{
    QnFixupRec* record = assoc->value();
    if (!record || record->defined)
        return;
    const char* name = assoc->key().text();
    uint16_t localOnly = 0;
    for (auto* node = record->head(); node; node = node->next) {
        QnFixupItem& item = *node->item;
        if (!(item.flags & kFixupGlobal)) {
            ++localOnly;
            continue;
        }
        if (scope->quiet)
            continue;
        // The opcode was captured long ago; the moved use must not capture again.
        const uint32_t flags = item.flags & ~(kFixupLocal | kFixupCaptureOpcode);
        const LabelReference global = movedUse(record, name, item, flags);
        if (global.defined) {
            const uint32_t saved = item.flags;
            item.flags = flags;
            patchFixupItem(item, global.address, name);
            item.flags = saved;
        }
    }
    if (localOnly)
        reportUndefined(*scope, name, *record, true);
}

void endGlobalLabel(FixupAssoc* assoc, ScopeEnd* scope)
{
    const QnFixupRec* record = assoc->value();
    if (record && !record->defined)
        reportUndefined(*scope, assoc->key().text(), *record, false);
}

}  // namespace

// ---- Records and items

QnFixupItem::~QnFixupItem()
{
    if (gPendingOpcodeSlot == &opcode)
        gPendingOpcodeSlot = nullptr;
}

void* QnFixupItem::operator new(std::size_t)
{
    createFixupStore();
    return allocateFromPool(gFixupItemPool);
}

void QnFixupItem::operator delete(void* block)
{
    if (block)
        MemFreeFS(block);
}

void* QnFixupRec::operator new(std::size_t)
{
    createFixupStore();
    return allocateFromPool(gFixupRecPool);
}

void QnFixupRec::operator delete(void* block)
{
    if (block)
        MemFreeFS(block);
}

// ---- Uses and definitions

std::string statementLabelKey(const char* name)
{
    return std::string(name) + kStatementLabelMark;
}

std::string labelDisplayName(const char* key)
{
    std::string name(key);
    if (!name.empty() && name.back() == kStatementLabelMark)
        name.pop_back();
    return name;
}

LabelReference referenceLabel(const char* name, ADDR24 patchAddress, uint32_t flags, uint16_t addend,
                              uint8_t opcode, const LcallFixup* lcall)
{
    const LabelReference none = {gNullAddress, false};
    if (!gFixupsEnabled || gMeasureOnly)
        return none;
    createFixupStore();
    const QnString key(name);
    QnFixupRec* record = nullptr;
    if (flags & kFixupLocal)
        record = gLocalLabels->contains(key);
    if (!record && searchesGlobal(flags))
        record = gGlobalLabels->contains(key);

    if (record) {
        if (!redefinable(flags)) {
            if (record->defined)
                return {record->address, true};
            if (flags & kFixupResolveOnly)
                return none;
        }
    } else {
        if (flags & kFixupResolveOnly)
            return none;
        if (flags & kFixupLocal) {
            record = newRecordIn(gLocalLabels, name, nullptr);
        } else {
            FixupAssoc* assoc = nullptr;
            record = newRecordIn(gGlobalLabels, name, &assoc);
            if (!gWatchCompileMode && assoc) {
                gPendingGlobalLabels.add(assoc);
                notePendingGlobalName();
            }
        }
        notePlaceOfUse(*record);
    }

    QnFixupItem* item = new QnFixupItem;
    item->patchAddress = patchAddress;
    item->addend = addend;
    item->flags = flags;
    item->opcode = opcode;
    if (lcall)
        item->lcall = std::make_unique<LcallFixup>(*lcall);
    record->add(item);
    if (flags & kFixupCaptureOpcode) {
        gPendingOpcodeAddress = addr24Add(patchAddress, -1);
        gPendingOpcodeSlot = &item->opcode;
    } else {
        gPendingOpcodeSlot = nullptr;
    }
    return none;
}

void defineLabel(const char* name, ADDR24 address, uint32_t flags)
{
    // Measured code lies where the real pass will not put it.
    if (gMeasureOnly)
        return;
    createFixupStore();
    const QnString key(name);
    QnFixupRec* record = nullptr;
    if (flags & kFixupLocal) {
        record = gLocalLabels->contains(key);
        if (record && record->defined && !redefinable(flags))
            reportError(1, 1, "%s", numberedText(kLocalTwiceText, name).c_str());
    }
    bool global = false;
    if (!record && searchesGlobal(flags)) {
        record = gGlobalLabels->contains(key);
        global = true;
        if (record && record->defined && !redefinable(flags))
            reportError(1, 1, "%s", numberedText(kGlobalTwiceText, name).c_str());
    }
    if (!record) {
        global = !(flags & kFixupLocal);
        record = newRecordIn(global ? gGlobalLabels : gLocalLabels, name, nullptr);
    }
    if (record->defined && !redefinable(flags))
        return;
    if (global)
        warnIfLibraryDefines(name);

    {
        ResolvingLabels resolving;
        for (auto* node = record->head(); node; node = node->next)
            patchFixupItem(*node->item, address, name);
    }
    record->defined = 1;
    record->address = address;
    record->clear(true);
}

void defineAndDropLabel(const char* name, ADDR24 address, uint32_t flags)
{
    if (gMeasureOnly)
        return;
    defineLabel(name, address, flags);
    if (flags & kFixupLocal)
        dropRecord(gLocalLabels, name);
    if (flags & kFixupGlobal) {
        pruneGlobalFixupList();
        dropRecord(gGlobalLabels, name);
    }
}

void patchFixupItem(const QnFixupItem& item, ADDR24 address, const char* name)
{
    const uint32_t flags = item.flags;
    if (item.lcall && inXmemWindow(address)) {
        reportSeriousWarningIn(item.lcall->fileName.c_str(), item.lcall->sourceLine,
                               numberedText(kLongCallInWindowText));
        address.page = static_cast<uint8_t>(item.lcall->page);
    }
    if (flags & kFixupNoPatch)
        return;

    if (flags & kFixupRelative8) {
        // The two ends can name one window byte through different pages
        // (page p at 0xF000 is page p + 1 at 0xE000): measure physically.
        const int16_t displacement =
            static_cast<int16_t>(addr24Diff(address, item.patchAddress) + item.addend - 1);
        if (displacement >= -128 && displacement <= 127)
            emitByteAt(item.patchAddress, static_cast<uint8_t>(displacement));
        else
            reportErrorAtCursor("%s", numberedText(kRelativeRangeText).c_str());
    } else if (flags & kFixupAbsolute8) {
        const uint16_t value = static_cast<uint16_t>(address.offset + item.addend);
        if (value <= 0xFF)
            emitByteAt(item.patchAddress, static_cast<uint8_t>(value));
        else
            reportErrorAtCursor("%s", numberedText(kByteRangeText).c_str());
    } else if (flags & kFixupPageByte) {
        emitByteAt(item.patchAddress, static_cast<uint8_t>(resolveRootStub(address).page + (item.addend & 0xFF)));
    } else if (flags & kFixupPageWord) {
        emitWordAt(item.patchAddress, static_cast<uint16_t>(resolveRootStub(address).page + item.addend));
    } else if ((flags & kFixupRootOnly) && inXmemWindow(address)) {
        reportErrorAtCursor("%s", numberedText(kRootOnlyText, name).c_str());
    } else if (item.opcode) {
        patchJumpFixup(JumpFixup{item.opcode, addr24Value(item.patchAddress)}, address, name);
    } else {
        ADDR24 target = address;
        const bool makersCpu = gTargetCpuFlag == 1;
        if (makersCpu && (flags & kFixupRootStub)) {
            target = resolveRootStub(target);
        } else if (makersCpu && (flags & kFixupWithPage) && !inXmemWindow(target)) {
            const ADDR24 resolved = resolveRootStub(target);
            if (inXmemWindow(resolved))
                target = resolved;
        }
        if (noBouncersInEffect() && inXmemWindow(target) && !(flags & (kFixupRootStub | kFixupWithPage))) {
            // A word names no page: an xmem function's address as a value is
            // its root stub, which its definition emitted for the uses that
            // were waiting.
            const symbol* entry = lookupSymbol(name, 0, gGlobalSymbols);
            if (entry && entry->stubAddress.offset != 0)
                target = entry->stubAddress;
        }
        emitWordAt(item.patchAddress, static_cast<uint16_t>(target.offset + item.addend));
        if (makersCpu && (flags & kFixupWithPage))
            emitByteAt(addr24Add(item.patchAddress, 2), target.page);
    }
}

bool hasPendingValueUse(const char* name)
{
    // Uses patched as anything but a plain 16-bit word.
    constexpr uint32_t kNotAWord = kFixupNoPatch | kFixupRelative8 | kFixupAbsolute8 | kFixupPageByte |
                                   kFixupPageWord | kFixupRootStub | kFixupWithPage;
    const QnString key(name);
    for (FixupTable* table : {gLocalLabels, gGlobalLabels}) {
        const QnFixupRec* record = table ? table->contains(key) : nullptr;
        if (!record || record->defined)
            continue;
        for (auto* node = record->head(); node; node = node->next)
            if (node->item->opcode == 0 && !(node->item->flags & kNotAWord))
                return true;
    }
    return false;
}

void reportUndefinedLabels(int scopes)
{
    createFixupStore();
    ScopeEnd scope;
    scope.quiet = scopes == 7;
    if (scopes & 1) {
        gLocalLabels->forEach(endLocalLabel, &scope);
        gLocalLabels->clear(true);
    }
    if (scopes & 2) {
        gPendingGlobalLabels.clear(false);
        gGlobalLabels->forEach(endGlobalLabel, &scope);
        gGlobalLabels->clear(true);
    }
    if (!scope.quiet && scope.reported && gWatchCompileMode)
        throw xWatch(gWatchLabelMessage, kRaiseSite, kWatchRaiseLine);
}

void pruneGlobalFixupList()
{
    gPendingGlobalLabels.removeIf(
        [](FixupAssoc* assoc, int) { return assoc->value() && assoc->value()->defined != 0; }, false, 0);
}

void initFixupTables()
{
    createFixupStore();
    gPendingOpcodeSlot = nullptr;
}

void freeFixupTables()
{
    gPendingGlobalLabels.clear(false);
    for (FixupTable** table : {&gLocalLabels, &gGlobalLabels}) {
        if (*table) {
            (*table)->clear(true);
            delete *table;
            *table = nullptr;
        }
    }
    gPendingOpcodeSlot = nullptr;
    for (MemPool* pool : {&gFixupRecPool, &gFixupItemPool}) {
        if (*pool) {
            MemPoolFree(*pool);
            *pool = nullptr;
        }
    }
}

bool isInRootConstantsRegion(ADDR24 address)
{
    const EmitCache* cache = gCacheSelection.rootConstants;
    if (!cache)
        return false;
    const OriginDirective& region = cache->origin();
    // An empty region holds nothing (its "last" address would lie before the first).
    if (region.size <= 0)
        return false;
    const auto linear = [](ADDR24 a) { return static_cast<int64_t>(a.page) * kXmemPageSize + a.offset; };
    const int64_t first = linear(region.start);
    const int64_t last = cache->direction() > 0 ? first + region.size - 1 : first - region.size + 1;
    const int64_t value = linear(address);
    return value >= std::min(first, last) && value <= std::max(first, last);
}
