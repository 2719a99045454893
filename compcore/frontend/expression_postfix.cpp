// The postfix and primary levels of the expression compiler: calls,
// indexing with its bound checks, members, function designators, the
// out-of-line index of an indexed cofunction, names, literals and
// parentheses.
#include "compcore/frontend/expression_levels.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/holding.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operand_moves.h"
#include "compcore/codegen/operator_checks.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/codegen/register_sets.h"
#include "compcore/driver/compile_info.h"
#include "compcore/frontend/cofunction_index.h"
#include "compcore/frontend/costatement.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_calls.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/missing_library.h"
#include "compcore/frontend/operand_checks.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/waitfordone.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/dialect_names.h"
#include "compcore/tables/tag_tables.h"
#include "compcore/tables/unique_label.h"
#include "platform/services/resource_strings.h"

#include <cstdio>
#include <cstring>
#include <string>

uint8_t gLiteralWithoutLabel = 0;
uint16_t gCofifCounter = 0;
int16_t gInChainStatement = 0;
int16_t gFrameLocalUsed = 0;

namespace {

constexpr unsigned kNotCallableText = 445;
constexpr unsigned kFunctionOutsideRootText = 446;
constexpr unsigned kNotIndexableText = 447;
constexpr unsigned kIndexOutOfBoundsText = 448;
constexpr unsigned kUnknownMemberText = 449;
constexpr unsigned kStackedArrayMemberText = 2200;
constexpr unsigned kFrameInChainText = 451;
constexpr unsigned kNoOperandText = 452;
constexpr unsigned kNotPointerText = 459;
constexpr unsigned kUndeclaredText = 493;
constexpr unsigned kNoMacroInIfText = 2267;
constexpr unsigned kUnusableKindText = 520;
constexpr unsigned kSingleInstanceIndexText = 2017;
constexpr unsigned kMissingInstanceIndexText = 2018;
constexpr unsigned kFrameInSliceText = 2019;

constexpr uint16_t kSymbolModifiableBit = 0x2000;
constexpr uint8_t kSymbolReferenced = 0x02;

// A code label of its own; the line assembler reads no name that starts
// with '.', so the dot becomes '_'.
std::string uniqueCodeLabel()
{
    std::string label = makeUniqueLabel(".VRLAB");
    for (char& c : label) {
        if (c == '.')
            c = '_';
    }
    return label;
}

// The single dimension of a function designator seen as an array of one.
uint16_t gDesignatorDimension[1] = {1};

void expectChar(char c)
{
    skipBlanks();
    if (*gSourceCursor == c)
        takeSourceChar();
    else
        reportExpectedChar(c);
}

void buildUnsignedZero(object& op)
{
    buildObject(op, kLocConstant, kTypeUnsigned, 0, nullptr, 0, nullptr, 0, 0);
}

bool isStructure(const object& op)
{
    return firstLevel(op.modifier) == kLevelPlain && op.type >= kTypeFirstTag;
}

// The member name after "." or "->", looked up in the operand's tag; null
// after 449 with the rest of the word skipped.
symbol* readMember(const object& op)
{
    char name[kIdentifierBufferSize];
    if (!readIdentifier(name, 1)) {
        reportNumberedError(kUnknownMemberText);
        skipWordOrRun();
        return nullptr;
    }
    symbol* member = findMember(op.type, name);
    if (!member)
        reportNumberedError(kUnknownMemberText);
    return member;
}

// Adds the offset to the address in the primary register, unscaled.
void addOffsetToAddress(object& op, int16_t offset)
{
    op.isLvalue = 0;
    op.type = kTypeChar;
    op.modifier = kLevelPointer;
    object right;
    buildObject(right, kLocConstant, kTypeInt, 0, nullptr, offset, nullptr, 0, 0);
    applyBinaryOperator("+", op, right);
}

void takeMember(object& op, const symbol* member)
{
    op.type = member->typeCode;
    op.modifier = member->modifier;
    op.dimensions = const_cast<symbol*>(member)->dimensions();
    op.memoryClass = (member->flags >> kSymbolMemoryClassShift) & 3;
    op.isLvalue = 1;
    op.assignable = 1;
}

// The member structure (size bytes at the offset) of the structure value of
// whole bytes on the stack becomes the value on the stack: its bytes move to
// the top of the part that stays and the rest is released.
void keepStackedMember(int16_t whole, int16_t offset, int16_t size)
{
    const int16_t target = static_cast<int16_t>(whole - stackedStructSize(size));
    flushPendingPush();
    if (target != offset) {
        // Moved towards the end the bytes are copied from their last one,
        // so that an overlap of the two places loses none.
        const bool up = target > offset;
        const int from = up ? offset + size - 1 : offset;
        const int to = up ? target + size - 1 : target;
        emitAsmLine("ld hl, %d", to);
        emitAddHlSp();
        emitAsmLine("ex de, hl");
        emitAsmLine("ld hl, %d", from);
        emitAddHlSp();
        loadBC(static_cast<uint16_t>(size));
        emitAsmLine(up ? "lddr" : "ldir");
    }
    emitStackAdjust(target, false);
    gStackDepth = static_cast<int16_t>(gStackDepth + target);
}

void compileDotMember(object& op)
{
    if (!isStructure(op)) {
        if (!op.errorStandIn)
            reportNumberedError(kUnknownMemberText);
        skipWordOrRun();
        return;
    }
    symbol* member = readMember(op);
    if (!member)
        return;
    if (op.isLvalue) {
        if (op.location == kLocPrimary)
            addOffsetToAddress(op, member->value);
        else
            op.value += member->value;
        takeMember(op, member);
        return;
    }
    // A structure value on the stack: the member is read where it lies and
    // the rest released; a member structure stays on the stack as the value.
    const int16_t whole = static_cast<int16_t>(operandSize(op, 0));
    const int16_t offset = static_cast<int16_t>(member->value);
    if (firstLevel(member->modifier) == kLevelArray) {
        reportNumberedError(kStackedArrayMemberText);
        dropStructFromStack(op);
        takeMember(op, member);
        op.errorStandIn = 1;
        return;
    }
    if (firstLevel(member->modifier) == kLevelPlain && member->typeCode >= kTypeFirstTag) {
        keepStackedMember(whole, offset, getTagSize(static_cast<int16_t>(member->typeCode)));
        op.type = member->typeCode;
        op.modifier = member->modifier;
        op.dimensions = member->dimensions();
        return;
    }
    flushPendingPush();
    object value = stackSlot(static_cast<int16_t>(member->typeCode), member->modifier, offset);
    value.dimensions = member->dimensions();
    // A char comes into HL: releasing the stack may pass through A.
    MoveObject(value).moveTo(kRegisterNone, false, false);
    emitStackAdjust(whole, true);
    gStackDepth = static_cast<int16_t>(gStackDepth + whole);
    op = value;
    op.location = kLocPrimary;
    op.isLvalue = 0;
    op.assignable = 0;
}

void compileArrowMember(object& op)
{
    const uint32_t level = firstLevel(op.modifier);
    if (level != kLevelPointer && level != kLevelArray) {
        if (!op.errorStandIn)
            reportNumberedError(kUnknownMemberText);
        skipWordOrRun();
        return;
    }
    symbol* member = readMember(op);
    if (!member)
        return;
    moveToPrimary(op);
    if (op.location == kLocPrimary && (op.isLvalue || level != kLevelPlain))
        addOffsetToAddress(op, member->value);
    else
        op.value += member->value;
    takeMember(op, member);
    op.addressable = 1;
}

// A function named as an operand ("(f)", "&f", a "?:" of functions) stands
// for its address: a function's own name calls it directly, any other
// address is called as a pointer to the function.
void takeFunctionAddress(object& op)
{
    if (firstLevel(op.modifier) != kLevelArray || secondLevel(op.modifier) != kLevelFunction)
        return;
    const bool named = op.symbol && firstLevel(op.symbol->modifier) == kLevelFunction && op.location != kLocPrimary &&
                       op.location != kLocStack && op.location != kLocConstant;
    if (named) {
        op.modifier >>= 4;
        op.dimensions = nullptr;
    } else {
        op.modifier = (op.modifier & ~3u) | kLevelPointer;
    }
}

void compileCall(object& op)
{
    takeFunctionAddress(op);
    if (firstLevel(op.modifier) == kLevelPointer && secondLevel(op.modifier) == kLevelFunction) {
        moveToPrimary(op);
        removeIndirectionLevel(op);
    }
    if (firstLevel(op.modifier) != kLevelFunction) {
        if (!op.errorStandIn)
            reportNumberedError(kNotCallableText);
    } else {
        compileFunctionCall(op);
        op.isAssignmentResult = 1;
    }
    op.modifier >>= 4;
    op.location = isStructure(op) ? kLocStack : kLocPrimary;
    op.isLvalue = 0;
    // The result is a value: it no longer stands for the function (a
    // pointer it returns takes part in a difference as any other does).
    op.symbol = nullptr;
}


// "[" of an indexed cofunction: the index is compiled out of line between
// the two "cofif" labels, which the cofunction call calls and defines.
void compileCofunctionIndex(object& op)
{
    const unsigned instances = op.qualifierBits;
    if (*gSourceCursor != '[') {
        if (instances != 1)
            reportNumberedError(kMissingInstanceIndexText);
        return;
    }
    takeSourceChar();
    if (instances == 1)
        reportNumberedError(kSingleInstanceIndexText);
    if (instances != 1 && addr24Value(gWfdHeaderAddress) != 0 && !gMeasureOnly &&
        indexReadsStackFrame(gSourceCursor)) {
        // Out of line the index would run behind the pushed arguments, or
        // without them on a later pass: the frame offsets it was compiled
        // with would miss. It is evaluated here, where they hold.
        ++gCofifCounter;
        object index;
        compileCommaLevel(index, 0);
        convertOperand(index, kTypeInt, false, 0);
        moveToPrimary(index);
        expectChar(']');
        const ADDR24 byte = allocateStaticVariable(1, false);
        emitAsmLine("ld a, l");
        emitAsmLine("ld (%d), a", byte.offset);
        keepCofunctionIndexByte(gCofifCounter, byte);
        return;
    }
    const std::string over = uniqueCodeLabel();
    emitAsmLine("jp %s", over.c_str());
    ++gCofifCounter;
    char label[32];
    std::snprintf(label, sizeof label, "cofif_%04x_1", gCofifCounter);
    defineLabel(label, gCurrentCodeCache->current(), kFixupLocal);
    object index;
    compileCommaLevel(index, 0);
    convertOperand(index, kTypeInt, false, 0);
    moveToPrimary(index);
    expectChar(']');
    emitAsmLine("jp cofif_%04x_2", gCofifCounter);
    defineAsmLabel(over.c_str(), gCurrentCodeCache->current(), false);
}

// The run-time check of an index against the bound: "abound_e" is called
// when the index is not below it as an unsigned number. The index ends in
// the primary register as an int.
void emitIndexCheck(object& index, uint16_t bound)
{
    const bool integer = firstLevel(index.modifier) == kLevelPlain &&
                         (index.type == kTypeInt || index.type == kTypeUnsigned);
    if (integer) {
        MoveObject(index).moveTo(kRegisterDE, false, false);
    } else {
        // The index reaches DE through HL: a long or float value waiting in
        // BC:DE (the left operand of an operator whose right operand is
        // this element) goes to the stack first.
        {
            PrimaryRegister de;
            de.setFixed(kRegisterDE);
            const PreventRegisterCollision keep(de, &index);
        }
        moveToPrimary(index);
        convertOperand(index, kTypeInt, false, 0);
        emitExDeHl();
    }
    flushPendingPush();
    loadHL(static_cast<uint16_t>(-bound));
    emitAddHlDe();
    emitExDeHl();
    if (gTargetCpuFlag == 1) {
        const std::string over = uniqueCodeLabel();
        emitAsmLine("jp nc, %s", over.c_str());
        emitCallByName("abound_e");
        defineAsmLabel(over.c_str(), gCurrentCodeCache->current(), false);
    } else {
        emitConditionalCall("abound_e", kIfCarry);
    }
    index.location = kLocPrimary;
    index.isLvalue = 0;
    index.charInA = 0;
    if (index.type != kTypeUnsigned)
        index.type = kTypeInt;
    index.modifier = 0;
}

void compileIndex(object& op)
{
    const uint32_t level = firstLevel(op.modifier);
    if (level != kLevelArray && level != kLevelPointer) {
        const char* name = operandSymbolName(op);
        if (!op.errorStandIn)
            reportErrorAtCursor(loadResourceString(kNotIndexableText), name && *name ? name : "unknown",
                                typeNameOf(op));
        // The index is read; the operand stays as it was.
        object index;
        compileCommaLevel(index, 0);
        expectChar(']');
        return;
    }
    uint16_t bound = 0;
    if (level == kLevelArray) {
        if (op.symbol == &gLiteralLabelSymbol && op.literalText)
            bound = static_cast<uint16_t>(op.literalText->size() + 1);
        else if (op.dimensions)
            bound = op.dimensions[0];
    }
    setPendingPush(op, 0);
    object index;
    compileCommaLevel(index, 0);
    if (bound != 0) {
        if (index.location == kLocConstant) {
            convertOperand(index, kTypeInt, false, 0);
            if (static_cast<uint16_t>(index.value) >= bound)
                reportNumberedError(kIndexOutOfBoundsText);
        } else if ((gFunctionFlags[0] & kFunctionDebugBit) && (gFunctionFlags[0] & kFunctionIndexCheckBit)) {
            emitIndexCheck(index, bound);
        }
        op.frameAddressUsed = 1;
    }
    cancelPendingPush(&op);
    applyBinaryOperator("+", op, index);
    if (firstLevel(op.modifier) == kLevelPointer && !(op.location == kLocPrimary && !op.isLvalue))
        moveToPrimary(op);
    removeIndirectionLevel(op);
    expectChar(']');
}

// A name at the cursor by its symbol's kind.
void compileName(object& op, const char* name)
{
    symbol* entry = lookupSymbol(name, 0, gLocalSymbols);
    const bool local = entry != nullptr;
    if (!entry && wasRefusedDialectName(name)) {
        // The program's declaration was refused for its name, and said
        // there: its uses say nothing more.
        gErrorSeen = 1;
        holdRestOfConstruct();
        buildUnsignedZero(op);
        op.errorStandIn = 1;
        return;
    }
    if (!entry)
        entry = lookupSymbol(name, 0, gGlobalSymbols);
    if (!entry) {
        if (*skipBlanksAndTabs(gSourceCursor) == '(') {
            // An undeclared function: a static function returning int, or
            // a pointer as the standard one does that the kit lacks.
            entry = declareMissingLibraryFunction(name);
            if (!entry)
                entry = defineSymbol(name, kLevelFunction, kTypeInt, 0, kKindGlobal, nullptr, 0);
        } else {
            // One error for the name: what the statement does with it is
            // not said again. A name said already in this function, or one
            // a declaration left undone by an error would have declared, is
            // not said again; a name the kit's library lacks and one in an
            // #if are said at each use, with what to write.
            const unsigned missing = missingLibraryValueText(name);
            if (readingIfCondition()) {
                reportErrorAtCursor(loadResourceString(kNoMacroInIfText), name, name, name);
            } else if (missing) {
                reportErrorAtCursor(loadResourceString(missing), name);
            } else if (sayUndeclaredName(name)) {
                reportErrorAtCursor(loadResourceString(kUndeclaredText), name);
            } else {
                gErrorSeen = 1;
                holdRestOfConstruct();
            }
            buildUnsignedZero(op);
            op.errorStandIn = 1;
            return;
        }
    }
    if (entry->refFlags & kSymbolDeclarationRefused) {
        // The declaration holds fewer levels than were written: what the
        // statement does with the name would only be a cascade of the
        // message said at the declaration.
        gErrorSeen = 1;
        holdRestOfConstruct();
    }
    entry->refFlags |= kSymbolReferenced;
    uint8_t location = 0;
    int32_t value = 0;
    switch (entry->kind) {
    case kKindGlobal:
    case kKindLocalStatic:
    case kKindExtern:
        location = entry->kind;
        break;
    case 4:
    case 5:
        location = kLocLocalStatic;
        break;
    case 2:
        if (gInChainStatement) {
            reportNumberedError(kFrameInChainText);
            buildUnsignedZero(op);
            return;
        }
        if (local) {
            gFrameLocalUsed = 1;
            // A watch that reads the frame is valid only inside its function.
            ++gFrameLocalReferenceCount;
        }
        if (gSliceBody)
            reportNumberedError(kFrameInSliceText);
        location = kLocFrame;
        value = entry->value;
        break;
    case 8:
    case kKindGlobalOther:
        buildObject(op, kLocConstant, kTypeInt, 0, nullptr, entry->value, nullptr, 0, 0);
        return;
    default:
        reportNumberedError(kUnusableKindText);
        buildUnsignedZero(op);
        return;
    }
    const uint32_t level = firstLevel(entry->modifier);
    buildObject(op, location, static_cast<int16_t>(entry->typeCode), entry->modifier, entry, value,
                entry->dimensions(), level == kLevelPlain || level == kLevelPointer, 0);
    op.addressable = (entry->flags & kSymbolModifiableBit) != 0;
}

}  // namespace

symbol* findMember(int32_t tag, const char* name)
{
    char unique[kIdentifierBufferSize + 4];
    std::snprintf(unique, sizeof unique, "%s", name);
    makeUniqueName(unique, static_cast<uint16_t>(tag));
    for (const SymbolTable* table : {&gLocalSymbols, &gGlobalSymbols}) {
        symbol* entry = lookupSymbol(unique, 1, *table);
        // Members of file-level tags are kept in the global table (255),
        // those of tags declared in a function in the local one (253).
        if (entry && (entry->kind == kKindLocalMember || entry->kind == kKindMember))
            return entry;
    }
    return nullptr;
}

void compileFunctionDesignator(object& op)
{
    op.modifier = op.modifier << 4 | kLevelArray;
    op.dimensions = gDesignatorDimension;
    if (!op.symbol)
        return;
    if (noBouncersInEffect())
        op.symbol->refFlags |= kSymbolAddressTaken;
    else if (gXmemWindowBase != 0 && op.symbol->address.offset >= gXmemWindowBase)
        reportErrorAtCursor(loadResourceString(kFunctionOutsideRootText), op.symbol->name);
}

void setChainStatementFlag(int16_t value)
{
    gInChainStatement = value;
}

void removeIndirectionLevel(object& op)
{
    op.dereferenced = 1;
    const uint32_t level = firstLevel(op.modifier);
    if (level != kLevelArray && level != kLevelPointer) {
        if (!op.errorStandIn)
            reportNumberedError(kNotPointerText);
        return;
    }
    if (level != kLevelPointer) {
        if (op.dimensions) {
            ++op.dimensions;
        } else {
            op.modifier >>= 4;
            op.isLvalue = 1;
            return;
        }
    }
    if (op.location == kLocConstant)
        moveToPrimary(op);
    op.modifier >>= 4;
    if (firstLevel(op.modifier) != kLevelArray)
        op.isLvalue = 1;
}

void compilePostfixExpression(object& op, int flag, const ConditionNode* node)
{
    compilePrimary(op, flag, node);
    compilePostfixOperators(op);
}

void compilePostfixOperators(object& op)
{
    bool cofunctionIndexRead = false;
    for (;;) {
        skipBlanks();
        const uint32_t level = firstLevel(op.modifier);
        if (op.builtinCode != kBuiltinNone) {
            compileBuiltinOperand(op);
            continue;
        }
        if (level == kLevelFunction && op.qualifierBits != 0 && !cofunctionIndexRead) {
            cofunctionIndexRead = true;
            compileCofunctionIndex(op);
            continue;
        }
        const char c = *gSourceCursor;
        if (c == '(') {
            takeSourceChar();
            compileCall(op);
        } else if (level == kLevelFunction) {
            compileFunctionDesignator(op);
            return;
        } else if (c == '[') {
            takeSourceChar();
            compileIndex(op);
        } else if (c == '.') {
            takeSourceChar();
            compileDotMember(op);
        } else if (c == '-' && gSourceCursor[1] == '>') {
            takeSourceChar();
            takeSourceChar();
            compileArrowMember(op);
        } else {
            return;
        }
    }
}

void compilePrimary(object& op, int flag, const ConditionNode* node)
{
    // Bracket tracking leaves the primary as it found it: while an argument
    // list is read a second time (the bit built-ins' check) it stays off
    // through all of its operands, so each bracket is tracked once.
    const Holding<uint8_t> brackets(gSuspendBracketCheck, gSuspendBracketCheck);
    skipBlanks();
    if (flag == 1 || *gSourceCursor == '(') {
        if (flag == 0)
            takeSourceChar();
        gConditionPending = 0;
        compileCommaLevel(op, 1, node);
        expectChar(')');
        return;
    }
    if (const uint32_t code = builtinOperandCode()) {
        buildObject(op, kLocConstant, kTypeNull, 0, nullptr, 0, nullptr, 0, 0);
        op.builtinCode = code;
        return;
    }
    // L'A' and L"text" are (refused) wide constants, not the name L.
    const bool wideChar = *gSourceCursor == 'L' && (gSourceCursor[1] == '\'' || gSourceCursor[1] == '"');
    if (refuseGeneric(op))
        return;
    char name[kIdentifierBufferSize];
    if (!wideChar && readIdentifier(name, 0)) {
        compileName(op, name);
        return;
    }
    if (compileNumberOrCharLiteral(op))
        return;
    if (compileStringLiteral(op, !gLiteralWithoutLabel) != 0)
        return;
    reportNumberedError(kNoOperandText);
    buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
    skipWordOrRun();
}
