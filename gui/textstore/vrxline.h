// cBufLine: the line table of one text buffer over its text store, with the
// change protocol that logs every change as record offsets for undo and redo,
// and the modification notice.
#pragma once

#include "gui/textstore/undo_log.h"
#include "gui/textstore/vrxbuf.h"

#include <cstdint>

// One line: where its record lies in the store and the bytes reserved there.
struct LineRecord {
    uint32_t offset;
    uint16_t alloc;   // 513, or the length plus one
};

constexpr int kMaxBufferLines = 10000;

class cBufLine : public cTextBuf {
public:
    // A buffer of one empty line with room for initialCapacity lines (at least
    // 1). When the table cannot be allocated, shows 2082 and throws xNoMem.
    explicit cBufLine(int initialCapacity);
    ~cBufLine() override;

    // Opens count unset lines at `at`; false beyond the end, past 10,000 lines
    // or when the table cannot grow.
    bool insertLines(int at, int count);
    bool deleteLines(int first, int count);
    char* lockLine(int line);
    void unlockLine(int line, bool dirty);
    // Stores the text as the line's new record; the stored length (alloc - 1),
    // 0 beyond the table.
    int setLine(int line, const char* text, bool keepFull);
    uint16_t lineAlloc(int line) const;
    bool isLastLine(int line) const { return line == lastLine; }
    int lineCount() const { return LinesUsed; }
    bool isModified() const { return modified; }

    void notifyModified();
    void markClean();

    // Bracket every change of lines first..last; last is the change's last
    // line after it.
    void beginChange(int first, int last);
    void endChange(int last);
    // Starts an undo group at a text position (line << 16 | column).
    void beginGroup(uint32_t position);
    void clearUndo();
    // The caret position of the group undone or redone, -1 when none.
    int32_t undo();
    int32_t redo();

    const UndoLog& undoLogView() const { return undoLog; }
    uint16_t undoTopIndex() const { return UndoTop.index; }
    const LineRecord& lineRecord(int line) const { return lines[line]; }

protected:
    UndoLog undoLog;
    UndoCursor UndoTop{&undoLog, 0};
    int16_t DelFirst = 0;
    int16_t DelCount = 0;
    LineRecord savedLine{0, 0};
    OwnedPool tablePool_;
    LineRecord* lines = nullptr;
    int16_t LinesUsed = 0;
    int16_t capacity = 0;
    bool modified = false;
    bool replaying = false;
    int16_t lastLine = -1;

private:
    // Frees the space for an n-entry record at the top; false when the record
    // is longer than the pool can keep (the log is then emptied).
    bool writeRecord(uint32_t n);
    void writeBlock(UndoKind kind, int first, int count, const LineRecord* records);
    void writeOneEntry(uint8_t id, uint8_t byte1, uint16_t high);
    void restoreLines(uint32_t k, bool insert);
    uint16_t recordTextLength(uint32_t offset);
    void undoRecord(uint32_t k);
    void redoRecord(uint32_t k);
    static int32_t markerPosition(const UndoEntry& marker);
};
