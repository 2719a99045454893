// The window: an HWND with its attributes, its children and the virtual
// operations the system's windows override; messages reach the response
// tables, and commands travel from the focus window up to the application.
#pragma once

#include "platform/owl/dc.h"
#include "platform/owl/event_handler.h"
#include "platform/owl/geometry.h"
#include "platform/owl/module.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TWindowAttr {
    uint32_t Style = WS_OVERLAPPEDWINDOW;
    uint32_t ExStyle = 0;
    int32_t X = CW_USEDEFAULT;
    int32_t Y = CW_USEDEFAULT;
    int32_t W = CW_USEDEFAULT;
    int32_t H = CW_USEDEFAULT;
    uint32_t Id = 0;
};

class TWindow : public TEventHandler {
public:
    explicit TWindow(TWindow* parent = nullptr, const char* title = nullptr, TModule* module = nullptr);
    ~TWindow() override;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // The object of a window handle made by this layer (null for others).
    static TWindow* FromHandle(HWND window);

    // ---- The virtual operations the system overrides.
    virtual void SetupWindow();     // after creation; creates the children
    virtual void CleanupWindow();   // before the window is destroyed
    virtual bool CanClose();        // asks every child
    virtual void Paint(TDC& dc, bool erase, TRect& rect);
    virtual bool PreProcessMsg(MSG& message);   // accelerators
    virtual bool IdleAction(long idleCount);    // asks the children
    virtual LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam);
    // Every message of the window: the table first, then the layer's own
    // handling, then DefaultProcessing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- Life.
    bool Create();
    virtual void Destroy(int returnValue = 0);
    // Destroys the window when CanClose agrees.
    virtual void CloseWindow(int returnValue = 0);
    HWND GetHandle() const { return handle_; }
    operator HWND() const { return handle_; }
    bool IsWindow() const { return handle_ && ::IsWindow(handle_); }
    TWindow* GetParentObject() const { return parent_; }
    TModule* GetModule() const { return module_; }
    const std::vector<TWindow*>& GetChildren() const { return children_; }
    void ForEachChild(const std::function<void(TWindow&)>& action);
    TWindow* ChildWithId(uint32_t id) const;
    // Makes a window made without a parent this window's child.
    void AdoptChild(TWindow& child);

    // ---- Appearance.
    bool Show(int command) { return ShowWindow(handle_, command) != 0; }
    void SetCaption(const char* title);
    std::string GetCaption() const;
    void SetBkgndColor(TColor colour);
    void SetCursor(HCURSOR cursor) { cursor_ = cursor; }
    void Invalidate(bool erase = true) { ::InvalidateRect(handle_, nullptr, erase); }
    void InvalidateRect(const TRect& rect, bool erase = true) { ::InvalidateRect(handle_, &rect, erase); }
    void UpdateWindow() { ::UpdateWindow(handle_); }
    TRect GetClientRect() const;
    TRect GetWindowRect() const;
    bool MoveWindow(const TRect& rect, bool repaint = true);
    bool SetWindowPos(HWND after, int x, int y, int w, int h, uint32_t flags);
    bool EnableWindow(bool enable) { return ::EnableWindow(handle_, enable) != 0; }
    bool IsWindowEnabled() const { return ::IsWindowEnabled(handle_) != 0; }
    bool IsWindowVisible() const { return ::IsWindowVisible(handle_) != 0; }
    bool IsZoomed() const { return ::IsZoomed(handle_) != 0; }
    bool IsIconic() const { return ::IsIconic(handle_) != 0; }
    void SetFocus() { ::SetFocus(handle_); }
    void SetAccelerators(HACCEL accelerators) { accelerators_ = accelerators; }

    // ---- Timers and scrolling.
    bool SetTimer(uint32_t id, uint32_t milliseconds) { return ::SetTimer(handle_, id, milliseconds, nullptr) != 0; }
    bool KillTimer(uint32_t id) { return ::KillTimer(handle_, id) != 0; }
    void ScrollWindow(int dx, int dy) { ::ScrollWindowEx(handle_, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE); }
    void SetScrollRange(int bar, int minimum, int maximum, bool redraw = true) { ::SetScrollRange(handle_, bar, minimum, maximum, redraw); }
    void SetScrollPos(int bar, int position, bool redraw = true) { ::SetScrollPos(handle_, bar, position, redraw); }
    int GetScrollPos(int bar) const { return ::GetScrollPos(handle_, bar); }

    // ---- Messages; both rethrow an exception a handler left pending.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // A message box through the modal-box seam.
    int MessageBox(const char* text, const char* caption, uint32_t style = MB_OK);

    // ---- Command routing.
    // Sends a command from the window that holds the focus (when it lies in
    // this window) up its parents to this window, then to the application;
    // true when some table handled it.
    bool RouteCommand(uint32_t id);
    // The same road for an enabler: the first enabler entry decides, a
    // command entry without an enabler enables, and a command nobody handles
    // is disabled.
    void RouteCommandEnable(TCommandEnabler& enabler);
    // Where the window's commands start when the focus lies outside it (a
    // frame's client window); null: the window itself.
    virtual TWindow* CommandClient() const { return nullptr; }

    TWindowAttr Attr;

protected:
    // The window class registered for this kind of window, and whether it is
    // a system class that the layer subclasses (controls, the MDI client).
    virtual const char* GetClassName() const { return "VireonWindow"; }
    virtual bool IsSystemClass() const { return false; }
    // Whether WM_PAINT reaches Paint (the classes Windows paints keep it).
    virtual bool OwnsPainting() const { return !IsSystemClass(); }
    virtual void GetWindowClass(WNDCLASSA& windowClass);
    // Makes the HWND (CreateWindowEx by default; the MDI parts override it).
    virtual HWND PerformCreate();
    // Creates every child that has no window yet (SetupWindow calls it).
    void CreateChildren();
    // A scroll bar's own answer to its WM_HSCROLL/WM_VSCROLL, which reaches
    // the parent first; true when taken.
    virtual bool EvReflectedScroll(uint32_t code, int32_t position);

    // Attaches an existing HWND to this object (subclassing system classes).
    void Attach(HWND window);
    // Calls SetupWindow once.
    void RunSetup();
    // The window stays its parent's only as owner: it is neither created nor
    // deleted with the parent (dialogs).
    void LeaveParentsTree();
    void Detach();
    // WM_COMMAND: a child's notification or a command.
    virtual LRESULT EvCommand(uint32_t id, HWND control, uint32_t code);
    void EvInitMenuPopup(HMENU popup);

    WNDPROC systemProc_ = nullptr;   // the subclassed class's procedure
    std::string title_;

private:
    friend LRESULT CALLBACK layerWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend class TApplication;
    friend class TDialog;
    friend INT_PTR CALLBACK layerDialogProc(HWND, UINT, WPARAM, LPARAM);
    void NcDestroyed();
    void RemoveChild(TWindow* child);

    HWND handle_ = nullptr;
    TWindow* parent_;
    TModule* module_;
    std::vector<TWindow*> children_;
    HACCEL accelerators_ = nullptr;
    HCURSOR cursor_ = nullptr;
    HBRUSH background_ = nullptr;
    bool inDestructor_ = false;
    bool destroying_ = false;
    bool setUp_ = false;
    bool inParentsTree_ = true;
};

// The layer's window procedure (registered classes and subclassed controls).
LRESULT CALLBACK layerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A test seam for the beep of a refused key or command.
using BeepFunction = void (*)(uint32_t type);
void layerBeep(uint32_t type = MB_OK);
BeepFunction setBeepFunction(BeepFunction function);
