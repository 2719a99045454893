/*
 * Hands the macro expander the characters of a text buffer while taking out the four-byte
 * expansion marks that enclose each replacement. readChar pulls bytes through readRaw, which may
 * refill from the next logical line, and turns the marks it passes into changes of the active
 * counts of the macros in gActiveMacros. It also records those marks, so that unread can take them
 * back and the next readChar can replay them. The token-joining checks use the same mark test to
 * look past marks at the neighbouring text. A slot must be filled before its marks are read,
 * because a mark of an empty slot is plain text.
 */
#include "compcore/input/macro_reader.h"

#include "compcore/input/char_class.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/source_cursor.h"

#include <cstring>

// Indexed by the slot number a mark carries. Index 0 is never a mark's slot, since a slot byte of
// 0 is rejected.
macroinfo* gActiveMacros[kActiveMacroSlots] = {};
int16_t gHighestActiveSlot = 0;

namespace {

// Entry and exit marks differ only in sign: -3 and 3 both belong to slot 3.
int slotOf(int8_t slotByte)
{
    return slotByte < 0 ? -slotByte : slotByte;
}

// Entry marks make the macro active, exit marks end that; a count never
// wraps below 0 (a forged exit mark must not make a macro look active).
void applyMark(int8_t slotByte)
{
    macroinfo* info = gActiveMacros[slotOf(slotByte)];
    // A recorded mark is replayed without a new expansionMarkAt test, so its slot may have been
    // emptied by forgetActiveMacro in the meantime.
    if (!info)
        return;
    if (slotByte < 0)
        ++info->activeCount;
    else if (info->activeCount > 0)
        --info->activeCount;
}

void undoMark(int8_t slotByte)
{
    macroinfo* info = gActiveMacros[slotOf(slotByte)];
    if (!info)
        return;
    if (slotByte > 0)
        ++info->activeCount;
    else if (info->activeCount > 0)
        --info->activeCount;
}

void echoChar(ExpandableBuffer<char>& buffer, char c)
{
    // The 0 at the end of the text is not echoed, so unread takes a character back from the target
    // only when currentChar is not 0.
    if (c && buffer.charEchoTarget)
        buffer.charEchoTarget->appendElement(c);
}

void recordMark(ExpandableBuffer<char>& buffer, int8_t slotByte)
{
    if (!buffer.markArray) {
        buffer.markArray = static_cast<uint8_t*>(MemAllocPtr(nullptr, kMarkArraySize, 0));
        if (!buffer.markArray)
            reportBufferAllocationFailure();
    }
    if (buffer.marksRecorded < kMarkArraySize)
        buffer.markArray[buffer.marksRecorded++] = static_cast<uint8_t>(slotByte);
}

// Removes the last n elements of a buffer that ends with them.
void dropTail(ExpandableBuffer<char>& buffer, uint16_t n)
{
    // end is unsigned, so taking more than it holds would wrap; a shorter buffer is left as it is.
    if (buffer.end < n)
        return;
    buffer.end = static_cast<uint16_t>(buffer.end - n);
    buffer.position = buffer.end;
    buffer.data[buffer.end] = 0;
}

// The characters that continue an operator started by the first one.
struct OperatorJoin {
    char first;
    const char* continuations;
};
// Only the last character of the left token is looked up, which also covers longer operators: "<<"
// before '=' is found through '<'. '/' lists '/' and '*' because those pairs would open a comment.
constexpr OperatorJoin kOperatorJoins[] = {
    {'+', "+="}, {'-', "-=>"}, {'*', "="}, {'/', "=/*"}, {'%', "="}, {'&', "&="},
    {'|', "|="}, {'^', "="},   {'<', "<="}, {'>', ">="}, {'=', "="},  {'!', "="},
    {'#', "#"},  {'.', "."},
};

}  // namespace

char firstTextChar(const ExpandableBuffer<char>& buffer, uint16_t from)
{
    uint16_t i = from;
    while (i + kMarkLength <= buffer.end && expansionMarkAt(buffer.data + i))
        i = static_cast<uint16_t>(i + kMarkLength);
    return i < buffer.end ? buffer.data[i] : 0;
}

char lastTextChar(const ExpandableBuffer<char>& buffer, uint16_t before)
{
    uint16_t i = before < buffer.end ? before : buffer.end;
    while (i >= kMarkLength && expansionMarkAt(buffer.data + i - kMarkLength))
        i = static_cast<uint16_t>(i - kMarkLength);
    return i > 0 ? buffer.data[i - 1] : 0;
}

bool wouldJoinTokens(char left, char right)
{
    // A 0 means there is no neighbour. It has to be answered here, since strchr would find a right
    // of 0 in the terminator of the continuations.
    if (!left || !right)
        return false;
    if (isIdentifierChar(left) && isIdentifierChar(right))
        return true;
    const bool leftDigit = hasCharClass(left, kClassDigit);
    const bool rightDigit = hasCharClass(right, kClassDigit);
    if ((left == '.' && rightDigit) || (leftDigit && right == '.'))
        return true;
    for (const OperatorJoin& join : kOperatorJoins)
        if (join.first == left)
            return std::strchr(join.continuations, right) != nullptr;
    return false;
}

bool wouldJoinText(const ExpandableBuffer<char>& buffer, uint16_t before, char right)
{
    const char left = lastTextChar(buffer, before);
    if (right != '.' || !hasCharClass(left, kClassDigit))
        return wouldJoinTokens(left, right);
    // The digit ends a number only when the run of name characters and
    // points it closes starts like one (a digit, or a point before a digit):
    // "v2" is a name, and "v2.h" stays three tokens.
    uint16_t i = before < buffer.end ? before : buffer.end;
    char first = 0;
    char second = 0;
    for (;;) {
        while (i >= kMarkLength && expansionMarkAt(buffer.data + i - kMarkLength))
            i = static_cast<uint16_t>(i - kMarkLength);
        if (i == 0)
            break;
        const char c = buffer.data[i - 1];
        if (!isIdentifierChar(c) && c != '.')
            break;
        // The scan runs backwards, so the last two characters kept are the first two of the run.
        // For "x=.5" it stops at '=' with first '.' and second '5', which is a number; for "12"
        // first is '1'.
        second = first;
        first = c;
        --i;
    }
    return hasCharClass(first, kClassDigit) || (first == '.' && hasCharClass(second, kClassDigit));
}

int8_t expansionMarkAt(const char* text)
{
    if (text[0] != kMarkByte0 || text[1] != kMarkByte1 || text[2] != kMarkByte2)
        return 0;
    const int8_t slotByte = static_cast<int8_t>(text[3]);
    // INT8_MIN has no positive counterpart in int8_t, so it could not have a matching exit mark.
    if (slotByte == 0 || slotByte == INT8_MIN)
        return 0;
    return gActiveMacros[slotOf(slotByte)] ? slotByte : 0;
}

void appendMark(ExpandableBuffer<char>& buffer, int8_t slotByte)
{
    const char mark[kMarkLength] = {kMarkByte0, kMarkByte1, kMarkByte2, static_cast<char>(slotByte)};
    buffer.appendElements(mark, kMarkLength);
}

// Marks of the slot still in a text read as ordinary characters from here on, until slotFor gives
// the slot to another macro. gHighestActiveSlot is not lowered; it is only an upper bound for the
// search.
void forgetActiveMacro(const macroinfo* info)
{
    if (!info)
        return;
    for (int slot = 1; slot < kActiveMacroSlots; ++slot)
        if (gActiveMacros[slot] == info)
            gActiveMacros[slot] = nullptr;
}

char readRaw(ExpandableBuffer<char>& buffer)
{
    // Empty lines are passed over.
    while (buffer.position >= buffer.end) {
        if (!buffer.refillAllowed || gEndOfInput)
            return 0;
        refill(buffer);
    }
    return buffer.data[buffer.position++];
}

// Looks at raw bytes without moving the cursor: n of 0 is the next unread byte. Marks are not
// skipped, and a pushed-back character is not seen.
char peekAt(const ExpandableBuffer<char>& buffer, int n)
{
    for (int i = 0; i <= n; ++i)
        if (buffer.position + i >= buffer.end)
            return 0;
    return buffer.data[buffer.position + n];
}

char readChar(ExpandableBuffer<char>& buffer)
{
    if (buffer.pushedBack) {
        buffer.pushedBack = 0;
        // unread undid these marks and took them out of the echo target, so both effects are
        // repeated in reading order before the character is given again.
        for (int i = 0; i < buffer.marksRecorded; ++i) {
            const int8_t slotByte = static_cast<int8_t>(buffer.markArray[i]);
            if (buffer.echoMarks && buffer.markEchoTarget)
                appendMark(*buffer.markEchoTarget, slotByte);
            applyMark(slotByte);
        }
        // A pushed-back end of text reads on when a refill is now allowed.
        const bool readOn = buffer.currentChar == 0 && buffer.refillAllowed && !gEndOfInput;
        if (!readOn) {
            echoChar(buffer, static_cast<char>(buffer.currentChar));
            return static_cast<char>(buffer.currentChar);
        }
    }
    // From here the record belongs to the new character alone; older marks left in it would be
    // undone by a later unread.
    buffer.marksRecorded = 0;
    char c = readRaw(buffer);
    for (;;) {
        // readRaw has already passed the first mark byte, so three more must remain. A mark at 10
        // to 13 leaves position at 11, and with end at 14 it just fits.
        if (c != kMarkByte0 || buffer.position + 3 > buffer.end)
            break;
        const int8_t slotByte = expansionMarkAt(buffer.data + buffer.position - 1);
        if (!slotByte)
            break;
        buffer.position = static_cast<uint16_t>(buffer.position + 3);
        buffer.markBytesRead = static_cast<uint16_t>(buffer.markBytesRead + kMarkLength);
        if (buffer.echoMarks && buffer.markEchoTarget)
            appendMark(*buffer.markEchoTarget, slotByte);
        if (buffer.applyMarks) {
            applyMark(slotByte);
            recordMark(buffer, slotByte);
        }
        // Marks can follow each other directly, as when nested expansions end together, so reading
        // goes on until a byte that starts none.
        c = readRaw(buffer);
    }
    echoChar(buffer, c);
    buffer.currentChar = static_cast<uint8_t>(c);
    return c;
}

// To be called right after readChar gave a lead byte. currentChar keeps that lead byte, so unread
// does not give the trail byte back.
char readTrailByte(ExpandableBuffer<char>& buffer)
{
    // Neither the terminator nor an expansion mark is a trail byte.
    if (buffer.position >= buffer.end || expansionMarkAt(buffer.data + buffer.position))
        return 0;
    const char c = buffer.data[buffer.position++];
    echoChar(buffer, c);
    return c;
}

void unread(ExpandableBuffer<char>& buffer)
{
    // Only one character can be held back; a second call before the next read changes nothing.
    if (buffer.pushedBack)
        return;
    // The end of the text is pushed back too: the marks read with it (the
    // exit marks at the end of an expansion) are undone until it is read again.
    buffer.pushedBack = 1;
    if (buffer.charEchoTarget && buffer.currentChar)
        dropTail(*buffer.charEchoTarget, 1);
    if (buffer.applyMarks) {
        if (buffer.echoMarks && buffer.markEchoTarget)
            dropTail(*buffer.markEchoTarget, static_cast<uint16_t>(buffer.marksRecorded * kMarkLength));
        // Undone in reverse order, so each count goes back through the values it had.
        for (int i = buffer.marksRecorded - 1; i >= 0; --i)
            undoMark(static_cast<int8_t>(buffer.markArray[i]));
    } else {
        // Marks that were not applied stay in the echo target, so nothing may be left to replay or
        // they would be copied twice.
        buffer.marksRecorded = 0;
    }
}

char readNonBlank(ExpandableBuffer<char>& buffer, bool skip)
{
    buffer.blanksSkipped = 0;
    if (!skip) {
        if (!buffer.pushedBack && buffer.position >= buffer.end) {
            // The next line is fetched already, but 0 is still returned, so the caller sees the
            // line end once and reads the new line with its next call.
            if (buffer.refillAllowed && !gEndOfInput)
                refill(buffer);
            buffer.currentChar = 0;
            return 0;
        }
        return readChar(buffer);
    }
    for (;;) {
        const char c = readChar(buffer);
        if (!isBlankChar(c))
            return c;
        ++buffer.blanksSkipped;
    }
}

void refill(ExpandableBuffer<char>& buffer)
{
    // At the end of the input the line being read stays as it is, maps
    // included: its text and positions are still needed for what follows.
    if (!gLineBuffer->lineAlreadyBuilt && !physicalInputRemains())
        return;
    mapsBeforeRefill(buffer);
    buildLogicalLine();
    if (&buffer != gLineBuffer) {
        buffer.clear();
        gLineBuffer->pushedBack = 0;
        buffer.append(*gLineBuffer);
    }
    buffer.position = 0;
    buffer.markBytesRead = 0;
    // Stays set until a caller clears it. collectArguments clears it before each read to learn
    // whether a line end was crossed and needs a blank.
    buffer.refilled = 1;
    setLineStart(gLineBuffer->data);
    mapsAfterRefill(buffer);
}

void trimTrailingBlanks(ExpandableBuffer<char>& buffer)
{
    while (buffer.end > 0 && isBlankChar(buffer.data[buffer.end - 1])) {
        // After a lead byte the blank-looking byte may be a trail byte, and removing it would cut
        // a character in two.
        if (buffer.end >= 2 && isLeadByte(buffer.data[buffer.end - 2]))
            break;
        --buffer.end;
    }
    buffer.data[buffer.end] = 0;
    if (buffer.position > buffer.end)
        buffer.position = buffer.end;
}

// Counts bytes from the cursor on, so a character of two bytes counts as two; marks count as
// nothing.
int countRemaining(const ExpandableBuffer<char>& buffer)
{
    int count = 0;
    for (uint16_t i = buffer.position; i < buffer.end;) {
        if (i + kMarkLength <= buffer.end && expansionMarkAt(buffer.data + i)) {
            i = static_cast<uint16_t>(i + kMarkLength);
            continue;
        }
        ++count;
        ++i;
    }
    return count;
}
