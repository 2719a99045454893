// The find, replace and go-to-line dialogs and the replace command.
#include "gui/textwin/find_dialogs.h"

#include "gui/textstore/numbered_text.h"
#include "gui/textwin/combo_list.h"
#include "gui/textwin/language_module.h"
#include "gui/textwin/vrxview.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// Asks for search settings in modal dialogs, keeps them in globals and runs the replace loop on a
// viewer. SetupWindow fills the controls from those globals and closing writes them back, so find
// and replace share a text and start from the last use. replaceCommand reads the globals after the
// dialog ends with IDOK; just the Replace All choice comes from the dialog object. The go-to
// dialog keeps its number in a member instead.
char gFindText[80] = "";
char gReplaceText[80] = "";

namespace {

constexpr int kTextLimit = 79;
constexpr uint32_t kHelpButton = 123;
constexpr uint32_t kReplaceAllButton = 107;
constexpr uint32_t kCaption = 16;
constexpr uint32_t kNotFound = 131;
constexpr uint32_t kReplaceQuestion = 132;

// Find dialog controls.
constexpr int kFindText = 101;
constexpr int kFindCase = 102;
constexpr int kFindBackwards = 104;
constexpr int kFindFromCaret = 105;
// Replace dialog controls.
constexpr int kReplaceFind = 101;
constexpr int kReplaceWith = 102;
constexpr int kReplaceCase = 103;
constexpr int kReplaceBackwards = 105;
constexpr int kReplaceNoPrompt = 106;
constexpr int kReplaceFromCaret = 108;
constexpr int kReplaceSelection = 109;
// Go-to dialog.
constexpr int kGotoLine = 101;
constexpr int kGotoLimit = 20;

// A text already held keeps its place, so the last text used need not be the newest entry. That is
// why showHistory looks for the text itself first.
void addToHistory(cComboList& history, const char* text)
{
    if (*text && !history.holds(text))
        history.add(text);
}

} // namespace

// ---- Shared parts.

cDlgSearch::cDlgSearch(TWindow* parent, const char* templateName, uint32_t helpContext)
    : TDialog(parent, templateName, languageModule()), helpContext_(helpContext)
{
}

const TResponseTable& cDlgSearch::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kHelpButton, &cDlgSearch::cmHelp),
    };
    static const TResponseTable table{&TDialog::Table(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cDlgSearch::cmHelp()
{
    WinHelpA(GetHandle(), gHelpFile, HELP_CONTEXT, helpContext_);
}

// The limit of 79 matches the cut in cComboList::add, so a typed text and its entry compare equal
// later. When the text is not held, as after an empty one, the newest entry is shown; with an
// empty history the box stays blank.
void cDlgSearch::showHistory(int comboId, const cComboList& history, const char* text)
{
    HWND combo = GetDlgItem(GetHandle(), comboId);
    ::SendMessageA(combo, CB_LIMITTEXT, kTextLimit, 0);
    history.fillComboBox(combo);
    if (history.holds(text))
        SetWindowTextA(combo, text);
    else if (history.count() > 0)
        SetWindowTextA(combo, history.newest().c_str());
    ::SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void cDlgSearch::readText(int comboId, char* text)
{
    // The size counts the NUL: 79 + 1 = 80, so the caller's buffer must hold 80 bytes, as both
    // global texts do.
    GetDlgItemTextA(GetHandle(), comboId, text, kTextLimit + 1);
}

void cDlgSearch::check(int id, bool on)
{
    CheckDlgButton(GetHandle(), id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool cDlgSearch::isChecked(int id)
{
    return IsDlgButtonChecked(GetHandle(), id) == BST_CHECKED;
}

// ---- Find.

cDlgFind::cDlgFind(TWindow* parent) : cDlgSearch(parent, "DIALOG_FIND", kFindHelpContext) {}

void cDlgFind::SetupWindow()
{
    cDlgSearch::SetupWindow();
    showHistory(kFindText, gFindHistory, gFindText);
    check(kFindCase, gFindOptions.caseSensitive != 0);
    check(kFindBackwards, gFindOptions.backwards != 0);
    check(kFindFromCaret, gFindOptions.fromCaret != 0);
    ::SetFocus(GetDlgItem(GetHandle(), kFindText));
}

bool cDlgFind::CanClose()
{
    readText(kFindText, gFindText);
    gFindOptions.replacePending = 0;
    gFindOptions.caseSensitive = isChecked(kFindCase);
    gFindOptions.backwards = isChecked(kFindBackwards);
    gFindOptions.fromCaret = isChecked(kFindFromCaret);
    addToHistory(gFindHistory, gFindText);
    return true;
}

// ---- Replace.

cDlgReplace::cDlgReplace(TWindow* parent, bool hasSelection)
    : cDlgSearch(parent, "DIALOG_REPLACE", kReplaceHelpContext), hasSelection_(hasSelection)
{
    // Set from the viewer's selection each time, so an earlier run cannot leave the option on when
    // nothing is selected.
    gReplaceOptions.selectionOnly = hasSelection;
}

const TResponseTable& cDlgReplace::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kReplaceAllButton, &cDlgReplace::cmReplaceAll),
    };
    static const TResponseTable table{&cDlgSearch::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cDlgReplace::SetupWindow()
{
    cDlgSearch::SetupWindow();
    showHistory(kReplaceFind, gFindHistory, gFindText);
    showHistory(kReplaceWith, gReplaceHistory, gReplaceText);
    check(kReplaceCase, gFindOptions.caseSensitive != 0);
    check(kReplaceFromCaret, gFindOptions.fromCaret != 0);
    check(kReplaceBackwards, gFindOptions.backwards != 0);
    check(kReplaceNoPrompt, gReplaceOptions.noPrompt != 0);
    check(kReplaceSelection, gReplaceOptions.selectionOnly != 0);
    ::EnableWindow(GetDlgItem(GetHandle(), kReplaceSelection), gReplaceOptions.selectionOnly != 0);
    replaceAll_ = false;
    ::SetFocus(GetDlgItem(GetHandle(), kReplaceFind));
}

void cDlgReplace::cmReplaceAll()
{
    // OK and Replace All both end the dialog with IDOK, so this flag is what tells replaceCommand
    // to go on past the first match.
    replaceAll_ = true;
    CloseWindow(IDOK);
}

void cDlgReplace::Destroy(int returnValue)
{
    // The controls must be read before the base Destroy takes the window away; stored_ keeps a
    // further call from reading them again.
    if (returnValue != 0 && GetHandle() && !stored_) {
        stored_ = true;
        readText(kReplaceFind, gFindText);
        readText(kReplaceWith, gReplaceText);
        gFindOptions.caseSensitive = isChecked(kReplaceCase);
        gFindOptions.backwards = isChecked(kReplaceBackwards);
        gFindOptions.fromCaret = isChecked(kReplaceFromCaret);
        gReplaceOptions.noPrompt = isChecked(kReplaceNoPrompt);
        gReplaceOptions.selectionOnly = isChecked(kReplaceSelection);
        gFindOptions.replacePending = 1;
        addToHistory(gFindHistory, gFindText);
        addToHistory(gReplaceHistory, gReplaceText);
    }
    cDlgSearch::Destroy(returnValue);
}

// ---- Go to line.

cDlgGoto::cDlgGoto(TWindow* parent) : TDialog(parent, "DIALOG_GOTO", languageModule()) {}

void cDlgGoto::SetupWindow()
{
    TDialog::SetupWindow();
    SendDlgItemMessageA(GetHandle(), kGotoLine, EM_LIMITTEXT, kGotoLimit, 0);
}

bool cDlgGoto::CanClose()
{
    char text[kGotoLimit + 1] = "";
    GetDlgItemTextA(GetHandle(), kGotoLine, text, sizeof text);
    // atol stops at the first character that does not fit: "12abc" gives 12 and "-5" gives -5. The
    // range is left to the caller to check.
    lineNumber_ = std::atol(text);
    return true;
}

// ---- The replace command.

namespace {

// The window keeps its selection shown while a dialog or prompt has the focus.
class KeepSelection {
public:
    explicit KeepSelection(cTextViewer& window) : window_(window) { window_.setKeepSelectionOnFocusLoss(true); }
    // Sets false rather than the earlier state, so two of these on one window must not overlap:
    // the first to end would release both.
    ~KeepSelection() { window_.setKeepSelectionOnFocusLoss(false); }
    KeepSelection(const KeepSelection&) = delete;
    KeepSelection& operator=(const KeepSelection&) = delete;

private:
    cTextViewer& window_;
};

} // namespace

namespace {
void showNotFound(HWND owner, const char* text)
{
    const std::string message = formatNumberedText(kNotFound, text);
    showModalBox(owner, message.c_str(), loadResourceString(kCaption), MB_OK | MB_ICONWARNING);
}
} // namespace

void replaceCommand(cTextViewer& window)
{
    KeepSelection keep(window);
    if (window.isReadOnly()) {
        layerBeep(MB_OK);
        return;
    }
    cDlgReplace dialog(&window, window.hasSelection());
    if (dialog.Execute() != IDOK)
        return;
    uint16_t flags = 0;
    if (gFindOptions.caseSensitive)
        flags |= kSearchCaseSensitive;
    if (gFindOptions.backwards)
        flags |= kSearchBackwards;
    if (gFindOptions.fromCaret)
        flags |= kSearchFromCaret;
    const bool all = dialog.replaceAll();
    // With Replace All, Yes replaces, No skips to the next match and Cancel stops; for a single
    // replacement OK and Cancel are enough.
    const UINT promptStyle = (all ? MB_YESNOCANCEL : MB_OKCANCEL) | MB_ICONQUESTION;
    char caption[256];
    loadResourceStringInto(kCaption, caption, sizeof caption);
    char prompt[256];
    loadResourceStringInto(kReplaceQuestion, prompt, sizeof prompt);

    int32_t from = 0;
    int32_t to = kNoPosition;
    if (gReplaceOptions.selectionOnly && window.hasSelection()) {
        // The anchor lies after the end when the selection was made backwards, hence min and max.
        // The from-caret flag is dropped so that the range alone says where the search starts.
        from = static_cast<int32_t>(std::min(window.selectionAnchor(), window.selectionEnd()));
        to = static_cast<int32_t>(std::max(window.selectionAnchor(), window.selectionEnd()));
        flags &= static_cast<uint16_t>(~kSearchFromCaret);
        window.clearSelection();
    }
    // A backward search outside a selection covers the text from its start to the caret.
    if ((flags & kSearchBackwards) && !(gReplaceOptions.selectionOnly))
        to = static_cast<int32_t>(window.getCursor());
    const bool noPrompt = gReplaceOptions.noPrompt != 0;
    if (noPrompt)
        window.setKeepCaretVisible(false);

    int32_t match = window.find(gFindText, flags, from, to);
    if (match < 0) {
        if (noPrompt)
            window.setKeepCaretVisible(true);
        showNotFound(window.GetHandle(), gFindText);
        return;
    }
    // Opened after the first match is known, so a search without a result starts no undo group.
    window.beginUndoGroup(window.getCursor());
    // Later forward searches go on from the caret, not from the start again; otherwise replacing
    // "a" with "aa" would find its own output without end.
    flags |= kSearchFromCaret;
    // The end of the range moves with the replacements made before it.
    for (;;) {
        const int answer = noPrompt ? IDOK : showModalBox(window.GetHandle(), prompt, caption, promptStyle);
        if (answer == IDCANCEL)
            break;
        if (answer == IDOK || answer == IDYES) {
            const uint32_t matchEnd = static_cast<uint32_t>(window.matchEnd());
            const int before = static_cast<int>(std::strlen(gFindText));
            window.replaceSelection(gReplaceText);
            // A position holds a line and a place in it, so the range end shifts just when it is
            // on the match's line. Replacing "cat" with "tiger" adds 5 - 3 = 2; a shorter text
            // draws the end back. A backward run needs no shift, since its end is set to the match
            // below.
            if (to >= 0 && !(flags & kSearchBackwards) &&
                positionLine(static_cast<uint32_t>(to)) == positionLine(matchEnd))
                to += static_cast<int32_t>(std::strlen(gReplaceText)) - before;
        } else if (!(flags & kSearchBackwards)) {
            // After No the caret must pass the match, or the next search would find it again.
            window.setCursor(static_cast<uint32_t>(window.matchEnd()));
        }
        if (!all)
            break;
        if (flags & kSearchBackwards) {
            // The next range ends at this match, so replaced text is not searched again. The
            // from-caret flag is masked out because the range already bounds the search.
            to = match;
            match = window.find(gFindText, static_cast<uint16_t>(flags & ~kSearchFromCaret), from, to);
        } else {
            window.clearSelection();
            match = window.find(gFindText, flags, from, to);
        }
        if (match < 0)
            break;
    }
    if (noPrompt) {
        window.setKeepCaretVisible(true);
        // Set to the same place once the view follows the caret again, so that the final position
        // comes into sight.
        window.setCursor(window.getCursor());
    }
}
