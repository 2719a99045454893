/*
 * Holds the one read position shared by the parsers and moves it through the logical line in
 * gLineBuffer. A zero at the cursor means the line is used up; skipBlanks and nextSourceChar then
 * read another and run its directives, unless the line is confined. The offset from gLineMapBase
 * to the cursor indexes both maps, so text and base have to be switched together, which
 * setLineStart does.
 */
#include "compcore/input/source_cursor.h"

#include "compcore/input/block_matching.h"
#include "compcore/input/char_class.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/directives.h"
#include "compcore/input/logical_lines.h"

#include <cstring>

namespace {

// Zero-initialised, so before the first line the cursor stands at the end of an empty line and the
// first read fetches.
char gStaticLineArea[kCurrentLineAreaSize];

// The position at the cursor from the map; on a line with nothing in it
// the map holds no position and the given one stands in.
uint16_t positionFrom(const ExpandableBuffer<uint16_t>* map, uint16_t emptyLine)
{
    if (!map)
        return 1;
    const uint16_t index = static_cast<uint16_t>(gSourceCursor - gLineMapBase);
    if (index < map->end)
        return map->data[index];
    // Past the last entry the last position is repeated: with 8 entries, offset 10 gives entry 7.
    return map->end ? map->data[map->end - 1] : emptyLine;
}

void readAndProcessLine()
{
    readLogicalLine();
    processDirectives();
}

}  // namespace

char* gCurrentLineArea = gStaticLineArea;
char* gSourceCursor = gStaticLineArea;
char* gLineStart = gStaticLineArea;
char* gLineMapBase = gStaticLineArea;
ExpandableBuffer<uint16_t>* gLineMap = nullptr;
ExpandableBuffer<uint16_t>* gColumnMap = nullptr;
uint16_t gLineConfined = 0;
uint16_t gEndOfInput = 0;

int skipBlanks()
{
    while (isBlankChar(*gSourceCursor))
        ++gSourceCursor;
    if (*gSourceCursor)
        return 0;
    for (;;) {
        if (*gSourceCursor == 0) {
            // A confined line leaves the cursor on its zero, so the caller sees the end of the
            // text.
            if (gLineConfined)
                return 0;
            readAndProcessLine();
            if (gEndOfInput)
                return 0;
        } else {
            while (isBlankChar(*gSourceCursor))
                ++gSourceCursor;
            if (*gSourceCursor)
                return 0;
        }
    }
}

char nextSourceChar()
{
    // A loop, because a fetched line may itself be empty.
    while (*gSourceCursor == 0) {
        if (gEndOfInput || gLineConfined)
            return 0;
        readAndProcessLine();
    }
    const char c = *gSourceCursor;
    // Tracked before the cursor moves, so the recorded position is that of this character.
    trackBracket(c, currentSourceLine(), currentSourceColumn());
    ++gSourceCursor;
    return c;
}

int matchWordAtCursor(const char* word)
{
    size_t length = 0;
    while (word[length]) {
        if (gSourceCursor[length] != word[length])
            return 0;
        ++length;
    }
    if (length == 0)
        return 1;
    // The last character of the word, a double-byte character counted whole.
    size_t last = 0;
    // Stepping by whole characters makes last the start of the final one, so a trail byte is not
    // tested by itself as an identifier character.
    for (size_t i = 0; i < length; i += static_cast<size_t>(charLengthAt(word + i)))
        last = i;
    // For the word "if" the text "iffy" is refused and the cursor stays put, while "if(" matches
    // and moves it by 2.
    if (isIdentifierChar(word[last]) && isIdentifierChar(gSourceCursor[length]))
        return 0;
    gSourceCursor += length;
    return 1;
}

char* setLineStart(char* text)
{
    gSourceCursor = text;
    gLineStart = text;
    gLineMapBase = text;
    return text;
}

char* clearCurrentLine()
{
    if (!gLineStart)
        setLineStart(gCurrentLineArea);
    gSourceCursor = gLineStart;
    *gLineStart = 0;
    return gLineStart;
}

char* nextLogicalLine()
{
    // Unlike the fetch in skipBlanks, this does not call processDirectives.
    readLogicalLine();
    return setLineStart(gLineBuffer->data);
}

char* takeLogicalLine(const std::string& text)
{
    gLineBuffer->resetReader();
    gLineBuffer->appendElements(text.data(), static_cast<uint32_t>(text.size()));
    return setLineStart(gLineBuffer->data);
}

uint16_t currentSourceLine()
{
    return positionFrom(gLineMap, gLineMap ? gLineMap->data[0] : 1);
}

uint16_t currentSourceColumn()
{
    return positionFrom(gColumnMap, gColumnMap ? gColumnMap->data[0] : 1);
}

uint16_t messageLine()
{
    return positionFrom(gLineMap, textEndLine());
}

uint16_t messageColumn()
{
    return positionFrom(gColumnMap, textEndColumn());
}

char* skipLineBlanks(char** text)
{
    while (isBlankChar(**text))
        ++*text;
    return *text;
}

char* skipToAnyOf(const char* set, char** text)
{
    char* p = *text;
    while (*p && !std::strchr(set, *p))
        p += charLengthAt(p);
    *text = p;
    return p;
}

const char* trimmedCopy(const char* text)
{
    const size_t length = std::strlen(text);
    if (length == 0 || !isBlankChar(text[length - 1]))
        return text;
    // Finds the last byte to keep: in "ab" plus two blanks last goes from 3 to 1 and kept is 2.
    // Text of blanks alone stops at 0 with kept 0, giving an empty copy.
    size_t last = length - 1;
    while (last > 0 && isBlankChar(text[last]))
        --last;
    size_t kept = last;
    if (isLeadByte(text[last]))
        kept = last + 2;   // its trail byte stays with it
    else if (!isBlankChar(text[last]))
        kept = last + 1;
    char* copy = new char[kept + 1];
    std::memcpy(copy, text, kept);
    copy[kept] = 0;
    return copy;
}

void releaseTrimmedCopy(const char* copy, const char* original)
{
    // Ownership is told by comparing pointers, so original must be the same pointer that was given
    // to trimmedCopy.
    if (copy && copy != original)
        delete[] copy;
}
