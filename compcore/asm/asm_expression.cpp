/*
 * Evaluates the assembler's operand expressions to 24-bit values, reading tokens from gAsmLexer
 * onto a value stack and an operator stack. The first token must already be read when an
 * evaluation starts; on success the lexer stands on the first token that is not part of the
 * expression. evaluateFor runs one Evaluator, records a reference if a label was undefined,
 * resolves root stubs where the fixup flags ask for it, and sets the two flags behind the query
 * functions at the end. The operators base_addr and logical_addr enter evaluateFor again with
 * flags of their own.
 */
#include "compcore/asm/asm_expression.h"

#include "compcore/asm/asm_frontend.h"
#include "compcore/asm/asm_lexer.h"
#include "compcore/asm/asm_names.h"
#include "compcore/base/addr_directory.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/tables/tag_tables.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kValueMask = 0xFFFFFF;
// Must be larger than the highest operator precedence: the weakest operator inside one parenthesis
// then has 1 + 5 = 6 and still binds tighter than a unary operator outside it, at 4.
constexpr int kParenthesisWeight = 5;

constexpr unsigned kDivisionByZero = 400;
constexpr unsigned kExpressionSyntax = 452;
constexpr unsigned kUnbalanced = 758;
constexpr unsigned kUnterminatedConstant = 763;
constexpr unsigned kTwoUndefinedLabels = 777;
constexpr unsigned kSingleShiftCharacter = 2023;
constexpr unsigned kUnknownAtName = 768;
constexpr unsigned kLengthWithoutSymbol = 2167;
constexpr unsigned kEmptyCharacterConstant = 2168;
constexpr unsigned kNoSuchMember = 775;
constexpr unsigned kBracketExpected = 776;

// Fixup flags whose value stands for a function: a root stub is read as the
// xmem entry it leads to.
constexpr uint16_t kStubResolvingFlags = 0x8 | 0x80 | 0x2000 | 0x4000;
// base_addr asks for the page of its operand: one byte, page + low byte.
constexpr uint16_t kPageByteFlags = 0x2020;
constexpr uint16_t kPageByteFlag = 0x2000;
constexpr uint16_t kLogicalAddressFlag = 0x8;

// What an expression is evaluated for: where an undefined label's patch goes
// and how it is made.
struct Target {
    uint32_t patchAddress;
    uint16_t fixupFlags;
    uint8_t extraByte;
    bool longCall;
    uint8_t page;
};

uint32_t evaluateFor(const Target& target);

// Both strings must end together, so "SPX" does not match "SP". The casts are needed because
// toupper is undefined for negative char values.
bool equalsIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

enum class Op : uint8_t { kNegate, kComplement, kMul, kDiv, kRem, kAnd, kAdd, kSub, kXor, kOr, kShl, kShr };

struct BinaryOperator {
    char character;
    Op op;
    int precedence;
};
// The levels differ from C: '&' ranks with '*', and '^' and '|' rank with '+'. So 4 + 1 & 1 is 4 +
// (1 & 1) = 5 here, where C gives 1.
constexpr BinaryOperator kBinaryOperators[] = {
    {'*', Op::kMul, 3}, {'/', Op::kDiv, 3}, {'%', Op::kRem, 3}, {'&', Op::kAnd, 3},
    {'+', Op::kAdd, 2}, {'-', Op::kSub, 2}, {'^', Op::kXor, 2}, {'|', Op::kOr, 2},
};
// Shifts bind weakest of all, so 1 | 1 << 2 is (1 | 1) << 2 = 4.
constexpr int kShiftPrecedence = 1;
constexpr int kUnaryPrecedence = 4;

struct PendingOperator {
    Op op;
    int precedence;   // with the parenthesis weight of its depth
    // Kept because an operator is applied later than it is read; a division by zero is then
    // reported at its own operator and not where the lexer has got to.
    int column;
};

// Serves one expression and is then dropped, since nothing resets the stacks. The read functions
// push a single value for the operand they read, or report an error and return false.
class Evaluator {
public:
    explicit Evaluator(const Target& target) : target_(target) {}
    // False after a reported error; the expression is then 0.
    bool run();
    uint32_t value() const { return value_; }
    const std::string& undefinedLabel() const { return undefined_; }
    bool hasUndefinedLabel() const { return undefinedCount_ > 0; }
    bool sawAddress() const { return addressSeen_; }

private:
    bool readOperand();
    bool readCharacterConstant();
    bool readName();
    bool readAtName();
    bool readSelector();
    void applyTop();
    void reduceDownTo(int precedence);
    // The cut to 24 bits makes arithmetic unsigned: -4 is held as 0xFFFFFC, and -4 / 2 gives
    // 0x7FFFFE.
    void push(uint32_t value) { values_.push_back(value & kValueMask); }

    Target target_;
    std::vector<uint32_t> values_;
    std::vector<PendingOperator> operators_;
    // Equals depth_ * kParenthesisWeight, so the two must change together.
    int base_ = 0;
    int depth_ = 0;
    int undefinedCount_ = 0;
    bool addressSeen_ = false;
    std::string undefined_;
    uint32_t value_ = 0;
};

// Needs the operator's operands on the value stack already; run() ensures this by reducing only
// after an operand has been read. A unary operator rewrites the top value in place.
void Evaluator::applyTop()
{
    const PendingOperator top = operators_.back();
    operators_.pop_back();
    if (top.op == Op::kNegate || top.op == Op::kComplement) {
        const uint32_t v = values_.back();
        values_.back() = (top.op == Op::kNegate ? 0u - v : ~v) & kValueMask;
        return;
    }
    // The right operand was pushed last and so comes off first; the order matters for '-', '/',
    // '%' and the shifts.
    const uint32_t right = values_.back();
    values_.pop_back();
    const uint32_t left = values_.back();
    values_.pop_back();
    uint32_t result = 0;
    switch (top.op) {
    case Op::kMul: result = left * right; break;
    case Op::kDiv:
    case Op::kRem:
        // Both operands are taken off and the result is 0, so the rest of
        // the expression stays in step.
        if (right == 0)
            reportAsmErrorAt(kDivisionByZero, top.column);
        else
            result = top.op == Op::kDiv ? left / right : left % right;
        break;
    case Op::kAnd: result = left & right; break;
    case Op::kAdd: result = left + right; break;
    case Op::kSub: result = left - right; break;
    case Op::kXor: result = left ^ right; break;
    case Op::kOr: result = left | right; break;
    // Shifting a 32-bit value by 32 or more is undefined in C++, so only the low five bits of the
    // count are used: a count of 33 shifts by 1.
    case Op::kShl: result = left << (right & 31); break;
    case Op::kShr: result = left >> (right & 31); break;
    default: break;
    }
    push(result);
}

// For 10 - 4 - 3 the second '-' finds the first at the same precedence and applies it, leaving 6,
// from which 3 is then taken. For 2 + 3 * 4 the '*' finds a weaker '+' and leaves it waiting.
void Evaluator::reduceDownTo(int precedence)
{
    while (!operators_.empty() && operators_.back().precedence >= precedence)
        applyTop();
}

// Works on the raw text behind the opening quote, not on tokens. The first character ends up in
// the high byte: 'AB' is 0x41 * 256 + 0x42 = 0x4142.
bool Evaluator::readCharacterConstant()
{
    AsmLexerState& lx = gAsmLexer;
    const char* p = lx.cursor;
    uint32_t value = 0;
    int characters = 0;
    while (*p != '\'' && *p != '\0' && characters < 2) {
        int code = static_cast<unsigned char>(*p++);
        if (code == '\\')
            code = readAsmCharacterEscape(p) & 0xFF;
        value = value * 256 + static_cast<uint32_t>(code);
        ++characters;
    }
    // A third character also ends up here, because the loop stops after two and then finds no
    // quote.
    if (*p != '\'') {
        lx.cursor = p;
        reportAsmError(kUnterminatedConstant);
        return false;
    }
    if (characters == 0) {
        lx.cursor = p + 1;
        reportAsmError(kEmptyCharacterConstant);
        return false;
    }
    lx.cursor = p + 1;
    push(value);
    return true;
}

bool Evaluator::readName()
{
    // While a block is only measured, names are not looked up: their values
    // cannot change the size of the code.
    if (gMeasureOnly) {
        // Marks the expression as not numeric although the name is unknown here. No undefined
        // label is counted either, so no reference is recorded for it while measuring.
        addressSeen_ = true;
        push(0);
        return true;
    }
    const AsmNameValue name = resolveAsmName(gAsmLexer.text);
    if (name.address)
        addressSeen_ = true;
    if (!name.defined) {
        // Counts uses, not different names, so one undefined label used twice is refused as well.
        // A reference holds a single label and one added value, which cannot describe two.
        if (++undefinedCount_ == 2) {
            reportAsmError(kTwoUndefinedLabels);
            return false;
        }
        undefined_ = gAsmLexer.text;
    }
    push(name.value);
    return true;
}

bool Evaluator::readAtName()
{
    const std::string name = gAsmLexer.text.substr(1);
    uint32_t value = 0;
    if (equalsIgnoringCase(name, "SP")) {
        value = static_cast<uint32_t>(asmStackOffset());
    } else if (equalsIgnoringCase(name, "PC")) {
        // @PC makes the expression an address; @SP, @RETVAL and @LENGTH do not, so an expression
        // of these and numbers still counts as numeric.
        addressSeen_ = true;
        value = gCurrentCodeCache ? addr24Value(gCurrentCodeCache->current()) : 0;
    } else if (equalsIgnoringCase(name, "RETVAL")) {
        value = static_cast<uint32_t>(asmReturnValueOffset());
    } else if (equalsIgnoringCase(name, "LENGTH")) {
        // A current struct type takes priority over the last symbol, whose declared size is used
        // only when there is no such type.
        if (gAsmStructType >= kFirstTagCode) {
            value = static_cast<uint16_t>(getTagSize(static_cast<int16_t>(gAsmStructType)));
        } else if (gAsmLastSymbol) {
            value = static_cast<uint32_t>(asmDeclaratorSize(gAsmLastSymbol));
        } else {
            // Said once; the expression reads on with 0 so that the rest of
            // the line gives no second message.
            reportAsmError(kLengthWithoutSymbol);
        }
    } else {
        reportAsmError(kUnknownAtName);
        return false;
    }
    push(value);
    return true;
}

// '[' name ']' makes the name's struct type current; the operand that
// follows (a member name) is read under it. Alone, it stands for the name.
// Reads on past what it took, like readOperand.
bool Evaluator::readSelector()
{
    nextAsmToken();
    if (gAsmLexer.kind != kAsmIdentifier) {
        reportAsmError(kNoSuchMember);
        return false;
    }
    uint32_t value = 0;
    if (!gMeasureOnly) {
        const AsmNameValue name = resolveAsmName(gAsmLexer.text);
        if (name.address)
            addressSeen_ = true;
        if (!name.defined) {
            reportAsmError(kNoSuchMember);
            return false;
        }
        value = name.value;
    }
    nextAsmToken();
    if (gAsmLexer.kind != ']') {
        reportAsmError(kBracketExpected);
        return false;
    }
    // Looks ahead in the raw text before the next token is read. '+' and '-' are not taken as the
    // start of a member, so [name]-1 is the name's value minus 1.
    const char* after = gAsmLexer.cursor;
    while (*after == ' ' || *after == '\t')
        ++after;
    const bool operandFollows = *after == '_' || *after == '@' || *after == '(' || *after == '[' ||
                                std::isalnum(static_cast<unsigned char>(*after)) || *after == '\'';
    nextAsmToken();
    if (!operandFollows) {
        push(value);
        return true;
    }
    // The selector's own value is dropped here: with an operand behind it, the name has served to
    // set the struct type and the operand alone gives the value.
    return readOperand();
}

// Reads one operand with its unary operators and open parentheses; false on
// a syntax error or at a token that cannot start an operand.
bool Evaluator::readOperand()
{
    for (;;) {
        const int16_t kind = gAsmLexer.kind;
        if (kind == '(') {
            ++depth_;
            base_ += kParenthesisWeight;
        } else if (kind == '-' || kind == '~') {
            // Stacked without reducing, so a chain of unary operators applies from the right: in
            // -~5 the complement gives 0xFFFFFA first, and its negation is 6.
            operators_.push_back({kind == '-' ? Op::kNegate : Op::kComplement, base_ + kUnaryPrecedence,
                                  gAsmLexer.column});
        } else if (kind != '+') {
            break;
        }
        nextAsmToken();
    }
    switch (gAsmLexer.kind) {
    case kAsmNumber:
        push(static_cast<uint32_t>(gAsmLexer.value));
        break;
    case '\'':
        if (!readCharacterConstant())
            return false;
        break;
    case kAsmIdentifier: {
        const std::string& text = gAsmLexer.text;
        if (text == "base_addr" || text == "logical_addr") {
            // The operand is a whole expression of its own, evaluated for
            // the page byte or for a logical address.
            Target inner = target_;
            // The two page-byte flags are cleared before the one is added, so adding cannot carry
            // into another bit: 0x0030 becomes 0x0010 + 0x2000 = 0x2010.
            inner.fixupFlags = text == "base_addr"
                                   ? static_cast<uint16_t>((target_.fixupFlags & ~kPageByteFlags) + kPageByteFlag)
                                   : static_cast<uint16_t>(target_.fixupFlags | kLogicalAddressFlag);
            const bool pageOnly = text == "base_addr";
            addressSeen_ = true;
            nextAsmToken();
            // The inner evaluation takes everything up to a token it cannot use, so base_addr x +
            // 1 covers x + 1. A ')' that closes an outer parenthesis has depth 0 in there and is
            // left for this evaluator.
            const uint32_t value = evaluateFor(inner);
            push(pageOnly ? addr24Value(makeAddr24(0, static_cast<uint8_t>(value >> 16))) : value);
            // Returns without reading a token, because the inner evaluation already stands on the
            // one that follows.
            return true;
        }
        if (!(text[0] == '@' ? readAtName() : readName()))
            return false;
        break;
    }
    case '[':
        return readSelector();
    default:
        reportAsmError(kExpressionSyntax);
        return false;
    }
    nextAsmToken();
    return true;
}

bool Evaluator::run()
{
    if (!readOperand())
        return false;
    for (;;) {
        const int16_t kind = gAsmLexer.kind;
        const int column = gAsmLexer.column;
        if (kind == ')') {
            // A ')' without an open parenthesis of its own ends the expression and is left to the
            // caller, as the one closing (ix+d) would be.
            if (depth_ == 0)
                break;
            // Applies what was stacked since the matching '('. In -(2 + 3) the '+' has 5 + 2 = 7
            // and is applied at base 5, while the outer '-' at 4 waits.
            reduceDownTo(base_);
            --depth_;
            base_ -= kParenthesisWeight;
            nextAsmToken();
            continue;
        }
        Op op = Op::kAdd;
        int precedence = -1;
        if (kind == '<' || kind == '>') {
            // The lexer gives one '<' or '>' as a token, so the second is checked and skipped in
            // the raw text. The two must touch: "< <" is an error.
            if (*gAsmLexer.cursor != kind) {
                reportAsmError(kSingleShiftCharacter);
                return false;
            }
            ++gAsmLexer.cursor;
            op = kind == '<' ? Op::kShl : Op::kShr;
            precedence = kShiftPrecedence;
        } else {
            for (const BinaryOperator& candidate : kBinaryOperators)
                if (kind == candidate.character) {
                    op = candidate.op;
                    precedence = candidate.precedence;
                }
        }
        if (precedence < 0) {
            // Two operands in a row, such as "1 2", are an error here. Other tokens, a comma for
            // instance, end the expression and stay unread for the caller.
            if (kind == kAsmNumber || kind == kAsmIdentifier || kind == '(' || kind == '\'') {
                reportAsmError(kExpressionSyntax);
                return false;
            }
            break;
        }
        // Equal precedence groups from the left.
        reduceDownTo(base_ + precedence);
        operators_.push_back({op, base_ + precedence, column});
        nextAsmToken();
        if (!readOperand())
            return false;
    }
    if (depth_ > 0) {
        reportAsmError(kUnbalanced);
        return false;
    }
    reduceDownTo(0);
    value_ = values_.empty() ? 0 : values_.back();
    return true;
}

// Both flags describe the latest evaluation and are overwritten by the next, so they have to be
// asked for before another operand is evaluated.
bool gLastExpressionUndefined = false;
bool gLastExpressionNumeric = false;

}  // namespace

namespace {

uint32_t evaluateFor(const Target& target)
{
    Evaluator evaluator(target);
    const bool complete = evaluator.run();
    gLastExpressionUndefined = evaluator.hasUndefinedLabel();
    gLastExpressionNumeric = complete && !evaluator.sawAddress();
    if (!complete)
        return 0;
    uint32_t value = evaluator.value();
    // The reference carries the value computed with the label as 0.
    if (evaluator.hasUndefinedLabel())
        referenceAsmLabel(evaluator.undefinedLabel(), target.patchAddress, target.fixupFlags | 3, value,
                          target.extraByte, target.longCall, target.page);
    // Resolved after the whole expression is computed, so it is the final sum that is looked up.
    // For base_addr this happens in the inner evaluation, before the page is taken from the
    // result.
    if (target.fixupFlags & kStubResolvingFlags)
        value = addr24Value(resolveRootStub(toAddr24(value))) & kValueMask;
    return value;
}

}  // namespace

// patchAddress, extraByte, longCall and page matter only when a label turns out undefined; they
// are then handed on with the reference. A failed expression gives 0, which the return value alone
// does not tell from a real 0.
uint32_t evaluateAsmExpression(uint32_t patchAddress, uint16_t fixupFlags, uint8_t extraByte,
                               bool longCall, uint8_t page)
{
    return evaluateFor({patchAddress, fixupFlags, extraByte, longCall, page});
}

uint32_t evaluateAsmExpression16(uint32_t patchAddress, uint16_t fixupFlags, uint8_t extraByte)
{
    return evaluateAsmExpression(patchAddress, fixupFlags, extraByte, false, 0);
}

uint32_t evaluateAsmConstant()
{
    // A constant is never patched: an undefined name in it is recorded without a write.
    const uint32_t origin = static_cast<uint32_t>(currentAsmOriginPage()) << 16;
    return evaluateAsmExpression(origin, kFixupWritesNothing, 0, false, 0);
}

bool asmExpressionHadUndefinedLabel()
{
    return gLastExpressionUndefined;
}

// False after a failed expression too, and for an expression with a name in it while a block is
// being measured.
bool asmExpressionWasNumeric()
{
    return gLastExpressionNumeric;
}
