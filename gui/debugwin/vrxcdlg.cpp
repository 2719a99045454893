// The busy box and its controller.
#include "gui/debugwin/vrxcdlg.h"

#include "compcore/base/exceptions.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/tc_requests.h"
#include "platform/owl/controls.h"
#include "platform/owl/pending_exception.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"

cDialogControl gBusyBox;
int32_t gBusyBoxWidth = 0;
int32_t gBusyBoxHeight = 0;

namespace {

constexpr const char* kBusySourceFile = "gui\\common\\vrxcdlg";
constexpr int32_t kCancelLine = 432;

HWND gBusyMainWindow = nullptr;

void enableMainWindow(bool enable)
{
    if (gBusyMainWindow && IsWindow(gBusyMainWindow))
        EnableWindow(gBusyMainWindow, enable);
}

// The frame around the main window (the top-level window that holds it).
HWND mainFrame()
{
    return gBusyMainWindow ? GetAncestor(gBusyMainWindow, GA_ROOT) : nullptr;
}

} // namespace

// ---- cDlgMsg

cDlgMsg::cDlgMsg(TWindow* owner, uint8_t mode, const char* caption)
    : TDialog(owner, "DIALOG_EMPTY", &programModule()), caption_(caption ? caption : "")
{
    LONG units = GetDialogBaseUnits();
    int baseX = LOWORD(units);
    int baseY = HIWORD(units);
    int width = gCompileToFile ? 600 : 480;   // a compile to file shows board names
    int height = (mode == 1 ? 9 : 5) * baseY;
    gBusyBoxWidth = width + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    gBusyBoxHeight = GetSystemMetrics(SM_CYCAPTION) + height + 2 * GetSystemMetrics(SM_CYDLGFRAME);

    text_ = new TStatic(this, kTextId, "                      ", 3 * baseX, baseY, width - 6 * baseX, 3 * baseY);
    text_->Attr.Style = WS_CHILD | WS_VISIBLE | SS_LEFT;
    if (mode == 1) {
        char cancelText[64];
        loadResourceStringInto(kCancelText, cancelText, sizeof cancelText);
        // Not the default button: an Enter meant for a box that opens over
        // this one must not cancel the operation.
        cancel_ = new TButton(this, IDCANCEL, cancelText, (width - 8 * baseX) / 2, 5 * baseY, 8 * baseX, 2 * baseY,
                              false);
        cancel_->Attr.Style |= WS_TABSTOP;
    }
}

cDlgMsg::~cDlgMsg()
{
    enableMainWindow(true);
    if (GetHandle())
        DestroyWindow(GetHandle());
}

void cDlgMsg::SetupWindow()
{
    TDialog::SetupWindow();
    HWND frame = mainFrame();
    int x;
    int y;
    if (frame && ::IsZoomed(frame)) {
        x = (GetSystemMetrics(SM_CXSCREEN) - gBusyBoxWidth) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - gBusyBoxHeight - GetSystemMetrics(SM_CYCAPTION)) / 2;
    } else {
        RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (frame)
            ::GetWindowRect(frame, &over);
        x = over.left + (over.right - over.left - gBusyBoxWidth) / 2;
        y = over.top + (over.bottom - over.top - gBusyBoxHeight) / 2;
    }
    SetWindowPos(nullptr, x, y, gBusyBoxWidth, gBusyBoxHeight, SWP_NOACTIVATE | SWP_NOZORDER);
    SetCaption(caption_.c_str());
}

LRESULT cDlgMsg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // However the window goes (Cancel or a close), the operation that polls
    // sees a cancel, and a link request waiting in its own loop ends now.
    if (message == WM_DESTROY) {
        cancelled_ = 1;
        tcAbort();
    }
    // Enter asks the dialog for its default command, OK, which this box does
    // not have: it does nothing.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK)
        return 0;
    return TDialog::WindowProc(message, wParam, lParam);
}

void cDlgMsg::setText(const char* text)
{
    text_->SetText(text);
}

std::string cDlgMsg::text() const
{
    return text_->GetText();
}

void cDlgMsg::setCaption(const char* caption)
{
    caption_ = caption ? caption : "";
    if (GetHandle())
        SetCaption(caption_.c_str());
}

// ---- cDialogControl

cDialogControl::~cDialogControl()
{
    delete box_;
}

void cDialogControl::open(uint8_t mode, const char* caption, const char* firstLine)
{
    enableMainWindow(false);
    gBusyBoxOpen = 1;
    firstLine_ = firstLine ? firstLine : "";
    if (box_)
        return;
    box_ = new cDlgMsg(gBusyMainWindow ? TWindow::FromHandle(gBusyMainWindow) : nullptr, mode, caption);
    if (!box_->Create()) {
        delete box_;
        box_ = nullptr;
        return;
    }
    box_->Show(SW_SHOWNORMAL);
}

void cDialogControl::close()
{
    enableMainWindow(true);
    gBusyBoxOpen = 0;
    if (!box_)
        return;
    cDlgMsg* box = box_;
    box_ = nullptr;
    box->Destroy(IDCANCEL);
    delete box;
}

void cDialogControl::addLine(const char* text)
{
    if (!box_)
        return;
    std::string shown = firstLine_.empty() ? std::string(text ? text : "") : firstLine_ + "\n" + (text ? text : "");
    box_->setText(shown.c_str());
}

void cDialogControl::setCaption(const char* caption)
{
    if (box_)
        box_->setCaption(caption);
}

void cDialogControl::poll()
{
    if (!box_)
        return;
    try {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The quit belongs to the outer loop: put it back and end the
                // operation as a cancel, so that the program can end.
                PostQuitMessage(static_cast<int>(message.wParam));
                tcAbort();
                throw xUserCancel(kBusySourceFile, kCancelLine);
            }
            if (message.message != WM_SYSKEYUP &&
                !(box_->GetHandle() && IsDialogMessageA(box_->GetHandle(), &message))) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            rethrowPendingException();
        }
        if (box_->cancelled()) {
            tcAbort();
            throw xUserCancel(kBusySourceFile, kCancelLine);
        }
    } catch (...) {
        // The box goes at once; the flag stays until the catcher closes.
        delete box_;
        box_ = nullptr;
        throw;
    }
}

void setBusyBoxMainWindow(HWND window)
{
    gBusyMainWindow = window;
}

HWND busyBoxMainWindow()
{
    return gBusyMainWindow;
}

namespace {
void boxOpen(uint8_t mode, const char* caption, const char* firstLine)
{
    gBusyBox.open(mode, caption, firstLine);
}
void boxClose()
{
    gBusyBox.close();
}
void boxCaption(const char* caption)
{
    gBusyBox.setCaption(caption);
}
void boxLine(const char* text)
{
    gBusyBox.addLine(text);
}
void boxPoll()
{
    gBusyBox.poll();
}
const BusyBoxOperations kBusyBoxOperations{boxOpen, boxClose, boxCaption};
} // namespace

void installBusyBox(bool install)
{
    setBusyBoxOperations(install ? &kBusyBoxOperations : nullptr);
    setBusyLineSink(install ? boxLine : nullptr);
    setBusyPollFunction(install ? boxPoll : nullptr);
}
