// The operand moves.
#include "compcore/codegen/operand_moves.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/emitted_code.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/move_templates.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/codegen/register_check.h"
#include "compcore/frontend/function_state.h"
#include "compcore/input/compile_switches.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

namespace {

constexpr uint8_t kInternalIoPrefix = 0xD3;
constexpr uint8_t kExternalIoPrefix = 0xDB;

bool makerCpu() { return gTargetCpuFlag == 1; }

bool isPlain(const object& op) { return firstLevel(op.modifier) == kLevelPlain; }
bool isLongType(int32_t type)
{
    return type == kTypeLong || type == kTypeUnsignedLong || type == kTypeFloat;
}
bool isWordType(int32_t type)
{
    return type == kTypeInt || type == kTypeUnsigned || type == kTypeVoid;
}
// Judges the location alone. Unlike isStaticLocation, it does not look through a register or stack
// operand to the symbol behind it.
bool isStaticCode(uint8_t location)
{
    return location == kLocGlobal || location == kLocLocalStatic || location == kLocExtern;
}

// Called when a move, store, push or pop has finished, so gLastCodeAddress points behind complete
// instructions.
void recordBoundary()
{
    if (gCurrentCodeCache)
        gLastCodeAddress = gCurrentCodeCache->current();
}

// Only register pairs have a text. Byte registers give null, which pushOrPop reports instead of
// emitting a broken line.
const char* pairText(int32_t kind)
{
    switch (kind) {
    case kRegisterBC: return "bc";
    case kRegisterDE: return "de";
    case kRegisterHL: return "hl";
    case kRegisterAF: return "af";
    case kRegisterIX: return "ix";
    case kRegisterIY: return "iy";
    default: return nullptr;
    }
}

// Stack traffic of one register kind; 639 for a kind without a text.
void pushOrPop(const char* verb, int32_t kind)
{
    const char* text = pairText(kind);
    if (!text) {
        reportCodegenError(kMsgNoStackText);
        return;
    }
    emitAsmLine("%s %s", verb, text);
    // The second letter tells "push" from "pop". A push lowers the depth by 2 and a pop raises it,
    // and stackOffsetOf depends on this count to find frame locals while values are stacked.
    gStackDepth = static_cast<int16_t>(gStackDepth + (verb[1] == 'u' ? -2 : 2));
}

// ld rr, nn by template.
void emitLoadWord(int32_t kind, uint16_t value)
{
    const MoveTemplate& ld = kGenericLoad[kind][kAccessImmediate].main;
    for (int i = 0; i < ld.opcodeCount(); ++i)
        emitByte(ld.opcode[i]);
    // Low byte first, as the CPU expects: 0x1234 goes out as 34 12.
    emitByte(static_cast<uint8_t>(value));
    emitByte(static_cast<uint8_t>(value >> 8));
}

// ld r, (ix+d) by template.
void emitIndexedLoad(int32_t reg, int8_t displacement)
{
    const MoveTemplate& ld = kGenericLoad[reg][kAccessIndexed].main;
    for (int i = 0; i < ld.opcodeCount(); ++i)
        emitByte(ld.opcode[i]);
    emitByte(static_cast<uint8_t>(displacement));
}

// The maker's column of a load template for an access class; -1 when none.
int makerLoadColumn(int32_t cls)
{
    // Class 5 sits in column 4 because class 4 has no templates; classes 4 and 6 give -1.
    static const int kColumns[] = {0, 1, 2, 3, -1, 4, -1};
    return (cls >= 0 && cls <= 6) ? kColumns[cls] : -1;
}

int makerStoreColumn(int32_t cls)
{
    // An immediate cannot be a destination, so class 0 has no column and the others move down by
    // one.
    static const int kColumns[] = {-1, 0, 1, 2, -1, 3, -1};
    return (cls >= 0 && cls <= 6) ? kColumns[cls] : -1;
}

// An instruction that writes or exchanges H, L or HL, or that names the
// alternate registers: the reload check stops at it, whatever else it does.
bool changesHl(const std::string& text)
{
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::istringstream in(lower);
    std::string mnemonic;
    in >> mnemonic;
    std::string rest;
    std::getline(in, rest);
    // Blanks are removed so that the first operand compares exactly, however the line was spaced.
    rest.erase(std::remove_if(rest.begin(), rest.end(), [](char c) { return c == ' ' || c == '\t'; }), rest.end());
    // The first operand is normally the destination: "ld hl,(sp+4)" gives "hl" and counts as a
    // change, while "ld (hl),a" gives "(hl)" and does not.
    const std::string first = rest.substr(0, rest.find(','));
    // These can change HL without naming it first, as "ex de,hl" does, so they are caught before
    // the operand test.
    if (mnemonic == "ex" || mnemonic == "exx" || mnemonic == "altd" || mnemonic == "mul" ||
        lower.find("altd") != std::string::npos || lower.find("hl'") != std::string::npos)
        return true;
    // These only read their first operand. Without this exception "push hl" or "cp l" would count
    // as a change of HL.
    if (mnemonic == "push" || mnemonic == "cp" || mnemonic == "bit" || mnemonic == "out")
        return false;
    return first == "hl" || first == "h" || first == "l";
}

// The maker's CPU's template wins where it has one; whatever it leaves
// empty comes from the generic table.
void fillFromGeneric(TemplateCell& chosen, const TemplateCell& generic)
{
    // An empty main takes the whole generic cell, so that middle and final belong to the same
    // instruction sequence. Otherwise an empty slot means "use the generic one"; the maker's table
    // cannot use it to say that nothing is to be emitted.
    if (chosen.main.empty()) {
        chosen = generic;
        return;
    }
    if (chosen.middle.empty())
        chosen.middle = generic.middle;
    if (chosen.final.empty())
        chosen.final = generic.final;
}

}  // namespace

// --- The move state and the template loop.

CodeGenForObject::CodeGenForObject(object& op) : operand(&op)
{
    // gTemplateState is shared by all moves, so creating another move object while one is in use
    // resets the primary kind for both.
    gTemplateState.primaryKind = kRegisterNone;
}

// Turns the operand's location into the access class that selects template columns, chunk size and
// operand bytes. It reads the current stack depth through stackOffsetOf, so the class has to be
// determined again after pushes or after the operand's location changes.
int32_t CodeGenForObject::classifyAccess() const
{
    const object& op = *operand;
    switch (op.location) {
    case kLocConstant: return kAccessImmediate;
    case kLocGlobal:
    case kLocLocalStatic:
    case kLocExtern: return kAccessAbsolute;
    case kLocFrame:
        if (ixOffsetOf(op) != 0)
            return kAccessIndexed;
        // The Z180 has no (sp+n) access: its functions reach their frames
        // through IX. What (ix+d) cannot reach in such a frame (a long, a
        // float, a far offset) goes through its address in HL. A function
        // without frame variables has no IX frame; the compiler's own views
        // of its stack (a structure value a call left there, an argument
        // area) have no symbol and go through their address in HL.
        if (!makerCpu() && !functionUsesIx())
            return op.symbol ? kAccessImpossible : kAccessThroughHl;
        // Only words have this form, and a single displacement byte is emitted for it, so 255 is
        // the last offset and 256 goes through HL. With an indirect frame SP is not the base of
        // the locals.
        if (makerCpu() && operandSize(op, 0) == 2 && !functionHasIndirectFrame() && stackOffsetOf(op) <= 255)
            return kAccessStackRelative;
        return kAccessThroughHl;
    case kLocStack: return kAccessThroughHl;
    // With an lvalue HL holds the address, so the value is still to be fetched; otherwise the
    // register holds the value itself.
    case kLocPrimary: return op.isLvalue ? kAccessThroughHl : kAccessInRegister;
    default: return kAccessImpossible;
    }
}

void CodeGenForObject::reportUnreachable() const
{
    const bool z180Frame = operand->location == kLocFrame && !makerCpu() && !functionUsesIx();
    if (z180Frame)
        reportFrameWithoutIx();
    else
        reportCodegenError(kMsgNotReachable);
}

int CodeGenForObject::maxChunk() const
{
    switch (accessClass) {
    case kAccessImmediate:
    case kAccessAbsolute:
    case kAccessStackRelative: return 2;
    case kAccessThroughHl:
    // A whole word at a time is possible here only on the maker's CPU with HL as the current
    // register. Every other combination moves one byte per step.
    case kAccessIndexed: return (makerCpu() && registers.currentKind() == kRegisterHL) ? 2 : 1;
    // Zero tells emitTemplateSteps that the class cannot be accessed, and it reports that instead
    // of looping.
    default: return 0;
    }
}

void CodeGenForObject::emitTemplateBytes(const MoveTemplate& t)
{
    for (int i = 0; i < t.opcodeCount(); ++i)
        emitByte(t.opcode[i]);
}

// Only the main opcode goes out at once. Middle and final wait in gTemplateState, because the
// operand bytes must directly follow the main opcode.
void CodeGenForObject::installTemplates(const MoveTemplate& middle, const MoveTemplate& final, int32_t cls,
                                        const MoveTemplate& main, int32_t reg)
{
    emitTemplateBytes(main);
    gTemplateState.middle = middle;
    gTemplateState.final = final;
    gTemplateState.lastClass = cls;
    // Tells emitOperandBytes how many constant bytes this opcode takes.
    gTemplateState.lastImmediateCount = static_cast<int16_t>(main.immediateCount());
    gTemplateState.primaryKind = reg;
}

bool CodeGenForObject::emitLoadTemplate(int32_t reg, int32_t cls)
{
    if (reg < 0 || reg >= kTemplateRows) {
        reportCodegenError(kMsgNoLoadTemplate);
        return false;
    }
    // Starting from an empty cell lets fillFromGeneric copy the complete generic cell on the CPU
    // that has no table of its own.
    TemplateCell chosen = {kEmptyTemplate, kEmptyTemplate, kEmptyTemplate};
    if (makerCpu()) {
        const int column = makerLoadColumn(cls);
        if (column < 0) {
            reportCodegenError(kMsgNoTemplateColumn);
            return false;
        }
        chosen = kMakerLoad[reg][column];
        if (cls == kAccessStackRelative && (reg == kRegisterBC || reg == kRegisterDE)) {
            // ld hl, (sp+n) overwrites HL.
            PrimaryRegister hl;
            hl.setFixed(kRegisterHL);
            PreventRegisterCollision guard(hl, operand);
        }
    } else if (cls > kAccessIndexed) {
        reportCodegenError(kMsgNoTemplateColumn);
        return false;
    }
    // The generic table ends at the indexed class, so a stack-relative load rests on the maker's
    // table alone.
    if (cls <= kAccessIndexed) {
        const TemplateCell& generic = kGenericLoad[reg][cls];
        fillFromGeneric(chosen, generic);
    }
    // The test comes before installTemplates, so a missing template never leaves an opcode without
    // its operand.
    if (chosen.main.empty()) {
        reportCodegenError(kMsgNoLoadTemplate);
        return false;
    }
    installTemplates(chosen.middle, chosen.final, cls, chosen.main, reg);
    return true;
}

bool CodeGenForObject::emitStoreTemplate(int32_t reg, int32_t cls)
{
    if (reg < 0 || reg >= kTemplateRows) {
        reportCodegenError(kMsgNoStoreTemplate);
        return false;
    }
    TemplateCell chosen = {kEmptyTemplate, kEmptyTemplate, kEmptyTemplate};
    // The generic store table has no immediate column, so the column is the class less one:
    // absolute 0, through HL 1, indexed 2.
    const int genericColumn = (cls >= kAccessAbsolute && cls <= kAccessIndexed) ? cls - 1 : -1;
    if (makerCpu()) {
        const int column = makerStoreColumn(cls);
        if (column < 0) {
            reportCodegenError(kMsgNoTemplateColumn);
            return false;
        }
        chosen = kMakerStore[reg][column];
    } else if (genericColumn < 0) {
        reportCodegenError(kMsgNoTemplateColumn);
        return false;
    }
    if (genericColumn >= 0) {
        const TemplateCell& generic = kGenericStore[reg][genericColumn];
        fillFromGeneric(chosen, generic);
    }
    if (chosen.main.empty()) {
        reportCodegenError(kMsgNoStoreTemplate);
        return false;
    }
    installTemplates(chosen.middle, chosen.final, cls, chosen.main, reg);
    return true;
}

bool CodeGenForObject::emitStoreImmediateTemplate(int32_t cls)
{
    if (cls != kAccessThroughHl && cls != kAccessIndexed) {
        reportCodegenError(kMsgNoStoreImmediate);
        return false;
    }
    const TemplateCell& cell = kStoreImmediate[cls == kAccessThroughHl ? 0 : 1];
    // Through HL the address must be stepped between two bytes. The indexed form needs no middle,
    // because each chunk gets its own displacement. No register carries the value, hence
    // kRegisterNone.
    installTemplates(cls == kAccessThroughHl ? kIncHl : kEmptyTemplate, kEmptyTemplate, cls, cell.main, kRegisterNone);
    return true;
}

void CodeGenForObject::buildImmediate()
{
    // Built once per move, because setting the item again would restart it at its lowest byte. A
    // long constant loaded in two words must go on with its upper half in the second chunk.
    if (immediateBuilt)
        return;
    immediate.setFromOperand(*operand);
    immediateBuilt = 1;
}

void CodeGenForObject::emitAddressBytes(uint32_t offset)
{
    const object& op = *operand;
    chunkAddress = resolveOperandAddress(op, static_cast<int32_t>(offset), kFixupNoPatch);
    if (!isAddressKnown(op)) {
        // The use that is patched once the label is placed.
        const char* name = operandSymbolName(op);
        // The patch position is the current end of the code, where the two address bytes are about
        // to go, so the reference must be recorded before emitBytes. The chunk's own offset is
        // passed as the addend.
        if (name)
            referenceLabel(name, gCurrentCodeCache->current(), kFixupLocal | kFixupGlobal, chunkAddress.offset, 0,
                           nullptr);
    }
    address.set(chunkAddress.offset, 2);
    address.emitBytes(2);
}

void CodeGenForObject::emitOperandBytes(int operation)
{
    const object& op = *operand;
    switch (accessClass) {
    case kAccessImmediate:
        buildImmediate();
        immediate.emitBytes(gTemplateState.lastImmediateCount);
        break;
    case kAccessAbsolute:
        emitAddressBytes(chunkOffset);
        break;
    case kAccessIndexed:
    case kAccessStackRelative:
        // The chunk offset moves the displacement along: a word at ix-4 stored byte by byte uses
        // -4, then -3. The stack-relative form is computed afresh from the current stack depth.
        displacementValue = static_cast<int16_t>(
            (accessClass == kAccessIndexed ? op.value : stackOffsetOf(op)) + static_cast<int32_t>(chunkOffset));
        displacement.set(static_cast<uint32_t>(displacementValue), 1);
        displacement.emitBytes(1);
        break;
    default:
        break;
    }
    // The constant follows the displacement, which is the byte order of "ld (ix+d), n". Through HL
    // there is no displacement and it follows the opcode directly.
    if (operation == kTemplateStoreImmediate)
        immediate.emitBytes(1);
}

// Answers whether HL still holds what the last store wrote to this same place, so that the load
// can be left out. Only whole-word loads into HL qualify.
bool CodeGenForObject::reloadIsRedundant(int32_t reg) const
{
    if (!gReloadCheck || reg != kRegisterHL || !gCurrentCodeCache)
        return false;
    const object& op = *operand;
    const LastHlStore& last = gLastHlStore;
    bool same = false;
    // An absolute target must match in both symbol and offset. String literals are left out
    // because they all share one pseudo-symbol, so equal pointers would not mean the same text.
    if (accessClass == kAccessStackRelative && last.accessClass == kAccessStackRelative)
        same = last.offset == stackOffsetOf(op) + static_cast<int32_t>(chunkOffset);
    else if (accessClass == kAccessAbsolute && last.accessClass == kAccessAbsolute && op.symbol &&
             op.symbol != &gLiteralLabelSymbol)
        same = last.target == op.symbol && last.offset == op.value + static_cast<int32_t>(chunkOffset);
    if (!same)
        return false;

    // Every instruction since the store must leave HL, memory and the flow alone.
    return forEachInstructionSince(last.end, [](const std::string& text, bool known) {
        // An instruction that could not be recognised ends the search with "no", since its effect
        // on HL cannot be judged.
        return known && !changesHl(text);
    });
}

bool CodeGenForObject::zeroLoadShortcut(int32_t reg, int count)
{
    const object& op = *operand;
    if (!makerCpu() || !gZeroLoadShortcut || reg != kRegisterHL || count != 2 || accessClass != kAccessImmediate ||
        op.location != kLocConstant || op.value != 0)
        return false;
    // "bool hl" leaves 0 or 1 in HL, so H is 0 either way and copying it to L gives 0 without a
    // constant in the code. The permission in gZeroLoadShortcut is used up by one load.
    emitAsmLine("bool hl");
    emitAsmLine("ld l, h");
    gZeroLoadShortcut = 0;
    return true;
}

// The start address is taken first so that checkEmittedSince covers the whole move, prefixes and
// final template included.
void CodeGenForObject::emitMoveTemplate(int operation, int count)
{
    const ADDR24 start = gCurrentCodeCache ? gCurrentCodeCache->current() : gNullAddress;
    emitTemplateSteps(operation, count);
    if (gCurrentCodeCache)
        checkEmittedSince(start);
}

// Moves count bytes in chunks: I/O prefix, main opcode, operand bytes, then the middle template if
// more follows, and the final template once at the end. accessClass, registers and chunkOffset
// must be set beforehand, with the address already in HL for the through-HL class.
void CodeGenForObject::emitTemplateSteps(int operation, int count)
{
    int step = 0;
    if (operation == kTemplateStoreImmediate)
        step = (accessClass == kAccessThroughHl || accessClass == kAccessIndexed) ? 1 : 0;
    else
        step = maxChunk();
    if (step == 0) {
        if (accessClass == kAccessImpossible)
            reportUnreachable();
        else
            reportCodegenError(kMsgZeroStep);
        return;
    }
    bool lowByteThroughA = false;
    int32_t lastRegister = kRegisterNone;
    while (count > 0) {
        // The step can shrink but never grows again: 3 bytes with a step of 2 go as 2 and 1.
        step = std::min(step, count);
        emitIoPrefix();
        gTemplateState.stepSize = static_cast<int16_t>(step);
        bool skipped = false;
        bool emitted = false;
        switch (operation) {
        case kTemplateLoad: {
            int32_t reg = registers.nextRegister(step);
            // For a word read bytewise through HL, the low byte goes to A, the address is stepped,
            // H is loaded as the last use of the address, and "ld l, a" after the loop completes
            // the pair.
            if (reg == kRegisterL && count > step) {
                // L would be lost to the (hl) of the next chunk.
                reg = kRegisterA;
                lowByteThroughA = true;
            }
            gTemplateState.primaryKind = reg;
            // Set for every chunk, so after the loop it describes the last one; the detour of the
            // low byte through A clears it again below.
            operand->charInA = reg == kRegisterA;
            if (reloadIsRedundant(reg))
                skipped = true;
            else if (zeroLoadShortcut(reg, count))
                skipped = true;
            else
                emitted = emitLoadTemplate(reg, accessClass);
            break;
        }
        case kTemplateStore: {
            const int32_t reg = registers.nextRegister(step);
            emitted = emitStoreTemplate(reg, accessClass);
            lastRegister = reg;
            // Remembers what HL was written to, for reloadIsRedundant. Only absolute and
            // stack-relative places are kept; any other class is recorded as 0, which matches no
            // later load.
            if (emitted && reg == kRegisterHL) {
                gLastHlStore.accessClass = accessClass;
                gLastHlStore.target = operand->symbol;
                gLastHlStore.offset = accessClass == kAccessStackRelative
                                          ? stackOffsetOf(*operand) + static_cast<int32_t>(chunkOffset)
                                          : operand->value + static_cast<int32_t>(chunkOffset);
                if (accessClass != kAccessAbsolute && accessClass != kAccessStackRelative)
                    gLastHlStore.accessClass = 0;
            }
            break;
        }
        case kTemplateStoreImmediate:
            emitted = emitStoreImmediateTemplate(accessClass);
            break;
        default:
            reportCodegenError(kMsgUnknownTemplateOperation);
            return;
        }
        // A template that could not be emitted has been reported already, so the move stops
        // without operand bytes or final template.
        if (!skipped && !emitted)
            return;
        // A skipped chunk has no opcode, so operand bytes would be taken for instructions. The
        // offset still advances below.
        if (!skipped)
            emitOperandBytes(operation);
        chunkOffset += static_cast<uint32_t>(step);
        count -= step;
        if (count > 0)
            emitMiddleTemplate(count);
        else
            gTemplateState.middle = kEmptyTemplate;
    }
    if (lowByteThroughA) {
        emitAsmLine("ld l, a");
        operand->charInA = 0;
        gTemplateState.primaryKind = kRegisterHL;
    }
    emitFinalTemplate();
    // The end is taken after the final template, so the later check starts behind the complete
    // store.
    if (operation == kTemplateStore && lastRegister == kRegisterHL && gCurrentCodeCache)
        gLastHlStore.end = gCurrentCodeCache->current();
}

// --- The three slots.

void MoveObject::emitFinalTemplate()
{
    for (int i = 0; i < gTemplateState.final.opcodeCount(); ++i)
        emitByte(gTemplateState.final.opcode[i]);
    // Emptied after use, so a later move that installs no template does not emit these bytes
    // again.
    gTemplateState.final = kEmptyTemplate;
}

void MoveObject::emitIoPrefix()
{
    const object& op = *operand;
    // The I/O marking concerns the variable and not a pointer to it. A prefix is therefore emitted
    // for plain data, or for an address in the register with a plain second level; loading a
    // pointer elsewhere stays an ordinary memory access.
    const bool designatesPlain =
        isPlain(op) || (op.location == kLocPrimary && op.isLvalue && secondLevel(op.modifier) == kLevelPlain);
    if (!designatesPlain)
        return;
    if (op.internalIo)
        emitByte(kInternalIoPrefix);
    else if (op.externalIo)
        emitByte(kExternalIoPrefix);
}

void MoveObject::emitMiddleTemplate(int remaining)
{
    if (remaining > 0) {
        for (int i = 0; i < gTemplateState.middle.opcodeCount(); ++i)
            emitByte(gTemplateState.middle.opcode[i]);
    } else {
        gTemplateState.middle = kEmptyTemplate;
    }
}

// --- Loads.

void MoveObject::moveTo(int32_t kind, bool addressMode, bool charToA)
{
    loadedIntoA = 0;
    object& op = *operand;
    // After an error, or for an operand wanted for its type only, nothing is emitted and the
    // operand stays as it was.
    if (gErrorSeen || op.typeOnly)
        return;
    const bool plainStructure = isPlain(op) && op.type >= kTypeFirstTag;
    // The address is in the register already, which is all that address mode asks for and also how
    // a structure is represented. Only a scalar whose value is wanted goes on.
    if (op.location == kLocPrimary && op.isLvalue) {
        if (op.valueNotNeeded || addressMode || plainStructure)
            return;
    } else if (op.location != kLocPrimary) {
        if (op.valueNotNeeded)
            return;
        // A structure fits no register, so outside the register it can only be moved by address.
        if (!addressMode && plainStructure) {
            reportCodegenError(kMsgStructureValue);
            return;
        }
    }

    bool decayed = false;
    // The array becomes a pointer to its first element. For int a[3][4] the modifier 0x11 turns
    // into 0x12 and the 3 is dropped from the dimensions, so elementSize gives 8 before and after.
    if (firstLevel(op.modifier) == kLevelArray) {
        if (op.dimensions)
            ++op.dimensions;
        op.modifier = (op.modifier & ~3u) | kLevelPointer;
        if (addressMode) {
            reportCodegenError(kMsgArrayAddress);
            reportCodegenError(kMsgArrayAddressMode);
            return;
        }
        addressMode = true;
        decayed = true;
    }

    const int32_t savedType = op.type;
    if (!addressMode) {
        // A pointer is loaded as a 16-bit void, or its base type would choose the width: a char
        // pointer would load one byte. The true type is put back after the load. A plain void has
        // no value to load.
        if (firstLevel(op.modifier) == kLevelPointer)
            op.type = kTypeVoid;
        else if (isPlain(op) && op.type == kTypeVoid)
            return;
    }

    // A register asked for by the caller wins. An address needs a pair and goes to HL by default;
    // otherwise the type chooses the registers.
    if (addressMode || kind != kRegisterNone) {
        if (kind == kRegisterNone) {
            registers.setPrimaryForType(kTypeVoid, kRegisterHL);
        } else {
            registers.setFixed(kind);
            loadedIntoA = kind == kRegisterA;
        }
    } else if (op.type == kTypeChar && isPlain(op)) {
        registers.setFixed(charToA ? kRegisterA : kRegisterHL);
        loadedIntoA = charToA;
    } else {
        registers.setPrimaryForType(op.type, kRegisterHL);
    }

    // The registers the move leaves the value in (A for a char loaded into
    // A) are written: an operand waiting in them is pushed first. A char
    // popped from the stack passes through HL even when A is asked for.
    {
        PrimaryRegister written = registers;
        if (op.location == kLocStack && written.firstKind() == kRegisterA)
            written.setFixed(kRegisterHL);
        const PreventRegisterCollision guard(written, &op);
    }

    if (addressMode) {
        loadPair(registers.firstKind());
        // After a normal address load the register designates the operand. The address of a
        // decayed array is itself the value, so that one is no lvalue.
        op.isLvalue = !decayed;
    } else {
        loadValue();
        op.type = savedType;
        op.isLvalue = 0;
    }
    op.location = kLocPrimary;
    recordBoundary();
}

// Brings the value into the registers chosen by moveTo. A value already in the primary register is
// only copied across, a stacked one is popped, a long may go through a library routine, and the
// rest is loaded by template.
void MoveObject::loadValue()
{
    object& op = *operand;
    if (!op.isLvalue && op.location == kLocPrimary) {
        // Already in the primary register: move it to the registers asked for.
        const int32_t target = registers.firstKind();
        // The char sits in A. It either stays there, or fills the low half of the target pair with
        // the high half cleared, which makes it a proper 16-bit value.
        if (op.charInA && op.type == kTypeChar) {
            if (loadedIntoA)
                return;
            switch (target) {
            case kRegisterBC: emitAsmLine("ld c, a"); emitAsmLine("ld b, 0"); break;
            case kRegisterDE: emitAsmLine("ld e, a"); emitAsmLine("ld d, 0"); break;
            case kRegisterHL: emitAsmLine("ld l, a"); emitAsmLine("ld h, 0"); break;
            default: reportCodegenError(kMsgCharMoveKind); return;
            }
            op.charInA = 0;
        } else if (op.type == kTypeChar || isWordType(op.type)) {
            // The value is in HL, so A receives its low byte only. Longs and floats are left where
            // they are, whatever register was asked for.
            switch (target) {
            case kRegisterA: emitAsmLine("ld a, l"); op.charInA = 1; break;
            case kRegisterBC: emitAsmLine("ld b, h"); emitAsmLine("ld c, l"); break;
            case kRegisterDE: emitAsmLine("ex de, hl"); break;
            case kRegisterHL: break;
            default: reportCodegenError(kMsgIntMoveKind); break;
            }
        } else if (!isLongType(op.type)) {
            reportCodegenError(kMsgLoadType);
        }
        return;
    }

    setAccessClass();
    if (accessClass == kAccessImpossible) {
        reportUnreachable();
        return;
    }
    if (accessClass == kAccessInRegister)
        return;
    // popValue chooses the registers by type when no kind is given; pointers come off as one word
    // in HL.
    if (op.location == kLocStack) {
        // Popped instead of loaded.
        popValue(!isPlain(op) ? kRegisterHL : registers.fixed ? registers.firstKind() : kRegisterNone);
        return;
    }
    // Shared longs use their routine regardless of the size setting. Longs in I/O space avoid the
    // plain routine, because only the template path emits the I/O prefix. Constants need no
    // address and go by template too.
    if (operandSize(op, 0) == 4 && accessClass != kAccessImmediate) {
        const char* routine = nullptr;
        if (memoryClassOf(op) == 1)
            routine = "llong_s";
        else if (functionSizeOptimised() && !isInIoSpace(op))
            routine = "llong_";
        // The routine finds the address in HL, so loadPair has to come before the call.
        if (routine) {
            loadPair(kRegisterHL);
            emitCallByName(routine);
            return;
        }
    }
    loadByTemplate();
}

void MoveObject::loadHighZero(int32_t high)
{
    // This load runs outside emitMoveTemplate, so it makes its own check of the emitted bytes.
    const ADDR24 start = gCurrentCodeCache ? gCurrentCodeCache->current() : gNullAddress;
    const MoveTemplate& ld = kGenericLoad[high][kAccessImmediate].main;
    for (int i = 0; i < ld.opcodeCount(); ++i)
        emitByte(ld.opcode[i]);
    emitByte(0);
    if (gCurrentCodeCache)
        checkEmittedSince(start);
}

void MoveObject::loadByTemplate()
{
    object& op = *operand;
    const int32_t savedType = op.type;
    const int holds = operandSize(op, 0);
    int count = holds;
    bool ioChar = false;
    // A char wanted in a pair is read as a whole word and its high byte is then cleared: for HL, a
    // 2-byte load followed by a load of 0 into H.
    if (op.type == kTypeChar && isPlain(op) && !loadedIntoA && registers.firstKind() != kRegisterA) {
        if (isInIoSpace(op)) {
            // One port read only: a second would read (and maybe clear) the next port.
            registers.setFixed(kRegisterA);
            ioChar = true;
            count = 1;
        } else {
            // The type changes along with the count, because a char constant would otherwise
            // supply one byte to a template that takes two.
            op.type = kTypeUnsigned;
            count = 2;
        }
    }
    // The address must be in HL before the first chunk. The offset starts at 0 for every move,
    // since the object may have been used before.
    if (accessClass == kAccessThroughHl)
        loadPair(kRegisterHL);
    chunkOffset = 0;
    emitMoveTemplate(kTemplateLoad, count);
    op.type = savedType;
    if (ioChar) {
        emitAsmLine("ld l, a");
        loadHighZero(kRegisterH);
        op.charInA = 0;
        // The port byte was read into A, but the finished value is in HL, and the register set
        // must say so for whoever uses it next.
        registers.setFixed(kRegisterHL);
    } else if (count > holds) {
        // The high half of the pair that took the char: a char loaded into
        // DE or BC must not leave the byte after it in D or B.
        const int32_t high = registers.entries[0].high;
        loadHighZero(high != kRegisterNone ? high : kRegisterH);
    }
}

// Loads the operand's address, not its value, into a pair. A stacked operand is an address waiting
// there and is popped; an operand in the primary register is already in place and emits nothing,
// whatever kind is asked for.
void MoveObject::loadPair(int32_t kind)
{
    object& op = *operand;
    switch (op.location) {
    case kLocFrame: {
        PrimaryRegister hl;
        // HL does the arithmetic even when the address is wanted in BC or DE, so it is cleared of
        // waiting operands first.
        hl.setFixed(kRegisterHL);
        { PreventRegisterCollision guard(hl, &op); }
        // Computed after the collision guard, because a push made there would shift every offset
        // from SP. A negative offset wraps to 16 bits, -2 to 0xFFFE, and the 16-bit addition
        // brings it back.
        const uint16_t offset = static_cast<uint16_t>(stackOffsetOf(op));
        emitLoadWord(kRegisterHL, offset);
        // The base of an indirect frame is the word at (ix+0). DE is only borrowed to add it, and
        // since its push and pop balance here, gStackDepth is left alone.
        if (functionHasIndirectFrame()) {
            emitAsmLine("push de");
            emitIndexedLoad(kRegisterE, 0);
            emitIndexedLoad(kRegisterD, 1);
            emitAsmLine("add hl, de");
            emitAsmLine("pop de");
        } else {
            // The offset already includes the bytes pushed so far, so adding SP gives the true
            // address.
            emitAsmLine("add hl, sp");
        }
        PrimaryRegister target;
        target.setFixed(kind);
        { PreventRegisterCollision guard(target, &op); }
        switch (kind) {
        case kRegisterBC: emitAsmLine("ld b, h"); emitAsmLine("ld c, l"); break;
        case kRegisterDE: emitAsmLine("ex de, hl"); break;
        case kRegisterHL: break;
        default: reportCodegenError(kMsgIntMoveKind); break;
        }
        break;
    }
    case kLocConstant:
        reportCodegenError(kMsgConstantAddress);
        break;
    case kLocStack:
        pushOrPop("pop", kind);
        break;
    case kLocPrimary:
        break;
    case kLocGlobal:
    case kLocLocalStatic:
    case kLocExtern: {
        PrimaryRegister target;
        target.setFixed(kind);
        { PreventRegisterCollision guard(target, &op); }
        if (kind < kRegisterBC || kind > kRegisterHL) {
            reportCodegenError(kMsgIntMoveKind);
            break;
        }
        // The address is an immediate constant of "ld rr, nn". Going through emitAddressBytes lets
        // a label that is still open be patched later.
        const MoveTemplate& ld = kGenericLoad[kind][kAccessImmediate].main;
        for (int i = 0; i < ld.opcodeCount(); ++i)
            emitByte(ld.opcode[i]);
        emitAddressBytes(0);
        break;
    }
    default:
        reportCodegenError(kMsgInvalidLocation);
        break;
    }
}

// --- Stores.

void MoveObject::storeValue()
{
    object& op = *operand;
    if (gErrorSeen || op.typeOnly)
        return;
    const int32_t savedType = op.type;
    const bool pointer = firstLevel(op.modifier) == kLevelPointer;
    // A pointer is stored as a 16-bit word whatever it points to; the type is restored after the
    // store.
    if (pointer)
        op.type = kTypeVoid;
    // charInA tells where the value to be stored is, so it must be right before this call.
    if (op.charInA)
        registers.setFixed(kRegisterA);
    else
        registers.setPrimaryForType(op.type, kRegisterHL);
    storeRegisters();
    if (pointer && savedType != kTypeVoid) {
        // The stored address becomes the pointer value again; its pointer
        // level stays, so the conversion only has the type to restore.
        convertOperand(op, savedType, true, 0);
    } else {
        op.type = savedType;
    }
    // The stored value stays in the register as the value of the assignment, so the operand is now
    // a value and no longer a place.
    op.location = kLocPrimary;
    op.isLvalue = 0;
    recordBoundary();
}

void MoveObject::storeRegisters()
{
    object& op = *operand;
    const int32_t type = op.type;
    // storeValue has already turned a pointer's type into void, so void counts as plain here in
    // spite of the pointer level.
    const bool plain = isPlain(op) || type == kTypeVoid;
    const bool longValue = plain && isLongType(type);
    const int memoryClass = memoryClassOf(op);
    const char* routine = nullptr;

    if (isStaticCode(op.location)) {
        // Shared and protected longs need their routine in any case, ordinary ones only when
        // optimising for size. The address is loaded into HL here for the routine; without one,
        // the template stores straight to the static address.
        if (longValue) {
            if (memoryClass == 1)
                routine = "slong_s";
            else if (memoryClass == 2)
                routine = "slong_ss";
            else if (functionSizeOptimised() && !isInIoSpace(op))
                routine = "slong_";
            if (routine)
                loadPair(kRegisterHL);
        } else if (!(type == kTypeChar || isWordType(type))) {
            reportCodegenError(kMsgStoreType);
            return;
        }
        forgetBooleanResult();
    } else if (op.location == kLocStack || op.location == kLocPrimary) {
        // HL is about to carry the address, so a char waiting in L moves to A first.
        if (type == kTypeChar && !op.charInA) {
            emitAsmLine("ld a, l");
            op.charInA = 1;
            registers.setFixed(kRegisterA);
        }
        // The waiting address is popped into HL and the operand becomes an lvalue in the register.
        // Words stay out of this because their value occupies HL; they are stored through IY.
        if ((type == kTypeChar || longValue) && op.location == kLocStack) {
            pushOrPop("pop", kRegisterHL);
            op.location = kLocPrimary;
            op.isLvalue = 1;
        }
        // Through an address in HL an ordinary long uses the routine even without size
        // optimisation, unlike one at a static address.
        if (longValue) {
            if (memoryClass == 1)
                routine = "slong_s";
            else if (memoryClass == 2)
                routine = "slong_ss";
            else if (!isInIoSpace(op))
                routine = "slong_";
        } else if (!(type == kTypeChar || isWordType(type))) {
            reportCodegenError(kMsgStoreType);
            return;
        }
    }

    if (isWordType(type)) {
        setAccessClass();
        // The value is in HL and the address still on the stack, so the templates, which expect
        // the address in HL, cannot be used.
        if (op.location == kLocStack) {
            storeThroughStackedAddress();
            return;
        }
        storeByTemplate();
        return;
    }
    if (longValue) {
        // A long is accepted only at a static address or through an address in HL. A frame local
        // is reported unless its address was loaded beforehand.
        if (isStaticCode(op.location) || op.location == kLocPrimary) {
            if (routine) {
                emitCallByName(routine);
                return;
            }
            setAccessClass();
            storeByTemplate();
        } else {
            reportCodegenError(kMsgStoreLocation);
        }
        return;
    }
    if (type == kTypeChar) {
        setAccessClass();
        storeByTemplate();
        return;
    }
    reportCodegenError(kMsgStoreCharType);
}

void MoveObject::storeThroughStackedAddress()
{
    // "pop iy" below goes out as a plain line instead of through pushOrPop, so the depth is
    // adjusted by hand.
    gStackDepth = static_cast<int16_t>(gStackDepth + 2);
    // The stores through IY carry no I/O prefix, so such an operand is reported.
    if (isInIoSpace(*operand))
        reportCodegenError(kMsgInvalidOperands);
    emitAsmLine("pop iy");
    if (makerCpu()) {
        emitAsmLine("ld (iy+0), hl");
    } else {
        // The Z180 stores a word through IY one byte at a time.
        emitAsmLine("ld (iy+0), l");
        emitAsmLine("ld (iy+1), h");
    }
}

namespace {

// Whether the operand waiting for its push holds the register kind.
bool pendingOperandHolds(int32_t kind)
{
    // Without an operand waiting, every register is free.
    const object* pending = gPendingPush.operand;
    if (!pending)
        return false;
    PrimaryRegister set;
    set.setFixed(kind);
    return analyseCollision(*pending, set, false).collides != 0;
}

}  // namespace

void MoveObject::storeThroughHlBesideWaitingValue()
{
    // The value waits on the stack while HL takes the address; exchanged,
    // the address goes to IY and the value is back in HL, where the
    // expression's users take it from.
    object& op = *operand;
    {
        // An operand that waits in HL goes to the stack before the value.
        PrimaryRegister hl;
        hl.setFixed(kRegisterHL);
        const PreventRegisterCollision guard(hl, &op);
    }
    // Pushed before loadPair, so that the stack offset computed there counts these two bytes.
    pushOrPop("push", kRegisterHL);
    loadPair(kRegisterHL);
    emitAsmLine("ex (sp), hl");
    // Balances the push above; the exchange itself does not change the depth.
    gStackDepth = static_cast<int16_t>(gStackDepth + 2);
    emitAsmLine("pop iy");
    if (operandSize(op, 0) == 1) {
        emitAsmLine("ld (iy+0), l");
    } else if (makerCpu()) {
        emitAsmLine("ld (iy+0), hl");
    } else {
        emitAsmLine("ld (iy+0), l");
        emitAsmLine("ld (iy+1), h");
    }
    registers.setFixed(kRegisterHL);
}

void MoveObject::storeByTemplate()
{
    object& op = *operand;
    bool wordInBc = false;
    if (accessClass == kAccessThroughHl && op.location == kLocFrame) {
        // The address goes into HL: keep the value out of its way first, in
        // BC (A for a char) unless a value waiting for its push holds them.
        if (registers.firstKind() == kRegisterHL &&
            pendingOperandHolds(operandSize(op, 0) == 1 ? kRegisterA : kRegisterBC)) {
            storeThroughHlBesideWaitingValue();
            return;
        }
        // A char moves from L to A and a word from HL to BC, and the register set follows so that
        // the store template picks the matching row.
        if (registers.firstKind() == kRegisterHL) {
            if (operandSize(op, 0) == 1) {
                emitAsmLine("ld a, l");
                op.charInA = 1;
                registers.setFixed(kRegisterA);
            } else {
                emitAsmLine("ld b, h");
                emitAsmLine("ld c, l");
                registers.setFixed(kRegisterBC);
                wordInBc = true;
            }
        }
        loadPair(kRegisterHL);
    }
    chunkOffset = 0;
    emitMoveTemplate(kTemplateStore, operandSize(op, 0));
    if (wordInBc) {
        // The stored value is the expression's value, which its users take
        // from HL: the address leaves it.
        emitAsmLine("ld h, b");
        emitAsmLine("ld l, c");
        registers.setFixed(kRegisterHL);
    }
}

void MoveObject::storeOperandValue(object& source)
{
    object& op = *operand;
    if (gErrorSeen || op.typeOnly)
        return;
    // The constant comes from the source, not from the destination this object describes. Marking
    // it as built keeps buildImmediate from replacing it.
    immediate.setFromOperand(source);
    immediateBuilt = 1;
    const int size = isPlain(op) ? operandSize(op, 0) : 2;
    setAccessClass();
    const bool throughHl = accessClass == kAccessThroughHl;
    const bool indexed = accessClass == kAccessIndexed;
    bool loadAndStore = true;
    int32_t sourceKind = kRegisterNone;

    // A constant byte can be stored directly through HL or (ix+d). For other places it goes
    // through A.
    if (size == 1) {
        if (throughHl || indexed) {
            if (throughHl)
                loadPair(kRegisterHL);
            chunkOffset = 0;
            emitMoveTemplate(kTemplateStoreImmediate, 1);
            loadAndStore = false;
        } else {
            sourceKind = kRegisterA;
        }
    } else if (size == 2) {
        // Through HL both CPUs store the constant directly, but indexed only the Z180 does. The
        // maker's CPU has a word store for (ix+d), so there the constant is loaded into HL and
        // stored in the common path below.
        if ((throughHl || indexed) && (!makerCpu() || throughHl)) {
            const int memoryClass = memoryClassOf(op);
            if (memoryClass == 1 || memoryClass == 2) {
                // The address waits on the stack while the value is loaded.
                MoveObject(op).moveTo(kRegisterNone, true, false);
                setPendingPush(op, 1);
                MoveObject(source).moveTo(kRegisterNone, false, false);
                emitAsmLine("pop iy");
                if (makerCpu()) {
                    emitAsmLine("ld (iy+0), hl");
                } else {
                    emitAsmLine("ld (iy+0), l");
                    emitAsmLine("ld (iy+1), h");
                }
                // Accounts for the "pop iy" above, which was emitted without pushOrPop.
                gStackDepth = static_cast<int16_t>(gStackDepth + 2);
                cancelPendingPush(&op);
            } else {
                if (throughHl)
                    loadPair(kRegisterHL);
                chunkOffset = 0;
                // Runs in two steps of one byte. For 0x1234 through HL it stores 34, emits "inc
                // hl" and stores 12.
                emitMoveTemplate(kTemplateStoreImmediate, 2);
            }
            loadAndStore = false;
        }
    } else if (size == 4) {
        const int memoryClass = memoryClassOf(op);
        const char* routine = nullptr;
        // The two CPUs use different routines: the maker's take the value in registers, the others
        // take it from the code behind the call. Without a routine the value is loaded and stored
        // below.
        if (makerCpu()) {
            if (memoryClass == 1)
                routine = "slong_s";
            else if (memoryClass == 2)
                routine = "slong_ss";
            else if (!isInIoSpace(op) && functionSizeOptimised())
                routine = "slong_";
        } else {
            if (memoryClass == 1)
                routine = "st4_s";
            else if (memoryClass == 2)
                routine = "st4_ss";
            else if (functionSizeOptimised())
                routine = "st4_";
        }
        if (routine) {
            // An lvalue in the primary register already has its address in HL.
            if (!(op.location == kLocPrimary && op.isLvalue))
                loadPair(kRegisterHL);
            if (makerCpu()) {
                MoveObject(source).moveTo(kRegisterNone, false, false);
                emitCallByName(routine);
            } else {
                // The routine takes the constant from behind the call.
                emitCallByName(routine);
                immediate.emitBytes(4);
            }
            loadAndStore = false;
        }
    } else {
        reportCodegenError(kMsgAssignmentSize);
        loadAndStore = false;
    }

    if (loadAndStore) {
        // A source value already in the register is not loaded a second time.
        if (source.location != kLocPrimary || source.isLvalue)
            MoveObject(source).moveTo(sourceKind, false, sourceKind == kRegisterA);
        // storeValue chooses between A and HL by the destination's flag, so it has to learn where
        // the source left its char.
        op.charInA = source.charInA;
        storeValue();
    }
    forgetBooleanResult();
}

void MoveObject::loadConstant(int32_t kind, uint16_t value)
{
    // A value waiting in HL would be overwritten, so the pending push is carried out first;
    // loading BC or DE does not do this.
    if (kind == kRegisterHL)
        flushPendingPush();
    if (kind < kRegisterBC || kind > kRegisterHL) {
        reportCodegenError(kMsgIntMoveKind);
        return;
    }
    emitLoadWord(kind, value);
    if (kind == kRegisterHL)
        forgetBooleanResult();
}

// --- Pushes and pops.

void MoveObject::pushValue(int32_t kind)
{
    object& op = *operand;
    if (gErrorSeen || op.typeOnly)
        return;
    // Only what is already in registers can be pushed; callers have to load the operand first.
    if (op.location != kLocPrimary) {
        reportCodegenError(kMsgPushNotInRegister);
        return;
    }
    // An address or pointer is always one pair. A plain value may need several, which
    // setPrimaryForType chooses from its type.
    if (op.isLvalue || !isPlain(op))
        registers.setFixed(kind == kRegisterNone ? kRegisterHL : kind);
    else if (kind == kRegisterNone)
        registers.setPrimaryForType(op.type, kRegisterHL);
    else
        registers.setFixed(kind);
    pushRegisters();
    op.location = kLocStack;
    recordBoundary();
}

void MoveObject::pushRegisters()
{
    object& op = *operand;
    if (op.charInA && op.type == kTypeChar) {
        // A byte cannot be pushed: widen it to an int first.
        emitAsmLine("ld l, a");
        loadHighZero(kRegisterH);
        // The operand stays an int from here on, matching the word that really lies on the stack.
        op.type = kTypeInt;
        op.charInA = 0;
        registers.setFixed(kRegisterHL);
    } else if (registers.firstKind() == kRegisterA) {
        // A byte register has no push, so the pair HL goes out instead.
        registers.setFixed(kRegisterHL);
    }
    // Pushed from the last entry to the first, while popRegisters runs from the first to the last,
    // so every pair gets its own word back.
    for (int i = registers.count - 1; i >= 0; --i)
        pushOrPop("push", registers.entries[i].kind);
}

void MoveObject::popValue(int32_t kind)
{
    object& op = *operand;
    if (gErrorSeen || op.typeOnly)
        return;
    if (op.location != kLocStack) {
        reportCodegenError(kMsgPopNotStacked);
        return;
    }
    // Chooses registers by the same rule as pushValue. Both sides must arrive at the same set, or
    // the stack would not balance.
    if (!isPlain(op))
        registers.setFixed(kind == kRegisterNone ? kRegisterHL : kind);
    else if (kind == kRegisterNone)
        registers.setPrimaryForType(op.type, kRegisterHL);
    else
        registers.setFixed(kind);
    popRegisters();
    op.location = kLocPrimary;
    recordBoundary();
}

void MoveObject::popRegisters()
{
    // The stack holds words, so a char comes back through HL with its value in L. That is why
    // charInA is cleared even when A was asked for.
    if (registers.firstKind() == kRegisterA)
        registers.setFixed(kRegisterHL);
    operand->charInA = 0;
    for (int i = 0; i < registers.count; ++i)
        pushOrPop("pop", registers.entries[i].kind);
}
