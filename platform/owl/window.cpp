// Windows: creation, the window procedure, the response tables' dispatch
// and the road of commands and enablers.
#include "platform/owl/window.h"

#include "platform/owl/application.h"
#include "platform/owl/pending_exception.h"
#include "platform/services/modal_box.h"

#include <algorithm>
#include <set>

namespace {

// Ties window handles to TWindow objects through a window property and turns their messages into
// virtual calls and response-table dispatch. Create registers the class if needed, makes the HWND
// and runs the setup, which by default creates the children. Messages enter at layerWindowProc,
// which finds the object and calls WindowProc: the table is asked first, then the built-in cases,
// then DefaultProcessing. Commands and menu enablers walk from the focus window up to the receiver
// and then to the application. An exception from a handler is held at layerWindowProc and rethrown
// by Create or SendMessage.
constexpr const char* kWindowProperty = "VireonWindow";
// The window whose CreateWindowEx is running: its first message attaches it.
TWindow* gWindowBeingCreated = nullptr;

void systemBeep(uint32_t type)
{
    MessageBeep(type);
}
BeepFunction gBeepFunction = systemBeep;

// Commands from system menus and the MDI window list stay with Windows.
constexpr uint32_t kFirstSystemId = 0xF000;

} // namespace

void layerBeep(uint32_t type)
{
    gBeepFunction(type);
}

BeepFunction setBeepFunction(BeepFunction function)
{
    BeepFunction old = gBeepFunction;
    // Null puts the real beep back, so layerBeep can call the pointer without a check.
    gBeepFunction = function ? function : systemBeep;
    return old;
}

LRESULT CALLBACK layerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TWindow* object = TWindow::FromHandle(window);
    // The first messages arrive inside CreateWindowEx, before it has returned the handle, so a
    // window with no object yet claims the one being created. The variable is cleared at once, so
    // that windows created while this message is handled are not tied to the same object.
    if (!object && gWindowBeingCreated) {
        object = gWindowBeingCreated;
        gWindowBeingCreated = nullptr;
        object->Attach(window);
    }
    if (!object)
        return DefWindowProcA(window, message, wParam, lParam);
    try {
        return object->WindowProc(message, wParam, lParam);
    } catch (...) {
        // An exception must not unwind through the system code that called this procedure. It is
        // held for a later rethrow, and the message still gets its default processing.
        holdPendingException(std::current_exception());
    }
    try {
        return object->DefaultProcessing(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

TWindow::TWindow(TWindow* parent, const char* title, TModule* module)
    : title_(title ? title : ""), parent_(parent), module_(module ? module : (parent ? parent->module_ : nullptr))
{
    if (!module_)
        module_ = &programModule();
    if (parent_) {
        Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        Attr.X = Attr.Y = Attr.W = Attr.H = 0;
        // The parent's destructor deletes the children listed here, so a child still listed then
        // must have been made with new.
        parent_->children_.push_back(this);
    }
}

TWindow::~TWindow()
{
    inDestructor_ = true;
    // Detached first: nothing reaches a half-destroyed object.
    HWND window = handle_;
    Detach();
    std::vector<TWindow*> children;
    // The list is emptied and each parent_ cleared before the delete, so a child's destructor does
    // not call RemoveChild on a list that is being walked.
    children.swap(children_);
    for (TWindow* child : children) {
        child->parent_ = nullptr;
        delete child;
    }
    // With the property gone, layerWindowProc finds no object for the messages sent here, so
    // WM_DESTROY does not run CleanupWindow on this path.
    if (window)
        DestroyWindow(window);
    if (parent_ && inParentsTree_)
        parent_->RemoveChild(this);
    if (TApplication* application = GetApplicationObject())
        application->Forget(this);
    if (background_)
        DeleteObject(background_);
}

TWindow* TWindow::FromHandle(HWND window)
{
    return window ? static_cast<TWindow*>(GetPropA(window, kWindowProperty)) : nullptr;
}

void TWindow::Attach(HWND window)
{
    handle_ = window;
    SetPropA(window, kWindowProperty, this);
    // The old procedure is kept for DefaultProcessing and Detach. Subclassing a second time would
    // store layerWindowProc as its own predecessor, and default processing would then call itself
    // without end.
    if (IsSystemClass() && !systemProc_) {
        systemProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(layerWindowProc)));
    }
}

void TWindow::Detach()
{
    if (!handle_)
        return;
    if (systemProc_) {
        SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc_));
        systemProc_ = nullptr;
    }
    RemovePropA(handle_, kWindowProperty);
    handle_ = nullptr;
}

void TWindow::RemoveChild(TWindow* child)
{
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void TWindow::GetWindowClass(WNDCLASSA& windowClass)
{
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = layerWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour index plus one is the form Windows accepts in place of a brush handle.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = GetClassName();
}

HWND TWindow::PerformCreate()
{
    HWND parentWindow = parent_ ? parent_->handle_ : nullptr;
    // CreateWindowEx reads this argument as the control id of a child window; for other windows
    // null means the class's own menu.
    HMENU menuOrId = (Attr.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(Attr.Id)) : nullptr;
    return CreateWindowExA(Attr.ExStyle, GetClassName(), title_.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W,
                           Attr.H, parentWindow, menuOrId, GetModuleHandleA(nullptr), nullptr);
}

bool TWindow::Create()
{
    if (handle_)
        return true;
    if (!IsSystemClass() && GetClassName()) {
        // Shared by all windows: a class name is registered once, so what GetWindowClass fills in
        // counts only for the first window created with that name.
        static std::set<std::string> registered;
        if (!registered.count(GetClassName())) {
            WNDCLASSA windowClass{};
            GetWindowClass(windowClass);
            if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
                return false;
            registered.insert(GetClassName());
        }
        // Set only for classes registered with layerWindowProc. A system class runs its own
        // procedure during creation, so its object is attached below, once the handle is known.
        gWindowBeingCreated = this;
    }
    HWND window = PerformCreate();
    gWindowBeingCreated = nullptr;
    if (!window) {
        // A handler's exception may be why creation failed, so it takes precedence over the plain
        // false.
        rethrowPendingException();
        return false;
    }
    if (handle_ != window)
        Attach(window);
    if (!setUp_)
        RunSetup();
    rethrowPendingException();
    return true;
}

void TWindow::RunSetup()
{
    // NcDestroyed clears this flag, so a window destroyed and created again is set up again.
    setUp_ = true;
    SetupWindow();
}

void TWindow::LeaveParentsTree()
{
    if (parent_ && inParentsTree_)
        parent_->RemoveChild(this);
    // parent_ stays set, so the default PerformCreate still passes the parent's handle as owner.
    inParentsTree_ = false;
}

void TWindow::AdoptChild(TWindow& child)
{
    // Listing a child twice would make the destructor delete it twice.
    if (child.parent_ == this)
        return;
    if (child.parent_)
        child.parent_->RemoveChild(&child);
    child.parent_ = this;
    child.inParentsTree_ = true;
    children_.push_back(&child);
    // A top-level style becomes a child's, since WS_POPUP and WS_CHILD exclude each other. Only
    // the attributes change here; an existing HWND is not given a new parent.
    if (!(child.Attr.Style & WS_CHILD)) {
        child.Attr.Style = (child.Attr.Style & ~(WS_OVERLAPPEDWINDOW | WS_POPUP)) | WS_CHILD | WS_VISIBLE;
        child.Attr.X = child.Attr.Y = child.Attr.W = child.Attr.H = 0;
    }
}

void TWindow::CreateChildren()
{
    // A copy is walked because creating a child may change children_.
    for (TWindow* child : std::vector<TWindow*>(children_))
        if (!child->handle_)
            child->Create();
}

void TWindow::SetupWindow()
{
    CreateChildren();
}

void TWindow::CleanupWindow() {}

bool TWindow::CanClose()
{
    for (TWindow* child : std::vector<TWindow*>(children_))
        if (!child->CanClose())
            return false;
    return true;
}

void TWindow::Paint(TDC&, bool, TRect&) {}

bool TWindow::PreProcessMsg(MSG& message)
{
    // A translated accelerator comes back as WM_COMMAND without a control, and so takes the
    // command road in EvCommand.
    return accelerators_ && handle_ && TranslateAcceleratorA(handle_, accelerators_, &message);
}

bool TWindow::IdleAction(long idleCount)
{
    bool more = false;
    // The child is called before "more" is tested, so each one gets its idle call even when an
    // earlier one already asked for more.
    for (TWindow* child : std::vector<TWindow*>(children_))
        more = child->IdleAction(idleCount) || more;
    return more;
}

LRESULT TWindow::DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (systemProc_)
        return CallWindowProcA(systemProc_, handle_, message, wParam, lParam);
    return DefWindowProcA(handle_, message, wParam, lParam);
}

bool TWindow::EvReflectedScroll(uint32_t, int32_t)
{
    return false;
}

LRESULT TWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An entry takes the message whole: the cases below and DefaultProcessing are skipped unless
    // its handler calls them.
    if (const TResponseEntry* entry = Find(TResponseEntry::Message, message))
        return Dispatch(*entry, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        return EvCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the window menu, whose items stay with Windows.
        if (!HIWORD(lParam))
            EvInitMenuPopup(reinterpret_cast<HMENU>(wParam));
        break;
    case WM_PAINT:
        if (OwnsPainting()) {
            TPaintDC dc(handle_);
            TRect rect(dc.Ps.rcPaint);
            Paint(dc, dc.Ps.fErase != 0, rect);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        if (background_) {
            TRect client = GetClientRect();
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, background_);
            return 1;
        }
        break;
    case WM_SETCURSOR:
        // Outside the client area default processing must choose the cursor, such as the sizing
        // arrows on a border.
        if (cursor_ && LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(cursor_);
            return TRUE;
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // lParam is null for the window's own scroll bars, so only scroll bar controls are
        // reflected. The position is a signed 16-bit value: 0xFFFF arrives as -1.
        if (TWindow* bar = FromHandle(reinterpret_cast<HWND>(lParam)))
            if (bar->EvReflectedScroll(LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam))))
                return 0;
        break;
    case WM_CLOSE:
        CloseWindow(0);
        return 0;
    case WM_QUERYENDSESSION:
        return CanClose() ? TRUE : FALSE;
    case WM_DESTROY:
        // Windows destroys the child windows after this message; their NcDestroyed reads the flag
        // to know that they go with the parent.
        destroying_ = true;
        CleanupWindow();
        if (TApplication* application = GetApplicationObject())
            if (application->GetMainWindowObject() == this)
                PostQuitMessage(0);
        break;
    case WM_NCDESTROY: {
        // Default processing comes first because NcDestroyed clears the handle and the subclassed
        // procedure it needs.
        LRESULT result = DefaultProcessing(message, wParam, lParam);
        NcDestroyed();
        return result;
    }
    default:
        break;
    }
    return DefaultProcessing(message, wParam, lParam);
}

void TWindow::NcDestroyed()
{
    Detach();
    destroying_ = false;
    setUp_ = false;
    // A child destroyed on its own (not with its parent) is deleted after the
    // current dispatch; one destroyed with its parent goes with the parent.
    if (inDestructor_ || !parent_ || !inParentsTree_ || parent_->destroying_ || !parent_->handle_)
        return;
    TApplication* application = GetApplicationObject();
    if (!application)
        return;
    // This object's methods are still on the call stack, so it is handed to the application
    // instead of being deleted here. Clearing parent_ keeps its destructor from touching the
    // parent's list.
    parent_->RemoveChild(this);
    parent_ = nullptr;
    application->Condemn(this);
}

LRESULT TWindow::EvCommand(uint32_t id, HWND control, uint32_t code)
{
    if (control) {
        // The control's own object is asked first, by notification code with id 0; then this
        // window's table is asked by control id and code.
        if (TWindow* child = FromHandle(control))
            if (const TResponseEntry* entry = child->Find(TResponseEntry::Notify, 0, code)) {
                child->Dispatch(*entry);
                return 0;
            }
        if (const TResponseEntry* entry = Find(TResponseEntry::Notify, id, code)) {
            Dispatch(*entry);
            return 0;
        }
        // A button's click is also its command.
        if (code == BN_CLICKED && RouteCommand(id))
            return 0;
        return DefaultProcessing(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    }
    if (id < kFirstSystemId && RouteCommand(id))
        return 0;
    return DefaultProcessing(WM_COMMAND, MAKEWPARAM(id, code), 0);
}

void TWindow::EvInitMenuPopup(HMENU popup)
{
    int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        UINT id = GetMenuItemID(popup, i);
        // A separator reports id 0 and a submenu -1; neither is a command to enable.
        if (id == 0 || id == static_cast<UINT>(-1) || id >= kFirstSystemId)
            continue;
        TMenuItemEnabler enabler(popup, id);
        RouteCommandEnable(enabler);
    }
}

namespace {

// The road of a command from the focus window up to the receiver.
template <class Visit>
bool walkCommandRoad(HWND receiver, Visit visit)
{
    HWND focus = GetFocus();
    // Focus in another window's tree does not count: the road then starts at the receiver or its
    // client.
    HWND start = (focus && (focus == receiver || IsChild(receiver, focus))) ? focus : receiver;
    // Without the focus inside it, a frame's commands start at its client.
    if (start == receiver)
        if (TWindow* object = TWindow::FromHandle(receiver))
            if (TWindow* client = object->CommandClient(); client && client->GetHandle())
                start = client->GetHandle();
    for (HWND window = start; window; window = GetParent(window)) {
        if (TWindow* object = TWindow::FromHandle(window))
            if (visit(*object))
                return true;
        // The road ends at the receiver, not at its parents; the application is asked last.
        if (window == receiver)
            break;
    }
    if (TApplication* application = GetApplicationObject())
        return visit(*application);
    return false;
}

} // namespace

bool TWindow::RouteCommand(uint32_t id)
{
    return walkCommandRoad(handle_, [id](TEventHandler& handler) {
        if (const TResponseEntry* entry = handler.Find(TResponseEntry::Command, id)) {
            handler.Dispatch(*entry);
            return true;
        }
        return false;
    });
}

void TWindow::RouteCommandEnable(TCommandEnabler& enabler)
{
    bool decided = walkCommandRoad(handle_, [&enabler](TEventHandler& handler) {
        uint32_t id = enabler.GetId();
        if (const TResponseEntry* entry = handler.Find(TResponseEntry::Enabler, id)) {
            handler.DispatchEnable(*entry, enabler);
            // An entry that ran without deciding leaves the command enabled.
            if (!enabler.WasHandled())
                enabler.Enable(true);
            return true;
        }
        if (handler.Find(TResponseEntry::Command, id)) {
            enabler.Enable(true);
            return true;
        }
        return false;
    });
    if (!decided)
        enabler.Enable(false);
}

void TWindow::Destroy(int)
{
    // DestroyWindow sends WM_DESTROY and WM_NCDESTROY back through WindowProc, which clean up and
    // detach the object; a child may then be condemned.
    if (handle_)
        DestroyWindow(handle_);
}

void TWindow::CloseWindow(int returnValue)
{
    if (CanClose())
        Destroy(returnValue);
}

void TWindow::ForEachChild(const std::function<void(TWindow&)>& action)
{
    for (TWindow* child : std::vector<TWindow*>(children_))
        action(*child);
}

TWindow* TWindow::ChildWithId(uint32_t id) const
{
    for (TWindow* child : children_)
        if (child->Attr.Id == id)
            return child;
    return nullptr;
}

void TWindow::SetCaption(const char* title)
{
    title_ = title ? title : "";
    if (handle_)
        SetWindowTextA(handle_, title_.c_str());
}

std::string TWindow::GetCaption() const
{
    // Once the window exists its own text counts, cut to 511 characters by the buffer; before
    // that, the stored title does.
    if (!handle_)
        return title_;
    char text[512];
    int length = GetWindowTextA(handle_, text, sizeof text);
    return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

void TWindow::SetBkgndColor(TColor colour)
{
    if (background_)
        DeleteObject(background_);
    // The object owns the brush until it is replaced or the destructor runs. The colour shows at
    // the next WM_ERASEBKGND; nothing is invalidated here.
    background_ = CreateSolidBrush(colour);
}

TRect TWindow::GetClientRect() const
{
    RECT rect{};
    ::GetClientRect(handle_, &rect);
    return rect;
}

TRect TWindow::GetWindowRect() const
{
    RECT rect{};
    ::GetWindowRect(handle_, &rect);
    return rect;
}

bool TWindow::MoveWindow(const TRect& rect, bool repaint)
{
    return ::MoveWindow(handle_, rect.left, rect.top, rect.Width(), rect.Height(), repaint) != 0;
}

bool TWindow::SetWindowPos(HWND after, int x, int y, int w, int h, uint32_t flags)
{
    return ::SetWindowPos(handle_, after, x, y, w, h, flags) != 0;
}

LRESULT TWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = ::SendMessageA(handle_, message, wParam, lParam);
    // A handler's exception, held while the message was processed, reaches the sender here, and
    // the result is dropped.
    rethrowPendingException();
    return result;
}

bool TWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(handle_, message, wParam, lParam) != 0;
}

int TWindow::MessageBox(const char* text, const char* caption, uint32_t style)
{
    return showModalBox(handle_, text, caption, style);
}
