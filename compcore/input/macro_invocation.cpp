// Invocations: argument collection, the slot of the recursion guard and the
// body walk with substitution, stringising and pasting.
#include "compcore/input/macro_expansion.h"

#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/expansion_holders.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_reader.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/source_cursor.h"

#include <cstring>
#include <vector>

namespace {

constexpr unsigned kTooManyArgumentsText = 535;
constexpr unsigned kArgumentCountText = 536;
constexpr unsigned kNoFreeSlotText = 539;
// At most this many arguments are collected.
constexpr int kMaxArguments = kMaxMacroParameters;
// Digits of a parameter marker's index at most.
constexpr int kMarkerDigits = 5;

constexpr char kEscape = 27;

// The messages of an invocation point at its macro name.
void reportNumbered(unsigned number, int argument = 0)
{
    reportNumberedAt(invocationPosition(), number, argument);
}

bool isDigitChar(char c)
{
    return hasCharClass(c, kClassDigit);
}

// A parameter marker ESC digits ESC at the text: its index and length.
bool parseMarker(const char* text, unsigned& index, size_t& length)
{
    if (text[0] != kEscape || !isDigitChar(text[1]))
        return false;
    unsigned value = 0;
    size_t i = 1;
    while (isDigitChar(text[i])) {
        if (i > kMarkerDigits)
            return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        ++i;
    }
    if (text[i] != kEscape)
        return false;
    index = value;
    length = i + 1;
    return true;
}

// Bytes of the character at the text, a lead byte with its trail byte.
size_t charSize(const char* text)
{
    return static_cast<size_t>(charLengthAt(text));
}

// One character of the argument inside the string that stringising makes:
// a double quote and a backslash get a backslash before them.
void appendEscaped(const char* at, size_t size, ExpandableBuffer<char>& out)
{
    if (*at == '"' || *at == '\\')
        out.appendElement('\\');
    out.appendElements(at, static_cast<uint32_t>(size));
}

// '#' with a parameter: the raw argument as a string literal (marks dropped).
// Every double quote is escaped; inside a literal of the argument a backslash
// and the character after it are escaped as a pair, so an escaped quote never
// ends the literal and "\n" stays two characters. As in C, white space
// between the argument's tokens becomes one blank, none stands at either
// end, and the separators an expansion put between tokens are not there.
void stringise(const ExpandableBuffer<char>& argument, ExpandableBuffer<char>& out)
{
    out.appendElement('"');
    char literal = 0;   // the quote of the literal being copied, or 0
    bool blankBefore = false;
    const uint16_t opened = out.end;
    for (uint16_t i = 0; i < argument.end;) {
        const char* at = argument.data + i;
        if (i + kMarkLength <= argument.end && expansionMarkAt(at)) {
            i = static_cast<uint16_t>(i + kMarkLength);
            continue;
        }
        const char c = *at;
        size_t size = charSize(at);
        if (!literal && (c == kSeparatorBlank || isBlankChar(c))) {
            blankBefore = blankBefore || c != kSeparatorBlank;
            i = static_cast<uint16_t>(i + size);
            continue;
        }
        if (blankBefore && out.end > opened)
            out.appendElement(' ');
        blankBefore = false;
        if (literal && c == '\\' && i + 1 < argument.end) {
            appendEscaped(at, 1, out);
            const size_t next = charSize(at + 1);
            appendEscaped(at + 1, next, out);
            size = 1 + next;
        } else {
            if (c == '"' || c == '\'') {
                if (!literal)
                    literal = c;
                else if (c == literal)
                    literal = 0;
            }
            if (c == '\\' && !literal)
                out.appendElement(c);   // a backslash outside literals stays as it is
            else
                appendEscaped(at, size, out);
        }
        i = static_cast<uint16_t>(i + size);
    }
    out.appendElement('"');
}

// An argument expanded one level deeper, appended to the replacement.
void appendExpandedArgument(ExpandableBuffer<char>& argument, ExpandableBuffer<char>& replacement)
{
    PooledText expanded;
    ExpandableBuffer<char>* out = expanded.take();
    argument.position = 0;
    clearReader(argument);
    {
        Restore<ExpandableBuffer<char>*> output(gMacroOutput);
        gMacroOutput = out;
        expandMacros(&argument);
    }
    if (wouldJoinTokens(lastTextChar(replacement, replacement.end), firstTextChar(*out, 0)))
        replacement.appendElement(kSeparatorBlank);
    replacement.appendElements(out->data, out->end);
}

// The arguments of one invocation, each in a pooled buffer.
class ArgumentList {
public:
    int count() const { return count_; }
    ExpandableBuffer<char>& operator[](int i) { return *buffers_[i].get(); }
    ExpandableBuffer<char>* add()
    {
        return buffers_[count_++].take();
    }
    void dropLast() { buffers_[--count_].reset(nullptr); }

private:
    PooledText buffers_[kMaxArguments + 1];
    int count_ = 0;
};

// While arguments are collected, marks are not applied but copied into the
// argument being collected; at depth 1 they may continue on further lines.
class CollectingReader {
public:
    CollectingReader(ExpandableBuffer<char>& reader, bool depthOne)
        : reader_(reader),
          applyMarks_(reader.applyMarks),
          echoMarks_(reader.echoMarks),
          refillAllowed_(reader.refillAllowed),
          markEchoTarget_(reader.markEchoTarget)
    {
        reader.applyMarks = 0;
        reader.echoMarks = 1;
        reader.refillAllowed = depthOne ? 1 : 0;
    }
    ~CollectingReader()
    {
        reader_.applyMarks = applyMarks_;
        reader_.echoMarks = echoMarks_;
        reader_.refillAllowed = refillAllowed_;
        reader_.markEchoTarget = markEchoTarget_;
    }
    CollectingReader(const CollectingReader&) = delete;
    CollectingReader& operator=(const CollectingReader&) = delete;

    void collectInto(ExpandableBuffer<char>* argument) { reader_.markEchoTarget = argument; }

private:
    ExpandableBuffer<char>& reader_;
    uint8_t applyMarks_;
    uint8_t echoMarks_;
    uint8_t refillAllowed_;
    ExpandableBuffer<char>* markEchoTarget_;
};

void finishArgument(ExpandableBuffer<char>& argument)
{
    trimTrailingBlanks(argument);
    argument.position = 0;
}

// Copies a literal whole into the argument (marks inside it are dropped).
// A literal never runs on into the next line: one still open at the end of
// its line ends there with 492 at its quote, and the arguments go on in the
// next line. Answers false when the text ended inside the literal and no
// further line may follow.
bool copyLiteral(ExpandableBuffer<char>& reader, char quote, ExpandableBuffer<char>& argument)
{
    const bool lineMayEnd = reader.refillAllowed != 0;
    const SourcePosition opening = positionOfLastRead(reader);
    {
        Restore<uint8_t> echo(reader.echoMarks);
        Restore<uint8_t> refill(reader.refillAllowed);
        reader.echoMarks = 0;
        reader.refillAllowed = 0;
        argument.appendElement(quote);
        for (;;) {
            const char c = readChar(reader);
            if (!c)
                break;   // the text ended inside the literal
            argument.appendElement(c);
            if (c == quote)
                return true;
            char last = c;
            if (c == '\\') {   // the escaped character never ends the literal
                last = readChar(reader);
                if (!last)
                    break;
                argument.appendElement(last);
            }
            if (isLeadByte(last))
                if (const char trail = readTrailByte(reader))
                    argument.appendElement(trail);
        }
    }
    if (!lineMayEnd)
        return false;
    if (gSourceMode != 0)
        reportUnclosedLiteral(opening, quote, true);
    return true;
}

// Skips to the closing parenthesis of the invocation (or the end of the text).
void skipRestOfInvocation(ExpandableBuffer<char>& reader, int depth)
{
    for (;;) {
        const char c = readChar(reader);
        if (!c)
            return;
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return;
    }
}

// Collects the arguments after the opening parenthesis. False when the text
// ended before the closing parenthesis.
bool collectArguments(ExpandableBuffer<char>& reader, ArgumentList& arguments, bool depthOne)
{
    CollectingReader collecting(reader, depthOne);
    ExpandableBuffer<char>* argument = arguments.add();
    collecting.collectInto(argument);
    int depth = 1;
    char previous = 0;
    char c = readNonBlank(reader, true);
    for (;;) {
        if (c == 0) {
            finishArgument(*argument);
            return false;
        }
        if (c == '(') {
            ++depth;
            argument->appendElement(c);
        } else if (c == ')') {
            if (--depth == 0) {
                finishArgument(*argument);
                return true;
            }
            argument->appendElement(c);
        } else if (c == ',' && depth == 1) {
            finishArgument(*argument);
            if (arguments.count() == kMaxArguments) {
                collecting.collectInto(nullptr);
                reportNumbered(kTooManyArgumentsText);
                skipRestOfInvocation(reader, depth);
                return true;
            }
            argument = arguments.add();
            collecting.collectInto(argument);
            previous = 0;
            c = readNonBlank(reader, true);
            continue;
        } else if ((c == '"' || c == '\'') && previous != '\\') {
            if (!copyLiteral(reader, c, *argument)) {
                finishArgument(*argument);
                return false;
            }
        } else if (isBlankChar(c)) {
            argument->appendElement(' ');
        } else {
            argument->appendElement(c);
            if (isLeadByte(c))
                if (const char trail = readTrailByte(reader))
                    argument->appendElement(trail);
        }
        previous = c;
        reader.refilled = 0;
        c = readChar(reader);
        if (reader.refilled && c)
            argument->appendElement(' ');   // the line end between the lines
    }
}

// The slot of the macro, or 0 when it holds none and all are taken.
int slotFor(macroinfo* macro)
{
    for (int slot = 1; slot <= gHighestActiveSlot; ++slot)
        if (gActiveMacros[slot] == macro)
            return slot;
    for (int slot = 1; slot < kActiveMacroSlots; ++slot) {
        if (!gActiveMacros[slot]) {
            gActiveMacros[slot] = macro;
            if (slot > gHighestActiveSlot)
                gHighestActiveSlot = static_cast<int16_t>(slot);
            return slot;
        }
    }
    return 0;
}

bool isBlankAt(const char* body, size_t i)
{
    return isBlankChar(body[i]);
}

// An argument that takes part in a paste, copied raw. The expansions it
// holds whole (an entry mark with its exit) are over: their marks go, so that
// the pasted name is read as one name and expanded again as C does. A mark
// without its partner (an outer expansion that ends or starts inside the
// argument) stays, and with it the recursion guard of that expansion.
void appendPastedArgument(const ExpandableBuffer<char>& argument, ExpandableBuffer<char>& out)
{
    std::vector<bool> dropped(argument.end, false);
    std::vector<uint16_t> openEntries;
    for (uint16_t i = 0; i + kMarkLength <= argument.end;) {
        const int8_t slotByte = expansionMarkAt(argument.data + i);
        if (slotByte == 0) {
            i = static_cast<uint16_t>(i + charSize(argument.data + i));
            continue;
        }
        if (slotByte < 0) {
            openEntries.push_back(i);
        } else if (!openEntries.empty() &&
                   static_cast<int8_t>(argument.data[openEntries.back() + kMarkLength - 1]) == -slotByte) {
            dropped[openEntries.back()] = true;
            dropped[i] = true;
            openEntries.pop_back();
        }
        i = static_cast<uint16_t>(i + kMarkLength);
    }
    for (uint16_t i = 0; i < argument.end;) {
        if (dropped[i]) {
            i = static_cast<uint16_t>(i + kMarkLength);
            continue;
        }
        out.appendElement(argument.data[i]);
        ++i;
    }
}

// The body with its parameter markers replaced.
void walkBody(const macroinfo& macro, ArgumentList& arguments, ExpandableBuffer<char>& out)
{
    const char* body = macro.body;
    const uint16_t parameters = macro.parameterCount;
    size_t p = 0;
    bool afterPaste = false;
    // An expanded argument was just substituted: the body text after it must
    // not join with it (or, for an empty argument, with the text before it).
    bool afterArgument = false;
    // Where the text of a paste whose first operand is an argument starts.
    uint32_t pasteStart = 0;
    while (body[p]) {
        const size_t start = p;
        size_t q = p;
        while (isBlankAt(body, q))
            ++q;
        unsigned index = 0;
        size_t length = 0;
        if (parameters > 0 && parseMarker(body + q, index, length) && index < parameters &&
            static_cast<int>(index) < arguments.count()) {
            size_t r = q + length;
            while (isBlankAt(body, r))
                ++r;
            const bool pasteFollows = body[r] == '#' && body[r + 1] == '#';
            out.appendElements(body + start, static_cast<uint32_t>(q - start));
            ExpandableBuffer<char>& argument = arguments[static_cast<int>(index)];
            if (!(pasteFollows || afterPaste)) {
                appendExpandedArgument(argument, out);
            } else {
                // A paste joins its operands only with each other: the text
                // before it stays apart from its first text.
                if (!afterPaste)
                    pasteStart = out.end;
                if (out.end == pasteStart && argument.end > 0 &&
                    wouldJoinText(out, out.end, firstTextChar(argument, 0))) {
                    out.appendElement(kSeparatorBlank);
                    pasteStart = out.end;
                }
                appendPastedArgument(argument, out);
            }
            // After the argument (expanded, or the last operand of a paste,
            // maybe empty) the body's next text starts a token of its own.
            afterArgument = !pasteFollows;
            if (pasteFollows) {
                r += 2;
                while (isBlankAt(body, r))
                    ++r;
                p = r;
                afterPaste = true;
            } else {
                p = q + length;
                afterPaste = false;
            }
            continue;
        }
        if (parameters > 0 && body[q] == '#' && body[q + 1] != '#') {
            size_t r = q + 1;
            while (isBlankAt(body, r))
                ++r;
            if (parseMarker(body + r, index, length) && index < parameters &&
                static_cast<int>(index) < arguments.count()) {
                out.appendElements(body + start, static_cast<uint32_t>(q - start));
                stringise(arguments[static_cast<int>(index)], out);
                p = r + length;
                afterPaste = false;
                afterArgument = false;
                continue;
            }
        }
        if (body[q] == '#' && body[q + 1] == '#') {
            p = q + 2;
            while (isBlankAt(body, p))
                ++p;
            afterPaste = true;
            afterArgument = false;
            continue;
        }
        if (afterArgument && wouldJoinText(out, out.end, body[start]))
            out.appendElement(kSeparatorBlank);
        afterArgument = false;
        const size_t size = charSize(body + start);
        out.appendElements(body + start, static_cast<uint32_t>(size));
        p = start + size;
        afterPaste = false;
    }
}

}  // namespace

bool expandInvocation(ExpandableBuffer<char>& reader, macroinfo* macro, ExpandableBuffer<char>& replacement)
{
    ArgumentList arguments;
    if (macro->functionLike) {
        // A logical line's invocation may continue on the next lines, unless
        // the line is confined (a condition or a directive constant).
        // An argument list still open where the text ends is no invocation.
        const bool closed = collectArguments(reader, arguments, gMacroDepth == 1 && !gLineConfined);
        const bool valid = closed && (arguments.count() == macro->parameterCount ||
                                      (macro->parameterCount == 0 && arguments.count() == 1 && arguments[0].end == 0));
        if (!valid) {
            reportNumbered(kArgumentCountText);
            return true;
        }
    }
    const int slot = slotFor(macro);
    if (slot == 0) {
        reportNumbered(kNoFreeSlotText, kHighestSlot);
        return true;
    }
    appendMark(replacement, static_cast<int8_t>(-slot));
    walkBody(*macro, arguments, replacement);
    appendMark(replacement, static_cast<int8_t>(slot));
    return true;
}
