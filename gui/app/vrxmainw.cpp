// The main window.
#include "gui/app/vrxmainw.h"

#include "compcore/link/tc_requests.h"
#include "compcore/project/vr_project.h"
#include "gui/app/command_handler.h"
#include "gui/app/registry_settings.h"
#include "gui/app/status_bar.h"
#include "gui/app/vrxapp.h"
#include "gui/common/buffer_notice.h"
#include "gui/common/vrxcdlg.h"
#include "platform/services/busy_lines.h"

#include <iterator>

// Ties the MDI client window to the rest of the program: the constructor registers it as
// gMainWindow and as the command shell, and SetupWindow hands its handle to the buffer notices and
// the busy box. Messages sent to the window are passed on to the status bar, which may not exist,
// so the handlers test gStatusBar first. The debug mode is kept in debugMode_, and setDebugMode
// stores it before redrawing the panes. On closing, CanClose drops the link and saves before it
// lets the program end.
cMainWindow* gMainWindow = nullptr;

namespace {

HWND shellOwner()
{
    // The shell table holds plain function pointers, so its functions look the window up at each
    // call and answer null or mode 0 once it is gone.
    return gMainWindow ? gMainWindow->GetHandle() : nullptr;
}

int shellDebugMode()
{
    return gMainWindow ? gMainWindow->debugMode() : 0;
}

void shellLeaveDebugMode()
{
    if (gMainWindow)
        gMainWindow->setDebugMode(0);
}

// A close of the application's main window (the frame), whose close check
// asks the main window; closing the MDI client alone would leave an empty
// frame.
HWND frameOf(const cMainWindow* window)
{
    // GA_ROOT climbs the parent chain to the top-level window; before the window has a handle the
    // answer is null and callers do nothing.
    return window && window->GetHandle() ? GetAncestor(window->GetHandle(), GA_ROOT) : nullptr;
}

void shellCloseMainWindow()
{
    // Sent, not posted: the close check has run by the time this returns.
    if (HWND frame = frameOf(gMainWindow))
        ::SendMessageA(frame, WM_CLOSE, 0, 0);
}

const CommandShell kMainWindowShell{shellOwner, shellDebugMode, shellLeaveDebugMode, shellCloseMainWindow};

void leaveDebugging()
{
    if (gMainWindow)
        gMainWindow->setDebugMode(0);
}

} // namespace

cMainWindow::cMainWindow(TModule* module) : TMDIClient(module)
{
    gBusyBoxOpen = 0;
    gMainWindow = this;
    setCommandShell(&kMainWindowShell);
}

cMainWindow::~cMainWindow()
{
    // A window that is no longer the registered one must not clear the registration of its
    // successor.
    if (gMainWindow == this) {
        gMainWindow = nullptr;
        setCommandShell(nullptr);
    }
}

void cMainWindow::SetupWindow()
{
    // The handle exists only after creation, so these registrations cannot be made in the
    // constructor.
    TMDIClient::SetupWindow();
    setBufferNoticeWindow(GetHandle());
    setBusyBoxMainWindow(GetHandle());
}

void cMainWindow::CleanupWindow()
{
    // Each handle is withdrawn only if it is still this window's own, and before the base class
    // cleans up.
    if (bufferNoticeWindow() == GetHandle())
        setBufferNoticeWindow(nullptr);
    if (busyBoxMainWindow() == GetHandle())
        setBusyBoxMainWindow(nullptr);
    TMDIClient::CleanupWindow();
}

const TResponseTable& cMainWindow::GetResponseTable() const
{
    // Static because the table is returned by reference and must outlive the call.
    static const TResponseEntry entries[] = {
        OnMessage(WM_QUERYENDSESSION, &cMainWindow::evQueryEndSession),
        OnMessage(WM_CHILDCLOSED, &cMainWindow::evChildClosed),
        OnMessage(WM_CARETPOS, &cMainWindow::evCaretPos),
        OnMessage(WM_BUFFERMODIFIED, &cMainWindow::evBufferModified),
        OnMessage(WM_INSERTMODE, &cMainWindow::evInsertMode),
        OnMessage(WM_SYSCOLORCHANGE, &cMainWindow::evSysColorChange),
        OnCommand(24310, &cMainWindow::cmExit),
        OnCommand(30, &cMainWindow::cmLeaveDebugging),
        OnCommand(98, &cMainWindow::cmSaveEnvironment),
        OnCommand(24361, &cMainWindow::cmCascade),
        OnCommand(99, &cMainWindow::cmTileHorizontally),
        OnCommand(100, &cMainWindow::cmTileVertically),
        OnCommand(102, &cMainWindow::cmArrangeIcons),
        OnEnable(30, &cMainWindow::ceLeaveDebugging),
    };
    static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
    return table;
}

bool cMainWindow::CanClose()
{
    // The link is closed first, and the project and settings are saved even when the close is then
    // refused.
    tcCloseConnection();
    if (gCurrentProject)
        gCurrentProject->save();
    saveEnvironment();
    if (tcIsConnected()) {
        // A request still runs: the command that runs it closes again when
        // it ends.
        gDeferredClose = 1;
        return false;
    }
    // Goes through evQueryEndSession, so a normal close sets the same ending flags as the end of a
    // Windows session.
    return ::SendMessageA(GetHandle(), WM_QUERYENDSESSION, 0, 0) != 0;
}

LRESULT cMainWindow::evQueryEndSession(WPARAM, LPARAM)
{
    ending_ = 1;
    gEndingSession = 1;
    return TRUE;
}

LRESULT cMainWindow::evChildClosed(WPARAM, LPARAM)
{
    return 0;
}

LRESULT cMainWindow::evCaretPos(WPARAM wParam, LPARAM lParam)
{
    if (!gStatusBar)
        return 0;
    // A zero wParam means there is no caret position to show: 1 with lParam 12 passes 12, while 0
    // passes -1.
    gStatusBar->setCaretPosition(wParam ? static_cast<int32_t>(lParam) : -1);
    return 0;
}

LRESULT cMainWindow::evBufferModified(WPARAM wParam, LPARAM)
{
    if (gStatusBar)
        gStatusBar->setModified(wParam != 0);
    return 0;
}

LRESULT cMainWindow::evInsertMode(WPARAM wParam, LPARAM)
{
    if (gStatusBar)
        gStatusBar->setInsertMode(wParam != 0);
    return 0;
}

LRESULT cMainWindow::evSysColorChange(WPARAM wParam, LPARAM lParam)
{
    // Windows sends this message to top-level windows only, so it has to be handed down to the
    // direct children.
    for (HWND child = GetWindow(GetHandle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ::SendMessageA(child, WM_SYSCOLORCHANGE, wParam, lParam);
    return DefaultProcessing(WM_SYSCOLORCHANGE, wParam, lParam);
}

void cMainWindow::setDebugMode(int mode)
{
    // Stored even without a status bar, so a later showDebugMode shows the right mode.
    debugMode_ = mode;
    showDebugMode();
}

void cMainWindow::showDebugMode()
{
    if (!gStatusBar)
        return;
    gStatusBar->setModeText(debugMode_);
    // Edit mode has no running program, so -1 takes the place of the last priority.
    if (debugMode_ == 0)
        gStatusBar->setInterruptPriority(-1);
    showConnectionStatus();
}

void cMainWindow::showInterruptPriority(int32_t value)
{
    if (gStatusBar)
        gStatusBar->setInterruptPriority(value);
}

void cMainWindow::saveEnvironment()
{
    saveSettings();
}

void cMainWindow::cmExit()
{
    // Debugging is left before the close is requested; the close is posted, so it is handled after
    // this command has returned.
    CommandHandler(leaveDebugging).run();
    if (HWND frame = frameOf(this))
        ::PostMessageA(frame, WM_CLOSE, 0, 0);
}

void cMainWindow::cmLeaveDebugging()
{
    CommandHandler(leaveDebugging).run();
}

void cMainWindow::ceLeaveDebugging(TCommandEnabler& enabler)
{
    enabler.Enable(debugMode_ != 0);
}

void cMainWindow::cmCascade()
{
    CascadeChildren();
}

void cMainWindow::cmTileHorizontally()
{
    TileChildren(MDITILE_HORIZONTAL);
}

void cMainWindow::cmTileVertically()
{
    TileChildren(MDITILE_VERTICAL);
}

void cMainWindow::cmArrangeIcons()
{
    ArrangeIcons();
}

void cMainWindow::cmSaveEnvironment()
{
    saveEnvironment();
}
