// The text viewer: replaceRange and its limits, the clipboard, undo and redo,
// find and go-to-line.
#include "gui/textwin/vrxview.h"

#include "compcore/base/exceptions.h"
#include "compcore/input/char_class.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textstore/wait_cursor.h"
#include "gui/textwin/clipboard_scope.h"
#include "gui/textwin/find_dialogs.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Edits, copies and searches the lines of a cBufLine for a text window. The insert, delete,
// overwrite, paste and replace methods end in replaceRange, which works out the whole result
// first, writes it between beginChange and endChange, moves the caret and then calls the virtual
// textChanged. Undo and redo let the buffer change its lines and report through the same
// textChanged, with an unknown extent. Searches run line by line in find, which selects the match
// and leaves its text and flags in gLastSearch, where findNext picks them up. Positions pack a
// line and a column, and lines are read through lineText, which holds a line locked just long
// enough to copy it.
LastSearch gLastSearch{};

namespace {

constexpr const char* kSourceName = "gui\\common\\vrxview";
constexpr uint32_t kClipboardFailed = 5020;
constexpr uint32_t kTooManyLines = 2081;

// The text's lines: CR LF, LF CR, a lone CR or a lone LF each end one line.
std::vector<std::string> splitLines(const char* text)
{
    // Starting with one empty piece means there is always a first and a last piece, even for empty
    // text. Text that ends in a line break gets a trailing empty piece, so "a\r\n" gives "a" and
    // "".
    std::vector<std::string> pieces(1);
    for (const char* p = text; *p;) {
        if (*p == '\r' || *p == '\n') {
            const char first = *p++;
            // Only two different characters count as one break: "\r\n" ends one line, while "\n\n"
            // ends two and keeps the empty line between them.
            if ((*p == '\r' || *p == '\n') && *p != first)
                ++p;
            pieces.emplace_back();
        } else {
            pieces.back() += *p++;
        }
    }
    return pieces;
}

// Cuts a line into stored lines of at most 512 characters (an empty line
// stays one line).
void appendChunks(std::vector<std::string>& lines, const std::string& line)
{
    // The test comes after the push, so an empty line still yields one entry and a length that is
    // an exact multiple yields no empty one at the end: 1100 characters give 512, 512 and 76, and
    // 1024 give 512 and 512.
    size_t at = 0;
    do {
        lines.push_back(line.substr(at, kMaxLineLength));
        at += kMaxLineLength;
    } while (at < line.size());
}

// The stored line and column of an offset into a chunked line; the end of a
// full chunk stays on it.
std::pair<int, int> chunkPosition(size_t offset)
{
    if (offset > 0 && offset % kMaxLineLength == 0)
        return {static_cast<int>(offset / kMaxLineLength) - 1, kMaxLineLength};
    return {static_cast<int>(offset / kMaxLineLength), static_cast<int>(offset % kMaxLineLength)};
}

} // namespace

// The buffer may be null: the line methods then report an empty text, and edits, undo and redo
// return without doing anything. Colours and font are not set here but in applyDisplayOptions.
cTextViewer::cTextViewer(TWindow* parent, cBufLine* buffer, DisplayKind kind, uint32_t style, TModule* module)
    : cTextDisplay(parent, style, module), buffer_(buffer), kind_(kind)
{
}

void cTextViewer::applyDisplayOptions()
{
    const DisplayOptions& options = gDisplayOptions[kind_];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
}

const char* cTextViewer::lockLine(int line)
{
    return buffer_ ? buffer_->lockLine(line) : nullptr;
}

void cTextViewer::unlockLine(int line)
{
    // The flag says whether the line was written to. Readers pass false; replaceRange unlocks on
    // the buffer itself with true after it has stored text.
    if (buffer_)
        buffer_->unlockLine(line, false);
}

int cTextViewer::lineCount()
{
    return buffer_ ? buffer_->lineCount() : 0;
}

// Returns a copy, so the caller can go on using it after the buffer has changed or moved the line.
// A line that cannot be locked reads as empty.
std::string cTextViewer::lineText(int line)
{
    const char* text = lockLine(line);
    std::string result = text ? text : "";
    unlockLine(line);
    return result;
}

// The base version repaints this window alone and needs just the start and the repaint limit; an
// override can use the old and new ends to adjust positions of its own.
void cTextViewer::textChanged(int32_t from, int32_t, int32_t, int32_t repaintEnd)
{
    invalidateRange(static_cast<uint32_t>(from), repaintEnd);
    updateScrollRange();
}

// Replaces the text between two positions and returns where the inserted text ends. The given
// positions count only when nothing is selected: a selection is replaced instead of them. When
// nothing could be changed the start of the range comes back, so a caller cannot tell a refusal
// from a deletion by the result.
uint32_t cTextViewer::replaceRange(uint32_t from, uint32_t to, const char* text)
{
    if (!buffer_ || !text)
        return from;
    const bool replacedSelection = hasSelection();
    if (replacedSelection) {
        from = std::min(anchor_, selEnd_);
        to = std::max(anchor_, selEnd_);
    }
    if (to < from)
        std::swap(from, to);
    // Nothing replaced by nothing is no change: the text stays clean and the
    // log gets no step.
    if (from == to && *text == '\0')
        return from;
    const int fromLine = positionLine(from);
    const int toLine = positionLine(to);
    if (fromLine >= buffer_->lineCount() || toLine >= buffer_->lineCount())
        return from;
    const std::string first = lineText(fromLine);
    const std::string last = toLine == fromLine ? first : lineText(toLine);
    // A column past the end of its line counts as the line's end, which keeps both substr calls
    // within range.
    const size_t fromColumn = std::min<size_t>(positionColumn(from), first.size());
    const size_t toColumn = std::min<size_t>(positionColumn(to), last.size());
    const std::string head = first.substr(0, fromColumn);
    const std::string tail = last.substr(toColumn);
    const std::vector<std::string> pieces = splitLines(text);
    const std::string inserted = text;

    // Every stored line of the result, so that the limit is checked before
    // anything changes.
    std::vector<std::string> result;
    // The kept head goes before the first piece and the kept tail after the last. With a single
    // piece both apply to the same line, so "abcdef" with columns 2 to 4 replaced by "X" becomes
    // "abXef".
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string line = pieces[i];
        if (i == 0)
            line = head + line;
        if (i + 1 == pieces.size())
            line += tail;
        appendChunks(result, line);
    }
    const int linesAfter = buffer_->lineCount() - (toLine - fromLine + 1) + static_cast<int>(result.size());
    if (linesAfter > kMaxBufferLines) {
        if (replacedSelection)
            clearSelection();
        showModalBox(GetHandle(), loadResourceString(kTooManyLines), nullptr, MB_OK);
        return from;
    }
    // Where the inserted text ends among the result lines.
    const size_t endOffset = (pieces.size() == 1 ? head.size() : 0) + pieces.back().size();
    // Counts the stored lines taken by the pieces before the last, rounding up as appendChunks
    // does: 600 characters take 2 lines. An empty piece would round to 0 but still takes one line,
    // hence the minimum of 1.
    int resultLine = fromLine;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        const size_t length = (i == 0 ? head.size() : 0) + pieces[i].size();
        resultLine += std::max(1, static_cast<int>((length + kMaxLineLength - 1) / kMaxLineLength));
    }
    const std::pair<int, int> inLast = chunkPosition(endOffset);
    uint32_t resultPosition = textPosition(resultLine + inLast.first, inLast.second);

    const bool oneLine = pieces.size() == 1 && fromLine == toLine;
    const std::string joined = head + pieces[0] + tail;
    int32_t repaintEnd = kNoPosition;
    // Each branch below must call endChange exactly once, with the last line of the range as it
    // stands afterwards, including the branches where lines could not be inserted.
    buffer_->beginChange(fromLine, toLine);
    // The strict comparison leaves room for the terminating zero that is copied along with the
    // text.
    if (oneLine && joined.size() < buffer_->lineAlloc(fromLine) && buffer_->isLastLine(fromLine)) {
        // In place: the line's own record, so that a run of keys leaves one
        // undo record.
        if (char* stored = buffer_->lockLine(fromLine)) {
            std::memcpy(stored, joined.c_str(), joined.size() + 1);
            buffer_->unlockLine(fromLine, true);
        }
        buffer_->endChange(fromLine);
        // When as many characters go in as come out, the rest of the line does not move and
        // painting can stop at the end of the insertion. Otherwise the tail shifts and the line is
        // repainted up to the start of the next one.
        repaintEnd = inserted.size() == toColumn - fromColumn && toLine == fromLine
                         ? static_cast<int32_t>(resultPosition)
                         : static_cast<int32_t>(textPosition(fromLine + 1, 0));
    } else if (fromLine == toLine && from == to && (inserted == "\n" || inserted == "\r")) {
        // A plain line break.
        if (buffer_->isLastLine(fromLine)) {
            if (char* stored = buffer_->lockLine(fromLine)) {
                stored[fromColumn] = '\0';
                buffer_->unlockLine(fromLine, true);
            }
        } else {
            buffer_->setLine(fromLine, head.c_str(), true);
        }
        if (buffer_->insertLines(fromLine + 1, 1)) {
            buffer_->setLine(fromLine + 1, tail.c_str(), true);
            buffer_->endChange(fromLine + 1);
        } else {
            // The line was already cut at the break, so its full old text is put back before the
            // change is closed, and the position returned is the unchanged start.
            buffer_->setLine(fromLine, first.c_str(), true);
            buffer_->endChange(fromLine);
            resultPosition = from;
        }
    } else if (oneLine && joined.size() <= static_cast<size_t>(kMaxLineLength)) {
        buffer_->setLine(fromLine, joined.c_str(), true);
        buffer_->endChange(fromLine);
        repaintEnd = static_cast<int32_t>(textPosition(fromLine + 1, 0));
    } else {
        // Only the difference in line count is inserted or deleted; the other lines are
        // overwritten. Going from 3 lines to 5 inserts 2 after the old range, and going from 5 to
        // 2 deletes the last 3. The lines must be made before the loop stores into them.
        const int oldCount = toLine - fromLine + 1;
        const int newCount = static_cast<int>(result.size());
        bool room = true;
        if (newCount > oldCount)
            room = buffer_->insertLines(toLine + 1, newCount - oldCount);
        else if (newCount < oldCount)
            buffer_->deleteLines(fromLine + newCount, oldCount - newCount);
        if (room) {
            for (int i = 0; i < newCount; ++i)
                buffer_->setLine(fromLine + i, result[static_cast<size_t>(i)].c_str(), false);
            buffer_->endChange(fromLine + newCount - 1);
        } else {
            buffer_->endChange(toLine);
            resultPosition = from;
        }
    }

    // The caret follows the text behind the replaced range.
    uint32_t caret = caret_;
    if (replacedSelection) {
        caret = resultPosition;
    } else if (positionLine(caret) == toLine && caret >= to) {
        // The caret keeps its distance from the end of the replaced text: with "xy" inserted at
        // column 5 and the caret there too, 5 + 7 - 5 puts it at column 7. A caret before or
        // inside the range stays where it is.
        caret = textPosition(positionLine(resultPosition),
                             positionColumn(caret) + positionColumn(resultPosition) - static_cast<int>(toColumn));
    } else if (positionLine(caret) > toLine) {
        caret = textPosition(positionLine(caret) + positionLine(resultPosition) - toLine, positionColumn(caret));
    }
    anchor_ = selEnd_ = caret_;
    setCursor(caret);
    anchor_ = selEnd_ = caret_;
    // The first two positions are in the old text and the third is in the new one. This comes
    // last, when the buffer and the caret already hold their final state.
    textChanged(static_cast<int32_t>(textPosition(fromLine, static_cast<int>(fromColumn))),
                static_cast<int32_t>(textPosition(toLine, static_cast<int>(toColumn))),
                static_cast<int32_t>(resultPosition), repaintEnd);
    return resultPosition;
}

void cTextViewer::insertAtCaret(const char* text)
{
    replaceRange(caret_, caret_, text);
}

// Does nothing when either end falls inside a double-byte character, since half a character would
// be left behind.
void cTextViewer::deleteRange(uint32_t from, uint32_t to)
{
    if (isCharBoundary(from) && isCharBoundary(to))
        replaceRange(from, to, "");
}

namespace {
// Takes one or two bytes, as charLengthAt decides, so a double-byte character is inserted whole.
std::string firstCharacter(const char* text)
{
    if (!text || !*text)
        return {};
    return std::string(text, static_cast<size_t>(charLengthAt(text)));
}
} // namespace

void cTextViewer::insertCharAt(uint32_t position, const char* character)
{
    const std::string one = firstCharacter(character);
    if (!one.empty() && isCharBoundary(position))
        replaceRange(position, position, one);
}

void cTextViewer::insertCharAtCaret(const char* character)
{
    const std::string one = firstCharacter(character);
    if (!one.empty())
        replaceRange(caret_, caret_, one);
}

// Overwrites by bytes but never splits a character. A one-byte character typed over a double-byte
// one finds no boundary one byte on, so it replaces both bytes with itself and a blank. A two-byte
// character over a single and a double one replaces three bytes in the same way. Near the line's
// end, where there is too little to replace, the character is inserted.
void cTextViewer::overwriteCharAtCaret(const char* character, int length)
{
    const std::string one(character, static_cast<size_t>(length));
    const int line = positionLine(caret_);
    const int column = positionColumn(caret_);
    const int lineEnd = static_cast<int>(lineText(line).size());
    uint32_t result = 0;
    if (column + length <= lineEnd && isCharBoundary(textPosition(line, column + length)))
        result = replaceRange(caret_, textPosition(line, column + length), one);
    else if (column + length + 1 <= lineEnd && isCharBoundary(textPosition(line, column + length + 1)))
        result = replaceRange(caret_, textPosition(line, column + length + 1), one + " ");
    else
        result = replaceRange(caret_, caret_, one);
    // Needed because replaceRange leaves a caret that stands at the start of a non-empty range
    // where it was.
    setCursor(result);
}

void cTextViewer::replaceSelection(const char* text)
{
    if (hasSelection())
        replaceRange(std::min(anchor_, selEnd_), std::max(anchor_, selEnd_), text);
}

void cTextViewer::copy()
{
    if (hasSelection())
        copyRange(std::min(anchor_, selEnd_), std::max(anchor_, selEnd_));
}

// Puts the range on the clipboard as CF_TEXT, with CR LF between lines and none after the last.
// Failures are thrown as exceptions, and the old clipboard contents are already gone once
// EmptyClipboard has succeeded.
void cTextViewer::copyRange(uint32_t from, uint32_t to)
{
    ClipboardScope clipboard(GetHandle());
    if (!clipboard.isOpen())
        throw xSystem(kClipboardFailed, kSourceName, 356);
    if (!EmptyClipboard())
        throw xSystem(kClipboardFailed, kSourceName, 359);
    std::string text;
    {
        WaitCursor wait;
        const int firstLine = positionLine(from);
        const int lastLine = positionLine(to);
        for (int line = firstLine; line <= lastLine; ++line) {
            const std::string whole = lineText(line);
            const size_t start = line == firstLine ? std::min<size_t>(positionColumn(from), whole.size()) : 0;
            const size_t end = line == lastLine ? std::min<size_t>(positionColumn(to), whole.size()) : whole.size();
            if (end > start)
                text.append(whole, start, end - start);
            if (line != lastLine)
                text += "\r\n";
        }
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (!block)
        throw xNoMem(kSourceName, 374);
    char* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        throw xNoMem(kSourceName, 381);
    }
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // On success the system owns the block, and it must not be freed or used here any more; only
    // after a failure is it still ours to free.
    if (!SetClipboardData(CF_TEXT, block)) {
        GlobalFree(block);
        throw xSystem(kClipboardFailed, kSourceName, 459);
    }
}

uint32_t cTextViewer::pasteAt(uint32_t position)
{
    ClipboardScope clipboard(GetHandle());
    if (!clipboard.isOpen())
        throw xSystem(kClipboardFailed, kSourceName, 512);
    HANDLE block = GetClipboardData(CF_TEXT);
    // No text on the clipboard is not an error: nothing changes and the position comes back as it
    // was.
    if (!block)
        return position;
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        throw xNoMem(kSourceName, 521);
    // Text from another program is read no further than its block.
    const size_t size = GlobalSize(block);
    // The text is copied before the block is unlocked, because the pointer is not valid
    // afterwards. The copy also stops at the first zero byte.
    const std::string text(bytes, strnlen(bytes, size));
    GlobalUnlock(block);
    WaitCursor wait;
    return replaceRange(position, position, text);
}

void cTextViewer::beginUndoGroup(uint32_t position)
{
    if (buffer_)
        buffer_->beginGroup(position);
}

uint32_t cTextViewer::endPosition()
{
    const int count = lineCount();
    if (count == 0)
        return 0;
    return textPosition(count - 1, static_cast<int>(lineText(count - 1).size()));
}

// The buffer does the work and returns the new caret position, or -1 to leave the caret where it
// is. The selection is collapsed before and after the move, since its old ends may no longer fit
// the text.
void cTextViewer::undo()
{
    if (!buffer_)
        return;
    beginUndoGroup(caret_);
    int32_t result = buffer_->undo();
    if (result == -1)
        result = static_cast<int32_t>(caret_);
    anchor_ = selEnd_ = caret_;
    setCursor(static_cast<uint32_t>(result));
    anchor_ = selEnd_ = caret_;
    // Zero and the negative ends mean that anything from the start on may have changed, as an
    // undone group can touch several places.
    textChanged(0, -1, -1, -1);
}

void cTextViewer::redo()
{
    if (!buffer_)
        return;
    int32_t result = buffer_->redo();
    if (result == -1)
        result = static_cast<int32_t>(caret_);
    anchor_ = selEnd_ = caret_;
    setCursor(static_cast<uint32_t>(result));
    anchor_ = selEnd_ = caret_;
    textChanged(0, -1, -1, -1);
}

// Searches the lines between two positions, selects the match and returns its start, or
// kNoPosition. kSearchFromCaret replaces one limit by the caret: the upper one when searching
// backwards, the lower one otherwise. A match lies within one stored line. The text and flags are
// remembered even when nothing is found.
int32_t cTextViewer::find(const char* text, uint16_t flags, int32_t from, int32_t to)
{
    matchStart_ = kNoPosition;
    matchEnd_ = kNoPosition;
    if (flags & kSearchFromCaret) {
        if (flags & kSearchBackwards)
            to = static_cast<int32_t>(caret_);
        else
            from = static_cast<int32_t>(caret_);
    }
    // findNext passes the remembered text itself, which must not be copied onto itself. Longer
    // text is cut to fit the record, while this search still uses all of it.
    if (text != gLastSearch.text)
        lstrcpynA(gLastSearch.text, text ? text : "", sizeof gLastSearch.text);
    gLastSearch.flags = flags;
    const int count = lineCount();
    if (count == 0 || !text || !*text)
        return kNoPosition;
    const std::string wanted = text;
    const size_t n = wanted.size();
    std::string upper = wanted;
    std::string lower = wanted;
    CharUpperBuffA(&upper[0], static_cast<DWORD>(n));
    CharLowerBuffA(&lower[0], static_cast<DWORD>(n));

    // A negative or too large limit means the start or the end of the text, which lets callers
    // pass kNoPosition for "to the end".
    if (from < 0 || positionLine(static_cast<uint32_t>(from)) >= count)
        from = 0;
    int fromLine = positionLine(static_cast<uint32_t>(from));
    int fromColumn = std::min(positionColumn(static_cast<uint32_t>(from)), static_cast<int>(lineText(fromLine).size()));
    if (to < 0 || positionLine(static_cast<uint32_t>(to)) >= count)
        to = static_cast<int32_t>(endPosition());
    const int toLine = positionLine(static_cast<uint32_t>(to));
    const int toColumn = positionColumn(static_cast<uint32_t>(to));

    // A byte matches when it equals the upper or the lower form of the wanted one, which makes the
    // test blind to case. A case-sensitive search then compares the exact bytes as well.
    auto matchesAt = [&](const std::string& line, size_t at) {
        if (at + n > line.size())
            return false;
        for (size_t i = 0; i < n; ++i)
            if (line[at + i] != upper[i] && line[at + i] != lower[i])
                return false;
        return !(flags & kSearchCaseSensitive) || std::strncmp(line.c_str() + at, text, n) == 0;
    };
    const bool backwards = (flags & kSearchBackwards) != 0;
    for (int step = 0; step <= std::abs(toLine - fromLine); ++step) {
        const int line = backwards ? toLine - step : fromLine + step;
        // Ends the search at once when the limits are in reverse order, which the absolute value
        // in the loop condition would let through.
        if (line < fromLine || line > toLine)
            break;
        const std::string bytes = lineText(line);
        size_t at = line == fromLine ? static_cast<size_t>(fromColumn) : 0;
        const size_t bound = line == toLine ? std::min<size_t>(toColumn, bytes.size()) : bytes.size();
        int32_t found = -1;
        while (at < bytes.size()) {
            // On the bound's line a match must end at or before the bound, so
            // that a bounded replace never reaches past its range.
            if (line == toLine && at + n > bound)
                break;
            if (matchesAt(bytes, at)) {
                found = static_cast<int32_t>(at);
                if (!backwards)
                    break;   // backwards: the last match before the bound wins
            }
            // Steps by whole characters, so a match cannot begin on the second byte of a
            // double-byte one. It moves on by one character even after a match, so a backwards
            // search for "aa" in "aaa" finds column 1, not 0.
            at += static_cast<size_t>(charLengthAt(bytes.c_str() + at));
        }
        if (found < 0)
            continue;
        matchStart_ = static_cast<int32_t>(textPosition(line, found));
        matchEnd_ = static_cast<int32_t>(textPosition(line, found + static_cast<int>(n)));
        // The ends are passed in the direction of the search, so a backwards match is selected
        // from its end to its start.
        if (backwards)
            setSelection(static_cast<uint32_t>(matchEnd_), static_cast<uint32_t>(matchStart_));
        else
            setSelection(static_cast<uint32_t>(matchStart_), static_cast<uint32_t>(matchEnd_));
        return matchStart_;
    }
    return kNoPosition;
}

// Searches from the start of the first line to the end of the last. Line numbers outside the text
// widen the range to the whole text on that side, so 0 and -1 search everything.
int32_t cTextViewer::findInLines(const char* text, uint16_t flags, int first, int last)
{
    const int count = lineCount();
    const int32_t from = first > 0 && first < count ? static_cast<int32_t>(textPosition(first, 0)) : 0;
    const int32_t to = last >= 0 && last < count ? static_cast<int32_t>(textPosition(last, static_cast<int>(lineText(last).size())))
                                                 : kNoPosition;
    return find(text, flags, from, to);
}

// Keeps the direction and case setting of the last search but starts at the caret, even if that
// search covered the whole text.
int32_t cTextViewer::findNext()
{
    return find(gLastSearch.text, static_cast<uint16_t>(gLastSearch.flags | kSearchFromCaret), 0, kNoPosition);
}

// Takes a line number counted from 1. A number that is out of range, or a place that is not a
// character boundary, gives a beep and leaves caret and selection alone.
void cTextViewer::goToLineNumber(long number)
{
    // A number outside the text would wrap in the 16-bit line.
    if (number < 1 || number > lineCount()) {
        layerBeep(MB_OK);
        return;
    }
    DisplayPosition d{static_cast<int>(number), 1};
    const uint32_t position = displayToText(d);
    if (!isCharBoundary(position)) {
        layerBeep(MB_OK);
        return;
    }
    clearSelection();
    setCursor(position);
    anchor_ = selEnd_ = caret_;
}

// ---- Commands.

namespace {
constexpr uint32_t kFindNextCommand = 42;
constexpr uint32_t kGoToLineCommand = 43;
constexpr uint32_t kCaption = 16;
constexpr uint32_t kNotFound = 131;
constexpr uint32_t kReplaceQuestion = 132;

void showNotFoundBox(HWND owner, const char* text)
{
    const std::string message = formatNumberedText(kNotFound, text);
    showModalBox(owner, message.c_str(), loadResourceString(kCaption), MB_OK | MB_ICONWARNING);
}
} // namespace

const TResponseTable& cTextViewer::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kFindNextCommand, &cTextViewer::cmFindNext),
        OnEnable(kFindNextCommand, &cTextViewer::ceFocused),
        OnCommand(kGoToLineCommand, &cTextViewer::cmGoToLine),
        OnEnable(kGoToLineCommand, &cTextViewer::ceFocused),
    };
    // Static, because a reference to it is returned. It links to the display's table, so messages
    // not listed here are looked up there.
    static const TResponseTable table{&cTextDisplay::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

// Enables the command only while the focus is in this window or one of its children, so that it
// acts on the text the user is working in.
void cTextViewer::ceFocused(TCommandEnabler& enabler)
{
    HWND focus = GetFocus();
    enabler.Enable(focus && (focus == GetHandle() || IsChild(GetHandle(), focus)));
}

void cTextViewer::cmFindNext()
{
    runTextHandler(GetHandle(), [this] { findNextCommand(); });
}

void cTextViewer::cmGoToLine()
{
    runTextHandler(GetHandle(), [this] { goToLine(); });
}

void cTextViewer::findDialog()
{
    cDlgFind dialog(this);
    if (dialog.Execute() != IDOK)
        return;
    uint16_t flags = 0;
    if (gFindOptions.caseSensitive)
        flags |= kSearchCaseSensitive;
    if (gFindOptions.backwards)
        flags |= kSearchBackwards;
    if (gFindOptions.fromCaret)
        flags |= kSearchFromCaret;
    if (findInLines(gFindText, flags, 0, -1) < 0)
        showNotFoundBox(GetHandle(), gFindText);
}

// Finds the next match and, when a replace is pending, asks before replacing it. Cancel leaves the
// match selected and unchanged.
void cTextViewer::findNextCommand()
{
    if (findNext() < 0) {
        if (!gFindText[0])
            layerBeep(MB_OK);
        else
            showNotFoundBox(GetHandle(), gFindText);
        return;
    }
    if (!gFindOptions.replacePending)
        return;
    // The question box takes the focus, and the user must still see which match it is about. The
    // setting is turned off again as soon as the box closes.
    setKeepSelectionOnFocusLoss(true);
    char caption[256];
    loadResourceStringInto(kCaption, caption, sizeof caption);
    const int answer = showModalBox(GetHandle(), loadResourceString(kReplaceQuestion), caption, MB_OKCANCEL | MB_ICONQUESTION);
    setKeepSelectionOnFocusLoss(false);
    if (answer == IDOK)
        replaceSelection(gReplaceText);
}

void cTextViewer::goToLine()
{
    cDlgGoto dialog(this);
    if (dialog.Execute() == IDOK)
        goToLineNumber(dialog.lineNumber());
}
