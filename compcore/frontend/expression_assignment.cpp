// The assignment and conditional levels of the expression compiler: the
// assignment operators, the store with its run-time pointer check, compound
// and structure assignment, the type classes of an assignment, the
// stack-balance check after each outermost expression, and "?" ":".
#include "compcore/frontend/expression_entry.h"

#include "compcore/base/holding.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operand_moves.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/condition_walk.h"
#include "compcore/frontend/constant_statics.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/nesting_limit.h"
#include "compcore/frontend/operand_checks.h"
#include "compcore/frontend/operand_records.h"
#include "compcore/frontend/pointer_check.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

namespace {

constexpr unsigned kInvalidOperandsText = 401;
constexpr unsigned kStructTagsDifferText = 436;
constexpr unsigned kLevelsDifferText = 437;
constexpr unsigned kVoidAssignedText = 438;
constexpr unsigned kStructSizesDifferText = 439;
constexpr unsigned kNotModifiableText = 442;
constexpr unsigned kStructureChoiceText = 2220;
constexpr unsigned kPointerTypesDifferText = 519;
constexpr unsigned kStackUnbalancedText = 660;
constexpr unsigned kFrameNegativeText = 661;
constexpr unsigned kCofunctionAssignedText = 2103;

constexpr uint8_t kJumpOpcode = 0xC3;

// Type classes of an assignment.
enum AssignmentClass : int16_t {
    kAssignFine = 0,
    kAssignStructTags = 1,
    kAssignLevels = 2,
    kAssignVoid = 3,
    kAssignPointerTypes = 4,
};

bool isStructureValue(const object& op)
{
    return firstLevel(op.modifier) == kLevelPlain && op.type >= kTypeFirstTag;
}

bool isAddressLevel(uint32_t kind)
{
    return kind == kLevelArray || kind == kLevelPointer;
}

ADDR24 codeAddress()
{
    return gCurrentCodeCache->current();
}

// The nesting depth of assignment levels, kept on every way out. When an
// exception leaves the outermost level, the state that the stack-balance
// check would have settled is cleared.
class AssignmentDepth {
public:
    AssignmentDepth() : exceptions_(std::uncaught_exceptions()) { ++gConditionLabelKey; }
    ~AssignmentDepth()
    {
        --gConditionLabelKey;
        if (std::uncaught_exceptions() > exceptions_ && gConditionLabelKey == 0) {
            gErrorSeen = 0;
            gStackDepth = 0;
            gFrameBias = 0;
        }
    }
    AssignmentDepth(const AssignmentDepth&) = delete;
    AssignmentDepth& operator=(const AssignmentDepth&) = delete;

private:
    int exceptions_;
};

// The map of forward jumps the right side of a store files; popped on every
// way out.
class JumpFixupScopeGuard {
public:
    JumpFixupScopeGuard() { pushJumpFixupScope(); }
    ~JumpFixupScopeGuard() { popJumpFixupScope(); }
    JumpFixupScopeGuard(const JumpFixupScopeGuard&) = delete;
    JumpFixupScopeGuard& operator=(const JumpFixupScopeGuard&) = delete;
};

// After the outermost expression nothing may be left on the stack but a
// structure value the expression yields (and the watch code's own word).
// Once the compile has an error the check says nothing: an expression the
// error cut short may leave what it pushed, and a statement that goes on
// with its value (a return moving it to HL) takes it off after the check,
// so the next expression would be found off by it. The compile fails
// anyway; the depth starts again from nothing.
void checkStackBalance(const object& op)
{
    if (gErrorSeen || gErrorCount > 0) {
        gErrorSeen = 0;
        gStackDepth = 0;
        gFrameBias = 0;
        return;
    }
    int expected = gWatchScopeOnly ? 2 : 0;
    if (isStructureValue(op) && op.location == kLocStack)
        expected += operandSize(op, 0);
    if (expected != std::abs(gStackDepth)) {
        gStackDepth = static_cast<int16_t>(-expected);
        warnNumberedTrivial(kStackUnbalancedText);
    }
    if (gFrameBias < 0) {
        gFrameBias = 0;
        warnNumberedTrivial(kFrameNegativeText);
    }
}

bool isIntegerLiteralToken(int token)
{
    return token == kTokOctalInt || token == kTokDecimalInt || token == kTokHexadecimalInt;
}

// A plain "=" whose right operand is an integer literal.
bool assignsIntegerLiteral(const ConditionNode* node)
{
    if (node->token() != kTokAssignEqual)
        return false;
    const ConditionNode* left = node->firstChild();
    const ConditionNode* right = left ? left->nextSibling() : nullptr;
    return right && isIntegerLiteralToken(right->token());
}

bool needsPointerCheck(const object& left)
{
    const uint8_t wanted = kFunctionDebugBit | kFunctionPointerCheckBit;
    return left.location == kLocPrimary && (gFunctionFlags[0] & wanted) == wanted && left.frameAddressUsed == 0 &&
           gIncludeBiosInImage;
}

// A structure value on the stack copied to the structure whose address was
// pushed below it; both leave the stack.
void copyStructFromStack(object& left, object& right, int16_t size)
{
    const int16_t stacked = stackedStructSize(size);
    object source = stackSlot(static_cast<int16_t>(right.type), 0, 0);
    // The pushed address goes straight into DE, where the copy wants the
    // destination: an address left in HL would be taken as already in place
    // and then overwritten by the source's.
    object pointer = stackSlot(kTypeVoid, kLevelPointer, stacked);
    MoveObject(pointer).moveTo(kRegisterDE, false, false);
    object destination = left;
    destination.location = kLocPrimary;
    destination.isLvalue = 1;
    compileStructCopy(source, destination, size);
    emitStackAdjust(stacked + 2, true);
    gStackDepth = static_cast<int16_t>(gStackDepth + stacked + 2);
}

// Steps of the store that follow the type checks: structure copy, the
// modifiable check, the constant shortcut and the store of the primary
// register.
void finishStore(object& left, object& right, int16_t mode, bool throughPointer)
{
    if (isTagCode(static_cast<int16_t>(left.type)) && isTagCode(static_cast<int16_t>(right.type)) &&
        firstLevel(left.modifier) == kLevelPlain && firstLevel(right.modifier) == kLevelPlain) {
        const int16_t size = getTagSize(static_cast<int16_t>(left.type));
        if (size == getTagSize(static_cast<int16_t>(right.type))) {
            if (right.location == kLocStack)
                copyStructFromStack(left, right, size);
            else
                compileStructCopy(right, left, size);
            left.location = kLocPrimary;
            return;
        }
        reportNumberedError(kStructSizesDifferText);
    }

    if (!left.addressable && !throughPointer && !left.internalIo && !left.externalIo && !left.errorStandIn) {
        if (!reportChangedConstantStatic(left))
            reportNumberedError(kNotModifiableText);
    }

    const bool hasLevel = firstLevel(left.modifier) != kLevelPlain;
    const uint8_t at = left.location;
    const bool shortcutPlace = at == kLocGlobal || at == kLocFrame || at == kLocLocalStatic || at == kLocExtern ||
                               at == kLocPrimary;
    if (mode == 0 && right.location == kLocConstant && shortcutPlace) {
        cancelPendingPush(&left);
        convertOperand(right, left.type, hasLevel, 0);
        storeOperand(left, right);
        left = right;
        return;
    }

    if (!(right.location == kLocPrimary && !right.isLvalue)) {
        if (left.type == kTypeChar && !hasLevel)
            loadPrimaryAsInt(right);
        else
            moveToPrimary(right);
    }
    // The address of the destination stays pending while the value is
    // converted: narrowing a long moves its low word into HL, so the address
    // held there is pushed first and the store takes it from the stack. A
    // char whose value goes on keeps exactly its 8 bits.
    convertOperand(right, left.type, hasLevel, mode == 1 ? kConversionExactChar : 0);
    cancelPendingPush(&left);
    left.charInA = right.charInA;
    left.valueNotNeeded = right.valueNotNeeded;
    left.storeAlreadyDone = right.storeAlreadyDone;
    storePrimary(left);
}

}  // namespace

int16_t compoundAssignmentLength()
{
    const char* const at = gSourceCursor;
    int length = 0;
    if (at[0] != 0 && std::strchr("%&*+-/^|", at[0]))
        length = 1;
    else if ((at[0] == '<' || at[0] == '>') && at[1] == at[0])
        length = 2;
    else
        return 0;
    return at[length] == '=' ? static_cast<int16_t>(length + 1) : 0;
}

bool readAssignmentOperator(char* text)
{
    skipBlanks();
    if (const int16_t length = compoundAssignmentLength()) {
        for (int i = 0; i < length; ++i) {
            const char c = takeSourceChar();
            if (i < length - 1)
                text[i] = c;
        }
        text[length - 1] = 0;
        gConditionPending = 0;
        return true;
    }
    skipBlanks();
    if (*gSourceCursor != '=')
        return false;
    takeSourceChar();
    text[0] = 0;
    gConditionPending = 0;
    return true;
}

void compileAssignmentLevel(object& op, int16_t mode, const ConditionNode* node)
{
    const AssignmentDepth depth;
    const NestingLevel level(NestingKind::Expression);
    if (level.tooDeep()) {
        buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
        gEndedInAssignment = 0;
        return;
    }
    op.frameAddressUsed = 0;
    if (node && isTokenBetween(node->token(), kTokAssignEqual, kTokBitwiseOrEqual)) {
        if (assignsIntegerLiteral(node))
            gZeroLoadShortcut = 1;
        node = node->firstChild();
    }
    compileConditional(op, node);
    char text[3];
    if (readAssignmentOperator(text)) {
        op.isAssignmentResult = 1;
        compileStore(op, text, mode, node ? node->nextSibling() : nullptr);
        op.isAssignmentResult = 1;
        gEndedInAssignment = 1;
    } else {
        gEndedInAssignment = 0;
    }
    if (gConditionLabelKey == 1)
        checkStackBalance(op);
}

void compileAssignmentRightSide(object& op, const ConditionNode* node)
{
    compileAssignmentLevel(op, 1, node);
}

void compileStore(object& left, const char* text, int16_t mode, const ConditionNode* node)
{
    checkAssignable(left);
    if (!isDirectlyStorable(left)) {
        if (left.location == kLocFrame)
            left.frameAddressUsed = 1;
        moveAddressToHL(left);
    }
    if (needsPointerCheck(left))
        emitPointerCheck();
    // Whether the place is reached through a pointer is known now: a right
    // side that needs the primary register pushes the address to the stack.
    const bool throughPointer = isPlaceThroughPointer(left);
    setPendingPush(left, 1);

    object right;
    {
        const JumpFixupScopeGuard scope;
        if (text[0] != 0) {
            right = left;
            applyOperatorWithOperand(text, compileAssignmentRightSide, right, node);
        } else {
            if (isStructureValue(left)) {
                if (cancelPendingPush(&left) != &left) {
                    // A value that waits (a long or a float in BC:DE, which
                    // loading HL leaves pending) goes to the stack below the
                    // destination's address.
                    flushPendingPush();
                    moveAddressToHL(left);
                }
                pushOperand(left);
            }
            compileAssignmentLevel(right, 1, node);
        }
        resolveJumpFixups(static_cast<uint16_t>(gConditionLabelKey));
    }

    reportTypeMismatch(classifyAssignmentTypes(static_cast<int16_t>(left.type), static_cast<int16_t>(right.type),
                                               left.modifier, right.modifier),
                       left, right);
    if (secondLevel(right.modifier) == kLevelFunction && (right.qualifierBits != 0 || right.cofunctionBit))
        reportNumberedError(kCofunctionAssignedText);
    finishStore(left, right, mode, throughPointer);
}

int16_t classifyAssignmentTypes(int16_t leftType, int16_t rightType, uint32_t leftModifier, uint32_t rightModifier)
{
    const uint32_t leftOuter = firstLevel(leftModifier);
    const uint32_t rightOuter = firstLevel(rightModifier);
    if (isAddressLevel(leftOuter) && isAddressLevel(rightOuter) &&
        (leftType == kTypeVoid || rightType == kTypeVoid || gWarningWords.pointers == 0))
        return kAssignFine;
    if ((leftOuter == kLevelPlain && leftType == kTypeVoid) || (rightOuter == kLevelPlain && rightType == kTypeVoid))
        return kAssignVoid;
    if (leftType != rightType) {
        if (leftType >= kTypeFirstTag || rightType >= kTypeFirstTag)
            return kAssignStructTags;
        return (leftOuter != kLevelPlain || rightOuter != kLevelPlain) ? kAssignPointerTypes : kAssignFine;
    }
    for (int shift = 0; shift < 32; shift += 4) {
        const uint32_t l = (leftModifier >> shift) & 3;
        const uint32_t r = (rightModifier >> shift) & 3;
        if (l == kLevelPlain || r == kLevelPlain)
            return l == r ? kAssignFine : kAssignLevels;
        if (l != r && !(isAddressLevel(l) && isAddressLevel(r)))
            return kAssignLevels;
    }
    return kAssignFine;
}

void reportTypeMismatch(int16_t code, const object& left, const object& right)
{
    // Only a structure's value is a structure assigned: a pointer to one
    // that takes 0 is given the null pointer, and one that takes anything
    // else another type, named as such.
    if (code == kAssignStructTags && (firstLevel(left.modifier) != kLevelPlain || firstLevel(right.modifier) != kLevelPlain))
        code = isZeroConstant(right) && firstLevel(right.modifier) == kLevelPlain ? kAssignFine : kAssignPointerTypes;
    switch (code) {
    case kAssignStructTags:
        warnNumberedTrivial(kStructTagsDifferText);
        break;
    case kAssignLevels:
    case kAssignPointerTypes: {
        const std::string leftText = typeToString(left);
        const std::string rightText = typeToString(right);
        const unsigned number = code == kAssignLevels ? kLevelsDifferText : kPointerTypesDifferText;
        reportTrivialWarning(loadResourceString(number), leftText.c_str(), rightText.c_str());
        break;
    }
    case kAssignVoid:
        reportNumberedError(kVoidAssignedText);
        break;
    default:
        break;
    }
}

bool isZeroConstant(const object& op)
{
    return op.location == kLocConstant && isConstantEqual(op, 0.0);
}

namespace {

// The type of "?:" from its second and third operands (401 when they do not
// go together).
struct ConditionalType {
    int32_t type;
    uint32_t modifier;
};

// The const bit of every level of a modifier word.
constexpr uint32_t kConstBitOfEveryLevel = 0x44444444;

// An operand's levels as "?:" compares them. No level is const: a const bit
// says that the object, or what an address points to (the elements of a
// const table, a const variable's address), lies in flash, which says
// nothing of the result's type. An array beside a pointer is the address of
// its first element.
void comparableLevels(uint32_t& levels, uint32_t& otherLevels)
{
    levels &= ~kConstBitOfEveryLevel;
    otherLevels &= ~kConstBitOfEveryLevel;
    const uint32_t outer = firstLevel(levels);
    const uint32_t otherOuter = firstLevel(otherLevels);
    if (outer != otherOuter && isAddressLevel(outer) && isAddressLevel(otherOuter)) {
        levels = (levels & ~kDerivationKindMask) | kLevelPointer;
        otherLevels = (otherLevels & ~kDerivationKindMask) | kLevelPointer;
    }
}

ConditionalType conditionalType(const object& second, bool secondZero, const object& third, bool thirdZero)
{
    uint32_t secondLevels = second.modifier;
    uint32_t thirdLevels = third.modifier;
    comparableLevels(secondLevels, thirdLevels);
    ConditionalType result{second.type, secondLevels};
    if (thirdLevels != 0 && (secondLevels != thirdLevels || second.type != third.type)) {
        if (secondZero)
            result = {third.type, thirdLevels};
        else
            reportNumberedError(kInvalidOperandsText);
    } else if (secondLevels != 0 && thirdLevels == 0) {
        if (!thirdZero)
            reportNumberedError(kInvalidOperandsText);
    } else if (secondLevels == 0 && thirdLevels == 0 && second.type != third.type) {
        result.type = std::max(second.type, third.type);
    }
    return result;
}

// Said where "?:" meets a structure; what follows is read quietly.
void refuseStructureChoice()
{
    reportErrorAtCursor("%s", loadResourceString(kStructureChoiceText));
    gDiagnosticsEnabled = 0;
}

void expectColon()
{
    skipBlanks();
    if (*gSourceCursor == ':')
        takeSourceChar();
    else
        reportExpectedChar(':');
}

// A constant condition selects its operand while compiling: the other one
// is compiled only to be dropped, so that a constant expression may hold
// "?:" and no code is spent on a branch that is never taken.
void foldConstantCondition(object& op, const ConditionNode* secondNode, const ConditionNode* thirdNode)
{
    const bool truth = !isConstantEqual(op, 0.0);
    object second;
    object third;
    if (truth)
        compileConditional(second, secondNode);
    else
        compileDroppedCode([&] { compileConditional(second, secondNode); });
    expectColon();
    if (truth)
        compileDroppedCode([&] { compileConditional(third, thirdNode); });
    else
        compileConditional(third, thirdNode);
    const ConditionalType result = conditionalType(second, isZeroConstant(second), third, isZeroConstant(third));
    object& chosen = truth ? second : third;
    const bool constant = chosen.location == kLocConstant;
    if (!constant)
        moveToPrimary(chosen);
    if (result.modifier == 0 && hasNoLevels(chosen.modifier) && chosen.type != result.type)
        convertOperand(chosen, result.type, false, constant ? 0 : kConversionMayWarn | kConversionExactChar);
    op = chosen;
    op.type = result.type;
    op.modifier = result.modifier;
    if (!constant)
        op.isLvalue = 0;
}

}  // namespace

void compileConditional(object& op, const ConditionNode* node)
{
    const NestingLevel level(NestingKind::Expression);
    if (level.tooDeep()) {
        buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
        return;
    }
    // The tree holds the three operands as the children of "?".
    if (node && node->token() == kTokQuestionMark)
        node = node->firstChild();
    const ConditionNode* secondNode = node ? node->nextSibling() : nullptr;
    const ConditionNode* thirdNode = secondNode ? secondNode->nextSibling() : nullptr;
    compileLogicalLevel(op, 0, node);
    skipBlanks();
    if (*gSourceCursor != '?')
        return;
    takeSourceChar();
    gConditionPending = 0;
    if (op.location == kLocConstant) {
        foldConstantCondition(op, secondNode, thirdNode);
        return;
    }
    moveToPrimary(op);
    gConditionIsComparison = 0;
    const JumpFixup whenZero = emitConditionalBranch(op, gNullAddress, kIfZero);

    object second;
    compileConditional(second, secondNode);
    // A structure value is said once; the rest of "?:" is read quietly
    // and its value stands for the structure (no more is said of it).
    const Holding<uint8_t> quietAfterStructure(gDiagnosticsEnabled, gDiagnosticsEnabled);
    const bool structureSecond = isStructureValue(second);
    if (structureSecond)
        refuseStructureChoice();
    const bool secondZero = isZeroConstant(second);
    moveToPrimary(second);

    expectColon();
    JumpFixup overThird = emitJump(gNullAddress, kJumpOpcode);
    patchJumpFixup(whenZero, codeAddress());
    // The third operand is reached from the test of the condition, not
    // from the second operand: no truth value of the second is in HL or
    // the flags here.
    forgetBooleanResult();

    object third;
    compileConditional(third, thirdNode);
    const bool structureChosen = structureSecond || isStructureValue(third);
    if (!structureSecond && structureChosen)
        refuseStructureChoice();
    const bool thirdZero = isZeroConstant(third);
    moveToPrimary(third);

    const ConditionalType result = conditionalType(second, secondZero, third, thirdZero);
    const bool plainValues = hasNoLevels(second.modifier) && hasNoLevels(third.modifier);
    if (plainValues && result.type > kTypeUnsigned && second.type != third.type) {
        if (third.type == result.type) {
            // The second operand's value is converted on its own path.
            const JumpFixup overConversion = emitJump(gNullAddress, kJumpOpcode);
            patchJumpFixup(overThird, codeAddress());
            object value = second;
            convertOperand(value, result.type, false, kConversionMayWarn | kConversionExactChar);
            overThird = overConversion;
        } else {
            convertOperand(third, result.type, false, kConversionMayWarn | kConversionExactChar);
        }
    }
    op = third;
    op.type = result.type;
    op.modifier = result.modifier;
    op.location = kLocPrimary;
    op.isLvalue = 0;
    patchJumpFixup(overThird, codeAddress());
    // Two paths meet here and only the third operand's set the flags or
    // left a truth value: the value in HL is tested afresh.
    op.resultInFlags = 0;
    op.flagSense = 0;
    if (structureChosen)
        op.errorStandIn = 1;
    forgetBooleanResult();
}
