// The stdio window: the terminal, its keyboard ring and the stdio session.
#include "gui/debugwin/vrxstdio.h"

#include "compcore/base/exceptions.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/input/char_class.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_paths.h"
#include "gui/debugwin/vrxcdlg.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/text_input.h"
#include "gui/textwin/text_position.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

const ColorSetting gStdioPalette[16] = {
    {0, 0x000000}, {0, 0x0000AA}, {0, 0x00AA00}, {0, 0x0056AA}, {0, 0xAA0000}, {0, 0xAA00AA},
    {0, 0xAAAA00}, {0, 0xAAAAAA}, {0, 0x555555}, {0, 0x5555FF}, {0, 0x55FF55}, {0, 0x55FFFF},
    {0, 0xFF5555}, {0, 0xFF55FF}, {0, 0xFFFF55}, {0, 0xFFFFFF},
};

namespace {

constexpr const char* kSourceName = "gui\\common\\vrxstdio";
constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kStdioHelpContext = 0x2000400;
constexpr int kNumberLimit = 9999;
constexpr int kLastScreenLine = 10000;
constexpr uint8_t kEscape = 27;
constexpr int kTabStop = 8;
// Reports the keys typed while a character went to the target.
constexpr uint32_t kReportOwedKeysMessage = WM_APP + 1;
constexpr uint32_t kOpenAndActivate = 3;
constexpr uint32_t kInputFileMissingText = 5177;

constexpr int kBlack = 0;
constexpr int kLightGrey = 7;
constexpr int kWhite = 15;
constexpr uint16_t kBright = 1;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The stdio session between two program starts.
struct StdioSession {
    bool truncateLog = false;
    bool clearOnOutput = false;
    FileHandle input;
    bool inputAtEnd = false;
    bool inputAwaited = false;
};
StdioSession gSession;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The stdio window for target output: opened at the first output of a run
// when "Auto open STDIO" is on; cleared then.
cTextStdio* stdioWindowForOutput()
{
    EditorHost* host = editorHost();
    cTextStdio* window = nullptr;
    if (host)
        window = host->openStdioWindow(gStdioAutoOpen && gSession.clearOnOutput ? kOpenAndActivate : 0);
    if (window && gSession.clearOnOutput)
        window->startRun();
    gSession.clearOnOutput = false;
    return window;
}

// The stdio files: a relative name ("VR.OUT", "VR.IN") is taken from the
// project's folder, whatever folder the IDE was started in or a file dialog
// left.
std::string besideProject(const std::string& name)
{
    const bool rooted = !name.empty() && (name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':'));
    if (rooted || gProjectName.empty())
        return name;
    return directoryOf(gProjectName) + name;
}

std::string stdioLogPath()
{
    return besideProject(gStdioLogName);
}

// The input file is missing: the user hears of it in the window the
// program talks through, once a run. The option stays on, so that the
// file is read at the next start once it is there.
void tellInputFileMissing(const std::string& path)
{
    EditorHost* host = editorHost();
    if (cTextStdio* window = host ? host->openStdioWindow(kOpenAndActivate) : nullptr)
        putStdioNotice(*window, formatNumberedText(kInputFileMissingText, path.c_str()));
}

void logStdioOutput(const uint8_t* bytes, uint16_t count)
{
    FileHandle log(std::fopen(stdioLogPath().c_str(), gSession.truncateLog ? "wb" : "ab"));
    gSession.truncateLog = false;
    if (!log) {
        gStdioLog = 0;
        return;
    }
    if (std::fwrite(bytes, 1, count, log.get()) != count)
        gStdioLog = 0;
}

// Leaves debug mode after a failed key report; nothing shown here may
// escape the key handler.
void endDebugging(EditorHost& host, HWND owner)
{
    try {
        host.setDebugMode(0);
    } catch (const xErr& error) {
        error.showAsError(owner);
        xInternal(kSourceName, 417).showAsError(owner);
    }
}

} // namespace

cTextStdio::cTextStdio(TWindow* parent)
    : cTextCircular(parent, static_cast<uint32_t>(std::max(gStdioOptions.maxRows, 0)),
                    static_cast<uint32_t>(std::max(gStdioOptions.maxCols, 0)),
                    static_cast<uint32_t>(std::max(gStdioOptions.maxRows, 0)))
{
    // The ring may hold fewer rows or more columns than asked: the terminal
    // lives by what it got.
    gStdioOptions.maxRows = capacity();
    blankRow_.assign(static_cast<size_t>(width()), ' ');
    useDefaultColours();
}

cTextStdio::~cTextStdio() = default;

void cTextStdio::SetupWindow()
{
    TWindow::SetupWindow();
    applyDisplayOptions();
    moveTerminalCursor(0, 0);
    // A window opened while the program waits shows it at its focus.
    inputAwaited_ = gSession.inputAwaited;
}

void cTextStdio::applyDisplayOptions()
{
    const DisplayOptions& options = gDisplayOptions[kStdioDisplay];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
}

void cTextStdio::useWindowColours()
{
    textSetting_ = &gDisplayOptions[kStdioDisplay].foreground;
    backgroundSetting_ = &gDisplayOptions[kStdioDisplay].background;
}

void cTextStdio::usePaletteDefaults()
{
    textSetting_ = &gStdioPalette[kLightGrey];
    backgroundSetting_ = &gStdioPalette[kBlack];
}

void cTextStdio::useDefaultColours()
{
    if (gStdioOptions.dosColors)
        usePaletteDefaults();
    else
        useWindowColours();
}

void cTextStdio::resetTerminalState()
{
    state_ = 0;
    parameterLength_ = 0;
    parameter_[0] = 0;
    leadByte_ = 0;
    previousByte_ = 0;
    attribute_ = 0;
    wrap_ = 1;
    savedLine_ = 0;
    savedColumn_ = 0;
    useDefaultColours();
}

COLORREF cTextStdio::resolve(const ColorSetting* setting) const
{
    if (!setting->useDefault)
        return setting->colour;
    // A window colour that follows the system's is the one the window uses.
    return setting == &gDisplayOptions[kStdioDisplay].background ? backgroundColor() : textColor();
}

COLORREF cTextStdio::currentText() const
{
    return resolve(textSetting_);
}

COLORREF cTextStdio::currentBackground() const
{
    return resolve(backgroundSetting_);
}

// ---- Runs of output.

class cTextStdio::OutputRun {
public:
    explicit OutputRun(cTextStdio& window) : window_(window)
    {
        ++window_.runDepth_;
        window_.holdRedraw();
    }
    ~OutputRun()
    {
        if (--window_.runDepth_ == 0)
            window_.showOutput();
        window_.releaseRedraw();
    }
    OutputRun(const OutputRun&) = delete;
    OutputRun& operator=(const OutputRun&) = delete;

private:
    cTextStdio& window_;
};

void cTextStdio::startRun()
{
    OutputRun run(*this);
    resetTerminalState();
    clear();
    moveTerminalCursor(0, 0);
}

void cTextStdio::writeNotice(const std::string& text)
{
    OutputRun run(*this);
    resetTerminalState();
    const std::string line = "\r\n" + text + "\r\n";
    for (char c : line)
        takeByte(static_cast<uint8_t>(c));
}

void cTextStdio::putTerminalBytes(const uint8_t* bytes, size_t count)
{
    OutputRun run(*this);
    for (size_t i = 0; i < count; ++i)
        takeByte(bytes[i]);
}

void cTextStdio::putTerminalByte(uint8_t byte)
{
    putTerminalBytes(&byte, 1);
}

void cTextStdio::markChanged(uint32_t from, uint32_t to)
{
    if (!GetHandle())
        return;
    if (runDepth_ == 0) {
        invalidateRange(from, to);
        return;
    }
    // One area from the first to the last changed cell: painting a few cells
    // too many costs less than a round trip to the window system for each.
    changedFrom_ = changed_ ? std::min(changedFrom_, from) : from;
    changedTo_ = changed_ ? std::max(changedTo_, to) : to;
    changed_ = true;
}

void cTextStdio::showOutput()
{
    if (!GetHandle())
        return;
    if (pendingMaximum_ >= 0 && pendingMaximum_ != scrollMaximum_) {
        scrollMaximum_ = pendingMaximum_;
        SetScrollRange(SB_VERT, 1, scrollMaximum_, drawScrollBar(SB_VERT));
    }
    pendingMaximum_ = -1;
    if (pendingScroll_ > 0) {
        const int lines = pendingScroll_;
        pendingScroll_ = 0;
        vScroll(SB_THUMBPOSITION, top() + lines);
    }
    // The cells are marked by text position: after the scroll they land
    // where their lines now show.
    if (changed_) {
        changed_ = false;
        invalidateRange(changedFrom_, changedTo_);
    }
}

void cTextStdio::clear()
{
    // The screen is blank: the cursor belongs at its top, and a scroll that
    // a run of output still held back belongs to the rows before the clear.
    cursorLine_ = 0;
    cursorColumn_ = 0;
    pendingScroll_ = 0;
    cTextCircular::clear();
    cellCharacter_ = ' ';
    replaceColorRange(0, textPosition(kLastScreenLine, 0), currentBackground(), currentText(), GetHandle() != nullptr);
}

void cTextStdio::updateScrollRange()
{
    if (!GetHandle())
        return;
    pendingMaximum_ = std::max(cursorLine_, 2);
    // The cursor reaching the last but one row shown takes the view a line
    // down (counting the lines a run of output still holds back).
    if (cursorLine_ == bottom() + pendingScroll_ - 2)
        ++pendingScroll_;
    if (runDepth_ == 0)
        showOutput();
}

int cTextStdio::pageCount()
{
    if (linesPerPage() <= 0)
        return 1;
    return cursorLine_ / linesPerPage() + 1;
}

// ---- Cells.

char* cTextStdio::cell(int line, int column)
{
    if (column < 0 || column >= width())
        return nullptr;
    char* row = lineCells(line);
    return row ? row + column : nullptr;
}

void cTextStdio::writeCell(int line, int column, char c)
{
    char* at = cell(line, column);
    if (!at)
        return;
    // A row is a C string: a zero byte of the program shows as a blank, not
    // as the end of the row.
    *at = c ? c : ' ';
    markChanged(textPosition(line, column), textPosition(line, column + 1));
}

void cTextStdio::colourCells(uint32_t from, uint32_t to)
{
    if (to <= from)
        return;
    replaceColorRange(from, to, currentBackground(), currentText(), false);
    markChanged(from, to);
}

// ---- Output.

void cTextStdio::takeByte(uint8_t byte)
{
    switch (state_) {
    case 0:
        if (isLeadByte(static_cast<char>(byte))) {
            leadByte_ = byte;
            state_ = 1;
        } else if (byte == kEscape) {
            state_ = 2;
        } else {
            putTerminalChar(byte);
        }
        return;
    case 1:
        state_ = 0;
        if (cursorColumn_ < width() - 1 && cell(cursorLine_, cursorColumn_)) {
            cellCharacter_ = static_cast<char>(leadByte_);
            moveTerminalCursor(cursorLine_, cursorColumn_ + 1);
            cellCharacter_ = static_cast<char>(byte);
            moveTerminalCursor(cursorLine_, cursorColumn_ + 1);
        }
        return;
    case 2:
        state_ = 0;
        if (byte == '[' && gStdioOptions.ansiEscapes) {
            state_ = 3;
            parameterLength_ = 0;
            parameter_[0] = 0;
        } else if (byte == '=') {
            state_ = 4;
        } else if (byte == 'G') {
            state_ = 6;
        } else if (byte == 't') {
            clear();
            moveTerminalCursor(0, 0);
        } else if (byte == 'T') {
            clearToLineEnd();
        }
        return;
    case 3:
        if ((isDigit(static_cast<char>(byte)) || byte == ';' || byte == '=') && parameterLength_ < kParameterLimit) {
            parameter_[parameterLength_++] = static_cast<char>(byte);
            parameter_[parameterLength_] = 0;
            return;
        }
        state_ = 0;
        runCsiCommand(byte);
        return;
    case 4:
        leadByte_ = byte;
        state_ = 5;
        return;
    case 5:
        state_ = 0;
        moveTerminalCursor(static_cast<int>(byte) - 32, static_cast<int>(leadByte_) - 32);
        return;
    case 6:
        state_ = 0;
        if (byte == '0')
            attribute_ = 0;
        else
            attribute_ = static_cast<uint16_t>(attribute_ | static_cast<uint16_t>(byte - '0'));
        return;
    default:
        state_ = 0;
        return;
    }
}

void cTextStdio::putTerminalChar(uint8_t c)
{
    const uint8_t previous = previousByte_;
    previousByte_ = c;
    switch (c) {
    case '\r':
        moveTerminalCursor(cursorLine_, 0);
        return;
    case '\n':
        moveTerminalCursor(cursorLine_ + 1, previous == '\r' ? cursorColumn_ : 0);
        updateScrollRange();
        return;
    case '\b':
        moveTerminalCursor(cursorLine_, std::max(cursorColumn_ - 1, 0));
        return;
    case 7:
        layerBeep(MB_ICONASTERISK);
        return;
    default:
        break;
    }
    if (!cell(cursorLine_, cursorColumn_))
        return;
    const int fromLine = cursorLine_;
    const int fromColumn = cursorColumn_;
    int scrolled = 0;
    if (c == '\t') {
        const int stop = std::min((cursorColumn_ / kTabStop + 1) * kTabStop, width());
        for (int column = cursorColumn_; column < stop; ++column)
            writeCell(cursorLine_, column, ' ');
        cellCharacter_ = ' ';
        scrolled = moveCursor(cursorLine_, stop);
    } else {
        cellCharacter_ = static_cast<char>(c);
        scrolled = moveCursor(cursorLine_, cursorColumn_ + 1);
    }
    // A scroll took the written cells up with their row.
    colourCells(textPosition(std::max(fromLine - scrolled, 0), fromColumn), textPosition(cursorLine_, cursorColumn_));
}

void cTextStdio::moveTerminalCursor(int line, int column)
{
    moveCursor(line, column);
}

int cTextStdio::moveCursor(int line, int column)
{
    writeCell(cursorLine_, cursorColumn_, cellCharacter_);
    line = std::max(line, 0);
    column = std::max(column, 0);
    if (column >= width()) {
        if (wrap_) {
            ++line;
            column = 0;
        } else {
            column = width() - 1;
        }
    }
    int scrolled = 0;
    if (line >= capacity()) {
        // The ring drops its oldest row and the view follows the caret: what
        // the run holds back belongs to the rows as they were.
        showOutput();
        appendLine(blankRow_.c_str());
        scrolled = 1;
        line = capacity() - 1;
        replaceColorRange(textPosition(line, 0), textPosition(kLastScreenLine, 0), currentBackground(), currentText(),
                          GetHandle() != nullptr);
    }
    cursorLine_ = line;
    cursorColumn_ = column;
    const char* at = cell(line, column);
    cellCharacter_ = at ? *at : ' ';
    if (gStdioOptions.cursor)
        writeCell(line, column, static_cast<char>(gStdioOptions.cursor));
    else
        markChanged(textPosition(line, column), textPosition(line, column + 1));
    return scrolled;
}

void cTextStdio::clearToLineEnd()
{
    for (int column = cursorColumn_ + 1; column < width(); ++column)
        writeCell(cursorLine_, column, ' ');
    cellCharacter_ = ' ';
    colourCells(textPosition(cursorLine_, cursorColumn_), textPosition(cursorLine_ + 1, 0));
}

int cTextStdio::parameterNumber(const char*& text)
{
    if (!isDigit(*text))
        return -1;
    int value = 0;
    for (; isDigit(*text); ++text)
        value = std::min(value * 10 + (*text - '0'), kNumberLimit);
    return value;
}

void cTextStdio::runCsiCommand(uint8_t final)
{
    const char* p = parameter_;
    auto countOrOne = [&p]() {
        const int n = parameterNumber(p);
        return n < 0 ? 1 : n;
    };
    switch (final) {
    case 'A':
        moveTerminalCursor(cursorLine_ - countOrOne(), cursorColumn_);
        break;
    case 'B':
        moveTerminalCursor(cursorLine_ + countOrOne(), cursorColumn_);
        break;
    case 'C':
        moveTerminalCursor(cursorLine_, cursorColumn_ + countOrOne());
        break;
    case 'D':
        moveTerminalCursor(cursorLine_, cursorColumn_ - countOrOne());
        break;
    case 'H': {
        int line = parameterNumber(p) - 1;
        int column = -1;
        if (const char* semicolon = std::strchr(parameter_, ';')) {
            const char* after = semicolon + 1;
            column = parameterNumber(after) - 1;
        }
        // -1 and below: no number, or 0, which keeps the place.
        if (line < 0)
            line = cursorLine_;
        if (column < 0)
            column = cursorColumn_;
        moveTerminalCursor(line, column);
        break;
    }
    case 'J':
        if (std::strcmp(parameter_, "2") == 0) {
            clear();
            moveTerminalCursor(0, 0);
        }
        break;
    case 'K':
        if (parameterLength_ == 0)
            clearToLineEnd();
        break;
    case 'h':
        if (parameterLength_ > 1 && parameter_[0] == '=') {
            const char* after = parameter_ + 1;
            if (parameterNumber(after) == 7)
                wrap_ = 1;
        }
        break;
    case 'l':
        if (std::strcmp(parameter_, "07") == 0)
            wrap_ = 0;
        break;
    case 'm':
        setGraphicRendition();
        break;
    case 'n':
        if (std::strcmp(parameter_, "6") == 0)
            reportCursorPosition();
        break;
    case 's':
        savedLine_ = cursorLine_;
        savedColumn_ = cursorColumn_;
        break;
    case 'u':
        moveTerminalCursor(savedLine_, savedColumn_);
        break;
    default:
        break;
    }
}

void cTextStdio::setGraphicRendition()
{
    const DisplayOptions& window = gDisplayOptions[kStdioDisplay];
    const char* p = parameter_;
    for (;;) {
        // An empty field counts as 0, so "ESC[m" resets as "ESC[0m" does.
        const int number = std::max(parameterNumber(p), 0);
        const bool bright = (attribute_ & kBright) != 0;
        if (number == 0) {
            attribute_ = 0;
            useDefaultColours();
        } else if (number == 1) {
            attribute_ |= kBright;
        } else if (number == 7) {
            if (gStdioOptions.dosColors) {
                backgroundSetting_ = &gStdioPalette[bright ? kWhite : kLightGrey];
                textSetting_ = &gStdioPalette[kBlack];
            } else {
                backgroundSetting_ = &window.foreground;
                textSetting_ = &window.background;
            }
        } else if (number == 8) {
            if (gStdioOptions.dosColors)
                backgroundSetting_ = textSetting_ = &gStdioPalette[kBlack];
            else
                backgroundSetting_ = textSetting_ = &window.background;
        } else if (number >= 30 && number <= 37) {
            textSetting_ = &gStdioPalette[number - 30 + (bright ? 8 : 0)];
        } else if (number >= 40 && number <= 47) {
            backgroundSetting_ = &gStdioPalette[number - 40];
        }
        while (*p && *p != ';')
            ++p;
        if (*p != ';')
            break;
        ++p;
    }
}

void cTextStdio::reportCursorPosition()
{
    char text[32];
    std::snprintf(text, sizeof text, "[%d;%dR", cursorLine_ + 1, cursorColumn_ + 1);
    queueKey(kEscape);
    for (const char* p = text; *p; ++p)
        queueKey(static_cast<uint8_t>(*p));
    queueKey('\r');
}

// ---- Keyboard ring.

bool cTextStdio::queueKey(uint8_t byte)
{
    if (keyCount_ >= kKeyRingSize)
        return false;
    keys_[(keyStart_ + keyCount_) % kKeyRingSize] = byte;
    ++keyCount_;
    return true;
}

int cTextStdio::takeStdioKey(uint8_t& character)
{
    if (keyCount_ == 0)
        return 0;
    character = keys_[keyStart_];
    keyStart_ = static_cast<uint16_t>((keyStart_ + 1) % kKeyRingSize);
    --keyCount_;
    if (gStdioOptions.halfDuplex)
        putTerminalByte(character);
    return 1;
}

HWND cTextStdio::boxOwner()
{
    return bufferNoticeWindow() ? bufferNoticeWindow() : GetHandle();
}

bool cTextStdio::announceKeys()
{
    EditorHost* host = editorHost();
    const HWND owner = boxOwner();
    try {
        if (host)
            host->stopPolling();
        tcSendStdioCharCount(static_cast<uint8_t>(keyCount_));
        if (host)
            host->startPolling();
        return true;
    } catch (const xErr& error) {
        // The link failed under a typed key: the link is closed and the
        // failure shown as after any failed target command.
        try {
            tcCloseAfterFailure();
            invalidateBios();
            gBusyBox.close();
            error.showAsError(owner);
        } catch (const xErr& second) {
            second.showAsError(owner);
            xInternal(kSourceName, 417).showAsError(owner);
        }
        return false;
    }
}

LRESULT cTextStdio::onChar(WPARAM wParam, LPARAM)
{
    // A key typed while an answer to the target or this handler is under
    // way (the link pumps messages meanwhile) waits in the ring like any
    // other; only its report is held back until that is done.
    queueKey(static_cast<uint8_t>(wParam));
    return reportKeys();
}

LRESULT cTextStdio::onReportOwedKeys(WPARAM, LPARAM)
{
    return reportOwed_ ? reportKeys() : 0;
}

void cTextStdio::reportOwedKeysLater()
{
    if (reportOwed_ && !inOnChar_ && GetHandle())
        ::PostMessageA(GetHandle(), kReportOwedKeysMessage, 0, 0);
}

LRESULT cTextStdio::reportKeys()
{
    EditorHost* host = editorHost();
    if (inOnChar_ || (host && host->sendingStdioChar())) {
        reportOwed_ = true;
        return 0;
    }
    inOnChar_ = true;
    bool reported = true;
    do {
        reportOwed_ = false;
        reported = announceKeys();
    } while (reported && reportOwed_);
    reportOwed_ = false;
    inOnChar_ = false;
    // Leaving debug mode closes this window and deletes it: it comes last,
    // with nothing of the window touched after it.
    if (!reported && host && host->debugMode() != 0)
        endDebugging(*host, boxOwner());
    return 0;
}

void cTextStdio::setInputAwaited(bool awaited)
{
    if (awaited == inputAwaited_)
        return;
    inputAwaited_ = awaited;
    if (awaited) {
        // The caret goes where the character will appear, without moving
        // the view: a user reading older output keeps reading it.
        setKeepCaretVisible(false);
        setCursor(textPosition(cursorLine_, cursorColumn_));
        setKeepCaretVisible(true);
    }
    showInputCaret();
}

void cTextStdio::showInputCaret()
{
    if (!hasFocus())
        return;
    if (inputAwaited_) {
        const DisplayPosition at = textToDisplay(getCursor());
        POINT pixel = caretPixel(at);
        if (at.line < top() || at.line >= bottom())
            pixel = {-100, -100};
        SetCaretPos(pixel.x, pixel.y);
        if (caretHeld_) {
            ShowCaret(GetHandle());
            caretHeld_ = false;
        }
    } else if (!caretHeld_) {
        HideCaret(GetHandle());
        caretHeld_ = true;
    }
}

LRESULT cTextStdio::onStdioFocus(WPARAM wParam, LPARAM lParam)
{
    // The base makes the caret and shows it: this window then holds it
    // hidden unless input is awaited.
    const LRESULT result = onSetFocus(wParam, lParam);
    caretHeld_ = false;
    runTextHandler(GetHandle(), [this] { showInputCaret(); });
    return result;
}

LRESULT cTextStdio::onKeyDown(WPARAM wParam, LPARAM)
{
    runTextHandler(GetHandle(), [&] {
        const bool control = isKeyDown(VK_CONTROL);
        const auto key = static_cast<int>(wParam);
        if (key == VK_END && control) {
            vScroll(SB_THUMBPOSITION, cursorLine_);
        } else if (key == VK_HOME && control) {
            vScroll(SB_TOP, 0);
        } else if (key == VK_PRIOR) {
            vScroll(SB_THUMBTRACK, top() - (bottom() - top() - 2));
        } else if (key == VK_NEXT) {
            vScroll(SB_THUMBTRACK, bottom() - 2);
        } else if (key == VK_UP || key == VK_DOWN || key == VK_RIGHT || key == VK_LEFT) {
            struct Arrow {
                int key;
                char ansi;
                char scanCode;
                uint8_t code;
            };
            static constexpr Arrow kArrows[] = {
                {VK_UP, 'A', 'H', 0xC8}, {VK_DOWN, 'B', 'P', 0xD0}, {VK_RIGHT, 'C', 'M', 0xCD}, {VK_LEFT, 'D', 'K', 0xCB},
            };
            for (const Arrow& arrow : kArrows) {
                if (arrow.key != key)
                    continue;
                if (gStdioOptions.ansiArrows) {
                    queueKey(kEscape);
                    queueKey('[');
                    queueKey(static_cast<uint8_t>(arrow.ansi));
                } else if (gStdioOptions.dosArrows) {
                    queueKey(0);
                    queueKey(static_cast<uint8_t>(arrow.scanCode));
                } else {
                    queueKey(arrow.code);
                }
            }
        }
    });
    return 0;
}

void cTextStdio::cmHelp()
{
    if (EditorHost* host = editorHost())
        host->showHelp(GetHandle(), kStdioHelpContext);
}

const TResponseTable& cTextStdio::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnMessage(WM_CHAR, &cTextStdio::onChar),
        OnMessage(kReportOwedKeysMessage, &cTextStdio::onReportOwedKeys),
        OnMessage(WM_KEYDOWN, &cTextStdio::onKeyDown),
        OnMessage(WM_SETFOCUS, &cTextStdio::onStdioFocus),
        OnCommand(kHelpCommand, &cTextStdio::cmHelp),
    };
    static const TResponseTable table{&cTextCircular::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

// ---- The stdio session.

void putStdioText(const uint8_t* bytes, uint16_t count)
{
    if (gStdioLog)
        logStdioOutput(bytes, count);
    cTextStdio* window = stdioWindowForOutput();
    if (window)
        window->putTerminalBytes(bytes, count);
}

void reportOwedStdioKeys()
{
    EditorHost* host = editorHost();
    if (cTextStdio* window = host ? host->openStdioWindow(0) : nullptr)
        window->reportOwedKeysLater();
}

int nextStdioInputChar(uint8_t& character)
{
    if (gStdioOptions.inputFromFile && !gSession.inputAtEnd) {
        if (!gSession.input) {
            // Binary: a text-mode read would end at the first 0x1A byte.
            const std::string path = besideProject(gStdioOptions.inputPath);
            gSession.input.reset(std::fopen(path.c_str(), "rb"));
            if (!gSession.input) {
                gSession.inputAtEnd = true;
                tellInputFileMissing(path);
                return nextStdioInputChar(character);
            }
        }
        const int next = std::fgetc(gSession.input.get());
        if (next == EOF) {
            // This request goes unanswered; the next ones take typed keys.
            gSession.inputAtEnd = true;
            return 0;
        }
        // Every line end (CR LF, LF or CR) reaches the program as one CR.
        if (next == '\r') {
            const int following = std::fgetc(gSession.input.get());
            if (following != '\n' && following != EOF)
                std::ungetc(following, gSession.input.get());
        }
        character = next == '\n' ? '\r' : static_cast<uint8_t>(next);
        return 1;
    }
    EditorHost* host = editorHost();
    cTextStdio* window = host ? host->openStdioWindow(0) : nullptr;
    return window ? window->takeStdioKey(character) : 0;
}

void showStdioInputAwaited(bool awaited)
{
    gSession.inputAwaited = awaited;
    EditorHost* host = editorHost();
    if (cTextStdio* window = host ? host->openStdioWindow(0) : nullptr)
        window->setInputAwaited(awaited);
}

bool stdioInputAwaited()
{
    return gSession.inputAwaited;
}

void resetStdioSession()
{
    showStdioInputAwaited(false);
    gSession.input.reset();
    gSession.inputAtEnd = false;
    if (!gStdioAppend)
        gSession.truncateLog = true;
    gSession.clearOnOutput = true;
}

void putStdioNotice(cTextStdio& window, const std::string& text)
{
    // The clear stays due: a notice that comes after the next start (the
    // end of the run before) gives way to that run's first output.
    if (gSession.clearOnOutput)
        window.startRun();
    window.writeNotice(text);
}
