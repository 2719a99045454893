// Drives a line buffer the way the text viewer does: every change bracketed by
// beginChange and endChange, a typed line rewritten in place while it is the
// buffer's last line, an undo preceded by a group start at the caret.
#pragma once

#include "gui/textstore/vrxline.h"

#include <string>
#include <utility>
#include <vector>

inline uint32_t textPosition(int line, int column)
{
    return static_cast<uint32_t>(line) << 16 | static_cast<uint32_t>(column);
}

class TextEditing {
public:
    explicit TextEditing(cBufLine& buffer) : buffer_(buffer) {}

    std::string line(int number) const;
    std::vector<std::string> lines() const;
    // Fills the buffer with the texts and makes it clean.
    void load(const std::vector<std::string>& texts);

    // Types the characters one by one at line, column; stops at a key whose
    // line cannot be read.
    void type(int line, int column, const std::string& characters);
    // Splits the line at the column.
    void enter(int line, int column);
    // Replaces lines first..last by the texts.
    void replaceLines(int first, int last, const std::vector<std::string>& texts);
    int32_t undo(uint32_t caret);
    int32_t redo() { return buffer_.redo(); }

    // The log's records from the newest: kind and length.
    std::vector<std::pair<int, int>> records() const;
    // Byte 1 of the newest record of a kind (the wide-block flag), -1 if none.
    int flagsOfNewest(int kind) const;

private:
    cBufLine& buffer_;
};
