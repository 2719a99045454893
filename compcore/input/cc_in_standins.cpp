// STAND-INS of the reading head (see cc_in_standins.h). Each replacing part
// deletes its entries here.
#include "compcore/input/cc_in_standins.h"

#include "compcore/driver/bios_reload.h"
#include "compcore/input/char_class.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// --- Source input: what the line supplier and the library master need ------

namespace {

class InMemoryEditor : public SourceEditorView {
public:
    InMemoryEditor(std::string name, std::vector<std::string> lines)
        : name_(std::move(name)), lines_(std::move(lines)) {}
    uint16_t lineCount() const override { return static_cast<uint16_t>(lines_.size()); }
    const char* lockLine(uint16_t line) override { return line < lines_.size() ? lines_[line].c_str() : ""; }
    void unlockLine(uint16_t) override {}
    const char* fileName() const override { return name_.c_str(); }
    bool isModified() const override { return modified_; }

    bool debugEditor = false;
    bool modified_ = false;

private:
    std::string name_;
    std::vector<std::string> lines_;
};

std::unique_ptr<InMemoryEditor> gStandInEditor;
std::string gStandInModifiedFile;
SourceEditorFinder* gSourceEditorFinder = nullptr;

}  // namespace

SourceEditorFinder* setSourceEditorFinder(SourceEditorFinder* finder)
{
    SourceEditorFinder* old = gSourceEditorFinder;
    gSourceEditorFinder = finder;
    return old;
}

SourceEditorView* findActiveEditor()
{
    return gSourceEditorFinder ? gSourceEditorFinder->activeEditor() : gStandInEditor.get();
}

SourceEditorView* findDebugEditor()
{
    if (gSourceEditorFinder)
        return gSourceEditorFinder->debugEditor();
    return gStandInEditor && gStandInEditor->debugEditor ? gStandInEditor.get() : nullptr;
}

SourceEditorView* findExecutionEditor()
{
    return gStandInEditor.get();
}

bool isModifiedInEditor(const char* path)
{
    if (gSourceEditorFinder)
        return path && gSourceEditorFinder->isModifiedInEditor(path);
    return !gStandInModifiedFile.empty() && lstrcmpiA(gStandInModifiedFile.c_str(), path) == 0;
}

void setStandInEditor(const char* fileName, const std::vector<std::string>& lines)
{
    if (fileName)
        gStandInEditor = std::make_unique<InMemoryEditor>(fileName, lines);
    else
        gStandInEditor.reset();
}

void setStandInDebugEditor(bool modified)
{
    if (!gStandInEditor)
        return;
    gStandInEditor->debugEditor = true;
    gStandInEditor->modified_ = modified;
}

void setStandInModifiedFile(const char* path)
{
    gStandInModifiedFile = path ? path : "";
}


// --- Emit caches, origin directives and the image log ---------------------

void clearNamedEmitCaches()
{
}


// --- Expression compiler --------------------------------------------------

int16_t gConstantType = 0;
int32_t gConstantValue = 0;

namespace {

constexpr unsigned kNotConstantText = 427;
constexpr int16_t kIntType = 2;
constexpr int16_t kLongType = 4;

// A small integer evaluator at the cursor: 32-bit values, C precedence.
class ConstantEvaluator {
public:
    bool evaluate(int32_t& value) { return conditional(value); }

private:
    bool conditional(int32_t& value)
    {
        if (!binary(value, 0))
            return false;
        skipBlanks();
        if (!matchToken("?"))
            return true;
        int32_t whenTrue = 0;
        int32_t whenFalse = 0;
        if (!conditional(whenTrue))
            return false;
        skipBlanks();
        if (!matchToken(":") || !conditional(whenFalse))
            return false;
        value = value ? whenTrue : whenFalse;
        return true;
    }

    struct Operator {
        const char* text;
        int level;
    };

    // Longer operators first so that "<<" is not read as "<".
    const Operator* matchOperator(int level)
    {
        static const Operator kOperators[] = {
            {"||", 0}, {"&&", 1}, {"|", 2}, {"^", 3}, {"&", 4}, {"==", 5}, {"!=", 5},
            {"<<", 7}, {">>", 7}, {"<=", 6}, {">=", 6}, {"<", 6}, {">", 6},
            {"+", 8}, {"-", 8}, {"*", 9}, {"/", 9}, {"%", 9},
        };
        skipBlanks();
        for (const Operator& op : kOperators) {
            const size_t length = std::strlen(op.text);
            if (std::strncmp(gSourceCursor, op.text, length) != 0)
                continue;
            // "|" and "&" must not be the first half of "||" and "&&".
            if (length == 1 && (op.text[0] == '|' || op.text[0] == '&') && gSourceCursor[1] == op.text[0])
                continue;
            if (op.level != level)
                return nullptr;
            gSourceCursor += length;
            return &op;
        }
        return nullptr;
    }

    bool binary(int32_t& value, int level)
    {
        if (level > 9)
            return unary(value);
        if (!binary(value, level + 1))
            return false;
        while (const Operator* op = matchOperator(level)) {
            int32_t right = 0;
            if (!binary(right, level + 1) || !apply(op->text, value, right))
                return false;
        }
        return true;
    }

    static bool apply(const char* op, int32_t& left, int32_t right)
    {
        const uint32_t l = static_cast<uint32_t>(left);
        const uint32_t r = static_cast<uint32_t>(right);
        const std::string o = op;
        if (o == "||") left = (left || right) ? 1 : 0;
        else if (o == "&&") left = (left && right) ? 1 : 0;
        else if (o == "|") left = static_cast<int32_t>(l | r);
        else if (o == "^") left = static_cast<int32_t>(l ^ r);
        else if (o == "&") left = static_cast<int32_t>(l & r);
        else if (o == "==") left = left == right;
        else if (o == "!=") left = left != right;
        else if (o == "<") left = left < right;
        else if (o == ">") left = left > right;
        else if (o == "<=") left = left <= right;
        else if (o == ">=") left = left >= right;
        else if (o == "<<") left = static_cast<int32_t>(l << (r & 31));
        else if (o == ">>") left = left >> (r & 31);
        else if (o == "+") left = static_cast<int32_t>(l + r);
        else if (o == "-") left = static_cast<int32_t>(l - r);
        else if (o == "*") left = static_cast<int32_t>(l * r);
        else if (right == 0) return false;
        else if (o == "/") left = (left == INT32_MIN && right == -1) ? left : left / right;
        else left = (left == INT32_MIN && right == -1) ? 0 : left % right;
        return true;
    }

    bool unary(int32_t& value)
    {
        skipBlanks();
        const char c = *gSourceCursor;
        if (c == '-' || c == '+' || c == '!' || c == '~') {
            ++gSourceCursor;
            if (!unary(value))
                return false;
            const uint32_t v = static_cast<uint32_t>(value);
            if (c == '-') value = static_cast<int32_t>(0u - v);
            else if (c == '!') value = value == 0;
            else if (c == '~') value = static_cast<int32_t>(~v);
            return true;
        }
        if (matchToken("(")) {
            if (!conditional(value))
                return false;
            skipBlanks();
            return matchToken(")") != 0;
        }
        return number(value);
    }

    static bool number(int32_t& value)
    {
        if (!hasCharClass(*gSourceCursor, kClassDigit))
            return false;
        char* end = nullptr;
        value = static_cast<int32_t>(std::strtoul(gSourceCursor, &end, 0));
        gSourceCursor = end;
        while (*gSourceCursor == 'u' || *gSourceCursor == 'U' || *gSourceCursor == 'l' || *gSourceCursor == 'L')
            ++gSourceCursor;
        return !isIdentifierChar(*gSourceCursor);
    }
};

}  // namespace

int32_t evalConstantValue()
{
    int32_t value = 0;
    if (!ConstantEvaluator().evaluate(value)) {
        reportErrorAtCursor("%s", loadResourceString(kNotConstantText));
        return 0;
    }
    gConstantType = (value >= -32768 && value <= 65535) ? kIntType : kLongType;
    gConstantValue = value;
    return value;
}

uint16_t evalConstantExpression()
{
    return static_cast<uint16_t>(evalConstantValue());
}
