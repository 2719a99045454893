// The status bar and its panes.
#include "gui/app/shell/status_bar.h"

#include "compcore/base/target_cpu.h"
#include "compcore/project/target_options_store.h"
#include "platform/services/resource_strings.h"
#include "platform/services/status_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

cStatBar* gStatusBar = nullptr;

namespace {

constexpr uint32_t kInsertText = 717;
constexpr uint32_t kOverwriteText = 718;
constexpr uint32_t kModifiedText = 719;
constexpr uint32_t kPriorityPositive = 720;
constexpr uint32_t kColumnFormat = 722;
constexpr uint32_t kLineFormat = 723;
constexpr uint32_t kPriorityZero = 740;
constexpr uint32_t kProgramEndedText = 4034;
// edit, stopped, polling, not polling, ended
constexpr uint32_t kModeTexts[cStatBar::kModeCount] = {721, 724, 735, 736, 4033};

// Buffer sizes of the panes, left to right: each holds the longest text
// it is given whole (a project's file name; a text of the language library
// or a number formatted into one).
constexpr int kPaneCapacity[cStatBar::kPaneCount] = {MAX_PATH, 64, 64, 64, 64, 64, 64, cStatItem::kDefaultCapacity};

// Every pane but the message pane is as wide as its widest sample plus this.
constexpr int kPanePadding = 16;
// Where a pane draws its text: from this x on, clipped to the pane's client
// rectangle inset by this much (inside the sunken frame).
constexpr int kTextLeft = 8;
constexpr int kTextInset = 3;

int textWidth(TDC& dc, const char* text)
{
    return dc.GetTextExtent(text, static_cast<int>(std::strlen(text))).cx + kPanePadding;
}

// The least width that draws the text whole: from its left inset to the
// sunken frame on the right.
int wholeTextWidth(TDC& dc, const char* text)
{
    return kTextLeft + dc.GetTextExtent(text, static_cast<int>(std::strlen(text))).cx + kTextInset;
}

// A pane that has given way all it can: its frame with no text.
constexpr int kBarePaneWidth = kTextLeft + kTextInset;

// The order in which the fixed panes give up their texts on a bar too narrow
// for every text: the least needed first, the debug mode last.
constexpr cStatBar::Pane kGiveWayOrder[] = {cStatBar::Priority, cStatBar::Modified, cStatBar::Insert,
                                            cStatBar::Column,   cStatBar::Line,     cStatBar::Mode};

int widestOf(TDC& dc, std::initializer_list<const char*> samples)
{
    int widest = 0;
    for (const char* sample : samples)
        widest = std::max(widest, textWidth(dc, sample));
    return widest;
}

// A request's status text stands in the pane while the request runs: the
// text it covered (the program's end, a hint the user has not read yet)
// comes back when the request clears it, unless another message took the
// pane meanwhile.
std::string gCoveredMessage;
std::string gStatusShown;
bool gStatusStands = false;

void showInMessagePane(const char* text)
{
    if (!gStatusBar)
        return;
    const std::string shown = gStatusBar->pane(cStatBar::Message).text();
    if (text && text[0]) {
        if (!gStatusStands || shown != gStatusShown)
            gCoveredMessage = shown;
        gStatusStands = true;
        gStatusShown = text;
        gStatusBar->setMessage(text);
        return;
    }
    // A clear with no status text standing (the outer one of two requests
    // that overlapped) leaves the pane alone: what it shows is the text the
    // inner request covered, or one written since.
    if (gStatusStands && shown == gStatusShown)
        gStatusBar->setMessage(gCoveredMessage.c_str());
    gStatusStands = false;
}

} // namespace

// ---- cStatItem

cStatItem::cStatItem(TWindow* parent, int capacity) : TWindow(parent), text_(std::max(capacity, 1), '\0')
{
    Attr.Style = WS_CHILD | WS_VISIBLE;
}

void cStatItem::GetWindowClass(WNDCLASSA& windowClass)
{
    TWindow::GetWindowClass(windowClass);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.style |= CS_HREDRAW | CS_VREDRAW;   // a pane whose size changes is repainted whole
}

void cStatItem::setText(const char* text)
{
    keepText(text);
    paintNow();
}

void cStatItem::keepText(const char* text)
{
    lstrcpynA(text_.data(), text ? text : "", static_cast<int>(text_.size()));
}

void cStatItem::paintNow()
{
    if (!IsWindow())
        return;
    TClientDC dc(GetHandle());
    PaintPane(dc);
}

void cStatItem::Paint(TDC& dc, bool, TRect&)
{
    PaintPane(dc);
}

LRESULT cStatItem::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        TRect client = GetClientRect();
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    // The pane's text is its window text too, so that other programs (and
    // screen readers) can read it.
    if (message == WM_GETTEXTLENGTH)
        return static_cast<LRESULT>(std::strlen(text_.data()));
    if (message == WM_GETTEXT) {
        if (wParam == 0)
            return 0;
        lstrcpynA(reinterpret_cast<char*>(lParam), text_.data(), static_cast<int>(wParam));
        return static_cast<LRESULT>(std::strlen(reinterpret_cast<char*>(lParam)));
    }
    return TWindow::WindowProc(message, wParam, lParam);
}

void cStatItem::PaintPane(TDC& dc)
{
    TRect r = GetClientRect();
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH highlight = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    // The sunken frame: shadow on the left and top, highlight on the right
    // and bottom, one pixel each, two pixels in from the edge.
    dc.FillRect(TRect(r.left + 2, r.top + 2, r.left + 3, r.bottom - 2), shadow);
    dc.FillRect(TRect(r.left + 2, r.top + 2, r.right - 2, r.top + 3), shadow);
    dc.FillRect(TRect(r.right - 3, r.top + 2, r.right - 2, r.bottom - 2), highlight);
    dc.FillRect(TRect(r.left + 2, r.bottom - 3, r.right - 2, r.bottom - 2), highlight);

    TRect inner(r.left + kTextInset, r.top + kTextInset, r.right - kTextInset, r.bottom - kTextInset);
    dc.SetTextColor(TColor::System(COLOR_BTNTEXT));
    dc.SetBkColor(TColor::System(COLOR_BTNFACE));
    const int length = static_cast<int>(std::strlen(text_.data()));
    if (kTextLeft + dc.GetTextExtent(text_.data(), length).cx <= inner.right) {
        dc.ExtTextOut(kTextLeft, 4, ETO_CLIPPED | ETO_OPAQUE, &inner, text_.data(), length);
        return;
    }
    // A text the pane cannot hold (a long project name beside a narrow bar's
    // message pane) ends in an ellipsis, so that what is seen is not taken
    // for the whole text.
    dc.ExtTextOut(kTextLeft, 4, ETO_CLIPPED | ETO_OPAQUE, &inner, "", 0);
    RECT textArea{kTextLeft, 4, inner.right, inner.bottom};
    ::DrawTextA(dc, text_.data(), length, &textArea, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// ---- cStatBar

cStatBar::cStatBar(TWindow* parent) : TWindow(parent)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN;
    loadResourceStringInto(kLineFormat, lineFormat_, sizeof lineFormat_);
    loadResourceStringInto(kColumnFormat, columnFormat_, sizeof columnFormat_);
    loadResourceStringInto(kModifiedText, modifiedText_, sizeof modifiedText_);
    loadResourceStringInto(kInsertText, insertText_, sizeof insertText_);
    loadResourceStringInto(kOverwriteText, overwriteText_, sizeof overwriteText_);
    for (int i = 0; i < kModeCount; ++i)
        loadResourceStringInto(kModeTexts[i], modeTexts_[i], sizeof modeTexts_[i]);
    loadResourceStringInto(kPriorityPositive, priorityPositive_, sizeof priorityPositive_);
    loadResourceStringInto(kPriorityZero, priorityZero_, sizeof priorityZero_);

    // The widths are measured on the screen: the bar has no window yet.
    TScreenDC screen;
    char line[64];
    std::snprintf(line, sizeof line, lineFormat_, 30000);
    char column[64];
    std::snprintf(column, sizeof column, columnFormat_, 30000);
    fullWidth_[Project] = widestOf(screen, {"123456789012345678"});
    fullWidth_[Line] = widestOf(screen, {line});
    fullWidth_[Column] = widestOf(screen, {column});
    fullWidth_[Modified] = widestOf(screen, {modifiedText_});
    fullWidth_[Insert] = widestOf(screen, {insertText_, overwriteText_});
    fullWidth_[Mode] = widestOf(screen, {modeTexts_[0], modeTexts_[1], modeTexts_[2], modeTexts_[3], modeTexts_[4]});
    fullWidth_[Priority] = widestOf(screen, {priorityPositive_, priorityZero_, "IP=0xff"});
    leastProjectWidth_ = widestOf(screen, {"12345678"});
    // The room the message pane keeps where it costs nothing: the
    // connection settings and a run's end notice with the widest exit code,
    // so that the usual texts move no pane.
    char endFormat[80];
    loadResourceStringInto(kProgramEndedText, endFormat, sizeof endFormat);
    char ended[96];
    std::snprintf(ended, sizeof ended, endFormat, -32768);
    usualMessageRoom_ = std::max({wholeTextWidth(screen, "255.255.255.255: 65535"),
                                  wholeTextWidth(screen, "COM255: 115200"), wholeTextWidth(screen, ended)});
    int height = screen.GetTextExtent("A", 1).cy + 10;

    width_ = fullWidth_;
    width_[Message] = 1;
    layOut();
    // The pane's text is inset by 8 on the left and the frame by 3 on the
    // right.
    neededWidth_ = x_[Message] + widestOf(screen, {"255.255.255.255: 65535", "COM255: 115200"}) + 16;
    for (int i = 0; i < kPaneCount; ++i) {
        panes_[i] = new cStatItem(this, kPaneCapacity[i]);
        panes_[i]->Attr.X = x_[i];
        panes_[i]->Attr.Y = 0;
        panes_[i]->Attr.W = width_[i];
        panes_[i]->Attr.H = height;
    }
    Attr.H = height;
}

cStatBar::Widths cStatBar::fitPanes(int messageWidth, const Widths& whole, int& loss) const
{
    // The panes start at their full widths (the project pane at its sample
    // or its name, whichever is wider) and give way, as far as the bar
    // needs it for the message: first what costs no text (each pane down to
    // its text), then the project's name down to eight characters, then the
    // fixed panes' texts one pane after another, the debug mode last, then
    // the rest of the name.
    Widths widths = fullWidth_;
    widths[Project] = std::max(fullWidth_[Project], whole[Project] + kPanePadding - kBarePaneWidth);
    loss = 0;
    if (barWidth_ <= 0)
        return widths;
    int over = messageWidth - barWidth_;
    for (int i = 0; i < Message; ++i)
        over += widths[i];
    const auto giveWay = [&](Pane pane, int downTo) {
        const int given = std::min(over, widths[pane] - std::max(downTo, kBarePaneWidth));
        if (given <= 0)
            return;
        widths[pane] -= given;
        over -= given;
    };
    giveWay(Project, whole[Project]);
    for (const Pane pane : kGiveWayOrder)
        giveWay(pane, whole[pane]);
    giveWay(Project, std::min(leastProjectWidth_, whole[Project]));
    for (const Pane pane : kGiveWayOrder)
        giveWay(pane, kBarePaneWidth);
    giveWay(Project, kBarePaneWidth);
    for (int i = 0; i < Message; ++i)
        loss += std::max(whole[i] - widths[i], 0);
    return widths;
}

void cStatBar::layOut()
{
    // What each pane's text needs to be drawn whole.
    Widths whole{};
    {
        TScreenDC screen;
        for (int i = 0; i < kPaneCount; ++i)
            whole[i] = wholeTextWidth(screen, panes_[i] ? panes_[i]->text() : "");
    }
    // The message pane is measured by the text it shows. Where keeping the
    // room of the usual texts costs no more, it keeps that room, so that
    // the usual texts coming and going move no pane.
    // The message pane's own width is set where the panes are placed.
    const int messageWidth = width_[Message];
    int loss = 0;
    width_ = fitPanes(whole[Message], whole, loss);
    if (whole[Message] < usualMessageRoom_) {
        int usualLoss = 0;
        const Widths usual = fitPanes(usualMessageRoom_, whole, usualLoss);
        if (usualLoss <= loss)
            width_ = usual;
    }
    width_[Message] = messageWidth;
    int x = 0;
    for (int i = 0; i < kPaneCount; ++i) {
        x_[i] = x;
        x += i == Message ? 0 : width_[i];
    }
}

void cStatBar::relayOut()
{
    const Widths before = width_;
    layOut();
    bool moved = false;
    for (int i = 0; i < Message; ++i)
        moved = moved || width_[i] != before[i];
    if (!moved || !IsWindow())
        return;
    placePanes(GetClientRect().Height());
    // A moved pane would keep the picture the screen had at its old place,
    // part of it under its neighbour: all are painted anew.
    ::RedrawWindow(GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void cStatBar::GetWindowClass(WNDCLASSA& windowClass)
{
    TWindow::GetWindowClass(windowClass);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

LRESULT cStatBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        Resize(LOWORD(lParam), HIWORD(lParam));
    return TWindow::WindowProc(message, wParam, lParam);
}

void cStatBar::Resize(int width, int height)
{
    barWidth_ = width;
    layOut();
    placePanes(height);
}

void cStatBar::placePanes(int height)
{
    for (int i = 0; i < Message; ++i)
        if (panes_[i]->IsWindow())
            panes_[i]->MoveWindow(TRect(x_[i], 0, x_[i] + width_[i], height));
    if (barWidth_ - x_[Message] > 0)
        width_[Message] = barWidth_ - x_[Message];
    if (panes_[Message]->IsWindow())
        panes_[Message]->MoveWindow(TRect(x_[Message], 0, x_[Message] + width_[Message], height));
}

void cStatBar::setPane(Pane which, const char* text)
{
    if (!enabled_)
        return;
    // The panes make room for the new text first, so that it is drawn once,
    // at its place.
    panes_[which]->keepText(text);
    relayOut();
    panes_[which]->paintNow();
}

void cStatBar::setCaretPosition(int32_t position)
{
    if (position < 0) {
        setPane(Line, "");
        setPane(Column, "");
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, lineFormat_, static_cast<int>((static_cast<uint32_t>(position) >> 16) & 0xFFFF));
    setPane(Line, text);
    std::snprintf(text, sizeof text, columnFormat_, static_cast<int>(position & 0xFFFF));
    setPane(Column, text);
}

void cStatBar::setModified(bool modified)
{
    setPane(Modified, modified ? modifiedText_ : "");
}

void cStatBar::setInsertMode(bool insert)
{
    setPane(Insert, insert ? insertText_ : overwriteText_);
}

void cStatBar::setModeText(int mode)
{
    setPane(Mode, mode >= 0 && mode < kModeCount ? modeTexts_[mode] : "");
}

void cStatBar::setInterruptPriority(int32_t value)
{
    if (value & 0x8000) {
        setPane(Priority, "");
        return;
    }
    if (gTargetCpuFlag == 1) {
        char text[16];
        std::snprintf(text, sizeof text, "IP=%02x", static_cast<unsigned>(value & 0xFF));
        setPane(Priority, text);
        return;
    }
    if (value > 0)
        setPane(Priority, priorityPositive_);
    else if (value == 0)
        setPane(Priority, priorityZero_);
}

void cStatBar::setMessage(const char* text)
{
    setPane(Message, text);
}

void cStatBar::setProjectName(const char* text)
{
    setPane(Project, text ? text : "");
}

void showConnectionStatus()
{
    if (!gStatusBar)
        return;
    TCOptionsType options;
    getTargetOptions(options);
    char text[64];
    if (options.useTcp)
        std::snprintf(text, sizeof text, "%.16s: %d", options.netAddress, static_cast<int>(options.tcpPort));
    else
        std::snprintf(text, sizeof text, "COM%d: %d", static_cast<int>(options.comPort),
                      static_cast<int>(options.biosBaud));
    gStatusBar->setMessage(text);
}

// The bar's message pane is where the status texts of target requests go.
StatusTextSinkFunction installStatusPane()
{
    return setStatusTextSink(showInMessagePane);
}
