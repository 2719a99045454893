// The text display base: positions, caret and selection, characters and
// words, coloured ranges, scrolling, keyboard, mouse, timer and focus.
#include "gui/textwin/text_display.h"

#include "compcore/input/char_class.h"
#include "compcore/input/lib_master.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textwin/funclookup/browse_dialog.h"
#include "gui/textwin/funclookup/vrxfnins.h"
#include "gui/textwin/message_window.h"
#include "gui/textwin/text_cells.h"
#include "gui/textwin/text_input.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Turns 32-bit text positions (line in the high 16 bits, byte column in the low 16) into 1-based
// display cells and back, and builds the caret, selection, colouring and scrolling on that. Mouse
// and key handlers first compute a position, pass it to setCursor, which clamps it, stores caret_
// and scrolls it into view, and then call extendSelection or clearSelection to bring the selection
// after the caret. top_/bottom_ and left_/right_ bound the visible cells, the second of each pair
// being exclusive, and move together. Lines are read between lockLine and unlockLine, which are
// paired even when lockLine gives null.
constexpr uint32_t kCutCommand = 31;
constexpr uint32_t kCopyCommand = 32;
constexpr uint32_t kPasteCommand = 33;
constexpr uint32_t kLookUpCommand = 46;
constexpr uint32_t kPrintCommand = 24337;
constexpr uint32_t kPrintSetupCommand = 24338;
constexpr uint32_t kPrintPreviewCommand = 24340;
constexpr uint32_t kAutoScrollTimer = 1;
// In milliseconds, as SetTimer takes it: a drag held outside the view scrolls about 20 times a
// second at most.
constexpr uint32_t kAutoScrollPeriod = 50;
constexpr int kMaxLeftColumn = 1000;

// The column after a tab that starts at display column `column`.
int nextTabStop(int column)
{
    // Columns count from 1, so with width 8 the stops are 1, 9, 17: column 5 gives 5 + 8 - 4 = 9,
    // and column 9 gives 17. The second "+ width" keeps the remainder from being negative for a
    // column below 1.
    const int width = tabWidth();
    return column + width - (((column - 1) % width) + width) % width;
}

LPARAM packDisplay(const DisplayPosition& d)
{
    // Line in the high word, column in the low word. The cast to 16 bits keeps a large or negative
    // column from spilling into the line.
    return static_cast<LPARAM>((static_cast<uint32_t>(d.line) << 16) | static_cast<uint16_t>(d.column));
}

} // namespace

cTextDisplay::cTextDisplay(TWindow* parent, uint32_t style, TModule* module) : TWindow(parent, nullptr, module)
{
    // A style of 0 means "use the default", so a caller cannot ask for a window with no style bits
    // at all.
    Attr.Style = style ? style : WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_GROUP | WS_TABSTOP;
}

cTextDisplay::~cTextDisplay()
{
    // No repainting here: the ranges are just freed, since the window is going away.
    clearColorRanges(false);
    if (font_)
        DeleteObject(font_);
    forgetMessageEditor(this);
}

// ---- Slots with base behaviour.

void cTextDisplay::applyDisplayOptions()
{
    const DisplayOptions& options = gDisplayOptions[kEditorDisplay];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
}

void cTextDisplay::copy()
{
    // The base has nothing to copy, so the command ends in a beep; cut, paste, undo and redo below
    // do the same.
    layerBeep(MB_ICONASTERISK);
}

void cTextDisplay::cut()
{
    layerBeep(MB_ICONASTERISK);
}

void cTextDisplay::paste()
{
    layerBeep(MB_ICONASTERISK);
}

void cTextDisplay::undo()
{
    layerBeep(MB_ICONASTERISK);
}

void cTextDisplay::redo()
{
    layerBeep(MB_ICONASTERISK);
}

void cTextDisplay::unlockLine(int) {}

int cTextDisplay::lineCount()
{
    // With 0x7fff lines the last line index is 0x7ffe, which keeps bit 31 of a position clear;
    // setCursor and the colour range methods treat that bit as out of range.
    return 0x7fff;
}

int cTextDisplay::lineLength(int line)
{
    // The length is in bytes, not characters or cells, and a line that cannot be locked counts as
    // empty.
    const char* text = lockLine(line);
    int length = text ? static_cast<int>(std::strlen(text)) : 0;
    unlockLine(line);
    return length;
}

void cTextDisplay::onCursorMoved() {}

void cTextDisplay::updateScrollRange()
{
    // At least 2, because a scroll range whose two ends are equal makes Windows hide the bar.
    const int maximum = std::max(lineCount(), 2);
    // Without a window the maximum is not recorded, so the first call after creation still sets
    // the range.
    if (maximum == scrollMaximum_ || !GetHandle())
        return;
    scrollMaximum_ = maximum;
    SetScrollRange(SB_VERT, 1, maximum, drawScrollBar(SB_VERT));
}

int cTextDisplay::pageCount()
{
    // Guards the division below while no page size is known. Otherwise 100 lines at 60 a page give
    // 100 / 60 + 1 = 2.
    if (linesPerPage_ <= 0)
        return 1;
    return lineCount() / linesPerPage_ + 1;
}

// ---- Positions.

DisplayPosition cTextDisplay::textToDisplay(uint32_t position, int startOffset, int startColumn)
{
    // Walks the line from startOffset, which must sit at display column startColumn; a caller that
    // knows such a pair further along saves the walk from the line's start. With tab width 8, byte
    // 3 of "ab<tab>c" is at column 9: a and b lead to column 3, and the tab adds the 6 cells left
    // to the stop.
    const int line = positionLine(position);
    const int target = positionColumn(position);
    int column = startColumn;
    if (const char* text = lockLine(line)) {
        const int length = static_cast<int>(std::strlen(text));
        const int width = tabWidth();
        // Cells left from startColumn to the next tab stop; the loop keeps this up to date so that
        // a tab needs no division.
        int distance = width - (((startColumn - 1) % width) + width) % width;
        int offset = std::min(startOffset, length);
        while (offset < target && text[offset]) {
            if (text[offset] == '\t') {
                column += distance;
                distance = width;
                ++offset;
                continue;
            }
            const int size = charLengthAt(text + offset);
            // A target inside a double-byte character gives the column where that character
            // starts.
            if (offset + size > target)
                break;
            column += size;
            distance -= size;
            // A two-cell character can straddle a stop: 1 cell left minus 2 is -1, and adding 8
            // leaves 7. It is a loop because with width 1 a single addition would stop at 0.
            while (distance <= 0)
                distance += width;
            offset += size;
        }
    }
    unlockLine(line);
    return {line + 1, column};
}

uint32_t cTextDisplay::displayToText(DisplayPosition& display, bool snap)
{
    // The reverse of textToDisplay: walks from column 1 until the next character would start
    // beyond the wanted column. A column inside a tab's gap gives the tab itself, and one past the
    // text gives the line's end. With snap, the caller's column is moved to the start of the
    // character found.
    const int line = display.line - 1;
    const char* text = line >= 0 ? lockLine(line) : nullptr;
    if (!text) {
        if (line >= 0)
            unlockLine(line);
        return textPosition(std::max(line, 0), 0);
    }
    int offset = 0;
    int start = 1;
    while (text[offset]) {
        const int size = text[offset] == '\t' ? 1 : charLengthAt(text + offset);
        const int next = text[offset] == '\t' ? nextTabStop(start) : start + size;
        if (display.column < next)
            break;
        start = next;
        offset += size;
    }
    unlockLine(line);
    if (snap)
        display.column = start;
    return textPosition(line, offset);
}

// ---- Characters and words.

bool cTextDisplay::isCharBoundary(uint32_t position)
{
    // Whether a byte is the second half of a character cannot be told from the byte alone, so the
    // line is walked from its start. A column past the line's end is no boundary, because the walk
    // stops at the terminator.
    const int column = positionColumn(position);
    if (column == 0)
        return true;
    const int line = positionLine(position);
    const char* text = lockLine(line);
    if (!text) {
        unlockLine(line);
        return position == 0;
    }
    int offset = 0;
    while (offset < column && text[offset])
        offset += charLengthAt(text + offset);
    unlockLine(line);
    return offset == column;
}

uint32_t cTextDisplay::prevCharPos(uint32_t position)
{
    const int line = positionLine(position);
    const int column = positionColumn(position);
    // From a line's start the step goes to the end of the line before; position 0 stays where it
    // is.
    if (column == 0)
        return line == 0 ? position : textPosition(line - 1, lineLength(line - 1));
    // One byte back is tried first, then two for a double-byte character. If neither is a boundary
    // the position comes back unchanged, so callers must allow for no progress.
    uint32_t result = textPosition(line, column - 1);
    if (!isCharBoundary(result) && column >= 2)
        result = textPosition(line, column - 2);
    return isCharBoundary(result) ? result : position;
}

uint32_t cTextDisplay::nextCharPos(uint32_t position)
{
    const int line = positionLine(position);
    const int column = positionColumn(position);
    if (column < lineLength(line)) {
        uint32_t result = textPosition(line, column + 1);
        if (!isCharBoundary(result))
            result = textPosition(line, column + 2);
        return result;
    }
    // From a line's end the step goes to the next line's start; at the end of the last line the
    // position is returned as it is, which callers can take as "no further".
    if (line + 1 < lineCount())
        return textPosition(line + 1, 0);
    return position;
}

uint32_t cTextDisplay::nextWordPos(uint32_t position)
{
    const int line = positionLine(position);
    int column = positionColumn(position);
    const char* text = lockLine(line);
    const int length = text ? static_cast<int>(std::strlen(text)) : 0;
    if (column >= length) {
        // The line is released before nextCharPos, which locks lines itself through lineLength;
        // text must not be read after this.
        unlockLine(line);
        return nextCharPos(position);
    }
    // Skips the rest of the current word, then the gap after it: in "foo  bar" column 1 leads to
    // 5, the b. With no further word the result is the line's end, not the next line.
    while (column < length && isIdentifierChar(text[column]))
        column += charLengthAt(text + column);
    while (column < length && !isIdentifierChar(text[column]))
        column += charLengthAt(text + column);
    unlockLine(line);
    // The last step may be two bytes long, so the column is held to the line's length.
    return textPosition(line, std::min(column, length));
}

uint32_t cTextDisplay::prevWordPos(uint32_t position)
{
    if (positionColumn(position) == 0)
        return prevCharPos(position);
    // Words are found by going forward from the line's start, as character boundaries cannot be
    // read backwards. In "foo bar" position 5 tries 0, then 4, and stops at 7, so the answer is 4.
    // The result lies before the position, even when that is itself a word's start.
    uint32_t result = textPosition(positionLine(position), 0);
    uint32_t at = result;
    for (;;) {
        uint32_t next = nextWordPos(at);
        // The second test ends the loop when nextWordPos makes no progress.
        if (next >= position || next <= at)
            break;
        result = at = next;
    }
    return result;
}

bool cTextDisplay::wordBounds(uint32_t position, uint32_t& start, uint32_t& end)
{
    // prevWordPos looks strictly before its argument, so one character is added first: in "foo
    // bar" position 4 becomes 5 and finds the word at 4, not "foo". At a line's end the step would
    // land on the next line and is undone.
    uint32_t q = nextCharPos(position);
    if (positionLine(q) != positionLine(position))
        q = position;
    q = prevWordPos(q);
    const int line = positionLine(q);
    const char* text = lockLine(line);
    int count = 0;
    if (text) {
        int column = positionColumn(q);
        const int length = static_cast<int>(std::strlen(text));
        while (column + count < length && isIdentifierChar(text[column + count]))
            count += charLengthAt(text + column + count);
    }
    unlockLine(line);
    // A word ending at most one column before the position still counts. In "foo   bar" position 4
    // gives "foo" (3 is not below 3), but position 5 gives nothing (3 is below 4). start and end
    // are written only on success.
    if (count == 0 || positionColumn(q) + count < positionColumn(position) - 1)
        return false;
    start = q;
    end = textPosition(line, positionColumn(q) + count);
    return true;
}

std::string cTextDisplay::wordAt(uint32_t position)
{
    uint32_t start = 0;
    uint32_t end = 0;
    if (!wordBounds(position, start, end))
        return {};
    const int line = positionLine(start);
    std::string word;
    // The bytes are copied while the line is locked, so the returned string does not depend on the
    // line's storage.
    if (const char* text = lockLine(line))
        word.assign(text + positionColumn(start), positionColumn(end) - positionColumn(start));
    unlockLine(line);
    return word;
}

// ---- Caret and selection.

bool cTextDisplay::hasFocus() const
{
    // The handle is tested first because GetFocus gives null when no window of this thread has the
    // focus, and that would equal a missing handle.
    return GetHandle() && GetFocus() == GetHandle();
}

POINT cTextDisplay::caretPixel(const DisplayPosition& display) const
{
    return {columnX(display.column), lineY(display.line)};
}

void cTextDisplay::sendCaretPosition(WPARAM state, LPARAM position) const
{
    if (HWND main = bufferNoticeWindow())
        ::SendMessageA(main, WM_CARETPOS, state, position);
}

int cTextDisplay::setCursor(uint32_t position)
{
    if (position & 0x80000000u)
        position = textPosition(0, positionColumn(position));
    int line = positionLine(position);
    int column = positionColumn(position);
    const int count = lineCount();
    // Past the last line the caret goes to the end of that line, whatever column was asked.
    // pageDown relies on this.
    if (line >= count) {
        line = count > 0 ? count - 1 : 0;
        column = lineLength(line);
    } else if (column > lineLength(line)) {
        column = lineLength(line);
    }
    position = textPosition(line, column);
    // A column in the middle of a double-byte character moves back one byte. If that is no
    // boundary either, 0 is returned and the caret has not moved.
    if (!isCharBoundary(position)) {
        position = textPosition(line, column - 1);
        if (!isCharBoundary(position))
            return 0;
    }
    // The selection is left alone: the caller decides afterwards with extendSelection or
    // clearSelection. lowestCaretLine reads caret_, so it must be stored before the scrolling
    // below.
    caret_ = position;
    // Without a window, or with keepCaretVisible_ off, just the position is kept: no scrolling, no
    // caret drawing, no onCursorMoved. It still counts as success.
    if (!keepCaretVisible_ || !GetHandle())
        return 1;

    DisplayPosition d = textToDisplay(caret_);
    const int lowest = lowestCaretLine();
    if (d.line < top_)
        vScroll(SB_THUMBPOSITION, d.line);
    else if (d.line > lowest)
        vScroll(SB_THUMBPOSITION, top_ + d.line - lowest);
    // Keeps a few columns of context beside the caret. With left_ 1, right_ 81 and the caret at
    // column 85, the limit is 79, so left_ becomes 1 + 85 - 79 = 7 and the caret ends two columns
    // before right_.
    if (left_ > 1 && d.column < left_ + 3)
        hScroll(SB_THUMBPOSITION, d.column - 1);
    else if (d.column > right_ - 2)
        hScroll(SB_THUMBPOSITION, left_ + d.column - (right_ - 2));

    // Worked out after the scrolls, since they change top_ and left_.
    const POINT pixel = caretPixel(d);
    if (hasFocus()) {
        sendCaretPosition(1, packDisplay(d));
        HideCaret(GetHandle());
        SetCaretPos(pixel.x, pixel.y);
        ShowCaret(GetHandle());
    }
    moveImeConvertWindow(GetHandle(), pixel.x, pixel.y);
    onCursorMoved();
    return 1;
}

void cTextDisplay::clearSelection()
{
    // The old range must be invalidated before the ends collapse onto the caret, or its highlight
    // would stay on the screen.
    if (hasSelection() && GetHandle() && IsWindowVisible())
        invalidateRange(std::min(anchor_, selEnd_), std::max(anchor_, selEnd_));
    anchor_ = selEnd_ = caret_;
}

void cTextDisplay::extendSelection()
{
    if (selEnd_ == caret_)
        return;
    // Just the strip between the old and the new end changes its look, so a drag does not repaint
    // the whole selection; anchor_ stays where it began. With the end going from 5 to 9, only 5 to
    // 9 is repainted.
    invalidateRange(std::min(selEnd_, caret_), std::max(selEnd_, caret_));
    selEnd_ = caret_;
}

int cTextDisplay::setSelection(uint32_t from, uint32_t to)
{
    // A refused call changes nothing: neither the old selection nor the caret.
    if (!selectionAllowed_ || !isCharBoundary(from) || !isCharBoundary(to))
        return 0;
    clearSelection();
    // The selection starts empty at from; extendSelection then pulls its end to wherever setCursor
    // put the caret.
    anchor_ = selEnd_ = from;
    setCursor(to);
    extendSelection();
    return 1;
}

void cTextDisplay::createCaret()
{
    // A bitmap handle of 1 is how CreateCaret is asked for a grey caret; null gives a solid one.
    HBITMAP shape = greyCaret_ ? reinterpret_cast<HBITMAP>(1) : nullptr;
    // CreateCaret replaces the previous caret and leaves the new one hidden, so callers follow
    // with ShowCaret.
    CreateCaret(GetHandle(), shape, narrowCaret_ ? 2 : cellWidth_, cellHeight_);
    const POINT pixel = caretPixel(textToDisplay(caret_));
    SetCaretPos(pixel.x, pixel.y);
}

void cTextDisplay::setCaretShape(bool narrow, bool grey)
{
    narrowCaret_ = narrow;
    greyCaret_ = grey;
    // The caret belongs to the window with the focus; another window only
    // records the shape for its next focus.
    if (hasFocus()) {
        createCaret();
        ShowCaret(GetHandle());
    }
}

// ---- Coloured ranges.

namespace {

// The colour the display shows for the one asked. The answers are kept (the
// display is the same for every window): a device context for each coloured
// range cost milliseconds a line of coloured output.
COLORREF nearestColor(HWND window, COLORREF colour)
{
    constexpr size_t kKeptColours = 64;
    static std::vector<std::pair<COLORREF, COLORREF>> kept;
    for (const auto& [asked, shown] : kept)
        if (asked == colour)
            return shown;
    COLORREF shown = colour;
    {
        TClientDC dc(window);
        shown = dc.GetNearestColor(colour);
    }
    // Keeps the linear search short: a 65th different colour empties the list and it fills again.
    if (kept.size() >= kKeptColours)
        kept.clear();
    kept.emplace_back(colour, shown);
    return shown;
}

} // namespace

std::unique_ptr<cRangeData> cTextDisplay::newColorPair(COLORREF background, COLORREF text)
{
    // The tree is made when the first colour is asked for. A non-null result guarantees that
    // ranges_ exists, which both callers depend on; null means memory ran out.
    if (!ranges_)
        ranges_.reset(new (std::nothrow) cRangeTree);
    if (!ranges_)
        return nullptr;
    return std::unique_ptr<cRangeData>(new (std::nothrow) cColorPair(background, text));
}

void cTextDisplay::setColorRange(uint32_t start, uint32_t end, COLORREF background, COLORREF text, bool repaint)
{
    // Positions with bit 31 set and empty ranges are ignored. The colours go in as asked, and the
    // tree drops them unless the whole range lies in one uncoloured stretch; the range is
    // repainted in both cases.
    if ((start & 0x80000000u) || (end & 0x80000000u) || start == end)
        return;
    std::unique_ptr<cRangeData> pair = newColorPair(background, text);
    if (!pair)
        return;
    ranges_->set(start, end, std::move(pair));
    if (repaint)
        invalidateRange(start, end);
}

void cTextDisplay::replaceColorRange(uint32_t start, uint32_t end, COLORREF background, COLORREF text, bool repaint)
{
    if ((start & 0x80000000u) || (end & 0x80000000u) || start == end)
        return;
    // Rounding before storing lets two requests that look alike on this display compare equal, so
    // assign can merge neighbouring stretches.
    background = nearestColor(GetHandle(), background);
    text = nearestColor(GetHandle(), text);
    std::unique_ptr<cRangeData> pair = newColorPair(background, text);
    if (!pair)
        return;
    ranges_->assign(start, end, std::move(pair));
    if (repaint)
        invalidateRange(start, end);
}

void cTextDisplay::clearColorRange(uint32_t position, bool repaint)
{
    if (!ranges_)
        return;
    uint32_t start = 0;
    const cRangeNode* leaf = ranges_->findLeaf(position, &start);
    // A position inside a stretch does nothing; it must be the stretch's exact start. The leaf
    // must not be used after clear below, which can delete it while merging.
    if (!leaf->data || start != position)
        return;
    const uint32_t end = ranges_->clear(position);
    // The last stretch has no end of its own, so kUnbounded is passed on as -1.
    if (repaint && end)
        invalidateRange(position, end == cRangeTree::kUnbounded ? -1 : int64_t(end));
}

void cTextDisplay::clearColorRanges(bool repaint)
{
    if (!ranges_)
        return;
    if (repaint && GetHandle()) {
        // Goes from stretch to stretch while the tree still exists. It relies on query giving the
        // end for uncoloured stretches too, which is what moves position forward.
        uint32_t position = 0;
        for (;;) {
            uint32_t end = 0;
            if (ranges_->query(position, &end))
                invalidateRange(position, end == cRangeTree::kUnbounded ? -1 : int64_t(end));
            if (end == cRangeTree::kUnbounded)
                break;
            position = end;
        }
    }
    ranges_.reset();
}

void cTextDisplay::shiftColorRanges(int lines)
{
    // The line is in the high half, so moving by -2 lines is a delta of -131072. The shift is done
    // unsigned because shifting a negative int left was undefined before C++20.
    if (ranges_)
        ranges_->shift(static_cast<int32_t>(static_cast<uint32_t>(lines) << 16));
}

// ---- Scrolling.

void cTextDisplay::vScroll(int code, int position)
{
    const int height = bottom_ - top_;
    int newTop = top_;
    switch (code) {
    case SB_LINEUP: newTop = top_ - 1; break;
    case SB_LINEDOWN: newTop = top_ + 1; break;
    // Paging keeps two rows of the old view: with top_ 1 and bottom_ 41, page down gives 39, so
    // rows 39 and 40 stay visible. Codes without a case, such as SB_ENDSCROLL, move nothing.
    case SB_PAGEUP: newTop = top_ - (height - 2); break;
    case SB_PAGEDOWN: newTop = bottom_ - 2; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: newTop = position; break;
    case SB_TOP: newTop = 1; break;
    case SB_BOTTOM: newTop = lineCount(); break;
    default: break;
    }
    // The lower bound is applied last, so a text of no lines still gives row 1.
    newTop = std::max(std::min(newTop, lineCount()), 1);
    const int moved = newTop - top_;
    top_ += moved;
    bottom_ += moved;
    if (!GetHandle())
        return;
    SetScrollPos(SB_VERT, top_, drawScrollBar(SB_VERT));
    const bool focused = hasFocus();
    // Hides add up in Windows, so each HideCaret here needs the ShowCaret at the end of the same
    // call.
    if (focused)
        HideCaret(GetHandle());
    // While the thumb is dragged, or after a jump longer than the view, the whole window is
    // repainted. A shorter move shifts the pixels and leaves just the uncovered strip to paint.
    if (code == SB_THUMBTRACK || std::abs(moved) > height) {
        Invalidate(true);
    } else if (moved != 0) {
        ScrollWindow(0, -moved * cellHeight_);
        // During a redraw hold the strip stays pending instead of being painted at once.
        if (redrawHolds_ == 0)
            UpdateWindow();
    }
    if (focused) {
        const DisplayPosition d = textToDisplay(caret_);
        POINT pixel = caretPixel(d);
        // A caret outside the view is parked off the window rather than left hidden, which keeps
        // hide and show paired; caret_ itself does not change.
        if (code == SB_THUMBTRACK || d.line < top_ || d.line >= bottom_)
            pixel = {-100, -100};
        SetCaretPos(pixel.x, pixel.y);
        ShowCaret(GetHandle());
        moveImeConvertWindow(GetHandle(), pixel.x, pixel.y);
    }
}

void cTextDisplay::hScroll(int code, int position)
{
    int newLeft = left_;
    switch (code) {
    case SB_LINELEFT: newLeft = left_ - 1; break;
    case SB_LINERIGHT: newLeft = left_ + 1; break;
    case SB_PAGELEFT: newLeft = left_ - tabWidth(); break;
    case SB_PAGERIGHT: newLeft = left_ + tabWidth(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: newLeft = position; break;
    case SB_LEFT: newLeft = 1; break;
    default: break;
    }
    // The column is held between 0 and kMaxLeftColumn, whatever the width of the text.
    newLeft = std::max(std::min(newLeft, kMaxLeftColumn), 0);
    const int moved = newLeft - left_;
    left_ += moved;
    right_ += moved;
    if (!GetHandle())
        return;
    SetScrollPos(SB_HORZ, left_, drawScrollBar(SB_HORZ));
    const bool focused = hasFocus();
    if (focused)
        HideCaret(GetHandle());
    if (code == SB_THUMBTRACK) {
        Invalidate(true);
    } else if (moved != 0) {
        ScrollWindow(-moved * cellWidth_, 0);
        if (redrawHolds_ == 0)
            UpdateWindow();
    }
    if (focused) {
        // Rows do not change here, so the caret's present pixel is shifted by the same distance as
        // the text; no line has to be measured again.
        POINT pixel{};
        GetCaretPos(&pixel);
        pixel.x -= moved * cellWidth_;
        SetCaretPos(pixel.x, pixel.y);
        ShowCaret(GetHandle());
        moveImeConvertWindow(GetHandle(), pixel.x, pixel.y);
    }
}

namespace {

bool readScrollBar(HWND window, int bar, SCROLLBARINFO& info)
{
    info = SCROLLBARINFO{};
    // GetScrollBarInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    return GetScrollBarInfo(window, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info) != FALSE;
}

// Whether the bar shows the same: place, arrows, thumb and states.
bool sameLook(const SCROLLBARINFO& a, const SCROLLBARINFO& b)
{
    return EqualRect(&a.rcScrollBar, &b.rcScrollBar) && a.dxyLineButton == b.dxyLineButton &&
           a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
           std::equal(std::begin(a.rgstate), std::end(a.rgstate), std::begin(b.rgstate));
}

} // namespace

bool cTextDisplay::drawScrollBar(int bar)
{
    // Answers whether the caller may draw the bar now. It is called as an argument of SetScrollPos
    // and SetScrollRange, hence before the bar changes, and that is what makes the look saved
    // below the old one.
    if (redrawHolds_ == 0)
        return true;
    HeldBar& held = heldBars_[bar == SB_VERT ? 1 : 0];
    // Just the first change during a hold saves the look; later ones must not overwrite it. If the
    // bar could not be read, known is false and releaseRedraw repaints without comparing.
    if (!held.moved) {
        held.moved = true;
        held.known = GetHandle() && readScrollBar(GetHandle(), bar, held.before);
    }
    return false;
}

void cTextDisplay::releaseRedraw()
{
    // Holds nest: the bars are dealt with when the last one ends, and a release without a hold is
    // ignored.
    if (redrawHolds_ == 0 || --redrawHolds_ > 0)
        return;
    for (const int bar : {SB_HORZ, SB_VERT}) {
        HeldBar& held = heldBars_[bar == SB_VERT ? 1 : 0];
        if (!held.moved)
            continue;
        held.moved = false;
        SCROLLBARINFO now;
        // A bar that ended up looking as it did before the hold is not repainted, which avoids
        // flicker.
        if (!GetHandle() || !readScrollBar(GetHandle(), bar, now) || (held.known && sameLook(held.before, now)))
            continue;
        // The bar lies outside the client area: the frame flag lets the
        // rectangle (in client coordinates) reach it.
        RECT area = now.rcScrollBar;
        MapWindowPoints(nullptr, GetHandle(), reinterpret_cast<POINT*>(&area), 2);
        RedrawWindow(GetHandle(), &area, nullptr, RDW_INVALIDATE | RDW_FRAME);
    }
}

void cTextDisplay::cursorUp()
{
    DisplayPosition d = textToDisplay(caret_);
    if (d.line <= 1) {
        setCursor(textPosition(0, 0));
        return;
    }
    // The move is made in display cells, so the caret keeps its visual column across lines with
    // different tabs; on a shorter line it lands at the end.
    --d.line;
    setCursor(displayToText(d));
}

void cTextDisplay::cursorDown()
{
    DisplayPosition d = textToDisplay(caret_);
    if (d.line >= lineCount()) {
        // On the last line there is nowhere to go down, so the caret goes to that line's end.
        const int line = d.line - 1;
        setCursor(textPosition(line, lineLength(line)));
        return;
    }
    ++d.line;
    setCursor(displayToText(d));
}

void cTextDisplay::pageUp()
{
    const int step = bottom_ - top_ - 2;
    // SB_THUMBTRACK makes vScroll repaint whole and park the caret; setCursor then places it. The
    // byte column is kept, and setCursor shortens it for a shorter line.
    vScroll(SB_THUMBTRACK, top_ - step);
    const int line = positionLine(caret_) - step;
    setCursor(textPosition(std::max(line, 0), positionColumn(caret_)));
}

void cTextDisplay::pageDown()
{
    const int step = bottom_ - top_ - 2;
    vScroll(SB_THUMBTRACK, top_ + step);
    setCursor(textPosition(positionLine(caret_) + step, positionColumn(caret_)));
}

int cTextDisplay::lowestCaretLine()
{
    // The usual limit leaves a small margin under the caret. The exact count below needs a real
    // window and a cell height to divide by.
    if (!caretOnLastRow_ || cellHeight_ <= 0 || !GetHandle())
        return bottom_ - 3;
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    const int wholeRows = std::max(static_cast<int>(client.bottom - client.top - marginY_) / cellHeight_, 1);
    // The caret on the empty line after the text (where the next line comes)
    // leaves the newest text line on the last whole row.
    const bool afterText = lineCount() > 1 && positionLine(caret_) >= lineCount() - 1;
    return top_ + wholeRows - 1 + (afterText ? 1 : 0);
}

void cTextDisplay::keepLastLineLowest()
{
    // Acts when the caret is on one of the last two lines; a reader who has moved further up keeps
    // his view.
    if (!caretOnLastRow_ || !keepCaretVisible_ || positionLine(caret_) < lineCount() - 2)
        return;
    const int line = textToDisplay(caret_).line;
    const int lowest = lowestCaretLine();
    // Works both ways. After the window grows, top_ 50 with the caret on 64 and the limit at 74
    // gives 50 + 64 - 74 = 40, so the text comes down to fill the new room; the top stops at 1.
    if (line != lowest)
        vScroll(SB_THUMBPOSITION, std::max(top_ + line - lowest, 1));
}

void cTextDisplay::recomputeExtent()
{
    if (!GetHandle())
        return;
    TRect client = GetClientRect();
    // Both ends are exclusive and a partly visible cell counts. At 640 pixels, no margin, 8-pixel
    // cells and left_ 1, right_ is 79 + 1 + 1 = 81, meaning columns 1 to 80.
    right_ = floorDiv(client.Width() - marginX_ - 1, cellWidth_) + left_ + 1;
    bottom_ = floorDiv(client.Height() - marginY_ - 1, cellHeight_) + top_ + 1;
}

// ---- Set-up and clean-up.

void cTextDisplay::SetupWindow()
{
    TWindow::SetupWindow();
    {
        TClientDC dc(GetHandle());
        monochrome_ = dc.GetDeviceCaps(BITSPIXEL) == 1 && dc.GetDeviceCaps(PLANES) == 1;
        textColor_ = dc.GetTextColor();
        backgroundColor_ = dc.GetBkColor();
        const DisplayOptions& options = gDisplayOptions[kEditorDisplay];
        // A selection left at its defaults shows the window's own two colours swapped, so both
        // must have been read from the device context first.
        selTextColor_ = options.selectionFg.useDefault ? backgroundColor_ : COLORREF(dc.GetNearestColor(options.selectionFg.colour));
        selBackgroundColor_ = options.selectionBg.useDefault ? textColor_ : COLORREF(dc.GetNearestColor(options.selectionBg.colour));
    }
    cacheText_ = textColor_;
    cacheBackground_ = cacheBrush_ = backgroundColor_;
    SetBkgndColor(backgroundColor_);
    setFont(gDisplayOptions[kEditorDisplay].font);
    // Records the shape; the caret itself is made when the window gets the focus.
    setCaretShape(true, false);
    SetScrollRange(SB_HORZ, 1, kMaxLeftColumn + 1, false);
    updateScrollRange();
}

void cTextDisplay::CleanupWindow()
{
    // Done before the base clean-up, while there is still a handle to kill the timer with.
    stopAutoScroll();
    TWindow::CleanupWindow();
}

void cTextDisplay::stopAutoScroll()
{
    if (timerId_ && GetHandle())
        KillTimer(timerId_);
    // Cleared even without a window. A WM_TIMER already in the queue survives KillTimer, and
    // onTimer knows it by the zero id and does not scroll.
    timerId_ = 0;
    dragging_ = 0;
}

// ---- The response table.

LRESULT cTextDisplay::onSysColorChange(WPARAM, LPARAM)
{
    runTextHandler(GetHandle(), [this] { applyDisplayOptions(); });
    return 0;
}

const TResponseTable& cTextDisplay::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kCutCommand, &cTextDisplay::cmCut),
        OnCommand(kCopyCommand, &cTextDisplay::cmCopy),
        OnCommand(kPasteCommand, &cTextDisplay::cmPaste),
        OnCommand(kLookUpCommand, &cTextDisplay::cmLookUpFunction),
        OnCommand(kPrintCommand, &cTextDisplay::cmPrint),
        OnCommand(kPrintSetupCommand, &cTextDisplay::cmPrintSetup),
        OnCommand(kPrintPreviewCommand, &cTextDisplay::cmPrintPreview),
        OnEnable(kPrintCommand, &cTextDisplay::enablePrint),
        OnEnable(kPrintSetupCommand, &cTextDisplay::enablePrint),
        OnEnable(kPrintPreviewCommand, &cTextDisplay::enablePrint),
        OnMessage(WM_SETFOCUS, &cTextDisplay::onSetFocus),
        OnMessage(WM_KILLFOCUS, &cTextDisplay::onKillFocus),
        OnMessage(WM_SIZE, &cTextDisplay::onSize),
        OnMessage(WM_HSCROLL, &cTextDisplay::onHScroll),
        OnMessage(WM_VSCROLL, &cTextDisplay::onVScroll),
        OnMessage(WM_MOUSEMOVE, &cTextDisplay::onMouseMove),
        OnMessage(WM_LBUTTONDOWN, &cTextDisplay::onLButtonDown),
        OnMessage(WM_LBUTTONUP, &cTextDisplay::onLButtonUp),
        OnMessage(WM_CAPTURECHANGED, &cTextDisplay::onCaptureChanged),
        OnMessage(WM_LBUTTONDBLCLK, &cTextDisplay::onLButtonDblClk),
        OnMessage(WM_KEYDOWN, &cTextDisplay::onKeyDown),
        OnMessage(WM_MOUSEWHEEL, &cTextDisplay::onMouseWheel),
        OnMessage(WM_TIMER, &cTextDisplay::onTimer),
        OnMessage(WM_SYSCOLORCHANGE, &cTextDisplay::onSysColorChange),
    };
    // Chains to the base class's table. The entries are static because the table keeps a pointer
    // to them beyond this call.
    static const TResponseTable table{&TWindow::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cTextDisplay::cmCut()
{
    runTextHandler(GetHandle(), [this] { cut(); });
}

void cTextDisplay::cmCopy()
{
    runTextHandler(GetHandle(), [this] { copy(); });
}

void cTextDisplay::cmPaste()
{
    runTextHandler(GetHandle(), [this] { paste(); });
}

void cTextDisplay::cmLookUpFunction()
{
    runTextHandler(GetHandle(), [this] { lookUpFunction(); });
}

void cTextDisplay::lookUpFunction()
{
    const std::string word = wordAt(caret_);
    QModEntry* entry = nullptr;
    // The word at the caret is tried first; when there is none, or the library does not know it,
    // the user picks from the browse box. Leaving that box without a choice opens nothing.
    if (!word.empty() && findLibraryFunction(word.c_str(), &entry, nullptr)) {
        openFunctionLookup(this, entry, word.c_str(), readOnly_ != 0, caret_);
        return;
    }
    std::string chosen;
    if (browseForFunction(bufferNoticeWindow(), chosen) && findLibraryFunction(chosen.c_str(), &entry, nullptr))
        openFunctionLookup(this, entry, chosen.c_str(), readOnly_ != 0, caret_);
}

LRESULT cTextDisplay::onSetFocus(WPARAM wParam, LPARAM lParam)
{
    runTextHandler(GetHandle(), [&] {
        // The caret exists just while the window has the focus: it is made here and destroyed in
        // onKillFocus.
        createCaret();
        ShowCaret(GetHandle());
        const DisplayPosition d = textToDisplay(caret_);
        sendCaretPosition(1, packDisplay(d));
        // Leaves the lambda, not the handler: with a busy box open, the default processing and the
        // input method set-up are skipped and the message still counts as handled.
        if (gBusyBoxOpen)
            return;
        DefaultProcessing(WM_SETFOCUS, wParam, lParam);
        const POINT pixel = caretPixel(d);
        moveImeConvertWindow(GetHandle(), pixel.x, pixel.y);
        setImeFont(GetHandle(), font_);
    });
    return 0;
}

LRESULT cTextDisplay::onKillFocus(WPARAM wParam, LPARAM lParam)
{
    runTextHandler(GetHandle(), [&] {
        moveImeConvertWindow(GetHandle(), -1, -1);
        setImeFont(GetHandle(), nullptr);
        DestroyCaret();
        if (!keepSelectionOnFocusLoss_)
            clearSelection();
        sendCaretPosition(0, 0);
        DefaultProcessing(WM_KILLFOCUS, wParam, lParam);
    });
    return 0;
}

LRESULT cTextDisplay::onSize(WPARAM wParam, LPARAM lParam)
{
    DefaultProcessing(WM_SIZE, wParam, lParam);
    runTextHandler(GetHandle(), [this] {
        updateScrollRange();
        // Must come before keepLastLineLowest, whose scroll moves bottom_ along with top_ and
        // needs the extent of the new size.
        recomputeExtent();
        keepLastLineLowest();
    });
    return 0;
}

LRESULT cTextDisplay::onHScroll(WPARAM wParam, LPARAM)
{
    // The position is 16 bits wide in the message and is read as signed here, so a value below 0
    // reaches hScroll's clamp as negative.
    runTextHandler(GetHandle(), [&] { hScroll(LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam))); });
    return 0;
}

LRESULT cTextDisplay::onVScroll(WPARAM wParam, LPARAM)
{
    runTextHandler(GetHandle(), [&] { vScroll(LOWORD(wParam), HIWORD(wParam)); });
    return 0;
}

// ---- Mouse.

DisplayPosition cTextDisplay::pointToDisplay(int x, int y) const
{
    // Half a cell is added so that a click picks the nearer edge of a character: with 8-pixel
    // cells x = 3 gives the first column and x = 5 the second. floorDiv makes a point just above
    // the window the row above top_, which onTimer needs to scroll upwards.
    DisplayPosition d{floorDiv(y - marginY_, cellHeight_) + top_, floorDiv(x + cellWidth_ / 2 - marginX_, cellWidth_) + left_};
    d.line = std::max(d.line, 1);
    d.column = std::max(d.column, 1);
    return d;
}

LRESULT cTextDisplay::onLButtonDown(WPARAM wParam, LPARAM lParam)
{
    if (mouseCaptured_)
        return 0;
    runTextHandler(GetHandle(), [&] {
        // Kept before the caret moves: with Shift and no selection yet, the selection starts from
        // the old caret.
        const uint32_t before = caret_;
        SetFocus();
        SetCapture(GetHandle());
        // Stays hidden for the whole press. onLButtonUp or onCaptureChanged shows it again,
        // whichever comes first.
        HideCaret(GetHandle());
        DisplayPosition d = pointToDisplay(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        setCursor(displayToText(d));
        if (wParam & MK_SHIFT) {
            if (!hasSelection())
                anchor_ = selEnd_ = before;
            extendSelection();
        } else {
            clearSelection();
        }
        if (selectionAllowed_) {
            dragging_ = 1;
            if (!hasSelection())
                anchor_ = selEnd_ = caret_;
            extendSelection();
            // If no timer can be had, dragging still works inside the view but does not scroll by
            // itself.
            if (SetTimer(kAutoScrollTimer, kAutoScrollPeriod))
                timerId_ = kAutoScrollTimer;
        }
        mouseCaptured_ = 1;
    });
    return 0;
}

LRESULT cTextDisplay::onMouseMove(WPARAM, LPARAM lParam)
{
    if (!dragging_)
        return 0;
    runTextHandler(GetHandle(), [&] {
        DisplayPosition d = pointToDisplay(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Points outside the view are left to onTimer, so scrolling goes at the timer's pace and
        // not with each mouse move.
        if (d.line >= top_ && d.line < bottom_ && d.column >= left_ && d.column < right_) {
            setCursor(displayToText(d));
            extendSelection();
        }
    });
    return 0;
}

LRESULT cTextDisplay::onTimer(WPARAM wParam, LPARAM lParam)
{
    if (!timerId_ || wParam != timerId_)
        return DefaultProcessing(WM_TIMER, wParam, lParam);
    runTextHandler(GetHandle(), [&] {
        // The mouse is asked for its place because a still mouse sends no moves, yet the text must
        // go on scrolling.
        POINT point{};
        if (!cursorScreenPosition(point))
            return;
        ScreenToClient(GetHandle(), &point);
        DisplayPosition d = pointToDisplay(point.x, point.y);
        // Limits how far one tick scrolls: from above the window at most 3 rows, however far away
        // the mouse is.
        d.line = std::min(std::max(d.line, top_ - 3), bottom_ + 1);
        // right_ - 1 is one past the column setCursor allows, so a mouse held at the right moves
        // the view about one column a tick.
        d.column = std::min(std::max(d.column, std::max(1, left_)), right_ - 1);
        setCursor(displayToText(d));
        extendSelection();
    });
    return 0;
}

LRESULT cTextDisplay::onMouseWheel(WPARAM wParam, LPARAM)
{
    const int turn = GET_WHEEL_DELTA_WPARAM(wParam);
    // A turn the other way starts afresh.
    if ((turn > 0) != (wheelTurn_ > 0))
        wheelTurn_ = 0;
    // Fine wheels send parts of a notch, which are summed: three turns of 40 make one notch of
    // 120. A turn of 150 scrolls one notch and keeps 30; division towards zero makes this hold for
    // negative turns as well.
    wheelTurn_ += turn;
    const int notches = wheelTurn_ / WHEEL_DELTA;
    if (notches == 0)
        return 0;
    wheelTurn_ -= notches * WHEEL_DELTA;
    // Stays at 3 if the system setting cannot be read. A setting of 0 means the wheel does not
    // scroll.
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines == 0)
        return 0;
    const bool byPage = lines == WHEEL_PAGESCROLL;
    const bool up = notches > 0;
    const int code = byPage ? (up ? SB_PAGEUP : SB_PAGEDOWN) : (up ? SB_LINEUP : SB_LINEDOWN);
    // Two notches at 3 lines make 6 single steps. The cap keeps a huge setting from looping for
    // long.
    const int steps = std::abs(notches) * (byPage ? 1 : static_cast<int>(std::min<UINT>(lines, 1000)));
    runTextHandler(GetHandle(), [&] {
        // Line by line, as the scroll bar's arrows scroll: every window
        // scrolls its own way (the dump window reads the board's memory).
        for (int i = 0; i < steps; ++i)
            vScroll(code, 0);
        vScroll(SB_ENDSCROLL, 0);
    });
    return 0;
}

LRESULT cTextDisplay::onLButtonUp(WPARAM, LPARAM)
{
    if (!mouseCaptured_)
        return 0;
    stopAutoScroll();
    ShowCaret(GetHandle());
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window at once;
    // otherwise onCaptureChanged would show the caret a second time.
    mouseCaptured_ = 0;
    ReleaseCapture();
    return 0;
}

LRESULT cTextDisplay::onCaptureChanged(WPARAM, LPARAM lParam)
{
    // Another window took the mouse (a box, a menu, a task switch): the
    // drag ends here, as at the button's release, since that release will
    // not come to this window.
    if (!mouseCaptured_ || reinterpret_cast<HWND>(lParam) == GetHandle())
        return 0;
    stopAutoScroll();
    ShowCaret(GetHandle());
    mouseCaptured_ = 0;
    return 0;
}

LRESULT cTextDisplay::onLButtonDblClk(WPARAM, LPARAM lParam)
{
    if (mouseCaptured_)
        return 0;
    runTextHandler(GetHandle(), [&] {
        // The capture brings the button's release here, where onLButtonUp balances the HideCaret
        // below. dragging_ stays 0, so moving the mouse does not change the selected word.
        SetCapture(GetHandle());
        HideCaret(GetHandle());
        DisplayPosition d = pointToDisplay(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        const uint32_t at = displayToText(d);
        uint32_t start = 0;
        uint32_t end = 0;
        if (wordBounds(at, start, end))
            setSelection(start, end);
        else
            setCursor(at);
        mouseCaptured_ = 1;
    });
    return 0;
}

// ---- Keyboard.

bool cTextDisplay::handleKey(int key, bool control)
{
    // Moves the caret and leaves the selection to onKeyDown. False means the key is not ours, as
    // with Ctrl and Page Up or Page Down, and it then gets the default processing.
    switch (key) {
    case VK_PRIOR:
        if (control)
            return false;
        pageUp();
        return true;
    case VK_NEXT:
        if (control)
            return false;
        pageDown();
        return true;
    case VK_END:
        if (control) {
            const int last = std::max(lineCount() - 1, 0);
            setCursor(textPosition(last, lineLength(last)));
        } else {
            setCursor(textPosition(positionLine(caret_), lineLength(positionLine(caret_))));
        }
        return true;
    case VK_HOME:
        setCursor(control ? 0 : textPosition(positionLine(caret_), 0));
        return true;
    case VK_LEFT:
        setCursor(control ? prevWordPos(caret_) : prevCharPos(caret_));
        return true;
    case VK_RIGHT:
        setCursor(control ? nextWordPos(caret_) : nextCharPos(caret_));
        return true;
    case VK_UP:
        if (!control) {
            cursorUp();
        } else {
            vScroll(SB_LINEUP, 0);
            DisplayPosition d = textToDisplay(caret_);
            if (d.line > bottom_ - 2) {
                d.line = bottom_ - 2;
                setCursor(displayToText(d));
            }
        }
        return true;
    case VK_DOWN:
        if (!control) {
            cursorDown();
        } else {
            vScroll(SB_LINEDOWN, 0);
            DisplayPosition d = textToDisplay(caret_);
            // Ctrl+Down scrolls the view and takes the caret along just when its line has gone
            // above the top row.
            if (d.line < top_) {
                d.line = top_;
                setCursor(displayToText(d));
            }
        }
        return true;
    default:
        return false;
    }
}

LRESULT cTextDisplay::onKeyDown(WPARAM wParam, LPARAM lParam)
{
    bool handled = true;
    runTextHandler(GetHandle(), [&] {
        const uint32_t before = caret_;
        if (!handleKey(static_cast<int>(wParam), isKeyDown(VK_CONTROL))) {
            // A return inside the lambda leaves only the lambda, so the outcome is carried out
            // through this flag.
            handled = false;
            return;
        }
        if (!selectionAllowed_)
            return;
        if (isKeyDown(VK_SHIFT)) {
            // Shift with no selection starts one at the caret's place before the key; with one,
            // its anchor stays and the end follows the caret.
            if (!hasSelection())
                anchor_ = selEnd_ = before;
            extendSelection();
        } else {
            clearSelection();
        }
    });
    return handled ? 0 : DefaultProcessing(WM_KEYDOWN, wParam, lParam);
}
