// The sizeof operand parser: the grammar and checks of the expression
// compiler's levels, each level giving the type the expression compiler
// gives, with every step that would emit code, reserve storage or push an
// argument left out. Calls and built-in operands run their checks through
// the expression compiler with the code dropped.
#include "compcore/frontend/sizeof_parser.h"

#include "compcore/base/holding.h"
#include "compcore/base/addr24.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operator_checks.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/function_calls.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/nesting_limit.h"
#include "compcore/frontend/operand_checks.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/type_specifier.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/resource_strings.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Message numbers. Texts with places to fill in (444, 447, 2132) are loaded and formatted through
// reportErrorAtCursor; the others are said by number through reportNumberedError.
constexpr unsigned kInvalidOperandsText = 401;
constexpr unsigned kStructSizesDifferText = 439;
constexpr unsigned kNotModifiableText = 442;
constexpr unsigned kTooManyDimensionsText = 444;
constexpr unsigned kNotCallableText = 445;
constexpr unsigned kNotIndexableText = 447;
constexpr unsigned kUnknownMemberText = 449;
constexpr unsigned kNotPointerText = 459;
constexpr unsigned kCofunctionAssignedText = 2103;
constexpr unsigned kSingleInstanceIndexText = 2017;
constexpr unsigned kMissingInstanceIndexText = 2018;
constexpr unsigned kUnknownSizeText = 2132;
constexpr int kCastDimensionLimit = 7;
constexpr const char* kSizeofEmittedCode = "Internal Error: code emitted during sizeof.";
constexpr const char* kSizeofUnknown = "The size of this object cannot be determined.";

// The single dimension of a function designator seen as an array of one.
uint16_t gDesignatorDimension[1] = {1};

// Type names in casts and in sizeof write their result into the global gDeclarator. parseUnary
// holds one of these for its whole run, so a declaration being read around the expression finds
// its own record again on every way out. It cannot be copied, since a copy would restore the
// record a second time.
class SavedDeclarator {
public:
    SavedDeclarator() : saved_(gDeclarator) {}
    ~SavedDeclarator() { gDeclarator = saved_; }
    SavedDeclarator(const SavedDeclarator&) = delete;
    SavedDeclarator& operator=(const SavedDeclarator&) = delete;

private:
    DeclaratorRecord saved_;
};

// The levels call each other in a circle: each reads its operands through the next tighter level,
// and a bracket in parsePrimary or parseIndex starts again at the loosest through
// parseExpressionList.
void parseAssignment(object& op, int16_t mode);
void parseConditional(object& op);
void parseUnary(object& op);

bool isPlain(const object& op)
{
    // A modifier packs its levels four bits apart with the outermost lowest, so a pointer to a
    // function is kLevelPointer | kLevelFunction << 4. Shifting right by 4 takes the outer level
    // off, shifting left by 4 makes room for a new one.
    return firstLevel(op.modifier) == kLevelPlain;
}

bool isStructure(const object& op)
{
    return isPlain(op) && op.type >= kTypeFirstTag;
}

// On a mismatch nothing is taken here: the message is said and the caller goes on as if the
// character had stood there.
void expectChar(char c)
{
    skipBlanks();
    if (*gSourceCursor == c)
        takeSourceChar();
    else
        reportExpectedChar(c);
}

// A type conversion that only changes type and value in the record.
void convertWithoutCode(object& op, int32_t type, bool toPointer)
{
    // The operand poses as a constant during the call, which keeps convertOperand to the record.
    // The real location comes back on return, so later tests still see a run-time value as one.
    const Holding<uint8_t> location(op.location, kLocConstant);
    convertOperand(op, type, toPointer, 0);
}

// A value computed at run time: in the primary register, no longer a place.
void makeComputed(object& op)
{
    // Constants keep their location and value so that the levels above can go on folding them;
    // callers may therefore pass any operand.
    if (op.location == kLocConstant)
        return;
    op.location = kLocPrimary;
    op.isLvalue = 0;
    op.symbol = nullptr;
}

// The size of what the operand designates (0 for a function or a label).
int32_t sizeOfOperand(const object& op)
{
    const bool staticFunction = isStaticFunction(op) && firstLevel(op.modifier) != kLevelPointer;
    if (staticFunction || op.type == kTypeLabel)
        return 0;
    // elementSize measures what an address steps over, so a copy of the operand gets one more
    // pointer level on the outside: for an int the copy is a pointer to int, whose element is the
    // int itself.
    object pointed = op;
    pointed.modifier = op.modifier << 4 | kLevelPointer;
    return elementSize(pointed);
}

// --- Assignment and conditional levels.

void parseAssignmentRight(object& left, int16_t mode)
{
    checkAssignable(left);
    object right;
    // The right side is read with mode 1, which keeps a nested assignment off the constant
    // shortcut below: in "a = b = 5" the inner result is still described by b, not by the 5.
    parseAssignment(right, 1);
    reportTypeMismatch(classifyAssignmentTypes(static_cast<int16_t>(left.type), static_cast<int16_t>(right.type),
                                               left.modifier, right.modifier),
                       left, right);
    if (secondLevel(right.modifier) == kLevelFunction && (right.qualifierBits != 0 || right.cofunctionBit))
        reportNumberedError(kCofunctionAssignedText);
    // Structures need no conversion, so they leave early. This test compares sizes only, not tags.
    if (isStructure(left) && isStructure(right)) {
        if (getTagSize(static_cast<int16_t>(left.type)) != getTagSize(static_cast<int16_t>(right.type)))
            reportNumberedError(kStructSizesDifferText);
        left.location = kLocPrimary;
        return;
    }
    // An operand that stands in for something already refused carries errorStandIn, and draws no
    // second message here or in the other checks of this kind.
    if (!left.addressable && !left.errorStandIn)
        reportNumberedError(kNotModifiableText);
    const bool toPointer = !isPlain(left);
    const uint8_t place = left.location;
    // In mode 0 a constant stored to one of these locations becomes the result itself, with the
    // type and levels of the left side: "c = 5" goes on as the constant 5 of c's type. In mode 1,
    // used inside brackets, the left operand stays the result.
    if (mode == 0 && right.location == kLocConstant &&
        (place == 1 || place == 2 || place == 3 || place == 252 || place == kLocPrimary)) {
        convertWithoutCode(right, left.type, toPointer);
        right.type = left.type;
        right.modifier = left.modifier;
        left = right;
        return;
    }
    convertWithoutCode(right, left.type, toPointer);
    left.charInA = right.charInA;
}

void parseAssignment(object& op, int16_t mode)
{
    // Past the limit the operand becomes an int constant 0 and nothing more is read, which ends
    // the recursion while the callers still get a complete record. parseConditional and parseUnary
    // do the same.
    const NestingLevel level(NestingKind::Expression);
    if (level.tooDeep()) {
        buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
        return;
    }
    parseConditional(op);
    skipBlanks();
    char text[3] = {};
    if (readAssignmentOperator(text))
        parseAssignmentRight(op, mode);
}

void parseBinaryLevel(object& op, int depth);

void parseConditional(object& op)
{
    const NestingLevel level(NestingKind::Expression);
    if (level.tooDeep()) {
        buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
        return;
    }
    parseBinaryLevel(op, 0);
    skipBlanks();
    if (*gSourceCursor != '?')
        return;
    takeSourceChar();
    // Noted before the branches are read; the result can stay a constant only if the condition was
    // one too.
    const bool constantCondition = op.location == kLocConstant;
    object second;
    parseConditional(second);
    expectChar(':');
    object third;
    // The third operand is read by this same level, so "a ? b : c ? d : e" groups as "a ? b : (c ?
    // d : e)".
    parseConditional(third);
    // These two locals say whether a branch has a pointer, array or function level. The first
    // hides the function secondLevel for the rest of the body.
    const bool secondLevel = !isPlain(second);
    const bool thirdLevel = !isPlain(third);
    object result = second;
    // The result starts as the second operand and changes only where the third must win. A
    // constant 0 beside a pointer takes the pointer's type, so "x ? 0 : p" is typed as p; any
    // other mix of a level with a different type is refused.
    if (thirdLevel && (third.type != second.type || third.modifier != second.modifier)) {
        if (isZeroConstant(second)) {
            result.type = third.type;
            result.modifier = third.modifier;
            result.dimensions = third.dimensions;
        } else {
            reportNumberedError(kInvalidOperandsText);
        }
    } else if (secondLevel && !thirdLevel) {
        if (!isZeroConstant(third))
            reportNumberedError(kInvalidOperandsText);
    } else if (!secondLevel && !thirdLevel && third.type > second.type) {
        // Of two plain operands the larger type code wins. When the second already has the larger
        // one, the copy made above is right as it stands.
        result.type = third.type;
    }
    if (!(constantCondition && second.location == kLocConstant && third.location == kLocConstant)) {
        result.location = kLocPrimary;
        result.isLvalue = 0;
    }
    op = result;
}

// --- The binary levels.

struct LogicalLevel {
    const char* text;
    bool logical;
};
// The index in this table is the depth in parseBinaryLevel, so the order is the precedence,
// loosest first. "||" must stay at 0, where the logical branch recognises it.
constexpr LogicalLevel kLogicalLevels[] = {
    {"||", true}, {"&&", true}, {"|", false}, {"^", false}, {"&", false},
};
// Must be the last index of the table: one depth further the recursion passes to parseEquality.
constexpr int kLastLogicalDepth = 4;

bool takeOperator(const char* text)
{
    skipBlanks();
    if (*gSourceCursor != text[0])
        return false;
    // A one-character operator is no part of a doubled one ("|" of "||").
    if (text[1] == 0 && gSourceCursor[1] == text[0])
        return false;
    // In "a |= b" the '|' belongs to the assignment, which parseAssignment reads after all the
    // binary levels have returned, so the cursor stays before it.
    if (compoundAssignmentLength() != 0)
        return false;
    return matchToken(text) != 0;
}

void makeTruthConstant(object& op)
{
    // Asked through isConstantEqual rather than by testing op.value, because a float constant
    // keeps its bit pattern there.
    const int32_t truth = isConstantEqual(op, 0.0) ? 0 : 1;
    buildObject(op, kLocConstant, kTypeInt, 0, nullptr, truth, nullptr, 0, 0);
}

// An arithmetic result: constants fold as the expression compiler folds
// them; otherwise the larger type code wins, the left operand's levels stay.
void combineArithmetic(const char* text, object& left, object& right)
{
    // Folding needs two plain constants; a constant with a pointer or array level goes on to the
    // rules below.
    if (left.location == kLocConstant && right.location == kLocConstant && isPlain(left) && isPlain(right)) {
        applyBinaryOperator(text, left, right);
        return;
    }
    // Relies on the type codes rising with the rank of the type: a char with a long gives the
    // long.
    if (isPlain(left) && isPlain(right) && right.type > left.type)
        left.type = right.type;
    // One run-time operand is enough to make the result a run-time value. Two constants that were
    // not folded pass both tests, and left stays a constant.
    if (right.location != kLocConstant)
        makeComputed(left);
    else if (left.location != kLocConstant)
        makeComputed(left);
}

// A comparison or a logical operator gives an int.
void makeIntResult(object& left, const object& right, int32_t constantValue)
{
    // Callers work out constantValue in every case, even from operands whose value means nothing;
    // it is used only when both sides are constants.
    if (left.location == kLocConstant && right.location == kLocConstant) {
        buildObject(left, kLocConstant, kTypeInt, 0, nullptr, constantValue, nullptr, 0, 0);
        return;
    }
    buildObject(left, kLocPrimary, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
}

void parseEquality(object& op);

void parseBinaryLevel(object& op, int depth)
{
    if (depth > kLastLogicalDepth) {
        parseEquality(op);
        return;
    }
    const LogicalLevel& level = kLogicalLevels[depth];
    parseBinaryLevel(op, depth + 1);
    // Each turn takes one operator and folds the result into op, so operators of one level group
    // from the left.
    while (takeOperator(level.text)) {
        object right;
        parseBinaryLevel(right, depth + 1);
        checkNotVoid(op);
        checkNotVoid(right);
        if (!level.logical) {
            combineArithmetic(level.text, op, right);
            continue;
        }
        const bool isOr = depth == 0;
        if (op.location == kLocConstant)
            makeTruthConstant(op);
        if (right.location == kLocConstant)
            makeTruthConstant(right);
        // Both constants are 0 or 1 by now, so a plain comparison is enough. In "0 && x" the left
        // stays the constant 0 and in "1 || x" the constant 1, whatever x is; the right side has
        // still been read and checked. "1 && x" does not stop here and becomes a run-time int.
        if (op.location == kLocConstant && op.value == (isOr ? 1 : 0))
            continue;  // the left operand decides
        const int32_t value = isOr ? (op.value || right.value) : (op.value && right.value);
        makeIntResult(op, right, value);
    }
}

// The comparison operators of a level, longest first.
bool takeComparison(const char* const* texts, int count, const char*& taken)
{
    skipBlanks();
    for (int i = 0; i < count; ++i) {
        const char* text = texts[i];
        if (gSourceCursor[0] != text[0] || (text[1] && gSourceCursor[1] != text[1]))
            continue;
        // "<" and ">" are no part of a shift.
        if (!text[1] && gSourceCursor[1] == text[0])
            return false;
        if (compoundAssignmentLength() != 0)
            return false;
        if (matchToken(text)) {
            taken = text;
            return true;
        }
    }
    return false;
}

// Anything that is not one of the five texts tested counts as ">"; the callers pass only the six
// operators of their two tables.
int32_t compareConstants(const char* text, int32_t a, int32_t b)
{
    const std::string op(text);
    if (op == "==")
        return a == b;
    if (op == "!=")
        return a != b;
    if (op == "<=")
        return a <= b;
    if (op == ">=")
        return a >= b;
    if (op == "<")
        return a < b;
    return a > b;
}

void parseShift(object& op);

void parseRelational(object& op)
{
    // With "<" before "<=", the text "a <= b" would match at its first character and leave the '='
    // to be read as an operand.
    static const char* const kTexts[] = {"<=", ">=", "<", ">"};
    parseShift(op);
    const char* text = nullptr;
    while (takeComparison(kTexts, 4, text)) {
        object right;
        parseShift(right);
        makeIntResult(op, right, compareConstants(text, op.value, right.value));
    }
}

void parseEquality(object& op)
{
    static const char* const kTexts[] = {"==", "!="};
    parseRelational(op);
    const char* text = nullptr;
    while (takeComparison(kTexts, 2, text)) {
        object right;
        parseRelational(right);
        makeIntResult(op, right, compareConstants(text, op.value, right.value));
    }
}

using Level = void (*)(object&);

// The operator at the cursor among the texts, consumed; null when none.
const char* takeArithmetic(std::initializer_list<const char*> texts)
{
    skipBlanks();
    // "a *= 2" or "a <<= 1" is left whole for parseAssignment.
    if (compoundAssignmentLength() != 0)
        return nullptr;
    for (const char* text : texts) {
        const size_t length = std::strlen(text);
        if (std::strncmp(gSourceCursor, text, length) != 0)
            continue;
        // "+" of "++" and "-" of "--" or "->" belong to other operators.
        const char after = gSourceCursor[length];
        const bool additive = text[0] == '+' || text[0] == '-';
        if (additive && (after == text[0] || (text[0] == '-' && after == '>')))
            return nullptr;
        if (matchToken(text))
            return text;
    }
    return nullptr;
}

void parseRightOperand(const char* text, Level next, object& op)
{
    object right;
    next(right);
    combineArithmetic(text, op, right);
}

void parseMultiplicative(object& op)
{
    parseUnary(op);
    // Grouping from the left matters for constants: in "40 / 4 / 2" op holds 10 after the first
    // turn and 5 after the second.
    while (const char* text = takeArithmetic({"*", "/", "%"}))
        parseRightOperand(text, parseUnary, op);
}

bool isAddress(const object& op)
{
    const uint32_t level = firstLevel(op.modifier);
    return level == kLevelArray || level == kLevelPointer;
}

// An array in a sum or a difference stands for a pointer to its first
// element (its own dimension is gone), and two addresses less each other
// give an int: sizeof (a + 1) is the size of a pointer, not of the array.
void combineAdditive(const char* text, object& left, object& right)
{
    // Must come before the swap below, which would otherwise lose the left address.
    if (isAddress(left) && isAddress(right)) {
        buildObject(left, kLocPrimary, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
        return;
    }
    // "1 + p" is treated as "p + 1": the address side carries the type of the result.
    if (isAddress(right))
        left = right;
    if (!isAddress(left)) {
        combineArithmetic(text, left, right);
        return;
    }
    if (firstLevel(left.modifier) == kLevelArray) {
        // The level code sits in the two lowest bits, so the levels further in are kept. Stepping
        // dimensions on matches the lost level: for int a[3][4], "a + 1" points to rows, and a '*'
        // on it finds the 4 as the next dimension.
        left.modifier = (left.modifier & ~3u) | kLevelPointer;
        if (left.dimensions)
            ++left.dimensions;
    }
    makeComputed(left);
}

void parseAdditive(object& op)
{
    parseMultiplicative(op);
    while (const char* text = takeArithmetic({"+", "-"})) {
        object right;
        parseMultiplicative(right);
        combineAdditive(text, op, right);
    }
}

void parseShift(object& op)
{
    parseAdditive(op);
    while (const char* text = takeArithmetic({"<<", ">>"}))
        parseRightOperand(text, parseAdditive, op);
}

// --- Unary level.

void applyIndirection(object& op)
{
    const uint32_t level = firstLevel(op.modifier);
    if (level != kLevelArray && level != kLevelPointer) {
        if (!op.errorStandIn)
            reportNumberedError(kNotPointerText);
        return;
    }
    // Only an array level owns an entry in dimensions, so a pointer level leaves the list where it
    // is. For int m[2][3], m[1] steps on to the 3 and is still an array; m[1][2] takes off the
    // last level and is an int.
    if (level == kLevelArray && op.dimensions)
        ++op.dimensions;
    // What a pointer leads to is known only at run time, while an array element stays in the
    // location of its array.
    if (level == kLevelPointer)
        op.location = kLocPrimary;
    op.modifier >>= 4;
    // An element that is itself an array is no value to load or store; any other is.
    op.isLvalue = firstLevel(op.modifier) != kLevelArray;
}

void checkIncrement(object& op)
{
    if (!op.addressable && !op.errorStandIn)
        reportNumberedError(kNotModifiableText);
    checkAssignable(op);
    if (op.location == kLocStack)
        op.location = kLocPrimary;
    makeComputed(op);
}

void parsePostfixOperators(object& op);

void postfixIncrement(object& op)
{
    if (!readIncDecOperator())
        return;
    checkIncrement(op);
    // Once the refusal is said, the operators that follow are still read to bring the cursor past
    // them, with diagnostics off so that one mistake gives one message.
    if (refusedAfterPostfixIncrement()) {
        const Holding<uint8_t> quiet(gDiagnosticsEnabled, 0);
        parsePostfixOperators(op);
    }
}

// The operand of sizeof described without code and replaced by its size:
// "(" type name ")", "(" expression ")", or a unary expression, which C
// does not evaluate either.
void parseSizeof(object& op)
{
    skipBlanks();
    // The code position is noted here and compared after the operand. Any difference in offset or
    // page means that some step below emitted code, which is reported as an internal error.
    const ADDR24 before = gCurrentCodeCache->current();
    int32_t size = 0;
    bool sized = false;
    if (*gSourceCursor == '(') {
        takeSourceChar();
        // An answer of 0 means that no type stands after the bracket, and its contents are then
        // read as an expression.
        const int16_t type = readTypeNameStart();
        if (type != 0) {
            parseTypeName(type);
            // Taken at once, because the parseUnary around this call puts the old gDeclarator back
            // when it returns.
            size = gDeclarator.size;
            sized = true;
        } else {
            parseExpressionList(op, 0);
        }
        expectChar(')');
    } else {
        parseUnary(op);
    }
    const ADDR24 now = gCurrentCodeCache->current();
    if (now.offset != before.offset || now.page != before.page)
        reportErrorAtCursor("%s", kSizeofEmittedCode);
    if (!sized) {
        checkNotVoid(op);
        size = sizeOfOperand(op);
        // A size of 0 means the operand has none that can be told, as for a function or a label.
        // void is left out because checkNotVoid has already dealt with it.
        if (size == 0 && op.type != kTypeVoid) {
            const char* name = operandSymbolName(op);
            if (name && *name)
                reportErrorAtCursor(loadResourceString(kUnknownSizeText), name);
            else
                reportErrorAtCursor("%s", kSizeofUnknown);
        }
    }
    // Whatever op described is replaced, after a message too, so callers always get an unsigned
    // constant. "sizeof sizeof x" thus measures an unsigned, not x.
    buildObject(op, kLocConstant, kTypeUnsigned, 0, nullptr, size, nullptr, 0, 0);
}

void parseArithmeticUnary(object& op)
{
    const char operation = takeSourceChar();
    parseUnary(op);
    checkNotVoid(op);
    if (op.location == kLocConstant) {
        switch (operation) {
        case '!':
            buildObject(op, kLocConstant, kTypeInt, 0, nullptr, isConstantEqual(op, 0.0) ? 1 : 0, nullptr, 0, 0);
            break;
        case '-':
            // A float constant is held as its bit pattern, so negating it flips the sign bit: 1.0
            // is 0x3F800000 and becomes 0xBF800000.
            if (op.type == kTypeFloat && isPlain(op))
                op.value = static_cast<int32_t>(static_cast<uint32_t>(op.value) ^ 0x80000000u);
            else
                op.value = static_cast<int32_t>(0u - static_cast<uint32_t>(op.value));
            break;
        case '~':
            op.value = ~op.value;
            break;
        default:
            break;
        }
        return;
    }
    // At run time '-', '+' and '~' keep the operand's type, so "-c" has the size of c; only '!'
    // turns the result into an int.
    makeComputed(op);
    if (operation == '!') {
        op.type = kTypeInt;
        op.modifier = 0;
    }
}

void parseAddress(object& op)
{
    takeSourceChar();
    parseUnary(op);
    checkNotVoid(op);
    const uint32_t level = firstLevel(op.modifier);
    // Structures, arrays and functions have an address without having to pass as the target of an
    // assignment, so they skip that check.
    if (!isStructure(op) && level != kLevelArray && level != kLevelFunction)
        checkAssignable(op);
    // True for an object with a fixed place of its own: it has a symbol, is not a string literal,
    // and lies neither on the frame or stack nor behind a computed address.
    const bool staticObject = op.symbol && op.symbol != &gLiteralLabelSymbol && op.location != kLocFrame &&
                              op.location != kLocStack && op.location != kLocPrimary;
    if (staticObject) {
        // A function designator already comes as an array of one function. Its array level is
        // replaced by a pointer level, so that "&f" is a pointer to f with no extra level; other
        // objects get a new array level of one element.
        if (op.modifier == (kLevelArray | kLevelFunction << 4))
            op.modifier = op.modifier >> 4 << 4 | kLevelPointer;
        else
            op.modifier = op.modifier << 4 | kLevelArray;
        op.dimensions = gDesignatorDimension;
        op.addressTaken = 1;
    } else {
        // The address of anything else is a computed value, an ordinary pointer in the primary
        // register.
        op.modifier = op.modifier << 4 | kLevelPointer;
        op.location = kLocPrimary;
    }
    op.isLvalue = 0;
}

void parseCast(object& op, int16_t type)
{
    parseTypeName(type);
    expectChar(')');
    if (gDeclarator.dimCount > 1)
        reportErrorAtCursor(loadResourceString(kTooManyDimensionsText), kCastDimensionLimit);
    uint32_t cast = gDeclarator.modifier;
    // A cast to an array type counts as one to a pointer; only the two bits of the outer level
    // change.
    if (firstLevel(cast) == kLevelArray)
        cast = (cast & ~3u) | kLevelPointer;
    parseUnary(op);
    checkNotVoid(op);
    const bool hasLevel = firstLevel(cast) != kLevelPlain;
    convertWithoutCode(op, type, hasLevel);
    op.type = type;
    if (type == kTypeVoid && !hasLevel) {
        op.modifier = 0;
        return;
    }
    // An array operand keeps its array level, and its dimensions with it, while type and inner
    // levels come from the cast: with int a[4], "(char*)a" is described as an array of char.
    if (firstLevel(cast) == kLevelPointer && firstLevel(op.modifier) == kLevelArray) {
        op.modifier = (cast & ~3u) | kLevelArray;
        return;
    }
    op.modifier = cast;
}

void parsePostfix(object& op, int flag);

void parseUnary(object& op)
{
    const NestingLevel level(NestingKind::Expression);
    if (level.tooDeep()) {
        buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
        return;
    }
    SavedDeclarator saved;
    skipBlanks();
    if (matchToken("waitfordone") || matchToken("waitforfirstdone"))
        return;
    if (matchToken("sizeof")) {
        parseSizeof(op);
        return;
    }
    // The prefix forms take a whole unary expression as their operand, so "++*p" applies to what p
    // points to.
    if (readIncDecOperator()) {
        parseUnary(op);
        checkIncrement(op);
        return;
    }
    switch (*gSourceCursor) {
    case '*':
        takeSourceChar();
        parseUnary(op);
        checkNotVoid(op);
        applyIndirection(op);
        // Whatever a pointer leads to is a place, so "*p = 1" and "(*p)++" pass the check for a
        // modifiable operand.
        op.addressable = 1;
        return;
    case '!':
    case '+':
    case '-':
    case '~':
        parseArithmeticUnary(op);
        return;
    case '&':
        parseAddress(op);
        return;
    case '(': {
        takeSourceChar();
        const int16_t type = readTypeNameStart();
        if (type != 0) {
            parseCast(op, type);
            return;
        }
        // The '(' had to be taken to look for a type name. The flag 1 tells parsePrimary so, and
        // it does not expect the bracket again.
        parsePostfix(op, 1);
        postfixIncrement(op);
        return;
    }
    default:
        parsePostfix(op, 0);
        postfixIncrement(op);
        return;
    }
}

// --- Postfix and primary levels.

// The member after "." or "->"; null after 449 with the word skipped.
symbol* readMember(const object& op)
{
    char name[kIdentifierBufferSize];
    symbol* member = readIdentifier(name, 1) ? findMember(op.type, name) : nullptr;
    if (!member) {
        reportNumberedError(kUnknownMemberText);
        skipWordOrRun();
    }
    return member;
}

// Gives op the member's type and levels but leaves location and value alone; the callers set
// those, since they differ for '.', '->' and a structure that is only a value.
void takeMember(object& op, const symbol* member)
{
    op.type = member->typeCode;
    op.modifier = member->modifier;
    op.dimensions = const_cast<symbol*>(member)->dimensions();
    op.memoryClass = (member->flags >> kSymbolMemoryClassShift) & 3;
    op.isLvalue = 1;
    op.assignable = 1;
}

void parseDotMember(object& op)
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
    // In a structure with a known place the member's offset is added to op.value, so in "s.a.b"
    // both offsets add up. Behind a computed address the value is left as it is.
    if (op.isLvalue) {
        if (op.location != kLocPrimary)
            op.value += member->value;
        takeMember(op, member);
        return;
    }
    // Here the structure is a value, such as a function result. A scratch record is enough to ask
    // whether the member is itself a structure, which cannot be taken from it.
    object value;
    value.type = member->typeCode;
    value.modifier = member->modifier;
    if (isStructure(value)) {
        reportNumberedError(kUnknownMemberText);
        return;
    }
    takeMember(op, member);
    op.location = kLocPrimary;
    op.isLvalue = 0;
}

void parseArrowMember(object& op)
{
    const uint32_t level = firstLevel(op.modifier);
    // An array is accepted as well as a pointer: "a->x" means the member x of its first element.
    if (level != kLevelPointer && level != kLevelArray) {
        if (!op.errorStandIn)
            reportNumberedError(kUnknownMemberText);
        skipWordOrRun();
        return;
    }
    symbol* member = readMember(op);
    if (!member)
        return;
    op.location = kLocPrimary;
    takeMember(op, member);
    op.addressable = 1;
}

void parseIndex(object& op)
{
    const uint32_t level = firstLevel(op.modifier);
    object index;
    if (level != kLevelArray && level != kLevelPointer) {
        const char* name = operandSymbolName(op);
        if (!op.errorStandIn)
            reportErrorAtCursor(loadResourceString(kNotIndexableText), name && *name ? name : "unknown",
                                typeNameOf(op));
        // The index is read even after the refusal, so that the cursor ends behind the ']' and
        // reading goes on from there.
        parseExpressionList(index, 0);
        expectChar(']');
        return;
    }
    parseExpressionList(index, 0);
    if (level == kLevelArray && op.dimensions && op.dimensions[0] != 0 && index.location == kLocConstant)
        convertWithoutCode(index, kTypeInt, false);
    // With an index known only at run time the element's address must be computed; a constant
    // index leaves an array element in the array's own location.
    if (index.location != kLocConstant)
        op.location = kLocPrimary;
    applyIndirection(op);
    expectChar(']');
}

// A call: the callee's checks and its argument checks, the code dropped.
void parseCall(object& op)
{
    // A pointer to a function may be called without '*': "fp(1)" is treated as "(*fp)(1)".
    if (firstLevel(op.modifier) == kLevelPointer && secondLevel(op.modifier) == kLevelFunction)
        applyIndirection(op);
    if (firstLevel(op.modifier) != kLevelFunction) {
        if (!op.errorStandIn)
            reportNumberedError(kNotCallableText);
    } else {
        // The call works on a copy, because op's levels are still needed afterwards: taking the
        // function level off them gives the result type.
        object callee = op;
        // A store's destination address waiting to be pushed belongs to the
        // code around the sizeof: the dropped call must not push it.
        const Holding<PendingPush> pending(gPendingPush, PendingPush{});
        compileDroppedCode([&] { compileFunctionCall(callee); });
    }
    // The result is a value: it no longer stands for the function.
    op.modifier >>= 4;
    // Tested after the function level is gone, so it asks about the result: a structure is
    // returned on the stack, anything else in the primary register.
    op.location = isStructure(op) ? kLocStack : kLocPrimary;
    op.symbol = nullptr;
    op.isLvalue = 0;
}

void parseCofunctionIndex(object& op)
{
    // Here qualifierBits counts the instances of the cofunction. With one instance an index is
    // refused, with several it is required; a refused index is read all the same.
    const unsigned instances = op.qualifierBits;
    if (*gSourceCursor != '[') {
        if (instances != 1)
            reportNumberedError(kMissingInstanceIndexText);
        return;
    }
    takeSourceChar();
    if (instances == 1)
        reportNumberedError(kSingleInstanceIndexText);
    object index;
    parseExpressionList(index, 0);
    convertWithoutCode(index, kTypeInt, false);
    expectChar(']');
}

void parsePrimary(object& op, int flag)
{
    skipBlanks();
    if (flag == 1 || *gSourceCursor == '(') {
        if (flag == 0)
            takeSourceChar();
        // Mode 1 keeps an assignment in brackets described by its left side: "(c = 5)" is still c,
        // not the constant.
        parseExpressionList(op, 1);
        expectChar(')');
        return;
    }
    // Names, literals and built-in names are read as the expression compiler
    // reads them (they emit nothing); frame variables stay accepted here even
    // in a chain statement. A string literal only gives its size: it takes
    // no label, so its text never reaches the image.
    const Holding<int16_t> chain(gInChainStatement, 0);
    const Holding<uint8_t> noLabel(gLiteralWithoutLabel, 1);
    compilePrimary(op, 0);
}

void parsePostfix(object& op, int flag)
{
    parsePrimary(op, flag);
    parsePostfixOperators(op);
}

void parsePostfixOperators(object& op)
{
    // Reading the index leaves op's function level and instance count as they were, so without
    // this flag the loop would come back to the index on every turn.
    bool cofunctionIndexRead = false;
    for (;;) {
        skipBlanks();
        const uint32_t level = firstLevel(op.modifier);
        // Tested before the other operators, since the built-in takes its own arguments. The loop
        // goes on only once compileBuiltinOperand has cleared builtinCode.
        if (op.builtinCode != kBuiltinNone) {
            // Built-in operands read their argument lists with their checks.
            compileDroppedCode([&] { compileBuiltinOperand(op); });
            continue;
        }
        if (level == kLevelFunction && op.qualifierBits != 0 && !cofunctionIndexRead) {
            cofunctionIndexRead = true;
            parseCofunctionIndex(op);
            continue;
        }
        const char c = *gSourceCursor;
        // Comes before the test for a function level, so that a function name followed by '(' is a
        // call. Without the bracket the name is only a designator, and no further operator is read
        // after it.
        if (c == '(') {
            takeSourceChar();
            parseCall(op);
        } else if (level == kLevelFunction) {
            compileFunctionDesignator(op);
            return;
        } else if (c == '[') {
            takeSourceChar();
            parseIndex(op);
        } else if (c == '.') {
            takeSourceChar();
            parseDotMember(op);
        } else if (c == '-' && gSourceCursor[1] == '>') {
            takeSourceChar();
            takeSourceChar();
            parseArrowMember(op);
        } else {
            return;
        }
    }
}

}  // namespace

// Expects the cursor past the word "sizeof", as parseUnary leaves it after matching that word.
void parseSizeofOperand(object& op)
{
    parseSizeof(op);
}

void parseExpressionList(object& op, int16_t mode)
{
    forgetBooleanResult();
    // Each expression is read into the same op, so the last one stands: "sizeof (a, b)" is the
    // size of b. The character that ends the list is left for the caller, which expects its own
    // ')' or ']'.
    for (;;) {
        parseAssignment(op, mode);
        skipBlanks();
        if (*gSourceCursor != ',')
            return;
        takeSourceChar();
    }
}
