// The viewer's side of the change protocol, for tests.
#include "tests/gui/textstore/text_editing.h"

#include <cstring>

// Plays the viewer's part against a line buffer. An edit opens with beginChange, alters lines by
// number or through a locked pointer, and closes with endChange naming the last line of the new
// text; load skips that bracket and marks the buffer clean. The log walkers then show which undo
// records the edits left. A locked pointer is good only until its unlock, so text is copied to a
// string first, as here.
std::string TextEditing::line(int number) const
{
    const char* text = buffer_.lockLine(number);
    std::string result = text ? text : "<none>";
    buffer_.unlockLine(number, false);
    return result;
}

std::vector<std::string> TextEditing::lines() const
{
    std::vector<std::string> all;
    for (int i = 0; i < buffer_.lineCount(); ++i)
        all.push_back(line(i));
    return all;
}

void TextEditing::load(const std::vector<std::string>& texts)
{
    buffer_.deleteLines(1, buffer_.lineCount() - 1);
    buffer_.insertLines(1, static_cast<int>(texts.size()) - 1);
    for (size_t i = 0; i < texts.size(); ++i)
        buffer_.setLine(static_cast<int>(i), texts[i].c_str(), false);
    // Comes last, so that the filling does not leave the buffer modified.
    buffer_.markClean();
}

// Each character is a change of its own and starts from the line as stored. Typing "xy" at column
// 2 of "abc" gives "abxc", then "abxyc". The column must not lie beyond the end of the line, or
// insert throws.
void TextEditing::type(int line, int column, const std::string& characters)
{
    for (char c : characters) {
        // A line that cannot be read is not changed (the store has reported).
        const char* current = buffer_.lockLine(line);
        if (!current)
            return;
        std::string changed = current;
        buffer_.unlockLine(line, false);
        changed.insert(static_cast<size_t>(column), 1, c);
        buffer_.beginChange(line, line);
        if (buffer_.isLastLine(line)) {
            char* text = buffer_.lockLine(line);
            if (text) {
                // The extra byte is the terminating zero; the line's record must have room for the
                // grown text.
                std::memcpy(text, changed.c_str(), changed.size() + 1);
                buffer_.unlockLine(line, true);
            }
        } else {
            buffer_.setLine(line, changed.c_str(), true);
        }
        buffer_.endChange(line);
        ++column;
    }
}

// Entering at column 2 of "abcdef" leaves "ab" and puts "cdef" on a new line below.
void TextEditing::enter(int line, int column)
{
    buffer_.beginChange(line, line);
    std::string text = this->line(line);
    std::string tail = text.substr(static_cast<size_t>(column));
    // Has to be asked before the insertion, after which the new line follows this one.
    if (buffer_.isLastLine(line)) {
        char* stored = buffer_.lockLine(line);
        stored[column] = '\0';
        buffer_.unlockLine(line, true);
    } else {
        buffer_.setLine(line, text.substr(0, static_cast<size_t>(column)).c_str(), true);
    }
    buffer_.insertLines(line + 1, 1);
    buffer_.setLine(line + 1, tail.c_str(), true);
    buffer_.endChange(line + 1);
}

void TextEditing::replaceLines(int first, int last, const std::vector<std::string>& texts)
{
    buffer_.beginChange(first, last);
    const int old = last - first + 1;
    const int count = static_cast<int>(texts.size());
    if (count > old)
        buffer_.insertLines(last + 1, count - old);
    else if (count < old)
        buffer_.deleteLines(first + count, old - count);
    for (int i = 0; i < count; ++i)
        buffer_.setLine(first + i, texts[static_cast<size_t>(i)].c_str(), false);
    buffer_.endChange(first + count - 1);
}

int32_t TextEditing::undo(uint32_t caret)
{
    buffer_.beginGroup(caret);
    return buffer_.undo();
}

// k is the start of a record, counted from the newest; records of length 5 and 7 put the next
// start at 12.
std::vector<std::pair<int, int>> TextEditing::records() const
{
    std::vector<std::pair<int, int>> found;
    const UndoLog& log = buffer_.undoLogView();
    for (uint32_t k = 0; log.isValid(k);) {
        const UndoEntry& entry = log.entry(k);
        found.emplace_back(entry.id(), recordLength(entry));
        k += recordLength(entry);
    }
    return found;
}

int TextEditing::flagsOfNewest(int kind) const
{
    const UndoLog& log = buffer_.undoLogView();
    for (uint32_t k = 0; log.isValid(k);) {
        const UndoEntry& entry = log.entry(k);
        if (entry.id() == kind)
            return entry.byte1();
        k += recordLength(entry);
    }
    return -1;
}
