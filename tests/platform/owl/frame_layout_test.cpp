// The decorated frame lays its bars out at the top and the bottom; a tool
// bar button without a handler is disabled and drawn greyed.
#include "platform/owl/application.h"
#include "platform/owl/frame.h"
#include "platform/owl/gadgets.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

namespace {

// Only this first id is entered in the frame's response table, so two buttons on the same bar can
// differ in nothing but whether their command has a handler.
constexpr uint32_t kHandledCommand = 301;
constexpr uint32_t kUnhandledCommand = 302;

class Frame : public TDecoratedFrame {
public:
    Frame() : TDecoratedFrame(nullptr, "decorated", new TWindow(nullptr)) {}
    static const TResponseTable& Table()
    {
        // The table is a function-local static: it is built on the first call and lives until the
        // program ends, so the reference that Table() returns stays valid. It names
        // TWindow::BaseTable() as its base.
        static const TResponseEntry entries[] = {OnCommand(kHandledCommand, &Frame::cmHandled)};
        static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
        return table;
    }
    const TResponseTable& GetResponseTable() const override { return Table(); }
    void cmHandled() { ++handled; }
    int handled = 0;
};

// Gives a window's rectangle in the parent's client coordinates, so that it can be compared with
// GetClientRect(), whose top left corner is 0, 0.
TRect rectIn(HWND parent, const TWindow& window)
{
    RECT rect = window.GetWindowRect();
    // The null source means screen coordinates, and the count of 2 converts the rectangle as its
    // two corner points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A solid red bitmap of 16 by 15 pixels.
HBITMAP redBitmap()
{
    HDC screen = GetDC(nullptr);
    // Made for the screen and not for the memory context, which starts with a monochrome bitmap
    // and would give one that cannot hold red.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 15);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, 16, 15};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(memory, &all, red);
    DeleteObject(red);
    // The bitmap must be out of the memory context before that is deleted and before the bitmap
    // can be selected elsewhere.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

TEST(DecoratedFrame, BarsAtTopAndBottomAndTheClientBetween)
{
    TApplication app;
    auto* frame = new Frame;
    app.SetMainWindow(frame);
    auto* top = new TWindow(frame);
    // Both heights are set before Create(), and the checks below expect exactly these 20 and 15
    // pixels.
    top->Attr.H = 20;
    auto* bottom = new TWindow(frame);
    bottom->Attr.H = 15;
    frame->Insert(*top, TDecoratedFrame::Top);
    frame->Insert(*bottom, TDecoratedFrame::Bottom);
    ASSERT_TRUE(frame->Create());
    frame->Show(SW_SHOWNORMAL);
    frame->MoveWindow(TRect(0, 0, 400, 300));
    app.PumpWaitingMessages();

    TRect area = frame->GetClientRect();
    TRect topRect = rectIn(*frame, *top);
    TRect bottomRect = rectIn(*frame, *bottom);
    TRect clientRect = rectIn(*frame, *frame->GetClientWindow());
    EXPECT_EQ(topRect.top, 0);
    EXPECT_EQ(topRect.Height(), 20);
    EXPECT_EQ(topRect.Width(), area.Width());
    EXPECT_EQ(bottomRect.bottom, area.bottom);
    EXPECT_EQ(bottomRect.Height(), 15);
    EXPECT_EQ(clientRect.top, 20);
    // With a client area 260 high, the client window would reach from 20 to 245.
    EXPECT_EQ(clientRect.bottom, area.bottom - 15);
}

TEST(ControlBar, ButtonWithoutHandlerIsDisabledAndDrawnGreyed)
{
    TApplication app;
    auto* frame = new Frame;
    app.SetMainWindow(frame);
    auto* bar = new TControlBar(frame);
    bar->Insert(new TButtonGadget(kHandledCommand, redBitmap()));
    bar->Insert(new TSeparatorGadget);
    bar->Insert(new TButtonGadget(kUnhandledCommand, redBitmap()));
    frame->Insert(*bar, TDecoratedFrame::Top);
    ASSERT_TRUE(frame->Create());
    frame->Show(SW_SHOWNORMAL);
    frame->MoveWindow(TRect(0, 0, 400, 300));
    app.PumpWaitingMessages();
    app.IdleAction(0);
    // Paints what is still invalid at once, so that the capture below does not depend on a later
    // paint message.
    UpdateWindow(*bar);

    auto* handled = static_cast<TButtonGadget*>(bar->Gadgets()[0].get());
    // Index 1 is the separator, so the second button is gadget 2; the casts rely on this order of
    // insertion.
    auto* unhandled = static_cast<TButtonGadget*>(bar->Gadgets()[2].get());
    EXPECT_TRUE(handled->GetEnabled());
    EXPECT_FALSE(unhandled->GetEnabled());

    WindowCapture picture(*bar);
    bool enabledRed = picture.contains(RGB(255, 0, 0), bar->GadgetBounds(0));
    // Both buttons carry the same red bitmap. Finding red in the first shows that the capture
    // works, so its absence in the second comes from the greyed drawing.
    bool disabledRed = picture.contains(RGB(255, 0, 0), bar->GadgetBounds(2));
    EXPECT_TRUE(enabledRed) << picture.keepForInspection("control_bar_enabled");
    EXPECT_FALSE(disabledRed) << picture.keepForInspection("control_bar_disabled");

    // A click on the enabled button sends its command to the frame.
    TRect button = bar->GadgetBounds(0);
    LPARAM at = MAKELPARAM(button.left + 4, button.top + 4);
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    bar->SendMessage(WM_LBUTTONUP, 0, at);
    app.PumpWaitingMessages();
    EXPECT_EQ(frame->handled, 1);
}

} // namespace
