// The watch window and the watch dialog.
#include "gui/debugwin/watch_window.h"

#include "compcore/base/exceptions.h"
#include "compcore/link/tc_requests.h"
#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/disassembly_window.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textstore/source_watches.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/redraw_hold.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Keeps the watch list, the target's watch table and the lines of the watch window in step. The
// window's constructor empties the target's table and compiles the kept watches anew; the dialog
// then edits the lists, and watchDialog asks the target to run them. refresh writes a header and
// one line per watch, storing each line's texts so that layOutWatchLines can write them again in
// other columns. Watches are matched with the target by position, so deletion works from the end
// of the list. gWatchEvaluateOnce carries a request from watchDialog to the next refresh, which
// shows the last watch and then deletes it.
bool gWatchEvaluateOnce = false;

namespace {

constexpr int kExpressionField = 101;
constexpr int kWatchListBox = 102;
constexpr int kAddButton = 103;
constexpr int kDeleteButton = 104;
constexpr int kHelpCommand = 123;
constexpr int kDialogClosedOk = 2;
constexpr int kDialogClosedWithText = 3;
constexpr int kExpressionLimit = 255;
constexpr int kSendWatchDataBit = 1;
constexpr uint32_t kWatchGoneText = 5182;
constexpr const char* kFullText = "Cannot add any more watches.  Remove a watch, or increase the number of watches "
                                  "supported in the debugger options";
constexpr const char* kFullCaption = "error";

// Null while there is no editor host, so callers test the result before they use a list.
SourceWatchLists* debugWatchLists()
{
    EditorHost* host = editorHost();
    return host ? host->debugWatchLists() : nullptr;
}

// The language library, which holds the dialog template.
TModule* languageModule()
{
    static std::unique_ptr<TModule> module;
    // Built on first use and again whenever the resource module handle has changed; a pointer
    // returned earlier is invalid after such a rebuild.
    if (!module || module->GetHandle() != gResourceModuleHandle)
        module = std::make_unique<TModule>(gResourceModuleHandle);
    return module.get();
}

void showHelp(HWND window, std::uint32_t context)
{
    if (EditorHost* host = editorHost())
        host->showHelp(window, context);
}

// Removes the last watch from the list and the target and gives its code
// room back.
void deleteLastWatch(cWatchList& watches)
{
    const int last = watches.count() - 1;
    if (last < 0)
        return;
    // Read before anything is removed: both the target's record and the list entry that give the
    // address belong to the watch about to go.
    const ADDR24 room = watchCodeLocation(watches, last);
    watches.remove(last);
    tcDeleteWatch(static_cast<std::uint16_t>(last));
    setWatchCodePosition(room);
}

// The watch whose line is being appended, for the life of this object.
class AppendingWatch {
public:
    // Holds a reference to the slot and stores the address of the watch, so both must outlive this
    // object. The destructor empties the slot even when appending throws.
    AppendingWatch(const WatchTexts*& slot, const WatchTexts& watch) : slot_(slot) { slot_ = &watch; }
    ~AppendingWatch() { slot_ = nullptr; }
    AppendingWatch(const AppendingWatch&) = delete;
    AppendingWatch& operator=(const AppendingWatch&) = delete;

private:
    const WatchTexts*& slot_;
};

} // namespace

ADDR24 watchCodeLocation(const cWatchList& watches, int index)
{
    const std::uint32_t location = tcGetWatchLocation(static_cast<std::uint16_t>(index));
    // Bits 16 to 23 are the high byte and the low 16 bits the address within it: 0x00FF1234 gives
    // 0xFF and 0x1234.
    const ADDR24 reported = makeAddr24(static_cast<std::uint8_t>(location >> 16),
                                       static_cast<std::uint16_t>(location & 0xFFFF));
    if (inWatchCodeArea(reported))
        return reported;
    // The target's record lies outside the watch code area, so the list's own note is used; with
    // no watch at this index the current position is returned, and setting it again moves nothing.
    const cWatchList::cWatch* watch = watches.watchAt(index);
    return watch ? watch->positionBefore() : watchCodePosition();
}

// ---- The window

cTextWatch::cTextWatch(TWindow* parent)
    : cTextCircular(parent, kWatchWindowRows, std::max<uint32_t>(kWatchLineWidth, executionHeaderRowWidth()), 1)
{
    // Without a connected target that can watch, the lists stay as they are and no results are
    // asked for.
    if (!targetCanWatch() || !tcIsConnected())
        return;
    tcDeleteAllWatches();
    resetWatchCodeArea();
    if (SourceWatchLists* lists = debugWatchLists()) {
        // Cuts from the end, so the earliest watches stay. The lower bound of 0 ends the loop on
        // an empty list even if the reported maximum is negative.
        while (lists->watches.count() > std::max(maxTargetWatches(), 0))
            lists->watches.remove(lists->watches.count() - 1);
        lists->watches.setCompileForTarget(true);
        lists->watches.markUncompiled();
        // A kept watch the program no longer has is not dropped unsaid.
        for (const std::string& gone : lists->watches.compileAll())
            appendLine(formatNumberedText(kWatchGoneText, gone.c_str()).c_str());
        // History entries are only offered as texts in the dialog, so they are not compiled for
        // the target and take no place in its table.
        lists->history.setCompileForTarget(false);
        lists->history.compileAll();
    }
    tcSetSendFlag(kSendWatchDataBit, true);
}

const TResponseTable& cTextWatch::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kHelpCommand, &cTextWatch::cmHelp),
        OnMessage(WM_SIZE, &cTextWatch::onWatchSize),
    };
    // Chained to the base table, so messages not listed here can still find the base class's
    // handlers. Both tables are static because a reference is returned.
    static const TResponseTable table{&cTextDisplay::GetResponseTable(), entries,
                                      sizeof entries / sizeof entries[0]};
    return table;
}

void cTextWatch::applyDisplayOptions()
{
    const DisplayOptions& options = gDisplayOptions[kWatchDisplay];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
    // Another font shows another number of columns.
    layOutWatchLines();
}

void cTextWatch::clear()
{
    if (SourceWatchLists* lists = debugWatchLists()) {
        lists->watches.clear();
        lists->history.clear();
    }
    // The target's table follows the list: a watch added later must be
    // the target's first again, as results are matched by position.
    if (targetCanWatch() && tcIsConnected()) {
        tcDeleteAllWatches();
        resetWatchCodeArea();
    }
    // The stored texts and the block go together with the lines they describe; texts left behind
    // would be laid out over later lines.
    cTextCircular::clear();
    lineTexts_.clear();
    block_.forget();
}

void cTextWatch::keepLineTextsInStep()
{
    // The ring's line count only changes by appending (followed here) and by
    // dropping a stop's block from its end (which resizing follows).
    lineTexts_.resize(static_cast<std::size_t>(std::max(lineCount() - 1, 0)));
}

void cTextWatch::appendLine(const char* text)
{
    keepLineTextsInStep();
    // Must be tested before the append, which in a full ring drops the oldest line without
    // changing the count. With a capacity of 100, a lineCount() of 101 is full.
    const bool full = lineCount() - 1 >= capacity();
    cTextCircular::appendLine(text);
    // The front text belongs to the line just dropped; left in place, every text would sit one
    // line too low.
    if (full && !lineTexts_.empty())
        lineTexts_.pop_front();
    // The texts are copied, so the line can be laid out again after its watch has left the list.
    lineTexts_.push_back(appending_ ? std::optional<WatchTexts>(*appending_) : std::nullopt);
}

LRESULT cTextWatch::onWatchSize(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = onSize(wParam, lParam);
    runTextHandler(GetHandle(), [this] {
        // Only a change in whole columns matters: a few pixels that add no column leave the lines
        // alone.
        if (visibleColumns() != laidOutColumns_)
            layOutWatchLines();
    });
    return result;
}

void cTextWatch::layOutWatchLines()
{
    keepLineTextsInStep();
    // Noted even when there are no watch lines, so that the next size change is compared with the
    // current width.
    laidOutColumns_ = visibleColumns();
    std::vector<WatchTexts> texts;
    for (const std::optional<WatchTexts>& line : lineTexts_)
        if (line)
            texts.push_back(*line);
    if (texts.empty())
        return;
    // One set of columns is worked out from all the texts together, so older blocks line up with
    // the newest one.
    const WatchColumns columns = watchColumnsFor(laidOutColumns_, texts);
    for (std::size_t i = 0; i < lineTexts_.size(); ++i) {
        const std::optional<WatchTexts>& watch = lineTexts_[i];
        if (!watch)
            continue;
        char line[kWatchLineWidth];
        formatWatchLine(line, sizeof line, watch->expression.c_str(), watch->type.c_str(), watch->value.c_str(),
                        columns);
        const int number = static_cast<int>(i);
        // The line is compared under the lock and unlocked before setLine writes it. A null line
        // counts as different and is written.
        const char* shown = lockLine(number);
        const bool same = shown && std::strcmp(shown, line) == 0;
        unlockLine(number);
        if (!same)
            setLine(number, line);
    }
}

bool cTextWatch::CanClose()
{
    if (tcIsConnected())
        tcSetSendFlag(kSendWatchDataBit, false);
    return true;
}

void cTextWatch::refresh(ADDR24 pc)
{
    SourceWatchLists* lists = debugWatchLists();
    {
        RedrawHold hold(*this);
        block_.begin(*this);
        // Has to follow begin, which may have dropped the last block from the end; the texts of
        // those lines must go before new ones are appended.
        keepLineTextsInStep();
        // appending_ is null here, so the header lines are stored without texts and the layout
        // passes over them.
        appendExecutionHeader(pc, *this);
        const int shown = lists ? std::min(lists->watches.count(), kWatchWindowRows) : 0;
        for (int i = 0; i < shown; ++i) {
            const WatchTexts watch = lists->watches.textsAt(i);
            // Declared after the copy it points to, so it is destroyed first and appending_ never
            // points at a dead object.
            const AppendingWatch appending(appending_, watch);
            // Appended empty because the columns depend on all the texts; layOutWatchLines fills
            // the line in below.
            appendLine("");
        }
        block_.end(kExecutionHeaderLines + shown);
        // The new lines and the ones before them in the columns they all
        // call for.
        layOutWatchLines();
    }
    if (!lists)
        return;
    cWatchList& watches = lists->watches;
    if (gWatchEvaluateOnce) {
        // watchDialog put the expression at the end of the list, so the last watch is the one to
        // delete. Its line stays, as the window holds its own copy of the texts.
        gWatchEvaluateOnce = false;
        deleteLastWatch(watches);
        // Its answer is given once: no later block of this stop may take
        // its place.
        block_.forget();
    }
}

int cTextWatch::visibleColumns()
{
    // Also keeps the division below from a zero cell width. A client width of 645 with a margin of
    // 5 and cells of 8 gives 80 columns.
    if (!GetHandle() || cellWidth() <= 0)
        return 0;
    return (GetClientRect().Width() - marginX()) / cellWidth();
}

void cTextWatch::runWatches()
{
    tcRunWatches();
}

void cTextWatch::cmHelp()
{
    showHelp(GetHandle(), kWatchWindowHelpContext);
}

void cTextWatch::watchDialog(const char* initialText)
{
    // The dialog holds a reference to these lists and edits them directly, so Cancel does not undo
    // an Add or a Delete.
    SourceWatchLists* lists = debugWatchLists();
    if (!lists)
        return;
    cDlgWatch dialog(this, *lists, initialText, maxTargetWatches());
    const int ended = dialog.Execute();
    if (ended == kDialogClosedOk) {
        tcRunWatches();
        return;
    }
    if (ended != kDialogClosedWithText) {
        // A watch added (or one deleted) at a stop shows at once, not only
        // at the next stop.
        if (dialog.listChanged())
            tcRunWatches();
        return;
    }
    const std::string& text = dialog.text();
    // The expression is already watched, so running the list shows its value; adding it for one
    // evaluation would make a duplicate.
    if (lists->watches.indexOf(text.c_str()) >= 0) {
        tcRunWatches();
        return;
    }
    try {
        if (lists->history.indexOf(text.c_str()) < 0)
            lists->history.insert(0, text.c_str());
        // -1 puts it at the end, where deleteLastWatch will find it after the next refresh.
        lists->watches.insert(-1, text.c_str());
    } catch (const xWatch& error) {
        // A mistyped text costs only itself: the listed watches still run.
        error.showAsError(GetHandle());
        tcRunWatches();
        return;
    }
    // The results may come while the request still waits for its answer.
    gWatchEvaluateOnce = true;
    try {
        tcRunWatches();
    } catch (...) {
        gWatchEvaluateOnce = false;
        throw;
    }
}

// ---- The dialog

cDlgWatch::cDlgWatch(TWindow* parent, SourceWatchLists& lists, const char* initialText, int maxWatches)
    : TDialog(parent, "DIALOG_WEXPR", languageModule()), lists_(lists),
      text_(std::string(initialText ? initialText : "").substr(0, kExpressionLimit)), maxWatches_(maxWatches)
{
}

const TResponseTable& cDlgWatch::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kAddButton, &cDlgWatch::cmAdd),
        OnCommand(kDeleteButton, &cDlgWatch::cmDelete),
        OnCommand(IDOK, &cDlgWatch::cmOk),
        OnCommand(IDCANCEL, &cDlgWatch::cmCancel),
        OnCommand(kHelpCommand, &cDlgWatch::cmHelp),
        OnNotify(kExpressionField, CBN_EDITCHANGE, &cDlgWatch::textChanged),
        OnNotify(kExpressionField, CBN_SELCHANGE, &cDlgWatch::selectionChanged),
        OnNotify(kWatchListBox, LBN_SELCHANGE, &cDlgWatch::listSelected),
    };
    static const TResponseTable table{&TDialog::Table(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cDlgWatch::SetupWindow()
{
    TDialog::SetupWindow();
    HWND combo = GetDlgItem(GetHandle(), kExpressionField);
    ::SendMessageA(combo, CB_LIMITTEXT, kExpressionLimit, 0);
    // Each entry goes in at the top, so the list reads backwards: history a, b, c is shown as c,
    // b, a, the last one first.
    for (int i = 0; i < lists_.history.count(); ++i)
        ::SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(lists_.history.expressionAt(i).c_str()));
    HWND list = GetDlgItem(GetHandle(), kWatchListBox);
    // The same reversal puts the last watch at index 0 of the box, and cmDelete relies on that.
    for (int i = 0; i < lists_.watches.count(); ++i)
        ::SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(lists_.watches.expressionAt(i).c_str()));
    SetWindowTextA(combo, text_.c_str());
    ::SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    enableAdd(!text_.empty());
    enableDelete();
    ::SetFocus(combo);
}

std::string cDlgWatch::fieldText() const
{
    // Room for the 255 characters that SetupWindow allows in the field, and the zero.
    char text[kExpressionLimit + 1] = "";
    GetDlgItemTextA(GetHandle(), kExpressionField, text, sizeof text);
    return text;
}

void cDlgWatch::enableAdd(bool enable)
{
    ::EnableWindow(GetDlgItem(GetHandle(), kAddButton), enable);
    // Return works the button that can act: Add while there is a text, OK
    // (run the watches and close) while the field is empty.
    ::SendMessageA(GetHandle(), DM_SETDEFID, enable ? kAddButton : IDOK, 0);
}

void cDlgWatch::enableDelete()
{
    ::EnableWindow(GetDlgItem(GetHandle(), kDeleteButton), lists_.watches.count() > 0);
}

void cDlgWatch::textChanged()
{
    enableAdd(!fieldText().empty());
}

void cDlgWatch::selectionChanged()
{
    // At CBN_SELCHANGE the edit field still holds the old text, so the length is taken from the
    // chosen list entry instead of fieldText().
    HWND combo = GetDlgItem(GetHandle(), kExpressionField);
    const LRESULT selected = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    const LRESULT length = selected == CB_ERR ? 0 : ::SendMessageA(combo, CB_GETLBTEXTLEN, selected, 0);
    enableAdd(length > 0 && length != CB_ERR);
}

// Takes any selection away again: Delete removes the last watch, not a chosen one. LB_SETCURSEL
// sends no LBN_SELCHANGE, so this does not call itself.
void cDlgWatch::listSelected()
{
    ::SendMessageA(GetDlgItem(GetHandle(), kWatchListBox), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

bool cDlgWatch::refuseWhenFull()
{
    // With a maximum of 10, a list of 9 still takes one more and a list of 10 is refused.
    if (lists_.watches.count() < maxWatches_)
        return false;
    showModalBox(GetHandle(), kFullText, kFullCaption, MB_OK);
    return true;
}

void cDlgWatch::cmAdd()
{
    if (refuseWhenFull())
        return;
    const std::string text = fieldText();
    if (text.empty())
        return;
    if (lists_.history.indexOf(text.c_str()) < 0) {
        // The end of the history matches the top of the combo box, the same order SetupWindow
        // builds. This comes before the watch is compiled, so a refused expression can still be
        // picked and corrected.
        lists_.history.insert(-1, text.c_str());
        ::SendMessageA(GetDlgItem(GetHandle(), kExpressionField), CB_INSERTSTRING, 0,
                       reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (lists_.watches.indexOf(text.c_str()) < 0) {
        try {
            lists_.watches.insert(-1, text.c_str());
        } catch (const xWatch& error) {
            // The list box and listChanged_ are left untouched, and the refused text is selected
            // for retyping.
            error.showAsError(GetHandle());
            focusExpression();
            return;
        }
        ::SendMessageA(GetDlgItem(GetHandle(), kWatchListBox), LB_INSERTSTRING, 0,
                       reinterpret_cast<LPARAM>(text.c_str()));
        // Lets watchDialog run the watches even if the dialog then ends with Cancel.
        listChanged_ = true;
    }
    enableDelete();
    focusExpression();
}

// The next expression is typed over the last one: on the button the letters
// would work the dialog's mnemonics instead.
void cDlgWatch::focusExpression()
{
    HWND combo = GetDlgItem(GetHandle(), kExpressionField);
    ::SendMessageA(GetHandle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(combo), TRUE);
    ::SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void cDlgWatch::cmDelete()
{
    if (lists_.watches.count() == 0)
        return;
    // The last watch is the box's entry 0, so the two removals below and here must stay paired:
    // with a, b, c watched, c leaves both.
    deleteLastWatch(lists_.watches);
    listChanged_ = true;
    ::SendMessageA(GetDlgItem(GetHandle(), kWatchListBox), LB_DELETESTRING, 0, 0);
    enableDelete();
}

void cDlgWatch::cmOk()
{
    text_ = fieldText();
    // A text needs a free place even for a single evaluation, as watchDialog inserts it into the
    // list; when full, the dialog stays open. An empty field only runs the watches and is not held
    // back.
    if (!text_.empty() && refuseWhenFull())
        return;
    Destroy(text_.empty() ? kDialogClosedOk : kDialogClosedWithText);
}

void cDlgWatch::cmCancel()
{
    // 0 is neither of the two OK results, so watchDialog ignores the text and only looks at
    // listChanged().
    Destroy(0);
}

void cDlgWatch::cmHelp()
{
    showHelp(GetHandle(), kWatchDialogHelpContext);
}
