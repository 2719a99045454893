// The main window's debug mode: entering and leaving it, how it is shown,
// and the poll timer that watches a running target.
#include "gui/app/shell/vrxmainw.h"

#include "compcore/base/exceptions.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/connection.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/target_options_store.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/program_sources.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/shell/status_bar.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/textwin/message_window.h"
#include "gui/textwin/vrxedit.h"
#include "platform/services/busy_lines.h"
#include "platform/services/shell_settings.h"

namespace {

constexpr const char* kShellSourceFile = "gui\\vrxmainw";
constexpr int32_t kSetDebugModeLine = 3490;
constexpr int32_t kShowDebugModeLine = 3541;
constexpr int32_t kLinkEventLine = 3686;
constexpr int32_t kPollFailureLine = 3733;
constexpr uint32_t kCommunicationFailed = 5033;

// Link phases the mode shows.
constexpr int32_t kPhaseRunningPolled = 6;
constexpr int32_t kPhaseDebugging = 7;

// The mode pane's values.
constexpr int kPaneEdit = 0;
constexpr int kPaneStopped = 1;
constexpr int kPanePolled = 2;
constexpr int kPaneNotPolled = 3;
constexpr int kPaneEnded = 4;

// The debug windows a mode change closes, in their order; the stdio window
// is the one not reopened.
constexpr DebugWindow kClosedOnModeChange[] = {kWatchWindow, kStdioWindow, kAssemblyWindow,
                                               kDumpWindow,  kRegisterWindow, kStackWindow};

// Shows an error that a mode change met, then where it was met; nothing
// shown here may escape.
void showWithInternal(const xErr& error, HWND owner, int32_t line)
{
    try {
        error.showAsError(owner);
        xInternal(kShellSourceFile, line).showAsError(owner);
    } catch (...) {
    }
}

void clearColours(cTextEdit* editor)
{
    if (editor && editor->GetHandle())
        editor->clearColorRanges(true);
}

// The stop mark goes from every window of the file it stands in.
void clearColoursOfFile(const QnString& file)
{
    if (!file.isBound())
        return;
    for (cTextEdit* editor : cEditFrame::editorsOfFile(file.text()))
        clearColours(editor);
}

// Only debugging makes an editor read-only: once it ends, every window is
// writable again, also one of the debugged file whose first window (the
// debug editor) was closed while it ran.
void makeEditorsWritable()
{
    for (cTextEdit* editor = gEditorWindows; editor; editor = editor->nextEditor())
        if (editor->isReadOnly())
            editor->setEditMode(0);
}

// The window the user has in front, when it is not the debug editor.
HWND userWindowInFront(cMainWindow& window)
{
    TMDIChild* active = window.GetActiveMDIChild();
    if (!active || (gDebugEditor && active == gDebugEditor))
        return nullptr;
    return active->GetHandle();
}

// Back in front after the debug editor was handed back (a window that the
// mode change closed stays closed).
void bringBackInFront(cMainWindow& window, HWND user)
{
    if (!user || !::IsWindow(user) || ::GetParent(user) != window.GetHandle())
        return;
    ::SendMessageA(window.GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(user), 0);
    ::SetWindowPos(user, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetFocus(user);
}

// The debug editor back to an ordinary editor at its own place.
void releaseDebugEditor(cMainWindow& window)
{
    cEditFrame* frame = gDebugEditor;
    if (!frame || !frame->GetHandle())
        return;
    ::SendMessageA(window.GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    HWND above = ::GetWindow(frame->GetHandle(), GW_HWNDPREV);
    if (cTextEdit* editor = frame->editor()) {
        editor->setEditMode(0);
        clearColours(editor);
    }
    frame->setPlacementRecord(&frame->ownPlacement(0));
    RECT area{};
    ::GetClientRect(window.GetHandle(), &area);
    frame->ownPlacement(0).applyWithin(frame->GetHandle(), area);
    if (above)
        ::SetWindowPos(frame->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetWindowPos(frame->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    frame->SetFocus();
    gDebugEditor = nullptr;
}

} // namespace

void cMainWindow::setDebugMode(int mode)
{
    try {
        const int previous = debugMode_;
        const HWND userWindow = mode == 0 && previous != 0 ? userWindowInFront(*this) : nullptr;
        if (mode == 2)
            startPolling();
        else if (mode == 0)
            stopPolling();
        for (DebugWindow which : kClosedOnModeChange) {
            cFrame* frame = frames_[which];
            if (!frame)
                continue;
            frames_[which] = nullptr;
            try {
                // Its place is kept for the next time it opens (this session
                // or the next one).
                if (frame->GetHandle())
                    placements_[which].capture(frame->GetHandle());
                if (frame->GetHandle())
                    frame->Destroy();
            } catch (...) {
            }
            delete frame;
            placements_[which].open = 1;
        }
        if (mode == 0) {
            if (cFrame* message = frames_[kMessageWindow]; message && message->textClient())
                static_cast<cTextMessage*>(message->textClient())->setRestoreExecution(false);
            showInterruptPriority(-1);
            stopPolling();
            TCOptionsType options;
            getTargetOptions(options);
            if (options.useTcp) {
                tcAbort();
                tcCloseConnection();
                setBiosStale(1);
            } else if (skipResetOnLeave_) {
                skipResetOnLeave_ = 0;
            } else {
                try {
                    tcResetTarget();
                } catch (const xErr&) {
                }
            }
        }
        if (mode != 0 && gDebugEditor && gDebugEditor->GetHandle()) {
            if (cTextEdit* editor = gDebugEditor->editor())
                editor->setEditMode(2);
            // Not only the program's window: a key in a library's window
            // would change the text under the stop as much.
            makeProgramSourcesReadOnly();
            ::SetWindowPos(gDebugEditor->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            gDebugEditor->SetFocus();
        }
        if (mode == 0 && previous != 0) {
            freeTargetBreakpoints();
            clearColoursOfFile(executionFile);
            releaseDebugEditor(*this);
            makeEditorsWritable();
            bringBackInFront(*this, userWindow);
        }
        debugMode_ = mode;
        if (mode == 0) {
            clearColoursOfFile(executionFile);
            executionShown = false;
        } else {
            for (DebugWindow which : {kWatchWindow, kAssemblyWindow, kDumpWindow, kRegisterWindow, kStackWindow}) {
                if (!placements_[which].open || windowOpen(which))
                    continue;
                const uint32_t flags = kCreateWindow | kActivateWindow;
                switch (which) {
                case kWatchWindow: openWatchWindow(flags); break;
                case kAssemblyWindow: openAssemblyWindow(flags); break;
                case kDumpWindow: openDumpWindow(flags); break;
                case kRegisterWindow: openRegisterWindow(flags); break;
                default: openStackWindow(flags); break;
                }
            }
        }
        showDebugMode(mode);
    } catch (const xErr& error) {
        showWithInternal(error, GetHandle(), kSetDebugModeLine);
    }
}

void cMainWindow::showDebugMode()
{
    showDebugMode(debugMode_);
}

void cMainWindow::showDebugMode(int mode)
{
    try {
        debugMode_ = mode;
        lastShownMode_ = mode;
        int pane = kPaneEdit;
        // Only a running program waits for input.
        if (mode != 2)
            showStdioInputAwaited(false);
        switch (mode) {
        case 0:
            if (cFrame* message = frames_[kMessageWindow]; message && message->textClient())
                static_cast<cTextMessage*>(message->textClient())->setRestoreExecution(false);
            showConnectionStatus();
            break;
        case 1:
            gTargetStage = kPhaseDebugging;
            pane = programEnded() ? kPaneEnded : kPaneStopped;
            break;
        case 2:
            gTargetStage = isPolling() ? kPhaseRunningPolled : kPhaseDebugging;
            pane = isPolling() ? kPanePolled : kPaneNotPolled;
            break;
        default:
            break;
        }
        if (gStatusBar)
            gStatusBar->setModeText(pane);
    } catch (const xErr& error) {
        showWithInternal(error, GetHandle(), kShowDebugModeLine);
    }
}

void cMainWindow::refreshDebugMode()
{
    if (debugMode_ != lastShownMode_)
        showDebugMode(debugMode_);
}

// ---- Polling

void cMainWindow::startPolling()
{
    // The timer runs only in debug mode: in edit mode there is no program
    // to watch, and a poll over a closed link would end in an error box.
    if (!gPollTarget || debugMode_ == 0)
        return;
    if (!pollTimer_ && GetHandle())
        pollTimer_ = ::SetTimer(GetHandle(), kPollTimerId, kPollTickMs, nullptr);
    showDebugMode(debugMode_);
}

void cMainWindow::stopPolling()
{
    if (pollTimer_ && GetHandle())
        ::KillTimer(GetHandle(), kPollTimerId);
    pollTimer_ = 0;
    showDebugMode(debugMode_);
}

void cMainWindow::togglePolling()
{
    gPollTarget = gPollTarget ? 0 : 1;
    CommandHandler([] {
        if (!gMainWindow)
            return;
        if (gMainWindow->isPolling())
            gMainWindow->stopPolling();
        else
            gMainWindow->startPolling();
    }).run();
}

LRESULT cMainWindow::evTimer(WPARAM timerId, LPARAM)
{
    if (timerId != kPollTimerId)
        return 0;
    bool shown = false;
    try {
        stopPolling();
        LinkEvent event;
        tcGetLinkEvent(event);
        if (event.pending) {
            pollTimer_ = 0;
            shown = true;
            tcReportLinkEvent(event.kind, event.type, event.subtype);
            throw xTCErr(kCommunicationFailed, kShellSourceFile, kLinkEventLine);
        }
        ++pollTicks_;
        TCOptionsType options;
        getTargetOptions(options);
        const uint32_t interval =
            static_cast<uint32_t>(options.useTcp ? options.ethernetPollInterval : options.serialPollInterval);
        // A board that closed the link is not waited for until the next
        // poll is due: the poll now fails at once and says so.
        const bool due = pollTicks_ >= interval / kPollTickMs || tcLinkLost();
        if (due && !pollInProgress_) {
            pollTicks_ = 0;
            pollInProgress_ = 1;
            // The tick stopped polling, which showed the mode as running
            // without it: a failure names the program's run.
            if (debugMode_ == 2)
                gTargetStage = kPhaseRunningPolled;
            if (options.useTcp)
                tcPollDebug();
            else
                tcPollSys();
            pollInProgress_ = 0;
        }
        startPolling();
    } catch (const xErr& error) {
        try {
            pollFailed(error, shown);
        } catch (const xErr& failure) {
            showWithInternal(failure, GetHandle(), kPollFailureLine);
        }
    }
    return 0;
}

void cMainWindow::pollFailed(const xErr& error, bool shown)
{
    if (pollTimer_ && GetHandle())
        ::KillTimer(GetHandle(), kPollTimerId);
    pollTimer_ = 0;
    invalidateBios();
    skipResetOnLeave_ = 1;
    pollInProgress_ = 0;
    if (gBusyBoxOpen)
        closeBusyBox();
    // The link is closed before the box: a request whose wait this tick ran
    // in, or one sent while the box is up, ends without a box of its own.
    tcCloseAfterFailure();
    if (!shown)
        error.showAsError(GetHandle());
    if (debugMode_ != 0)
        setDebugMode(0);
    tcAbort();
    tcCloseConnection();
}
