// cTextDisplay: the base of every window that shows lines of text. Derived
// windows supply the lines; the base keeps the caret, the selection, scrolling,
// keyboard and mouse movement with auto-scroll, coloured ranges, the font and
// colours, and paints (painting is in text_paint.cpp).
#pragma once

#include "compcore/base/exceptions.h"
#include "gui/textwin/range_tree.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"
#include "platform/owl/printer.h"
#include "platform/owl/window.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// Runs a text window's handler action: an error of the system's family is
// shown in an error box owned by the window and the message counts as
// handled, so nothing escapes the window procedure.
template <class Action>
void runTextHandler(HWND owner, Action&& action)
{
    try {
        action();
    } catch (const xErr& error) {
        error.showAsError(owner);
    }
}

// A position inside the window: line from 1 (text line + 1) and the screen
// column from 1 after tab expansion.
struct DisplayPosition {
    int line;
    int column;
};

// A test view of every drawn run: the text line, the byte range drawn and
// its colours.
using DrawRunObserver = void (*)(int line, int startColumn, int endColumn, COLORREF text, COLORREF background);
DrawRunObserver setDrawRunObserver(DrawRunObserver observer);

class cTextDisplay : public TWindow {
public:
    // Style 0: child, visible, both scroll bars, group and tab stop.
    explicit cTextDisplay(TWindow* parent, uint32_t style = 0, TModule* module = nullptr);
    ~cTextDisplay() override;

    // ---- Operations derived windows replace.
    // Applies the "Editor" fonts and colours.
    virtual void applyDisplayOptions();
    // The edit commands; the base only beeps.
    virtual void copy();
    virtual void cut();
    virtual void paste();
    virtual void undo();
    virtual void redo();
    // The line's zero-terminated text until unlockLine; null for a missing line.
    virtual const char* lockLine(int line) = 0;
    virtual void unlockLine(int line);
    virtual int lineCount();
    virtual int lineLength(int line);
    // Called at the end of every setCursor that placed the caret.
    virtual void onCursorMoved();
    virtual void vScroll(int code, int position);
    // Vertical range 1 .. max(lineCount, 2), set only when it changed.
    virtual void updateScrollRange();
    // Printed pages: lineCount / lines per page + 1 (1 before any page).
    virtual int pageCount();
    virtual void cursorDown();
    virtual void cursorUp();
    virtual void pageUp();
    virtual void pageDown();

    // ---- Caret and selection (text positions).
    uint32_t getCursor() const { return caret_; }
    // Moves the caret; non-zero when the position was accepted.
    int setCursor(uint32_t position);
    // Selects between two positions with the caret at the second; 0 when
    // selection is not allowed or a position is not a character boundary.
    int setSelection(uint32_t from, uint32_t to);
    void clearSelection();
    void extendSelection();
    uint32_t selectionAnchor() const { return anchor_; }
    uint32_t selectionEnd() const { return selEnd_; }
    bool hasSelection() const { return anchor_ != selEnd_; }
    void setCaretShape(bool narrow, bool grey);

    // ---- Characters and words.
    bool isCharBoundary(uint32_t position);
    uint32_t prevCharPos(uint32_t position);
    uint32_t nextCharPos(uint32_t position);
    uint32_t prevWordPos(uint32_t position);
    uint32_t nextWordPos(uint32_t position);
    bool wordBounds(uint32_t position, uint32_t& start, uint32_t& end);
    // The identifier at the position; empty: none.
    std::string wordAt(uint32_t position);

    // ---- Text and display positions.
    DisplayPosition textToDisplay(uint32_t position, int startOffset = 0, int startColumn = 1);
    // With snap, the display column moves to the first column of the found
    // character.
    uint32_t displayToText(DisplayPosition& display, bool snap = false);

    // ---- Coloured ranges.
    void setColorRange(uint32_t start, uint32_t end, COLORREF background, COLORREF text, bool repaint);
    void replaceColorRange(uint32_t start, uint32_t end, COLORREF background, COLORREF text, bool repaint);
    void clearColorRange(uint32_t position, bool repaint);
    void clearColorRanges(bool repaint);
    void shiftColorRanges(int lines);
    const cRangeTree* colorRanges() const { return ranges_.get(); }

    // ---- Fonts, colours, painting.
    void setFont(const LOGFONTA& font);
    void setColors(ColorSetting foreground, ColorSetting background, ColorSetting selectionFg, ColorSetting selectionBg);
    // Marks the screen area of a text range for repainting; an end below 0
    // reaches the bottom-right of the window.
    void invalidateRange(uint32_t start, int64_t end);
    void Paint(TDC& dc, bool erase, TRect& rect) override;

    // ---- The visible area and the cell.
    int top() const { return top_; }
    int left() const { return left_; }
    int bottom() const { return bottom_; }
    int right() const { return right_; }
    // The first visible text line (from 0).
    int firstVisibleLine() const { return top_ - 1; }
    int32_t cellWidth() const { return cellWidth_; }
    int32_t cellHeight() const { return cellHeight_; }
    int marginX() const { return marginX_; }
    const char* faceName() const { return faceName_; }
    HFONT font() const { return font_; }
    COLORREF textColor() const { return textColor_; }
    COLORREF backgroundColor() const { return backgroundColor_; }
    COLORREF selectionTextColor() const { return selTextColor_; }
    COLORREF selectionBackgroundColor() const { return selBackgroundColor_; }

    // ---- Flags.
    bool isReadOnly() const { return readOnly_ != 0; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void setSelectionAllowed(bool allowed) { selectionAllowed_ = allowed; }
    void setKeepCaretVisible(bool keep) { keepCaretVisible_ = keep; }
    // A log whose newest line holds the caret: that line sits on the last
    // whole row (not two rows above the bottom, room an editor keeps for the
    // next lines typed), and stays there when the window is resized, older
    // lines filling the rows above instead of blank rows below.
    void setCaretOnLastRow(bool onLastRow) { caretOnLastRow_ = onLastRow; }
    void setKeepSelectionOnFocusLoss(bool keep) { keepSelectionOnFocusLoss_ = keep; }
    void setMonochrome(bool monochrome) { monochrome_ = monochrome; }
    void setLinesPerPage(int lines) { linesPerPage_ = lines; }
    bool isDragging() const { return dragging_ != 0; }

    // Command 46: the function lookup on the identifier at the caret.
    void lookUpFunction();

    // ---- Printing (text_print.cpp).
    // Draws the printer data's pages (its first to its last page) into the
    // page rectangle: the lines at the printer's margins, tabs expanded, each
    // line cut at the right margin; with the data's selection flag only the
    // lines of the saved selection, from the top of its first page.
    void printPage(TDC& dc, const TRect& pageRect, TPrinter& printer);
    int linesPerPage() const { return linesPerPage_; }
    // The lines of the selection saved for a print command (a selection
    // ending at column 0 ends on the line before); false when it is empty.
    bool savedSelectionLines(int& first, int& last) const;
    void saveSelection(uint32_t anchor, uint32_t end);
    // The window's copy of the printer's device mode (its true size).
    const TDevMode& printerSetup() const { return printerSetup_; }
    void keepPrinterSetup(const TDevMode& mode) { printerSetup_ = mode; }
    // Commands 24337 print, 24338 printer set-up, 24340 print preview.
    void cmPrint();
    void cmPrintSetup();
    void cmPrintPreview();
    void enablePrint(TCommandEnabler& enabler);

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    const TResponseTable& GetResponseTable() const override;
    const char* GetClassName() const override { return "VireonTextWindow"; }

    void hScroll(int code, int position);
    // While held, scrolling moves the window's bits and its scroll bars
    // without painting: the rows a scroll uncovers and the bars whose look
    // changed wait for the window's next paint. Drawing a scroll bar costs
    // far more than a line of output, so a burst of output holds them.
    void holdRedraw() { ++redrawHolds_; }
    void releaseRedraw();
    // The redraw argument of a change to the bar (SB_HORZ or SB_VERT).
    bool drawScrollBar(int bar);
    void stopAutoScroll();
    // The display position of a client point (raised to at least 1).
    DisplayPosition pointToDisplay(int x, int y) const;
    bool hasFocus() const;
    // The caret's pixel position from its display position.
    POINT caretPixel(const DisplayPosition& display) const;
    void createCaret();
    void recomputeExtent();
    void sendCaretPosition(WPARAM state, LPARAM position) const;

    // Painting.
    void paintSpan(DisplayPosition s, DisplayPosition e);
    void drawSegment(DisplayPosition ds, DisplayPosition de, uint32_t ts, uint32_t te, COLORREF text, COLORREF background);
    void drawRun(DisplayPosition ds, DisplayPosition de, uint32_t ts, uint32_t te, COLORREF text, COLORREF background);
    // The x of a display column and the y of a display line.
    int columnX(int column) const { return marginX_ + cellWidth_ * (column - left_); }
    int lineY(int line) const { return marginY_ + cellHeight_ * (line - top_); }
    // The lowest display line the caret may stand on without scrolling.
    int lowestCaretLine();
    // With the caret on the last text line, the view brought to put it on
    // the lowest row it may stand on.
    void keepLastLineLowest();

    // Message handlers.
    void cmCut();
    void cmCopy();
    void cmPaste();
    void cmLookUpFunction();
    LRESULT onSetFocus(WPARAM, LPARAM);
    LRESULT onKillFocus(WPARAM, LPARAM);
    LRESULT onSize(WPARAM, LPARAM);
    LRESULT onHScroll(WPARAM, LPARAM);
    LRESULT onVScroll(WPARAM, LPARAM);
    LRESULT onMouseMove(WPARAM, LPARAM);
    LRESULT onLButtonDown(WPARAM, LPARAM);
    LRESULT onLButtonUp(WPARAM, LPARAM);
    LRESULT onCaptureChanged(WPARAM, LPARAM);
    LRESULT onLButtonDblClk(WPARAM, LPARAM);
    LRESULT onKeyDown(WPARAM, LPARAM);
    // The wheel scrolls the lines as the system's setting says: its lines
    // (or a page) for each whole notch, the rest of a turn kept for the
    // next.
    LRESULT onMouseWheel(WPARAM, LPARAM);
    LRESULT onTimer(WPARAM, LPARAM);
    // The display options changed: the window applies its kind's again.
    LRESULT onSysColorChange(WPARAM, LPARAM);
    // The key's action; false when the key is not one of the window's.
    bool handleKey(int key, bool control);

    char faceName_[32] = "System";
    int top_ = 1;
    int left_ = 1;
    int bottom_ = 1;
    int right_ = 1;
    int marginX_ = 0;
    int marginY_ = 0;
    uint32_t caret_ = 0;
    uint32_t anchor_ = 0;
    uint32_t selEnd_ = 0;
    int32_t savedAnchor_ = kNoPosition;
    int32_t savedEnd_ = kNoPosition;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    COLORREF textColor_ = 0;
    COLORREF backgroundColor_ = 0xFFFFFF;
    COLORREF selTextColor_ = 0xFFFFFF;
    COLORREF selBackgroundColor_ = 0;
    COLORREF cacheText_ = 0;
    COLORREF cacheBackground_ = 0;
    COLORREF cacheBrush_ = 0;
    uint32_t timerId_ = 0;
    std::unique_ptr<cRangeTree> ranges_;
    // The colour pair of a new range, the tree made on first use; null
    // when memory is short.
    std::unique_ptr<cRangeData> newColorPair(COLORREF background, COLORREF text);
    HFONT font_ = nullptr;
    HBRUSH paintBrush_ = nullptr;
    TDC* paintDc_ = nullptr;   // the context of the paint in progress
    uint8_t greyCaret_ = 0;
    uint8_t narrowCaret_ = 0;
    uint8_t selectionAllowed_ = 1;
    uint8_t dragging_ = 0;
    uint8_t keepCaretVisible_ = 1;
    bool caretOnLastRow_ = false;
    uint8_t mouseCaptured_ = 0;
    uint8_t keepSelectionOnFocusLoss_ = 0;
    uint8_t monochrome_ = 0;
    int32_t linesPerPage_ = 0;
    TDevMode printerSetup_;
    uint8_t readOnly_ = 1;
    int scrollMaximum_ = -1;   // the vertical range's maximum as last set
    int wheelTurn_ = 0;        // the wheel's turn not yet scrolled by
    int redrawHolds_ = 0;
    // A bar changed under the hold, and its look before (known: it was read).
    struct HeldBar {
        bool moved = false;
        bool known = false;
        SCROLLBARINFO before{};
    };
    HeldBar heldBars_[2];   // SB_HORZ, SB_VERT
};
