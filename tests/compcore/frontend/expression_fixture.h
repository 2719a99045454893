// Test support of the expression levels: the code generator's run fixture
// with the expression state cleared, symbols defined as declarations define
// them, expression text compiled at the cursor (through the unary level or
// through the expression entry), the compiled value run on the simulator,
// and hand-built condition trees.
#pragma once

#include "tests/compcore/codegen/codegen_run_fixture.h"

#include "compcore/codegen/operand.h"
#include "compcore/frontend/condition_tree.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ExpressionTest : public CodegenRunTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file-level variable (kind 1) placed at the address, modifiable as a
    // declaration leaves it.
    static symbol* global(const char* name, int32_t type, uint16_t address, uint32_t modifier = 0,
                          std::vector<uint16_t> dimensions = {});
    // A function declared (kind 1, address still null) returning the type.
    static symbol* function(const char* name, int32_t type = kTypeInt);
    // A frame variable of the current function at the offset.
    static symbol* frameVariable(const char* name, int32_t type, int16_t offset, uint32_t modifier = 0);
    // A structure tag with int members at offsets 0, 2, ...; its type code.
    static int16_t structure(const char* tag, std::vector<const char*> members);

    // Compiles the text through the unary level; the cursor stays behind
    // what was read.
    object compile(const std::string& text);
    // Compiles the text as a whole expression through the expression entry
    // (comma level, mode 1, no pre-parse).
    object compileExpression(const std::string& text);
    // The C value of the text on the simulator: compiled at 0x4000, loaded
    // into the primary register and returned from; HL (BC:DE for 4 bytes,
    // A for a char left in A). prepare sets memory before the run.
    uint32_t run(const std::string& text, bool maker, const std::function<void(sim::Simulator&)>& prepare = {});
    // The same through the expression entry.
    uint32_t runExpression(const std::string& text, bool maker,
                           const std::function<void(sim::Simulator&)>& prepare = {});
    // The operand of the last run.
    object lastOperand;
    // The simulator after the last run.
    std::unique_ptr<sim::Simulator> lastRun;
    // Starts a fresh code mark at 0x4000.
    static void startCode();

private:
    uint32_t runCompiled(const std::function<object()>& compileIt, const std::string& text, bool maker,
                         const std::function<void(sim::Simulator&)>& prepare);
};

// A node of a hand-built condition tree; it owns its children. Live counts
// the nodes not yet freed.
class TestNode : public ConditionNode {
public:
    explicit TestNode(int token) : token_(token) { ++live; }
    ~TestNode() override { --live; }
    TestNode(const TestNode&) = delete;
    TestNode& operator=(const TestNode&) = delete;

    int token() const override { return token_; }
    const ConditionNode* firstChild() const override { return children_.empty() ? nullptr : children_.front().get(); }
    const ConditionNode* nextSibling() const override { return next_; }
    const ConditionNode* parent() const override { return parent_; }

    void add(std::unique_ptr<TestNode> child);

    static int live;

private:
    int token_;
    std::vector<std::unique_ptr<TestNode>> children_;
    const TestNode* next_ = nullptr;
    const TestNode* parent_ = nullptr;
};

// A node with its children: tree(kTokLessThan, leaf(kTokIdentifier), ...).
inline std::unique_ptr<TestNode> leaf(int token)
{
    return std::make_unique<TestNode>(token);
}
template <class... Children>
std::unique_ptr<TestNode> tree(int token, Children... children)
{
    auto node = std::make_unique<TestNode>(token);
    (node->add(std::move(children)), ...);
    return node;
}
// Every pre-parse from now on (until the test ends) gets a fresh tree from
// the maker.
void useConditionTrees(std::function<std::unique_ptr<TestNode>()> maker);

uint32_t floatBits(float f);
float floatOf(uint32_t bits);
// Little-endian values of `size` bytes in the simulator's memory.
void poke(sim::Simulator& s, uint16_t address, uint32_t value, int size);
uint32_t peek(const sim::Simulator& s, uint16_t address, int size);
