// The tip of the day.
#include "gui/app/shell/tip_of_the_day.h"

#include "gui/app/shell/center_over.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/vrxapp.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Shows numbered tips from a profile file one at a time, with the title and the text in separate
// controls. SetupWindow ends in cmNext, so opening the dialog already moves on to the tip after
// the one shown last. cmNext and cmPrevious derive a number from the stored position, showTip
// reads and splits that entry, and the number it returns is stored, so a fallback to tip 0 is
// remembered as 0. gTipsFile must name the file before the dialog opens.
constexpr const char* kTemplate = "DIALOG_TIP";
constexpr uint32_t kDefaultTitle = 11030;
constexpr size_t kTitleLength = 50;
constexpr size_t kCaretWindow = 50;
constexpr int kTipBufferSize = 2051;
constexpr int kTipLimit = 2001;
constexpr COLORREF kTitleColour = RGB(0, 0, 0xFF);

} // namespace

// "Hint^Press F1" gives the title "Hint" and the text "Press F1"; the caret itself is dropped.
TipText splitTip(const std::string& stored)
{
    // Only indexes 0 to 49 are searched, so a later caret stays part of the text.
    const size_t caret = stored.substr(0, kCaretWindow).find('^');
    std::string text = stored;
    // A line break takes as many characters as its escape: positions hold.
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 2))
        text.replace(at, 2, "\r\n");
    // A caret in first place would give an empty title, so it counts as no split and is kept in
    // the text.
    if (caret == std::string::npos || caret == 0)
        return {"", text};
    return {text.substr(0, caret), text.substr(caret + 1)};
}

TTipOfTheDayDialog::TTipOfTheDayDialog(TWindow* parent, const char* templateName, TModule* module)
    : TDialog(parent, templateName, module), titleFont_("Arial", 20, FW_BOLD), tipFont_("Arial", 17),
      position_("TipOfTheDay", gTipsFile), tips_("Tips", gTipsFile)
{
}

const TResponseTable& TTipOfTheDayDialog::GetResponseTable() const
{
    using D = TTipOfTheDayDialog;
    static const TResponseEntry entries[] = {
        OnCommand(kNext, &D::cmNext),
        OnCommand(kPrevious, &D::cmPrevious),
        OnCommand(kStartup, &D::cmStartup),
        OnMessage(WM_CTLCOLORSTATIC, &D::evCtlColor),
        OnMessage(WM_CTLCOLOREDIT, &D::evCtlColor),
    };
    static const TResponseTable table{&TDialog::Table(), entries, std::size(entries)};
    return table;
}

void TTipOfTheDayDialog::SetupWindow()
{
    TDialog::SetupWindow();
    centerOver(GetParentObject(), this);
    SendDlgItemMessageA(GetHandle(), kTitle, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_.GetHandle()), TRUE);
    SendDlgItemMessageA(GetHandle(), kTip, WM_SETFONT, reinterpret_cast<WPARAM>(tipFont_.GetHandle()), TRUE);
    SendDlgItemMessageA(GetHandle(), kTip, EM_LIMITTEXT, kTipLimit, 0);
    CheckDlgButton(GetHandle(), kStartup, position_.GetInt("Startup", 0) ? BST_CHECKED : BST_UNCHECKED);
    // Until a tip is read (none when the file is missing) the title is the
    // default one.
    SetDlgItemTextA(GetHandle(), kTitle, GetModule()->LoadString(kDefaultTitle).substr(0, kTitleLength).c_str());
    // Comes after the fonts are set, because fitScrollBar counts lines as wrapped in the tip font.
    cmNext();
}

void TTipOfTheDayDialog::cmNext()
{
    // With no stored position the first tip shown is 1; tip 0 comes up when the number runs past
    // the last tip.
    const int shown = showTip(position_.GetInt("Pos", 0) + 1);
    if (shown >= 0)
        position_.WriteInt("Pos", shown);
}

void TTipOfTheDayDialog::cmPrevious()
{
    int n = position_.GetInt("Pos", 0) - 1;
    // Stepping back from tip 0 goes to the number stored as Max; without one it stays at 0.
    if (n < 0)
        n = position_.GetInt("Max", 0);
    const int shown = showTip(n);
    if (shown >= 0)
        position_.WriteInt("Pos", shown);
}

void TTipOfTheDayDialog::cmStartup()
{
    position_.WriteInt("Startup", IsDlgButtonChecked(GetHandle(), kStartup) == BST_CHECKED ? 1 : 0);
}

int TTipOfTheDayDialog::showTip(int n)
{
    n = std::max(n, 0);
    char stored[kTipBufferSize] = "";
    if (tips_.GetString(std::to_string(n).c_str(), stored, sizeof stored, "") == 0) {
        n = 0;
        if (tips_.GetString("0", stored, sizeof stored, "") == 0)
            return -1;
    }
    TipText tip = splitTip(stored);
    // Set for every tip, or the title of the tip before would stay on show.
    if (tip.title.empty())
        tip.title = GetModule()->LoadString(kDefaultTitle).substr(0, kTitleLength);
    SetDlgItemTextA(GetHandle(), kTitle, tip.title.c_str());
    SetDlgItemTextA(GetHandle(), kTip, tip.text.c_str());
    fitScrollBar();
    return n;
}

void TTipOfTheDayDialog::fitScrollBar()
{
    HWND tip = GetDlgItem(GetHandle(), kTip);
    if (!tip)
        return;
    RECT format{};
    ::SendMessageA(tip, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const int lines = static_cast<int>(::SendMessageA(tip, EM_GETLINECOUNT, 0, 0));
    TEXTMETRICA metrics{};
    {
        TClientDC dc(tip);
        // A fresh device context holds the system font, whose height would give the wrong total.
        dc.SelectObject(tipFont_);
        dc.GetTextMetrics(metrics);
    }
    // With a line height of 17, six lines need 102 pixels: a control 100 high gets the bar, while
    // five lines (85) do not.
    ShowScrollBar(tip, SB_VERT, format.bottom - format.top < metrics.tmHeight * lines);
}

LRESULT TTipOfTheDayDialog::evCtlColor(WPARAM wParam, LPARAM lParam)
{
    const HDC dc = reinterpret_cast<HDC>(wParam);
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id == static_cast<int>(kTitle)) {
        SetTextColor(dc, kTitleColour);
        SetBkColor(dc, RGB(0xFF, 0xFF, 0xFF));
        // The brush fills the area around the characters and the background colour the cells
        // behind them, so both are white. A stock brush needs no deleting.
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    if (id == static_cast<int>(kTip) || id == static_cast<int>(kPanel)) {
        SetBkColor(dc, RGB(0xFF, 0xFF, 0xFF));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    return DefaultProcessing(WM_CTLCOLORSTATIC, wParam, lParam);
}

void showTipOfTheDay()
{
    TTipOfTheDayDialog dialog(getMainFrame(), kTemplate, gResourceModule);
    dialog.Execute();
}
