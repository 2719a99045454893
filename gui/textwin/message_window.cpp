// The message window and the trimming and shifting of the compiler's list.
#include "gui/textwin/message_window.h"

#include "compcore/base/path_completion.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/encrypted_reader.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/row_wrap.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shows the entries of the shared list gErrorState as wrapped text rows and ties the current entry
// to a source editor. fill() trims the list, wraps the texts and notes in rowEntries_ which entry
// a row belongs to; clicks and the next and previous commands choose an entry and go through
// followToEditor() to showCurrent(). Entries are held by raw pointer, so code that frees one must
// also put current_, gErrorState.position and the rows right, as shiftMessageLines() does.
// liveWindows() lets a text window that goes be struck from the editor pointers of the message
// windows.
constexpr uint32_t kKindRowText = 737;
constexpr uint32_t kNoDetailText = 4014;
constexpr uint32_t kBothTrimmedText = 4018;
constexpr uint32_t kErrorsTrimmedText = 4019;
constexpr uint32_t kWarningsTrimmedText = 4020;
constexpr uint32_t kHelpCommand = 123;
constexpr int16_t kSummaryKind = -1;
constexpr int kRowBufferSize = 1028;
constexpr int kSummaryBufferSize = 1024;
constexpr int kStoppedMode = 1;
// A message wider than the window goes on in rows below, set in by this
// much; no row is made narrower than the least width.
constexpr int kContinuationIndent = 2;
// A continuation row of this width carries 8 - 2 = 6 characters, so kRowsPerMessage rounds 1028 /
// 6 up: (1028 + 8 - 2 - 1) / 6 = 172 rows.
constexpr int kLeastWrapColumns = 8;
// The rows one message may take in the ring: a message of the longest
// composed row at the least width.
constexpr int kRowsPerMessage = (kRowBufferSize + kLeastWrapColumns - kContinuationIndent - 1) /
                                (kLeastWrapColumns - kContinuationIndent);

// The message windows alive, which forget an editor that goes.
std::vector<cTextMessage*>& liveWindows()
{
    static std::vector<cTextMessage*> windows;
    return windows;
}

// The callers pass the text colour as the default for the background and the background colour as
// the default for the text, so default settings show the place inverted.
COLORREF colourOf(const ColorSetting& setting, COLORREF otherwise)
{
    return setting.useDefault ? otherwise : setting.colour;
}

// Colours one row (from its column 0 to column 0 of the next), or the rows
// up to `end`, of a window.
void colourLine(cTextDisplay& window, int line, const ColorSetting& foreground, const ColorSetting& background,
                int end = -1)
{
    window.setColorRange(textPosition(line, 0), textPosition(std::max(end, line + 1), 0),
                         colourOf(background, window.textColor()), colourOf(foreground, window.backgroundColor()),
                         true);
}

// The first character at a position in the execution colours.
void colourExecution(cTextDisplay& view, uint32_t position)
{
    view.clearColorRange(position, true);
    view.setColorRange(position, view.nextCharPos(position), colourOf(gExecutionBg, view.textColor()),
                       colourOf(gExecutionFg, view.backgroundColor()), true);
}

// The caller has to unlink the entry and lower gErrorState.count itself. The three texts must come
// from new[], as newText() makes them.
void freeEntry(sError* entry)
{
    delete[] entry->text;
    delete[] entry->helpText;
    delete[] entry->file;
    delete entry;
}

// Walks the singly linked list; an index past the end gives null, which previousMessage() turns
// into the head.
sError* entryAt(int index)
{
    sError* entry = gErrorState.head;
    for (int i = 0; entry && i < index; ++i)
        entry = entry->next;
    return entry;
}

// Counts list entries, not rows, to match gErrorState.position. An entry that is not in the list
// gives the list's length.
int indexOf(const sError* wanted)
{
    int index = 0;
    for (const sError* entry = gErrorState.head; entry && entry != wanted; entry = entry->next)
        ++index;
    return index;
}

char* newText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

bool isReadable(const char* path)
{
    if (std::FILE* file = std::fopen(path, "rb")) {
        std::fclose(file);
        return true;
    }
    return false;
}

void putCaretOnMessage(cTextEdit& editor, const sError& message)
{
    editor.setCursor(textPosition(std::max(message.line - 1, 0), std::max(message.column - 1, 0)));
}

} // namespace

// ---- The list.

void trimMessages()
{
    const int maxErrors = gMaxErrors;
    const int maxWarnings = gMaxSeriousWarnings + gMaxTrivialWarnings;
    int errors = 0;
    int warnings = 0;
    bool errorsDropped = false;
    bool warningsDropped = false;
    sError* previous = nullptr;
    sError* entry = gErrorState.head;
    while (entry) {
        sError* next = entry->next;
        const bool isError = entry->kind == kErrorKind;
        const bool isWarning = entry->kind > 0;
        // The counters run in list order, so the first entries of each sort stay and the later
        // ones go: with a limit of 2 the third error is dropped. A limit of 0 drops them all.
        const bool drop = (isError && ++errors > maxErrors) || (isWarning && ++warnings > maxWarnings);
        if (drop) {
            (previous ? previous->next : gErrorState.head) = next;
            --gErrorState.count;
            if (isWarning) {
                --gErrorState.warnings;
                warningsDropped = true;
            } else {
                errorsDropped = true;
            }
            freeEntry(entry);
        } else {
            // Stays on the last entry kept, so a run of dropped entries is unlinked correctly and
            // the summary can be hung on the end of the list.
            previous = entry;
        }
        entry = next;
    }
    if (!errorsDropped && !warningsDropped)
        return;

    std::string text;
    if (errorsDropped && warningsDropped)
        text = formatNumberedText(kBothTrimmedText, maxErrors, maxWarnings);
    else if (errorsDropped)
        text = formatNumberedText(kErrorsTrimmedText, maxErrors);
    else
        text = formatNumberedText(kWarningsTrimmedText, maxWarnings);
    text.resize(std::min<size_t>(text.size(), kSummaryBufferSize - 1));

    auto* summary = new sError{};
    // The negative kind keeps the summary out of the warning count (kind > 0) when fill() trims
    // the list again.
    summary->kind = kSummaryKind;
    summary->column = 0;
    summary->line = previous ? previous->line : 1;
    summary->text = newText(text.c_str());
    (previous ? previous->next : gErrorState.head) = summary;
    ++gErrorState.count;
}

// Entries behind the edit move with it, entries inside the replaced text are freed. In positions
// counted from 0: when the text from (10, 4) to (12, 6) gives way to text ending at (11, 3), delta
// is -1; an entry at (19, 0) moves to (18, 0), one at (12, 8) to (11, 5), and one at (11, 2) goes.
void shiftMessageLines(const char* fileName, int32_t start, int32_t oldEnd, int32_t newEnd)
{
    if (!fileName || !samePath(fileName, gCompileFileName))
        return;
    const int startLine = positionLine(static_cast<uint32_t>(start));
    const int startColumn = positionColumn(static_cast<uint32_t>(start));
    const int oldLine = positionLine(static_cast<uint32_t>(oldEnd));
    const int oldColumn = positionColumn(static_cast<uint32_t>(oldEnd));
    const int newLine = positionLine(static_cast<uint32_t>(newEnd));
    const int newColumn = positionColumn(static_cast<uint32_t>(newEnd));
    const int delta = newLine - oldLine;

    EditorHost* host = editorHost();
    cTextMessage* window = host ? host->openMessageWindow(0) : nullptr;
    sError* current = window ? window->currentMessage() : nullptr;
    int position = gErrorState.position;
    bool changed = false;

    sError* previous = nullptr;
    sError* entry = gErrorState.head;
    int index = 0;
    while (entry) {
        sError* next = entry->next;
        // Entries without this flag bit do not follow the text, but they still count in index,
        // which has to match gErrorState.position.
        if (!(entry->flags & 1)) {
            previous = entry;
            entry = next;
            ++index;
            continue;
        }
        const int line = entry->line - 1;
        const int column = entry->column - 1;
        if (line > oldLine) {
            if (delta != 0) {
                entry->line = static_cast<int16_t>(entry->line + delta);
                changed = true;
            }
        } else if (line == oldLine && column >= oldColumn) {
            // This case has to come before the removal test, whose range also covers the rest of
            // oldLine. With a pure insertion it takes all entries that test would match, so
            // inserting text removes no message.
            entry->line = static_cast<int16_t>(entry->line + delta);
            // entry->column counts from 1, the other two from 0, and the distance behind the edit
            // is kept: 3 + 9 - 6 = 6, which is position 5.
            entry->column = static_cast<uint8_t>(newColumn + entry->column - oldColumn);
            changed = true;
        } else if ((startLine < line && line <= oldLine) || (line == startLine && column >= startColumn)) {
            // The text that held the message is gone, and the message with it.
            const bool wasCurrent = window ? entry == current : index == position;
            if (wasCurrent) {
                // The entry before becomes current; at the head, the new head.
                current = previous ? previous : next;
                position = std::max(position - 1, 0);
            } else if (index < position) {
                // An entry removed ahead of the current one moves that one up a place, say from 4
                // to 3. index itself stays, because the next entry takes over the removed one's
                // number.
                --position;
            }
            (previous ? previous->next : gErrorState.head) = next;
            --gErrorState.count;
            if (entry->kind != kErrorKind)
                --gErrorState.warnings;
            freeEntry(entry);
            changed = true;
            entry = next;
            continue;
        }
        previous = entry;
        entry = next;
        ++index;
    }
    gErrorState.position = static_cast<uint16_t>(position);
    if (!window || !changed)
        return;
    // Entries are left but none is current: the last one is taken, with the position to match.
    if (!current && gErrorState.head) {
        int last = 0;
        current = gErrorState.head;
        while (current->next) {
            current = current->next;
            ++last;
        }
        gErrorState.position = static_cast<uint16_t>(last);
    }
    // Needed before fill(), since the window's old pointer may name an entry freed above; fill()
    // keeps current_ only when it finds it in the list.
    window->setCurrentMessage(current);
    window->fill();
}

void forgetMessageEditor(const cTextDisplay* window)
{
    for (cTextMessage* messages : liveWindows())
        messages->forgetEditor(window);
}

void restoreExecutionHighlight(bool restore, bool activate)
{
    EditorHost* host = editorHost();
    std::string file;
    uint32_t position = 0;
    if (!host || host->debugMode() == 0 || !host->executionPoint(file, position))
        return;
    // The view is fetched whatever `restore` says, so a call with false still shows the file but
    // leaves its colours alone.
    cTextEdit* view = activate ? host->activateExecutionEditor(file.c_str()) : host->openEditorView(file.c_str());
    if (view && view->GetHandle() && restore && host->debugMode() == kStoppedMode)
        colourExecution(*view, position);
}

// ---- The window.

// The ring holds the rows of the newest "Max Rows" messages at any width.
cTextMessage::cTextMessage(TWindow* parent)
    : cTextCircular(parent, static_cast<uint32_t>(std::max(gMessageRows, 0)) * kRowsPerMessage, kRowWidth, 0),
      messageCapacity_(std::max(gMessageRows, 1))
{
    // From here on forgetMessageEditor() reaches this window. There is no window handle yet, so
    // reload() wraps at 179 columns until SetupWindow() can measure the real width.
    liveWindows().push_back(this);
    reload();
    // With an empty list showCurrent() returns before it looks for an editor; this call still
    // finds the debug editor.
    currentEditor_ = editorForCurrent();
}

cTextMessage::~cTextMessage()
{
    // Otherwise forgetMessageEditor() would call into a destroyed window.
    auto& windows = liveWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void cTextMessage::SetupWindow()
{
    previousEditor_ = nullptr;
    TWindow::SetupWindow();
    applyDisplayOptions();
}

void cTextMessage::applyDisplayOptions()
{
    const DisplayOptions& options = gDisplayOptions[kMessageDisplay];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
    // Comes after setFont(), because the cell width decides how many columns fit.
    rewrap();
}

// With a margin of 8 and cells 8 wide, a client width of 800 gives 99 columns, 30 gives 2 and is
// raised to 8, and 2000 gives 249 and is cut to 179. Without a handle or a font width the answer
// is 179.
int cTextMessage::wrapColumns()
{
    if (!GetHandle() || cellWidth() <= 0)
        return static_cast<int>(kRowWidth) - 1;
    const TRect client = GetClientRect();
    const int columns = (client.Width() - marginX()) / cellWidth();
    return std::min(std::max(columns, kLeastWrapColumns), static_cast<int>(kRowWidth) - 1);
}

void cTextMessage::rewrap()
{
    // A size message can arrive while fill() runs, for instance when a scroll bar comes or goes.
    // Without the filling_ test fill() would be entered again and clear the rows it is still
    // building.
    if (filling_ || wrapColumns() == wrappedAt_)
        return;
    fill();
}

LRESULT cTextMessage::onSizeMessage(WPARAM wParam, LPARAM lParam)
{
    onSize(wParam, lParam);
    runTextHandler(GetHandle(), [this] { rewrap(); });
    return 0;
}

void cTextMessage::clearEditors()
{
    currentEditor_ = nullptr;
    previousEditor_ = nullptr;
}

// Compares addresses only and does not touch the editor that is going. A pointer left behind would
// be used by the next followToEditor() or rememberEditor().
void cTextMessage::forgetEditor(const cTextDisplay* window)
{
    if (currentEditor_ && static_cast<const cTextDisplay*>(currentEditor_) == window)
        currentEditor_ = nullptr;
    if (previousEditor_ && static_cast<const cTextDisplay*>(previousEditor_) == window)
        previousEditor_ = nullptr;
}

// current_ must not be null here; followToEditor() checks that before it calls.
void cTextMessage::highlightIn(cTextEdit& editor)
{
    colourLine(editor, std::max(current_->line - 1, 0), gHighlightFg, gHighlightBg);
}

// Takes the colours off the editor marked before, once the messages have moved to another one.
// With the same editor nothing is cleared, so a highlight just set there survives.
void cTextMessage::rememberEditor()
{
    if (previousEditor_ == currentEditor_)
        return;
    if (previousEditor_)
        previousEditor_->clearColorRanges(true);
    previousEditor_ = currentEditor_;
}

void cTextMessage::reload()
{
    fill();
    // The head is read only after fill(), whose trim may have freed the old one.
    current_ = gErrorState.head;
    gErrorState.position = 0;
    showCurrent();
}

void cTextMessage::fill()
{
    filling_ = true;
    clear();
    // Emptied before trimMessages(), which may free entries these pointers name.
    rowEntries_.clear();
    setKeepCaretVisible(false);
    trimMessages();
    // Each message in as many rows of the window's width as it needs: the
    // texts carry what to write, and are read whole without scrolling across.
    wrappedAt_ = wrapColumns();
    struct Listed {
        sError* entry;
        std::vector<std::string> rows;
    };
    std::vector<Listed> listed;
    // A message the trim dropped is current no longer.
    bool currentListed = false;
    for (sError* entry = gErrorState.head; entry; entry = entry->next) {
        // Only the address is compared, because current_ may already point to a freed entry.
        currentListed = currentListed || entry == current_;
        if (!entry->text)
            continue;
        std::string row = entry->text;
        // Texts with either word are composed anew with their line number and cut to 1027
        // characters; other texts are listed as they are.
        if (std::strstr(entry->text, "ERROR") || std::strstr(entry->text, "WARNING")) {
            row = formatNumberedText(kKindRowText, static_cast<int>(entry->line), entry->text);
            row.resize(std::min<size_t>(row.size(), kRowBufferSize - 1));
        }
        listed.push_back({entry, wrapRow(row, wrappedAt_, kContinuationIndent)});
    }
    // The window keeps the newest messages only, as many as "Max Rows" and
    // their rows hold: the oldest messages have no row.
    size_t first = listed.size();
    // Goes from the newest message back to the oldest. With room for 10 rows and messages of 4, 5
    // and 3 rows, the last two take 8; the first would make it 12, so the loop breaks before
    // --first and the listing starts at index 1.
    for (int rows = 0; first > 0 && listed.size() - first < static_cast<size_t>(messageCapacity_); --first) {
        rows += static_cast<int>(listed[first - 1].rows.size());
        if (rows > capacity())
            break;
    }
    for (size_t index = first; index < listed.size(); ++index)
        for (const std::string& row : listed[index].rows) {
            appendLine(row.c_str());
            // One entry per appended row, so the index here equals the row number in the window.
            // This holds because the loop above chose no more rows than the ring can keep.
            rowEntries_.push_back(listed[index].entry);
        }
    if (!currentListed)
        current_ = nullptr;
    filling_ = false;
    setKeepCaretVisible(true);
    // Sets the caret where it already is, now that keeping it visible is on again.
    setCursor(getCursor());
    // When the trim took the current message, the one at the stored position is marked instead,
    // but current_ stays null.
    if (gErrorState.head)
        markCurrentRow(current_ ? current_ : entryAt(gErrorState.position));
    // The rows fit the width: each starts at the window's left edge, also
    // where the caret scrolled across while the window was still narrow.
    if (left() != 1)
        hScroll(SB_LEFT, 0);
}

int cTextMessage::rowOf(const sError* entry) const
{
    const auto found = std::find(rowEntries_.begin(), rowEntries_.end(), entry);
    return found == rowEntries_.end() ? -1 : static_cast<int>(found - rowEntries_.begin());
}

void cTextMessage::markCurrentRow(const sError* entry)
{
    clearColorRanges(true);
    const int row = rowOf(entry);
    if (row < 0)
        return;
    // fill() appends a message's rows together, so they are neighbours. For rows A, B, B, B, C and
    // entry B, row is 1 and last becomes 3.
    int last = row;
    while (last + 1 < static_cast<int>(rowEntries_.size()) && rowEntries_[static_cast<size_t>(last) + 1] == entry)
        ++last;
    // Its last row brought into view first, then its first: all of the
    // message is seen where the window is high enough.
    setCursor(textPosition(last, 0));
    setCursor(textPosition(row, 0));
    colourLine(*this, row, gHighlightFg, gHighlightBg, last + 1);
}

void cTextMessage::showCurrent()
{
    if (!current_) {
        restoreExecutionHighlight(true);
        return;
    }
    markCurrentRow(current_);
    restoreExecutionHighlight(restoreExecution_);
    currentEditor_ = editorForCurrent();
    if (currentEditor_)
        putCaretOnMessage(*currentEditor_, *current_);
}

// The order matters: the editor is cleared first, so that breakpoint marks and highlight set
// afterwards stay, and rememberEditor() then clears only a different, earlier editor.
// showCurrent() comes last and sets the caret.
void cTextMessage::followToEditor(bool bringToTop, bool markBreakpoints, bool highlight)
{
    EditorHost* host = editorHost();
    currentEditor_ = editorForCurrent();
    if (currentEditor_) {
        currentEditor_->clearColorRanges(true);
        if (bringToTop && host)
            host->bringEditorToTop(*currentEditor_);
        if (markBreakpoints && host)
            host->markEditorBreakpoints(*currentEditor_);
        if (highlight && current_)
            highlightIn(*currentEditor_);
        rememberEditor();
    }
    showCurrent();
}

void cTextMessage::nextMessage()
{
    // After the last message, or with none current, it starts again at the head.
    if (current_ && current_->next) {
        current_ = current_->next;
        ++gErrorState.position;
    } else {
        current_ = gErrorState.head;
        gErrorState.position = 0;
    }
    followToEditor(true, false, true);
}

void cTextMessage::previousMessage()
{
    // Works from the stored position, as the list has no backward links. With 5 entries, position
    // 0 gives -1 and wraps to 4; an empty list ends with current_ null and position 0.
    int index = static_cast<int>(gErrorState.position) - 1;
    if (index < 0)
        index = gErrorState.count - 1;
    current_ = index >= 0 ? entryAt(index) : nullptr;
    if (!current_) {
        current_ = gErrorState.head;
        index = 0;
    }
    gErrorState.position = static_cast<uint16_t>(index);
    followToEditor(true, false, true);
}

LRESULT cTextMessage::onLButtonDownMessage(WPARAM wParam, LPARAM lParam)
{
    // The base handler runs first because it moves the caret, and the caret's row then tells which
    // message was clicked.
    onLButtonDown(wParam, lParam);
    runTextHandler(GetHandle(), [&] {
        // A click below the last row picks the last message.
        const int last = static_cast<int>(rowEntries_.size()) - 1;
        const int row = std::max(std::min(positionLine(getCursor()), last), 0);
        current_ = last < 0 ? nullptr : rowEntries_[static_cast<size_t>(row)];
        // The row number would not do as position: a message may take several rows, and the oldest
        // may have none.
        gErrorState.position = static_cast<uint16_t>(current_ ? indexOf(current_) : 0);
        followToEditor(false, true, true);
    });
    return 0;
}

LRESULT cTextMessage::onLButtonDblClkMessage(WPARAM wParam, LPARAM lParam)
{
    onLButtonDblClk(wParam, lParam);
    // Windows sends a button-down before the double click, so onLButtonDownMessage() has already
    // picked the message and only its editor has to come to the front.
    runTextHandler(GetHandle(), [&] { followToEditor(true, false, false); });
    return 0;
}

LRESULT cTextMessage::onKillFocusMessage(WPARAM wParam, LPARAM lParam)
{
    onKillFocus(wParam, lParam);
    runTextHandler(GetHandle(), [&] {
        if (!currentEditor_)
            return;
        // Clearing takes off the message highlight, so it comes before the breakpoint marks and
        // the execution colour are set again.
        currentEditor_->clearColorRanges(true);
        if (EditorHost* host = editorHost())
            host->markEditorBreakpoints(*currentEditor_);
        // Where the focus went stays in front: the stop's editor gets its
        // mark back where it lies.
        restoreExecutionHighlight(true, false);
        if (current_ && currentEditor_)
            putCaretOnMessage(*currentEditor_, *current_);
        rememberEditor();
    });
    return 0;
}

LRESULT cTextMessage::onKeyDownMessage(WPARAM wParam, LPARAM)
{
    // Only F1: the caret keys of the text windows do not move through the
    // messages.
    if (wParam == VK_F1)
        runTextHandler(GetHandle(), [this] { showHelp(); });
    return 0;
}

void cTextMessage::cmHelp()
{
    runTextHandler(GetHandle(), [this] { showHelp(); });
}

void cTextMessage::showHelp()
{
    if (!current_)
        return;
    // A string of its own, so the text outlasts the entry if the list changes while the box runs
    // its message loop.
    const std::string text =
        current_->helpText && current_->helpText[0] ? current_->helpText : loadResourceString(kNoDetailText);
    showModalBox(GetHandle(), text.c_str(), nullptr, MB_OK);
}

bool cTextMessage::CanClose()
{
    EditorHost* host = editorHost();
    // The colours are cleared before the execution point and the breakpoints are marked again, or
    // the clearing would remove those marks too.
    if (currentEditor_) {
        currentEditor_->clearColorRanges(true);
        rememberEditor();
    }
    std::string file;
    uint32_t position = 0;
    if (host && host->debugMode() == kStoppedMode && host->executionPoint(file, position)) {
        if (cTextEdit* view = host->openEditorView(file.c_str()))
            colourExecution(*view, position);
        if (currentEditor_)
            host->markEditorBreakpoints(*currentEditor_);
    }
    // The editors may outlive this window or go before it; from here on it holds no pointer to
    // them.
    currentEditor_ = nullptr;
    previousEditor_ = nullptr;
    return true;
}

cTextEdit* cTextMessage::editorForCurrent()
{
    EditorHost* host = editorHost();
    if (!host)
        return nullptr;
    const char* file = current_ && current_->file ? current_->file : "";
    // An entry without a file, or whose file is encrypted or cannot be opened for reading, is not
    // looked up by name and falls through to the debug editor.
    if (file[0] && !isEncryptedFile(file) && isReadable(file)) {
        if (cTextEdit* editor = host->editorOfFile(file))
            return editor;
    }
    return host->debugEditorView();
}

const TResponseTable& cTextMessage::GetResponseTable() const
{
    // Static, because the table keeps a pointer to the entries. cTextCircular's table stands
    // behind it as the base.
    static const TResponseEntry entries[] = {
        OnMessage(WM_SIZE, &cTextMessage::onSizeMessage),
        OnMessage(WM_LBUTTONDBLCLK, &cTextMessage::onLButtonDblClkMessage),
        OnMessage(WM_LBUTTONDOWN, &cTextMessage::onLButtonDownMessage),
        OnMessage(WM_KILLFOCUS, &cTextMessage::onKillFocusMessage),
        OnCommand(kHelpCommand, &cTextMessage::cmHelp),
        OnMessage(WM_KEYDOWN, &cTextMessage::onKeyDownMessage),
    };
    static const TResponseTable table{&cTextCircular::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}
