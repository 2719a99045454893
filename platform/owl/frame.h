// Frames: a window with a client window, a menu and an icon; the decorated
// frame with bars above and below the client; the MDI frame, its client and
// its children.
#pragma once

#include "platform/owl/window.h"

#include <array>
#include <vector>

class TFrameWindow : public TWindow {
public:
    TFrameWindow(TWindow* parent, const char* title, TWindow* client = nullptr, TModule* module = nullptr);
    ~TFrameWindow() override;

    TWindow* GetClientWindow() const { return client_; }
    void SetClientWindow(TWindow* client);
    TWindow* CommandClient() const override { return client_; }
    // Sets the menu bar (the frame destroys the menu it holds at the end).
    void SetMenu(HMENU menu);
    HMENU GetMenu() const { return menu_; }
    bool AssignMenu(const char* name);
    void SetIcon(TModule* module, const char* name);

    void SetupWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Places the client (and, in a decorated frame, the bars).
    virtual void Layout();
    // Runs the frame modally: the owner stays disabled and the messages of
    // every window are dispatched (with the frame's idle work) until
    // EndModal; returns its value. A quit message ends it too and is posted
    // again for the main loop.
    int BeginModal(HWND owner);
    void EndModal(int result);
    bool IsModal() const { return modal_; }

protected:
    const char* GetClassName() const override { return "VireonFrame"; }
    void GetWindowClass(WNDCLASSA& windowClass) override;

    TWindow* client_;
    HMENU menu_ = nullptr;
    HICON icon_ = nullptr;

private:
    bool modal_ = false;
    bool modalEnded_ = false;
    int modalResult_ = 0;
};

// A frame with bars (tool bar, status bar) at its top and bottom edges.
class TDecoratedFrame : public TFrameWindow {
public:
    enum TLocation { Top, Bottom };
    TDecoratedFrame(TWindow* parent, const char* title, TWindow* client = nullptr, TModule* module = nullptr);

    // Adds a decoration (created with the frame, or at once when the frame
    // exists); its height is its Attr.H.
    void Insert(TWindow& decoration, TLocation location = Top);
    void Layout() override;

private:
    std::vector<std::pair<TWindow*, TLocation>> decorations_;
};

// A menu and the counts of its six groups (File, Edit, Container, Object,
// Window, Help); menus are not merged, the counts only find the window
// pop-up.
struct TMenuDescr {
    TMenuDescr(HMENU menu, std::array<int, 6> groups) : Menu(menu), GroupCount(groups) {}
    HMENU Menu;
    std::array<int, 6> GroupCount;
    // The window-list pop-up: the first of the Window group; null without one.
    HMENU WindowPopup() const;
};

class TMDIChild;

class TMDIClient : public TWindow {
public:
    explicit TMDIClient(TModule* module = nullptr);

    TMDIChild* GetActiveMDIChild() const;
    void CascadeChildren() { ::SendMessageA(GetHandle(), WM_MDICASCADE, 0, 0); }
    void TileChildren(int how = MDITILE_VERTICAL) { ::SendMessageA(GetHandle(), WM_MDITILE, how, 0); }
    void ArrangeIcons() { ::SendMessageA(GetHandle(), WM_MDIICONARRANGE, 0, 0); }
    // The window-list pop-up the client keeps up to date.
    void SetWindowMenu(HMENU frameMenu, HMENU windowPopup);

    // The first id of the window list's items.
    static constexpr uint32_t kFirstChildId = 0xFF00;

protected:
    const char* GetClassName() const override { return "MDICLIENT"; }
    bool IsSystemClass() const override { return true; }
    HWND PerformCreate() override;
};

class TDecoratedMDIFrame : public TDecoratedFrame {
public:
    TDecoratedMDIFrame(const char* title, TMDIClient& client, TModule* module = nullptr);

    TMDIClient* GetClientWindow() const { return mdiClient_; }
    // Puts the menu on the frame and hands the window pop-up to the client.
    void SetMenuDescr(const TMenuDescr& descr);

    bool PreProcessMsg(MSG& message) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const char* GetClassName() const override { return "VireonMainFrame"; }

private:
    TMDIClient* mdiClient_;
};

class TMDIChild : public TFrameWindow {
public:
    TMDIChild(TMDIClient& parent, const char* title, TWindow* client = nullptr, TModule* module = nullptr);

    void Destroy(int returnValue = 0) override;
    LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const char* GetClassName() const override { return "VireonMDIChild"; }
    HWND PerformCreate() override;

private:
    // Rebuilds the client's window list (after a child appears or is renamed).
    static void refreshWindowMenu(HWND client);
};
