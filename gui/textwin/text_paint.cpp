// How a text window draws: the font and its cell, the window and selection
// colours, coloured ranges layered under the selection, tab stops,
// double-byte characters kept whole, and the area a text range covers.
#include "gui/textwin/text_display.h"

#include "compcore/input/char_class.h"
#include "gui/textwin/text_cells.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

DrawRunObserver gDrawRunObserver = nullptr;

// The plain sum of the three channels, 0 to 765, used only to compare two colours.
int brightness(COLORREF colour)
{
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
}

uint32_t packDisplay(const DisplayPosition& d)
{
    return (static_cast<uint32_t>(d.line) << 16) | static_cast<uint16_t>(d.column);
}

} // namespace

DrawRunObserver setDrawRunObserver(DrawRunObserver observer)
{
    DrawRunObserver old = gDrawRunObserver;
    gDrawRunObserver = observer;
    return old;
}

void cTextDisplay::setFont(const LOGFONTA& logFont)
{
    // The window owns the font handle. If creation then fails, font_ is null and the cell is
    // measured with the context's own font.
    if (font_)
        DeleteObject(font_);
    font_ = CreateFontIndirectA(&logFont);
    lstrcpynA(faceName_, logFont.lfFaceName, sizeof faceName_);
    {
        TClientDC dc(GetHandle());
        if (font_)
            dc.SelectObject(font_);
        const TSize extent = dc.GetTextExtent("AAAA", 4);
        cellWidth_ = extent.cx / 4;
        cellHeight_ = extent.cy + GetTextCharacterExtra(dc);
    }
    marginX_ = cellWidth_ / 2;
    marginY_ = 0;
    recomputeExtent();
    // The caret is made again after the cell changed. The grey flag is cleared only for that call,
    // so the caller's setting survives; a new system caret starts hidden, hence ShowCaret.
    if (hasFocus()) {
        const uint8_t grey = greyCaret_;
        greyCaret_ = 0;
        createCaret();
        greyCaret_ = grey;
        ShowCaret(GetHandle());
    }
    if (GetHandle())
        Invalidate(true);
    setImeFont(GetHandle(), font_);
}

void cTextDisplay::setColors(ColorSetting foreground, ColorSetting background, ColorSetting selectionFg,
                             ColorSetting selectionBg)
{
    TClientDC dc(GetHandle());
    auto pick = [&dc](const ColorSetting& setting, COLORREF otherwise) {
        return setting.useDefault ? otherwise : COLORREF(dc.GetNearestColor(setting.colour));
    };
    // Order matters: the selection's defaults are the window colours just worked out, swapped, so
    // an unset selection shows as inverse text.
    textColor_ = pick(foreground, GetSysColor(COLOR_WINDOWTEXT));
    backgroundColor_ = pick(background, GetSysColor(COLOR_WINDOW));
    selTextColor_ = pick(selectionFg, backgroundColor_);
    selBackgroundColor_ = pick(selectionBg, textColor_);
    SetBkgndColor(backgroundColor_);
    cacheText_ = textColor_;
    cacheBackground_ = cacheBrush_ = backgroundColor_;
    if (GetHandle())
        Invalidate(true);
}

void cTextDisplay::Paint(TDC& dc, bool, TRect& rect)
{
    // The cell is zero until a font has been measured, and the divisions below need it.
    if (cellWidth_ <= 0 || cellHeight_ <= 0)
        return;
    // drawRun draws through this pointer, so paintSpan may run only between here and the reset at
    // the end.
    paintDc_ = &dc;
    if (font_)
        dc.SelectObject(font_);
    dc.SetTextColor(textColor_);
    dc.SetBkColor(backgroundColor_);
    paintBrush_ = CreateSolidBrush(backgroundColor_);
    // The caches must match what was just put into this context, or drawRun would skip a colour
    // change it needs.
    cacheText_ = textColor_;
    cacheBackground_ = cacheBrush_ = backgroundColor_;

    // Pixels become cells: with margin 4, cell width 8 and left_ 3, x = 20 gives 16 / 8 + 3 =
    // column 5. The lower limit of 1 catches pixels in the left margin.
    const int firstColumn = std::max(floorDiv(rect.left - marginX_, cellWidth_) + left_, 1);
    const int firstLine = std::max(floorDiv(rect.top - marginY_, cellHeight_) + top_, 1);
    // A rectangle's right and bottom are exclusive, hence the - 1: with margin 4, cell 8 and left_
    // 1, right = 28 ends in column 3, where 28 itself would give 4.
    const int lastColumn = std::max(floorDiv(rect.right - 1 - marginX_, cellWidth_) + left_, 1);
    const int lastLine = std::max(floorDiv(rect.bottom - 1 - marginY_, cellHeight_) + top_, 1);
    for (int line = firstLine; line <= lastLine; ++line)
        paintSpan({line, firstColumn}, {line, lastColumn + 1});

    DeleteObject(paintBrush_);
    paintBrush_ = nullptr;
    paintDc_ = nullptr;
}

void cTextDisplay::paintSpan(DisplayPosition s, DisplayPosition e)
{
    // Snapping moves s back to the first column of its character, so a tab or double-byte
    // character cut by the repaint edge is drawn whole. The end keeps its column, so blank cells
    // after the text are filled too.
    uint32_t ts = displayToText(s, true);
    const uint32_t te = displayToText(e);
    const bool selected = hasSelection();
    const uint32_t selStart = std::min(anchor_, selEnd_);
    const uint32_t selEnd = std::max(anchor_, selEnd_);
    // te may equal selStart: a selection that begins at the end of the line's text still colours
    // the blank cells after it.
    const bool overlaps = selected && ts < selEnd && te >= selStart;

    if (!ranges_) {
        if (!overlaps) {
            drawSegment(s, e, ts, te, textColor_, backgroundColor_);
            return;
        }
        if (ts < selStart) {
            // Counting goes on from the offset and column already known for ts instead of from the
            // start of the line.
            const DisplayPosition end = textToDisplay(selStart, positionColumn(ts), s.column);
            drawSegment(s, end, ts, selStart, textColor_, backgroundColor_);
            s = end;
            ts = selStart;
        }
        if (selEnd < te) {
            const DisplayPosition end = textToDisplay(selEnd, positionColumn(ts), s.column);
            drawSegment(s, end, ts, selEnd, selTextColor_, selBackgroundColor_);
            drawSegment(end, e, selEnd, te, textColor_, backgroundColor_);
        } else {
            drawSegment(s, e, ts, te, selTextColor_, selBackgroundColor_);
        }
        return;
    }

    // Each pass draws one stretch of a single colour pair, ending at the nearer change of range or
    // selection; the selection wins. With a range over bytes 5 to 12, a selection over 8 to 20 and
    // a span from 5 to 30, the stretches are 5-8 in the range's colours, 8-20 selected, then the
    // rest.
    while (s.column < e.column) {
        COLORREF text = textColor_;
        COLORREF background = backgroundColor_;
        uint32_t segEnd = cRangeTree::kUnbounded;
        const cRangeData* data = nullptr;
        if (ranges_->query(ts, &segEnd, &data)) {
            // The cast is unchecked: data stored in this tree must be a cColorPair.
            const auto* pair = static_cast<const cColorPair*>(data);
            text = pair->text;
            background = pair->background;
            // In monochrome, a pair whose text is at least as bright as its background becomes the
            // window's pair swapped; other pairs keep their colours.
            if (monochrome_ && brightness(text) >= brightness(background)) {
                text = backgroundColor_;
                background = textColor_;
            }
        }
        if (selected && ts < selEnd && te >= selStart) {
            if (ts >= selStart) {
                text = selTextColor_;
                background = selBackgroundColor_;
                segEnd = selEnd;
            } else if (segEnd == cRangeTree::kUnbounded || segEnd > selStart) {
                segEnd = selStart;
            }
        }
        DisplayPosition end = e;
        uint32_t textEnd = te;
        if (segEnd != cRangeTree::kUnbounded && segEnd < te && !isCharBoundary(segEnd))
            ++segEnd;   // a boundary inside a double-byte character: the segment takes it whole
        if (segEnd != cRangeTree::kUnbounded && segEnd <= te) {
            end = textToDisplay(segEnd, positionColumn(ts), s.column);
            textEnd = segEnd;
            // A stretch that would not advance is extended to the end of the span; s.column must
            // grow on each pass or the loop would not finish.
            if (end.column <= s.column) {
                end = e;
                textEnd = te;
            }
        }
        drawSegment(s, end, ts, textEnd, text, background);
        s = end;
        ts = textEnd;
    }
}

// Cuts the segment into runs, each closed right after a double-byte character. drawRun locks the
// same line while it is still locked here, so a derived window's lockLine and unlockLine must bear
// nesting. A missing line counts as empty.
void cTextDisplay::drawSegment(DisplayPosition ds, DisplayPosition de, uint32_t ts, uint32_t te, COLORREF text,
                               COLORREF background)
{
    const int line = positionLine(ts);
    const char* bytes = lockLine(line);
    const int length = bytes ? static_cast<int>(std::strlen(bytes)) : 0;
    const int endColumn = std::min(positionColumn(te), length);
    int offset = std::min(positionColumn(ts), endColumn);
    int column = ds.column;
    int runColumn = ds.column;
    int runOffset = offset;
    bool drewAny = false;
    while (offset < endColumn) {
        const char c = bytes[offset];
        if (c == '\t') {
            // Moves to the next tab stop: with width 8, column 3 gives 3 + 8 - 2 = 9. The second
            // modulo keeps the remainder from going negative for columns below 1.
            column += tabWidth() - (((column - 1) % tabWidth()) + tabWidth()) % tabWidth();
            ++offset;
        } else if (charLengthAt(bytes + offset) == 2) {
            offset += 2;
            column += 2;
            const DisplayPosition runEnd{ds.line, offset >= endColumn ? de.column : column};
            drawRun({ds.line, runColumn}, runEnd, textPosition(line, runOffset), textPosition(line, offset), text,
                    background);
            drewAny = true;
            runColumn = column;
            runOffset = offset;
        } else {
            ++offset;
            ++column;
        }
    }
    unlockLine(line);
    // The rest after the last double-byte character, or the blank cells up to de. A segment
    // without text still gets here, which is how empty lines get their background.
    if (!drewAny || runOffset < endColumn || runColumn < de.column)
        drawRun({ds.line, runColumn}, de, textPosition(line, runOffset), textPosition(line, endColumn), text,
                background);
}

void cTextDisplay::drawRun(DisplayPosition ds, DisplayPosition de, uint32_t ts, uint32_t te, COLORREF text,
                           COLORREF background)
{
    TDC& dc = *paintDc_;
    int x = columnX(ds.column);
    const int start = x;
    const int y = lineY(ds.line);
    const int xEnd = columnX(de.column);
    const int line = positionLine(ts);
    const char* bytes = lockLine(line);
    if (bytes && positionColumn(te) > positionColumn(ts)) {
        if (text != cacheText_) {
            dc.SetTextColor(text);
            cacheText_ = text;
        }
        if (background != cacheBackground_) {
            dc.SetBkColor(background);
            cacheBackground_ = background;
        }
        // Each byte takes its own cell (a tab up to its stop), whatever the
        // font's own advances: every paint, whole or of a part, then puts a
        // character where the cell grid, the caret and the invalidated
        // rectangles have it.
        const int count = positionColumn(te) - positionColumn(ts);
        // A copy, because tabs are replaced by spaces before drawing. A tab at column 3 with width
        // 8 and cell width 10 becomes one space advancing 60 pixels.
        std::string shown(bytes + positionColumn(ts), static_cast<size_t>(count));
        std::vector<INT> advances(static_cast<size_t>(count));
        int column = ds.column;
        for (size_t i = 0; i < shown.size(); ++i) {
            int next = column + 1;
            if (shown[i] == '\t') {
                shown[i] = ' ';
                next = column + tabWidth() - (((column - 1) % tabWidth()) + tabWidth()) % tabWidth();
            }
            advances[i] = (next - column) * cellWidth_;
            column = next;
        }
        ExtTextOutA(dc, x, y, 0, nullptr, shown.data(), static_cast<UINT>(count), advances.data());
        x += (column - ds.column) * cellWidth_;
    }
    unlockLine(line);
    // Runs without text are reported too, with equal start and end byte offsets.
    if (gDrawRunObserver)
        gDrawRunObserver(line, positionColumn(ts), positionColumn(te), text, background);
    // Fills what the text left open: the cells from x to the run's end and, for a run starting at
    // column 1, the margin strip to its left.
    if (x < xEnd || ds.column < 2) {
        if (cacheBrush_ != background || !paintBrush_) {
            if (paintBrush_)
                DeleteObject(paintBrush_);
            paintBrush_ = CreateSolidBrush(background);
            cacheBrush_ = background;
        }
        if (x < xEnd)
            dc.FillRect(TRect(x, y, xEnd, y + cellHeight_), paintBrush_);
        if (ds.column < 2 && start > 0)
            dc.FillRect(TRect(0, y, start, y + cellHeight_), paintBrush_);
    }
}

void cTextDisplay::invalidateRange(uint32_t start, int64_t end)
{
    if (!GetHandle() || cellWidth_ <= 0)
        return;
    DisplayPosition from = textToDisplay(start);
    DisplayPosition to = end < 0 ? DisplayPosition{bottom_, right_} : textToDisplay(static_cast<uint32_t>(end));
    const DisplayPosition topLeft{top_, left_};
    const DisplayPosition bottomRight{bottom_, right_};
    // The end is exclusive, so a range that stops exactly at the top-left cell has nothing
    // visible.
    if (packDisplay(to) <= packDisplay(topLeft) || packDisplay(from) >= packDisplay(bottomRight))
        return;
    if (packDisplay(from) < packDisplay(topLeft))
        from = topLeft;
    if (packDisplay(to) > packDisplay(bottomRight))
        to = bottomRight;
    // Column 0 lies one cell further left, so the margin is repainted along with the first
    // character.
    if (from.column == 1)
        from.column = 0;
    const TRect client = GetClientRect();
    // No erase is requested here or below, since painting fills the background itself.
    if (from.line == to.line) {
        InvalidateRect(TRect(columnX(from.column), lineY(from.line), columnX(to.column), lineY(from.line + 1)), false);
        return;
    }
    InvalidateRect(TRect(columnX(from.column), lineY(from.line), columnX(right_), lineY(from.line + 1)), false);
    if (to.line > from.line + 1)
        InvalidateRect(TRect(0, lineY(from.line + 1), client.right, lineY(to.line)), false);
    InvalidateRect(TRect(std::min(0, columnX(0)), lineY(to.line), columnX(to.column), lineY(to.line + 1)), false);
}
