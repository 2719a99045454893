// The initial data of static objects (see declare_list.h): braced lists,
// string literals for char arrays, constants and addresses, each element
// into the root constants in the object's layout.
#include "compcore/frontend/declare_list.h"

#include "compcore/base/compile_modes.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operand_items.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/resource_strings.h"

#include <string>

// Turns the initialiser of a static object into bytes in the root constants, walking the object's
// type and the source text side by side. emitInitializer is both the entry and the recursion step:
// it hands arrays to emitArray and structures and unions to emitMembers, which call it back for
// their elements, and single values to emitScalar. The state passed in and returned tells whether
// the enclosing list still has values; once it is kInitExhausted, the remaining scalars become
// zeros. gStaticObjectAddress is set only for an object without a value, which gets allocated
// storage instead of constants.
ADDR24 gStaticObjectAddress = {0, 0, 0};

namespace {

constexpr unsigned kStringTooLongText = 424;
constexpr unsigned kFrameInitialiserText = 427;
constexpr unsigned kStringFillsArrayText = 566;
constexpr unsigned kAddressIntoNonIntegerText = 623;
constexpr unsigned kRunTimeInitialiserText = 662;
constexpr unsigned kUnexpectedAfterDeclaratorText = 2100;

constexpr int kUnionKind = 1;
constexpr uint32_t kLocalLabel = 1;

EmitCache& rootConstants()
{
    return *gCacheSelection.rootConstants;
}

// A negative count is normal and writes nothing: an unsized char array asks for 0 minus its number
// of characters.
void putZeros(int count)
{
    if (count > 0)
        rootConstants().putRepeated(0, count);
}

int16_t objectSize(uint32_t modifier, int32_t type, const int16_t* dims)
{
    return declaratorSize(modifier, type, dims, arrayLevels(modifier), nullptr, false);
}

// The string literal at the cursor into a char array of n elements (0:
// unsized, which then takes the literal's length); false when none stands
// there.
bool emitStringInto(int16_t* dims)
{
    object literal;
    // The length counts the terminating zero, so an empty literal gives 1 and 0 means that no
    // literal stands here.
    const int16_t length = compileStringLiteral(literal, true);
    if (length == 0)
        return false;
    // Copied because literalText points to the one holder that the next string literal overwrites.
    const std::string text = literal.literalText ? *literal.literalText : std::string();
    const int characters = length - 1;
    const int n = dims[0];
    // In these modes compileStringLiteral labels the literal; in the others nothing is stored, but
    // the array's size is still settled below.
    if (gTempCompileMode == 0 || gTempCompileMode == 2) {
        // The label goes on the array's first byte, so it must be defined before the characters
        // are written.
        EmitCache& constants = rootConstants();
        if (literal.labelText && literal.labelText[0])
            defineAndDropLabel(literal.labelText, constants.current(), kLocalLabel);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
        if (n != 0 && characters > n) {
            constants.putBytes(bytes, n);
            constants.putByte(0);
            reportNumberedError(kStringTooLongText);
        } else {
            // "ab" in 5 elements is followed by 3 zeros; "abc" in 3 elements fits without its
            // terminating zero.
            constants.putBytes(bytes, characters);
            if (n == 0)
                constants.putByte(0);
            putZeros(n - characters);
        }
    }
    if (literal.labelText)
        forgetPendingString(literal.labelText);
    // An unsized array reports its length through dims: "abc" makes it 4.
    if (n == 0)
        dims[0] = length;
    else if (characters == n)
        reportTrivialWarning("%s", loadResourceString(kStringFillsArrayText));
    return true;
}

// One scalar or pointer element: a constant's bytes, or a static object's
// address.
void emitScalar(uint32_t modifier, int32_t type)
{
    const bool pointer = lowestLevel(modifier) == kDerivationPointer;
    const int size = pointer ? 2 : typeSize(type);
    object value;
    // An assignment expression ends at a comma, which stays in the input as the list's separator
    // for emitInitializer.
    compileAssignmentExpression(value, 1, false, false);
    const MakeObject element(type, modifier, kLocGlobal, true);
    // Checked before the conversion below, while the value still has the type the program gave it.
    reportTypeMismatch(classifyAssignmentTypes(static_cast<int16_t>(type), static_cast<int16_t>(value.type), modifier,
                                               value.modifier),
                       element, value);

    switch (value.location) {
    case kLocConstant: {
        InitializedData item;
        if (pointer) {
            item.set(static_cast<uint32_t>(value.value), 2);
        } else {
            convertOperand(value, type, false, 0);
            item.setFromOperand(value);
        }
        const int emitted = item.count;
        item.emitBytes(item.count);
        putZeros(size - emitted);
        return;
    }
    // After an error the element's full size is still written, so that the elements behind it keep
    // their offsets.
    case kLocFrame:
        reportNumberedError(kFrameInitialiserText);
        putZeros(size);
        return;
    case kLocStack:
    case kLocPrimary:
        reportNumberedError(kRunTimeInitialiserText);
        putZeros(size);
        return;
    default:
        break;
    }

    // A static object: its 16-bit address, patched later when still open.
    if (!pointer && type > kTypeUnsignedLong && type != kTypeVoid)
        reportNumberedError(kAddressIntoNonIntegerText);
    EmitCache& constants = rootConstants();
    if (size >= 2) {
        const ADDR24 address = resolveOperandAddress(value, 0, kPatchInRootConstants);
        // Low byte first: offset 0x1234 is stored as 0x34, 0x12. A 4-byte element gets two zeros
        // after it.
        const uint8_t bytes[2] = {static_cast<uint8_t>(address.offset), static_cast<uint8_t>(address.offset >> 8)};
        constants.putBytes(bytes, 2);
        putZeros(size - 2);
    } else if (size == 1) {
        // One byte holds no fixup: only a known address gives its low byte.
        const ADDR24 address = resolveOperandAddress(value, 0, kPatchInRootConstants | kFixupResolveOnly);
        constants.putByte(static_cast<uint8_t>(address.offset));
    }
}

// Members are written one after another in the order nextTagMember gives them. A union takes a
// value for its first member only: a 1-byte member in a 4-byte union is followed by 3 zeros.
int16_t emitMembers(int32_t type, int16_t state, bool initialised)
{
    const bool isUnion = getTagKind(static_cast<int16_t>(type)) == kUnionKind;
    int32_t cursor = -1;
    int emitted = 0;
    while (symbol* member = nextTagMember(static_cast<int16_t>(type), cursor)) {
        // A working copy, since an unsized array writes its length into dims and the member's
        // declared dimensions must not change.
        int16_t dims[kMaxArrayDimensions] = {};
        const int count = arrayLevels(member->modifier);
        for (int i = 0; i < count && i < kMaxArrayDimensions; ++i)
            dims[i] = static_cast<int16_t>(member->dimensions()[i]);
        state = emitInitializer(member->modifier, member->typeCode, dims, state, initialised, false);
        // Measured after the member is written, when dims holds any length it has just taken.
        emitted += objectSize(member->modifier, member->typeCode, dims);
        if (isUnion)
            break;
    }
    // A union takes the room of its largest member whatever member was given.
    if (isUnion)
        putZeros(typeSize(type) - emitted);
    return state;
}

// Clears walked when a string literal filled the array, because the comma after the literal is
// then still unread; elements read one by one have consumed theirs.
int16_t emitArray(uint32_t modifier, int32_t type, int16_t* dims, int16_t state, bool initialised,
                  bool& walked)
{
    const uint32_t element = modifier >> kDerivationLevelBits;
    walked = false;
    if (lowestLevel(element) == kDerivationEnd && type == kTypeChar && state != kInitExhausted &&
        emitStringInto(dims))
        return state;
    walked = true;
    const int n = dims[0];
    int count = 0;
    for (;;) {
        // A sized array always runs to n, its missing elements becoming zeros; an unsized one ends
        // with the list.
        if (n == 0 ? state == kInitExhausted : count >= n)
            break;
        state = emitInitializer(element, type, dims + 1, state, initialised, false);
        ++count;
    }
    if (n == 0)
        dims[0] = static_cast<int16_t>(count);
    return state;
}

}  // namespace

int16_t emitInitializer(uint32_t modifier, int32_t type, int16_t* dims, int16_t state, bool initialised,
                        bool batteryBacked)
{
    // Kept because a brace overwrites state, while the steps at the end depend on the list around
    // this element.
    const int16_t incoming = state;
    if (state == kInitOutermost)
        beginInitialiser();
    skipBlanks();
    bool braced = false;
    if (initialised && *gSourceCursor == '{') {
        nextSourceChar();
        braced = true;
        state = kInitInBraces;
    }
    // A designator is passed over: the values are read in their order.
    if (initialised)
        passDesignator();
    if (!braced) {
        const char next = *gSourceCursor;
        if (next == ',' || next == ';' || next == '}' || next == 0) {
            // No value at all: storage of the object's size is allocated and no constants are
            // written.
            if (state == kInitOutermost) {
                gStaticObjectAddress = allocateStaticVariable(objectSize(modifier, type, dims), batteryBacked);
                return kInitExhausted;
            }
            // A missing value inside an aggregate: {1} for three ints reaches this for the second
            // and third, which become zeros.
            state = kInitExhausted;
        } else if (!initialised) {
            // On the next line: the declaration's ';' is missing, said
            // where it is expected.
            if (!atFirstTokenOfLine())
                reportNumberedError(kUnexpectedAfterDeclaratorText);
            return kInitExhausted;
        }
        if (state == kInitOutermost)
            state = kInitValueExpected;
    }

    // An aggregate without its own braces takes its elements from the
    // enclosing list and leaves the list's state to it.
    bool walked = false;
    switch (lowestLevel(modifier)) {
    case kDerivationFunction:
        return kInitExhausted;
    case kDerivationArray:
        state = emitArray(modifier, type, dims, state, initialised, walked);
        break;
    case kDerivationEnd:
        if (isTagCode(static_cast<int16_t>(type))) {
            state = emitMembers(type, state, initialised);
            walked = true;
            break;
        }
        [[fallthrough]];   // a plain scalar
    default:
        if (state == kInitExhausted)
            putZeros(lowestLevel(modifier) == kDerivationPointer ? 2 : typeSize(type));
        else
            emitScalar(modifier, type);
        break;
    }

    // The last element has already taken the comma after it. For a[2][2] = {1, 2, 3, 4} the first
    // row ends with the cursor on 3; going on would return kInitExhausted and zero the second row.
    if (!braced && walked && incoming == kInitInBraces)
        return state;
    if (braced) {
        skipBlanks();
        // A trailing comma is still here after a braced scalar or string literal, as in {5,}; list
        // elements take theirs below.
        if (*gSourceCursor == ',') {
            nextSourceChar();
            skipBlanks();
        }
        if (*gSourceCursor == '}')
            nextSourceChar();
        else
            reportExpectedWord("}");
    }
    skipBlanks();
    // Only a comma inside braces belongs to the list; the one in "int a = 1, b;" is left to the
    // declaration.
    if (incoming == kInitInBraces && *gSourceCursor == ',') {
        nextSourceChar();
        skipBlanks();
        // A trailing comma ends the list, so {1, 2, 3,} gives an unsized array 3 elements, not 4.
        return *gSourceCursor == '}' ? kInitExhausted : kInitInBraces;
    }
    return kInitExhausted;
}
