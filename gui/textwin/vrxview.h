// cTextViewer: the text window over one line buffer. Every change of an
// editable text goes through replaceRange (limits, undo logging, caret,
// repaint); around it: clipboard copy and paste, character insertion and
// overwriting, undo and redo, find and go-to-line.
#pragma once

#include "gui/textstore/vrxline.h"
#include "gui/textwin/text_display.h"
#include "gui/textwin/window_settings.h"

#include <cstdint>
#include <string>

// Search flags.
constexpr uint16_t kSearchCaseSensitive = 1;
constexpr uint16_t kSearchBackwards = 2;
constexpr uint16_t kSearchFromCaret = 4;

// The last search of any viewer: its text (at most 79 characters) and flags.
struct LastSearch {
    char text[80];
    uint16_t flags;
};
extern LastSearch gLastSearch;

// The longest line a buffer keeps.
constexpr int kMaxLineLength = 512;

class cTextViewer : public cTextDisplay {
public:
    // A window of the display kind over the buffer (which it does not own;
    // null: set later by a derived window).
    cTextViewer(TWindow* parent, cBufLine* buffer, DisplayKind kind = kEditorDisplay, uint32_t style = 0,
                TModule* module = nullptr);

    void applyDisplayOptions() override;
    void copy() override;
    void undo() override;
    void redo() override;
    const char* lockLine(int line) override;
    void unlockLine(int line) override;
    int lineCount() override;
    // Repaints from `from` to the repaint end (-1: to the bottom) and updates
    // the scroll range.
    virtual void textChanged(int32_t from, int32_t oldEnd, int32_t newEnd, int32_t repaintEnd);

    // Replaces [from, to) (a selection replaces the range) by the text; the
    // position after the inserted text. A change beyond 10,000 lines shows
    // 2081 and changes nothing.
    uint32_t replaceRange(uint32_t from, uint32_t to, const char* text);
    uint32_t replaceRange(uint32_t from, uint32_t to, const std::string& text) { return replaceRange(from, to, text.c_str()); }
    void insertAtCaret(const char* text);
    void deleteRange(uint32_t from, uint32_t to);
    void insertCharAt(uint32_t position, const char* character);
    void insertCharAtCaret(const char* character);
    // Overwrites the character under the caret (a double-byte one becomes the
    // character and a blank); inserts at a line end.
    void overwriteCharAtCaret(const char* character, int length);
    void replaceSelection(const char* text);
    void copyRange(uint32_t from, uint32_t to);
    // Inserts the clipboard's text; the position after it.
    uint32_t pasteAt(uint32_t position);
    void beginUndoGroup(uint32_t position);
    uint32_t endPosition();

    // The start of the match (selected) or -1.
    int32_t find(const char* text, uint16_t flags, int32_t from, int32_t to);
    int32_t findInLines(const char* text, uint16_t flags, int first, int last);
    int32_t findNext();
    // Puts the caret on the 1-based line; a number outside the text beeps.
    void goToLineNumber(long number);
    // The find command: the find dialog, then a search over the whole text;
    // a miss shows 131.
    void findDialog();
    // Command 42: the last search again from the caret; a miss shows 131 (a
    // beep without a find text); after the replace dialog it offers to
    // replace the match.
    void findNextCommand();
    // Command 43: the go-to dialog, then goToLineNumber.
    void goToLine();

    int32_t matchStart() const { return matchStart_; }
    int32_t matchEnd() const { return matchEnd_; }
    cBufLine* buffer() const { return buffer_; }

protected:
    void setBuffer(cBufLine* buffer) { buffer_ = buffer; }
    const TResponseTable& GetResponseTable() const override;
    void cmFindNext();
    void cmGoToLine();
    // 42 and 43 are enabled while the window or one of its children has the
    // focus.
    void ceFocused(TCommandEnabler& enabler);

    int32_t matchStart_ = kNoPosition;
    int32_t matchEnd_ = kNoPosition;
    cBufLine* buffer_;
    DisplayKind kind_;

private:
    std::string lineText(int line);
};
