// The operand record: constructors, builder and queries.
#include "compcore/codegen/operand.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/resource_strings.h"

#include <cstdlib>
#include <cstring>

::symbol gLiteralLabelSymbol = {};

// The message number is also the string resource id, so one call both picks and reports the text.
// A division by zero met while an #if condition is read is the one case that loads another string.
void reportCodegenError(CodegenMessage number)
{
    // An #if computes the operands C would leave dead as well.
    constexpr unsigned kDeadOperandInIfText = 2268;
    const bool deadOperand = number == kMsgDivisionByZero && readingIfCondition();
    reportErrorAtCursor("%s", loadResourceString(deadOperand ? kDeadOperandInIfText : number));
}

namespace {

// Maps a symbol's kind to an operand location: 4 and 5 both become 3, and every other kind is used
// as the location unchanged.
uint8_t locationOfKind(uint8_t kind)
{
    // Local statics and register variables both live in static memory.
    return (kind == 4 || kind == 5) ? static_cast<uint8_t>(kLocLocalStatic) : kind;
}

bool firstLevelPlain(const object& op) { return firstLevel(op.modifier) == kLevelPlain; }

}  // namespace

uint8_t gConditionArithmetic = 0;

int32_t arithmeticType(int32_t type)
{
    // Outside a condition the type comes back untouched. Inside one, only the 16-bit and char
    // types are widened; long, unsigned long and float pass through.
    if (!gConditionArithmetic)
        return type;
    if (type == kTypeChar || type == kTypeInt)
        return kTypeLong;
    return type == kTypeUnsigned ? kTypeUnsignedLong : type;
}

// Does not touch labelText and literalText either, so whoever builds a string-literal operand has
// to set those two separately.
void buildObject(object& op, uint8_t location, int16_t type, uint32_t modifier, ::symbol* entry,
                 int32_t value, uint16_t* dimensions, int lvalue, int inA)
{
    op.location = location;
    op.type = type;
    op.modifier = modifier;
    op.symbol = entry;
    op.value = value;
    op.dimensions = dimensions;
    op.isLvalue = lvalue != 0;
    op.assignable = lvalue != 0;
    op.charInA = inA != 0;
    op.frameAddressUsed = 0;
    op.resultInFlags = 0;
    op.flagSense = 0;
    op.valueNotNeeded = 0;
    op.storeAlreadyDone = 0;
    op.errorStandIn = 0;
    // Constants have no address to take, and string literals are excluded through their shared
    // pseudo-symbol.
    op.addressable = location != kLocConstant && entry != &gLiteralLabelSymbol;
    if (entry) {
        const uint16_t flags = entry->flags;
        // Unpacks the flag word by shift and mask. Flags of 0x0084 give memory class 1 (0x84 >> 2
        // is 0x21, low two bits 1) and qualifier bits 1 (0x84 >> 7).
        op.memoryClass = (flags >> kSymbolMemoryClassShift) & 3;
        op.qualifierBits = (flags >> kSymbolQualifierShift) & 0x3F;
        op.firstTimeBit = (flags & kSymbolFirstTimeBit) != 0;
        op.cofunctionBit = (flags & kSymbolCofunctionBit) != 0;
        op.internalIo = (flags & kSymbolInternalIoBit) != 0;
        op.externalIo = (flags & kSymbolExternalIoBit) != 0;
    } else {
        // The cofunction and first-time bits keep what they held.
        op.memoryClass = 0;
        op.qualifierBits = 0;
        op.internalIo = 0;
        op.externalIo = 0;
    }
}

MakeObject::MakeObject(::symbol* entry)
{
    // The outermost level decides. Modifier 0x12, a pointer to an array, is an lvalue; 0x21, an
    // array of pointers, is not.
    const uint32_t level = firstLevel(entry->modifier);
    buildObject(*this, locationOfKind(entry->kind), static_cast<int16_t>(entry->typeCode), entry->modifier, entry,
                entry->value, entry->dimensions(), level == kLevelPlain || level == kLevelPointer, 0);
}

MakeObject::MakeObject(int32_t value)
{
    buildObject(*this, kLocConstant, kTypeInt, 0, nullptr, value, nullptr, 0, 0);
}

MakeObject::MakeObject(ConstantKind kind, int32_t value)
{
    switch (kind) {
    case ConstantKind::Int:
        buildObject(*this, kLocConstant, kTypeInt, 0, nullptr, value, nullptr, 0, 0);
        break;
    case ConstantKind::Long:
        buildObject(*this, kLocConstant, kTypeLong, 0, nullptr, value, nullptr, 0, 0);
        break;
    case ConstantKind::UnsignedLong:
        buildObject(*this, kLocConstant, kTypeUnsignedLong, 0, nullptr, value, nullptr, 0, 0);
        break;
    case ConstantKind::Address:
        // An address constant is void with one pointer level, so operandSize in mode 0 counts it
        // as 2 bytes although void itself has size 0.
        buildObject(*this, kLocConstant, kTypeVoid, kLevelPointer, nullptr, value, nullptr, 0, 0);
        break;
    }
}

// Bypasses buildObject and relies on the defaults of object: assignable and addressable stay 0
// even when lvalue is true, and there is no symbol, value or dimension list.
MakeObject::MakeObject(int32_t type, uint32_t modifier, uint8_t location, bool lvalue)
{
    this->type = type;
    this->modifier = modifier;
    this->location = location;
    isLvalue = lvalue;
}

// --- Queries.

uint16_t typeSize(int32_t type)
{
    // Indexed by type code: char 1, int and unsigned 2, both longs and float 4. Void and the
    // unused codes count 0, so callers that mean an address must not take its size from here.
    static const uint8_t kBaseSizes[kTypeFirstTag] = {0, 1, 2, 2, 4, 4, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    if (type >= 0 && type < kTypeFirstTag)
        return kBaseSizes[type];
    if (type >= kTypeFirstTag && type <= INT16_MAX) {
        const int16_t size = getTagSize(static_cast<int16_t>(type));
        // A negative answer of the tag table becomes 0, so it cannot turn into a huge unsigned
        // size.
        return size < 0 ? 0 : static_cast<uint16_t>(size);
    }
    return 0;
}

// Looks at the base type only and ignores pointer and array levels, except that the minimum of one
// stack word applies to plain operands alone.
uint16_t storedOperandSize(const object& op)
{
    const uint16_t size = typeSize(op.type);
    // A pushed value takes at least one stack word.
    if (op.location == kLocStack && firstLevelPlain(op) && size < 2)
        return 2;
    return size;
}

// For a global char pointer, mode 0 gives 2 for the pointer, mode 1 gives 1 through elementSize,
// and mode 2 gives 1 as the size of char. A plain operand gives its stored size in every mode.
uint16_t operandSize(const object& op, int mode)
{
    if (!firstLevelPlain(op) && mode != 2)
        return mode == 0 ? 2 : elementSize(op);
    return storedOperandSize(op);
}

// An lvalue in the primary register counts as an address even with a plain modifier. For a char
// whose address is in HL, mode 0 answers void, while mode 1 clears the lvalue flag on a copy and
// answers char.
int32_t operandType(const object& op, int mode)
{
    const bool lvalueInRegister = op.location == kLocPrimary && op.isLvalue;
    if (firstLevelPlain(op) && !lvalueInRegister)
        return op.type;
    if (mode == 2)
        return op.type;
    if (mode == 0)
        return kTypeVoid;
    object inner = op;
    if (firstLevelPlain(op))
        inner.isLvalue = 0;   // the level removed is the address in the register
    else
        inner.modifier >>= 4;
    return operandType(inner, 0);
}

const char* typeNameOf(const object& op)
{
    static const char* const kNames[kTypeFirstTag] = {
        "null",   "char",   "int",    "unsigned int", "long",  "unsigned long", "type 6",  "float",
        "type 8", "type 9", "type 10", "label",       "void",  "type 13",       "type 14", "type 15"};
    static std::string text;
    if (op.type >= 0 && op.type < kTypeFirstTag) {
        text = kNames[op.type];
    } else {
        const char* tag = op.type <= INT16_MAX ? getTagName(static_cast<int16_t>(op.type)) : nullptr;
        text = std::string("struct ") + (tag ? tag : "?");
    }
    // The declarator levels, outermost first.
    std::string suffix;
    // The previous level is remembered because a function behind a pointer needs parentheses. Type
    // int with modifier 0x32 first gives "*", then "(*)()", so the text is "int(*)()"; modifier
    // 0x21 gives "int*[]".
    uint32_t previous = kLevelPlain;
    for (uint32_t modifier = op.modifier; modifier != 0; modifier >>= 4) {
        switch (firstLevel(modifier)) {
        case kLevelArray: suffix = "[]" + suffix; break;
        case kLevelPointer: suffix = "*" + suffix; break;
        case kLevelFunction: suffix = previous == kLevelPointer ? "(" + suffix + ")()" : suffix + "()"; break;
        default: break;
        }
        previous = firstLevel(modifier);
    }
    text += suffix;
    return text.c_str();
}

// The literal test comes first because the pseudo-symbol stands for every string literal, and only
// labelText tells them apart. Constants and operands without a symbol give null.
const char* operandSymbolName(const object& op)
{
    if (op.symbol == &gLiteralLabelSymbol)
        return op.labelText;
    if (op.location != kLocConstant && op.symbol)
        return op.symbol->name;
    return nullptr;
}

// A value on the stack or in the register keeps its symbol, so it is judged by where that symbol
// lives. The recursion goes one level at most, because symbols of kind stack or primary are turned
// away first.
bool isStaticLocation(uint8_t location, const object& op)
{
    switch (location) {
    case kLocGlobal:
    case kLocLocalStatic:
    case 4:
    case kLocExtern:
        return true;
    case kLocStack:
    case kLocPrimary:
        if (op.symbol == &gLiteralLabelSymbol)
            return true;
        if (!op.symbol || op.symbol->kind == kLocStack || op.symbol->kind == kLocPrimary)
            return false;
        return isStaticLocation(op.symbol->kind, op);
    default:
        return false;
    }
}

// The function level is read from the symbol and not from the operand, so the answer does not
// change when a move rewrites the operand's own modifier.
bool isStaticFunction(const object& op)
{
    return isStaticLocation(op.location, op) && op.symbol && op.symbol != &gLiteralLabelSymbol &&
           firstLevel(op.symbol->modifier) == kLevelFunction;
}

bool isFunctionPointer(const object& op)
{
    const uint32_t first = firstLevel(op.modifier);
    return (first == kLevelPointer || first == kLevelArray) && secondLevel(op.modifier) == kLevelFunction;
}

const QnFixupRec* labelRecordOf(const char* name)
{
    const QnString key(name);
    const QnFixupRec* record = gLocalLabels ? gLocalLabels->contains(key) : nullptr;
    if (!record && gGlobalLabels)
        record = gGlobalLabels->contains(key);
    return record;
}

// Offset 0 means a function that is not placed yet. An extern is known once its label record is
// defined; other operands, including those without a symbol, count as known.
bool isAddressKnown(const object& op)
{
    if (op.symbol == &gLiteralLabelSymbol)
        return false;
    if (isStaticFunction(op))
        return op.symbol->address.offset != 0;
    if (!op.symbol || op.symbol->kind != kLocExtern)
        return true;
    const QnFixupRec* record = labelRecordOf(op.symbol->name);
    return record && record->defined;
}

bool isConstantEqual(const object& op, double x)
{
    if (op.location != kLocConstant)
        return false;
    if (op.type >= kTypeChar && op.type <= kTypeUnsignedLong)
        return static_cast<double>(op.value) == x;
    if (op.type == kTypeFloat) {
        float f;
        // A float constant keeps its bit pattern in the integer field, so the bits are copied
        // rather than converted: 0x3F800000 compares equal to 1.0.
        std::memcpy(&f, &op.value, sizeof f);
        return static_cast<double>(f) == x;
    }
    return false;
}

// Class 0 in the operand may only mean that it was never filled in, so the symbol's own flags are
// asked before the answer is ordinary.
int memoryClassOf(const object& op)
{
    if (op.memoryClass == 0 && op.symbol && op.symbol != &gLiteralLabelSymbol)
        return (op.symbol->flags >> kSymbolMemoryClassShift) & 3;
    return op.memoryClass;
}

bool isLongOrFloat(const object& op)
{
    return firstLevelPlain(op) &&
           (op.type == kTypeLong || op.type == kTypeUnsignedLong || op.type == kTypeFloat);
}

// Pointers, arrays and functions convert as unsigned, the 16-bit type, whatever their base type
// is.
int32_t conversionTypeOf(const object& op)
{
    return firstLevelPlain(op) ? op.type : kTypeUnsigned;
}

bool isInIoSpace(const object& op)
{
    return op.internalIo || op.externalIo;
}

int32_t stackOffsetOf(const object& op)
{
    int32_t offset = static_cast<int16_t>(op.value) + gFrameBias;
    // Pushes make gStackDepth negative and move the stack pointer away from the frame, hence the
    // absolute value. With value 4, bias 0 and two words pushed, the offset is 8. An indirect
    // frame is not reached through SP, so pushes do not count there.
    if (!functionHasIndirectFrame())
        offset += std::abs(gStackDepth);
    return offset;
}

// Since 0 means no displacement, classifyAccess also sends a local at offset 0 through its address
// in HL.
int32_t ixOffsetOf(const object& op)
{
    if (!functionUsesIx())
        return 0;
    const bool plainStructure = op.type >= kTypeFirstTag && firstLevelPlain(op);
    // The last byte of a 2-byte access must stay within reach.
    if ((operandSize(op, 0) <= 2 || plainStructure) && op.value >= -128 && op.value <= 125)
        return op.value;
    return 0;
}

// An array drops its first dimension, a pointer keeps them all. For int a[3][4] (modifier 0x11,
// dimensions 3 and 4) the 3 is skipped, the 4 becomes the factor, and 4 times 2 gives 8.
uint16_t elementSize(const object& op)
{
    uint32_t modifier = op.modifier;
    const uint16_t* dimension = op.dimensions;
    switch (firstLevel(modifier)) {
    case kLevelArray:
        if (dimension)
            ++dimension;
        break;
    case kLevelPointer:
        break;
    default:
        return 0;
    }
    uint32_t factor = 1;
    for (modifier >>= 4;; modifier >>= 4) {
        const uint32_t level = firstLevel(modifier);
        if (level == kLevelArray) {
            if (dimension) {
                factor *= *dimension++;
            } else if (op.symbol == &gLiteralLabelSymbol && op.literalText) {
                // A literal has no dimension list, so its text supplies the length plus the
                // terminating zero: "abc" counts 4.
                factor *= static_cast<uint32_t>(op.literalText->size() + 1);
            } else {
                reportCodegenError(kMsgUnknownDimension);
            }
            continue;
        }
        // Whatever lies behind a pointer or function level has no influence, since each such
        // element takes 2 bytes: an array of 6 pointers counts 12.
        if (level == kLevelPointer || level == kLevelFunction)
            return static_cast<uint16_t>(factor * 2);
        // The element's own size: where the address is held (a pushed
        // address takes a stack word) has no bearing on it.
        if (modifier == 0)
            return static_cast<uint16_t>(factor * typeSize(op.type));
        // A plain level with more levels behind it carries along.
    }
}

uint16_t symbolObjectSize(const ::symbol* entry)
{
    MakeObject op(const_cast<::symbol*>(entry));
    // The added pointer level makes the symbol itself the thing designated, so no dimension is
    // skipped: int a[3] turns from modifier 0x1 into 0x12 and gives 3 times 2, or 6.
    op.modifier = op.modifier << 4 | kLevelPointer;
    return elementSize(op);
}
