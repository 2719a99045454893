// cTextCircular: a text window whose lines live in a fixed ring of equally
// wide rows in memory; appending to a full ring reuses the oldest row, and the
// selection copies to the clipboard as text.
#pragma once

#include "gui/textwin/text_display.h"

#include <cstdint>
#include <memory>

class cTextCircular : public cTextDisplay {
public:
    // The largest block of rows.
    static constexpr uint32_t kMaxBlock = 0x400000;

    // A ring of `capacity` rows of `width` bytes (each row keeps at most
    // width - 1 characters); the block is at most 4 MiB, the capacity stays
    // in 1 .. 65,535 and the width at least 2. The line count never drops
    // below the initial count.
    cTextCircular(TWindow* parent, uint32_t capacity, uint32_t width, uint32_t initialCount, uint32_t style = 0,
                  TModule* module = nullptr);
    ~cTextCircular() override;

    const char* lockLine(int line) override;
    void unlockLine(int line) override;
    // The lines in use and the empty line after them.
    int lineCount() override;
    void copy() override;

    // Drops the colour ranges, blanks every row and returns to the initial
    // line count, the view at the top.
    virtual void clear();
    // Appends a line (reusing the oldest row when full) and puts the caret at
    // its start.
    virtual void appendLine(const char* text);

    void setLine(int line, const char* text);
    void setLineCount(int count);

    int capacity() const { return capacity_; }
    int width() const { return width_; }

protected:
    // The bytes of a line in use (its width cells, then a NUL that stays);
    // null for any other line.
    char* lineCells(int line) { return line >= 0 && line < count_ ? row(line) : nullptr; }

private:
    // The selection follows its text up one row when the oldest row goes.
    void shiftSelectionUp();
    // The window's picture follows its lines up one row.
    void showRowsMovedUp();
    // Copies at most width - 1 characters of the text into the line's row.
    void writeRow(int line, const char* text);
    char* row(int line) const { return rows_.get() + static_cast<size_t>((line + head_) % capacity_) * (width_ + 1); }

    std::unique_ptr<char[]> rows_;
    int width_;
    int capacity_;
    int head_ = 0;
    int initialCount_;
    int count_;
};
