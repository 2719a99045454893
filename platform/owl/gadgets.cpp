// The control bar and its button and separator gadgets.
#include "platform/owl/gadgets.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Space on each side of a gadget's content, enough for the drawn edge and for the one pixel a
// pressed glyph moves.
constexpr int kButtonBorder = 3;
constexpr int kBarMargin = 2;
constexpr int kGadgetFontPoints = 10;

int gadgetFontHeight()
{
    TScreenDC screen;
    // A negative font height means the height of the characters without the leading. At 96 pixels
    // per inch, 10 points give -13.
    return -MulDiv(kGadgetFontPoints, screen.GetDeviceCaps(LOGPIXELSY), 72);
}

TSize bitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    // Without a readable bitmap the gadget still gets a usable size of 16 by 15.
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return TSize(16, 15);
    return TSize(info.bmWidth, info.bmHeight);
}

class TMonoBitmap : public TGdiObject<HBITMAP> {
public:
    explicit TMonoBitmap(const TSize& size) : TGdiObject(CreateBitmap(size.cx, size.cy, 1, 1, nullptr)) {}
};

// The glyphs are drawn on light grey, which stands for the button's face
// whatever colour the face has.
const TColor kGlyphFace(0xC0, 0xC0, 0xC0);
// Raster operations on a monochrome mask: paint the brush where the mask is
// black and keep the destination where it is white.
constexpr DWORD kPaintWhereMaskIsBlack = 0x00B8074A;

// A monochrome copy of the glyph: white where it shows the face (and white
// too, when asked), black elsewhere. A colour-to-mono copy turns the
// source's background colour white and every other colour black.
void makeMask(TDC& mask, TDC& glyph, const TSize& size, bool whiteIsBackground)
{
    TColor oldBackground = glyph.SetBkColor(kGlyphFace);
    BitBlt(mask, 0, 0, size.cx, size.cy, glyph, 0, 0, SRCCOPY);
    if (whiteIsBackground) {
        glyph.SetBkColor(TColor(0xFF, 0xFF, 0xFF));
        // SRCPAINT combines this copy with the first by OR, so a pixel is white when it matched
        // either colour.
        BitBlt(mask, 0, 0, size.cx, size.cy, glyph, 0, 0, SRCPAINT);
    }
    glyph.SetBkColor(oldBackground);
}

// A glyph's mask in a memory context, with the destination's colours set
// so that the mask's white is white and its black black when blitted there;
// the colours go back at the end.
class MaskedGlyph {
public:
    MaskedGlyph(TDC& dc, TDC& glyph, const TSize& size, bool whiteIsBackground)
        : dc_(dc), mask_(size), maskDC_(dc), oldText_(dc.SetTextColor(TColor(0, 0, 0))),
          oldBackground_(dc.SetBkColor(TColor(0xFF, 0xFF, 0xFF)))
    {
        maskDC_.SelectObject(mask_);
        makeMask(maskDC_, glyph, size, whiteIsBackground);
    }
    ~MaskedGlyph()
    {
        dc_.SetTextColor(oldText_);
        dc_.SetBkColor(oldBackground_);
    }
    // A copy would put the destination's colours back twice.
    MaskedGlyph(const MaskedGlyph&) = delete;
    MaskedGlyph& operator=(const MaskedGlyph&) = delete;
    HDC mask() const { return maskDC_; }

private:
    TDC& dc_;
    TMonoBitmap mask_;   // outlives the context it is selected into
    TMemoryDC maskDC_;
    TColor oldText_;
    TColor oldBackground_;
};

// Draws the glyph over the face: the face pixels stay the face's colour.
void paintEnabled(TDC& dc, TDC& glyph, int x, int y, const TSize& size)
{
    MaskedGlyph masked(dc, glyph, size, false);
    // Two XORs with the glyph cancel out where the mask is white, leaving the destination D: (D ^
    // G) & 1s ^ G = D. Where the mask is black, the AND clears the pixel and the last XOR leaves
    // the glyph: 0 ^ G = G. The order of the three steps matters.
    BitBlt(dc, x, y, size.cx, size.cy, glyph, 0, 0, SRCINVERT);
    BitBlt(dc, x, y, size.cx, size.cy, masked.mask(), 0, 0, SRCAND);
    BitBlt(dc, x, y, size.cx, size.cy, glyph, 0, 0, SRCINVERT);
}

// Draws the glyph greyed out: its dark pixels as an etched shape, a
// highlight one pixel down and right under the shadow colour, so that a
// disabled button still shows what it does.
void paintDisabled(TDC& dc, TDC& glyph, int x, int y, const TSize& size)
{
    // White counts as background here, so only the glyph's darker pixels are etched.
    MaskedGlyph masked(dc, glyph, size, true);
    TBrush highlight(TColor::System(COLOR_BTNHIGHLIGHT));
    TBrush shadow(TColor::System(COLOR_BTNSHADOW));
    // The old brush goes back into the context before the two local brushes are destroyed.
    HGDIOBJ oldBrush = ::SelectObject(dc, highlight);
    // The highlight is drawn first, so that the shadow covers it where the two overlap.
    BitBlt(dc, x + 1, y + 1, size.cx, size.cy, masked.mask(), 0, 0, kPaintWhereMaskIsBlack);
    ::SelectObject(dc, shadow);
    BitBlt(dc, x, y, size.cx, size.cy, masked.mask(), 0, 0, kPaintWhereMaskIsBlack);
    ::SelectObject(dc, oldBrush);
}

} // namespace

// The bitmap resource has the same id as the command; without a module it comes from the program's
// own.
TButtonGadget::TButtonGadget(uint32_t command, TModule* module)
    : TButtonGadget(command, (module ? module : &programModule())->LoadBitmap(command))
{
}

// The gadget takes over the bitmap and deletes it in its destructor, so the caller must neither
// delete it nor give it to a second gadget.
TButtonGadget::TButtonGadget(uint32_t command, HBITMAP bitmap)
    : command_(command), bitmap_(bitmap), bitmapSize_(bitmapSize(bitmap))
{
}

TButtonGadget::~TButtonGadget()
{
    if (bitmap_)
        DeleteObject(bitmap_);
}

TSize TButtonGadget::GetDesiredSize() const
{
    // A glyph of 16 by 15 gives a button of 22 by 21.
    return TSize(bitmapSize_.cx + 2 * kButtonBorder, bitmapSize_.cy + 2 * kButtonBorder);
}

void TButtonGadget::Paint(TDC& dc, const TRect& bounds)
{
    RECT edge = bounds;
    DrawEdge(dc, &edge, state_ == Down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A pressed button's glyph moves one pixel down and right, which still fits inside the border.
    int offset = state_ == Down ? 1 : 0;
    int x = bounds.left + kButtonBorder + offset;
    int y = bounds.top + kButtonBorder + offset;
    // A button without a bitmap shows just its edge.
    if (!bitmap_)
        return;
    TMemoryDC memory(dc);
    memory.SelectObject(bitmap_);
    if (enabled_)
        paintEnabled(dc, memory, x, y, bitmapSize_);
    else
        paintDisabled(dc, memory, x, y, bitmapSize_);
}

TTextGadget::TTextGadget(uint32_t id, int characters, const char* text) : id_(id), text_(text ? text : "")
{
    TScreenDC screen;
    TFont font("Arial", gadgetFontHeight());
    screen.SelectObject(font);
    TEXTMETRICA metrics{};
    screen.GetTextMetrics(metrics);
    // The size is fixed here from the number of characters, not from the text: 10 characters of an
    // average width of 6 give 66 pixels with the borders.
    size_ = TSize(characters * metrics.tmAveCharWidth + 2 * kButtonBorder, metrics.tmHeight + 2 * kButtonBorder);
}

void TTextGadget::Paint(TDC& dc, const TRect& bounds)
{
    RECT edge = bounds;
    // BF_ADJUST shrinks the rectangle to the inside of the edge, and the text is then placed in
    // what is left.
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    DrawTextA(dc, text_.c_str(), static_cast<int>(text_.size()), &edge,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    dc.SetBkMode(oldMode);
}

TControlBar::TControlBar(TWindow* parent) : TWindow(parent), font_("Arial", gadgetFontHeight())
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    // With no gadgets yet, this gives the bar a height from its font, so a frame can place it at
    // once.
    UpdateHeight();
}

void TControlBar::GetWindowClass(WNDCLASSA& windowClass)
{
    TWindow::GetWindowClass(windowClass);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

// The bar owns the gadget from here on. Gadgets are shown from left to right in the order of
// insertion.
void TControlBar::Insert(TGadget* gadget)
{
    gadgets_.emplace_back(gadget);
    UpdateHeight();
    if (GetHandle())
        Invalidate();
}

// The tallest gadget sets the height: a button of 21 gives a bar of 25 with both margins. Only
// Attr.H changes here; the window takes the new height when the frame's Layout next runs.
void TControlBar::UpdateHeight()
{
    int height = 0;
    for (auto& gadget : gadgets_)
        height = std::max<int>(height, gadget->GetDesiredSize().cy);
    if (height == 0) {
        TScreenDC screen;
        screen.SelectObject(font_);
        TEXTMETRICA metrics{};
        screen.GetTextMetrics(metrics);
        height = metrics.tmHeight;
    }
    Attr.H = height + 2 * kBarMargin;
}

// Positions are not stored but added up from the sizes each time, so painting, hit tests and tips
// agree. With two buttons 22 wide, the first spans 2 to 24 and the second starts at 24. An index
// past the end gives an empty rectangle.
TRect TControlBar::GadgetBounds(size_t index) const
{
    int x = kBarMargin;
    for (size_t i = 0; i < gadgets_.size(); ++i) {
        TSize size = gadgets_[i]->GetDesiredSize();
        // A gadget that asks for no height still gets one pixel.
        if (i == index)
            return TRect(x, kBarMargin, x + size.cx, kBarMargin + std::max<int>(size.cy, 1));
        x += size.cx;
    }
    return TRect();
}

TGadget* TControlBar::GadgetWithId(uint32_t id) const
{
    for (auto& gadget : gadgets_)
        if (gadget->GetId() == id)
            return gadget.get();
    return nullptr;
}

void TControlBar::InvalidateGadget(uint32_t id)
{
    // The search does not stop at the first match, so every gadget with this id is repainted.
    for (size_t i = 0; i < gadgets_.size(); ++i)
        if (gadgets_[i]->GetId() == id && GetHandle())
            InvalidateRect(GadgetBounds(i));
}

TWindow* TControlBar::CommandTarget() const
{
    return GetParentObject();
}

void TControlBar::SetupWindow()
{
    TWindow::SetupWindow();
    // The tip source must be set before the window is created, or the bar gets no tips.
    if (!tipSource_)
        return;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    toolTips_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetHandle(), nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    AddTools();
}

// One tool per button, over the button's bounds; its text is asked for when
// the tip shows. The tip control watches the bar's mouse messages itself.
void TControlBar::AddTools()
{
    if (!toolTips_)
        return;
    for (size_t i = 0; i < gadgets_.size(); ++i) {
        if (!dynamic_cast<TButtonGadget*>(gadgets_[i].get()))
            continue;
        TOOLINFOA tool{};
        // The size every version of the control knows.
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = GetHandle();
        // The command id comes back as idFrom when the text is asked for, and TipText looks the
        // text up by it.
        tool.uId = gadgets_[i]->GetId();
        tool.rect = GadgetBounds(i);
        tool.lpszText = LPSTR_TEXTCALLBACKA;
        ::SendMessageA(toolTips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

LRESULT TControlBar::TipText(NMHDR& header)
{
    auto& info = reinterpret_cast<NMTTDISPINFOA&>(header);
    // The tip control reads the text after this method has returned, so the string is kept in a
    // member; a local one would be gone by then.
    tipText_ = tipSource_ ? tipSource_(static_cast<uint32_t>(header.idFrom)) : std::string();
    info.lpszText = const_cast<char*>(tipText_.c_str());
    info.hinst = nullptr;
    return 0;
}

void TControlBar::Paint(TDC& dc, bool, TRect&)
{
    dc.SelectObject(font_);
    for (size_t i = 0; i < gadgets_.size(); ++i)
        gadgets_[i]->Paint(dc, GadgetBounds(i));
}

int TControlBar::GadgetAt(const POINT& point) const
{
    // Gadgets with id 0 cannot be hit.
    for (size_t i = 0; i < gadgets_.size(); ++i)
        if (gadgets_[i]->GetId() && GadgetBounds(i).Contains(point))
            return static_cast<int>(i);
    return -1;
}

bool TControlBar::IdleAction(long idleCount)
{
    TWindow* target = CommandTarget();
    // The buttons are refreshed once per idle spell, at its first step, and only when there is a
    // window to answer for the commands.
    if (idleCount == 0 && target && target->GetHandle()) {
        for (size_t i = 0; i < gadgets_.size(); ++i) {
            auto* button = dynamic_cast<TButtonGadget*>(gadgets_[i].get());
            if (!button)
                continue;
            // The enabler starts out disabled and unchecked, so a button is greyed unless the
            // target enables its command.
            TCommandEnabler enabler(button->GetId());
            target->RouteCommandEnable(enabler);
            TButtonGadget::TState state = enabler.GetCheck() ? TButtonGadget::Down : TButtonGadget::Up;
            // Only a button whose state has changed is repainted; otherwise each idle pass would
            // redraw the whole bar.
            if (button->GetEnabled() != enabler.IsEnabled() || button->GetButtonState() != state) {
                button->SetEnabled(enabler.IsEnabled());
                button->SetButtonState(state);
                InvalidateRect(GadgetBounds(i));
            }
        }
    }
    return TWindow::IdleAction(idleCount);
}

LRESULT TControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The coordinates are signed: with the mouse captured, a point left of or above the bar is
    // negative.
    POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    switch (message) {
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->hwndFrom == toolTips_ && header->code == TTN_GETDISPINFOA)
            return TipText(*header);
        return TWindow::WindowProc(message, wParam, lParam);
    }
    case WM_DESTROY:
        // The tip window is a pop-up and not a child of the bar, so the bar destroys it itself.
        // The handle is cleared so that it is not used again.
        if (toolTips_)
            ::DestroyWindow(toolTips_);
        toolTips_ = nullptr;
        return TWindow::WindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN: {
        int index = GadgetAt(point);
        auto* button = index >= 0 ? dynamic_cast<TButtonGadget*>(gadgets_[index].get()) : nullptr;
        // A disabled button swallows the click without being pressed.
        if (button && button->GetEnabled()) {
            pressed_ = index;
            button->SetButtonState(TButtonGadget::Down);
            InvalidateRect(GadgetBounds(static_cast<size_t>(index)));
            // The capture brings the release to the bar even when the mouse has left it by then.
            SetCapture(GetHandle());
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (pressed_ >= 0) {
            int index = pressed_;
            pressed_ = -1;
            ReleaseCapture();
            // pressed_ is set above only for a button gadget, which is what makes this cast valid.
            auto* button = static_cast<TButtonGadget*>(gadgets_[index].get());
            // The button goes up even when its command is checked; the next idle pass puts a
            // checked one down again.
            button->SetButtonState(TButtonGadget::Up);
            InvalidateRect(GadgetBounds(static_cast<size_t>(index)));
            // The command is sent only when the mouse is released over the button that was
            // pressed, so moving off it cancels the click. It is posted, so it runs after this
            // mouse message is finished.
            if (GadgetAt(point) == index && CommandTarget())
                CommandTarget()->PostMessage(WM_COMMAND, MAKEWPARAM(button->GetId(), 0), 0);
        }
        return 0;
    default:
        return TWindow::WindowProc(message, wParam, lParam);
    }
}
