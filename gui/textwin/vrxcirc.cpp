// The ring text window: rows, appending, clearing and the clipboard copy.
#include "gui/textwin/vrxcirc.h"

#include "compcore/base/exceptions.h"
#include "gui/textstore/wait_cursor.h"
#include "gui/textwin/clipboard_scope.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSourceName = "gui\\common\\vrxcirc";
constexpr uint32_t kClipboardFailed = 5020;

} // namespace

cTextCircular::cTextCircular(TWindow* parent, uint32_t capacity, uint32_t width, uint32_t initialCount,
                             uint32_t style, TModule* module)
    : cTextDisplay(parent, style, module)
{
    width = std::min<uint32_t>(std::max<uint32_t>(width, 2), 0xFFFF);
    if (uint64_t(width + 1) * capacity > kMaxBlock)
        capacity = kMaxBlock / (width + 1);
    capacity = std::min<uint32_t>(std::max<uint32_t>(capacity, 1), 0xFFFF);
    width_ = static_cast<int>(width);
    capacity_ = static_cast<int>(capacity);
    initialCount_ = static_cast<int>(std::min(initialCount, capacity));
    count_ = initialCount_;
    rows_.reset(new char[static_cast<size_t>(capacity_) * (width_ + 1)]);
    clear();
}

cTextCircular::~cTextCircular() = default;

const char* cTextCircular::lockLine(int line)
{
    if (line < 0 || line > count_)
        return nullptr;
    if (line == count_)
        return "";
    return row(line);
}

void cTextCircular::unlockLine(int) {}

int cTextCircular::lineCount()
{
    return count_ + 1;
}

void cTextCircular::setLine(int line, const char* text)
{
    if (!text || line < 0 || line >= capacity_)
        return;
    if (line >= count_)
        setLineCount(line + 1);
    writeRow(line, text);
    invalidateRange(textPosition(line, 0), textPosition(line, width_));
}

void cTextCircular::writeRow(int line, const char* text)
{
    char* target = row(line);
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(width_ - 1));
    std::memcpy(target, text, length);
    target[length] = 0;
    target[width_] = 0;
}

void cTextCircular::setLineCount(int count)
{
    if (count < initialCount_ || count > capacity_ || count == count_)
        return;
    count_ = count;
    updateScrollRange();
}

void cTextCircular::clear()
{
    clearColorRanges(false);
    for (int i = 0; i < capacity_; ++i) {
        char* target = rows_.get() + static_cast<size_t>(i) * (width_ + 1);
        std::memset(target, ' ', width_);
        target[width_] = 0;
    }
    head_ = 0;
    count_ = initialCount_;
    // The view goes back to the top, where the next text appears.
    vScroll(SB_TOP, 0);
    updateScrollRange();
    if (GetHandle())
        Invalidate(true);
}

void cTextCircular::appendLine(const char* text)
{
    if (count_ < capacity_) {
        setLine(count_, text);
    } else if (text) {
        // The oldest row takes the text; it shows as the last line once the
        // ring has turned.
        writeRow(0, text);
        head_ = (head_ + 1) % capacity_;
        shiftColorRanges(-1);
        shiftSelectionUp();
        showRowsMovedUp();
        // The new text is in the last line now, where the old last line's
        // picture moved up from.
        invalidateRange(textPosition(count_ - 1, 0), textPosition(count_ - 1, width_));
    }
    setCursor(textPosition(count_ - 1, 0));
}

void cTextCircular::showRowsMovedUp()
{
    if (!GetHandle() || cellHeight() <= 0)
        return;
    // Every line moved up one row under a fixed view: the pixels move with
    // them and only the row that comes in at the bottom is painted, instead
    // of the whole window for every line. The area still waiting for its
    // paint moves too, whether or not the window system moves it itself.
    const HWND window = GetHandle();
    HRGN waiting = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetUpdateRgn(window, waiting, FALSE);
    ScrollWindowEx(window, 0, -cellHeight(), nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    if (kind != NULLREGION && kind != ERROR) {
        OffsetRgn(waiting, 0, -cellHeight());
        InvalidateRgn(window, waiting, FALSE);
    }
    DeleteObject(waiting);
}

void cTextCircular::shiftSelectionUp()
{
    if (!hasSelection())
        return;
    // A selection that reached into the row that left goes with it.
    if (positionLine(std::min(anchor_, selEnd_)) == 0) {
        anchor_ = selEnd_ = caret_;
        return;
    }
    anchor_ = textPosition(positionLine(anchor_) - 1, positionColumn(anchor_));
    selEnd_ = textPosition(positionLine(selEnd_) - 1, positionColumn(selEnd_));
}

void cTextCircular::copy()
{
    // Without a selection the clipboard keeps what it holds.
    if (!hasSelection())
        return;
    const uint32_t start = std::min(anchor_, selEnd_);
    const uint32_t end = std::max(anchor_, selEnd_);
    ClipboardScope clipboard(GetHandle());
    if (!clipboard.isOpen())
        throw xSystem(kClipboardFailed, kSourceName, 170);
    if (!EmptyClipboard())
        throw xSystem(kClipboardFailed, kSourceName, 173);

    std::string text;
    {
        WaitCursor wait;
        const int firstLine = positionLine(start);
        const int lastLine = positionLine(end);
        for (int line = firstLine; line <= lastLine; ++line) {
            const char* bytes = lockLine(line);
            const int length = bytes ? static_cast<int>(std::strlen(bytes)) : 0;
            const int from = line == firstLine ? std::min(positionColumn(start), length) : 0;
            const int to = line == lastLine ? std::min(positionColumn(end), length) : length;
            if (to > from)
                text.append(bytes + from, to - from);
            unlockLine(line);
            if (line != lastLine)
                text += "\r\n";
        }
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (!block)
        throw xNoMem(kSourceName, 188);
    char* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        throw xNoMem(kSourceName, 194);
    }
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!SetClipboardData(CF_TEXT, block)) {
        GlobalFree(block);
        throw xSystem(kClipboardFailed, kSourceName, 271);
    }
}
