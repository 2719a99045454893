// The main window's compile, run, step and debug-view commands with their
// enablers. Every command that talks to the target runs under the command
// handler's policy; those marked so pause the poll timer around their work.
#include "gui/app/shell/vrxmainw.h"

#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_master.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "gui/app/debugger/dasm_dialog.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/dump_dialog.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/targetprep/compile_commands.h"
#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textwin/funclookup/browse_dialog.h"
#include "gui/textwin/funclookup/vrxfnins.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <string>

namespace {

constexpr uint32_t kRunNeedsRst28Text = 4026;
constexpr uint32_t kRunNeedsRst28Caption = 16;
constexpr uint32_t kNoWatchSupportText = 5166;
constexpr DWORD kResetPauseMs = 500;
constexpr int kInstructionStep = 2;
constexpr int kStatementStep = 3;
constexpr int kOver = 1;
constexpr int kInto = 0;

// The action with the poll timer stopped; it starts again afterwards.
template <class Action>
void withPollingPaused(Action action)
{
    gMainWindow->stopPolling();
    action();
    gMainWindow->startPolling();
}

// A frame object may exist without a window or a client, so all three are tested before a step
// goes by instruction.
bool assemblyWindowOpen()
{
    const cFrame* frame = gMainWindow->debugFrame(kAssemblyWindow);
    return frame && frame->GetHandle() && frame->textClient();
}

// The cast relies on the kWatchWindow frame having a cTextWatch as its client. Null means that
// there is no window or no client, and callers must test for it.
cTextWatch* openWatchView()
{
    cFrame* frame = gMainWindow->debugFrame(kWatchWindow);
    return frame && frame->GetHandle() ? static_cast<cTextWatch*>(frame->textClient()) : nullptr;
}

// SWP_NOMOVE and SWP_NOSIZE make the zeros for place and size ignored, so only the stacking order
// changes before the focus moves.
void focusOnTop(cFrame* frame)
{
    if (frame && frame->GetHandle()) {
        ::SetWindowPos(frame->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        frame->SetFocus();
    }
}

// Shared by the four step commands. The refusal comes before the pause, so a refused step leaves
// the poll timer alone.
void step(int kind, int over)
{
    // A step after the end would run the end routine again without a word.
    if (refuseRunAfterEnd())
        return;
    withPollingPaused([=] { singleStep(kind, over); });
}

} // namespace

void cMainWindow::cmCompile()
{
    compileCommand();
}

// Greyed while a compile command is running, so the menu cannot start a second one inside it.
void cMainWindow::ceCompile(TCommandEnabler& enabler)
{
    enabler.Enable(gEditFrames.head != nullptr && !gCompileCommandRunning);
}

void cMainWindow::cmCompileToFile()
{
    CommandHandler(compileToFileForBoard).run();
    // Set after the handler returns, so the three switches end with these values whatever they
    // held during the compile.
    gIncludeBiosInImage = 1;
    gCompileToFile = 0;
    gDiscoverBoard = 0;
}

void cMainWindow::ceEditFrameOpen(TCommandEnabler& enabler)
{
    enabler.Enable(gEditFrames.head != nullptr);
}

void cMainWindow::cmRun()
{
    CommandHandler(compileAndRun).run();
}

void cMainWindow::ceRun(TCommandEnabler& enabler)
{
    enabler.Enable(gEditFrames.head != nullptr && gProgramRunKind == 0 && gIncludeRst28);
}

// Where ceRun only greys the command, this one tells the user why when gIncludeRst28 is off. With
// no edit window open it does nothing.
void cMainWindow::cmRunChecked()
{
    if (!gEditFrames.head)
        return;
    if (gIncludeRst28) {
        cmRun();
        return;
    }
    // Both temporary strings live until the whole call ends, so their c_str pointers hold while
    // the box is open.
    showModalBox(GetHandle(), std::string(loadResourceString(kRunNeedsRst28Text)).c_str(),
                 std::string(loadResourceString(kRunNeedsRst28Caption)).c_str(), MB_OK);
}

// Unlike withPollingPaused, this leaves the timer stopped once the program has been started. The
// refusal comes first, so a refused run does not stop polling.
void cMainWindow::cmRunWithoutPolling()
{
    CommandHandler([] {
        if (refuseRunAfterEnd())
            return;
        gMainWindow->stopPolling();
        runProgram();
    }).run();
}

void cMainWindow::ceRunWithoutPolling(TCommandEnabler& enabler)
{
    enabler.Enable(gEditFrames.head != nullptr && debugMode_ == 1);
}

// Step over: by instruction when the disassembly window shows and the target
// allows it, else by statement.
void cMainWindow::cmStepOver()
{
    // targetCanStepInstructions is asked only when the disassembly window is open; otherwise the
    // step goes by statement at once.
    CommandHandler([] {
        step(assemblyWindowOpen() && targetCanStepInstructions() ? kInstructionStep : kStatementStep, kOver);
    }).run();
}

// Step into: by instruction whenever the disassembly window shows.
void cMainWindow::cmStepInto()
{
    CommandHandler([] { step(assemblyWindowOpen() ? kInstructionStep : kStatementStep, kInto); }).run();
}

void cMainWindow::cmStatementStepOver()
{
    CommandHandler([] { step(kStatementStep, kOver); }).run();
}

void cMainWindow::cmStatementStepInto()
{
    CommandHandler([] { step(kStatementStep, kInto); }).run();
}

void cMainWindow::cmResetProgram()
{
    CommandHandler([] {
        // The order matters: the target is reset, left alone for half a second, and only then is
        // the program started and the stop state shown.
        tcResetTarget();
        ::Sleep(kResetPauseMs);
        startProgram();
        showStopState(false);
    }).run();
}

// As the enablers here use it, debugMode_ is 0 without debugging, 1 when stopped and 2 when
// running.
void cMainWindow::ceStopped(TCommandEnabler& enabler)
{
    enabler.Enable(debugMode_ == 1);
}

void cMainWindow::cmStop()
{
    CommandHandler([] { withPollingPaused([] { stopProgram(); }); }).run();
}

void cMainWindow::ceRunning(TCommandEnabler& enabler)
{
    enabler.Enable(debugMode_ == 2);
}

void cMainWindow::cmInterruptPriority()
{
    CommandHandler(toggleIpPane).run();
}

// A gSettingsMode of 1 keeps the command disabled even when the program is stopped.
void cMainWindow::ceFullModeStopped(TCommandEnabler& enabler)
{
    enabler.Enable(debugMode_ == 1 && gSettingsMode != 1);
}

void cMainWindow::cmDisconnect()
{
    // Set before the handler runs, so it already holds when the debug mode is left below.
    skipResetOnLeave_ = 1;
    CommandHandler([] {
        // Debugging is left while the connection is still open; closing comes last. In mode 0
        // there is nothing to leave.
        if (gMainWindow->debugMode() != 0)
            gMainWindow->setDebugMode(0);
        tcCloseConnection();
    }).run();
}

void cMainWindow::cmCodeAtCursor()
{
    CommandHandler([] { withPollingPaused(showCodeAtCursor); }).run();
}

// Accepts a running program as well as a stopped one, unlike ceFullModeStopped.
void cMainWindow::ceFullModeDebugging(TCommandEnabler& enabler)
{
    enabler.Enable(debugMode_ != 0 && gSettingsMode != 1);
}

// Polling stays paused for as long as the dialog is open, since its OK shows the disassembly
// before the dialog closes.
void cMainWindow::cmDisassembleAt()
{
    CommandHandler([] { withPollingPaused([] { runDisassembleAtDialog(gMainWindow); }); }).run();
}

void cMainWindow::cmDump()
{
    CommandHandler([] {
        withPollingPaused([] { runDumpDialog(gMainWindow); });
        // Polling has already restarted here. The frame is looked up after the dialog, so a dump
        // window opened by it gets the focus too.
        if (cFrame* dump = gMainWindow->debugFrame(kDumpWindow); dump && dump->GetHandle())
            dump->SetFocus();
    }).run();
}

// Target memory can be read while the link is open and the BIOS loaded (or
// a program runs without the debugger).
void cMainWindow::ceTargetMemory(TCommandEnabler& enabler)
{
    enabler.Enable(tcIsConnected() && (!gBiosStale || gProgramRunKind == 2));
}

// Without an open watch window nothing happens, and the timer is not touched.
void cMainWindow::cmClearWatches()
{
    CommandHandler([] {
        if (cTextWatch* watch = openWatchView())
            withPollingPaused([watch] { watch->clear(); });
    }).run();
}

void cMainWindow::cmRunWatches()
{
    CommandHandler([] {
        cTextWatch* watch = openWatchView();
        if (!watch)
            return;
        // Tested before the pause, so the poll timer is not held up while the message box waits
        // for an answer.
        if (!targetCanWatch()) {
            showModalBox(gMainWindow->GetHandle(), std::string(loadResourceString(kNoWatchSupportText)).c_str(),
                         "error", MB_OK);
            return;
        }
        withPollingPaused([watch] { watch->runWatches(); });
        focusOnTop(gMainWindow->debugFrame(kWatchWindow));
    }).run();
}

// Leaves quietly when no function is chosen. A chosen name opens the lookup only if the library
// search finds it, which also fills in the entry passed on.
void cMainWindow::cmFunctionLookup()
{
    CommandHandler([] {
        std::string chosen;
        if (!browseForFunction(gMainWindow->GetHandle(), chosen))
            return;
        QModEntry* entry = nullptr;
        if (findLibraryFunction(chosen.c_str(), &entry, nullptr))
            openFunctionLookup(gMainWindow, entry, chosen.c_str(), true, 0);
    }).run();
}
