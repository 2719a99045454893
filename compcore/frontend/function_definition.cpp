// Function definitions and prototypes (see function_definition.h).
#include "compcore/frontend/function_definition.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/addr_directory.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/function_chains.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/register_check.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/map_file.h"
#include "compcore/frontend/control_statements.h"
#include "compcore/frontend/costatement.h"
#include "compcore/frontend/declaration_parser.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/declare_list.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/library_yield.h"
#include "compcore/frontend/missing_brace.h"
#include "compcore/frontend/parameter_lists.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
#include "compcore/frontend/symbol_attributes.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/function_map.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

DeclaratorRecord gFunctionDeclarator = {};
std::vector<symbol*> gFunctionParameters;

namespace {

constexpr unsigned kNoBodyOrEndText = 470;
constexpr unsigned kUnnamedParameterText = 474;
constexpr unsigned kNoFuncblkText = 480;
constexpr unsigned kPlacementText = 543;
constexpr unsigned kTypedMarkText = 714;
constexpr unsigned kGlobalInitInBiosText = 2029;
constexpr unsigned kNoChainNameText = 2030;
constexpr unsigned kNoBlockText = 2031;
constexpr unsigned kEverytimeTwiceText = 2032;
constexpr unsigned kAbandonTwiceText = 2033;
constexpr unsigned kMoreClosersText = 2034;
constexpr unsigned kMoreOpenersText = 2035;
constexpr unsigned kWatchTooLongText = 5066;
// The debug kernel keeps a watch's code size in a signed byte.
constexpr int32_t kMaxWatchCodeBytes = 127;
constexpr unsigned kOldStyleText = 2134;
constexpr unsigned kInterruptParametersText = 3002;
constexpr unsigned kPrecompiledText = 3038;

constexpr uint16_t kPlacementRoot = 0;
constexpr uint16_t kPlacementXmem = 2;
constexpr uint16_t kPlacementAnymem = 4;
// The bytes of a cofunction instance besides its locals and parameters.
constexpr int kInstanceExtra = 19;
constexpr char kGlobalInitChain[] = "_GLOBAL_INIT";
constexpr char kBouncer[] = "_b_all";

bool onMakerCpu()
{
    return gTargetCpuFlag == 1;
}

uint8_t interruptKindOf(const uint8_t* flags)
{
    return flags[1] & kFunctionInterruptMask;
}

void selectCache(EmitCache* cache)
{
    if (cache)
        gCurrentCodeCache = cache;
}

ADDR24 cacheAddress(EmitCache* cache)
{
    return cache ? cache->current() : gNullAddress;
}

// The "_b_all" use is recorded once per compile. A bouncer placed already
// (by the BIOS) needs none: the label table of the program's part of the
// compile does not hold the BIOS's labels, so that use would stay open.
void useBouncerOnce()
{
    if (gBouncerReferenced)
        return;
    gBouncerReferenced = 1;
    const symbol* bouncer = lookupSymbol(kBouncer, 0, gGlobalSymbols);
    if (bouncer && bouncer->address.offset != 0)
        return;
    referenceLabel(kBouncer, gNullAddress, kFixupGlobal | kFixupNoPatch, 0, 0, nullptr);
}

int16_t parameterSize(const symbol* entry)
{
    int16_t size = 2;
    if (hasNoLevels(entry->modifier)) {
        if (entry->typeCode >= 16)
            size = getTagSize(static_cast<int16_t>(entry->typeCode));
        else
            size = static_cast<int16_t>(typeSize(entry->typeCode));
    }
    return size < 2 ? int16_t{2} : size;
}

bool isPlainVoidParameter(const symbol* entry)
{
    return entry->typeCode == kTypeVoid && hasNoLevels(entry->modifier);
}

// The parameters just declared: the local symbols in declaration order.
std::vector<symbol*> collectParameters()
{
    std::vector<symbol*> list;
    uint32_t position = gLocalSymbols.entriesBegin;
    while (position < gLocalSymbols.nextFreeEntry) {
        symbol* entry = symbolEntryAt(position);
        if (!entry->name || entry->entryEnd <= static_cast<int32_t>(position))
            break;
        if (entry->kind == kStorageAuto || entry->kind == kStorageLocalStatic || entry->kind == kStorageRegister)
            list.push_back(entry);
        position = static_cast<uint32_t>(entry->entryEnd);
    }
    return list;
}

std::string cofunctionLabel()
{
    char label[16];
    std::snprintf(label, sizeof label, "cofr%04lx", static_cast<unsigned long>(gCofunctionCounter));
    return label;
}

// The cofunction's instances and their table; the table's address.
ADDR24 gCofunctionTable = gNullAddress;
uint16_t gLastInstancePointer = 0;
ADDR24 gCofunctionState = gNullAddress;
FuncblkRecord gCofunctionRecord = {};

void reserveCofunctionInstances(uint16_t count)
{
    const int instance = gLocalFrameSize + gParameterBytes + kInstanceExtra;
    const ADDR24 base = allocateStaticVariable(count * instance, false);
    gCofunctionState = addr24Add(base, gLocalFrameSize + gParameterBytes + 6);
    EmitCache* const constants = gCacheSelection.rootConstants;
    gCofunctionTable = cacheAddress(constants);
    symbol* table = defineSymbol("__cofunc", 0, kTypeChar, 0, kStorageLocalStatic, nullptr, 0);
    if (table)
        table->address = gCofunctionTable;
    if (!constants)
        return;
    constants->putByte(static_cast<uint8_t>(count));
    constants->putByte(static_cast<uint8_t>(gParameterBytes));
    constants->putByte(static_cast<uint8_t>(gParameterBytes >> 8));
    constants->putByte(static_cast<uint8_t>(gLocalFrameSize));
    constants->putByte(static_cast<uint8_t>(gLocalFrameSize >> 8));
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t pointer = static_cast<uint16_t>(base.offset + i * instance + gLocalFrameSize);
        constants->putByte(static_cast<uint8_t>(pointer));
        constants->putByte(static_cast<uint8_t>(pointer >> 8));
        gLastInstancePointer = pointer;
    }
}

// The bytes a cofunction's entry reserves between the saved IX and its
// return, so that the kit's prologs find the caller's state at one offset
// whatever the placement: on the maker's CPU the reservation and the return
// take 5 bytes, on the Z180 6 (its bouncer leaves the return to itself and
// the caller's page under the caller's return).
int cofunctionReservedBytes()
{
    const bool xmem = functionIsXmem();
    if (onMakerCpu())
        return !xmem ? 3 : noBouncersInEffect() ? 2 : 0;
    return !xmem ? 4 : noBouncersInEffect() ? 2 : 0;
}

// The maker's CPU moves SP with "add sp, n"; the Z180 pushes: a push moves
// no register and keeps the flags.
void reserveCofunctionFrameBytes()
{
    const int bytes = cofunctionReservedBytes();
    if (bytes == 0)
        return;
    if (onMakerCpu()) {
        emitByte(0x27);
        emitByte(static_cast<uint8_t>(-bytes));
        return;
    }
    for (int i = 0; i < bytes; i += 2)
        emitByte(0xF5);
}

// Entry of a cofunction (the instance machinery); recordsSet tells whether
// "FuncBlk" existed and the costatement records were switched.
void emitCofunctionEntry(FuncblkRecord*& savedRecord, FuncblkInitEntry*& savedWrite, bool& recordsSet)
{
    ++gCofunctionCounter;
    recordsSet = false;
    if (!lookupSymbol("FuncBlk", 0, gGlobalSymbols)) {
        reportNumberedError(kNoFuncblkText);
    } else {
        recordsSet = true;
        if (functionIsSingleUser())
            appendFuncblkInit(gCofunctionState, 3);
        savedWrite = gFuncblkWrite;
        gFuncblkSavedWrite = gFuncblkWrite;
        gFuncblkWrite = &gFuncblkDiscardSlot;
        gFuncblkDiscardSlot = {gNullAddress, 3};
        savedRecord = gCurrentFuncblk;
        gCofunctionRecord = {gCofunctionCounter, gCofunctionState, nullptr};
        gCurrentFuncblk = &gCofunctionRecord;
    }
    emitByte(0xDD);
    emitByte(0xE5);
    reserveCofunctionFrameBytes();
    emitByte(0x11);
    emitCodeWord(gEverytimeAddress.offset);
    emitByte(0xD5);
    emitByte(0x11);
    emitCodeWord(gCofunctionTable.offset);
    emitByte(0xD5);
    emitCallByName(functionIsSingleUser() ? "scofprolog_" : "cofprolog_");
    if (!gWatchScopeOnly)
        emitAsmLine("jp %s", cofunctionLabel().c_str());
}

// Step and debug off (for "_GLOBAL_INIT") while a chain statement compiles.
void compileChainStatement(const char* chain)
{
    const bool quiet = std::strcmp(chain, kGlobalInitChain) == 0;
    const uint8_t saved = gFunctionFlags[0];
    if (quiet)
        gFunctionFlags[0] = static_cast<uint8_t>(saved & ~(kFunctionStepBit | kFunctionDebugBit));
    const ADDR24 start = currentCodeAddress();
    setChainStatementFlag(1);
    compileStatement();
    setChainStatementFlag(0);
    // The chain maps an xmem segment's page itself and calls the segment
    // like root code, so a segment always returns with a plain "ret".
    emitAsmLine("ret");
    if (chain[0])
        addChainSegment(chain, start);
    gFunctionFlags[0] = saved;
}

// An everytime or abandon block after its word; false without "{".
bool openClauseBlock()
{
    skipBlanks();
    if (*gSourceCursor != '{') {
        reportNumberedError(kNoBlockText);
        return false;
    }
    nextSourceChar();
    return true;
}

void compileClauses()
{
    bool everytimeSeen = false;
    bool abandonSeen = false;
    for (;;) {
        skipBlanks();
        if (matchToken("#GLOBAL_INIT")) {
            if (gBiosCompileFlag && gCompileWithBios && !isBiosLoaded())
                reportNumberedError(kGlobalInitInBiosText);
            compileChainStatement(kGlobalInitChain);
        } else if (matchToken("segchain")) {
            char name[kIdentifierBufferSize] = {};
            if (!readIdentifier(name, 1))
                reportNumberedError(kNoChainNameText);
            compileChainStatement(name);
        } else if (functionIsCofunction() && matchToken("everytime")) {
            if (everytimeSeen)
                reportNumberedError(kEverytimeTwiceText);
            everytimeSeen = true;
            if (!openClauseBlock())
                continue;
            EmitCache* const previous = gCurrentCodeCache;
            if (previous == gCacheSelection.xmemCode)
                selectCache(gCacheSelection.rootCode);
            gEverytimeAddress = currentCodeAddress();
            gInEverytimeBlock = 1;
            compileBlockBody();
            gInEverytimeBlock = 0;
            emitAsmLine("ret");
            selectCache(previous);
        } else if (functionIsCofunction() && matchToken("abandon")) {
            if (abandonSeen)
                reportNumberedError(kAbandonTwiceText);
            abandonSeen = true;
            if (!openClauseBlock())
                continue;
            gAbandonAddress = currentCodeAddress();
            compileBlockBody();
            emitAsmLine("ret");
        } else {
            return;
        }
    }
}

// The symbol's address, the root stub of an xmem function and the
// function's label.
void placeFunction(symbol* function)
{
    const bool xmem = functionIsXmem();
    if (xmem)
        selectCache(noBouncersInEffect() ? gCacheSelection.xmemCode : gCacheSelection.rootCode);
    function->address = currentCodeAddress();
    if (xmem) {
        const ADDR24 body = cacheAddress(gCacheSelection.xmemCode);
        if (noBouncersInEffect()) {
            // The value of its address, taken before or after, is the stub.
            if ((function->refFlags & kSymbolAddressTaken) || hasPendingValueUse(function->name)) {
                selectCache(gCacheSelection.rootCode);
                function->stubAddress = currentCodeAddress();
                emitRootStub(body);
            }
        } else {
            function->stubAddress = function->address;
            if (onMakerCpu()) {
                emitByte(0xCF);
                emitCodeWord(body.offset);
                emitByte(body.page);
                emitByte(0xC9);
            } else {
                emitByte(0xF7);
                emitByte(body.page);
                emitCodeWord(body.offset);
                useBouncerOnce();
            }
            gRootStubDirectory.add(function->stubAddress, body);
            gXmemStubDirectory.add(body, function->stubAddress);
            if (!noBouncersInEffect())
                function->address = function->stubAddress;
        }
        selectCache(gCacheSelection.xmemCode);
    }
    defineLabel(function->name, function->address, kFixupGlobal);
}

struct SavedName {
    std::string name = gCurrentFunctionName;
    ~SavedName() { gCurrentFunctionName = name; }
};

void normaliseAttributes()
{
    if ((gFunctionFlags[0] & kFunctionDebugBit) == 0)
        gFunctionFlags[0] = static_cast<uint8_t>(gFunctionFlags[0] & ~(kFunctionStepBit | kFunctionThirdOptionBit |
                                                                        kFunctionIndexCheckBit |
                                                                        kFunctionPointerCheckBit));
    if (gTempCompileMode)
        gFunctionFlags[0] = static_cast<uint8_t>(
            gFunctionFlags[0] & ~(kFunctionThirdOptionBit | kFunctionIndexCheckBit | kFunctionPointerCheckBit));
}

void setXmem(bool xmem)
{
    for (uint8_t* flags : {gFunctionFlags, gDeclaredFunctionFlags}) {
        if (xmem)
            flags[0] |= kFunctionXmemBit;
        else
            flags[0] = static_cast<uint8_t>(flags[0] & ~kFunctionXmemBit);
    }
}

symbol* defineFunctionSymbol(int storageClass, uint16_t placement)
{
    const uint16_t kind = storageClass == kStorageLocalStatic || storageClass == kStorageFileStatic
                              ? uint16_t{kKindFileStatic}
                              : uint16_t{kKindGlobal};
    const bool typed = (gFunctionFlags[0] & kFunctionTypedBit) != 0;
    yieldLibraryDeclaration(gDeclarator.name);
    symbol* existing = lookupSymbol(gDeclarator.name, 0, gGlobalSymbols);
    uint16_t dims[kMaxArrayDimensions] = {};
    for (int i = 0; i < gDeclarator.dimCount && i < kMaxArrayDimensions; ++i)
        dims[i] = static_cast<uint16_t>(gDeclarator.dims[i]);
    symbol* entry = defineSymbol(gDeclarator.name, gDeclarator.modifier, static_cast<int16_t>(gDeclarator.type), 0,
                                 kind, dims, gDeclarator.dimCount);
    if (!entry)
        return nullptr;
    if (!existing) {
        uint16_t flags = entry->flags;
        flags = static_cast<uint16_t>(flags & ~(kAttrTyped | kAttrFirstTime | kAttrSingleUser | kAttrInstanceMask));
        if (typed)
            flags |= kAttrTyped;
        if (gFunctionFlags[0] & kFunctionFirstTimeBit)
            flags |= kAttrFirstTime;
        if (functionIsSingleUser())
            flags |= kAttrSingleUser;
        flags = static_cast<uint16_t>(flags | ((functionInstanceCount() << kAttrInstanceShift) & kAttrInstanceMask));
        entry->flags = flags;
        entry->placement = placement;
        entry->bodySeen = 0;
        entry->prototype = 0;
        entry->stubAddress = gNullAddress;
        entry->refFlags = 0;
        entry->precompiled = 0;
    } else if ((entry->flags & kAttrReferenced) && ((entry->flags & kAttrTyped) != 0) != typed) {
        reportSeriousWarning(loadResourceString(kTypedMarkText), gDeclarator.name);
    }
    return entry;
}

void checkPlacement(symbol* function, uint16_t placement)
{
    if (placement == kPlacementRoot && function->placement == kPlacementXmem) {
        reportErrorAtCursor(loadResourceString(kPlacementText), "root", function->name);
    } else if (placement == kPlacementXmem && function->placement == kPlacementRoot) {
        reportErrorAtCursor(loadResourceString(kPlacementText), "xmem", function->name);
    } else if (function->placement == kPlacementRoot) {
        setXmem(false);
    } else if (function->placement == kPlacementXmem) {
        setXmem(true);
    } else if (gTempCompileMode && function->address.offset >= gXmemWindowBase) {
        setXmem(true);
    }
}

// Skips a body that is not compiled, up to its closing brace.
void skipBody()
{
    int depth = 1;
    for (char c = nextSourceChar(); c; c = nextSourceChar()) {
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return;
    }
}

bool returnsFourBytes()
{
    return hasNoLevels(gFunctionReturnModifier) && gFunctionReturnType < kTypeFirstTag &&
           typeSize(gFunctionReturnType) == 4;
}

// Reaching the end of main is returning 0 (C99): main's value is the
// program's exit code. Only a value that comes back in HL is set.
bool mainEndsWithZero(const symbol* function)
{
    if (!function->name || std::strcmp(function->name, "main") != 0 || !hasNoLevels(gFunctionReturnModifier))
        return false;
    return gFunctionReturnType == kTypeChar || gFunctionReturnType == kTypeInt ||
           gFunctionReturnType == kTypeUnsigned;
}

bool recordsFunctions()
{
    return gInputState == kInputProgram || gInputState == kInputBodies || gInputState == kInputInterleavedBodies;
}

}  // namespace

int16_t firstParameterOffset()
{
    int16_t offset = 2;
    if (gIxFrame)
        offset = static_cast<int16_t>(offset + 2);
    if (functionIsXmem() && !functionIsCofunction()) {
        if (noBouncersInEffect())
            offset = static_cast<int16_t>(offset + (onMakerCpu() ? 1 : 2));
        else
            offset = static_cast<int16_t>(offset + (onMakerCpu() ? 3 : 4));
    }
    return offset;
}

void layoutParameters()
{
    const int16_t first = firstParameterOffset();
    int16_t offset = first;
    for (symbol* entry : gFunctionParameters) {
        if (isPlainVoidParameter(entry))
            continue;
        entry->value = offset;
        offset = static_cast<int16_t>(offset + parameterSize(entry));
        entry->file = gCurrentFileRecord ? gCurrentFileRecord->name : "";
        mapAddLocalCopy(gCurrentFunctionName.c_str(), entry, gIxFrame);
    }
    gParameterBytes = static_cast<int16_t>(offset - first);
    gStructReturnOffset = offset;

    // Register locals live in root variables.
    bool firstRegister = true;
    uint32_t position = gLocalSymbols.entriesBegin;
    while (position < gLocalSymbols.nextFreeEntry) {
        symbol* entry = symbolEntryAt(position);
        if (!entry->name || entry->entryEnd <= static_cast<int32_t>(position))
            break;
        if (entry->kind == kStorageRegister) {
            bool isParameter = false;
            for (symbol* p : gFunctionParameters)
                isParameter = isParameter || p == entry;
            if (!isParameter) {
                const ADDR24 address = allocateStaticVariable(parameterSize(entry), false);
                entry->address = address;
                if (firstRegister)
                    gRegisterVariableArea = address.offset;
                firstRegister = false;
            }
        }
        position = static_cast<uint32_t>(entry->entryEnd);
    }
}

void emitCofunctionEpilog(bool singleUser)
{
    // The exit takes the caller's IX back.
    const FramePointerWrites frameExit;
    const bool xmem = functionIsXmem();
    // The epilog routines take the waitfordone's value from the result's
    // low byte in L': a char or int result is in HL already, a long or a
    // float in BC:DE, whose low byte E goes to L too.
    if (returnsFourBytes())
        emitAsmLine("ld l, e");
    emitAsmLine("exx");
    emitAsmLine("ld a, 0x18");
    loadStateRecordAddress();
    emitAsmLine("set 0, (hl)");
    emitAsmLine("set 1, (hl)");
    defineLabel(cofunctionLabel().c_str(), currentCodeAddress(), kFixupLocal);
    loadStateRecordAddress();
    emitCallByName(singleUser ? "scofepilog_" : "cofepilog_");
    // The table and everytime words and the reservation go; A (the lock
    // request's answer) stays.
    const int frameBytes = 4 + cofunctionReservedBytes();
    if (onMakerCpu()) {
        emitAsmLine("add sp, %d", frameBytes);
    } else {
        for (int i = 0; i < frameBytes; i += 2)
            emitAsmLine("pop hl");
    }
    emitAsmLine("pop ix");
    // The Z180 returns from xmem as from root: its bouncer maps the
    // caller's page back.
    emitAsmLine(xmem && onMakerCpu() ? "lret" : "ret");
    if (!singleUser)
        return;
    // Chain segments: called by the chain with a plain call, even in xmem.
    // The chain runs outside every instance, so each instance of an indexed
    // cofunction is named by its own addresses (its state would otherwise
    // be read through IX).
    const uint16_t count = std::max<uint16_t>(functionInstanceCount(), 1);
    const uint16_t size = static_cast<uint16_t>(gLocalFrameSize + gParameterBytes + kInstanceExtra);
    const auto instancePointer = [&](uint16_t k) {
        return static_cast<uint16_t>(gLastInstancePointer - (count - 1 - k) * size);
    };
    const auto loadInstanceState = [&](uint16_t k) {
        if (count == 1) {
            loadStateRecordAddress();
            return;
        }
        emitByte(0x21);
        emitCodeWord(static_cast<uint16_t>(instancePointer(k) + gParameterBytes + 6));
    };
    addChainSegment("_loophead", currentCodeAddress());
    for (uint16_t k = 0; k < count; ++k) {
        emitAsmLine("ld hl, %d", instancePointer(k));
        emitAsmLine("push hl");
        emitAsmLine("ld hl, %d", gAbandonAddress.offset);
        emitAsmLine("push hl");
        emitAsmLine("ld hl, %d", gAbandonAddress.page);
        emitAsmLine("push hl");
        loadInstanceState(k);
        emitAsmLine("push hl");
        if (onMakerCpu()) {
            emitAsmLine("lcall __scofabandon");
            emitAsmLine("add sp, 8");
        } else {
            emitAsmLine("call __scofabandon");
            for (int i = 0; i < 4; ++i)
                emitAsmLine("pop hl");
        }
    }
    emitAsmLine("ret");
    addChainSegment("_loopinit", currentCodeAddress());
    for (uint16_t k = 0; k < count; ++k) {
        loadInstanceState(k);
        emitAsmLine("dec hl");
        emitAsmLine("ld (hl), 0xff");
    }
    emitAsmLine("ret");
}

int compileFunctionDefinition(int declaratorKind, int16_t, int storageClass, int placementCode)
{
    // The function's name, result and attributes.
    SavedName savedName;
    const uint8_t watchScope = gWatchScopeOnly;
    gCurrentFunctionName = gDeclarator.name;
    gFunctionReturnType = static_cast<int16_t>(gDeclarator.type);
    gFunctionReturnModifier = gDeclarator.modifier >> kDerivationLevelBits;
    const uint16_t declarationLine = gDeclarationLine ? gDeclarationLine : currentSourceLine();
    const uint8_t declarationColumn = static_cast<uint8_t>(gDeclarationColumn);
    gEverytimeAddress = gNullAddress;
    gAbandonAddress = gNullAddress;
    gInEverytimeBlock = 0;
    std::memcpy(gFunctionFlags, gDeclaredFunctionFlags, sizeof gFunctionFlags);

    // Checks and step marks only with debug; none in a watch compile.
    normaliseAttributes();

    // The function's symbol.
    const uint16_t placement = placementCode == kPlacementRoot   ? kPlacementRoot
                               : placementCode == kPlacementXmem ? kPlacementXmem
                                                                 : kPlacementAnymem;
    symbol* const function = defineFunctionSymbol(storageClass, placement);

    // A precompiled function goes to xmem without debug.
    if (gPrecompileMode && function) {
        if ((gDeclaredFunctionFlags[0] & kFunctionDebugBit) && function->precompiled)
            reportTrivialWarning(loadResourceString(kPrecompiledText), function->name);
        function->precompiled = 1;
        if (function->placement != kPlacementRoot) {
            function->placement = kPlacementXmem;
            setXmem(true);
        }
        setFunctionDebugMode(gDeclaredFunctionFlags, false);
        setFunctionDebugMode(gFunctionFlags, false);
    }

    // The placement against an earlier declaration.
    if (function)
        checkPlacement(function, placement);

    // A fresh local scope.
    gFunctionDeclarator = gDeclarator;
    resetLocalSymbols();
    clearLocalTags();
    gVariadicParameters = 0;
    gUnnamedParameter = 0;
    gLocalFrameSize = 0;
    gRegisterLocalBytes = 0;
    gParameterBytes = 0;

    // The parameter list.
    int16_t listResult = -1;
    bool oldStyle = false;
    if (declaratorKind == kFunctionListFollows) {
        listResult = parsePrototypeParameters();
        skipBlanks();
        if (*gSourceCursor == ')')
            nextSourceChar();
        else
            reportExpectedChar(')');
        if (listResult == 0) {
            oldStyle = true;
            if (functionIsCofunction() || (gFunctionFlags[0] & kFunctionFirstTimeBit))
                reportNumberedError(kOldStyleText);
            parseOldStyleParameterDeclarations();
        }
    }
    gFunctionParameters = collectParameters();

    // A body, or the end of a prototype (an attribute passed over).
    skipBlanks();
    passTodaysWords();
    const bool hasBody = *gSourceCursor == '{';
    if (hasBody)
        noteProgramDefinition(gFunctionDeclarator.name);
    size_t openBlocks = gBlockStack.size();
    if (hasBody) {
        nextSourceChar();
    } else if (*gSourceCursor != ';' && *gSourceCursor != ',') {
        reportNumberedError(kNoBodyOrEndText);
    }

    bool compiled = false;
    bool bodyCutOff = false;
    ADDR24 rootCode = gNullAddress, rootConstants = gNullAddress, batteryBacked = gNullAddress;
    ADDR24 rootVariables = gNullAddress, start = gNullAddress;
    // The prototype record, kept or checked.
    const int mismatch = checkFunctionPrototype(listResult, function, hasBody, gFunctionParameters);
    if (hasBody && gUnnamedParameter) {
        // A definition needs every parameter named.
        reportNumberedError(kUnnamedParameterText);
        skipBody();
    } else if (hasBody && mismatch) {
        skipBody();
    } else if (hasBody && function) {
        compiled = true;
        gFrameLocalReferenceCount = 0;
        gInFunctionBody = 1;
        gFunctionDepth = 1;
        // A watch compile reads the stopped function again only for its
        // scope: that is no second definition.
        if (function->bodySeen && !gTempCompileMode)
            reportRedefinition(function->name);
        else
            function->bodySeen = 1;
        gIxFrame = 0;
        clearFrameWithoutIxSaid();
        if (interruptKindOf(gFunctionFlags) != 0)
            setXmem(false);

        // Where the code goes, and the addresses the function record keeps.
        selectCache(functionIsXmem() ? gCacheSelection.xmemCode : gCacheSelection.rootCode);
        rootVariables = cacheAddress(gCacheSelection.rootVariables);
        gFunctionStartTable.push_back(currentCodeAddress());
        rootCode = cacheAddress(gCacheSelection.rootCode);
        rootConstants = cacheAddress(gCacheSelection.rootConstants);
        batteryBacked = cacheAddress(gCacheSelection.batteryBacked);

        // The map file's function range (a watch compile adds none).
        if (!gWatchScopeOnly && !gTempCompileMode) {
            if (!gMapCurrentFunction.empty()) {
                mapSetFunctionEnd(gMapCurrentFunction.c_str(), currentCodeAddress());
                gMapCurrentFunction.clear();
            }
            mapAddFunction(function->name, currentCodeAddress(), 1, declarationLine);
        }

        // The watch function's own code is not kept.
        if (gTempCompileMode) {
            gNullCache.rebase(currentCodeAddress());
            gCurrentCodeCache = &gNullCache;
            gCacheSelection.rootConstants = &gNullCache;
        }

        // The local declarations.
        parseDeclaration(0);
        const bool hasParameters = !gFunctionParameters.empty() &&
                                   !(gFunctionParameters.size() == 1 && isPlainVoidParameter(gFunctionParameters[0]));
        if ((gFunctionFlags[1] & kFunctionUseIxBit) && (gLocalFrameSize != 0 || hasParameters))
            gIxFrame = 1;
        ADDR24 watchVariables = gNullAddress;
        if (gTempCompileMode) {
            // The watch lines replace the body; their declarations join the
            // function's frame.
            clearCurrentLine();
            useLineArray();
            gWatchScopeOnly = 1;
            const int16_t frame = gLocalFrameSize;
            parseDeclaration(0);
            gLocalFrameSize = static_cast<int16_t>(gLocalFrameSize + frame);
            watchVariables = cacheAddress(gCacheSelection.rootVariables);
        }

        // The parameters' offsets.
        layoutParameters();
        if (gTempCompileMode && gCacheSelection.rootVariables)
            gCacheSelection.rootVariables->setAddress(watchVariables);
        if (interruptKindOf(gFunctionFlags) != 0 && gParameterBytes != 0 && (gFunctionFlags[0] & kFunctionDebugBit))
            reportTrivialWarning("%s", loadResourceString(kInterruptParametersText));

        // The clauses before the first statement.
        compileClauses();

        // The frame size the code generator adds to frame offsets. A
        // cofunction's register locals stay in their static places (no
        // prolog copies them into the instance), so its frame is the
        // instance's locals alone.
        gFrameBias = static_cast<int16_t>(gLocalFrameSize + (functionIsCofunction() ? 0 : gRegisterLocalBytes));

        // A cofunction's instances.
        const uint16_t instances = functionInstanceCount();
        if (instances != 0)
            reserveCofunctionInstances(instances);

        // The function's address and label.
        if (!gWatchScopeOnly)
            placeFunction(function);

        // The entry code: the instance machinery, or the frame.
        start = currentCodeAddress();
        FuncblkRecord* savedRecord = gCurrentFuncblk;
        FuncblkInitEntry* savedWrite = gFuncblkWrite;
        bool recordsSet = false;
        if (instances != 0) {
            emitCofunctionEntry(savedRecord, savedWrite, recordsSet);
        } else {
            emitFunctionProlog(gLocalFrameSize, gRegisterLocalBytes);
        }

        // Nothing pushed yet.
        gStackDepth = gWatchScopeOnly ? int16_t{-2} : int16_t{0};

        // The watch lines compile into the watch code.
        ADDR24 watchCode = gNullAddress;
        if (gTempCompileMode) {
            gNullCache.reset();
            if (gCacheSelection.rootVariables)
                gCacheSelection.rootVariables->rebase(makeAddr24(0, gWatchDataStart.offset));
            selectCache(gCacheSelection.watchCode);
            gCacheSelection.rootConstants = gSeparateInstData ? gCacheSelection.constants : gCacheSelection.watchCode;
            gTempCompileMode = 2;
            watchCode = currentCodeAddress();
        }

        // The body, and the return its end implies.
        const int16_t last = compileBlockBody();
        bodyCutOff = gBlockCutOff && !bodyEndedEarly();
        closeEndedBody(openBlocks);
        if (!gWatchScopeOnly) {
            if (last != kStatementReturn) {
                const uint16_t column = currentSourceColumn();
                emitStatementMark(currentSourceLine(), static_cast<uint16_t>(column > 1 ? column - 1 : 1));
                if (mainEndsWithZero(function)) {
                    object zero;
                    buildObject(zero, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
                    moveToPrimary(zero);
                }
                compileReturnStatement(0);
            }
        } else {
            emitReturn(false);
            // Refused while the code is still held, so that none of it is
            // sent to the target.
            if (addr24Diff(currentCodeAddress(), watchCode) > kMaxWatchCodeBytes)
                reportNumberedError(kWatchTooLongText);
        }

        // The costatement records of the caller back.
        if (recordsSet) {
            // The list pointer as costatements in the body left it.
            gFuncblkWrite = gFuncblkSavedWrite;
            gCurrentFuncblk = savedRecord;
        }
        // Out of the body.
        gInFunctionBody = 0;
        gFunctionDepth = 0;
    }

    // The debugger's function record.
    if (compiled && !gWatchScopeOnly && (gFunctionFlags[0] & kFunctionDebugBit) && recordsFunctions()) {
        const ADDR24 now = currentCodeAddress();
        const ADDR24 end = now == start ? start : addr24Add(now, -1);
        const CompilePassValues pass = {static_cast<int32_t>(addr24Value(rootCode)),
                                        static_cast<int32_t>(addr24Value(rootVariables)),
                                        static_cast<int32_t>(addr24Value(rootConstants)),
                                        static_cast<int32_t>(addr24Value(batteryBacked))};
        addFunctionRecord(declarationLine, declarationColumn, pass, start, end, function->name);
    }

    // The local scope ends; the deferred data follows the function.
    gStackDepth = 0;
    gEpilogEmitted = 0;
    if (hasBody) {
        gLocalFrameSize = 0;
        gRegisterLocalBytes = 0;
        gFrameBias = 0;
        resetLocalSymbols();
        clearLocalTags();
        emitDeferredFunctionData();
        reportUndefinedLabels(1);
    }

    // The map range closes; the braces must balance.
    if (compiled && !gWatchScopeOnly) {
        mapSetFunctionEnd(function->name, currentCodeAddress());
        const long balance = static_cast<long>(gBlockStack.size()) - static_cast<long>(openBlocks);
        if (bodyCutOff || balance > 0)
            reportNumberedError(kMoreOpenersText);
        else if (balance < 0)
            reportNumberedError(kMoreClosersText);
    }
    gWatchScopeOnly = watchScope;
    // The caller goes on with its declarator list unless a body or an old-style list was read.
    return hasBody || oldStyle ? 1 : 0;
}
