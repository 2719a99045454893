// The entry points of the expression compiler: the per-expression parser
// box, expression statements, discarded and constant expressions, the
// comma level and conditions with their branch.
#include "compcore/frontend/expression_entry.h"

#include "compcore/base/holding.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_cache_classes.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/condition_walk.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/operand_checks.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/source_cursor.h"

StringParserBlackBox* gCurrentParserBox = nullptr;
uint8_t gConditionIsComparison = 0;
int16_t gConditionLabelKey = 0;
int16_t gEndedInAssignment = 0;
int16_t gConstantType = 0;
int32_t gConstantValue = 0;
std::function<std::unique_ptr<ConditionNode>(const char* text)> gConditionTreeSeam;

namespace {

constexpr unsigned kNotConstantText = 427;

// One parser box per expression, current while the expression compiles; the
// tree of its pre-parse (if asked for) lives as long as the box. On every
// way out the tree goes, the previous box is current again and the
// zero-load request is dropped.
class ParserBoxScope {
public:
    explicit ParserBoxScope(bool preParse) : current_(gCurrentParserBox, &box_)
    {
        if (!preParse)
            return;
        if (gConditionTreeSeam) {
            seamTree_ = gConditionTreeSeam(gSourceCursor);
            tree_ = seamTree_.get();
        } else {
            tree_ = preParseCondition(gSourceCursor);
        }
    }
    ~ParserBoxScope()
    {
        gZeroLoadShortcut = 0;
        seamTree_.reset();
        releaseConditionTree();
    }
    ParserBoxScope(const ParserBoxScope&) = delete;
    ParserBoxScope& operator=(const ParserBoxScope&) = delete;

    const ConditionNode* tree() const { return tree_; }

private:
    StringParserBlackBox box_;
    Holding<StringParserBlackBox*> current_;
    std::unique_ptr<ConditionNode> seamTree_;
    const ConditionNode* tree_ = nullptr;
};

// A condition is being compiled: no jump to a following origin may be put
// into its code. Cleared on every way out.
class PendingCondition {
public:
    PendingCondition() { gConditionPending = -1; }
    ~PendingCondition() { gConditionPending = 0; }
    PendingCondition(const PendingCondition&) = delete;
    PendingCondition& operator=(const PendingCondition&) = delete;
};

bool isStructureValue(const object& op)
{
    return firstLevel(op.modifier) == kLevelPlain && op.type >= kTypeFirstTag;
}

bool isStructureOnStack(const object& op)
{
    return isStructureValue(op) && op.location == kLocStack;
}

// The code a constant expression may emit is never wanted (a constant needs
// none, and anything else is refused): it goes to the null cache, so that
// nothing reaches the program, also where no code cache is set up yet (a
// "#if" line before the first origin).
class CodeSwallowed {
public:
    CodeSwallowed() : current_(gCurrentCodeCache, &gNullCache)
    {
        const EmitCache* const before = current_.saved();
        gNullCache.setAddress(before ? before->current() : gNullAddress);
    }
    CodeSwallowed(const CodeSwallowed&) = delete;
    CodeSwallowed& operator=(const CodeSwallowed&) = delete;

private:
    Holding<EmitCache*> current_;
};

int32_t constantValue()
{
    const CodeSwallowed swallowed;
    object op;
    compileAssignmentExpression(op, 1, false, false);
    if (op.location != kLocConstant) {
        reportNumberedError(kNotConstantText);
        return 0;
    }
    gConstantType = static_cast<int16_t>(op.type);
    return op.value;
}

}  // namespace

bool isComparisonNode(const ConditionNode* node)
{
    return node && isComparisonToken(node->token());
}

void compileExpressionStatement()
{
    // A lone increment keeps no old value.
    gIncrementStatement = isIncrementStatement() ? 1 : 0;
    object op;
    compileCommaExpression(op, 0, 0, false);
    if (gEndedInAssignment)
        return;
    if (isStructureOnStack(op))
        dropStructFromStack(op);
    else if (isStructureValue(op))
        moveAddressToHL(op);
    else if (!op.valueNotNeeded)
        moveToPrimary(op);
}

void compileDiscardedExpression(int16_t mode)
{
    gIncrementStatement = isIncrementStatement() ? 1 : 0;
    object op;
    compileCommaExpression(op, mode, 0, false);
    if (isStructureOnStack(op)) {
        dropStructFromStack(op);
        return;
    }
    const bool voidValue = op.type == kTypeVoid && firstLevel(op.modifier) == kLevelPlain;
    if (isStructureValue(op) || voidValue || op.valueNotNeeded)
        return;
    if (mode != 0 || op.location != kLocConstant)
        loadPrimaryAsInt(op);
}

int32_t evalConstantValue()
{
    return constantValue();
}

uint16_t evalConstantExpression()
{
    const int32_t value = constantValue();
    gConstantValue = value;
    return static_cast<uint16_t>(value);
}

object& compileCommaExpression(object& out, int16_t mode, int16_t, bool preParse)
{
    ParserBoxScope box(mode == 1 && preParse);
    gConditionIsComparison = isComparisonNode(box.tree()) ? 1 : 0;
    compileCommaLevel(out, mode, box.tree());
    return out;
}

object& compileAssignmentExpression(object& out, int16_t mode, bool noLabel, bool preParse)
{
    gLiteralWithoutLabel = noLabel ? 1 : 0;
    ParserBoxScope box(mode == 1 && preParse);
    gConditionIsComparison = isComparisonNode(box.tree()) ? 1 : 0;
    compileAssignmentLevel(out, mode, box.tree());
    return out;
}

void compileCommaLevel(object& op, int16_t mode, const ConditionNode* node)
{
    forgetBooleanResult();
    TreeWalk walk(node);
    const ConditionNode* element = walk.enter([](int token) { return token == kTokComma; });
    for (;;) {
        compileAssignmentLevel(op, mode, element);
        skipBlanks();
        if (*gSourceCursor != ',')
            return;
        takeSourceChar();
        element = walk.nextOperand();
        if (isStructureOnStack(op))
            dropStructFromStack(op);
        // The next element starts from a clean record: nothing of the
        // previous one's marks carries over.
        op = object{};
    }
}

JumpFixup& compileCondition(JumpFixup& out, ADDR24 target, int16_t sense, const char* terminator)
{
    PendingCondition pending;
    object op;
    compileCommaExpression(op, 1, 0, true);
    expectKeyword(terminator);
    const ADDR24 here = gCurrentCodeCache->current();
    const int32_t distance = static_cast<int32_t>(addr24Physical(target)) - static_cast<int32_t>(addr24Physical(here));
    // An open target (the null address) is always a "jp" patched later.
    const bool open = addr24Value(target) == 0;
    const bool relative = !open && distance >= -129 && distance <= 126 && target.page == here.page;
    const int condition = (sense ^ 1) & 1;
    out = relative ? emitConditionalBranch(op, target, condition, true, distance - 2)
                   : emitConditionalBranch(op, target, condition);
    return out;
}
