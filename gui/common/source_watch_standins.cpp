// STAND-INS: the per-source watch files are not kept yet; the text window
// and the editor window keep only what their callers use.
#include "gui/common/source_watch_standins.h"

#include "gui/common/vrxfile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

void loadSourceWatches(const char*, SourceWatchLists&) {}

void saveSourceWatches(const char*, const SourceWatchLists&) {}

namespace {

uint16_t lineOf(uint32_t position)
{
    return static_cast<uint16_t>(position >> 16);
}

uint16_t columnOf(uint32_t position)
{
    return static_cast<uint16_t>(position & 0xFFFF);
}

bool identifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

cTextDisplay::cTextDisplay(TWindow* parent, uint32_t style) : TWindow(parent)
{
    Attr.Style = style ? style : WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_GROUP | WS_TABSTOP;
    Attr.X = Attr.Y = Attr.W = Attr.H = 0;
}

cTextDisplay::~cTextDisplay() = default;

void cTextDisplay::SetupWindow()
{
    TWindow::SetupWindow();
    HDC dc = GetDC(GetHandle());
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICA metrics{};
    if (GetTextMetricsA(dc, &metrics)) {
        cellWidth_ = metrics.tmAveCharWidth;
        cellHeight_ = metrics.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(GetHandle(), dc);
}

void cTextDisplay::copy()
{
    MessageBeep(MB_ICONASTERISK);
}

void cTextDisplay::cut()
{
    MessageBeep(MB_ICONASTERISK);
}

void cTextDisplay::paste()
{
    MessageBeep(MB_ICONASTERISK);
}

void cTextDisplay::undo()
{
    MessageBeep(MB_ICONASTERISK);
}

void cTextDisplay::redo()
{
    MessageBeep(MB_ICONASTERISK);
}

const char* cTextDisplay::lockLine(uint16_t)
{
    return nullptr;
}

void cTextDisplay::unlockLine(uint16_t) {}

uint16_t cTextDisplay::lineCount()
{
    return 0;
}

int cTextDisplay::setCursor(uint32_t position)
{
    if (position & 0x80000000u)
        position &= 0xFFFF;
    caret_ = position;
    return 1;
}

int cTextDisplay::setSelection(uint32_t from, uint32_t to)
{
    anchor_ = from;
    selEnd_ = to;
    caret_ = to;
    return 1;
}

void cTextDisplay::clearSelection()
{
    anchor_ = selEnd_ = caret_;
}

std::string cTextDisplay::wordAt(uint32_t position)
{
    const uint16_t line = lineOf(position);
    const char* text = lockLine(line);
    if (!text)
        return {};
    std::string word;
    size_t length = std::strlen(text);
    size_t column = columnOf(position);
    if (column > length)
        column = length;
    size_t start = column;
    if ((start >= length || !identifierChar(text[start])) && start > 0 && identifierChar(text[start - 1]))
        --start;
    if (start < length && identifierChar(text[start])) {
        while (start > 0 && identifierChar(text[start - 1]))
            --start;
        size_t end = start;
        while (end < length && identifierChar(text[end]))
            ++end;
        word.assign(text + start, end - start);
    }
    unlockLine(line);
    return word;
}

void cTextDisplay::clearColorRanges(bool repaint)
{
    if (repaint && GetHandle())
        Invalidate();
}

LRESULT cTextDisplay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    return TWindow::WindowProc(message, wParam, lParam);
}

cTextEdit::cTextEdit(TWindow* parent, const char* fileName)
    : cTextDisplay(parent), buffer_(new cBufFile(fileName, fileName == nullptr))
{
}

cTextEdit::~cTextEdit()
{
    delete buffer_;
}

void cTextEdit::undo()
{
    ++undos_;
}

void cTextEdit::redo()
{
    ++redos_;
}

const char* cTextEdit::lockLine(uint16_t line)
{
    return buffer_->lockLine(line);
}

void cTextEdit::unlockLine(uint16_t line)
{
    buffer_->unlockLine(line, false);
}

uint16_t cTextEdit::lineCount()
{
    return static_cast<uint16_t>(buffer_->lineCount());
}

const char* cTextEdit::fileName() const
{
    return buffer_->fileName();
}

bool cTextEdit::isUntitled() const
{
    return buffer_->isUntitled();
}

bool cTextEdit::isModified() const
{
    return buffer_->isModified();
}

bool cTextEdit::save()
{
    if (isUntitled())
        return saveAs();
    char target[MAX_PATH];
    lstrcpynA(target, fileName(), MAX_PATH);
    return buffer_->saveTo(target, true);
}

bool cTextEdit::saveAs()
{
    return false;
}

void cTextEdit::findDialog()
{
    ++finds_;
}

LRESULT cTextEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR && wParam >= ' ' && !isReadOnly()) {
        const int line = lineOf(caret_);
        const char* text = buffer_->lockLine(line);
        if (text) {
            std::string changed = text;
            buffer_->unlockLine(line, false);
            size_t column = std::min<size_t>(columnOf(caret_), changed.size());
            changed.insert(column, 1, static_cast<char>(wParam));
            buffer_->beginChange(line, line);
            buffer_->setLine(line, changed.c_str(), false);
            buffer_->endChange(line);
            setCursor(static_cast<uint32_t>(line) << 16 | static_cast<uint32_t>(column + 1));
        }
        return 0;
    }
    if (message == WM_KEYDOWN && wParam == VK_INSERT) {
        overwrite_ = !overwrite_;
        return 0;
    }
    return cTextDisplay::WindowProc(message, wParam, lParam);
}
