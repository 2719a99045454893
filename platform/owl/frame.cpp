// Frames, decorated frames and the MDI frame, client and children.
#include "platform/owl/frame.h"

#include "platform/owl/application.h"
#include "platform/owl/pending_exception.h"

#include <numeric>

// Builds top-level and MDI frames around one client window and keeps that client fitted to the
// frame. Menu and icon may be set before the window exists: they are held in members and attached
// at WM_CREATE. Sizing and set-up go through the virtual Layout, which the decorated frame
// overrides to take its bars off the area first. The MDI classes replace creation, destruction and
// default processing with the calls the system's MDI client needs, and BeginModal runs a nested
// message loop on a frame.
TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* client, TModule* module)
    : TWindow(parent, title, module), client_(nullptr)
{
    Attr.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    if (!parent)
        Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    SetClientWindow(client);
}

TFrameWindow::~TFrameWindow()
{
    if (menu_ && !IsWindow())
        DestroyMenu(menu_);
}

void TFrameWindow::SetClientWindow(TWindow* client)
{
    client_ = client;
    if (client_)
        AdoptChild(*client_);
}

void TFrameWindow::GetWindowClass(WNDCLASSA& windowClass)
{
    TWindow::GetWindowClass(windowClass);
    // A window class takes a system colour as its index plus one, so that index 0 is not read as
    // no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
}

// The frame owns the menu from here on. Without a window the handle is only stored, and WM_CREATE
// attaches it later.
void TFrameWindow::SetMenu(HMENU menu)
{
    HMENU old = menu_;
    menu_ = menu;
    if (GetHandle()) {
        ::SetMenu(GetHandle(), menu);
        DrawMenuBar(GetHandle());
    }
    // The old menu goes only after the new one has replaced it on the window, and setting the same
    // menu again must not destroy it.
    if (old && old != menu)
        DestroyMenu(old);
}

bool TFrameWindow::AssignMenu(const char* name)
{
    HMENU menu = GetModule()->LoadMenu(name);
    // When the menu cannot be loaded, the present one stays in place.
    if (!menu)
        return false;
    SetMenu(menu);
    return true;
}

void TFrameWindow::SetIcon(TModule* module, const char* name)
{
    icon_ = (module ? module : &programModule())->LoadIcon(name);
    if (GetHandle() && icon_)
        ::SendMessageA(GetHandle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
}

void TFrameWindow::SetupWindow()
{
    TWindow::SetupWindow();
    // Layout skips a client that has no window yet, so it runs after the base class's set-up.
    Layout();
    // An MDI child is activated, and takes the focus, while it is created,
    // before its client exists to be handed the focus: the keys would go to
    // the frame, which reads none.
    if (client_ && client_->GetHandle() && ::GetFocus() == GetHandle())
        client_->SetFocus();
}

void TFrameWindow::Layout()
{
    if (client_ && client_->GetHandle()) {
        TRect area = GetClientRect();
        client_->MoveWindow(area);
    }
}

int TFrameWindow::BeginModal(HWND owner)
{
    // Only an owner that was enabled is disabled and enabled again. An owner already disabled, by
    // an outer modal loop for example, stays so when this one ends.
    const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerWasEnabled)
        ::EnableWindow(owner, FALSE);
    modal_ = true;
    modalEnded_ = false;
    // This is the answer when the window goes away or a quit message arrives without a call to
    // EndModal.
    modalResult_ = IDCANCEL;
    TApplication* application = GetApplicationObject();
    long idleCount = 0;
    try {
        while (!modalEnded_ && IsWindow()) {
            MSG message;
            // Peeking instead of blocking lets idle work run whenever the queue is empty.
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    // The quit message has been removed from the queue here, so it is posted again
                    // with its exit code for the outer loop to see.
                    PostQuitMessage(static_cast<int>(message.wParam));
                    break;
                }
                if (!application || !application->ProcessAppMsg(message)) {
                    TranslateMessage(&message);
                    DispatchMessageA(&message);
                }
                if (application)
                    application->DeleteCondemned();
                // This may throw; the catch block below then enables the owner again before the
                // exception leaves.
                rethrowPendingException();
                // Each message starts the idle count over. TControlBar refreshes its buttons only
                // at count 0, so they are asked again after every burst of messages.
                idleCount = 0;
            } else if (!IdleAction(idleCount++)) {
                // IdleAction has no more to do, so the thread sleeps until a new message comes.
                WaitMessage();
            }
        }
    } catch (...) {
        modal_ = false;
        if (ownerWasEnabled)
            ::EnableWindow(owner, TRUE);
        throw;
    }
    // The owner is enabled before the caller can destroy this frame; otherwise the system would
    // have to activate some other window.
    modal_ = false;
    if (ownerWasEnabled)
        ::EnableWindow(owner, TRUE);
    return modalResult_;
}

// This only sets the result and the flag. The loop in BeginModal stops at its next test, after the
// current message is finished, and the window itself is not destroyed.
void TFrameWindow::EndModal(int result)
{
    modalResult_ = result;
    modalEnded_ = true;
}

LRESULT TFrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A class whose table has an entry for the message takes it over completely, and the built-in
    // steps below are skipped.
    if (!Find(TResponseEntry::Message, message)) {
        switch (message) {
        case WM_CREATE:
            if (menu_)
                ::SetMenu(GetHandle(), menu_);
            if (icon_)
                ::SendMessageA(GetHandle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
            break;
        case WM_SIZE:
            // A minimized frame has no useful client area, so the client keeps its last size.
            if (wParam != SIZE_MINIMIZED)
                Layout();
            break;
        case WM_SETFOCUS:
            if (client_ && client_->GetHandle()) {
                // The frame reads no keys itself, so it passes the focus on to its client.
                client_->SetFocus();
                return DefaultProcessing(message, wParam, lParam);
            }
            break;
        default:
            break;
        }
    }
    return TWindow::WindowProc(message, wParam, lParam);
}

TDecoratedFrame::TDecoratedFrame(TWindow* parent, const char* title, TWindow* client, TModule* module)
    : TFrameWindow(parent, title, client, module)
{
}

void TDecoratedFrame::Insert(TWindow& decoration, TLocation location)
{
    // Inserting a decoration again moves it to the new place.
    for (auto it = decorations_.begin(); it != decorations_.end(); ++it)
        if (it->first == &decoration) {
            // Erasing invalidates the iterator, so the loop must stop here.
            decorations_.erase(it);
            break;
        }
    decorations_.emplace_back(&decoration, location);
    if (GetHandle()) {
        if (!decoration.GetHandle())
            decoration.Create();
        Layout();
    }
}

// Bars take their strips in the order of insertion, from the edges inwards, and the client gets
// the rest. In an 800 by 600 area, a top bar of 25 and a bottom bar of 20 leave the client at 0,
// 25 with a size of 800 by 555.
void TDecoratedFrame::Layout()
{
    if (!GetHandle())
        return;
    TRect area = GetClientRect();
    for (auto& [decoration, location] : decorations_) {
        // A hidden bar takes no space. The bar's own style bit is read because IsWindowVisible
        // would also be false while the frame is still hidden.
        if (!decoration->GetHandle() || !(GetWindowLongPtrA(*decoration, GWL_STYLE) & WS_VISIBLE))
            continue;
        int height = decoration->Attr.H;
        if (location == Top) {
            decoration->MoveWindow(TRect(area.left, area.top, area.right, area.top + height));
            area.top += height;
        } else {
            decoration->MoveWindow(TRect(area.left, area.bottom - height, area.right, area.bottom));
            area.bottom -= height;
        }
    }
    // The client's background and children are erased at the paint, not
    // at the move: the client lays out its children on its new size first,
    // and a child that moves then is painted once, not before and after.
    if (client_ && client_->GetHandle())
        client_->SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(),
                              SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
}

HMENU TMenuDescr::WindowPopup() const
{
    if (!Menu || GroupCount[4] == 0)
        return nullptr;
    // The Window group starts after the pop-ups of the first four groups: counts of 1, 1, 0, 2, 1,
    // 1 give position 4, the fifth pop-up.
    int position = std::accumulate(GroupCount.begin(), GroupCount.begin() + 4, 0);
    return GetSubMenu(Menu, position);
}

TMDIClient::TMDIClient(TModule* module) : TWindow(nullptr, nullptr, module)
{
    Attr.Style = WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL;
    Attr.ExStyle = WS_EX_CLIENTEDGE;
    // The size stays zero until the frame's Layout places the client.
    Attr.X = Attr.Y = Attr.W = Attr.H = 0;
}

HWND TMDIClient::PerformCreate()
{
    // No window pop-up is known yet; SetWindowMenu hands it over later. Commands of the program
    // must stay clear of the ids from kFirstChildId on.
    CLIENTCREATESTRUCT create{nullptr, kFirstChildId};
    HWND parent = GetParentObject() ? GetParentObject()->GetHandle() : nullptr;
    return CreateWindowExA(Attr.ExStyle, "MDICLIENT", nullptr, Attr.Style, Attr.X, Attr.Y, Attr.W, Attr.H, parent,
                           nullptr, GetModuleHandleA(nullptr), &create);
}

TMDIChild* TMDIClient::GetActiveMDIChild() const
{
    HWND active = reinterpret_cast<HWND>(::SendMessageA(GetHandle(), WM_MDIGETACTIVE, 0, 0));
    // The result is null when the active window is not a TMDIChild.
    return dynamic_cast<TMDIChild*>(FromHandle(active));
}

void TMDIClient::SetWindowMenu(HMENU frameMenu, HMENU windowPopup)
{
    ::SendMessageA(GetHandle(), WM_MDISETMENU, reinterpret_cast<WPARAM>(frameMenu),
                   reinterpret_cast<LPARAM>(windowPopup));
}

TDecoratedMDIFrame::TDecoratedMDIFrame(const char* title, TMDIClient& client, TModule* module)
    : TDecoratedFrame(nullptr, title, nullptr, module), mdiClient_(&client)
{
    SetClientWindow(&client);
}

void TDecoratedMDIFrame::SetMenuDescr(const TMenuDescr& descr)
{
    SetMenu(descr.Menu);
    // The window list can be connected only when both windows exist; before that, just the menu is
    // stored.
    if (GetHandle() && mdiClient_->GetHandle()) {
        mdiClient_->SetWindowMenu(descr.Menu, descr.WindowPopup());
        DrawMenuBar(GetHandle());
    }
}

bool TDecoratedMDIFrame::PreProcessMsg(MSG& message)
{
    // The MDI keys, such as Ctrl+F6 for the next child, are tried before the frame's own handling.
    if (mdiClient_->GetHandle() && TranslateMDISysAccel(mdiClient_->GetHandle(), &message))
        return true;
    return TDecoratedFrame::PreProcessMsg(message);
}

LRESULT TDecoratedMDIFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The bars and the client are placed here; DefFrameProc would give the
    // client the whole area.
    if (message == WM_SIZE && !Find(TResponseEntry::Message, message)) {
        if (wParam != SIZE_MINIMIZED)
            Layout();
        return 0;
    }
    return TDecoratedFrame::WindowProc(message, wParam, lParam);
}

LRESULT TDecoratedMDIFrame::DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An MDI frame must end in DefFrameProc, which also serves the choice of a child from the
    // window list.
    return DefFrameProcA(GetHandle(), mdiClient_->GetHandle(), message, wParam, lParam);
}

TMDIChild::TMDIChild(TMDIClient& parent, const char* title, TWindow* client, TModule* module)
    : TFrameWindow(&parent, title, client, module)
{
    Attr.Style = WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
}

// The MDI client creates the child itself on WM_MDICREATE, so the parent's window must exist
// first. The structure is read during the send and may live on the stack.
HWND TMDIChild::PerformCreate()
{
    MDICREATESTRUCTA create{};
    create.szClass = GetClassName();
    create.szTitle = title_.c_str();
    create.hOwner = GetModuleHandleA(nullptr);
    create.x = Attr.X;
    create.y = Attr.Y;
    create.cx = Attr.W;
    create.cy = Attr.H;
    create.style = Attr.Style;
    HWND client = GetParentObject()->GetHandle();
    auto child = reinterpret_cast<HWND>(::SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    // The client lists its children in the window menu only once they are
    // visible, which a child made by WM_MDICREATE is only at its end.
    if (child)
        refreshWindowMenu(client);
    return child;
}

// Only the Window popup changes, not the bar: redrawing the bar (a frame
// change of the main window) repainted every window inside it, every
// editor at each debug window opened or caption changed.
void TMDIChild::refreshWindowMenu(HWND client)
{
    ::SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
}

// The client must be asked to destroy its child so that its own list and the active child stay
// right. The return value is ignored.
void TMDIChild::Destroy(int)
{
    if (GetHandle() && GetParentObject())
        ::SendMessageA(GetParentObject()->GetHandle(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(GetHandle()), 0);
}

LRESULT TMDIChild::DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The default procedure stores the new caption first; only then can the refreshed window list
    // show it.
    LRESULT result = DefMDIChildProcA(GetHandle(), message, wParam, lParam);
    if (message == WM_SETTEXT && GetParentObject())
        refreshWindowMenu(GetParentObject()->GetHandle());
    return result;
}
