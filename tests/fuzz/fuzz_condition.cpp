// Fuzz driver of the condition pre-parser: each input is the text of a
// condition (as the expression compiler hands it over, from the cursor to the
// end of the line), pre-parsed in a fresh parser box as the compiler does for
// every condition. After each input the tree must be well formed and every
// token the lexer made must be deleted again.
#include "tests/fuzz/fuzz_support.h"

#include "compcore/frontend/condition_parser_probe.h"
#include "compcore/frontend/condition_tree.h"

#include <string>
#include <vector>

namespace {

// More nodes than any input of the driver's size can make: a walk that goes
// on longer has met a cycle.
constexpr int kNodeLimit = 1 << 20;

// Checks that every node's children name it as their parent, that the top
// level has no parent and that the walk ends; answers what was wrong.
std::string checkTree(const ConditionNode* top)
{
    struct Step {
        const ConditionNode* node;
        const ConditionNode* parent;
    };
    std::vector<Step> pending;
    for (const ConditionNode* node = top; node; node = node->nextSibling())
        pending.push_back({node, nullptr});
    int visited = 0;
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (++visited > kNodeLimit)
            return "the tree does not end";
        if (step.node->parent() != step.parent)
            return "a node names the wrong parent";
        if (step.node->token() < 0 || step.node->token() >= kConditionTokenCount)
            return "a node holds token " + std::to_string(step.node->token());
        for (const ConditionNode* child = step.node->firstChild(); child; child = child->nextSibling()) {
            pending.push_back({child, step.node});
            if (pending.size() > static_cast<size_t>(kNodeLimit))
                return "the tree does not end";
        }
    }
    return "";
}

class ConditionTarget : public FuzzTarget {
public:
    const char* name() const override { return "condition"; }
    bool usesFiles() const override { return false; }
    const char* lineEnd() const override { return "\n"; }

    std::vector<std::string> corpus() override
    {
        return {"a < b)",
                "x = 0)",
                "x == (1));",
                "a, b;",
                "f(x) == 0)",
                "a[i] == 0)",
                "(unsigned long)x == 0)",
                "sizeof(int *) == 2)",
                "sizeof(struct { int a; }) == 2)",
                "p->next != 0 && !done)",
                "(a & 0x80) || c == '\\n')",
                "k ? *p++ : q[2].m)",
                "waitfordone { f(1); g(2) })",
                "\"a\\tb\" \"cd\"[1] >= 1.5e-3f)",
                "i <<= 2, j >>= 1)",
                "(long)(char)-~x % 07 != 0x1fL)"};
    }

    std::vector<std::string> tokens() override
    {
        return {"(",     ")",      "[",      "]",       "{",        "}",      ";",      ",",      ":",
                "?",     "=",      "+=",     "<<=",     "==",       "!=",     "<",      ">=",     "&&",
                "||",    "&",      "|",      "^",       "~",        "!",      "+",      "-",      "*",
                "/",     "%",      "++",     "--",      ".",        "->",     "...",    "sizeof", "int",
                "char",  "long",   "unsigned", "signed", "short",   "float",  "double", "void",   "const",
                "volatile", "struct", "union", "enum",  "typedef",  "if",     "while",  "return", "waitfordone",
                "x",     "f",      "0",      "07",      "08",       "0x1fL",  "10ul",   "1.",     ".5",
                "1e10",  "'a'",    "'\\n'",  "''",      "'ab'",     "\"s\"",  "\"\\101\"", "\"\\0x41\"", "/*",
                "*/",    "//",     "#pragma x", "# 40 x", "\r\n",   "\\",     "\x81",   "@"};
    }

    void run(const std::string& input) override
    {
        const ConditionTokenCounts before = conditionTokenCounts();
        created_ = before.created - before.deleted;
        StringParserBlackBox box;
        StringParserBlackBox* const previous = gCurrentParserBox;
        gCurrentParserBox = &box;
        struct Restore {
            StringParserBlackBox* previous;
            ~Restore() { gCurrentParserBox = previous; }
        } restore{previous};
        const ConditionNode* const top = preParseCondition(input.c_str());
        tree_ = top ? printConditionTree(top) : "no tree";
        treeFault_ = checkTree(top);
        releaseConditionTree();
    }

    std::string summary() override { return tree_; }

    std::string cleanUp() override
    {
        std::string wrong = treeFault_;
        treeFault_.clear();
        const ConditionTokenCounts after = conditionTokenCounts();
        if (wrong.empty() && after.created - after.deleted != created_)
            wrong = std::to_string(after.created - after.deleted - created_) + " tokens were not deleted";
        return wrong;
    }

private:
    int64_t created_ = 0;
    std::string tree_;
    std::string treeFault_;
};

}  // namespace

int main(int argc, char** argv)
{
    ConditionTarget target;
    return runFuzzDriver(argc, argv, target);
}
