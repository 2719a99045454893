#include "compcore/frontend/argument_reversal.h"

#include "compcore/base/holding.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <new>
#include <string>

int16_t gCallArgumentCount = 0;
std::vector<const char*> gReversedTexts;
int16_t gReversalDepth = 0;

namespace {

constexpr unsigned kTooManyArgumentsText = 489;
constexpr unsigned kNestedTooDeepText = 610;
constexpr unsigned kNoMemoryText = 611;
constexpr unsigned kArgumentTextLongText = 2265;

// A character of the argument text and where it stood in the source.
struct SourceChar {
    char c;
    uint16_t line;
    uint16_t column;
};

// The next character and its source position; c is 0 at the end of the
// input. lineBreak (when given) tells whether a line ended before it.
SourceChar readSourceChar(bool* lineBreak = nullptr)
{
    if (lineBreak)
        *lineBreak = *gSourceCursor == 0;
    const char c = nextSourceChar();
    if (c == 0)
        return {0, 0, 0};
    --gSourceCursor;
    const SourceChar read{c, currentSourceLine(), currentSourceColumn()};
    ++gSourceCursor;
    return read;
}

// The argument list read up to its closing ")": the characters of each
// argument, in source order.
class ArgumentCollector {
public:
    // False after 489 (the rest of the list is read and dropped).
    bool collect()
    {
        const Holding<uint8_t> brackets(gSuspendBracketCheck, gSuspendBracketCheck);
        skipBlanks();
        arguments_.emplace_back();
        int depth = 0;
        // Braces (of a refused compound literal or statement expression)
        // keep their commas inside one argument.
        int braces = 0;
        char quote = 0;
        bool ok = true;
        for (;;) {
            bool lineBreak = false;
            if (!quote && braces == 0 && statementEndsAhead(lineBreak, afterParenthesis())) {
                reportExpectedChar(')');
                return ok;
            }
            const SourceChar read = readSourceChar(lineBreak ? nullptr : &lineBreak);
            if (read.c == 0)
                return ok;
            // The copy is one line: a line break in the list stands there
            // as the blank that keeps the words on either side apart.
            if (lineBreak && !quote && !arguments_.back().empty())
                store({' ', read.line, read.column}, ok);
            if (quote) {
                store(read, ok);
                if (read.c == '\\') {
                    store(readSourceChar(), ok);
                } else if (read.c == quote) {
                    quote = 0;
                    gSuspendBracketCheck = brackets.saved();
                }
                continue;
            }
            if (read.c == '"' || read.c == '\'') {
                quote = read.c;
                gSuspendBracketCheck = 1;
            } else if (read.c == '{') {
                ++braces;
            } else if (read.c == '}' && braces > 0) {
                --braces;
            } else if (read.c == '(') {
                ++depth;
            } else if (read.c == ')') {
                if (depth == 0) {
                    ends_.push_back(read);
                    return ok;
                }
                --depth;
            } else if (read.c == ',' && depth == 0 && braces == 0) {
                if (ok && arguments_.size() >= static_cast<size_t>(kArgumentLimit))
                    overflow(ok, kTooManyArgumentsText, kArgumentLimit);
                if (ok) {
                    ends_.push_back(read);
                    arguments_.emplace_back();
                }
                continue;
            }
            store(read, ok);
            // The trail byte of a double-byte character goes with it.
            if (isLeadByte(read.c) && *gSourceCursor)
                store(readSourceChar(), ok);
        }
    }

    // No argument holds a ';', '{' or '}': where one comes next (after a
    // line break, when lineBreak is set), the list's ')' is missing and the
    // list ends before the end of its statement.
    // A '{' just after a ')' opens a (refused) compound literal's values,
    // which stay in the argument.
    static bool statementEndsAhead(bool& lineBreak, bool afterParenthesis)
    {
        lineBreak = *gSourceCursor == 0;
        if (lineBreak)
            skipBlanks();
        const char c = *gSourceCursor;
        return c == ';' || (c == '{' && !afterParenthesis) || c == '}';
    }

    // Whether the argument read so far ends in ')', blanks aside.
    bool afterParenthesis() const
    {
        const std::vector<SourceChar>& argument = arguments_.back();
        for (auto it = argument.rbegin(); it != argument.rend(); ++it)
            if (!isBlankChar(it->c))
                return it->c == ')';
        return false;
    }

    const std::vector<std::vector<SourceChar>>& arguments() const { return arguments_; }
    // The source position of the "," or ")" that ended an argument (the
    // last one's is missing when the input ended inside the list).
    SourceChar endOf(size_t argument) const
    {
        return argument < ends_.size() ? ends_[argument] : SourceChar{0, 0, 0};
    }
    int count() const
    {
        return arguments_.size() == 1 && arguments_[0].empty() ? 0 : static_cast<int>(arguments_.size());
    }

private:
    void store(const SourceChar& read, bool& ok)
    {
        if (!ok || read.c == 0)
            return;
        if (++stored_ > kArgumentTextLimit) {
            overflow(ok, kArgumentTextLongText, kArgumentTextLimit);
            return;
        }
        arguments_.back().push_back(read);
    }
    // The limit passed, said once with its number: the list is read on and dropped.
    void overflow(bool& ok, unsigned text, int limit)
    {
        reportErrorAtCursor(loadResourceString(text), limit);
        ok = false;
        arguments_.clear();
        arguments_.emplace_back();
        ends_.clear();
    }

    std::vector<std::vector<SourceChar>> arguments_;
    std::vector<SourceChar> ends_;
    int stored_ = 0;
};

void append(ReversedText& copy, const SourceChar& c)
{
    copy.text.push_back(c.c);
    copy.lines.appendElement(c.line);
    copy.columns.appendElement(c.column);
}

}  // namespace

std::unique_ptr<ReversedText> reverseArgumentText()
{
    ArgumentCollector collector;
    const bool ok = collector.collect();
    gCallArgumentCount = static_cast<int16_t>(ok ? collector.count() : 0);
    if (!ok)
        return nullptr;
    if (gReversedTexts.size() >= static_cast<size_t>(kReversedTextLimit)) {
        reportNumberedError(kNestedTooDeepText);
        gCallArgumentCount = 0;
        return nullptr;
    }
    std::unique_ptr<ReversedText> copy;
    try {
        copy = std::make_unique<ReversedText>();
        const auto& arguments = collector.arguments();
        for (size_t i = arguments.size(); i-- > 0;) {
            for (const SourceChar& c : arguments[i])
                append(*copy, c);
            // An argument's end stands where its last character was; an
            // empty one's where the "," or ")" after it stands.
            const char end = i == 0 ? ')' : ',';
            if (arguments[i].empty()) {
                const SourceChar at = collector.endOf(i);
                append(*copy, {end, at.line, at.column});
            } else {
                const SourceChar& last = arguments[i].back();
                append(*copy, {end, last.line, static_cast<uint16_t>(last.column + 1)});
            }
        }
        append(*copy, {0, 0, 0});
    } catch (const std::bad_alloc&) {
        reportNumberedError(kNoMemoryText);
        gCallArgumentCount = 0;
        return nullptr;
    }
    return copy;
}

ReverseFunctionArguments::ReverseFunctionArguments() : copy_(reverseArgumentText())
{
    if (!copy_)
        return;
    ++gReversalDepth;
    gReversedTexts.push_back(copy_->text.data());
    cursor_ = gSourceCursor;
    lineMapBase_ = gLineMapBase;
    lineMap_ = gLineMap;
    columnMap_ = gColumnMap;
    // The copy ends with the list: nothing reads on into further lines.
    confined_ = gLineConfined;
    gLineConfined = 1;
    gSourceCursor = copy_->text.data();
    gLineMapBase = copy_->text.data();
    gLineMap = &copy_->lines;
    gColumnMap = &copy_->columns;
}

ReverseFunctionArguments::~ReverseFunctionArguments()
{
    if (!copy_)
        return;
    --gReversalDepth;
    gReversedTexts.pop_back();
    gSourceCursor = cursor_;
    gLineMapBase = lineMapBase_;
    gLineMap = lineMap_;
    gColumnMap = columnMap_;
    gLineConfined = confined_;
}
