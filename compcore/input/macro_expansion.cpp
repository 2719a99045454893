// The expansion loop of a text, the position maps of a logical line and the
// joining of adjacent string literals.
#include "compcore/input/macro_expansion.h"

#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/escape_joints.h"
#include "compcore/input/expansion_holders.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_reader.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/preprocessor_statics.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstring>

int16_t gMacroDepth = 0;
ExpandableBuffer<char>* gExpandedLine = nullptr;
ExpandableBuffer<uint16_t>* gExpandedLineMap = nullptr;
ExpandableBuffer<uint16_t>* gExpandedColumnMap = nullptr;
ExpandableBuffer<char>* gIdentifierScratch = nullptr;
uint8_t gLastLineEndedInQuote = 0;
ExpandableBuffer<char>* gMacroOutput = nullptr;

namespace {

constexpr unsigned kUnclosedLiteralText = 492;
constexpr unsigned kContinuedStringText = 3043;
constexpr unsigned kNestedTooDeeplyText = 2145;
// Expansion levels a line may nest (invocations inside arguments).
constexpr int16_t kMaxMacroDepth = 200;

// One line map and one column map.
struct MapPair {
    ExpandableBuffer<uint16_t>* lines = nullptr;
    ExpandableBuffer<uint16_t>* columns = nullptr;
};

// The two alternating working pairs that take the input maps of a rescan.
MapPair gWorkingMaps[2];
int gNextWorkingPair = 0;

// The name of the outermost invocation being expanded: the messages of an
// expansion point at it, whatever further lines its arguments read.
SourcePosition gInvocation;
bool gInvocationKnown = false;

// The position state of the logical line being expanded (depth 1).
struct LineState {
    bool active = false;
    ExpandableBuffer<char>* input = nullptr;   // the buffer being read
    MapPair inputMaps;                         // positions of its text characters
    uint16_t synced = 0;                       // input characters already in the output maps
    bool argumentLiteralReported = false;      // an argument's literal ended with its line
};
LineState gLine;

// The literal continued on the lines being read was said already.
bool gContinuedLiteralSaid = false;

bool isDigitChar(char c)
{
    return hasCharClass(c, kClassDigit);
}

// 1 when a character (not the end of the text) is pushed back.
int pushedBackChars(const ExpandableBuffer<char>& buffer)
{
    return buffer.pushedBack && buffer.currentChar ? 1 : 0;
}

// Text characters read so far (the position less the mark bytes and a
// pushed-back character).
uint16_t charsRead(const ExpandableBuffer<char>& buffer)
{
    return static_cast<uint16_t>(buffer.position - buffer.markBytesRead - pushedBackChars(buffer));
}

uint16_t mapEntry(const ExpandableBuffer<uint16_t>* map, uint32_t index)
{
    if (!map || map->end == 0)
        return 1;
    return index < map->end ? map->data[index] : map->data[map->end - 1];
}

// Reads from the position with every character echoed to the output; at
// depth 1 marks are applied only, deeper they are echoed to the output too.
void startReader(ExpandableBuffer<char>& buffer, ExpandableBuffer<char>* output, bool depthOne)
{
    const uint16_t position = buffer.position;
    clearReader(buffer);
    buffer.position = position;
    buffer.applyMarks = 1;
    buffer.charEchoTarget = output;
    if (!depthOne) {
        buffer.echoMarks = 1;
        buffer.markEchoTarget = output;
    }
}

// Copies the positions of the input characters read since the last call.
void syncOutputMaps()
{
    const uint16_t read = charsRead(*gLine.input);
    for (uint32_t i = gLine.synced; i < read; ++i) {
        gExpandedLineMap->appendElement(mapEntry(gLine.inputMaps.lines, i));
        gExpandedColumnMap->appendElement(mapEntry(gLine.inputMaps.columns, i));
    }
    if (read > gLine.synced)
        gLine.synced = read;
}

void truncateMap(ExpandableBuffer<uint16_t>& map, uint16_t length)
{
    if (map.end > length) {
        map.end = length;
        map.position = length;
        map.data[length] = 0;
    }
}

// Cuts the output back to the length it had before an invocation. Deeper
// than a logical line the marks read in between (say an outer macro's exit
// mark before the parenthesis) stay, so that every entry keeps its exit.
void cutOutput(ExpandableBuffer<char>& output, uint16_t length, bool keepMarks)
{
    uint16_t kept = length;
    if (keepMarks) {
        for (uint16_t i = length; i < output.end;) {
            if (i + kMarkLength <= output.end && expansionMarkAt(output.data + i)) {
                std::memmove(output.data + kept, output.data + i, kMarkLength);
                kept = static_cast<uint16_t>(kept + kMarkLength);
                i = static_cast<uint16_t>(i + kMarkLength);
            } else {
                ++i;
            }
        }
    }
    if (kept < output.end) {
        output.end = kept;
        output.position = kept;
        output.data[kept] = 0;
    }
}

// The name's identifier, cut to the length an identifier may have (a
// double-byte character is never split).
void nameFromScratch(char* name)
{
    const ExpandableBuffer<char>& scratch = *gIdentifierScratch;
    int length = 0;
    while (length < scratch.end) {
        const int size = charLengthAt(scratch.data + length);
        if (length + size > kIdentifierLimit)
            break;
        length += size;
    }
    std::memcpy(name, scratch.data, static_cast<size_t>(length));
    name[length] = 0;
}

// Reads the rest of an identifier whose first character was just read.
char readIdentifierInto(ExpandableBuffer<char>& reader, char first)
{
    ExpandableBuffer<char>& scratch = *gIdentifierScratch;
    scratch.clear();
    char c = first;
    char last = first;
    for (;;) {
        scratch.appendElement(c);
        last = c;
        if (isLeadByte(c))
            if (const char trail = readTrailByte(reader)) {
                scratch.appendElement(trail);
                last = trail;
            }
        // An identifier never runs through an expansion mark: the text on
        // the other side belongs to another expansion or to the line.
        if (!reader.pushedBack && reader.position + kMarkLength <= reader.end &&
            expansionMarkAt(reader.data + reader.position))
            return last;
        c = readChar(reader);
        if (!isIdentifierChar(c))
            break;
    }
    unread(reader);
    return last;
}

// Skips a literal whose opening quote was just read; false when the text
// ended inside it.
bool skipLiteral(ExpandableBuffer<char>& reader, char quote)
{
    for (;;) {
        const char c = readChar(reader);
        if (!c)
            return false;
        if (c == '\\') {
            const char next = readChar(reader);
            if (!next)
                return false;
            if (isLeadByte(next))
                readTrailByte(reader);
        } else if (isLeadByte(c)) {
            readTrailByte(reader);
        } else if (c == quote) {
            return true;
        }
    }
}

// A number that starts with 0: its letters and digits are never taken as an
// identifier. Answers the last character consumed.
char skipZeroNumber(ExpandableBuffer<char>& reader)
{
    char last = readChar(reader);
    if (!last)
        return 0;
    if (last == kSeparatorBlank) {   // the number ended before it
        unread(reader);
        return '0';
    }
    if (isLeadByte(last))
        readTrailByte(reader);
    const bool hex = last == 'x' || last == 'X';
    for (;;) {
        const char c = readChar(reader);
        if (hex ? !isIdentifierChar(c) : !isDigitChar(c))
            break;
        last = c;
        if (isLeadByte(c))
            readTrailByte(reader);
    }
    unread(reader);
    return last;
}

bool startsWithAsmWord(const char* text)
{
    return std::strncmp(text, "asm", 3) == 0 && !isIdentifierChar(text[3]);
}

// The state of one expansion loop: its input, which it may replace with a
// replacement followed by the rest, and its output.
struct ExpansionScan {
    ExpandableBuffer<char>* input;
    PooledText ownedInput;   // the input when it is not the text the call started with
    ExpandableBuffer<char>* output;
    bool depthOne;
    bool asmLine;
    int stringLiterals = 0;
};

// The first character of the input not read yet (a pushed-back one first).
char nextUnreadChar(const ExpandableBuffer<char>& input)
{
    if (input.pushedBack)
        return static_cast<char>(input.currentChar);
    return firstTextChar(input, input.position);
}

void insertSeparatorAt(ExpandableBuffer<char>& buffer, uint16_t index)
{
    buffer.appendElement(kSeparatorBlank);
    std::memmove(buffer.data + index + 1, buffer.data + index, static_cast<size_t>(buffer.end - 1 - index));
    buffer.data[index] = kSeparatorBlank;
}

// Keeps the replacement from joining the text on either side into one token
// ("-ERR" with ERR as -1 must stay "- -1"): a separator goes between them. A
// name glued to the number before it (a suffix such as the E5 of 1E5) is
// replaced in place.
void separateFromNeighbours(const ExpansionScan& scan, ExpandableBuffer<char>& replacement,
                            const ExpandableBuffer<char>& rest, bool gluedName)
{
    const char first = firstTextChar(replacement, 0);
    const char after = nextUnreadChar(rest);
    if (first) {
        if (wouldJoinText(replacement, replacement.end, after))
            replacement.appendElement(kSeparatorBlank);
        if (!gluedName && wouldJoinText(*scan.output, scan.output->end, first))
            insertSeparatorAt(replacement, 0);
    } else if (wouldJoinText(*scan.output, scan.output->end, after)) {
        replacement.appendElement(kSeparatorBlank);
    }
}

// Continues reading at the replacement with the rest of the input behind it.
void rescan(ExpansionScan& scan, PooledText& replacement, const SourcePosition& name, bool gluedName)
{
    ExpandableBuffer<char>& next = *replacement.get();
    ExpandableBuffer<char>& input = *scan.input;
    separateFromNeighbours(scan, next, input, gluedName);
    next.position = 0;
    if (scan.depthOne) {
        int pair = gNextWorkingPair;
        if (gWorkingMaps[pair].lines == gLine.inputMaps.lines)   // never the maps being copied from
            pair = 1 - pair;
        gNextWorkingPair = 1 - pair;
        MapPair& maps = gWorkingMaps[pair];
        maps.lines->clear();
        maps.columns->clear();
        const int produced = countRemaining(next);
        maps.lines->fill(name.line, static_cast<uint32_t>(produced));
        maps.columns->fill(name.column, static_cast<uint32_t>(produced));
        const uint32_t restStart = charsRead(input);
        const uint32_t restCount = static_cast<uint32_t>(countRemaining(input) + pushedBackChars(input));
        for (uint32_t i = restStart; i < restStart + restCount; ++i) {
            maps.lines->appendElement(mapEntry(gLine.inputMaps.lines, i));
            maps.columns->appendElement(mapEntry(gLine.inputMaps.columns, i));
        }
        gLine.inputMaps = maps;
        gLine.synced = 0;
    }
    next.append(input);
    next.position = 0;
    startReader(next, scan.output, scan.depthOne);
    scan.ownedInput.reset(replacement.release());
    scan.input = scan.ownedInput.get();
    if (scan.depthOne)
        gLine.input = scan.input;
}

// An identifier that names a macro not being expanded: true when it was
// replaced (the scan goes on in the replacement); false when it stays. Sets
// stop when the line ends after the name (the search for '(' read the next
// line, which stays for the next logical line).
bool expandIdentifier(ExpansionScan& scan, macroinfo* macro, uint16_t before, const SourcePosition& name,
                      bool gluedName, bool& stop)
{
    ExpandableBuffer<char>& input = *scan.input;
    Restore<SourcePosition> invocation(gInvocation);
    Restore<bool> invocationKnown(gInvocationKnown);
    if (scan.depthOne) {
        gInvocation = name;
        gInvocationKnown = true;
    }
    if (macro->functionLike) {
        input.refilled = 0;
        char c;
        {
            Restore<uint8_t> refill(input.refillAllowed);
            input.refillAllowed = scan.depthOne && !gLineConfined ? 1 : 0;
            c = readNonBlank(input, true);
        }
        if (c != '(') {
            const bool readNextLine = input.refilled && c != 0;
            unread(input);
            if (readNextLine) {
                gLineBuffer->lineAlreadyBuilt = 1;
                stop = true;
            }
            return false;
        }
    }
    PooledText replacement;
    replacement.take();
    {
        Restore<ExpandableBuffer<char>*> output(gMacroOutput);
        gMacroOutput = scan.output;
        expandInvocation(input, macro, *replacement.get());
    }
    if (scan.depthOne)
        syncOutputMaps();
    cutOutput(*scan.output, before, !scan.depthOne);
    if (scan.depthOne) {
        truncateMap(*gExpandedLineMap, scan.output->end);
        truncateMap(*gExpandedColumnMap, scan.output->end);
    }
    rescan(scan, replacement, name, gluedName);
    return true;
}

void scanText(ExpansionScan& scan)
{
    char previous = ' ';
    for (;;) {
        ExpandableBuffer<char>& input = *scan.input;
        const char c = readChar(input);
        if (!c)
            return;
        if (c == '0') {
            const char last = skipZeroNumber(input);
            if (!last)
                return;
            previous = last;
            continue;
        }
        if (isIdentifierStart(c)) {
            const uint16_t before = static_cast<uint16_t>(scan.output->end - 1);
            SourcePosition position;
            if (scan.depthOne) {
                const uint32_t nameIndex = static_cast<uint32_t>(charsRead(input) - 1);
                position.line = mapEntry(gLine.inputMaps.lines, nameIndex);
                position.column = mapEntry(gLine.inputMaps.columns, nameIndex);
            }
            const bool gluedName = isIdentifierChar(previous);
            previous = readIdentifierInto(input, c);
            char name[kIdentifierBufferSize];
            nameFromScratch(name);
            macroinfo* macro = findMacro(gMacroTable, name);
            if (!macro || macro->activeCount > 0)
                continue;
            bool stop = false;
            if (expandIdentifier(scan, macro, before, position, gluedName, stop))
                previous = ' ';
            if (stop)
                return;
            continue;
        }
        if ((c == '"' || c == '\'') && previous != '\\') {
            if (c == '"')
                ++scan.stringLiterals;
            previous = c;
            const SourcePosition quote = positionOfLastRead(input);
            if (!skipLiteral(input, c)) {
                if (gSourceMode != 0 && !scan.asmLine)
                    reportUnclosedLiteral(quote, c, false);
                return;
            }
            continue;
        }
        // The parsers read a separator between tokens (never one inside a
        // literal) as the blank it stands for; deeper it stays for the
        // stringising of an argument.
        if (c == kSeparatorBlank && scan.depthOne)
            scan.output->data[scan.output->end - 1] = ' ';
        previous = c;
        if (isLeadByte(c))
            if (const char trail = readTrailByte(input))
                previous = trail;
    }
}

// Joins string literals separated only by blanks; the joined line and its
// maps replace gExpandedLine and its maps.
void joinAdjacentLiterals()
{
    ExpandableBuffer<char>* line = gCharBufferPool->take();
    ExpandableBuffer<uint16_t>* lines = gMapBufferPool->take();
    ExpandableBuffer<uint16_t>* columns = gMapBufferPool->take();
    const ExpandableBuffer<char>& from = *gExpandedLine;
    const char* s = from.data;
    const uint16_t n = from.end;
    auto copy = [&](uint16_t i) {
        line->appendElement(s[i]);
        lines->appendElement(mapEntry(gExpandedLineMap, i));
        columns->appendElement(mapEntry(gExpandedColumnMap, i));
    };
    auto copyChar = [&](uint16_t& i) {
        const int size = charLengthAt(s + i);
        for (int k = 0; k < size; ++k)
            copy(static_cast<uint16_t>(i + k));
        i = static_cast<uint16_t>(i + size);
    };
    // The closing quote of the character literal that starts at i, or 0
    // when the text has none (as after the register name af' in assembly).
    auto characterLiteralEnd = [&](uint16_t i) -> uint16_t {
        for (uint16_t j = static_cast<uint16_t>(i + 1); j < n; j = static_cast<uint16_t>(j + charLengthAt(s + j))) {
            if (s[j] == '\\' && j + 1 < n)
                ++j;
            else if (s[j] == '\'')
                return j;
        }
        return 0;
    };
    // A numeric escape that ends the literal keeps its digits to itself when
    // the next literal's text is joined to it.
    auto closeEscape = [&](uint16_t escapeAt, uint16_t escapeOut, uint16_t closingQuote, char next) {
        const std::string closed = closedEscape(s + escapeAt, s + closingQuote, next);
        if (closed.empty())
            return;
        line->dropFrom(escapeOut);
        lines->dropFrom(escapeOut);
        columns->dropFrom(escapeOut);
        for (const char c : closed) {
            line->appendElement(c);
            lines->appendElement(mapEntry(gExpandedLineMap, escapeAt));
            columns->appendElement(mapEntry(gExpandedColumnMap, escapeAt));
        }
    };
    uint16_t i = 0;
    while (i < n) {
        const bool escaped = i > 0 && s[i - 1] == '\\';
        if (s[i] == '\'' && !escaped) {
            // A character literal is copied whole: a double quote in it
            // starts no string.
            const uint16_t close = characterLiteralEnd(i);
            if (close) {
                while (i <= close)
                    copyChar(i);
                continue;
            }
        }
        if (s[i] != '"' || escaped) {
            copyChar(i);
            continue;
        }
        copy(i++);   // the opening quote
        // The last escape of the last literal with text: where it starts in
        // the line and in the joined text, and the quote that closes its
        // literal. Empty literals between leave it as it is: their
        // follower's digits must not join it either.
        uint16_t escapeAt = n;
        uint16_t escapeOut = 0;
        uint16_t escapeEnd = n;
        for (;;) {
            const bool hasText = i < n && s[i] != '"';
            if (hasText)
                escapeAt = n;
            while (i < n && s[i] != '"') {
                if (s[i] == '\\' && i + 1 < n) {
                    escapeAt = i;
                    escapeOut = line->end;
                    copy(i++);
                }
                copyChar(i);
            }
            if (i >= n)
                break;   // an unclosed literal ends the joining
            if (hasText)
                escapeEnd = i;
            uint16_t j = static_cast<uint16_t>(i + 1);
            while (j < n && isBlankChar(s[j]))
                ++j;
            if (j < n && s[j] == '"') {
                const bool nextHasText = j + 1 < n && s[j + 1] != '"';
                if (escapeAt < n && nextHasText)
                    closeEscape(escapeAt, escapeOut, escapeEnd, s[j + 1]);
                i = static_cast<uint16_t>(j + 1);   // drops the quotes and the blanks between
                continue;
            }
            copy(i++);   // the closing quote
            break;
        }
    }
    gCharBufferPool->giveBack(gExpandedLine);
    gMapBufferPool->giveBack(gExpandedLineMap);
    gMapBufferPool->giveBack(gExpandedColumnMap);
    gExpandedLine = line;
    gExpandedLineMap = lines;
    gExpandedColumnMap = columns;
}

// The string literals that start a line continuing the last one's literal
// become blanks (the maps keep their columns): the rest of the line is read
// as if the first line's literal ended the text.
void blankLeadingLiterals(ExpandableBuffer<char>& text)
{
    uint16_t i = 0;
    while (i < text.end && text.data[i] == '"') {
        uint16_t close = static_cast<uint16_t>(i + 1);
        while (close < text.end && text.data[close] != '"')
            close = static_cast<uint16_t>(close + (text.data[close] == '\\' && close + 1 < text.end ? 2 : 1));
        if (close >= text.end)
            return;   // an unclosed literal is said where it is read
        while (i <= close)
            text.data[i++] = ' ';
        while (i < text.end && isBlankChar(text.data[i]))
            ++i;
    }
}

void resetActiveSlots()
{
    for (int slot = gHighestActiveSlot; slot >= 1; --slot) {
        if (gActiveMacros[slot])
            gActiveMacros[slot]->activeCount = 0;
        gActiveMacros[slot] = nullptr;
    }
    gHighestActiveSlot = 0;
}

// Ends a logical line's expansion on every exit: the line's reader flags,
// the slots and the position state.
class LineExpansionGuard {
public:
    explicit LineExpansionGuard(ExpandableBuffer<char>& text) : text_(text) {}
    ~LineExpansionGuard()
    {
        clearReader(text_);
        resetActiveSlots();
        gLine = LineState();
    }
    LineExpansionGuard(const LineExpansionGuard&) = delete;
    LineExpansionGuard& operator=(const LineExpansionGuard&) = delete;

private:
    ExpandableBuffer<char>& text_;
};

void expandLine(ExpandableBuffer<char>* text)
{
    LineExpansionGuard guard(*text);
    uint32_t start = 0;
    if (gSourceCursor > text->data && gSourceCursor <= text->data + text->end)
        start = static_cast<uint32_t>(gSourceCursor - text->data);

    // A literal continued on the next line is said once, on the first line
    // that continues it, however many lines it goes on over; the literals
    // that continue it are ignored. A blank line between does not end it,
    // nor does a macro's literal at the end of the line before start it any
    // less than a literal written there.
    trimTrailingBlanks(*text);
    bool continuesLiteral = false;
    if (text->end > 0 && text->data[0] == '"' && gLastLineEndedInQuote) {
        continuesLiteral = true;
        const bool endsInQuote = text->data[text->end - 1] == '"';
        if (!gContinuedLiteralSaid) {
            setLineStart(text->data);
            reportErrorAtCursor("%s", loadResourceString(kContinuedStringText));
            gContinuedLiteralSaid = true;
        }
        blankLeadingLiterals(*text);
        trimTrailingBlanks(*text);
        start = 0;
        // A line of nothing but literals hands the literal on to the next.
        gLastLineEndedInQuote = text->end == 0 && endsInQuote ? 1 : 0;
    } else if (text->end > 0) {
        gLastLineEndedInQuote = 0;
    }
    if (!continuesLiteral && text->end > 0)
        gContinuedLiteralSaid = false;
    if (start > text->end)
        start = text->end;
    if (start > 0)
        while (start < text->end && isBlankChar(text->data[start]))
            ++start;

    gExpandedLine->resetReader();
    gExpandedLineMap->resetReader();
    gExpandedColumnMap->resetReader();
    gLineMap = gRawLineMap;
    gColumnMap = gRawColumnMap;

    ExpansionScan scan;
    scan.input = text;
    scan.output = gExpandedLine;
    scan.depthOne = true;
    scan.asmLine = startsWithAsmWord(text->data);
    text->position = static_cast<uint16_t>(start);
    startReader(*text, gExpandedLine, true);
    gLine.active = true;
    gLine.input = text;
    gLine.inputMaps = {gRawLineMap, gRawColumnMap};
    gLine.synced = static_cast<uint16_t>(start);

    scanText(scan);

    syncOutputMaps();
    truncateMap(*gExpandedLineMap, gExpandedLine->end);
    truncateMap(*gExpandedColumnMap, gExpandedLine->end);
    scan.ownedInput.reset(nullptr);
    gLine = LineState();
    resetActiveSlots();
    if (scan.stringLiterals >= 2)
        joinAdjacentLiterals();
    if (gExpandedLine->end > 0 && !gLastLineEndedInQuote) {
        uint32_t last = gExpandedLine->end;
        while (last > 0 && isBlankChar(gExpandedLine->data[last - 1]))
            --last;
        gLastLineEndedInQuote = last > 0 && gExpandedLine->data[last - 1] == '"' ? 1 : 0;
    }
    gLineMap = gExpandedLineMap;
    gColumnMap = gExpandedColumnMap;
    setLineStart(gExpandedLine->data);
}

}  // namespace

SourcePosition invocationPosition()
{
    if (gInvocationKnown)
        return gInvocation;
    SourcePosition cursor;
    cursor.line = currentSourceLine();
    cursor.column = currentSourceColumn();
    return cursor;
}

SourcePosition positionOfLastRead(const ExpandableBuffer<char>& reader)
{
    if (!gLine.active || &reader != gLine.input)
        return invocationPosition();
    const uint16_t read = charsRead(reader);
    const uint32_t index = read > 0 ? read - 1u : 0u;
    SourcePosition at;
    at.line = mapEntry(gLine.inputMaps.lines, index);
    at.column = mapEntry(gLine.inputMaps.columns, index);
    return at;
}

void reportNumberedAt(const SourcePosition& at, unsigned number, int argument)
{
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, number, argument);
    reportErrorAt(at.line, at.column, "%s", text);
}

void reportUnclosedLiteral(const SourcePosition& at, char quote, bool inArgument)
{
    // The replacement that holds an argument's unclosed literal is rescanned
    // and meets it again: one fault, one message.
    if (!inArgument && gLine.argumentLiteralReported)
        return;
    if (inArgument)
        gLine.argumentLiteralReported = true;
    // The text names what is missing: here the closing quote.
    const char missing[2] = {quote, 0};
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, kUnclosedLiteralText, missing);
    reportErrorAt(at.line, at.column, "%s", text);
}

void mapsBeforeRefill(ExpandableBuffer<char>& buffer)
{
    if (gLine.active && &buffer == gLine.input)
        syncOutputMaps();
}

void mapsAfterRefill(ExpandableBuffer<char>& buffer)
{
    if (gLine.active && &buffer == gLine.input) {
        gLine.inputMaps = {gRawLineMap, gRawColumnMap};
        gLine.synced = 0;
    }
}

void expandMacros(ExpandableBuffer<char>* text)
{
    Restore<int16_t> depth(gMacroDepth);
    ++gMacroDepth;
    // Each argument is expanded one level deeper on the stack: a line of
    // invocations nested in each other's arguments would exhaust it.
    if (gMacroDepth > kMaxMacroDepth)
        reportFatalAtCursor("%s", loadResourceString(kNestedTooDeeplyText));
    if (gMacroDepth == 1) {
        expandLine(text);
        return;
    }
    ExpansionScan scan;
    scan.input = text;
    scan.output = gMacroOutput;
    scan.depthOne = false;
    scan.asmLine = gLineBuffer && startsWithAsmWord(gLineBuffer->data);
    startReader(*text, gMacroOutput, false);
    scanText(scan);
}

void resetMacroNesting()
{
    gMacroDepth = 0;
    // No literal goes on from another compile's last line.
    gLastLineEndedInQuote = 0;
    gContinuedLiteralSaid = false;
    gInvocationKnown = false;
    gNextWorkingPair = 0;
    resetActiveSlots();
}

void initMacroExpansionStatics()
{
    if (!gExpandedLine)
        gExpandedLine = gCharBufferPool->take();
    if (!gExpandedLineMap)
        gExpandedLineMap = gMapBufferPool->take();
    if (!gExpandedColumnMap)
        gExpandedColumnMap = gMapBufferPool->take();
    for (MapPair& pair : gWorkingMaps) {
        if (!pair.lines)
            pair.lines = gMapBufferPool->take();
        if (!pair.columns)
            pair.columns = gMapBufferPool->take();
    }
    if (!gIdentifierScratch)
        gIdentifierScratch = new ExpandableBuffer<char>;
}

void releaseMacroExpansionStatics()
{
    delete gExpandedLine;
    gExpandedLine = nullptr;
    delete gExpandedLineMap;
    gExpandedLineMap = nullptr;
    delete gExpandedColumnMap;
    gExpandedColumnMap = nullptr;
    for (MapPair& pair : gWorkingMaps) {
        delete pair.lines;
        delete pair.columns;
        pair = MapPair();
    }
    delete gIdentifierScratch;
    gIdentifierScratch = nullptr;
}
