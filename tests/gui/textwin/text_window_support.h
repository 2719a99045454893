// Test support for the text windows: a window over a list of lines, a shown
// top-level test window with a fixed font and colours, modifier keys and the
// cursor through the input seams, a fixed double-byte set, and recorders of
// beeps and of the caret notices.
#pragma once

#include "gui/textwin/text_display.h"

#include <windows.h>

#include <string>
#include <vector>

// The shown top-level window that holds the test windows as children (a
// top-level window of Wine's takes seconds to go away without a window
// manager).
TWindow& testHost();

// A text window over a list of lines, a child of the host.
class LinesWindow : public cTextDisplay {
public:
    explicit LinesWindow(std::vector<std::string> lines);
    const char* lockLine(int line) override;
    int lineCount() override { return static_cast<int>(lines.size()); }
    std::vector<std::string> lines;
};

// A fixed-pitch font that paints without smoothing.
LOGFONTA testFont();
// Black on white, selection by default.
void useTestColours(cTextDisplay& window);

// Creates the window (a child of the host) at the host's top-left with the
// test font and colours; pumps its messages.
void showTestWindow(cTextDisplay& window, int width = 420, int height = 260);
void pumpMessages();

class cBufLine;
// Puts the lines in the buffer in place of its text, as a file just read:
// clean and with nothing to undo.
void loadLines(cBufLine& buffer, const std::vector<std::string>& lines);

// Modifier keys seen by the windows while it lives.
class Modifiers {
public:
    Modifiers();
    ~Modifiers();
    Modifiers(const Modifiers&) = delete;
    Modifiers& operator=(const Modifiers&) = delete;
    static bool control;
    static bool shift;
};

// The cursor position the windows read while it lives (screen coordinates).
class CursorAt {
public:
    explicit CursorAt(POINT screen);
    ~CursorAt();
    CursorAt(const CursorAt&) = delete;
    CursorAt& operator=(const CursorAt&) = delete;
    static POINT where;
};

// Bytes 0x81-0x9F lead a double-byte character while it lives.
class FixedDoubleByteSet {
public:
    FixedDoubleByteSet();
    ~FixedDoubleByteSet();
    FixedDoubleByteSet(const FixedDoubleByteSet&) = delete;
    FixedDoubleByteSet& operator=(const FixedDoubleByteSet&) = delete;
};

// Counts the layer's beeps while it lives.
class BeepCounter {
public:
    BeepCounter();
    ~BeepCounter();
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;
    static int count;
};

// A hidden window registered for the notices of the text windows; records
// each WM_CARETPOS as (wParam, lParam).
class CaretNoticeRecorder {
public:
    CaretNoticeRecorder();
    ~CaretNoticeRecorder();
    CaretNoticeRecorder(const CaretNoticeRecorder&) = delete;
    CaretNoticeRecorder& operator=(const CaretNoticeRecorder&) = delete;
    HWND handle() const { return window_; }
    static std::vector<std::pair<WPARAM, LPARAM>> notices;
    // WM_BUFFERMODIFIED and WM_INSERTMODE as (message, wParam).
    static std::vector<std::pair<UINT, WPARAM>> others;

private:
    HWND window_;
};

// A point inside the cell of a display position (fraction of the cell width
// from its left edge, in quarters).
POINT cellPoint(const cTextDisplay& window, int line, int column, int quarters = 1);
LPARAM pointParam(POINT point);
