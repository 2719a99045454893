// The binary levels of the expression compiler, from "||" down to "*": the
// operator recognition that never takes part of a longer operator or of a
// compound assignment, the short-circuit jumps of "||" and "&&" with their
// constant folding, and the bitwise, equality, relational, shift, additive
// and multiplicative levels.
#include "compcore/frontend/expression_entry.h"

#include "compcore/base/holding.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operator_checks.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/frontend/condition_walk.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/operand_checks.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"

#include <cstring>
#include <functional>

namespace {

// The logical and bitwise levels by depth.
struct LogicalLevel {
    // A 0 as the second character marks a one-character operator, which takeLogicalOperator must
    // tell apart from its doubled form.
    const char* text;
    int token;
};
// The index is the depth, loosest binding first, because each level compiles its operands at depth
// + 1. Reordering rows changes precedence, and compileLogicalLevel treats rows 0 and 1 as the
// short-circuit ones.
constexpr LogicalLevel kLogicalLevels[] = {
    {"||", kTokOr}, {"&&", kTokAnd}, {"|", kTokBitwiseOr}, {"^", kTokBitwiseXor}, {"&", kTokAmpersand},
};
constexpr int16_t kLastLogicalDepth = 4;
constexpr int16_t kLogicalOrDepth = 0;

// The operator of the logical or bitwise level at the cursor, consumed.
bool takeLogicalOperator(const LogicalLevel& level)
{
    const char c = *gSourceCursor;
    if (c != level.text[0])
        return false;
    // "|" is no "||", "&" no "&&".
    if (level.text[1] == 0 && gSourceCursor[1] == c)
        return false;
    gConditionPending = 0;
    // "|=", "^=" and "&=" stay at the cursor for the assignment level.
    if (compoundAssignmentLength() != 0)
        return false;
    // A single "|" also gets here at the "||" level, since only the first character was compared;
    // the match then fails and the "|" level takes it.
    return matchToken(level.text) != 0;
}

// A constant operand as the int 0 or 1 of its truth.
void makeTruthConstant(object& op)
{
    const int32_t truth = isConstantEqual(op, 0.0) ? 0 : 1;
    buildObject(op, kLocConstant, kTypeInt, 0, nullptr, truth, nullptr, 0, 0);
}

// The result replaces left. A left operand known only at run time gets a jump over the right one;
// a constant left needs no jump, and either settles the result or leaves it to the right operand.
void applyShortCircuit(object& left, int16_t depth, const ConditionNode* node)
{
    const bool leftConstant = left.location == kLocConstant;
    JumpFixup branch{};
    if (leftConstant) {
        makeTruthConstant(left);
    } else {
        gConditionIsComparison = 0;
        // The target is still open: "||" jumps when left is not zero, "&&" when it is zero. The
        // address is filled in once the right operand has been compiled.
        branch = emitConditionalBranch(left, gNullAddress, depth == kLogicalOrDepth ? kIfNotZero : kIfZero);
    }
    // Comparing with 1 works because makeTruthConstant has reduced left to 0 or 1: in "5 || x" the
    // 5 has become 1 and decides, while in "5 && x" it does not.
    const bool decides = leftConstant && left.value == (depth == kLogicalOrDepth ? 1 : 0);
    object right;
    // A right operand that cannot matter is still compiled, so that the cursor moves past it and
    // its errors are reported.
    if (decides)
        compileDroppedCode([&] { compileLogicalLevel(right, static_cast<int16_t>(depth + 1), node); });
    else
        compileLogicalLevel(right, static_cast<int16_t>(depth + 1), node);
    checkNotVoid(left);
    checkNotVoid(right);
    if (right.location == kLocConstant)
        makeTruthConstant(right);

    if (!leftConstant) {
        // The test comes before the patch, so the jump lands behind it and the test runs only on
        // the path that evaluated the right operand.
        emitZeroTest(right);
        patchJumpFixup(branch, gCurrentCodeCache->current());
        left = right;
        return;
    }
    // Left is constant from here on. With both sides reduced to 0 or 1 the operator folds: "0 ||
    // 7" is applied as 0 || 1.
    if (right.location == kLocConstant) {
        applyBinaryOperator(kLogicalLevels[depth].text, left, right);
    } else if (decides) {
        // The code of the right operand was dropped, so the result is the constant 0 or 1 of left,
        // loaded into the primary register.
        moveToPrimary(left);
        forgetBooleanResult();
    } else {
        // For "1 && x" or "0 || x" the truth of x alone is the answer.
        emitZeroTest(right);
        left = right;
    }
}

void applyBitwise(object& left, int16_t depth, const ConditionNode* node)
{
    setPendingPush(left, 0);
    object right;
    compileLogicalLevel(right, static_cast<int16_t>(depth + 1), node);
    checkNotVoid(left);
    checkNotVoid(right);
    forgetBooleanResult();
    cancelPendingPush(&left);
    applyBinaryOperator(kLogicalLevels[depth].text, left, right);
    // A bitwise result is no truth value: 2 | 4 gives 6, so no record of a 0 or 1 may outlive it.
    forgetBooleanResult();
}

// Recognition of the shift, additive and multiplicative operators: true
// when the operator was found (and consumed); its text goes to the output.
bool takeShiftOperator(const char*& text)
{
    const char c = *gSourceCursor;
    // "<<=" and ">>=" are left for the assignment level. A lone "<" or ">" passes here but matches
    // neither candidate below, so it stays for the relational level.
    if ((c != '<' && c != '>') || compoundAssignmentLength() != 0)
        return false;
    for (const char* candidate : {"<<", ">>"}) {
        if (matchToken(candidate)) {
            text = candidate;
            return true;
        }
    }
    return false;
}

// One character of the set, not the start of a compound assignment.
bool takeSingleOperator(const char* set, const char*& text)
{
    static const char* const kTexts[] = {"+", "-", "*", "/", "%"};
    const char c = *gSourceCursor;
    // The test for 0 is needed because strchr also finds the terminating 0 of the set, which would
    // make the end of the text an operator.
    if (c == 0 || !std::strchr(set, c) || compoundAssignmentLength() != 0)
        return false;
    takeSourceChar();
    for (const char* candidate : kTexts) {
        if (candidate[0] == c)
            text = candidate;
    }
    return true;
}

// The wrapper fixes the set, since an OperatorReader is a plain function pointer and cannot carry
// one.
bool takeAdditiveOperator(const char*& text)
{
    return takeSingleOperator("+-", text);
}

bool takeMultiplicativeOperator(const char*& text)
{
    return takeSingleOperator("*/%", text);
}

using OperatorReader = bool (*)(const char*& text);

// A left-associative level: its own tokens in the tree, its operator reader
// and the next level down for every operand.
void compileLeftAssociative(object& op, const ConditionNode* node, int firstToken, int lastToken,
                            OperatorReader reader, OperandRoutine operand)
{
    // The walk must stay in step with the source: one nextOperand for each operator consumed.
    TreeWalk walk(node);
    operand(op, walk.enter([=](int token) { return isTokenBetween(token, firstToken, lastToken); }));
    for (;;) {
        skipBlanks();
        const char* text = nullptr;
        if (!reader(text))
            return;
        // The result lands in op and is the left operand of the next round, so "10 - 4 - 3" is (10
        // - 4) - 3 = 3.
        applyOperatorWithOperand(text, operand, op, walk.nextOperand());
    }
}

void compileUnaryOperand(object& op, const ConditionNode* node)
{
    compileUnaryExpression(op, node);
}

}  // namespace

void compileDroppedCode(const std::function<void()>& compileIt)
{
    // A push the operand would flush must happen in the code that stays.
    flushPendingPush();
    EmitCache* const cache = gCurrentCodeCache;
    if (cache)
        cache->flush();
    // Taken after both flushes, so that rewinding to it keeps the code emitted before the dropped
    // part.
    const ADDR24 start = cache ? cache->current() : gNullAddress;
    // Holding a variable at its own value changes nothing now but restores it on leaving, whatever
    // the dropped code does to it.
    const Holding<int16_t> stackDepth(gStackDepth, gStackDepth);
    const Holding<LastHlStore> lastStore(gLastHlStore, gLastHlStore);
    const Holding<TemplateState> templates(gTemplateState, gTemplateState);
    const Holding<ADDR24> lastCode(gLastCodeAddress, gLastCodeAddress);
    const Holding<uint8_t> measuring(gMeasureOnly, 1);
    // What the dropped code leaves in HL and the flags is not there.
    const Holding<int16_t> truthInHl(gResultIsBoolean[0], gResultIsBoolean[0]);
    const Holding<int16_t> truthInFlags(gResultIsBoolean[1], gResultIsBoolean[1]);
    // Declared last and therefore destroyed first: the cache is rewound while gMeasureOnly is
    // still 1.
    const CodeAddressRewind rewind(cache, start);
    compileIt();
}

// Each level compiles its first operand one level down, then loops over its own operators. For "a
// || b && c", depth 0 reads a, takes "||", and the right operand at depth 1 consumes all of "b &&
// c".
void compileLogicalLevel(object& op, int16_t depth, const ConditionNode* node)
{
    if (depth > kLastLogicalDepth) {
        compileEquality(op, node);
        return;
    }
    const LogicalLevel& level = kLogicalLevels[depth];
    TreeWalk walk(node);
    compileLogicalLevel(op, static_cast<int16_t>(depth + 1),
                        walk.enter([&](int token) { return token == level.token; }));
    for (;;) {
        skipBlanks();
        if (!takeLogicalOperator(level))
            return;
        const ConditionNode* right = walk.nextOperand();
        if (depth <= 1)
            applyShortCircuit(op, depth, right);
        else
            applyBitwise(op, depth, right);
    }
}

void compileEquality(object& op, const ConditionNode* node)
{
    TreeWalk walk(node);
    compileRelational(op, walk.enter([](int token) { return isTokenBetween(token, kTokEqual, kTokNotEqual); }));
    for (;;) {
        skipBlanks();
        if (!applyEqualityOperator(op, "==", walk) && !applyEqualityOperator(op, "!=", walk))
            return;
    }
}

bool applyEqualityOperator(object& op, const char* text, TreeWalk& walk)
{
    if (!matchToken(text))
        return false;
    applyOperatorWithOperand(text, compileRelational, op, walk.nextOperand());
    return true;
}

void compileRelational(object& op, const ConditionNode* node)
{
    TreeWalk walk(node);
    compileShift(op, walk.enter(
                         [](int token) { return isTokenBetween(token, kTokLessThan, kTokGreaterThanOrEqualTo); }));
    for (;;) {
        skipBlanks();
        // A doubled "<" or ">" is a shift.
        const char c = *gSourceCursor;
        // compileShift has already taken the plain shifts, so a doubled character left here
        // belongs to "<<=" or ">>=", which must not be read as a comparison.
        if ((c != '<' && c != '>') || gSourceCursor[1] == c)
            return;
        // The longer texts are tried first, so that "<" is tried only after "<=" has failed.
        if (!applyRelationalOperator(op, "<=", walk) && !applyRelationalOperator(op, ">=", walk) &&
            !applyRelationalOperator(op, "<", walk) && !applyRelationalOperator(op, ">", walk))
            return;
    }
}

bool applyRelationalOperator(object& op, const char* text, TreeWalk& walk)
{
    if (!matchToken(text))
        return false;
    applyOperatorWithOperand(text, compileShift, op, walk.nextOperand());
    return true;
}

void compileShift(object& op, const ConditionNode* node)
{
    // The two tokens are the inclusive ends of a range, here and in the two levels below, so these
    // calls depend on the order of the token codes.
    compileLeftAssociative(op, node, kTokShiftLeft, kTokShiftRight, takeShiftOperator, compileAdditive);
}

void compileAdditive(object& op, const ConditionNode* node)
{
    compileLeftAssociative(op, node, kTokPlus, kTokMinus, takeAdditiveOperator, compileMultiplicative);
}

void compileMultiplicative(object& op, const ConditionNode* node)
{
    compileLeftAssociative(op, node, kTokStar, kTokMod, takeMultiplicativeOperator, compileUnaryOperand);
}

// The routine must be the level below the operator's own. Given the same level, "a - b - c" would
// group from the right.
void applyOperatorWithOperand(const char* text, OperandRoutine routine, object& left, const ConditionNode* node)
{
    // The push of left is only noted here. It is emitted if the right operand's code forces a
    // flush; otherwise the cancel below withdraws it before the operator is applied.
    setPendingPush(left, 0);
    object right;
    routine(right, node);
    cancelPendingPush(&left);
    applyBinaryOperator(text, left, right);
    skipBlanks();
}
