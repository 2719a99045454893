/*
 * Puts the compiler's expression globals into a known state, enters symbols and tags, and turns
 * source text into a value that a test can compare. SetUp and TearDown clear the same globals, so
 * a test starts from zeros and leaves none of its settings there. A run compiles the text to an
 * operand, moves that operand to the primary register, emits a ret and calls the code on the
 * simulator; the operand's type then decides which registers hold the result. lastOperand and
 * lastRun keep both until the next run. Names must be defined before text that uses them is
 * compiled.
 */
#include "tests/compcore/frontend/expression_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/holding.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/frontend/costatement.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/tag_tables.h"

#include <cstring>

namespace {

void clearExpressionState()
{
    gIncrementStatement = 0;
    gLiteralWithoutLabel = 0;
    gInChainStatement = 0;
    gFrameLocalUsed = 0;
    gSliceBody = 0;
    gPendingStrings.clear();
    gDeclarator = DeclaratorRecord{};
    gFunctionFlags[0] = gFunctionFlags[1] = gFunctionFlags[2] = 0;
    gFrameBias = 0;
    gConditionTreeSeam = nullptr;
    gConditionIsComparison = 0;
    gConditionLabelKey = 0;
    gEndedInAssignment = 0;
    gErrorSeen = 0;
}

}  // namespace

int TestNode::live = 0;

void TestNode::add(std::unique_ptr<TestNode> child)
{
    // The raw links stay valid when the vector grows, because only the owning pointers move and
    // not the nodes. The last child must be linked to the new one before push_back, which empties
    // child.
    child->parent_ = this;
    if (!children_.empty())
        children_.back()->next_ = child.get();
    children_.push_back(std::move(child));
}

void useConditionTrees(std::function<std::unique_ptr<TestNode>()> maker)
{
    // The text of the condition is ignored. The seam stays set until clearExpressionState drops it
    // in TearDown.
    gConditionTreeSeam = [maker](const char*) -> std::unique_ptr<ConditionNode> { return maker(); };
}

float floatOf(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void poke(sim::Simulator& s, uint16_t address, uint32_t value, int size)
{
    // The low byte goes first: 0x1357 at 0xB000 puts 0x57 there and 0x13 at 0xB001. The size must
    // not exceed 4, the width of the value.
    for (int i = 0; i < size; ++i)
        s.poke8(static_cast<uint16_t>(address + i), static_cast<uint8_t>(value >> 8 * i));
}

uint32_t peek(const sim::Simulator& s, uint16_t address, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= uint32_t(s.peek8(static_cast<uint16_t>(address + i))) << 8 * i;
    return value;
}

uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

void ExpressionTest::SetUp()
{
    CodegenRunTest::SetUp();
    clearExpressionState();
    startCode();
}

void ExpressionTest::TearDown()
{
    // The expression globals are cleared while the base fixture is still set up, the reverse of
    // the order in SetUp.
    clearExpressionState();
    CodegenRunTest::TearDown();
}

symbol* ExpressionTest::global(const char* name, int32_t type, uint16_t address, uint32_t modifier,
                               std::vector<uint16_t> dimensions)
{
    symbol* entry = define(name, type, modifier, 0, kKindGlobal, std::move(dimensions));
    place(entry, address);
    return entry;
}

symbol* ExpressionTest::function(const char* name, int32_t type)
{
    // Declared as the kit's libraries declare their functions, in no file
    // of the program's: the built-ins go by such names.
    symbol* entry = define(name, type, kLevelFunction, 0, kKindGlobal);
    entry->file = "";
    return entry;
}

symbol* ExpressionTest::frameVariable(const char* name, int32_t type, int16_t offset, uint32_t modifier)
{
    symbol* entry = defineSymbol(name, modifier, static_cast<int16_t>(type), offset, 2, nullptr, 0);
    // Without this bit the symbol would count as read-only, and an increment of it would be
    // refused.
    entry->flags |= 0x2000;
    return entry;
}

int16_t ExpressionTest::structure(const char* tag, std::vector<const char*> members)
{
    char name[40];
    std::snprintf(name, sizeof name, "%s", tag);
    const int16_t code = declareTag(0, name);
    int16_t offset = 0;
    for (const char* member : members) {
        // The name is copied because makeUniqueName gets a writable buffer to change; 39
        // characters fit.
        char unique[40];
        std::snprintf(unique, sizeof unique, "%s", member);
        makeUniqueName(unique, static_cast<uint16_t>(code));
        symbol* entry = defineSymbol(unique, 0, kTypeInt, offset, kKindLocalMember, nullptr, 0);
        entry->flags |= 0x2000;
        addTagMember(code, entry);
        offset = static_cast<int16_t>(offset + 2);
    }
    // After the loop the offset is the total size: two members lie at 0 and 2 and give 4.
    setTagSize(code, static_cast<uint16_t>(offset));
    markTagComplete(code);
    return code;
}

void ExpressionTest::startCode()
{
    resetCodeGeneratorFlags();
    gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
    mark();
}

object ExpressionTest::compile(const std::string& text)
{
    setText(text);
    object op;
    // The unary level is always reached from within an assignment level.
    const Holding<int16_t> inside(gConditionLabelKey, 1);
    compileUnaryExpression(op);
    return op;
}

object ExpressionTest::compileExpression(const std::string& text)
{
    setText(text);
    object op;
    compileCommaExpression(op, 1, 0, false);
    return op;
}

uint32_t ExpressionTest::run(const std::string& text, bool maker, const std::function<void(sim::Simulator&)>& prepare)
{
    return runCompiled([&] { return compile(text); }, text, maker, prepare);
}

uint32_t ExpressionTest::runExpression(const std::string& text, bool maker,
                                       const std::function<void(sim::Simulator&)>& prepare)
{
    return runCompiled([&] { return compileExpression(text); }, text, maker, prepare);
}

uint32_t ExpressionTest::runCompiled(const std::function<object()>& compileIt, const std::string& text, bool maker,
                                     const std::function<void(sim::Simulator&)>& prepare)
{
    useCpu(maker);
    startCode();
    // An error of an earlier compilation must not carry over into this one.
    gErrorSeen = 0;
    lastOperand = compileIt();
    // A reference, so that what moveToPrimary changes is also seen in lastOperand.
    object& op = lastOperand;
    moveToPrimary(op);
    // Anything still pushed here would be taken by the ret as its return address.
    EXPECT_EQ(gStackDepth, 0) << text;
    emitAsmLine("ret");
    lastRun = std::make_unique<sim::Simulator>(callEmitted(maker, prepare));
    const sim::Simulator& s = *lastRun;
    if (op.charInA)
        return s.regs().main.a;
    // The high word is in BC: 0x12345678 comes back as BC 0x1234 and DE 0x5678.
    if (firstLevel(op.modifier) == kLevelPlain && typeSize(op.type) == 4)
        return s.regs().de() | uint32_t(s.regs().bc()) << 16;
    const uint16_t hl = s.regs().hl();
    // For a plain one-byte value only L counts. A char pointer is not plain and keeps its 16 bits.
    return firstLevel(op.modifier) == kLevelPlain && typeSize(op.type) == 1 ? hl & 0xFFu : hl;
}
