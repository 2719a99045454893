// The declarator parser (see declarators.h).
#include "compcore/frontend/declarators.h"

#include "compcore/asm/asm_frontend.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/declaration_parser.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/dialect_macro_place.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

#include <cstring>
#include <string>

uint16_t gFunctionDeclaratorLine = 0;

namespace {

// Whether the last function level read had an empty list "()".
bool gEmptyParameterList = false;

constexpr unsigned kTooManyLevelsText = 416;
constexpr unsigned kTooManyDimensionsText = 444;
constexpr unsigned kDimensionRangeText = 544;
constexpr unsigned kObjectTooLargeText = 545;
constexpr unsigned kCloseParenText = 2006;
constexpr unsigned kCloseBracketText = 2007;
constexpr unsigned kArrayOfFunctionsText = 2009;
constexpr unsigned kInstanceCountText = 2162;
constexpr unsigned kParameterTypesText = 2195;
constexpr unsigned kReturnedFunctionPointerText = 2218;

constexpr int32_t kLargestObject = 0x7FFF;
constexpr int kUsableDimensions = kMaxArrayDimensions - 1;
// Instance counts a cofunction can hold (63 marks a pending count).
constexpr int32_t kFewestInstances = 1;
constexpr int32_t kMostInstances = 62;
constexpr uint16_t kInstanceShift = 6;

// One declarator level group as it is read: the levels nearest the name are
// added last, so they end up in the lowest nibbles.
struct Levels {
    char name[kDeclaratorNameSize] = {};
    uint32_t modifier = 0;
    int levels = 0;
    int16_t dims[kMaxArrayDimensions] = {};
    int dimCount = 0;
    bool constFlag = false;   // the object's const bit: array levels take it
    bool tooMany = false;     // 416 said for the declarator
};

void reportWithNumber(unsigned number, int32_t value)
{
    reportErrorAtCursor(loadResourceString(number), static_cast<int>(value));
}

void addDeclaratorLevel(Levels& record, uint32_t kind, bool isConst)
{
    if (record.levels >= kMaxDerivationLevels) {
        if (!record.tooMany)
            reportNumberedError(kTooManyLevelsText);
        record.tooMany = true;
        return;
    }
    record.modifier = record.modifier << kDerivationLevelBits | kind | (isConst ? kDerivationConstBit : 0);
    ++record.levels;
}

// The nested record's levels lie nearer the name than the outer ones.
void combine(Levels& outer, const Levels& inner)
{
    if (outer.levels + inner.levels > kMaxDerivationLevels && !outer.tooMany && !inner.tooMany)
        reportNumberedError(kTooManyLevelsText);
    outer.tooMany = outer.tooMany || inner.tooMany || outer.levels + inner.levels > kMaxDerivationLevels;
    const int shift = kDerivationLevelBits * inner.levels;
    outer.modifier = inner.modifier | (shift < 32 ? outer.modifier << shift : 0);
    outer.levels += inner.levels;
    int16_t dims[kMaxArrayDimensions] = {};
    int count = 0;
    for (int i = 0; i < inner.dimCount && count < kUsableDimensions; ++i)
        dims[count++] = inner.dims[i];
    for (int i = 0; i < outer.dimCount && count < kUsableDimensions; ++i)
        dims[count++] = outer.dims[i];
    if (outer.dimCount + inner.dimCount > kUsableDimensions)
        reportWithNumber(kTooManyDimensionsText, kUsableDimensions);
    std::memcpy(outer.dims, dims, sizeof dims);
    outer.dimCount = count;
}

bool instanceCountPending()
{
    return declaredInstanceCount() == kInstancePending;
}

// One "[...]": the number, 0 when the brackets are empty.
int16_t readDimension()
{
    nextSourceChar();
    passArrayParameterWords();
    skipBlanks();
    if (*gSourceCursor == ']') {
        nextSourceChar();
        return 0;
    }
    int32_t value = passVariableSize() ? 1 : evalConstantValue();
    if (value > kLargestObject || value < 0) {
        reportWithNumber(kDimensionRangeText, kLargestObject);
        value = value < 0 ? 1 : kLargestObject;
    }
    skipBlanks();
    if (*gSourceCursor == ']')
        nextSourceChar();
    else
        reportNumberedError(kCloseBracketText);
    return static_cast<int16_t>(value);
}

void appendDimension(Levels& record, int16_t dimension)
{
    if (record.dimCount >= kUsableDimensions) {
        reportWithNumber(kTooManyDimensionsText, kUsableDimensions);
        return;
    }
    record.dims[record.dimCount++] = dimension;
    addDeclaratorLevel(record, kDerivationArray, record.constFlag);
}

// The words that start a parameter's type.
constexpr const char* kTypeWords[] = {
    "char", "int", "short", "long", "unsigned", "signed", "float", "double",
    "void", "struct", "union", "enum", "const", "volatile",
};

// Whether the word at `at` names a type (a type word or a typedef name): after
// "(" it starts the parameter list of a function without a name, "int (int)".
bool namesType(const char* at)
{
    size_t length = 0;
    while (isIdentifierChar(at[length]))
        ++length;
    const std::string word(at, length);
    for (const char* type : kTypeWords)
        if (word == type)
            return true;
    const symbol* entry = lookupSymbol(word.c_str(), 0, gLocalSymbols);
    if (!entry)
        entry = lookupSymbol(word.c_str(), 0, gGlobalSymbols);
    return entry && (entry->kind == kStorageTypedef || entry->kind == kStorageLocalTypedef);
}

// A "(" that opens a nested declarator rather than a parameter list.
bool opensNestedDeclarator(bool allowName)
{
    if (*gSourceCursor != '(')
        return false;
    const char* after = gSourceCursor + 1;
    while (isBlankChar(*after))
        ++after;
    if (*after == '*' || *after == '(' || *after == '[')
        return true;
    return allowName && isIdentifierStart(*after) && !namesType(after);
}

// A pointer to a function is read with "()" only: a list of parameter
// types is said once and passed over up to its ")".
void refuseParameterTypes()
{
    reportNumberedError(kParameterTypesText);
    passToClosingParenthesis();
}

// How deep the declarator being read lies in parentheses, and whether a
// function named there had its parameter list passed over.
int gNestedDepth = 0;
bool gReturnedFunctionPointer = false;

// A function returning a function pointer, "int (*pick(int k))()": said
// once, its list passed over, so that it reads as "int (*pick())()".
void refuseReturnedFunctionPointer(const char* name)
{
    reportErrorAtCursor(loadResourceString(kReturnedFunctionPointerText), name);
    gReturnedFunctionPointer = true;
    passToClosingParenthesis();
}

void parseDeclaratorLevels(Levels& record, bool allowName)
{
    passTodaysWords();
    for (;;) {
        skipBlanks();
        if (*gSourceCursor != '*')
            break;
        nextSourceChar();
        // In a type name (no name allowed) a ')' may follow the word.
        const WordPlace place = allowName ? WordPlace::AfterType : WordPlace::PointerInTypeName;
        skipRefusedWords(place);
        const bool isConst = matchToken("const") != 0;
        if (isConst)
            skipRefusedWords(place);
        addDeclaratorLevel(record, kDerivationPointer, isConst);
    }
    skipBlanks();

    Levels inner;
    bool nested = false;
    if (!(allowName && (readIdentifier(record.name, 0) || takeDialectMacroName(record.name, nullptr))) &&
        opensNestedDeclarator(allowName)) {
        nextSourceChar();
        inner.constFlag = record.constFlag;
        ++gNestedDepth;
        parseDeclaratorLevels(inner, true);
        --gNestedDepth;
        std::memcpy(record.name, inner.name, sizeof record.name);
        nested = true;
        skipBlanks();
        if (*gSourceCursor == ')')
            nextSourceChar();
        else
            reportNumberedError(kCloseParenText);
    }

    // A pending cofunction takes its instance count from the first "[n]".
    const bool countPending = instanceCountPending();
    int16_t counts[kMaxArrayDimensions] = {};
    int countsRead = 0;
    for (;;) {
        skipBlanks();
        if (*gSourceCursor != '[')
            break;
        const int16_t dimension = readDimension();
        if (countPending) {
            if (countsRead < kMaxArrayDimensions)
                counts[countsRead++] = dimension;
        } else {
            appendDimension(record, dimension);
        }
    }

    skipBlanks();
    if (*gSourceCursor == '(' && !opensNestedDeclarator(false)) {
        if (countPending) {
            int32_t count = countsRead ? counts[0] : kFewestInstances;
            if (count < kFewestInstances || count > kMostInstances) {
                reportWithNumber(kInstanceCountText, count);
                count = kFewestInstances;
            }
            setDeclaredInstanceCount(static_cast<uint16_t>(count));
        } else if (record.dimCount > 0) {
            reportNumberedError(kArrayOfFunctionsText);
        }
        nextSourceChar();
        addDeclaratorLevel(record, kDerivationFunction, false);
        skipBlanks();
        gEmptyParameterList = *gSourceCursor == ')';
        if (gEmptyParameterList)
            nextSourceChar();
        else if (nested && inner.levels > 0)
            refuseParameterTypes();
        else if (gNestedDepth > 0 && record.name[0] != 0)
            refuseReturnedFunctionPointer(record.name);
    } else {
        // Numbers read for a count that no function followed are dimensions.
        for (int i = 0; i < countsRead; ++i)
            appendDimension(record, counts[i]);
    }

    if (nested)
        combine(record, inner);
    passTodaysWords();
}

// The typedef symbol's levels and dimensions, below those of the declarator.
void typedefLevels(const symbol* typedefSymbol, uint32_t& modifier, int16_t* dims, int& count)
{
    count = 0;
    if (!typedefSymbol)
        return;
    modifier |= typedefSymbol->modifier;
    const uint16_t* known = typedefSymbol->dimensions();
    for (uint32_t m = typedefSymbol->modifier; (m & kDerivationKindMask) != 0; m >>= kDerivationLevelBits) {
        if ((m & kDerivationKindMask) == kDerivationArray && count < kUsableDimensions) {
            dims[count] = static_cast<int16_t>(known[count]);
            ++count;
        }
    }
}

// Reads the declarator below the typedef's levels into gDeclarator; the
// record is written only at the end, so that a type name read inside a
// dimension cannot disturb it.
int16_t readDeclarator(bool allowName)
{
    const uint32_t constBit = gDeclarator.modifier & kDerivationConstBit;
    uint32_t below = constBit;
    int16_t belowDims[kMaxArrayDimensions] = {};
    int belowCount = 0;
    typedefLevels(gDeclarator.typedefSymbol, below, belowDims, belowCount);

    Levels own;
    own.constFlag = constBit != 0;
    gReturnedFunctionPointer = false;
    parseDeclaratorLevels(own, allowName);

    const int shift = kDerivationLevelBits * own.levels;
    gDeclarator.modifier = own.modifier | (shift < 32 ? below << shift : 0);
    int count = 0;
    for (int i = 0; i < own.dimCount && count < kUsableDimensions; ++i)
        gDeclarator.dims[count++] = own.dims[i];
    for (int i = 0; i < belowCount && count < kUsableDimensions; ++i)
        gDeclarator.dims[count++] = belowDims[i];
    for (int i = count; i < kMaxArrayDimensions; ++i)
        gDeclarator.dims[i] = 0;
    gDeclarator.dimCount = static_cast<int16_t>(count);
    std::memcpy(gDeclarator.name, own.name, sizeof gDeclarator.name);
    gDeclarator.levelsRefused = own.tooMany;

    if (lowestLevel(gDeclarator.modifier) != kDerivationFunction)
        return kNoFunctionDeclarator;
    if (allowName && gDeclarator.name[0] == 0)
        return kNoFunctionDeclarator;
    if (constBit)
        reportConstFunction();
    gFunctionDeclaratorLine = currentSourceLine();
    // After "()" a word on a later line starts the next declaration (its
    // ';' is missing), not a parameter list.
    const bool emptyList = gEmptyParameterList;
    skipBlanks();
    if (!emptyList && (isIdentifierStart(*gSourceCursor) || std::strncmp(gSourceCursor, "...", 3) == 0))
        return kFunctionListFollows;
    return kFunctionEmptyList;
}

// Marks the declarator parser busy for the lifetime of the object.
class ActiveDeclarator {
public:
    explicit ActiveDeclarator(bool& flag) : flag_(flag) { flag_ = true; }
    ~ActiveDeclarator() { flag_ = false; }
    ActiveDeclarator(const ActiveDeclarator&) = delete;
    ActiveDeclarator& operator=(const ActiveDeclarator&) = delete;

private:
    bool& flag_;
};
bool gDeclaratorActive = false;

}  // namespace

bool takeReturnedFunctionPointer()
{
    const bool refused = gReturnedFunctionPointer;
    gReturnedFunctionPointer = false;
    return refused;
}

int derivationLevels(uint32_t modifier)
{
    int levels = 0;
    for (; (modifier & kDerivationKindMask) != 0; modifier >>= kDerivationLevelBits)
        ++levels;
    return levels;
}

int arrayLevels(uint32_t modifier)
{
    int arrays = 0;
    for (; (modifier & kDerivationKindMask) != 0; modifier >>= kDerivationLevelBits)
        arrays += (modifier & kDerivationKindMask) == kDerivationArray;
    return arrays;
}

uint16_t declaredInstanceCount()
{
    const uint16_t word = static_cast<uint16_t>(gDeclaredFunctionFlags[1] | gDeclaredFunctionFlags[2] << 8);
    return static_cast<uint16_t>((word & kFunctionInstanceMask) >> kInstanceShift);
}

void setDeclaredInstanceCount(uint16_t count)
{
    uint16_t word = static_cast<uint16_t>(gDeclaredFunctionFlags[1] | gDeclaredFunctionFlags[2] << 8);
    word = static_cast<uint16_t>((word & ~kFunctionInstanceMask) | ((count << kInstanceShift) & kFunctionInstanceMask));
    gDeclaredFunctionFlags[1] = static_cast<uint8_t>(word);
    gDeclaredFunctionFlags[2] = static_cast<uint8_t>(word >> 8);
}

int16_t declaratorSize(uint32_t modifier, int32_t type, const int16_t* dims, int dimCount,
                       int16_t* baseSize, bool report)
{
    int32_t count = 1;
    int next = 0;
    bool tooLarge = false;
    int32_t element = 0;
    for (uint32_t m = modifier;; m >>= kDerivationLevelBits) {
        const uint32_t kind = m & kDerivationKindMask;
        if (kind == kDerivationArray) {
            const int32_t dimension = next < dimCount ? dims[next] : 0;
            ++next;
            if (!tooLarge && count * dimension > kLargestObject)
                tooLarge = true;
            else if (!tooLarge)
                count *= dimension;
            continue;
        }
        element = kind == kDerivationEnd ? typeSize(type) : 2;
        break;
    }
    // The whole object must fit as well as its element count.
    if (!tooLarge && count * element > kLargestObject)
        tooLarge = true;
    if (tooLarge && report)
        reportWithNumber(kObjectTooLargeText, kLargestObject);
    if (baseSize)
        *baseSize = static_cast<int16_t>(element);
    return static_cast<int16_t>(tooLarge ? kLargestObject : count * element);
}

void computeDeclaratorSize(int16_t type)
{
    gDeclarator.size = declaratorSize(gDeclarator.modifier, type, gDeclarator.dims, gDeclarator.dimCount,
                                      &gDeclarator.baseSize, true);
}

int16_t parseDeclarator(int16_t type, bool reset)
{
    if (reset) {
        gDeclarator.modifier &= kDerivationConstBit;
        gDeclarator.name[0] = 0;
        gDeclarator.dimCount = 0;
    }
    if (gDeclaratorActive) {
        reportNumberedError(kTooManyLevelsText);
        gDeclarator.levelsRefused = true;
        gDeclarator.size = static_cast<int16_t>(gDeclarator.size * gDeclarator.baseSize);
        return kNoFunctionDeclarator;
    }
    ActiveDeclarator active(gDeclaratorActive);
    const int16_t kind = reset ? readDeclarator(true) : kNoFunctionDeclarator;
    gDeclarator.type = static_cast<uint16_t>(type);
    computeDeclaratorSize(type);
    return kind;
}

int16_t parseTypeName(int16_t type)
{
    gDeclarator.modifier &= kDerivationConstBit;
    gDeclarator.name[0] = 0;
    gDeclarator.dimCount = 0;
    const int16_t kind = readDeclarator(false);
    gDeclarator.type = static_cast<uint16_t>(type);
    computeDeclaratorSize(type);
    return kind;
}

int32_t asmDeclaratorSize(const symbol* entry)
{
    int16_t dims[kMaxArrayDimensions] = {};
    const int count = arrayLevels(entry->modifier);
    for (int i = 0; i < count && i < kMaxArrayDimensions; ++i)
        dims[i] = static_cast<int16_t>(entry->dimensions()[i]);
    return declaratorSize(entry->modifier, entry->typeCode, dims, count, nullptr, false);
}

// Reads on past the ")" that closes a list whose "(" was read already,
// nested parentheses and all.
void passToClosingParenthesis()
{
    int depth = 1;
    while (*gSourceCursor != 0 && depth > 0) {
        if (*gSourceCursor == '(')
            ++depth;
        else if (*gSourceCursor == ')')
            --depth;
        nextSourceChar();
    }
}
