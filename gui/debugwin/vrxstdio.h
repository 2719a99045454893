// cTextStdio: the terminal of the program running on the target. Its output
// is drawn on a screen of ring rows with a cursor, control characters, ANSI
// escapes and a 16-colour palette; typed keys wait in an 80-character ring
// until the target asks for them. Also the stdio session: the output log,
// the input file and the start of a program run.
#pragma once

#include "gui/textwin/vrxcirc.h"
#include "gui/textwin/window_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The terminal's colours: black, red, green, brown, blue, magenta, cyan,
// light grey, then their bright forms.
extern const ColorSetting gStdioPalette[16];

class cTextStdio : public cTextCircular {
public:
    static constexpr int kKeyRingSize = 80;
    static constexpr int kParameterLimit = 29;

    // A screen of "Max Rows" by "Max Cols" blank rows; the rows the ring
    // obtained are written back to "Max Rows".
    explicit cTextStdio(TWindow* parent);
    ~cTextStdio() override;

    void applyDisplayOptions() override;
    // Blanks the screen in the current colours.
    void clear() override;
    // The range reaches the cursor's line, not the end of the ring.
    void updateScrollRange() override;
    int pageCount() override;

    // A new run of the program: the terminal as at its start (no escape
    // under way, no attribute, the window's colours, wrap on), the screen
    // cleared in those colours and the cursor at the top.
    void startRun();
    // A line of the IDE's own below the output, in the window's colours
    // whatever the program left; the terminal stays as at a start after it.
    void writeNotice(const std::string& text);

    // ---- Output.
    // A run of the program's bytes. The cells it changes are repainted, and
    // the window scrolled and its scroll bar moved, once at the end of the
    // run rather than at each character or line.
    void putTerminalBytes(const uint8_t* bytes, size_t count);
    void putTerminalByte(uint8_t byte);
    void putTerminalChar(uint8_t c);
    void moveTerminalCursor(int line, int column);
    void clearToLineEnd();
    void runCsiCommand(uint8_t final);
    void setGraphicRendition();
    void reportCursorPosition();
    int cursorLine() const { return cursorLine_; }
    int cursorColumn() const { return cursorColumn_; }
    bool wraps() const { return wrap_ != 0; }
    // The colours of the cells written next.
    COLORREF currentText() const;
    COLORREF currentBackground() const;

    // ---- Keyboard ring.
    // Queues a byte for the target; false when 80 wait already.
    bool queueKey(uint8_t byte);
    int waitingKeys() const { return keyCount_; }
    // The first waiting character (0 when none); with "Half Duplex" it is
    // also shown.
    int takeStdioKey(uint8_t& character);
    // Keys typed while a character went to the target are reported from the
    // message loop once the answer is sent.
    void reportOwedKeysLater();

    // ---- Waiting for input.
    // While the program waits for a character, the window (when it has the
    // focus) shows its caret where the character will go: at the terminal's
    // cursor; at any other time it shows none.
    void setInputAwaited(bool awaited);
    bool inputAwaited() const { return inputAwaited_; }

protected:
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;
    LRESULT onChar(WPARAM, LPARAM);
    LRESULT onReportOwedKeys(WPARAM, LPARAM);
    LRESULT onKeyDown(WPARAM, LPARAM);
    LRESULT onStdioFocus(WPARAM, LPARAM);
    void cmHelp();

private:
    // Keeps the changes of a run of output for its end; runs may nest.
    class OutputRun;

    // One byte through the escape states.
    void takeByte(uint8_t byte);
    // The cells from `from` to `to` need painting: now, or at the end of the
    // run.
    void markChanged(uint32_t from, uint32_t to);
    // Sets the scroll range, makes the scrolls and marks the cells that the
    // output held back.
    void showOutput();
    // moveTerminalCursor: the lines the screen scrolled (0 or 1).
    int moveCursor(int line, int column);
    // The row's bytes when the line exists.
    char* cell(int line, int column);
    void writeCell(int line, int column, char c);
    void colourCells(uint32_t from, uint32_t to);
    COLORREF resolve(const ColorSetting* setting) const;
    void useWindowColours();
    void usePaletteDefaults();
    // The colours of a reset rendition: the palette's or the window's.
    void useDefaultColours();
    // Escape state, parameters, attribute, colours, wrap and saved cursor as
    // at the start.
    void resetTerminalState();
    // Reports the waiting keys to the target; false when the link failed,
    // which closed it and showed why.
    bool announceKeys();
    // Reports the waiting keys unless a report or an answer to the target is
    // under way, in which case the report is owed; leaves debug mode when
    // the link failed.
    LRESULT reportKeys();
    // The window that boxes about typed keys are shown over.
    HWND boxOwner();
    // The caret shown at the terminal's cursor while input is awaited and
    // hidden otherwise (the window having the focus, which owns the caret).
    void showInputCaret();
    // A number of the parameter text, read saturating at 9999; -1 when it
    // holds no digit.
    static int parameterNumber(const char*& text);

    uint16_t state_ = 0;
    uint16_t wrap_ = 1;
    const ColorSetting* textSetting_ = nullptr;
    const ColorSetting* backgroundSetting_ = nullptr;
    uint16_t attribute_ = 0;
    char parameter_[kParameterLimit + 1] = {};
    uint16_t parameterLength_ = 0;
    int cursorLine_ = 0;
    int cursorColumn_ = 0;
    int savedLine_ = 0;
    int savedColumn_ = 0;
    uint8_t leadByte_ = 0;
    char cellCharacter_ = ' ';
    uint8_t previousByte_ = 0;
    uint16_t keyCount_ = 0;
    uint8_t keys_[kKeyRingSize] = {};
    uint16_t keyStart_ = 0;
    std::string blankRow_;
    bool inOnChar_ = false;
    bool reportOwed_ = false;
    bool inputAwaited_ = false;
    // This window holds its caret hidden (one HideCaret of its own).
    bool caretHeld_ = false;
    // Held back while a run of output lasts.
    int runDepth_ = 0;
    int pendingMaximum_ = -1;   // the scroll range's maximum to set; -1: none
    int pendingScroll_ = 0;
    bool changed_ = false;
    uint32_t changedFrom_ = 0;
    uint32_t changedTo_ = 0;
};

// ---- The stdio session.
// Target output: logged when "Log STDIO" is on, then drawn in the stdio
// window (opened when "Auto open STDIO" is on and a run has just started).
void putStdioText(const uint8_t* bytes, uint16_t count);
// The next character for the target: from the input file while "Input From
// File" is on and it has more, else a typed key; non-zero when given.
int nextStdioInputChar(uint8_t& character);
// After a character went to the target: the keys typed meanwhile are
// reported to it.
void reportOwedStdioKeys();
// Whether the program waits for a character (it asked for one and got none,
// and has not stopped since); the stdio window shows its caret meanwhile.
void showStdioInputAwaited(bool awaited);
bool stdioInputAwaited();
// A program starts: the input file is closed, the log starts anew unless
// "Append" is on, the next output clears the terminal, and no input is
// awaited.
void resetStdioSession();
// A line of the IDE's own (the program's end) in the stdio window: when the
// run has printed nothing yet, the terminal is cleared first, as the run's
// first output would have cleared it (and the next output still clears).
void putStdioNotice(cTextStdio& window, const std::string& text);
