// Controls over the Windows control classes.
#include "platform/owl/controls.h"

#include <algorithm>

namespace {

// Window handles get their messages through here; Result narrows the pointer-sized LRESULT to the
// int that counts and indexes need.
template <class Result = LRESULT>
Result send(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return static_cast<Result>(::SendMessageA(control, message, wParam, lParam));
}

LPARAM textParam(const char* text)
{
    return reinterpret_cast<LPARAM>(text);
}

// Serves list boxes and combo boxes alike, since both report a bad index as -1, which becomes an
// empty string here. The length leaves out the terminating zero that the control writes, so a text
// of 5 characters gets a buffer of 6 and is then cut back to 5.
std::string itemText(HWND control, UINT lengthMessage, UINT textMessage, int index)
{
    int length = send<int>(control, lengthMessage, index);
    if (length < 0)
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    send(control, textMessage, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    return text;
}

} // namespace

// Stores just the id; TDialog::BindControls later looks the id up in the dialog and attaches the
// handle.
TControl::TControl(TWindow* parent, uint32_t id) : TWindow(parent)
{
    Attr.Id = id;
}

TControl::TControl(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h)
    : TWindow(parent, text)
{
    Attr.Id = id;
    // The derived constructors add to or replace parts of this style, which takes effect when
    // PerformCreate runs.
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
}

// For a child window the menu argument carries the control id, widened to pointer size first. That
// id comes back in WM_COMMAND and is what GetDlgItem searches for.
HWND TControl::PerformCreate()
{
    HWND parent = GetParentObject() ? GetParentObject()->GetHandle() : nullptr;
    return CreateWindowExA(Attr.ExStyle, GetClassName(), title_.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W, Attr.H,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Attr.Id)),
                           GetModuleHandleA(nullptr), nullptr);
}

TButton::TButton(TWindow* parent, uint32_t id) : TControl(parent, id) {}

TButton::TButton(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h, bool isDefault)
    : TControl(parent, id, text, x, y, w, h)
{
    Attr.Style |= isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

TCheckBox::TCheckBox(TWindow* parent, uint32_t id) : TButton(parent, id) {}

TCheckBox::TCheckBox(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h)
    : TButton(parent, id, text, x, y, w, h)
{
    // The button type is a number in the low bits, not a set of flags, so the old type is cleared
    // before the new one goes in.
    Attr.Style = (Attr.Style & ~BS_PUSHBUTTON) | BS_AUTOCHECKBOX;
}

int TCheckBox::GetCheck() const
{
    return send<int>(GetHandle(), BM_GETCHECK);
}

void TCheckBox::SetCheck(int state)
{
    send(GetHandle(), BM_SETCHECK, static_cast<WPARAM>(state));
}

TRadioButton::TRadioButton(TWindow* parent, uint32_t id) : TCheckBox(parent, id) {}

TRadioButton::TRadioButton(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h)
    : TCheckBox(parent, id, text, x, y, w, h)
{
    // Clearing first matters here: BS_AUTOCHECKBOX is 3 and BS_AUTORADIOBUTTON is 9, and 3 | 9
    // would give 11, which is BS_OWNERDRAW.
    Attr.Style = (Attr.Style & ~BS_AUTOCHECKBOX) | BS_AUTORADIOBUTTON;
}

TGroupBox::TGroupBox(TWindow* parent, uint32_t id) : TControl(parent, id) {}

TGroupBox::TGroupBox(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h)
    : TControl(parent, id, text, x, y, w, h)
{
    // A group box is a frame and takes no input, so the tab stop set by TControl is removed.
    Attr.Style = (Attr.Style & ~WS_TABSTOP) | BS_GROUPBOX;
}

TEdit::TEdit(TWindow* parent, uint32_t id) : TControl(parent, id) {}

TEdit::TEdit(TWindow* parent, uint32_t id, const char* text, int x, int y, int w, int h, bool multiline)
    : TControl(parent, id, text, x, y, w, h)
{
    // ES_AUTOHSCROLL also turns off word wrap in a multiline edit, so long lines scroll sideways.
    Attr.Style |= WS_BORDER | ES_AUTOHSCROLL | (multiline ? ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL : 0);
}

// Limits what the user can type; text already present or set by the program is not cut. Zero
// selects the control's own maximum.
void TEdit::LimitText(int count)
{
    send(GetHandle(), EM_LIMITTEXT, static_cast<WPARAM>(count));
}

int TEdit::GetNumLines() const
{
    return send<int>(GetHandle(), EM_GETLINECOUNT);
}

// EM_LINELENGTH expects a character index and not a line number, so the line is first turned into
// the index of its first character. A line past the end gives -1 and so a length of 0. Line -1
// means the line with the caret.
int TEdit::GetLineLength(int line) const
{
    int start = send<int>(GetHandle(), EM_LINEINDEX, static_cast<WPARAM>(line));
    return start < 0 ? 0 : send<int>(GetHandle(), EM_LINELENGTH, static_cast<WPARAM>(start));
}

// 0 and -1 select the whole text; a start of -1 removes the selection.
void TEdit::SetSelection(int start, int end)
{
    send(GetHandle(), EM_SETSEL, static_cast<WPARAM>(start), end);
}

void TEdit::GetSelection(int& start, int& end) const
{
    // The positions are read through pointers because the packed return value has just 16 bits for
    // each of them.
    DWORD first = 0;
    DWORD last = 0;
    send(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

void TEdit::SetReadOnly(bool readOnly)
{
    send(GetHandle(), EM_SETREADONLY, readOnly);
}

// Sets the formatting rectangle inside the control, which multiline edits alone support; the
// window keeps its size.
void TEdit::SetRect(const TRect& rect)
{
    send(GetHandle(), EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rect));
}

TListBox::TListBox(TWindow* parent, uint32_t id) : TControl(parent, id) {}

TListBox::TListBox(TWindow* parent, uint32_t id, int x, int y, int w, int h, bool multipleSelection)
    : TControl(parent, id, "", x, y, w, h)
{
    // LBS_NOTIFY makes the list box report selection changes and double clicks to its parent.
    Attr.Style |= WS_BORDER | WS_VSCROLL | LBS_NOTIFY | (multipleSelection ? LBS_EXTENDEDSEL : 0);
}

// Returns the new item's index, which in a sorted list need not be the last, or a negative value
// on failure.
int TListBox::AddString(const char* text) { return send<int>(GetHandle(), LB_ADDSTRING, 0, textParam(text)); }
// An index of -1 appends. Unlike AddString, this does not sort the item into place.
int TListBox::InsertString(const char* text, int index)
{
    return send<int>(GetHandle(), LB_INSERTSTRING, static_cast<WPARAM>(index), textParam(text));
}
// Returns the number of items left, or LB_ERR for a bad index. Later items move down by one, so
// delete several from the highest index to the lowest.
int TListBox::DeleteString(int index) { return send<int>(GetHandle(), LB_DELETESTRING, static_cast<WPARAM>(index)); }
void TListBox::ClearList() { send(GetHandle(), LB_RESETCONTENT); }
int TListBox::GetCount() const { return send<int>(GetHandle(), LB_GETCOUNT); }
std::string TListBox::GetString(int index) const { return itemText(GetHandle(), LB_GETTEXTLEN, LB_GETTEXT, index); }
// Matches the beginning of an item without regard to case. The search starts after the item at
// start and wraps round, so -1 covers the list from its first item.
int TListBox::FindString(const char* text, int start) const
{
    return send<int>(GetHandle(), LB_FINDSTRING, static_cast<WPARAM>(start), textParam(text));
}
// Meant for single selection, where LB_ERR means that nothing is selected; a multiple-selection
// list returns the item with the focus instead.
int TListBox::GetSelIndex() const { return send<int>(GetHandle(), LB_GETCURSEL); }
// An index of -1 clears the selection, and LB_ERR is then the normal result.
int TListBox::SetSelIndex(int index) { return send<int>(GetHandle(), LB_SETCURSEL, static_cast<WPARAM>(index)); }
int TListBox::GetSelCount() const { return send<int>(GetHandle(), LB_GETSELCOUNT); }
std::vector<int> TListBox::GetSelIndexes() const
{
    // A single-selection list answers the count with LB_ERR, -1, which becomes 0 and gives an
    // empty vector.
    int count = std::max(GetSelCount(), 0);
    std::vector<int> indexes(static_cast<size_t>(count));
    if (count)
        send(GetHandle(), LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(indexes.data()));
    return indexes;
}
// Works on multiple-selection lists; an index of -1 applies to all items.
bool TListBox::SetSel(int index, bool select)
{
    return send<int>(GetHandle(), LB_SETSEL, select, index) != LB_ERR;
}

TComboBox::TComboBox(TWindow* parent, uint32_t id) : TControl(parent, id) {}

TComboBox::TComboBox(TWindow* parent, uint32_t id, int x, int y, int w, int h, uint32_t style)
    : TControl(parent, id, "", x, y, w, h)
{
    // The caller's style picks the kind of combo box, such as CBS_DROPDOWN or CBS_DROPDOWNLIST.
    Attr.Style |= WS_VSCROLL | CBS_AUTOHSCROLL | style;
}

int TComboBox::AddString(const char* text) { return send<int>(GetHandle(), CB_ADDSTRING, 0, textParam(text)); }
int TComboBox::InsertString(const char* text, int index)
{
    return send<int>(GetHandle(), CB_INSERTSTRING, static_cast<WPARAM>(index), textParam(text));
}
int TComboBox::DeleteString(int index) { return send<int>(GetHandle(), CB_DELETESTRING, static_cast<WPARAM>(index)); }
void TComboBox::ClearList() { send(GetHandle(), CB_RESETCONTENT); }
int TComboBox::GetCount() const { return send<int>(GetHandle(), CB_GETCOUNT); }
std::string TComboBox::GetString(int index) const
{
    return itemText(GetHandle(), CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}
int TComboBox::FindString(const char* text, int start) const
{
    return send<int>(GetHandle(), CB_FINDSTRING, static_cast<WPARAM>(start), textParam(text));
}
// Compares the whole item, again ignoring case, where FindString accepts a matching beginning.
int TComboBox::FindExact(const char* text, int start) const
{
    return send<int>(GetHandle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), textParam(text));
}
int TComboBox::GetSelIndex() const { return send<int>(GetHandle(), CB_GETCURSEL); }
int TComboBox::SetSelIndex(int index) { return send<int>(GetHandle(), CB_SETCURSEL, static_cast<WPARAM>(index)); }
void TComboBox::LimitText(int count) { send(GetHandle(), CB_LIMITTEXT, static_cast<WPARAM>(count)); }
// Both positions are packed into 16 bits each, start in the low word. An end of -1 extends the
// selection to the end of the text.
void TComboBox::SetEditSel(int start, int end) { send(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(start, end)); }

TScrollBar::TScrollBar(TWindow* parent, uint32_t id) : TControl(parent, id) {}

TScrollBar::TScrollBar(TWindow* parent, uint32_t id, int x, int y, int w, int h, bool horizontal)
    : TControl(parent, id, "", x, y, w, h)
{
    Attr.Style |= horizontal ? SBS_HORZ : SBS_VERT;
}

void TScrollBar::SetRange(int minimum, int maximum, bool redraw)
{
    ::SetScrollRange(GetHandle(), SB_CTL, minimum, maximum, redraw);
}

void TScrollBar::GetRange(int& minimum, int& maximum) const
{
    ::GetScrollRange(GetHandle(), SB_CTL, &minimum, &maximum);
}

// Clamps to the current range, so set the range first: with 0 to 100, a position of 130 becomes
// 100. The inner max keeps the upper bound from falling below the lower one, which std::clamp
// requires.
void TScrollBar::SetPosition(int position, bool redraw)
{
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    ::SetScrollPos(GetHandle(), SB_CTL, std::clamp(position, minimum, std::max(minimum, maximum)), redraw);
}

int TScrollBar::GetPosition() const
{
    return ::GetScrollPos(GetHandle(), SB_CTL);
}

// Goes through DeltaPos instead of SetPosition, so that an override of DeltaPos sees this move as
// well.
void TScrollBar::SBTop()
{
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    DeltaPos(minimum - GetPosition());
}

void TScrollBar::SBBottom()
{
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    DeltaPos(maximum - GetPosition());
}

// Reads the position back after the clamp to report the real move: at 95 in a range of 0 to 100, a
// delta of 10 returns 5.
int TScrollBar::DeltaPos(int delta)
{
    int before = GetPosition();
    SetPosition(before + delta);
    return GetPosition() - before;
}

// Turns a scroll code into the matching virtual call. The position counts for the two thumb codes
// alone. Other codes, such as SB_ENDSCROLL, return false.
bool TScrollBar::EvReflectedScroll(uint32_t code, int32_t position)
{
    switch (code) {
    case SB_LINEUP: SBLineUp(); break;
    case SB_LINEDOWN: SBLineDown(); break;
    case SB_PAGEUP: SBPageUp(); break;
    case SB_PAGEDOWN: SBPageDown(); break;
    case SB_THUMBPOSITION: SBThumbPosition(position); break;
    case SB_THUMBTRACK: SBThumbTrack(position); break;
    case SB_TOP: SBTop(); break;
    case SB_BOTTOM: SBBottom(); break;
    default: return false;
    }
    return true;
}
