// The editor window: views and list, characters and keys, display modes,
// saving.
#include "gui/textwin/vrxedit.h"

#include "compcore/base/exceptions.h"
#include "compcore/input/char_class.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textstore/vrxsafe.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/find_dialogs.h"
#include "gui/textwin/message_window.h"
#include "gui/textwin/text_input.h"
#include "platform/services/busy_lines.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

// Turns characters, keys and menu commands into edits of a text buffer, and saves or reloads that
// buffer. Windows on one buffer form a circular ring in which a lone window points to itself;
// whichever leaves last deletes the buffer. Windows opened by file name also stand on the list
// that starts here, where a new window looks for one already showing its file. A change goes
// through textChanged, which moves the caret and selection of the other windows in the ring before
// anything is repainted. Read-only state is set for a whole ring at once, while caret, selection
// and overwrite mode belong to each window.
cTextEdit* gEditorWindows = nullptr;
// The template for the save dialog: initSaveAsDialog fills it once and saveAs works on a copy, so
// one save's settings don't reach the next.
OPENFILENAMEA gFileDialog{};

namespace {

constexpr uint32_t kReplaceCommand = 41;
constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kToggleBreakpointCommand = 67;
constexpr uint32_t kToggleHardBreakpointCommand = 68;
constexpr uint32_t kClearBreakpointsCommand = 75;
constexpr uint32_t kEditorHelpContext = 0x2000000;
constexpr uint32_t kNoBreakpoints = 5164;
constexpr const char* kBreakpointsFull =
    "Cannot add any more breakpoints.  Remove a breakpoint, or increase the number of breakpoints supported in the debugger options";
constexpr const char* kErrorCaption = "error";
constexpr const char* kSourceName = "gui\\vrxedit";
constexpr uint32_t kSaveFailed = 129;
constexpr uint32_t kFilterText = 21;
constexpr uint32_t kSavedOntoOpenFile = 5178;
constexpr uint32_t kSavedOntoDebuggedSource = 5179;
constexpr uint32_t kDebuggedSourceSavedAs = 5184;
// The control character Ctrl+Backspace sends; it is never typed.
constexpr uint8_t kDeleteCharacter = 0x7F;
// Two lines are joined only while together shorter than this.
constexpr size_t kJoinLimit = 513;

// Null means that saveAs uses the system's own dialog.
SaveFileDialogFunction gSaveFileDialog = nullptr;
// gFileDialog keeps pointers into this array and the next, so both must live as long as the
// program.
char gFilter[257];
char gDefaultExtension[8];

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

size_t indentationOf(const std::string& line)
{
    // Counts bytes, so a tab is one, not the cells it spans. A line of blanks only gives its full
    // length, which is what hasText relies on.
    size_t n = 0;
    while (n < line.size() && isBlank(line[n]))
        ++n;
    return n;
}

bool hasText(const std::string& line)
{
    return indentationOf(line) < line.size();
}

// Where a position goes when the text from `from` to `oldEnd` becomes the
// text from `from` to `newEnd`: before the change it stays, inside the
// replaced text it goes to the change's start, after it it moves with the
// text behind the change.
uint32_t followPosition(uint32_t position, uint32_t from, uint32_t oldEnd, uint32_t newEnd)
{
    // The line sits in the high bits, so a plain comparison orders positions by line and then by
    // column.
    if (position < from)
        return position;
    // An insertion has `from` equal to `oldEnd`, so this test never holds for it and a position
    // exactly at the insertion point moves behind the new text.
    if (position < oldEnd)
        return from;
    // On the line where the change ended, the column shifts as well. Deleting 2:3 to 2:5 takes 2:9
    // to column 9 - 5 + 3 = 7. A newline inserted at 2:4 has its new end at 3:0, so 2:6 becomes
    // 3:2.
    if (positionLine(position) == positionLine(oldEnd))
        return textPosition(positionLine(newEnd),
                            positionColumn(position) - positionColumn(oldEnd) + positionColumn(newEnd));
    // Further down only the line number shifts: after that same newline, 5:1 becomes 6:1.
    return textPosition(positionLine(position) + positionLine(newEnd) - positionLine(oldEnd), positionColumn(position));
}

// Takes the executable guard again on every way out of a save.
class GuardRetaken {
public:
    // The lock is released for the lifetime of this object, so it has to be declared before the
    // first write of a save.
    GuardRetaken() { unlockOwnExecutable(gOwnExecutableHandle); }
    ~GuardRetaken()
    {
        // An exception that leaves a destructor ends the program, so a failure to lock again is
        // shown here instead of being passed on.
        try {
            lockOwnExecutable(gOwnExecutableHandle);
        } catch (const xErr& error) {
            error.showAsError();
        }
    }
    // A copy would take the lock a second time when it is destroyed.
    GuardRetaken(const GuardRetaken&) = delete;
    GuardRetaken& operator=(const GuardRetaken&) = delete;
};

} // namespace

SaveFileDialogFunction setSaveFileDialogFunction(SaveFileDialogFunction function)
{
    // The previous function is handed back so that a caller can put it in place again later.
    SaveFileDialogFunction old = gSaveFileDialog;
    gSaveFileDialog = function;
    return old;
}

void initSaveAsDialog()
{
    // One byte less than the array is offered, so its last byte stays zero and the filter list can
    // end in the two NULs the dialog needs.
    loadResourceStringInto(kFilterText, gFilter, sizeof gFilter - 1);
    const size_t length = std::strlen(gFilter);
    // The resource's last character names its own separator, and each occurrence becomes a NUL.
    // "Text|*.txt|" turns into "Text", NUL, "*.txt", NUL, and the string's own NUL then closes the
    // list.
    if (length > 0) {
        const char separator = gFilter[length - 1];
        for (size_t i = 0; i < length; ++i)
            if (gFilter[i] == separator)
                gFilter[i] = '\0';
    }
    // The default extension: after the first '.' of the first pattern.
    gDefaultExtension[0] = '\0';
    // The description now ends at the first NUL, so the first pattern starts one byte behind it.
    // With "*.txt" the extension becomes "txt"; at most 7 characters fit.
    const char* pattern = gFilter + std::strlen(gFilter) + 1;
    if (const char* dot = std::strchr(pattern, '.'))
        lstrcpynA(gDefaultExtension, dot + 1, sizeof gDefaultExtension);
    gFileDialog = {};
    gFileDialog.lStructSize = sizeof(OPENFILENAMEA);
    gFileDialog.lpstrFilter = gFilter;
    gFileDialog.nFilterIndex = 3;
    gFileDialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    // Only the pointer is stored, so the directory that saveAs writes into this array later is the
    // one the next dialog starts in.
    gFileDialog.lpstrInitialDir = gStartLocation;
    gFileDialog.lpstrDefExt = gDefaultExtension;
}

// ---- Construction and the rings.

cTextEdit::cTextEdit(TWindow* parent, const char* name)
    : cTextViewer(parent, nullptr, kEditorDisplay), ringNext_(this), ringPrev_(this)
{
    readOnly_ = 0;
    SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    // A window without a name looks for nothing and gets an untitled buffer of its own.
    cBufFile* open = name ? cBufFile::findOpenBuffer(name) : nullptr;
    cTextEdit* shown = nullptr;
    for (cTextEdit* e = gEditorWindows; e && open; e = e->listNext_)
        if (e->file_ == open) {
            shown = e;
            break;
        }
    // A second window on an open file shares the buffer instead of reading the file again, so an
    // edit in one is an edit in both.
    if (shown) {
        file_ = open;
        setBuffer(open);
        joinRing(shown);
        takeRingState(*shown);
    } else {
        file_ = new cBufFile(name, name == nullptr);
        setBuffer(file_);
        setCaretShape(true, false);
    }
    // New windows go to the front of the list, so the head must change last, after the old head
    // has been linked back to this window.
    listNext_ = gEditorWindows;
    if (gEditorWindows)
        gEditorWindows->listPrev_ = this;
    gEditorWindows = this;
    // The destructor unlinks only windows that carry this flag; the other constructor doesn't
    // enter its window.
    onList_ = true;
}

cTextEdit::cTextEdit(TWindow* parent, cBufLine* lines, DisplayKind kind)
    : cTextViewer(parent, lines, kind), ringNext_(this), ringPrev_(this)
{
    readOnly_ = 0;
    SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    // Lines that a listed window already shows bring that window's file and ring along. Otherwise
    // the window stays alone in its ring, and its destructor deletes the lines it was given.
    for (cTextEdit* e = gEditorWindows; e; e = e->listNext_)
        if (e->buffer_ == lines) {
            file_ = e->file_;
            joinRing(e);
            takeRingState(*e);
            break;
        }
}

cTextEdit::~cTextEdit()
{
    // Alone in the ring means no other window shows the buffer, so it goes with this one. While
    // others remain, the window only unlinks itself and the buffer lives on.
    if (ringNext_ == this) {
        delete buffer_;   // a file buffer writes its watch lists as it goes
    } else {
        leaveRing();
    }
    // The base class's destructor still runs after this one and must not find a pointer to a
    // buffer that may be gone.
    buffer_ = nullptr;
    // A window without a predecessor is the head, so the list's start moves on to the next one.
    if (onList_) {
        if (listPrev_)
            listPrev_->listNext_ = listNext_;
        else
            gEditorWindows = listNext_;
        if (listNext_)
            listNext_->listPrev_ = listPrev_;
    }
}

void cTextEdit::joinRing(cTextEdit* other)
{
    // Before the other window.
    ringNext_ = other;
    // This window must be alone in its ring beforehand, or its old neighbours would go on pointing
    // to it. When C joins A in the ring A, B, the order becomes A, B, C and back to A.
    ringPrev_ = other->ringPrev_;
    // The old predecessor is reached through the other window's back pointer, so this line has to
    // come before that pointer is overwritten.
    other->ringPrev_->ringNext_ = this;
    other->ringPrev_ = this;
}

void cTextEdit::takeRingState(const cTextEdit& other)
{
    // A new window of a read-only text (the debugged file while debugging)
    // is read-only as well: a key typed there would change the text under
    // the program being debugged.
    readOnly_ = other.readOnly_;
    setCaretShape(true, readOnly_ != 0);
}

void cTextEdit::leaveRing()
{
    // The neighbours are joined first, while this window's own pointers still name them. Pointing
    // to itself afterwards keeps the loops around the ring working for a lone window. The buffer
    // pointer isn't touched: the caller has to replace or clear it.
    ringPrev_->ringNext_ = ringNext_;
    ringNext_->ringPrev_ = ringPrev_;
    ringNext_ = ringPrev_ = this;
}

void cTextEdit::SetupWindow()
{
    cTextViewer::SetupWindow();
    applyDisplayOptions();
}

// ---- Display modes.

void cTextEdit::applyDisplayOptions()
{
    // Edit modes 1 and 2 lay their own settings over the normal editor's, item by item: a colour
    // marked as default or a font without a face name falls back. In other modes, a window of
    // another display kind takes that kind's settings whole.
    const DisplayOptions& normal = gDisplayOptions[kEditorDisplay];
    DisplayOptions options = normal;
    if (editMode_ == 1 || editMode_ == 2) {
        const DisplayOptions& own = gDisplayOptions[editMode_ == 1 ? kErrorEditorDisplay : kDebugEditorDisplay];
        auto pick = [](const ColorSetting& mine, const ColorSetting& fallback) { return mine.useDefault ? fallback : mine; };
        options.foreground = pick(own.foreground, normal.foreground);
        options.background = pick(own.background, normal.background);
        options.selectionFg = pick(own.selectionFg, normal.selectionFg);
        options.selectionBg = pick(own.selectionBg, normal.selectionBg);
        if (own.font.lfFaceName[0])
            options.font = own.font;
    } else if (kind_ != kEditorDisplay) {
        options = gDisplayOptions[kind_];
    }
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
}

void cTextEdit::setWritable(bool writable)
{
    // The flag has to agree in the whole ring, since a single writable view would be enough to
    // change the shared text. A view that becomes writable gets the caret shape of its own
    // overwrite mode back; a read-only one shows the insert shape in either mode.
    cTextEdit* view = this;
    do {
        view->readOnly_ = writable ? 0 : 1;
        view->setCaretShape(writable ? view->overwrite_ == 0 : true, !writable);
        view = view->ringNext_;
    } while (view != this);
}

void cTextEdit::refuseEdit()
{
    layerBeep(MB_ICONASTERISK);
    if (EditorHost* host = editorHost())
        host->tellEditorReadOnly();
}

bool cTextEdit::refuseWhenReadOnly()
{
    // A true result means that the edit was refused and the user told, so the caller only has to
    // return.
    if (!readOnly_)
        return false;
    refuseEdit();
    return true;
}

void cTextEdit::setEditMode(int mode)
{
    // Modes 0 and 1 make the whole ring writable and mode 2 makes it read-only, but the mode
    // itself, and the colours it selects, change in this window alone. Any other value leaves mode
    // and state as they are.
    if (mode == 0 || mode == 1) {
        editMode_ = mode;
        if (readOnly_)
            setWritable(true);
    } else if (mode == 2) {
        editMode_ = 2;
        if (!readOnly_)
            setWritable(false);
    }
    // Before the window exists there is nothing to recolour; SetupWindow applies the options once
    // it does.
    if (GetHandle())
        applyDisplayOptions();
}

// ---- The response table.

const TResponseTable& cTextEdit::GetResponseTable() const
{
    // The table keeps a pointer to these entries, so they must be static like the table itself.
    static const TResponseEntry entries[] = {
        OnMessage(WM_CHAR, &cTextEdit::onChar),
        OnMessage(WM_KEYDOWN, &cTextEdit::onEditKeyDown),
        OnMessage(WM_SYSCOLORCHANGE, &cTextEdit::onSysColorChange),
        OnCommand(kReplaceCommand, &cTextEdit::cmReplace),
        OnCommand(kHelpCommand, &cTextEdit::cmHelp),
        OnCommand(kToggleBreakpointCommand, &cTextEdit::cmToggleBreakpoint),
        OnEnable(kToggleBreakpointCommand, &cTextEdit::ceDebugging),
        OnCommand(kToggleHardBreakpointCommand, &cTextEdit::cmToggleHardBreakpoint),
        OnEnable(kToggleHardBreakpointCommand, &cTextEdit::ceDebugging),
        OnCommand(kClearBreakpointsCommand, &cTextEdit::cmClearBreakpoints),
        OnEnable(kClearBreakpointsCommand, &cTextEdit::ceBreakpointsSet),
    };
    static const TResponseTable table{&cTextViewer::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

LRESULT cTextEdit::onSysColorChange(WPARAM, LPARAM)
{
    runTextHandler(GetHandle(), [this] { applyDisplayOptions(); });
    return 0;
}

void cTextEdit::cmReplace()
{
    if (refuseWhenReadOnly())
        return;
    runTextHandler(GetHandle(), [this] { replaceCommand(*this); });
}

// ---- Characters.

void cTextEdit::startEdit(EditKind kind)
{
    // Edits of one kind in a row share an undo group: typing "abc" and then pressing Backspace
    // twice makes two groups, not five. onCursorMoved forgets the kind when the caret changes
    // line, which ends the run as well.
    if (lastEditKind_ != kind)
        beginUndoGroup(caret_);
    lastEditKind_ = kind;
}

LRESULT cTextEdit::onChar(WPARAM wParam, LPARAM lParam)
{
    const auto c = static_cast<uint8_t>(wParam);
    // Escape goes to the default processing even in a read-only window; other characters are
    // refused there.
    if (readOnly_) {
        if (c == VK_ESCAPE)
            return DefaultProcessing(WM_CHAR, wParam, lParam);
        refuseEdit();
        return 0;
    }
    if (c == VK_ESCAPE)
        return DefaultProcessing(WM_CHAR, wParam, lParam);
    runTextHandler(GetHandle(), [&] { typeCharacter(c); });
    return 0;
}

void cTextEdit::typeCharacter(uint8_t c)
{
    // The two bytes of a double-byte character arrive as separate messages. The second one is
    // tested for here, before anything else, because its value can equal that of an ordinary
    // character.
    if (pendingLeadByte_) {
        const char pair[3] = {static_cast<char>(pendingLeadByte_), static_cast<char>(c), 0};
        // Cleared before the edit, so that an error thrown by the edit doesn't make the next key
        // the second half of a pair.
        pendingLeadByte_ = 0;
        startEdit(kInserting);
        if (overwrite_)
            overwriteCharAtCaret(pair, 2);
        else
            insertCharAtCaret(pair);
        return;
    }
    // Nothing is inserted and no undo group starts until the second byte has come.
    if (isLeadByte(static_cast<char>(c))) {
        pendingLeadByte_ = c;
        return;
    }
    if (c == '\b') {
        backspace();
    } else if (c == '\r') {
        // The Enter key sends a carriage return, while the text is given "\n".
        enter();
    } else if (c == '\t' || (c >= ' ' && c != kDeleteCharacter)) {
        // Since the value is unsigned, characters from 0x80 up pass the test too. Control
        // characters not handled above are dropped.
        const char one[2] = {static_cast<char>(c), 0};
        startEdit(kInserting);
        if (overwrite_)
            overwriteCharAtCaret(one, 1);
        else
            insertCharAtCaret(one);
    }
}

void cTextEdit::backspace()
{
    const uint32_t before = prevCharPos(caret_);
    if (before == caret_)
        return;   // the start of the text
    // From here on the key counts as a deletion for the undo groups, even if it only moves the
    // caret.
    startEdit(kDeleting);
    const int line = positionLine(caret_);
    const bool atLineStart = positionColumn(caret_) == 0;
    // At the start of a line the key would join it to the one above. Lengths of 300 and 212 make
    // 512 and are joined; 300 and 213 reach the limit of 513, so only the caret moves.
    const bool joinFits = line > 0 && static_cast<size_t>(lineLength(line - 1) + lineLength(line)) < kJoinLimit;
    // In overwrite mode Backspace steps back and leaves the text alone.
    if (!overwrite_ && (!atLineStart || joinFits))
        deleteRange(before, caret_);
    else
        setCursor(before);
}

void cTextEdit::enter()
{
    startEdit(kInserting);
    const int line = positionLine(caret_);
    const bool lastLine = line == lineCount() - 1;
    // In overwrite mode Enter only goes to the start of the next line. On the last line there is
    // none, so the code below makes one.
    if (overwrite_ && !lastLine) {
        setCursor(textPosition(line + 1, 0));
        return;
    }
    // Going to the end first means the newline adds a line instead of splitting this one.
    if (overwrite_)
        setCursor(textPosition(line, lineLength(line)));
    if (gAutoIndent) {
        std::string text;
        // The bytes are copied because the pointer may be used only until the line is unlocked.
        if (const char* bytes = lockLine(line))
            text = bytes;
        unlockLine(line);
        const size_t indent = indentationOf(text);
        // With the caret in or right behind the indentation, the newline goes in at column 0, so
        // the text moves down with its indentation whole. For four blanks and "foo" with the caret
        // at column 2, a split at the caret would leave two blanks on each line.
        if (hasText(text) && static_cast<size_t>(positionColumn(caret_)) <= indent) {
            replaceRange(textPosition(line, 0), textPosition(line, 0), "\n");
        } else {
            std::string copied;
            // The nearest line with text, starting with the caret's own, supplies the indentation;
            // blank lines in between are passed over. It is read before the newline goes in, while
            // the line is still whole. If no line has text, nothing is copied.
            for (int above = line; above >= 0; --above) {
                std::string candidate;
                if (const char* bytes = lockLine(above))
                    candidate = bytes;
                unlockLine(above);
                if (hasText(candidate)) {
                    copied = candidate.substr(0, indentationOf(candidate));
                    break;
                }
            }
            insertCharAtCaret("\n");
            if (!copied.empty())
                insertAtCaret(copied.c_str());
        }
    } else {
        insertCharAtCaret("\n");
    }
    // This also clears the indentation that auto-indent put on a line left blank: a second Enter
    // after "    " leaves an empty line behind.
    if (gRemoveTrailingWhitespace) {
        const int previous = positionLine(caret_) - 1;
        if (previous >= 0) {
            std::string text;
            if (const char* bytes = lockLine(previous))
                text = bytes;
            unlockLine(previous);
            size_t end = text.size();
            while (end > 0 && isBlank(text[end - 1]))
                --end;
            if (end < text.size()) {
                // The deletion lies on the line above and removes no line, so the saved caret
                // position is still right afterwards.
                const uint32_t caret = caret_;
                deleteRange(textPosition(previous, static_cast<int>(end)), textPosition(previous, static_cast<int>(text.size())));
                setCursor(caret);
            }
        }
    }
}

// ---- Keys.

LRESULT cTextEdit::onEditKeyDown(WPARAM wParam, LPARAM lParam)
{
    // With Alt, Ctrl or Shift held, Insert and Delete go to the viewer's key handling like other
    // keys.
    const bool plain = !isKeyDown(VK_MENU) && !isKeyDown(VK_CONTROL) && !isKeyDown(VK_SHIFT);
    if (plain && (wParam == VK_INSERT || wParam == VK_DELETE)) {
        if (readOnly_) {
            refuseEdit();
            return 0;
        }
        runTextHandler(GetHandle(), [&] {
            if (wParam == VK_DELETE) {
                deleteKey();
                return;
            }
            // The mode belongs to this window alone; other views of the same text keep theirs.
            overwrite_ = !overwrite_;
            setCaretShape(overwrite_ == 0, false);
            // The main window gets 1 for insert mode and 0 for overwrite.
            if (HWND main = bufferNoticeWindow())
                ::SendMessageA(main, WM_INSERTMODE, overwrite_ ? 0 : 1, 0);
        });
        return 0;
    }
    return onKeyDown(wParam, lParam);
}

void cTextEdit::deleteKey()
{
    if (hasSelection()) {
        // A group is begun on both sides, so removing a selection is undone apart from the typing
        // before and after it.
        beginUndoGroup(caret_);
        replaceSelection("");
        beginUndoGroup(caret_);
        return;
    }
    const uint32_t after = nextCharPos(caret_);
    if (after == caret_)
        return;   // the end of the text: nothing to delete, nothing to log
    startEdit(kDeleting);
    // A next position at column 0 is the start of the following line, so the character to delete
    // is the line end and the two lines would be joined. Any other column means a character within
    // this line.
    if (positionColumn(after) != 0) {
        deleteRange(caret_, after);
        return;
    }
    const int line = positionLine(caret_);
    // The same limit as in backspace: lines too long to join stay apart and the caret just steps
    // over the line end.
    if (static_cast<size_t>(lineLength(line) + lineLength(line + 1)) < kJoinLimit)
        deleteRange(caret_, after);
    else
        setCursor(after);
}

// ---- Overrides.

void cTextEdit::onCursorMoved()
{
    const int line = positionLine(caret_);
    // Moving within a line keeps the current run of edits; another line makes the next edit start
    // a new undo group.
    if (line != lastCaretLine_) {
        lastEditKind_ = kNoEdit;
        lastCaretLine_ = line;
    }
}

void cTextEdit::cut()
{
    if (readOnly_) {
        refuseEdit();
        return;
    }
    if (!hasSelection())
        return;
    beginUndoGroup(caret_);
    // Copied before the removal, so an error thrown by the copy leaves the text in place.
    copyRange(std::min(anchor_, selEnd_), std::max(anchor_, selEnd_));
    replaceSelection("");
    beginUndoGroup(caret_);
}

void cTextEdit::paste()
{
    if (readOnly_) {
        refuseEdit();
        return;
    }
    // Begun before and after, so the pasted text is undone apart from the typing around it.
    beginUndoGroup(caret_);
    const uint32_t end = pasteAt(caret_);
    setCursor(end);
    beginUndoGroup(caret_);
}

void cTextEdit::followChange(int32_t from, int32_t oldEnd, int32_t newEnd)
{
    // A negative position means that the extent of the change isn't known. The old selection can't
    // be carried along then, so it collapses onto the caret.
    if (from < 0 || oldEnd < 0 || newEnd < 0) {
        anchor_ = selEnd_ = caret_;
    } else {
        const auto move = [&](uint32_t position) {
            return followPosition(position, static_cast<uint32_t>(from), static_cast<uint32_t>(oldEnd),
                                  static_cast<uint32_t>(newEnd));
        };
        caret_ = move(caret_);
        anchor_ = move(anchor_);
        selEnd_ = move(selEnd_);
    }
    // A selection that no longer lies inside the text is dropped.
    const int count = lineCount();
    // A column equal to the line's length is allowed: it is the place behind the last character.
    const auto inside = [&](uint32_t position) {
        const int line = positionLine(position);
        return line < count && positionColumn(position) <= lineLength(line);
    };
    if (!inside(anchor_) || !inside(selEnd_))
        anchor_ = selEnd_ = caret_;
    // The caret is kept on the text; a window without the focus does not
    // scroll for another window's typing.
    const bool focused = hasFocus();
    // The setting is switched off only for the setCursor call and then put back as it was.
    const uint8_t keep = keepCaretVisible_;
    if (!focused)
        keepCaretVisible_ = 0;
    setCursor(caret_);
    keepCaretVisible_ = keep;
    // An empty selection has to sit on the caret, which setCursor may just have moved.
    if (!hasSelection())
        anchor_ = selEnd_ = caret_;
}

void cTextEdit::textChanged(int32_t from, int32_t oldEnd, int32_t newEnd, int32_t repaintEnd)
{
    // Each other view moves its positions first, so its repaint already works with the new caret
    // and selection. This window's own positions are left to the code that made the edit.
    for (cTextEdit* view = ringNext_; view != this; view = view->ringNext_) {
        view->followChange(from, oldEnd, newEnd);
        // The class name is needed: a virtual call would enter this override for the other view,
        // which would go round the ring again without end.
        view->cTextViewer::textChanged(from, oldEnd, newEnd, repaintEnd);
    }
    cTextViewer::textChanged(from, oldEnd, newEnd, repaintEnd);
    // Done once per change and not per view, as the message lines belong to the file.
    shiftMessageLines(fileName(), from, oldEnd, newEnd);
}

// ---- The file.

const char* cTextEdit::fileName() const
{
    // A window on plain lines has no file, so the file methods here each have an answer for that
    // case.
    return file_ ? file_->fileName() : "";
}

bool cTextEdit::isUntitled() const
{
    return file_ ? file_->isUntitled() : true;
}

bool cTextEdit::isModified() const
{
    return buffer_ && buffer_->isModified();
}

SourceWatchLists& cTextEdit::watchLists()
{
    // Gives callers a valid reference even for a window without a file; such windows share this
    // one object.
    static SourceWatchLists none;
    return file_ ? file_->sourceWatchLists() : none;
}

int cTextEdit::writeTo(std::ostream& out)
{
    return file_ ? file_->writeLinesTo(out) : 0;
}

bool cTextEdit::save()
{
    if (!file_)
        return false;
    if (file_->isUntitled())
        return saveAs();
    // Taken only after the untitled case has left, since saveAs has a guard of its own.
    GuardRetaken guard;
    char target[MAX_PATH];
    // A copy, so the host is told the same name whatever the save does to the buffer's own.
    lstrcpynA(target, file_->fileName(), sizeof target);
    EditorHost* host = editorHost();
    // Asked before the write, because the save replaces the file this question is about.
    const bool asCompiled = host && !host->differsFromCompiled(target);
    if (file_->saveTo(target, true)) {
        if (host)
            host->sourceSaved(target, asCompiled);
        return true;
    }
    // The general message appears only if the save hasn't already shown its own.
    if (!file_->saveFailureShown()) {
        const std::string text = formatNumberedText(kSaveFailed, file_->fileName());
        showModalBox(GetHandle(), text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    }
    return false;
}

bool cTextEdit::reloadFromDisk()
{
    if (!file_ || file_->isUntitled())
        return false;
    const auto endOfText = [this] {
        const int last = lineCount() - 1;
        return static_cast<int32_t>(textPosition(last, lineLength(last)));
    };
    // Measured before the reload, which replaces the text that this end belongs to.
    const int32_t oldEnd = endOfText();
    const bool whole = file_->reload();
    cTextEdit* view = this;
    do {
        // The colour ranges refer to positions in the old text, so they are dropped in every view.
        view->clearColorRanges(false);
        view = view->ringNext_;
    } while (view != this);
    // Reported as one replacement from the start to the end of the text, and done whatever the
    // reload returned, so the views match the buffer in either case.
    textChanged(0, oldEnd, endOfText(), -1);
    return whole;
}

bool cTextEdit::saveAs()
{
    if (!file_)
        return false;
    GuardRetaken guard;
    // An untitled text starts the dialog with an empty name instead of its placeholder.
    char name[MAX_PATH] = "";
    if (!file_->isUntitled())
        lstrcpynA(name, file_->fileName(), sizeof name);
    OPENFILENAMEA record = gFileDialog;
    record.lStructSize = sizeof(OPENFILENAMEA);
    record.hwndOwner = GetHandle();
    record.lpstrFile = name;
    record.nMaxFile = sizeof name;
    // The template's default extension is left out here, so the dialog adds none to a name typed
    // without one.
    record.lpstrDefExt = nullptr;
    record.Flags |= OFN_NOREADONLYRETURN;
    const BOOL chosen = gSaveFileDialog ? gSaveFileDialog(&record) : GetSaveFileNameA(&record);
    if (!chosen)
        return false;
    // The dialog changes the current directory to the chosen one; keeping it here makes the next
    // dialog open there.
    GetCurrentDirectoryA(sizeof gStartLocation, gStartLocation);
    // Checked before the ring or the buffer is touched, so a refusal leaves everything as it was.
    if (refuseSaveOnto(name))
        return false;
    if (ringNext_ != this) {
        // This window goes its own way with a copy of the shared buffer. The
        // copy is made first: when it fails, the window stays a view of the
        // shared buffer and the save ends with the error's box.
        std::unique_ptr<cBufFile> copy;
        try {
            copy = std::make_unique<cBufFile>(*file_);
        } catch (const xErr& error) {
            error.showAsError(GetHandle());
            return false;
        }
        // Leaving comes first, so that setBuffer and the later textChanged concern this window
        // alone. From here the window owns the copy, and its destructor deletes it.
        leaveRing();
        file_ = copy.release();
        setBuffer(file_);
    }
    // Only a save onto the text's own file gets past the refusals while
    // debugging; it writes the text the compile read when it was that.
    EditorHost* host = editorHost();
    // Both the name and the comparison are taken before saveTo, while they still describe the file
    // as it was.
    const bool asCompiled = host && !file_->isUntitled() && !host->differsFromCompiled(file_->fileName());
    bool saved = file_->saveTo(name, true);
    if (saved && host)
        host->sourceSaved(name, asCompiled);
    if (!saved && !file_->saveFailureShown()) {
        const std::string text = formatNumberedText(kSaveFailed, file_->fileName());
        showModalBox(GetHandle(), text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    }
    // An empty change at 0 moves no position, so this only has the window repainted, whether or
    // not the save worked.
    textChanged(0, 0, 0, -1);
    return saved;
}

bool cTextEdit::refuseSaveOnto(const char* name)
{
    // Another text open under that name would be lost to the user's view,
    // or take this one's: each window shows the file it names.
    const cBufFile* other = cBufFile::findOpenBuffer(name);
    EditorHost* host = editorHost();
    // Zero lets the save go on. When `other` is this window's own file, none of the three cases
    // holds, so a text can be saved onto itself even while it is being debugged.
    uint32_t reason = 0;
    const char* named = name;
    if (other && other != file_) {
        reason = kSavedOntoOpenFile;
    } else if (!other && host && host->isDebuggedSource(name)) {
        reason = kSavedOntoDebuggedSource;
    } else if (!other && !file_->isUntitled() && host && host->isDebuggedSource(file_->fileName())) {
        // Under another file's name the window would leave the debugger with
        // its text, and the next stop in the source would open it again.
        reason = kDebuggedSourceSavedAs;
        // The message has to name the file being debugged, not the new name that was chosen.
        named = file_->fileName();
    }
    if (reason == 0)
        return false;
    const std::string text = formatNumberedText(reason, named);
    showModalBox(GetHandle(), text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    return true;
}

// ---- Help and the debugger's commands.

void cTextEdit::cmHelp()
{
    if (EditorHost* host = editorHost())
        host->showHelp(GetHandle(), kEditorHelpContext);
}

void cTextEdit::ceDebugging(TCommandEnabler& enabler)
{
    EditorHost* host = editorHost();
    enabler.Enable(host && host->debugMode() != 0);
}

void cTextEdit::ceBreakpointsSet(TCommandEnabler& enabler)
{
    EditorHost* host = editorHost();
    enabler.Enable(host && host->debugMode() != 0 && host->targetBreakpointCount() > 0);
}

void cTextEdit::cmClearBreakpoints()
{
    if (EditorHost* host = editorHost())
        runTextHandler(GetHandle(), [host] { host->unmarkAllBreakpoints(); });
}

void cTextEdit::cmToggleBreakpoint()
{
    EditorHost* host = editorHost();
    // The host is checked here because toggleBreakpoint uses it without a test of its own;
    // cmToggleHardBreakpoint does the same for its action.
    if (!host || !host->targetCanBreak()) {
        showModalBox(GetHandle(), loadResourceString(kNoBreakpoints), kErrorCaption, MB_OK);
        return;
    }
    // The number appears only in the internal error shown when the handling of a first error fails
    // too.
    runBreakpointCommand(&cTextEdit::toggleBreakpoint, 1199);
}

void cTextEdit::cmToggleHardBreakpoint()
{
    if (!editorHost())
        return;
    runBreakpointCommand(&cTextEdit::toggleHardBreakpoint, 1227);
}

void cTextEdit::toggleBreakpoint()
{
    EditorHost* host = editorHost();
    host->stopPolling();
    if (host->toggleSoftBreakpoint(*this))
        host->startPolling();
    else
        showModalBox(GetHandle(), kBreakpointsFull, kErrorCaption, MB_OK);
}

void cTextEdit::toggleHardBreakpoint()
{
    EditorHost* host = editorHost();
    host->toggleHardBreakpoint(*this);
    host->startPolling();
}

void cTextEdit::runBreakpointCommand(void (cTextEdit::*action)(), int32_t reportLine)
{
    // A command still running (inside a nested wait) is not entered again.
    if (inBreakpointCommand_)
        return;
    // The flag is cleared by the destructor, so the command can run again even after an exception
    // that isn't caught here.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(inBreakpointCommand_);
    try {
        (this->*action)();
    } catch (const xErr& error) {
        // The clean-up calls can throw as well. Without this inner block such an exception would
        // leave the handler and reach the caller of the command.
        try {
            EditorHost* host = editorHost();
            host->invalidateBios();
            // The busy box goes before the error's own box comes up.
            closeBusyBox();
            error.showAsError(GetHandle());
            // An error in a breakpoint command ends debugging, but only after the user has seen
            // the message.
            if (host->debugMode() != 0)
                host->setDebugMode(0);
        } catch (...) {
            xInternal(kSourceName, reportLine).showAsError(GetHandle());
        }
    }
}
