// The waitfordone and waitforfirstdone expressions. Each pass of one runs
// from its header through every entry to its tail: the tail either leaves
// through the done code (all calls finished, or one ended it) or stores a
// resume point that brings the enclosing costatement back to the header on
// its next run.
#include "compcore/frontend/waitfordone.h"

#include "compcore/input/construct_recovery.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/holding.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/costatement.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/symbol_attributes.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"
#include "compcore/tables/unique_label.h"
#include "platform/services/resource_strings.h"

#include <cassert>
#include <cstdio>
#include <string>

int16_t gWfdCounter = 0;
int16_t gWfdSlot = 0;
ADDR24 gWfdHeaderAddress = gNullAddress;
ADDR24 gWfdHeaderWord1 = gNullAddress;
ADDR24 gWfdHeaderWord2 = gNullAddress;
ADDR24 gScofLockAddress = gNullAddress;
int16_t gScofCallCount = 0;
JumpFixup gScofSkipJump = {0, 0};

namespace {

constexpr unsigned kOutsideCostatementText = 481;
constexpr unsigned kInsideEverytimeText = 2043;
constexpr unsigned kStructureResultText = 2221;
constexpr unsigned kSemicolonText = 470;
constexpr unsigned kNoEntryNameText = 2044;
constexpr unsigned kNotCofunctionText = 2045;
constexpr uint8_t kJump = 0xC3;
constexpr uint8_t kJumpNonZero = 0xC2;
constexpr uint8_t kJumpZero = 0xCA;
constexpr uint8_t kJumpMinus = 0xFA;
// The longest resume-point store (through HL in an indexed cofunction:
// the address, the offset added, four bytes with three "inc hl") and the
// "xor a" and jump after it; room for them is made before the first copy,
// so that the second copy lands on the same bytes.
constexpr int kResumeStoreRoom = 32;

std::string formatted(const char* format, unsigned first, unsigned second = 0)
{
    char text[40];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

std::string wfdStoreLabel(int16_t counter, int16_t slot)
{
    return formatted("wfd%03x%03x_1", static_cast<uint16_t>(counter), static_cast<uint16_t>(slot));
}
std::string wfdDoneLabel(int16_t counter)
{
    return formatted("wfd%03x_done", static_cast<uint16_t>(counter));
}
std::string wfdAbortLabel(int16_t counter)
{
    return formatted("wfd%03x_abort", static_cast<uint16_t>(counter));
}
std::string cofunctionReturnLabel(uint32_t number)
{
    return formatted("cofr%04x", number);
}
std::string costatementEndLabel(uint32_t number)
{
    return formatted("fbb%04x", number);
}

// A generated code label (".VRLAB" with the dot made a letter the
// assembler takes).
std::string wfdCodeLabel()
{
    std::string label = makeUniqueLabel(".VRLAB");
    for (char& c : label) {
        if (c == '.')
            c = '_';
    }
    return label;
}

// Directly in a cofunction's body, not in a costatement there.
bool directlyInCofunctionBody()
{
    return functionIsCofunction() && gFuncblkDepth == 0;
}

// What the name at the cursor calls.
enum class Callee { none, unknown, other, cofunction, firstTime };

Callee calleeAtCursor(symbol** found)
{
    char* const start = gSourceCursor;
    char name[kIdentifierBufferSize] = {};
    if (!readIdentifier(name, 0)) {
        gSourceCursor = start;
        return Callee::none;
    }
    gSourceCursor = start;
    symbol* entry = lookupSymbol(name, 0, gLocalSymbols);
    if (!entry)
        entry = lookupSymbol(name, 0, gGlobalSymbols);
    if (found)
        *found = entry;
    if (!entry)
        return Callee::unknown;
    if (entry->flags & kAttrInstanceMask)
        return Callee::cofunction;
    if (entry->flags & kAttrFirstTime)
        return Callee::firstTime;
    return Callee::other;
}

// A jump to a label of the function's local scope.
void jumpToLocalLabel(const char* name, uint8_t opcode)
{
    const uint32_t flags = fixupFlagsForOpcode(opcode) | kFixupLocal | kFixupCaptureOpcode;
    const ADDR24 operand =
        addr24Along(currentCodeAddress(), operandOffsetFromFlags(opcode, static_cast<uint16_t>(flags)));
    const LabelReference label = referenceLabel(name, operand, flags, 0, opcode, nullptr);
    emitJump(label.defined ? label.address : gNullAddress, opcode);
}

void patchIfAny(const JumpFixup& fixup)
{
    if (fixup.operand != 0)
        patchJumpFixup(fixup, currentCodeAddress());
}

// The resume point of the tail and the jump that leaves the costatement (or
// cofunction) there: the store is emitted once to learn its length, then
// again over itself with the address behind the jump.
void storeTailResumePoint()
{
    const bool inCofunction = directlyInCofunctionBody();
    const uint16_t addend = inCofunction ? 1 : 0;
    gCurrentCodeCache->ensureRoom(kResumeStoreRoom, 1);
    EmitCache* const cache = gCurrentCodeCache;
    const ADDR24 a = currentCodeAddress();
    if (!storeResumePoint("waitfordone", a, addend, false))
        return;
    emitByte(0);
    emitByte(0);
    emitByte(0);
    const ADDR24 b = currentCodeAddress();
    assert(cache == gCurrentCodeCache && addr24Value(b) - addr24Value(a) <= kResumeStoreRoom);
    (void)cache;
    setEmitAddress(a);
    storeResumePoint("waitfordone", b, addend, false);
    if (inCofunction) {
        emitByte(0xAF);
        jumpToLocalLabel(cofunctionReturnLabel(gCurrentFuncblk->label).c_str(), kJump);
    } else {
        jumpToLocalLabel(costatementEndLabel(gCurrentFuncblk->label).c_str(), kJump);
    }
    assert(addr24Value(currentCodeAddress()) == addr24Value(b) + addend);
}

}  // namespace

void compileWfdHeader()
{
    emitByte(0x21);
    gWfdHeaderWord1 = currentCodeAddress();
    emitCodeWord(0);
    emitByte(0xE5);
    emitByte(0x21);
    gWfdHeaderWord2 = currentCodeAddress();
    emitCodeWord(0);
    emitByte(0xE5);
    loadStateRecordAddress();
    emitCallByName("__wfdheader");
    gWfdHeaderAddress = currentCodeAddress();
    loadStateRecordAddress();
    emitByte(0xCB);
    emitByte(0xEE);
}

void compileWfdEntry(object& result, int16_t firstDone)
{
    JumpFixup over = {0, 0};
    JumpFixup pastStore = {0, 0};
    JumpFixup converted = {0, 0};
    object target;
    bool assignment = false;

    // After a structure said to take the value, the entry is read quietly.
    const Holding<uint8_t> quietAfterStructure(gDiagnosticsEnabled, gDiagnosticsEnabled);
    skipBlanks();
    const Callee first = calleeAtCursor(nullptr);
    if (first == Callee::none)
        reportNumberedError(kNoEntryNameText);
    if (first == Callee::other) {
        // "variable = call": the store of the result is placed before the
        // call and reached from behind it.
        assignment = true;
        over = emitJump(gNullAddress, kJump);
        defineLabel(wfdStoreLabel(gWfdCounter, gWfdSlot).c_str(), currentCodeAddress(), kFixupLocal);
        compilePostfixExpression(target, 0);
        if (isTagCode(static_cast<int16_t>(target.type)) && hasNoLevels(target.modifier)) {
            reportErrorAtCursor("%s", loadResourceString(kStructureResultText));
            gDiagnosticsEnabled = 0;
        }
        object destination = target;
        moveAddressToHL(destination);
        setPendingPush(destination, 1);
        flushPendingPush();
        emitAsmLine("exx");
        storePrimary(destination);
        skipBlanks();
        if (*gSourceCursor == '=')
            nextSourceChar();
        else
            reportExpectedChar('=');
        if (firstDone)
            jumpToLocalLabel(wfdDoneLabel(gWfdCounter).c_str(), kJump);
        else
            pastStore = emitJump(gNullAddress, kJump);
        patchIfAny(over);
        skipBlanks();
    }

    const Callee callee = first == Callee::none ? Callee::none : calleeAtCursor(nullptr);
    compilePostfixExpression(result, 0);
    if (callee == Callee::other || callee == Callee::unknown)
        reportNumberedError(kNotCofunctionText);
    if (callee != Callee::firstTime) {
        emitAsmLine("or a");
        jumpToLocalLabel(wfdDoneLabel(gWfdCounter).c_str(), kJumpMinus);
    }
    if (assignment) {
        const std::string store = wfdStoreLabel(gWfdCounter, gWfdSlot);
        if (operandType(result, 0) != operandType(target, 0)) {
            converted = emitJump(gNullAddress, kJumpNonZero);
            emitAsmLine("exx");
            object copy = result;
            copy.isLvalue = 0;
            copy.location = kLocPrimary;
            convertOperand(copy, target.type, firstLevel(target.modifier) != kLevelPlain, 0);
            moveToPrimary(copy);
            emitAsmLine("exx");
            jumpToLocalLabel(store.c_str(), kJump);
        } else {
            jumpToLocalLabel(store.c_str(), kJumpZero);
        }
        if (!firstDone)
            patchIfAny(pastStore);
        patchIfAny(converted);
    }
    if (gScofSkipJump.operand != 0) {
        patchJumpFixup(gScofSkipJump, currentCodeAddress());
        gScofSkipJump = {0, 0};
    }
    skipBlanks();
}

void compileWfdTail()
{
    loadStateRecordAddress();
    emitAsmLine("res 7, (hl)");
    emitAsmLine("bit 5, (hl)");
    jumpToLocalLabel(wfdDoneLabel(gWfdCounter).c_str(), kJumpNonZero);
    if (gSliceBody) {
        loadStateRecordAddress();
        emitCallByName("__slice_yield");
    } else {
        storeTailResumePoint();
    }
    emitJump(gWfdHeaderAddress, kJump);

    defineLabel(wfdDoneLabel(gWfdCounter).c_str(), currentCodeAddress(), kFixupLocal);
    loadStateRecordAddress();
    const std::string positive = wfdCodeLabel();
    emitAsmLine("ld b, 0");
    emitAsmLine("ld c, 0xa");
    emitAsmLine("add hl, bc");
    emitAsmLine("ld l, (hl)");
    emitAsmLine("bit 7, l");
    emitAsmLine("ld h, 0");
    emitAsmLine("jr z, %s", positive.c_str());
    emitAsmLine("dec h");
    defineAsmLabel(positive.c_str(), currentCodeAddress(), false);
    defineLabel(wfdAbortLabel(gWfdCounter).c_str(), currentCodeAddress(), kFixupLocal);
}

void compileWaitfordone(object& op, int16_t firstDone)
{
    buildObject(op, kLocPrimary, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
    if (gInEverytimeBlock)
        reportNumberedError(kInsideEverytimeText);
    gWfdSlot = 0;
    ++gWfdCounter;
    gScofLockAddress = gNullAddress;
    gScofCallCount = 0;
    gScofSkipJump = {0, 0};
    if (!gCurrentFuncblk) {
        char text[256];
        formatNumberedText(text, sizeof text, kOutsideCostatementText, "waitfordone");
        reportErrorAtCursor("%s", text);
        return;
    }

    // Cofunction calls are accepted from the header to the end of the tail,
    // also when an error leaves the compile early.
    struct HeaderScope {
        ~HeaderScope() { gWfdHeaderAddress = gNullAddress; }
    } headerScope;
    skipBlanks();
    const bool block = *gSourceCursor == '{';
    if (block)
        nextSourceChar();
    compileWfdHeader();

    for (;;) {
        skipBlanks();
        if (*gSourceCursor == 0 || (block && *gSourceCursor == '}'))
            break;
        emitStatementMarkAtCursor(0);
        ++gWfdSlot;
        object entry;
        compileWfdEntry(entry, firstDone);
        if (!block || *gSourceCursor != ';')
            break;
        nextSourceChar();
    }

    skipBlanks();
    if (block && *gSourceCursor != '}') {
        // The entries of the block are separated by ';'.
        reportExpectedChar(';');
        readRestOfBlock();
    }
    if (block) {
        if (*gSourceCursor == '}') {
            // The block ends the statement: its "}" becomes the ";" that
            // the enclosing statement expects.
            trackBlock(kBraceClose, currentSourceLine(), currentSourceColumn());
            *gSourceCursor = ';';
        } else {
            reportExpectedChar('}');
        }
    } else if (*gSourceCursor != ';') {
        reportNumberedError(kSemicolonText);
    }

    emitWordAt(gWfdHeaderWord1, gScofLockAddress.offset);
    emitWordAt(gWfdHeaderWord2, static_cast<uint16_t>(gScofCallCount));
    compileWfdTail();
    buildObject(op, kLocPrimary, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
}
