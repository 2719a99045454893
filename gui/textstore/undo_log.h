// The undo log of one buffer: a chain of uAlloc blocks read from the newest
// entry (k = 0) to older ones, the cursor between done and undone changes, and
// the kinds of records the log holds.
#pragma once

#include "gui/textstore/undo_blocks.h"

#include <cstdint>

// Record kinds (byte 0 of a record's first entry).
enum UndoKind : uint8_t {
    DELBLOCK = 1,      // lines as they were before a change
    INSBLOCK = 2,      // the same line numbers as they are after it
    MARKER = 16,       // caret position when an edit group began
    CLEANPOINT = 32,   // the buffer was not modified here
    DELLINE = 48,      // + (line >> 8): a removed line with a 16-bit offset
    XORLINE = 80,      // + (line >> 8): old XOR new offset of a line, low 16 bits
};

// Byte 1 of a block record's first entry: 0 keeps 24-bit offsets in one entry
// per line; 1 gives each line two entries (32-bit offset, then 16-bit alloc),
// for stores past 16 MiB.
constexpr uint8_t kWideBlock = 1;

// Lines up to this number fit DELLINE and XORLINE records.
constexpr int kMaxShortRecordLine = 4095;

inline bool isBlockKind(uint8_t id)
{
    return id < 16;
}
inline bool isDelLine(uint8_t id)
{
    return id >= DELLINE && id < DELLINE + 16;
}
inline bool isXorLine(uint8_t id)
{
    return id >= XORLINE && id < XORLINE + 16;
}
// The number of entries of the record that begins with this entry.
inline uint16_t recordLength(const UndoEntry& first)
{
    return isBlockKind(first.id()) ? first.high16() : 1;
}

class UndoLog {
public:
    UndoLog() = default;
    ~UndoLog() { clear(); }
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;

    // Makes room for n newer entries (at most the whole pool), taking blocks as
    // needed. Its own newest block is never taken back; a record that needs
    // the whole pool drops the log's history first.
    void push(uint32_t n);
    // Drops the n newest entries (releasing emptied blocks).
    void pop(uint32_t n);
    // Releases every block.
    void clear();
    bool isValid(uint32_t k) const;
    // Entry k from the newest; k must be valid.
    UndoEntry& entry(uint32_t k) const;

    uint16_t head = 0;   // block number of the newest block, 0 when none
    uint16_t pos = 0;    // index of the newest entry in that block
};

// The position in a log between done changes and undone (redoable) ones.
struct UndoCursor {
    UndoLog* log;
    uint16_t index;   // entries above the cursor; 0 when nothing is undone

    bool isValid() const { return log->isValid(index); }
    UndoEntry& entry(uint32_t k = 0) const { return log->entry(index + k); }
};
