#include "compcore/input/logical_lines.h"

#include "compcore/asm/asm_lexer.h"
#include "compcore/asm/asm_tables.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/predefined_macros.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstring>

uint16_t gSourceLineCounters[kSourceLineCounterCount];
uint16_t gSourceIndex = 0;
ExpandableBuffer<char>* gLineBuffer = nullptr;
ExpandableBuffer<uint16_t>* gRawLineMap = nullptr;
ExpandableBuffer<uint16_t>* gRawColumnMap = nullptr;
uint16_t gSourceMode = 1;
PhysicalLineSupplier gPhysicalLineSupplier = nextSourceLine;

namespace {

constexpr unsigned kBadAsmOperandText = 665;
constexpr uint16_t kLargestColumn = 0xFFFF;

// The physical line being read: the supplier's line, its copy without
// trailing blanks, and the index of the next character.
struct PhysicalLine {
    const char* line = nullptr;
    const char* working = nullptr;
    size_t index = 0;
    uint16_t lastLine = 0;
    uint16_t lastColumn = 0;
    // Just past the last character of text read (not a blank).
    uint16_t textEndLine = 0;
    uint16_t textEndColumn = 0;
};
PhysicalLine gPhysical;

void endPhysicalLine()
{
    releaseTrimmedCopy(gPhysical.working, gPhysical.line);
    gPhysical.line = nullptr;
    gPhysical.working = nullptr;
    gPhysical.index = 0;
}

// Reads one logical line from the physical characters.
class LineBuilder {
public:
    void run();

private:
    PositionedChar read();
    void unread(const PositionedChar& c);
    void append(char c, uint16_t line, uint16_t column);
    void append(const PositionedChar& c) { append(c.character, c.line, c.column); }
    void appendWithTrail(const PositionedChar& c);
    bool startsLiteral(char quote) const;
    bool copyLiteral(char quote);
    void appendCommentBlank(uint16_t line, uint16_t column);
    void skipBlockComment();
    void skipRestOfPhysicalLine();
    bool isAsmStatementLine() const;
    bool isCStatementInAsm() const;
    bool holdsDirectiveHashOnly() const;

    PositionedChar pending_{};
    bool hasPending_ = false;
    char previous_ = ' ';
};

PositionedChar LineBuilder::read()
{
    if (hasPending_) {
        hasPending_ = false;
        return pending_;
    }
    PositionedChar c;
    nextPhysicalChar(c);
    return c;
}

void LineBuilder::unread(const PositionedChar& c)
{
    pending_ = c;
    hasPending_ = true;
}

void LineBuilder::append(char c, uint16_t line, uint16_t column)
{
    gLineBuffer->appendElement(c);
    gRawLineMap->appendElement(line);
    gRawColumnMap->appendElement(column);
    previous_ = c;
}

// Appends the character and, for a lead byte, its trail byte; the end of the
// physical line is never taken as a trail byte.
void LineBuilder::appendWithTrail(const PositionedChar& c)
{
    append(c);
    if (!isLeadByte(c.character))
        return;
    const PositionedChar trail = read();
    if (trail.character == 0 || hasCharClass(trail.character, kClassLineEnd))
        unread(trail);
    else
        append(trail);
}

bool LineBuilder::isAsmStatementLine() const
{
    const char* text = gLineBuffer->data;
    return gLineBuffer->end >= 4 && std::strncmp(text, "asm", 3) == 0 && isBlankChar(text[3]);
}

// Blanks (and comments) between a directive's '#' and its name are dropped,
// as C reads them, so that "# define" reaches every directive reader as
// "#define" and a lone '#' (the null directive) as "#".
bool LineBuilder::holdsDirectiveHashOnly() const
{
    return gLineBuffer->end == 1 && gLineBuffer->data[0] == '#';
}

// A line of the form "c statement" inside an assembly block.
bool LineBuilder::isCStatementInAsm() const
{
    const char* text = gLineBuffer->data;
    if (gLineBuffer->end == 0 || (text[0] != 'c' && text[0] != 'C'))
        return false;
    const char second = gLineBuffer->end >= 2 ? text[1] : ';';
    return !isIdentifierChar(second);
}

bool LineBuilder::startsLiteral(char quote) const
{
    if (quote == '"')
        return true;
    if (gSourceMode != 0 && !isAsmStatementLine())
        return true;
    return !isRegisterApostrophe(gLineBuffer->data);
}

// Copies a literal up to its closing quote; true when the physical line
// ended first (which ends the logical line too).
bool LineBuilder::copyLiteral(char quote)
{
    for (;;) {
        const PositionedChar c = read();
        if (c.character == 0)
            return true;
        if (c.character == '\\') {
            const PositionedChar next = read();
            if (next.character == 0)
                continue;   // the literal goes on in the next physical line
            append(c);
            appendWithTrail(next);
            continue;
        }
        if (c.character == quote) {
            append(c);
            return false;
        }
        appendWithTrail(c);
    }
}

// A comment stands for one blank, except before anything else of the line:
// leading blanks vanish, so a directive after a comment still starts with '#'.
void LineBuilder::appendCommentBlank(uint16_t line, uint16_t column)
{
    if (gLineBuffer->end > 0 && !holdsDirectiveHashOnly())
        append(' ', line, column);
}

void LineBuilder::skipBlockComment()
{
    const uint32_t programEnds = gProgramEndCount;
    for (;;) {
        const PositionedChar c = read();
        if (gProgramEndCount != programEnds) {
            // The program ended inside the comment (said there): the
            // library that follows is read as written.
            unread(c);
            return;
        }
        if (c.character == 0) {
            if (gEndOfInput)
                return;
            continue;
        }
        if (c.character == '*') {
            const PositionedChar next = read();
            if (next.character == '/') {
                trackBlock(kCommentClose, next.line, next.column);
                return;
            }
            unread(next);
            continue;
        }
        if (isLeadByte(c.character)) {
            const PositionedChar trail = read();
            if (trail.character == 0)
                unread(trail);
        }
    }
}

void LineBuilder::skipRestOfPhysicalLine()
{
    while (read().character != 0) {
    }
}

void LineBuilder::run()
{
    for (;;) {
        const PositionedChar c = read();
        const char ch = c.character;
        if (ch == 0)
            return;
        if (ch == '"' || ch == '\'') {
            const bool escaped = previous_ == '\\';
            append(c);
            if (!escaped && startsLiteral(ch) && copyLiteral(ch))
                return;
            continue;
        }
        if (ch == '/') {
            PositionedChar next = read();
            // A '\' that ends the physical line joins the '/' with what the
            // next line starts with ("a /\" then "b" is "a / b", and "/\"
            // then "* ..." opens a comment); any other '\' is read as it
            // stands, after the '/'.
            while (next.character == '\\') {
                const PositionedChar after = read();
                if (after.character != 0) {
                    unread(after);
                    break;
                }
                next = read();
            }
            if (next.character == '*') {
                trackBlock(kCommentOpen, next.line, next.column);
                appendCommentBlank(next.line, next.column);
                skipBlockComment();
            } else if (next.character == '/') {
                appendCommentBlank(c.line, c.column);
                skipRestOfPhysicalLine();
                return;
            } else if (next.character == 0) {
                append(c);
                return;
            } else {
                append(c);
                appendWithTrail(next);
            }
            continue;
        }
        if (ch == ';' && gSourceMode == 0) {
            if (isCStatementInAsm()) {
                append(c);
                continue;
            }
            skipRestOfPhysicalLine();
            return;
        }
        if (ch == '\\') {
            const PositionedChar next = read();
            if (next.character == 0)
                continue;   // joined with the next physical line
            append(c);
            appendWithTrail(next);
            continue;
        }
        if (isBlankChar(ch) && (isBlankChar(previous_) || holdsDirectiveHashOnly()))
            continue;
        appendWithTrail(c);
    }
}

// Reads the operand with the assembler's lexer, which reports nothing here
// and leaves the line being assembled as it was. readable: the operand is
// one token followed by the quote (or is the quote itself).
bool readsAsRegisterBeforeQuote(const char* start, bool& readable)
{
    struct KeepLexer {
        AsmLexerState lexer = gAsmLexer;
        uint8_t diagnostics = gDiagnosticsEnabled;
        KeepLexer() { gDiagnosticsEnabled = 0; }
        ~KeepLexer()
        {
            gAsmLexer = lexer;
            gDiagnosticsEnabled = diagnostics;
        }
    } keep;
    startAsmLine(start);
    if (nextAsmToken() == '\'') {
        readable = true;
        return false;
    }
    const bool isRegister = gAsmLexer.kind == kAsmIdentifier && lookupRegisterName(gAsmLexer.text) >= 0;
    readable = nextAsmToken() == '\'';
    return isRegister;
}

void pointMapsAtRawLine()
{
    gLineMap = gRawLineMap;
    gColumnMap = gRawColumnMap;
}

}  // namespace

uint16_t& currentLineCounter()
{
    return gSourceLineCounters[gSourceIndex < kSourceLineCounterCount ? gSourceIndex : 0];
}

uint16_t textEndLine()
{
    return gPhysical.textEndLine;
}

uint16_t textEndColumn()
{
    return gPhysical.textEndColumn;
}

bool physicalInputRemains()
{
    if (gPhysical.line)
        return true;
    const char* line = gPhysicalLineSupplier ? gPhysicalLineSupplier() : nullptr;
    if (!line) {
        gEndOfInput = 1;
        // Past the end of all the input no text is before the cursor; the
        // program's end keeps its place for what the program left unfinished.
        if (!programEndHeld()) {
            gPhysical.textEndLine = 0;
            gPhysical.textEndColumn = 0;
        }
        return false;
    }
    gPhysical.line = line;
    gPhysical.working = trimmedCopy(line);
    gPhysical.index = 0;
    uint16_t& counter = currentLineCounter();
    ++counter;
    setPositionMacros(1, counter, 0);
    return true;
}

void nextPhysicalChar(PositionedChar& out)
{
    if (!physicalInputRemains()) {
        out = {0, gPhysical.lastLine, gPhysical.lastColumn};
        return;
    }
    const char c = gPhysical.working[gPhysical.index];
    const size_t column = gPhysical.index + 1;
    out.character = c;
    out.line = currentLineCounter();
    out.column = column < kLargestColumn ? static_cast<uint16_t>(column) : kLargestColumn;
    gPhysical.lastLine = out.line;
    gPhysical.lastColumn = out.column;
    if (c && !isBlankChar(c)) {
        gPhysical.textEndLine = out.line;
        gPhysical.textEndColumn = out.column < kLargestColumn ? static_cast<uint16_t>(out.column + 1) : kLargestColumn;
    }
    if (c)
        ++gPhysical.index;
    else
        endPhysicalLine();
}

void buildLogicalLine()
{
    if (gLineBuffer->lineAlreadyBuilt) {
        gLineBuffer->lineAlreadyBuilt = 0;
        pointMapsAtRawLine();
        return;
    }
    gLineBuffer->clear();
    gRawLineMap->clear();
    gRawColumnMap->clear();
    LineBuilder().run();
    gLineBuffer->position = 0;
    gRawLineMap->position = 0;
    gRawColumnMap->position = 0;
    pointMapsAtRawLine();
}

bool isRegisterApostrophe(const char* text)
{
    const size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\'')
        return false;
    const char* quote = text + length - 1;
    const char* lastBlank = nullptr;
    const char* lastComma = nullptr;
    for (const char* p = text; p < quote; ++p) {
        if (isBlankChar(*p))
            lastBlank = p;
        else if (*p == ',')
            lastComma = p;
    }
    // The lexer starts on the last operand before the quote.
    const char* start;
    if (lastComma && (!lastBlank || lastComma > lastBlank))
        start = lastComma + 1;
    else if (lastBlank)
        start = lastBlank + 1;
    else
        start = text + 1 < quote ? text + 1 : quote;
    bool readable = false;
    const bool isRegister = readsAsRegisterBeforeQuote(start, readable);
    if (readable)
        return isRegister;
    reportErrorAtCursor("%s", loadResourceString(kBadAsmOperandText));
    return false;
}

void resetPhysicalLineState()
{
    endPhysicalLine();
    gPhysical.lastLine = 0;
    gPhysical.lastColumn = 0;
    gPhysical.textEndLine = 0;
    gPhysical.textEndColumn = 0;
}
