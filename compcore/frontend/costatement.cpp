// Costatements, slices, waitfor, yield and abort (see costatement.h).
#include "compcore/frontend/costatement.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/holding.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/frontend/declaration_parser.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/tag_tables.h"
#include "compcore/tables/unique_label.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

FuncblkRecord* gCurrentFuncblk = nullptr;
FuncblkInitEntry gFuncblkInitList[kFuncblkInitLimit] = {};
FuncblkInitEntry gFuncblkDiscardSlot = {};
FuncblkInitEntry* gFuncblkWrite = gFuncblkInitList;
FuncblkInitEntry* gFuncblkSavedWrite = gFuncblkInitList;
int16_t gSliceBody = 0;
int16_t gFuncblkDepth = 0;
uint32_t gFuncblkCounter = 0;

namespace {

constexpr unsigned kUnknownOptionText = 466;
constexpr unsigned kNoFuncblkText = 480;
constexpr unsigned kOutsideText = 481;
constexpr unsigned kOptionAsNameText = 523;
constexpr unsigned kAutoStateText = 528;
constexpr unsigned kStateTypeText = 529;
constexpr unsigned kStateKindText = 530;
constexpr unsigned kNoRecordText = 636;
constexpr unsigned kCloseParenText = 2006;
constexpr unsigned kSliceParenText = 2038;
constexpr unsigned kContextStaticText = 2039;
constexpr unsigned kSliceCommaText = 2040;
constexpr unsigned kBufferSizeText = 2041;
constexpr unsigned kIndexedCofunctionText = 2042;
constexpr unsigned kEverytimeText = 2043;
constexpr unsigned kArrayStateText = 3042;
constexpr unsigned kInitListFullText = 2164;
constexpr unsigned kSmallBufferText = 2165;

constexpr char kFuncblkType[] = "FuncBlk";
constexpr uint8_t kJp = 0xC3;
constexpr uint8_t kJpZ = 0xCA;
// Start kinds of the init list, and the start bytes "funcblk_init" reads.
constexpr uint8_t kKindStopped = 0;
constexpr uint8_t kKindInitOn = 1;
constexpr uint8_t kKindAlwaysOn = 3;
constexpr uint8_t kStartRunning = 2;
constexpr uint8_t kStartStopped = 3;
// The state record lies this far into a slice buffer or context.
constexpr int kSliceStateOffset = 6;
// The cofunction's reason for its epilog: aborted.
constexpr uint8_t kAbortReason = 0x10;
// Room made before a resume point is taken: the longest store (through HL
// in an indexed cofunction), the jump behind it, and the room every
// instruction keeps in the xmem window, so that nothing between the point
// and the code behind its store can move the cache.
constexpr int kResumeStoreRoom = 40 + 4 + 36;
// The same for the entry of a costatement: the state into HL (at most 8
// bytes), the call and the conditional jump.
constexpr int kEntryRoom = 8 + 3 + 3 + 36;

void reportFormatted(unsigned number, const char* a = nullptr, const char* b = nullptr)
{
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, number, a, b);
    reportErrorAtCursor("%s", text);
}

std::string localLabel(const char* prefix, uint32_t number)
{
    char label[24];
    std::snprintf(label, sizeof label, "%s%04lx", prefix, static_cast<unsigned long>(number));
    return label;
}

// Statements directly in a cofunction body (not in a costatement there)
// end through the cofunction's epilog.
bool directlyInCofunction()
{
    return functionIsCofunction() && gFuncblkDepth == 0;
}

bool inIndexedCofunction()
{
    return functionInstanceCount() >= 2;
}

// The state is reached through HL: a pointer variable, a frame variable,
// or an indexed cofunction's instance.
bool storesThroughHl()
{
    if (inIndexedCofunction())
        return true;
    const symbol* named = gCurrentFuncblk ? gCurrentFuncblk->named : nullptr;
    return named && (firstLevel(named->modifier) == kLevelPointer || named->kind == kStorageAuto);
}

// A jump to a label of the function's own scope.
void jumpToLocalLabel(const std::string& name)
{
    const uint32_t flags = fixupFlagsForOpcode(kJp) | kFixupCaptureOpcode | kFixupLocal;
    const ADDR24 operand = addr24Along(currentCodeAddress(), operandOffsetFromFlags(kJp, static_cast<uint16_t>(flags)));
    const LabelReference label = referenceLabel(name.c_str(), operand, flags, 0, kJp, nullptr);
    emitAddressedInstruction(label.defined ? label.address : gNullAddress, kJp);
}

void patchIfAny(const JumpFixup& fixup)
{
    if (fixup.operand != 0)
        patchJumpFixup(fixup, currentCodeAddress());
}

// The start-up table is emitted after the libraries are linked: its
// routine is asked for as soon as the table will exist.
bool gInitRoutineNamed = false;

void nameInitRoutine()
{
    if (gInitRoutineNamed)
        return;
    gInitRoutineNamed = true;
    referenceLabel("funcblk_init", gNullAddress, kFixupGlobal | kFixupNoPatch, 0, 0, nullptr);
}

// The next entry of the init list; past its end a scratch entry after error
// 2164, so the statement still compiles and nothing is written past it.
FuncblkInitEntry* takeInitEntry()
{
    static FuncblkInitEntry refused;
    if (gFuncblkWrite == &gFuncblkDiscardSlot)
        return gFuncblkWrite;
    if (gFuncblkWrite >= gFuncblkInitList + kFuncblkInitLimit) {
        reportNumberedError(kInitListFullText);
        return &refused;
    }
    nameInitRoutine();
    return gFuncblkWrite++;
}

// The global "FuncBlk" typedef's tag, or 0 (error 480 when the name is
// missing or no typedef).
int16_t funcblkTag(bool report)
{
    const symbol* entry = lookupSymbol(kFuncblkType, 0, gGlobalSymbols);
    if (!entry || (entry->kind != 6 && entry->kind != kKindGlobalTypedef)) {
        if (report)
            reportNumberedError(kNoFuncblkText);
        return 0;
    }
    const int16_t tag = static_cast<int16_t>(entry->typeCode);
    return tag >= kTypeFirstTag && isTagCode(tag) ? tag : 0;
}

// Stores a resume point whose address lies behind its own store: the store
// is measured first (its length does not depend on the address), then
// emitted with the address behind it plus the trailing bytes and addend.
void storeResumeBehind(const char* statement, int trailing, uint16_t addend, bool withFlag)
{
    flushPendingPush();
    gCurrentCodeCache->ensureRoom(kResumeStoreRoom, 0);
    const ADDR24 start = currentCodeAddress();
    ADDR24 measuredEnd = start;
    compileDroppedCode([&] {
        storeResumePoint(statement, start, addend, withFlag);
        measuredEnd = currentCodeAddress();
    });
    const int length = static_cast<int>(addr24Value(measuredEnd) - addr24Value(start));
    const ADDR24 behind = addr24Along(start, length + trailing);
    storeResumePoint(statement, behind, addend, withFlag);
    // The room made above keeps the store where it was measured.
    assert(addr24Value(currentCodeAddress()) == addr24Value(start) + static_cast<uint32_t>(length));
    // Control reaches the code behind from the entry routine: nothing
    // known of the registers holds there.
    forgetBooleanResult();
}

// Restores what a costatement changed on every way out, abandoned or not.
class CostatementScope {
public:
    CostatementScope(int16_t sliceMode, FuncblkRecord* record)
        : inCofunction_(directlyInCofunction()), savedSlice_(gSliceBody), savedDepth_(gFuncblkDepth),
          savedRecord_(gCurrentFuncblk)
    {
        if (inCofunction_ && gFuncblkWrite == &gFuncblkDiscardSlot)
            gFuncblkWrite = gFuncblkSavedWrite;
        gSliceBody = sliceMode;
        ++gFuncblkDepth;
        gCurrentFuncblk = record;
    }
    ~CostatementScope()
    {
        gFuncblkDepth = savedDepth_;
        if (inCofunction_ && gFuncblkDepth == 0 && gFuncblkWrite != &gFuncblkDiscardSlot) {
            gFuncblkSavedWrite = gFuncblkWrite;
            gFuncblkWrite = &gFuncblkDiscardSlot;
        }
        gCurrentFuncblk = savedRecord_;
        gSliceBody = savedSlice_;
    }
    CostatementScope(const CostatementScope&) = delete;
    CostatementScope& operator=(const CostatementScope&) = delete;

    int16_t savedSlice() const { return savedSlice_; }

private:
    bool inCofunction_;
    int16_t savedSlice_;
    int16_t savedDepth_;
    FuncblkRecord* savedRecord_;
};

// The costatement's optional name: the state it names, or the reason to
// abandon the statement.
struct NamedState {
    char name[kIdentifierBufferSize] = {};
    symbol* entry = nullptr;
    bool read = false;
    bool abandon = false;
    // An option word read where the name stands.
    const char* option = nullptr;
};

NamedState readStateName(int16_t tag)
{
    NamedState state;
    skipBlanks();
    if (!readIdentifier(state.name, 1))
        return state;
    if (std::strcmp(state.name, "always_on") == 0 || std::strcmp(state.name, "init_on") == 0) {
        reportNumberedError(kOptionAsNameText);
        state.option = state.name[0] == 'a' ? "always_on" : "init_on";
        state.name[0] = 0;
        return state;
    }
    state.read = true;
    symbol* entry = lookupSymbol(state.name, 0, gLocalSymbols);
    if (entry) {
        if (entry->kind != kStorageLocalStatic && firstLevel(entry->modifier) != kLevelPointer) {
            char text[kDiagnosticTextSize];
            formatNumberedText(text, sizeof text, kAutoStateText, kFuncblkType, state.name);
            reportSeriousWarning("%s", text);
        }
    } else {
        entry = lookupSymbol(state.name, 0, gGlobalSymbols);
    }
    if (!entry)
        return state;
    if (firstLevel(entry->modifier) == kLevelArray) {
        reportFormatted(kArrayStateText, state.name);
        state.abandon = true;
        return state;
    }
    if (entry->typeCode != tag) {
        reportFormatted(kStateTypeText, state.name, kFuncblkType);
        state.abandon = true;
        return state;
    }
    const uint32_t level = firstLevel(entry->modifier);
    const bool plain = entry->modifier == 0;
    const bool pointer = level == kLevelPointer && secondLevel(entry->modifier) == kLevelPlain &&
                         (entry->modifier >> 8) == 0;
    if (!plain && !pointer) {
        reportFormatted(kStateKindText, state.name, kFuncblkType);
        state.abandon = true;
        return state;
    }
    state.entry = entry;
    return state;
}

// The start option after the name; the kind, or the default.
uint8_t readStartOption(const char* early, int16_t sliceMode, bool named)
{
    char word[kIdentifierBufferSize] = {};
    const char* option = early;
    skipBlanks();
    if (!option && readIdentifier(word, 1))
        option = word;
    if (option && std::strcmp(option, "always_on") == 0)
        return kKindAlwaysOn;
    if (option && std::strcmp(option, "init_on") == 0)
        return kKindInitOn;
    if (option)
        reportFormatted(kUnknownOptionText, option);
    if (sliceMode)
        return kKindAlwaysOn;
    return named ? kKindStopped : kKindAlwaysOn;
}

// The state of a costatement that its name does not give: the slice's, or
// root variables of its own (which a name read without a usable symbol
// then names).
ADDR24 placeState(NamedState& named, int16_t sliceMode, ADDR24 sliceState, int16_t tag)
{
    if (sliceMode)
        return sliceState;
    const ADDR24 state = allocateStaticVariable(getTagSize(tag), false);
    if (!named.read)
        return state;
    symbol* entry = named.entry;
    if (entry && entry->kind == kKindExtern) {
        entry->kind = kKindGlobal;
    } else {
        entry = defineSymbol(named.name, 0, tag, 0, kKindGlobal, nullptr, 0);
    }
    if (entry)
        entry->address = state;
    defineLabel(named.name, state, kFixupGlobal);
    return state;
}

// Pushes the int value of an expression compiled into the operand.
void pushAsInt(object& op)
{
    if (op.type != kTypeInt || op.modifier != 0)
        convertOperand(op, kTypeInt, false, 0);
    moveToPrimary(op);
    pushOperand(op);
}

void pushConstantWord(uint16_t value)
{
    loadHL(value);
    emitAsmLine("push hl");
    gStackDepth = static_cast<int16_t>(gStackDepth - 2);
}

// An expression of the slice statement after its first push: compiled as
// part of the statement, so the words already pushed count in the depth.
void compileInnerExpression(object& op)
{
    const Holding<int16_t> inner(gConditionLabelKey, static_cast<int16_t>(gConditionLabelKey + 1));
    compileAssignmentExpression(op, 1, false, false);
}

bool expectSliceChar(const char* text, unsigned number)
{
    skipBlanks();
    if (matchToken(text))
        return true;
    reportNumberedError(number);
    return false;
}

}  // namespace

void resetFuncblkInitList()
{
    gFuncblkWrite = gFuncblkInitList;
    gFuncblkSavedWrite = gFuncblkInitList;
    gFuncblkDiscardSlot = {};
    gCurrentFuncblk = nullptr;
    gSliceBody = 0;
    gFuncblkDepth = 0;
    gInitRoutineNamed = false;
    gFuncblkCounter = 0;
}

void appendFuncblkInit(ADDR24 state, uint8_t kind)
{
    FuncblkInitEntry* const entry = takeInitEntry();
    entry->state = state;
    entry->kind = kind;
}

void loadStateRecordAddress()
{
    if (inIndexedCofunction()) {
        // HL = IX + parameter bytes + 6, BC kept.
        emitByte(0xC5);
        emitByte(0xDD);
        emitByte(0xE5);
        emitByte(0xE1);
        emitByte(0x01);
        emitCodeWord(static_cast<uint16_t>(gParameterBytes + kSliceStateOffset));
        emitByte(0x09);
        emitByte(0xC1);
        return;
    }
    if (!gCurrentFuncblk) {
        reportNumberedError(kNoRecordText);
        return;
    }
    symbol* const named = gCurrentFuncblk->named;
    if (!named) {
        emitByte(0x21);
        emitCodeWord(gCurrentFuncblk->state.offset);
        return;
    }
    MakeObject op(named);
    if (firstLevel(named->modifier) == kLevelPointer)
        moveToPrimary(op);
    else
        moveAddressToHL(op);
}

void storeStateBytes(uint16_t offset, int count, const uint8_t* bytes)
{
    const bool direct = !storesThroughHl();
    if (!direct) {
        loadStateRecordAddress();
        if (offset != 0) {
            object pointer;
            buildObject(pointer, kLocPrimary, kTypeChar, kLevelPointer, nullptr, 0, nullptr, 0, 0);
            applyIntConstant("+", pointer, static_cast<int16_t>(offset));
        }
    }
    const ADDR24 state = gCurrentFuncblk ? gCurrentFuncblk->state : gNullAddress;
    for (int i = 0; i < count;) {
        const uint16_t target = static_cast<uint16_t>(state.offset + offset + i);
        if (direct && count - i >= 2) {
            emitByte(0x21);
            emitCodeWord(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
            emitByte(0x22);
            emitCodeWord(target);
            i += 2;
        } else if (direct) {
            emitByte(0x3E);
            emitByte(bytes[i]);
            emitByte(0x32);
            emitCodeWord(target);
            ++i;
        } else {
            emitByte(0x36);
            emitByte(bytes[i]);
            if (++i < count)
                emitByte(0x23);
        }
    }
}

int storeResumePoint(const char* statement, ADDR24 address, uint16_t addend, bool withFlag)
{
    if (!gCurrentFuncblk && !inIndexedCofunction()) {
        reportFormatted(kOutsideText, statement);
        return 0;
    }
    const uint16_t resume = static_cast<uint16_t>(address.offset + addend);
    const uint8_t low = static_cast<uint8_t>(resume);
    const uint8_t high = static_cast<uint8_t>(resume >> 8);
    const uint8_t bytes[5] = {low, high, address.page, static_cast<uint8_t>(high ^ low ^ address.page), 1};
    storeStateBytes(1, withFlag ? 5 : 4, bytes);
    return 1;
}

int16_t compileCostatement(int16_t sliceMode, ADDR24 sliceState)
{
    if (inIndexedCofunction())
        reportNumberedError(kIndexedCofunctionText);
    FuncblkRecord record{gFuncblkCounter, gNullAddress, nullptr};
    const CostatementScope scope(sliceMode, &record);
    ++gFuncblkCounter;
    FuncblkInitEntry* const entry = takeInitEntry();
    entry->state = gNullAddress;
    entry->kind = kKindAlwaysOn;

    const int16_t tag = funcblkTag(true);
    if (tag == 0)
        return scope.savedSlice();
    NamedState named = readStateName(tag);
    if (named.abandon)
        return scope.savedSlice();

    ADDR24 state = gNullAddress;
    const bool pointer = named.entry && firstLevel(named.entry->modifier) == kLevelPointer;
    if (named.entry && named.entry->kind != kKindExtern) {
        if (pointer || named.entry->kind == kStorageAuto)
            record.named = named.entry;
        else
            state = named.entry->address;
    } else {
        state = placeState(named, sliceMode, sliceState, tag);
    }
    record.state = state;
    const uint8_t kind = readStartOption(named.option, sliceMode, named.read);
    if (!record.named) {
        entry->state = state;
        entry->kind = kind;
    }

    // Entry: a running costatement goes on where it stopped; a stopped one
    // is passed over. Its bytes go out in one piece: the state load is no
    // instruction the cache may move on after.
    gCurrentCodeCache->ensureRoom(kEntryRoom, 0);
    JumpFixup entryJump;
    if (sliceMode) {
        emitCallByName("__slice_entry");
        entryJump = emitJump(gNullAddress, kJp);
    } else {
        loadStateRecordAddress();
        emitCallByName("funcblk_entry");
        entryJump = emitJump(gNullAddress, kJpZ);
    }
    compileStatement();

    // Exit: stopped or ready to start again.
    defineLabel(localLabel("fba", record.label).c_str(), currentCodeAddress(), kFixupLocal);
    loadStateRecordAddress();
    emitByte(0x06);
    emitByte(kind == kKindAlwaysOn ? kStartRunning : kStartStopped);
    emitCallByName(sliceMode ? "__slice_exit" : "funcblk_exit");
    patchJumpFixup(entryJump, currentCodeAddress());
    defineLabel(localLabel("fbb", record.label).c_str(), currentCodeAddress(), kFixupLocal);
    forgetBooleanResult();
    return scope.savedSlice();
}

void compileSliceStatement()
{
    skipBlanks();
    if (!matchToken("(")) {
        reportNumberedError(kSliceParenText);
        return;
    }
    const int16_t depthBefore = gStackDepth;
    object first;
    compileAssignmentExpression(first, 1, false, false);
    ADDR24 state = gNullAddress;
    const uint32_t level = firstLevel(first.modifier);
    if (level == kLevelPointer || level == kLevelArray) {
        // A context: static storage whose state lies 6 bytes in.
        if (!first.symbol || !isStaticLocation(first.location, first))
            reportNumberedError(kContextStaticText);
        if (first.symbol)
            state = addr24Add(first.symbol->address, kSliceStateOffset);
        moveToPrimary(first);
        pushOperand(first);
        if (!expectSliceChar(",", kSliceCommaText)) {
            gStackDepth = depthBefore;
            return;
        }
        object size;
        compileInnerExpression(size);
        pushAsInt(size);
    } else {
        // A buffer of the constant size in root variables, the state 6
        // bytes in.
        int16_t size = 0;
        if (first.location != kLocConstant || first.modifier != 0 ||
            (first.type != kTypeInt && first.type != kTypeUnsigned && first.type != kTypeChar)) {
            reportNumberedError(kBufferSizeText);
        } else {
            size = static_cast<int16_t>(first.value);
        }
        const int16_t tag = funcblkTag(false);
        const int needed = kSliceStateOffset + (tag ? getTagSize(tag) : 0);
        if (tag && size < needed) {
            char text[kDiagnosticTextSize];
            formatNumberedText(text, sizeof text, kSmallBufferText, static_cast<int>(size), needed);
            reportErrorAtCursor("%s", text);
        }
        const ADDR24 buffer = allocateStaticVariable(size > 0 ? size : 0, false);
        state = addr24Add(buffer, kSliceStateOffset);
        pushConstantWord(buffer.offset);
        pushConstantWord(static_cast<uint16_t>(size));
    }
    if (!expectSliceChar(",", kSliceCommaText)) {
        gStackDepth = depthBefore;
        return;
    }
    object ticks;
    compileInnerExpression(ticks);
    pushAsInt(ticks);
    if (!expectSliceChar(")", kCloseParenText)) {
        gStackDepth = depthBefore;
        return;
    }
    // "__slice_entry" takes the words; the body runs on the buffer's stack.
    gStackDepth = depthBefore;
    compileCostatement(1, state);
}

void compileWaitfor()
{
    if (gInEverytimeBlock)
        reportNumberedError(kEverytimeText);
    if (!gCurrentFuncblk && !inIndexedCofunction()) {
        reportFormatted(kOutsideText, "waitfor");
        return;
    }
    storeResumeBehind("waitfor", 0, 0, true);
    skipBlanks();
    if (!matchToken("("))
        reportExpectedChar('(');
    emitStatementMarkAtCursor(0);
    JumpFixup whenTrue{0, 0};
    if (gSliceBody) {
        compileCondition(whenTrue, gNullAddress, 1, ")");
        loadStateRecordAddress();
        emitCallByName("__slice_waitfor");
    } else {
        const uint32_t number = gCurrentFuncblk ? gCurrentFuncblk->label : gCofunctionCounter;
        const std::string label = localLabel(directlyInCofunction() ? "cofr" : "fbb", number);
        compileCondition(whenTrue, gNullAddress, 1, ")");
        emitByte(0xAF);
        jumpToLocalLabel(label);
    }
    patchIfAny(whenTrue);
    expectSemicolon();
}

void compileYield()
{
    if (gInEverytimeBlock)
        reportNumberedError(kEverytimeText);
    if (!gCurrentFuncblk && !inIndexedCofunction()) {
        reportFormatted(kOutsideText, "yield");
        return;
    }
    if (gSliceBody) {
        loadStateRecordAddress();
        emitCallByName("__slice_yield");
    } else {
        // The resume point lies behind the jump that leaves (in a cofunction
        // one byte further, behind "xor a").
        const bool cofunction = directlyInCofunction();
        storeResumeBehind("yield", 3, cofunction ? 1 : 0, false);
        const uint32_t number = gCurrentFuncblk ? gCurrentFuncblk->label : gCofunctionCounter;
        if (cofunction) {
            emitByte(0xAF);
            jumpToLocalLabel(localLabel("cofr", number));
        } else {
            jumpToLocalLabel(localLabel("fbb", number));
        }
    }
    expectSemicolon();
}

void compileAbort()
{
    if (gInEverytimeBlock)
        reportNumberedError(kEverytimeText);
    if (!gCurrentFuncblk && !inIndexedCofunction()) {
        reportFormatted(kOutsideText, "abort");
        return;
    }
    const uint32_t number = gCurrentFuncblk ? gCurrentFuncblk->label : gCofunctionCounter;
    if (gSliceBody) {
        loadStateRecordAddress();
        emitCallByName("__slice_abort");
    } else if (directlyInCofunction()) {
        emitByte(0x3E);
        emitByte(kAbortReason);
        jumpToLocalLabel(localLabel("cofr", number));
    } else {
        jumpToLocalLabel(localLabel("fba", number));
    }
    expectSemicolon();
}

void emitFuncblkInitTable()
{
    FuncblkInitEntry* const end = gFuncblkWrite == &gFuncblkDiscardSlot ? gFuncblkSavedWrite : gFuncblkWrite;
    if (end == gFuncblkInitList)
        return;
    // Without separate I&D the table follows the call, where "funcblk_init"
    // reads it and returns behind it; with it, HL names it in the root
    // constants.
    EmitCache* table = gCurrentCodeCache;
    if (gSeparateInstData && gCacheSelection.rootConstants) {
        table = gCacheSelection.rootConstants;
        // The line assembler reads no name that starts with '.'.
        std::string label = makeUniqueLabel(".VRLAB");
        std::replace(label.begin(), label.end(), '.', '_');
        emitAsmLine("ld hl, %s", label.c_str());
        defineAsmLabel(label.c_str(), table->current(), false);
    }
    emitCallByName("funcblk_init");
    for (FuncblkInitEntry* entry = end; entry != gFuncblkInitList;) {
        --entry;
        if (entry->state.offset == 0)
            continue;
        table->putByte(static_cast<uint8_t>(entry->state.offset));
        table->putByte(static_cast<uint8_t>(entry->state.offset >> 8));
        table->putByte(entry->kind == kKindStopped ? kStartStopped : kStartRunning);
    }
    for (int i = 0; i < 3; ++i)
        table->putByte(0);
    gFuncblkWrite = gFuncblkInitList;
    gFuncblkSavedWrite = gFuncblkInitList;
}
