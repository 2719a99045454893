// The line table, its change protocol and undo/redo over the undo log.
#include "gui/textstore/vrxline.h"

#include "compcore/base/exceptions.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textstore/text_invariant.h"
#include "gui/textstore/text_store_seam.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps a text as a table of line records, each an offset into the text store with an allocated
// size, so an edit is taken back by restoring old records, not old text. An edit runs beginGroup,
// beginChange, the table changes, then endChange. Log entry 0 is the newest; UndoTop is the cursor
// that undo moves towards older entries and redo moves back towards 0. Writing a new record drops
// the entries in front of that cursor. During undo and redo, replaying keeps table changes from
// touching the modified flag, which then follows the CLEANPOINT records.
const char* const kSourceFile = "gui\\common\\vrxline";

constexpr uint32_t kNoTableText = 2082;
// Spare entries come with every reallocation, so a loader that adds one line at a time does not
// reallocate for each.
constexpr int kTableGrowth = 256;

// A record needing more blocks than the pool has beside the one it starts in
// cannot be kept whole (only wide blocks of thousands of lines come near it).
constexpr uint32_t kMaxRecordEntries = 31u * kUndoEntriesPerBlock;

// The empty line every new buffer starts with is the store's first record.
constexpr LineRecord kEmptyLine{0, 1};

} // namespace

cBufLine::cBufLine(int initialCapacity) : cTextBuf(8)
{
    const int room = std::clamp(initialCapacity, 1, kMaxBufferLines + kTableGrowth);
    if (tablePool_.get())
        lines = static_cast<LineRecord*>(
            textStoreSeam().allocateZeroed(tablePool_.get(), sizeof(LineRecord) * static_cast<size_t>(room)));
    if (!lines) {
        // No buffer may exist without its table.
        showModalBox(GetActiveWindow(), loadResourceString(kNoTableText), nullptr, MB_OK);
        throw xNoMem(kSourceFile, __LINE__);
    }
    capacity = static_cast<int16_t>(room);
    uint16_t allocation = 0;
    // Stored before anything else so that it becomes the record kEmptyLine names; insertLines
    // hands that record out without storing any text.
    const uint32_t offset = storeLine("", false, allocation);
    lines[0] = {offset, allocation};
    LinesUsed = 1;
    markClean();
}

cBufLine::~cBufLine()
{
    // No block of the shared pool may keep a link into this buffer.
    undoLog.clear();
}

// Opens a gap of count lines before line at; at == LinesUsed appends. False means the table is
// unchanged: a bad range, too many lines or no memory.
bool cBufLine::insertLines(int at, int count)
{
    if (at < 0 || at > LinesUsed || count < 0 || LinesUsed + count > kMaxBufferLines)
        return false;
    if (capacity < LinesUsed + count) {
        // With 256 lines in a table of 256, adding one line asks for 256 + 1 + 256 = 513 entries.
        const int room = LinesUsed + count + kTableGrowth;
        // The result goes to a separate pointer first, so a failed reallocation does not lose the
        // table still in use.
        void* grown = MemReAllocPtr(lines, sizeof(LineRecord) * static_cast<size_t>(room), 0);
        if (!grown)
            return false;
        lines = static_cast<LineRecord*>(grown);
        capacity = static_cast<int16_t>(room);
    }
    std::memmove(lines + at + count, lines + at, sizeof(LineRecord) * static_cast<size_t>(LinesUsed - at));
    // The new lines all share the one stored empty record until setLine gives them their own.
    std::fill(lines + at, lines + at + count, kEmptyLine);
    LinesUsed = static_cast<int16_t>(LinesUsed + count);
    if (!replaying)
        notifyModified();
    return true;
}

// Takes the records out of the table only; the stored texts stay, because undo records refer to
// them by offset. A range outside the text counts as done. This may leave no lines at all, as
// loadFile does before it fills the table again.
bool cBufLine::deleteLines(int first, int count)
{
    if (first < 0 || first >= LinesUsed || count <= 0)
        return true;
    count = std::min(count, LinesUsed - first);
    std::memmove(lines + first, lines + first + count,
                 sizeof(LineRecord) * static_cast<size_t>(LinesUsed - first - count));
    LinesUsed = static_cast<int16_t>(LinesUsed - count);
    if (!replaying)
        notifyModified();
    return true;
}

char* cBufLine::lockLine(int line)
{
    if (line < 0 || line >= LinesUsed)
        return nullptr;
    return lockRecord(lines[line].offset);
}

// Finds the record through the table again, so the line's entry must not be replaced or moved
// between lockLine and this call, or another record would be unlocked.
void cBufLine::unlockLine(int line, bool dirty)
{
    if (line < 0 || line >= LinesUsed)
        return;
    unlockRecord(lines[line].offset, nullptr, dirty);
    if (dirty && !replaying)
        notifyModified();
}

// Stores the text as a record and points the line at it, leaving the old offset to whatever undo
// record holds it.
int cBufLine::setLine(int line, const char* text, bool keepFull)
{
    if (line < 0 || line >= LinesUsed)
        return 0;
    uint16_t allocation = 0;
    const uint32_t offset = storeLine(text, keepFull, allocation);
    lines[line] = {offset, allocation};
    if (!replaying) {
        lastLine = static_cast<int16_t>(line);
        notifyModified();
    }
    // The allocation counts the closing zero byte, so this is the number of characters stored;
    // loadFile compares it with the piece it read to notice dropped text.
    return allocation - 1;
}

uint16_t cBufLine::lineAlloc(int line) const
{
    return line >= 0 && line < LinesUsed ? lines[line].alloc : 0;
}

void cBufLine::notifyModified()
{
    // Announced only when the state flips, so a run of edits posts one notice.
    if (!modified)
        postBufferModified(true);
    modified = true;
}

void cBufLine::markClean()
{
    if (modified)
        postBufferModified(false);
    modified = false;
    // Undoing a CLEANPOINT comes through here with replaying set; clearing the log then would
    // destroy the records undo is still walking.
    if (!replaying)
        clearUndo();
}

void cBufLine::clearUndo()
{
    undoLog.clear();
    UndoTop.index = 0;
    lastLine = -1;
}

// Makes room for a record of n entries at the front of the log, where the caller fills it from
// entry 0. False means the record is too large and the whole history is gone.
bool cBufLine::writeRecord(uint32_t n)
{
    if (n > kMaxRecordEntries) {
        // Keeping part of it would let an undo take back only half a change.
        undoLog.clear();
        UndoTop.index = 0;
        return false;
    }
    // Entries in front of the cursor were undone and could be redone; a new change makes them
    // stale.
    undoLog.pop(UndoTop.index);
    undoLog.push(n);
    UndoTop.index = 0;
    return true;
}

void cBufLine::writeOneEntry(uint8_t id, uint8_t byte1, uint16_t high)
{
    if (writeRecord(1))
        undoLog.entry(0).set(id, byte1, high);
}

// Layout: a head with the record's length, then first line and count, then the line records. Three
// lines take 5 entries, or 8 when wide.
void cBufLine::writeBlock(UndoKind kind, int first, int count, const LineRecord* records)
{
    // One offset above 24 bits makes the whole block wide, since the narrow form packs offset and
    // alloc into a single entry.
    const bool wide = std::any_of(records, records + count,
                                  [](const LineRecord& line) { return line.offset > 0xFFFFFFu; });
    const uint32_t length = wide ? 2u * static_cast<uint32_t>(count) + 2 : static_cast<uint32_t>(count) + 2;
    if (!writeRecord(length))
        return;
    uint32_t i = 0;
    undoLog.entry(i++).set(kind, wide ? kWideBlock : 0, static_cast<uint16_t>(length));
    undoLog.entry(i++).setWords(static_cast<uint16_t>(first), static_cast<uint16_t>(count));
    for (int line = 0; line < count; ++line) {
        const LineRecord& record = records[line];
        if (wide) {
            undoLog.entry(i++).setAll32(record.offset);
            undoLog.entry(i++).setWords(record.alloc, 0);
        } else {
            // Offset 0x012345 with alloc 6 becomes the bytes 45 and 23 and the high word 0x0601;
            // restoreLines reads it back as low24 and bytes[3].
            undoLog.entry(i++).set(static_cast<uint8_t>(record.offset), static_cast<uint8_t>(record.offset >> 8),
                                   static_cast<uint16_t>((record.offset >> 16 & 0xFF) | (record.alloc & 0xFF) << 8));
        }
    }
    checkInvariant(i == length, "i == length()", kSourceFile, __LINE__);
}

// Must run before the table changes: it saves the records of lines first to last while they are
// still there.
void cBufLine::beginChange(int first, int last)
{
    checkInvariant(first >= 0 && first < LinesUsed, "first >= 0 && first < LinesUsed", kSourceFile, __LINE__);
    checkInvariant(last >= first && last < LinesUsed, "last >= first && last < LinesUsed", kSourceFile, __LINE__);
    // Logged ahead of the change, so undo reaches it last and marks the buffer clean once the old
    // lines are back.
    if (!modified)
        writeOneEntry(CLEANPOINT, 0, 0);
    DelFirst = static_cast<int16_t>(first);
    DelCount = static_cast<int16_t>(last - first + 1);
    // A single line waits in savedLine, because only endChange can tell which short record fits
    // it.
    if (DelCount > 1)
        writeBlock(DELBLOCK, first, DelCount, lines + first);
    else
        savedLine = lines[first];
}

// Here last is the final line of the new text, so at least one line must stand where the old ones
// were. Replacing several lines gives DELBLOCK from beginChange and INSBLOCK from here.
void cBufLine::endChange(int last)
{
    checkInvariant(last < LinesUsed, "last < LinesUsed", kSourceFile, __LINE__);
    checkInvariant(DelFirst >= 0 && DelFirst <= last, "DelFirst >= 0 && DelFirst <= last", kSourceFile, __LINE__);
    const bool shortLine = DelFirst <= kMaxShortRecordLine;
    const uint8_t lineLow = static_cast<uint8_t>(DelFirst & 0xFF);
    const uint8_t lineHigh = static_cast<uint8_t>(DelFirst >> 8);
    if (DelCount == 1) {
        if (last == DelFirst) {
            const LineRecord& now = lines[DelFirst];
            if (now.offset == savedLine.offset)
                return;   // changed in place, or not at all
            if (shortLine && (now.offset >> 16) == (savedLine.offset >> 16)) {
                writeOneEntry(static_cast<uint8_t>(XORLINE + lineHigh), lineLow,
                              static_cast<uint16_t>(now.offset ^ savedLine.offset));
                return;
            }
            writeBlock(DELBLOCK, DelFirst, 1, &savedLine);
        } else if (shortLine && savedLine.offset <= 0xFFFF) {
            writeOneEntry(static_cast<uint8_t>(DELLINE + lineHigh), lineLow, static_cast<uint16_t>(savedLine.offset));
        } else {
            writeBlock(DELBLOCK, DelFirst, 1, &savedLine);
        }
    }
    writeBlock(INSBLOCK, DelFirst, last - DelFirst + 1, lines + DelFirst);
}

void cBufLine::beginGroup(uint32_t position)
{
    const uint8_t column = static_cast<uint8_t>(position & 0xFF);
    const uint16_t line = static_cast<uint16_t>(position >> 16);
    if (UndoTop.isValid() && UndoTop.entry().id() == MARKER) {
        // A run of undos keeps its redo history: the marker is only moved.
        UndoTop.entry().set(MARKER, column, line);
        return;
    }
    writeOneEntry(MARKER, column, line);
    lastLine = -1;
}

int32_t cBufLine::markerPosition(const UndoEntry& marker)
{
    return static_cast<int32_t>(static_cast<uint32_t>(marker.high16()) << 16 | marker.byte1());
}

uint16_t cBufLine::recordTextLength(uint32_t offset)
{
    const char* text = lockRecord(offset);
    const size_t length = text ? strnlen(text, kMaxLineChars) : 0;
    unlockRecord(offset, nullptr, false);
    return static_cast<uint16_t>(length);
}

// Replays a block record at log index k, putting its lines back or taking them out. If the range
// does not fit, or the table cannot grow, the text stays as it is.
void cBufLine::restoreLines(uint32_t k, bool insert)
{
    const UndoEntry head = undoLog.entry(k);
    const uint16_t length = recordLength(head);
    checkInvariant(length > 0 && undoLog.isValid(k + length - 1u), "isValid(length() - 1)", kSourceFile, __LINE__);
    const bool wide = head.byte1() == kWideBlock;
    const UndoEntry range = undoLog.entry(k + 1);
    const int first = static_cast<int16_t>(range.low16());
    const int count = static_cast<int16_t>(range.high16());
    checkInvariant(length == (wide ? 2 * count + 2 : count + 2), "length() == count + 2", kSourceFile, __LINE__);
    if (!insert) {
        if (first >= 0 && count >= 0 && first + count <= LinesUsed)
            deleteLines(first, count);
        return;
    }
    if (!insertLines(first, count))
        return;
    for (int line = 0; line < count; ++line) {
        LineRecord& record = lines[first + line];
        if (wide) {
            record.offset = undoLog.entry(k + 2 + 2u * line).all32();
            record.alloc = undoLog.entry(k + 3 + 2u * line).low16();
        } else {
            const UndoEntry& entry = undoLog.entry(k + 2 + static_cast<uint32_t>(line));
            record.offset = entry.low24();
            record.alloc = entry.bytes[3];
        }
    }
}

void cBufLine::undoRecord(uint32_t k)
{
    const UndoEntry entry = undoLog.entry(k);
    const uint8_t id = entry.id();
    const int line = (id & 0x0F) << 8 | entry.byte1();
    if (id == DELBLOCK) {
        restoreLines(k, true);
    } else if (id == INSBLOCK) {
        restoreLines(k, false);
    } else if (isDelLine(id)) {
        // The short record has no place for alloc, so it is measured again from the stored text,
        // plus one for the zero byte.
        if (line <= LinesUsed && insertLines(line, 1))
            lines[line] = {entry.high16(), static_cast<uint16_t>(recordTextLength(entry.high16()) + 1)};
    } else if (isXorLine(id)) {
        if (line < LinesUsed) {
            lines[line].offset ^= entry.high16();
            lines[line].alloc = static_cast<uint16_t>(recordTextLength(lines[line].offset) + 1);
        }
    } else if (id == CLEANPOINT) {
        markClean();
    }
}

void cBufLine::redoRecord(uint32_t k)
{
    const UndoEntry entry = undoLog.entry(k);
    const uint8_t id = entry.id();
    const int line = (id & 0x0F) << 8 | entry.byte1();
    if (id == DELBLOCK) {
        restoreLines(k, false);
    } else if (id == INSBLOCK) {
        restoreLines(k, true);
    } else if (isDelLine(id)) {
        if (line < LinesUsed)
            deleteLines(line, 1);
    } else if (isXorLine(id)) {
        undoRecord(k);   // XOR takes itself back
    } else if (id == CLEANPOINT) {
        notifyModified();
    }
}

// Takes back records from the cursor to the marker that opened their group and returns that
// marker's position, or -1 when nothing was undone.
int32_t cBufLine::undo()
{
    replaying = true;
    int32_t result = -1;
    // Only a group whose opening marker is still in the log is undone.
    uint32_t k = UndoTop.index;
    // The cursor rests on a marker after an earlier undo or a fresh beginGroup; that one is
    // stepped over to reach the group behind it.
    if (undoLog.isValid(k) && undoLog.entry(k).id() == MARKER)
        ++k;
    bool whole = false;
    while (undoLog.isValid(k)) {
        const UndoEntry& entry = undoLog.entry(k);
        if (entry.id() == MARKER) {
            whole = true;
            break;
        }
        const uint16_t length = recordLength(entry);
        checkInvariant(length > 0, "length() > 0", kSourceFile, __LINE__);
        k += length;
    }
    if (whole) {
        if (UndoTop.entry().id() == MARKER)
            ++UndoTop.index;
        for (;;) {
            checkInvariant(UndoTop.isValid(), "UndoTop.isValid()", kSourceFile, __LINE__);
            const UndoEntry entry = UndoTop.entry();
            if (entry.id() == MARKER)
                break;
            // Newest first, so each record meets the table just as its change left it.
            undoRecord(UndoTop.index);
            UndoTop.index = static_cast<uint16_t>(UndoTop.index + recordLength(entry));
        }
        result = markerPosition(UndoTop.entry());
    }
    replaying = false;
    lastLine = -1;
    return result;
}

// Replays records towards the front until the cursor meets a marker or index 0; the result is -1
// unless it rests on a marker.
int32_t cBufLine::redo()
{
    replaying = true;
    int32_t result = -1;
    if (UndoTop.index != 0) {
        for (;;) {
            // The record that ends where the cursor stands.
            uint32_t k = 0;
            bool found = false;
            // Lengths stand only in record heads, so the log cannot be walked backwards; the
            // search starts at the front each time. With records of lengths 1, 5 and 1 and the
            // cursor at 6, it finds the one at 1.
            while (k < UndoTop.index && undoLog.isValid(k)) {
                const uint16_t length = recordLength(undoLog.entry(k));
                checkInvariant(length > 0, "length() > 0", kSourceFile, __LINE__);
                if (k + length == UndoTop.index) {
                    found = true;
                    break;
                }
                k += length;
            }
            if (!found)
                break;
            UndoTop.index = static_cast<uint16_t>(k);
            redoRecord(k);
            if (UndoTop.index == 0 || !UndoTop.isValid() || UndoTop.entry().id() == MARKER)
                break;
        }
        if (UndoTop.isValid() && UndoTop.entry().id() == MARKER)
            result = markerPosition(UndoTop.entry());
    }
    replaying = false;
    lastLine = -1;
    return result;
}
