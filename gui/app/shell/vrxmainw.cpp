// The main window.
#include "gui/app/shell/vrxmainw.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/source_editors.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/project_main_window.h"
#include "compcore/project/recent_files.h"
#include "compcore/project/target_options_store.h"
#include "compcore/project/vr_project.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/program_sources.h"
#include "gui/app/debugger/dump_dialog.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/files/disk_changes.h"
#include "gui/app/options/options_comm.h"
#include "gui/app/options/options_display.h"
#include "gui/app/options/options_editor.h"
#include "gui/app/options/options_info.h"
#include "gui/app/options/options_memory.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/command_guard.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/shell/help.h"
#include "gui/app/shell/registry_settings.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/app/targetprep/compile_commands.h"
#include "gui/app/targetprep/target_prep.h"
#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/disassembly_window.h"
#include "gui/debugwin/dump_window.h"
#include "gui/debugwin/register_window.h"
#include "gui/debugwin/stack_window.h"
#include "gui/debugwin/vrxcdlg.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textstore/vrxfile.h"
#include "gui/textstore/watch_format.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/funclookup/vrxfnins.h"
#include "gui/textwin/message_window.h"
#include "gui/textwin/vrxedit.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <vector>

// Runs the MDI client of the program: it routes menu commands and window messages, opens the debug
// windows and lays them out beside the editors. The constructor publishes gMainWindow and installs
// the project view, the editor host and the command shell, through which other modules call back;
// the destructor takes them out again. The layout reads live window rectangles and keeps three
// records: placements_ for the debug windows, filled_ for maximised editors fitted into the free
// part, and taken_ for editors moved aside. Its usual order is the lower third, then the maximised
// editor, then the icons, because the later steps measure what the earlier ones placed.
cMainWindow* gMainWindow = nullptr;

namespace {

constexpr uint32_t kUntitledName = 20;
constexpr uint32_t kEditorReadOnlyText = 5176;
// The words the stack window shows when it opens.
constexpr uint16_t kStackWindowWords = 16;

HWND shellOwner()
{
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
    // GA_ROOT climbs the parent chain to the top-level window that holds the client. A window that
    // has not been created yields null, and both callers then send no close at all.
    return window && window->GetHandle() ? GetAncestor(window->GetHandle(), GA_ROOT) : nullptr;
}

// The close is sent, not posted, so the frame's whole close check has run when this returns.
// cmExit posts the same message instead, to let its command finish first.
void shellCloseMainWindow()
{
    if (HWND frame = frameOf(gMainWindow))
        ::SendMessageA(frame, WM_CLOSE, 0, 0);
}

// The initialiser is positional: the functions must stand in the order in which CommandShell
// declares its members. Those that return a value answer null or 0 without a main window, and the
// other two then do nothing.
const CommandShell kMainWindowShell{shellOwner, shellDebugMode, shellLeaveDebugMode, shellCloseMainWindow};

// The compiler empties its message list: the message window, when there is
// one, has no current message.
void resetMessageWindowEntry()
{
    if (!gMainWindow)
        return;
    // Flags of 0 only look the window up: without kCreateWindow, openDebugWindow creates nothing,
    // and a missing window comes back as null.
    if (cTextMessage* messages = gMainWindow->openMessageWindow(0))
        messages->resetCurrent();
}

// Ends debugging for cmExit and cmLeaveDebugging. The target stage goes back to 0 even when there
// is no main window; polling is started before the mode is set to 0.
void leaveDebugging()
{
    gTargetStage = 0;
    if (gMainWindow) {
        gMainWindow->startPolling();
        gMainWindow->setDebugMode(0);
    }
}

// A frame that exists has both its window and its view.
bool frameHasView(const cFrame* frame)
{
    return frame && frame->GetHandle() && frame->textClient();
}

// Raises the frame and gives it the focus. The zero position and size are ignored because of
// SWP_NOMOVE and SWP_NOSIZE. A null frame, or one without window or view, is passed over, so
// callers may hand in the result of debugFrame unchecked.
void focusFrame(cFrame* frame)
{
    if (frameHasView(frame)) {
        ::SetWindowPos(frame->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        frame->SetFocus();
    }
}

// The open editors as the project sees them.
class EditChild : public ProjectChildWindow {
public:
    // Only a reference is held: visitChildren builds one of these on the stack for every editor,
    // so a visitor must not keep it after its call. The methods use the editor without a null
    // test, which is why visitChildren skips frames that have none.
    explicit EditChild(cEditFrame& frame) : frame_(frame) {}
    bool isEditFrame() const override { return true; }
    bool isUntitled() const override { return frame_.editor()->isUntitled(); }
    const char* fileName() const override { return frame_.editor()->fileName(); }
    // The place the editor has when it is not maximised (nor minimised), in
    // the MDI client's coordinates: a maximised frame's own rectangle has
    // its borders outside the client and would come back so, unmaximised.
    // A place kept on a larger screen, where the editor stands as it was
    // brought into a smaller one, stays the one kept (its record, captured
    // just before): saved as shown, it was lost for the larger screen.
    RECT position() const override
    {
        // The record wins over the live window whenever it holds a place; the two ways below serve
        // only editors that have no recorded place.
        if (const FramePlacement* record = frame_.placementRecord(); record && record->hasPlace())
            return record->placement.rcNormalPosition;
        // GetWindowPlacement fails unless the length is filled in beforehand. For a child window
        // its normal position is already in the parent's client coordinates, so it needs no
        // conversion.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (::GetWindowPlacement(frame_.GetHandle(), &placement))
            return placement.rcNormalPosition;
        RECT area{};
        ::GetWindowRect(frame_.GetHandle(), &area);
        // GetWindowRect gives screen coordinates; the rectangle is converted as two points, its
        // upper left and lower right corner, to match the coordinates of the two returns above.
        MapWindowPoints(nullptr, GetParent(frame_.GetHandle()), reinterpret_cast<POINT*>(&area), 2);
        return area;
    }
    void capturePlacement() override
    {
        if (FramePlacement* record = frame_.placementRecord())
            record->capture(frame_.GetHandle());
    }
    int32_t firstShownPosition() const override
    {
        return static_cast<int32_t>(static_cast<uint32_t>(frame_.editor()->firstVisibleLine()) << 16);
    }
    int32_t cursor() const override { return static_cast<int32_t>(frame_.editor()->getCursor()); }

private:
    cEditFrame& frame_;
};

} // namespace

class cMainWindow::ProjectView : public ProjectMainWindow {
public:
    // Becomes the project's main window as soon as it is built and remembers the one it replaced.
    // window_ is declared first and so is already set when setProjectMainWindow receives this
    // object.
    explicit ProjectView(cMainWindow& window) : window_(window), previous_(setProjectMainWindow(this)) {}
    ~ProjectView() override { setProjectMainWindow(previous_); }

    // From the editor activated longest ago to the one in front: the project
    // opens them again in this order, so the one in front comes back in
    // front (and is the one the next compile takes).
    void visitChildren(const std::function<void(ProjectChildWindow&)>& visit) override
    {
        // The list is walked from its tail by previousEditor, which is read after the visit: a
        // visitor must not delete the frame it is shown. Frames without a window or without an
        // editor are left out.
        for (cEditFrame* frame = gEditFrames.tail; frame; frame = frame->previousEditor()) {
            if (!frame->GetHandle() || !frame->editor())
                continue;
            EditChild child(*frame);
            visit(child);
        }
    }
    bool clientZoomed() const override
    {
        // WM_MDIGETACTIVE writes the maximised state through the pointer in lParam; its return
        // value, the active child, is not needed. Without a client window the answer stays FALSE.
        BOOL maximised = FALSE;
        if (window_.GetHandle())
            ::SendMessageA(window_.GetHandle(), WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
        return maximised != FALSE;
    }
    // A file of the list that cannot be opened (deleted since the project
    // was saved) is shown and left out; the project and its other files
    // still load.
    void openProjectFile(const RecentFileEntry& entry) override
    {
        try {
            window_.openProjectFile(entry);
        } catch (const xErr& error) {
            error.showAsError(window_.GetHandle());
        }
    }

private:
    cMainWindow& window_;
    ProjectMainWindow* previous_;
};

class cMainWindow::EditorView : public EditorHost, public SourceEditorFinder {
public:
    // Takes over two roles at once, the host the editors call and the finder the compiler asks for
    // sources. Both predecessors are kept so that the destructor can put them back.
    explicit EditorView(cMainWindow& window)
        : window_(window), previousHost_(setEditorHost(this)), previousFinder_(setSourceEditorFinder(this))
    {
    }
    // Puts the predecessors back in the reverse order of their replacement.
    ~EditorView() override
    {
        setSourceEditorFinder(previousFinder_);
        setEditorHost(previousHost_);
    }

    // ---- EditorHost
    int debugMode() const override { return window_.debugMode(); }
    void setDebugMode(int mode) override { window_.setDebugMode(mode); }
    void stopPolling() override { window_.stopPolling(); }
    void startPolling() override { window_.startPolling(); }
    // The leading :: in these forwarders is needed: without it the name would find the member
    // function itself, and the call would recurse without end.
    void invalidateBios() override { ::invalidateBios(); }
    void showHelp(HWND window, uint32_t context) override { ::showHelp(window, context); }
    bool targetCanBreak() override { return ::targetCanBreak(); }
    bool toggleSoftBreakpoint(cTextEdit& editor) override { return ::toggleSoftBreakpoint(editor); }
    bool toggleHardBreakpoint(cTextEdit& editor) override { return ::toggleHardBreakpoint(editor); }
    void unmarkAllBreakpoints() override { ::unmarkAllBreakpoints(); }
    int targetBreakpointCount() override { return ::targetBreakpointCount(); }
    void tellEditorReadOnly() override
    {
        // Written once: further refused keys leave the pane as it is, until
        // another text took its place.
        const std::string text = loadResourceString(kEditorReadOnlyText);
        if (gStatusBar && text != gStatusBar->pane(cStatBar::Message).text())
            gStatusBar->setMessage(text.c_str());
    }
    bool isDebuggedSource(const char* file) override { return ::isDebuggedSource(file); }
    bool differsFromCompiled(const char* file) override { return ::differsFromCompiled(file); }
    void sourceSaved(const char* file, bool asCompiled) override { noteSourceSaved(file, asCompiled); }
    cTextStdio* openStdioWindow(uint32_t flags) override { return window_.openStdioWindow(flags); }
    bool sendingStdioChar() override { return ::isSendingStdioChar(); }
    cTextMessage* openMessageWindow(uint32_t flags) override { return window_.openMessageWindow(flags); }
    cTextEdit* editorOfFile(const char* fileName) override
    {
        if (cTextEdit* editor = openEditorView(fileName))
            return editor;
        // openFile gives no view to return here, so the file is looked up a second time after it.
        // The result is still null when the open left no editor with a window for that name.
        window_.openFile(fileName, 0);
        return openEditorView(fileName);
    }
    cTextEdit* debugEditorView() override
    {
        // A live window is required here, while debugWatchLists and debugEditor below accept the
        // debug frame's editor without testing for a handle.
        return gDebugEditor && gDebugEditor->GetHandle() ? gDebugEditor->editor() : nullptr;
    }
    void bringEditorToTop(cTextEdit& editor) override
    {
        for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor())
            if (frame->editor() == &editor)
                focusFrame(frame);
    }
    void markEditorBreakpoints(cTextEdit& editor) override { ::markEditorBreakpoints(editor); }
    bool executionPoint(std::string& file, uint32_t& position) override
    {
        // False means that no execution point is known, the file name being null or empty; file
        // and position are then left as the caller had them.
        const char* name = window_.executionFile.text();
        if (!name || !name[0])
            return false;
        file = name;
        position = window_.executionPos;
        return true;
    }
    cTextEdit* activateExecutionEditor(const char* fileName) override
    {
        // With kActivateWindow, findEditor also opens a file that has no editor yet, and its
        // result may then be the editor of another file. It is therefore dropped, and the view is
        // looked up by name.
        window_.findEditor(fileName, kActivateWindow);
        return openEditorView(fileName);
    }
    cTextEdit* openEditorView(const char* fileName) override
    {
        cEditFrame* frame = cEditFrame::findByFileName(fileName);
        return frame && frame->GetHandle() ? frame->editor() : nullptr;
    }
    SourceWatchLists* debugWatchLists() override
    {
        cTextEdit* editor = gDebugEditor ? gDebugEditor->editor() : nullptr;
        return editor ? &editor->watchLists() : nullptr;
    }

    // ---- SourceEditorFinder
    SourceEditorView* activeEditor() override
    {
        // A null name asks for the general choice: the debug editor when there is one, else the
        // editor at the head of the list, else null.
        cTextEdit* editor = window_.findEditor(nullptr, 0);
        return editor ? &editor->sourceView() : nullptr;
    }
    SourceEditorView* debugEditor() override
    {
        cTextEdit* editor = gDebugEditor ? gDebugEditor->editor() : nullptr;
        return editor ? &editor->sourceView() : nullptr;
    }
    SourceEditorView* executionEditor() override
    {
        // With flags of 0 nothing is opened. A null execution file makes findEditor choose the
        // debug editor or the head of the list; a named file without an open editor gives null,
        // and the debug editor stands in.
        cTextEdit* editor = window_.findEditor(window_.executionFile.text(), 0);
        return editor ? &editor->sourceView() : debugEditor();
    }
    bool isModifiedInEditor(const char* path) override
    {
        // The search goes on past an unmodified view of the file, since a later editor in the list
        // may hold the same file modified. sameFile decides whether two paths mean one file.
        for (cTextEdit* editor = gEditorWindows; editor; editor = editor->nextEditor()) {
            if (sameFile(editor->fileName(), path) && editor->isModified())
                return true;
        }
        return false;
    }

private:
    cMainWindow& window_;
    EditorHost* previousHost_;
    SourceEditorFinder* previousFinder_;
};

// Prepares the shared state first and connects the window to the other modules last. No window
// handle exists yet; whatever needs one waits for SetupWindow.
cMainWindow::cMainWindow(TModule* module) : TMDIClient(module)
{
    for (FramePlacement& record : placements_)
        record.init(0);
    gBusyBoxOpen = 0;
    resetDumpSwitches();
    // The name from the resources is cut to its first 40 characters. The temporary string it is
    // cut from ends with this statement.
    setUntitledName(std::string(loadResourceString(kUntitledName)).substr(0, 40).c_str());
    initSaveAsDialog();
    // The stored places replace the blank records made above. saveEnvironment copies them the
    // other way before the settings are written.
    for (int which = 0; which < kDebugWindowCount; ++which)
        placements_[which] = gPlacements[which];
    std::snprintf(gHelpPath, sizeof gHelpPath, "%s%s", gExeDir, gHelpFile);
    std::snprintf(gInstructionHelpPath, sizeof gInstructionHelpPath, "%s%s", gExeDir, gAsmHelpFile);
    gCompileWithBios = 0;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Set before the command shell and the message hook are installed, because their functions
    // reach the window through this pointer.
    gMainWindow = this;
    setCommandShell(&kMainWindowShell);
    projectView_ = std::make_unique<ProjectView>(*this);
    editorView_ = std::make_unique<EditorView>(*this);
    gMessageWindowResetHook = resetMessageWindowEntry;
    installTargetEventSink();
    // The function replaced here is kept, because the destructor has to put it back.
    previousCompileBusyBox_ = setCompileBusyBoxFunction(showShellCompileBusyBox);
}

// The views go first, in the reverse order of their making, and each restores what it had replaced
// while gMainWindow is still set.
cMainWindow::~cMainWindow()
{
    editorView_.reset();
    projectView_.reset();
    // The hook, the busy box function, the pointer and the command shell are taken back only while
    // this window is still the current one; if another has taken its place, they are left alone.
    if (gMainWindow == this) {
        gMessageWindowResetHook = nullptr;
        setCompileBusyBoxFunction(previousCompileBusyBox_);
        gMainWindow = nullptr;
        setCommandShell(nullptr);
    }
}

// The handle is registered here and not in the constructor, where the window does not exist yet.
// CleanupWindow takes both registrations back.
void cMainWindow::SetupWindow()
{
    TMDIClient::SetupWindow();
    setBufferNoticeWindow(GetHandle());
    setBusyBoxMainWindow(GetHandle());
}

// Undoes SetupWindow and the poll timer while the handle is still valid, so the base class comes
// last. A registration is cleared only if it still names this window; one that another window has
// made since stays.
void cMainWindow::CleanupWindow()
{
    if (pollTimer_)
        ::KillTimer(GetHandle(), kPollTimerId);
    pollTimer_ = 0;
    if (bufferNoticeWindow() == GetHandle())
        setBufferNoticeWindow(nullptr);
    if (busyBoxMainWindow() == GetHandle())
        setBusyBoxMainWindow(nullptr);
    TMDIClient::CleanupWindow();
}

// Connects command ids and messages to the methods. Ids 10 to 18 are the recent files, so the
// template argument is the id less 10: id 14 runs cmRecent<4>. Several ids share a method, such as
// 55 and 70. Ids 71 and 147 have an enabler here but no command row, so this table does not carry
// out their commands. A command without an OnEnable row gets no enabler from this table.
const TResponseTable& cMainWindow::GetResponseTable() const
{
    using W = cMainWindow;
    static const TResponseEntry entries[] = {
        OnMessage(WM_QUERYENDSESSION, &W::evQueryEndSession),
        OnMessage(WM_CHILDCLOSED, &W::onFrameClosed),
        OnMessage(WM_CARETPOS, &W::evCaretPos),
        OnMessage(WM_BUFFERMODIFIED, &W::evBufferModified),
        OnMessage(WM_INSERTMODE, &W::evInsertMode),
        OnMessage(WM_OPENPROJECT, &W::evOpenProject),
        OnMessage(WM_CHILDPLACED, &W::evChildPlaced),
        OnMessage(WM_CHECKFILES, &W::evCheckFiles),
        OnMessage(WM_SYSCOLORCHANGE, &W::evSysColorChange),
        OnMessage(WM_SIZE, &W::evSize),
        OnMessage(WM_TIMER, &W::evTimer),
        OnCommand(1250, &W::cmCompile),
        OnEnable(1250, &W::ceCompile),
        OnCommand(51, &W::cmCompileToFile),
        OnEnable(51, &W::ceEditFrameOpen),
        OnCommand(61, &W::cmRun),
        OnEnable(61, &W::ceRun),
        OnCommand(74, &W::cmRunChecked),
        OnCommand(62, &W::cmRunWithoutPolling),
        OnEnable(62, &W::ceRunWithoutPolling),
        OnCommand(66, &W::cmStepOver),
        OnEnable(66, &W::ceStopped),
        OnCommand(65, &W::cmStepInto),
        OnEnable(65, &W::ceStopped),
        OnCommand(77, &W::cmStatementStepOver),
        OnEnable(77, &W::ceStopped),
        OnCommand(76, &W::cmStatementStepInto),
        OnEnable(76, &W::ceStopped),
        OnCommand(60, &W::cmResetProgram),
        OnEnable(60, &W::ceStopped),
        OnCommand(63, &W::cmStop),
        OnEnable(63, &W::ceRunning),
        OnCommand(69, &W::cmInterruptPriority),
        OnEnable(69, &W::ceFullModeStopped),
        OnCommand(73, &W::cmDisconnect),
        OnCommand(81, &W::cmClearWatches),
        OnEnable(81, &W::ceDebugWindow),
        OnCommand(83, &W::cmRunWatches),
        OnEnable(83, &W::ceDebugWindow),
        OnCommand(85, &W::cmCodeAtCursor),
        OnEnable(85, &W::ceFullModeDebugging),
        OnCommand(84, &W::cmDisassembleAt),
        OnEnable(84, &W::ceTargetMemory),
        OnCommand(86, &W::cmDump),
        OnEnable(86, &W::ceTargetMemory),
        OnCommand(46, &W::cmFunctionLookup),
        OnCommand(24331, &W::cmNewFile),
        OnCommand(24332, &W::cmOpenFile),
        OnCommand(200, &W::cmNewProject),
        OnCommand(201, &W::cmOpenProject),
        OnCommand(202, &W::cmCloseProject),
        OnCommand(204, &W::cmSaveProject),
        OnCommand(205, &W::cmSaveProjectAs),
        OnCommand(10, &W::cmRecent<0>),
        OnCommand(11, &W::cmRecent<1>),
        OnCommand(12, &W::cmRecent<2>),
        OnCommand(13, &W::cmRecent<3>),
        OnCommand(14, &W::cmRecent<4>),
        OnCommand(15, &W::cmRecent<5>),
        OnCommand(16, &W::cmRecent<6>),
        OnCommand(17, &W::cmRecent<7>),
        OnCommand(18, &W::cmRecent<8>),
        OnCommand(24310, &W::cmExit),
        OnCommand(30, &W::cmLeaveDebugging),
        OnCommand(45, &W::cmNextMessage),
        OnCommand(44, &W::cmPreviousMessage),
        OnCommand(98, &W::cmSaveEnvironment),
        OnCommand(55, &W::cmReconnectAndLoadBios),
        OnCommand(70, &W::cmReconnectAndLoadBios),
        OnCommand(103, &W::cmMessageWindow),
        OnCommand(104, &W::cmWatchWindow),
        OnCommand(105, &W::cmStdioWindow),
        OnCommand(106, &W::cmAssemblyWindow),
        OnCommand(107, &W::cmRegisterWindow),
        OnCommand(108, &W::cmStackWindow),
        OnCommand(24361, &W::cmCascade),
        OnCommand(99, &W::cmTileHorizontally),
        OnCommand(100, &W::cmTileVertically),
        OnCommand(102, &W::cmArrangeIcons),
        OnCommand(90, &W::cmEditorOptions),
        OnCommand(91, &W::cmCompilerOptions),
        OnCommand(92, &W::cmDebuggerOptions),
        OnCommand(94, &W::cmRootMapOptions),
        OnCommand(95, &W::cmReserveOptions),
        OnCommand(96, &W::cmCommunicationsOptions),
        OnCommand(97, &W::cmDisplayOptions),
        OnCommand(109, &W::cmCompileInfo),
        OnEnable(91, &W::ceFullModeOnly),
        OnEnable(94, &W::ceFullModeOnly),
        OnEnable(95, &W::ceFullModeOnly),
        OnCommand(123, &W::cmHelpContents),
        OnCommand(120, &W::cmHelpContents),
        OnCommand(122, &W::cmTechnicalSupport),
        OnCommand(47, &W::cmInstructionHelp),
        OnCommand(195, &W::cmDocuments),
        OnCommand(121, &W::cmKeywordHelp),
        OnCommand(196, &W::cmKeywordDocument),
        OnCommand(197, &W::cmOperatorDocument),
        OnCommand(198, &W::cmFunctionDocument),
        OnEnable(201, &W::ceOpenProject),
        OnEnable(202, &W::ceCloseProject),
        OnEnable(204, &W::ceSaveProject),
        OnEnable(45, &W::ceMessageWindowOpen),
        OnEnable(44, &W::ceMessageWindowOpen),
        OnEnable(30, &W::ceLeaveDebugging),
        OnEnable(55, &W::ceReconnectAndLoadBios),
        OnEnable(70, &W::ceReconnectAndLoadBios),
        OnEnable(71, &W::cePollTarget),
        OnEnable(147, &W::ceAssumePallexCpu),
        OnEnable(24361, &W::ceArrange),
        OnEnable(99, &W::ceArrange),
        OnEnable(100, &W::ceArrange),
        OnEnable(102, &W::ceArrange),
        OnEnable(103, &W::ceWindowItem<kMessageWindow>),
        OnEnable(107, &W::ceWindowItem<kRegisterWindow>),
        OnEnable(108, &W::ceWindowItem<kStackWindow>),
        OnEnable(106, &W::ceWindowItem<kAssemblyWindow>),
        OnEnable(105, &W::ceWindowItem<kStdioWindow>),
        OnEnable(104, &W::ceWindowItem<kWatchWindow>),
    };
    // Entries and table are both static because the table refers to the entries and is itself
    // returned by reference. The link to TWindow's base table leads on to the rows that are not
    // listed here.
    static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
    return table;
}

// Every command this window receives runs inside runGuardedCommand. The guard takes a callable, so
// the result comes out through the captured variable, which stays 0 if the inner call does not
// finish.
LRESULT cMainWindow::EvCommand(uint32_t id, HWND control, uint32_t code)
{
    LRESULT result = 0;
    runGuardedCommand(GetHandle(), [&] { result = TMDIClient::EvCommand(id, control, code); });
    return result;
}

// The connection is closed first, then project and environment are saved, and only then are the
// editors asked. Both saves have therefore been made even when the user cancels at an editor's
// question and the window stays open.
bool cMainWindow::CanClose()
{
    tcCloseConnection();
    // Closing cleared the message pane; it shows the connection settings
    // again, so that an exit cancelled at a save question leaves it as it was.
    showConnectionStatus();
    saveCurrentProject();
    saveEnvironment();
    if (tcIsConnected()) {
        // A request still runs: the command that runs it closes again when
        // it ends.
        gDeferredClose = 1;
        return false;
    }
    // The window sends itself the message that Windows sends at the end of a session, so
    // evQueryEndSession asks the editors in both cases. When all agree, it also sets ending_.
    return ::SendMessageA(GetHandle(), WM_QUERYENDSESSION, 0, 0) != 0;
}

// The first editor that answers 0 stops the loop, and the later ones are not asked. ending_ is set
// only after all have agreed, since it turns off the return from debug mode in onFrameClosed and
// the layout in evSize.
LRESULT cMainWindow::evQueryEndSession(WPARAM wParam, LPARAM lParam)
{
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor())
        if (frame->GetHandle() && ::SendMessageA(frame->GetHandle(), WM_QUERYENDSESSION, wParam, lParam) == 0)
            return FALSE;
    ending_ = 1;
    gEndingSession = 1;
    return TRUE;
}

LRESULT cMainWindow::onFrameClosed(WPARAM, LPARAM)
{
    // The message does not say which frame closed. The open flag of each placement record tells,
    // so a closing frame must have cleared its flag before this runs; otherwise its pointer stays
    // in frames_.
    if (!placements_[kMessageWindow].open) {
        frames_[kMessageWindow] = nullptr;
        // Closing the message window outside debug mode gives the debug editor back its edit mode
        // 0. Its place is captured before it is applied within the client area, so that the place
        // it has now is the one used.
        if (debugMode_ == 0 && gDebugEditor && gDebugEditor->editor()) {
            gDebugEditor->editor()->setEditMode(0);
            if (FramePlacement* record = gDebugEditor->placementRecord()) {
                record->capture(gDebugEditor->GetHandle());
                RECT area{};
                ::GetClientRect(GetHandle(), &area);
                record->applyWithin(gDebugEditor->GetHandle(), area);
            }
        }
    }
    for (int which = kWatchWindow; which < kDebugWindowCount; ++which)
        if (!placements_[which].open)
            frames_[which] = nullptr;
    // With the debug editor gone there is nothing left to debug: the mode returns to 0, and the
    // message window is emptied and closed. While the program ends this is left out, as the
    // editors then close one after another.
    if (!(gDebugEditor && gDebugEditor->GetHandle()) && !ending_) {
        if (debugMode_ != 0)
            setDebugMode(0);
        if (cFrame* message = frames_[kMessageWindow]; frameHasView(message)) {
            static_cast<cTextMessage*>(message->textClient())->clear();
            // The slot is cleared before the close is sent, so that code running during that
            // synchronous close no longer finds the frame. The local pointer is kept for the send.
            frames_[kMessageWindow] = nullptr;
            ::SendMessageA(message->GetHandle(), WM_CLOSE, 0, 0);
        }
    }
    // A closed window leaves room: the remaining lower windows share it anew, the maximised editor
    // is fitted to the new free part, and editors moved aside may return once nothing lies in
    // their way.
    shareLowerThird();
    fitMaximisedEditor();
    giveBackTakenPlaces();
    return 1;
}

LRESULT cMainWindow::evCaretPos(WPARAM wParam, LPARAM lParam)
{
    if (!gStatusBar)
        return 0;
    // A wParam of 0 means there is no caret position to show, and -1 is passed in its place;
    // lParam counts only when wParam is not 0.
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
    // Windows sends this message to top-level windows only, so it has to be handed on to the MDI
    // children one by one.
    for (HWND child = GetWindow(GetHandle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ::SendMessageA(child, WM_SYSCOLORCHANGE, wParam, lParam);
    // The function lookup dialog is a window of its own, not a child.
    if (gFuncInsDialog && gFuncInsDialog->GetHandle())
        gFuncInsDialog->SendMessage(WM_SYSCOLORCHANGE, wParam, lParam);
    return DefaultProcessing(WM_SYSCOLORCHANGE, wParam, lParam);
}

// ---- The debug windows

bool cMainWindow::windowOpen(DebugWindow which) const
{
    return frameHasView(frames_[which]);
}

// Finds or makes one debug window. An open one is activated as the flags say; a missing one is
// made only with kCreateWindow, and without it the result is null. refreshFirst chooses whether
// the active child is repainted before the new frame is shown or after it.
template <class View, class Frame>
View* cMainWindow::openDebugWindow(DebugWindow which, uint32_t flags, bool refreshFirst)
{
    if (windowOpen(which)) {
        activateFrame(frames_[which], flags);
    } else if (flags & kCreateWindow) {
        auto* view = new View(nullptr);
        auto* frame = new Frame(*this, view, &placements_[which]);
        // The frame is made hidden, so that showFrame alone decides whether it appears, as
        // kDoNotShow asks, and whether it takes the activation.
        frame->Attr.Style &= ~static_cast<uint32_t>(WS_VISIBLE);
        // Entered before Create, so that code running during the creation finds the frame in its
        // slot; a failed Create empties the slot again.
        frames_[which] = frame;
        // Making a child restores a maximised one; the user's choice stays.
        TMDIChild* maximised = GetActiveMDIChild();
        // Only a child that is maximised now is remembered. It is maximised again after Create if
        // the creation restored it.
        if (maximised && !maximised->IsZoomed())
            maximised = nullptr;
        if (!frame->Create()) {
            frames_[which] = nullptr;
            delete frame;
            return nullptr;
        }
        if (maximised && maximised->GetHandle() && !maximised->IsZoomed())
            ::SendMessageA(GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(maximised->GetHandle()), 0);
        if (refreshFirst) {
            refreshActiveChild(flags);
            showFrame(frame, flags);
        } else {
            showFrame(frame, flags);
            refreshActiveChild(flags);
        }
    }
    // Asked again because creating, showing and refreshing run window code that may change the
    // slot. The cast relies on the open functions below pairing a slot with one view type, so a
    // slot must not be given a frame with another view.
    return windowOpen(which) ? static_cast<View*>(frames_[which]->textClient()) : nullptr;
}

cTextMessage* cMainWindow::openMessageWindow(uint32_t flags)
{
    // This runs on every call that finds the window open, also on a mere lookup with flags of 0,
    // such as those of cmNextMessage and resetMessageWindowEntry.
    if (windowOpen(kMessageWindow))
        static_cast<cTextMessage*>(frames_[kMessageWindow]->textClient())->clearEditors();
    return openDebugWindow<cTextMessage, cMessageFrame>(kMessageWindow, flags, true);
}

cTextWatch* cMainWindow::openWatchWindow(uint32_t flags)
{
    return openDebugWindow<cTextWatch, cWatchFrame>(kWatchWindow, flags, true);
}

cTextStdio* cMainWindow::openStdioWindow(uint32_t flags)
{
    return openDebugWindow<cTextStdio, cStdioFrame>(kStdioWindow, flags, true);
}

cTextAssembly* cMainWindow::openAssemblyWindow(uint32_t flags)
{
    // Taken before the call, since afterwards an existing window and a new one look the same. Only
    // a window that has just been made gets the focus; one that was already open leaves it where
    // it is unless the flags activate it.
    bool wasOpen = windowOpen(kAssemblyWindow);
    cTextAssembly* view = openDebugWindow<cTextAssembly, cAssemblyFrame>(kAssemblyWindow, flags, false);
    if (view && !wasOpen)
        view->SetFocus();
    return view;
}

cTextDump* cMainWindow::openDumpWindow(uint32_t flags)
{
    return openDebugWindow<cTextDump, cDumpFrame>(kDumpWindow, flags, false);
}

cTextRegister* cMainWindow::openRegisterWindow(uint32_t flags)
{
    bool wasOpen = windowOpen(kRegisterWindow);
    cTextRegister* view = openDebugWindow<cTextRegister, cRegisterFrame>(kRegisterWindow, flags, false);
    if (view && !wasOpen)
        view->SetFocus();
    return view;
}

cTextStack* cMainWindow::openStackWindow(uint32_t flags)
{
    bool wasOpen = windowOpen(kStackWindow);
    cTextStack* view = openDebugWindow<cTextStack, cStackFrame>(kStackWindow, flags, false);
    if (view && !wasOpen)
        view->SetFocus();
    return view;
}

// kRestoreActive first takes the active child out of its maximised or minimised state, and
// kActivateWindow then brings the wanted frame to the front. Without either flag the call changes
// nothing.
void cMainWindow::activateFrame(cFrame* frame, uint32_t flags)
{
    if (!frame || !frame->GetHandle())
        return;
    if (flags & kRestoreActive)
        if (TMDIChild* active = GetActiveMDIChild())
            ::SendMessageA(GetHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(active->GetHandle()), 0);
    if (flags & kActivateWindow) {
        // WM_MDIACTIVATE would leave a minimised frame an icon, so an icon is restored instead.
        if (frame->IsIconic())
            ::SendMessageA(GetHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
        else
            ::SendMessageA(GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    }
}

// RDW_UPDATENOW paints the active child and its own children before this returns, not at some
// later turn of the message loop. Without an active child nothing happens, even with
// kRestoreActive.
void cMainWindow::refreshActiveChild(uint32_t flags)
{
    TMDIChild* active = GetActiveMDIChild();
    if (!active)
        return;
    if (flags & kRestoreActive)
        ::SendMessageA(GetHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(active->GetHandle()), 0);
    ::RedrawWindow(active->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void cMainWindow::showFrame(cFrame* frame, uint32_t flags)
{
    if (!frame || !frame->GetHandle() || (flags & kDoNotShow))
        return;
    // SW_SHOWNA shows the frame without taking the activation from the window the user works in.
    frame->Show((flags & kActivateWindow) ? SW_SHOW : SW_SHOWNA);
    // The layout comes after Show because it counts visible windows only: run earlier, it would
    // not see the new frame.
    shareLowerThird();
    fitMaximisedEditor();
    arrangeIcons();
}

void cMainWindow::keepDebugWindowsAbove()
{
    // Above a maximised editor too: the program's state is seen at every
    // stop, and the editor stays maximised below them.
    if (!GetHandle())
        return;
    // The order matters: the debug windows get their final places first, the maximised editor and
    // the captions are then fitted to the part they leave, and the icons go last, beside what the
    // editors have become.
    bringDebugWindowsInside();
    fitMaximisedEditor();
    bringCaptionsIntoView();
    arrangeIcons();
    // The watch and stdio windows are raised last: moved over the upper
    // windows, their values and newest rows stay seen at every stop.
    static const DebugWindow kRaisingOrder[] = {kAssemblyWindow, kDumpWindow,  kRegisterWindow,
                                                kStackWindow,    kWatchWindow, kStdioWindow};
    // Each window is put on top in its turn, so the last of the list ends highest. The message
    // window is not in the list and is not raised. SWP_NOACTIVATE leaves the activation and the
    // focus where they are.
    for (DebugWindow which : kRaisingOrder)
        if (windowOpen(which) && frames_[which]->IsWindowVisible())
            ::SetWindowPos(frames_[which]->GetHandle(), HWND_TOP, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_DEFERERASE);
    // One the user maximised stays over the others, all of it seen.
    if (cFrame* maximised = maximisedDebugWindow())
        ::SetWindowPos(maximised->GetHandle(), HWND_TOP, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_DEFERERASE);
}

// ---- Editors

cTextEdit* cMainWindow::findEditor(const char* fileName, uint32_t flags)
{
    // With a name, an open file's editor is returned, activated if asked. A file that is not open
    // gives null, unless a create or activate flag has it opened first. After such an open, as
    // with a null name, the debug editor is returned if there is one, else the head of the list; a
    // caller that needs the named file itself has to look it up again.
    if (fileName) {
        if (cEditFrame* frame = cEditFrame::findByFileName(fileName)) {
            if (flags & kActivateWindow) {
                ::SendMessageA(GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
                frame->SetFocus();
            }
            return frame->editor();
        }
        if (!(flags & (kCreateWindow | kActivateWindow)))
            return nullptr;
        openFile(fileName, 1);
    }
    if (!gEditFrames.head)
        return nullptr;
    if (gDebugEditor)
        return gDebugEditor->editor();
    return gEditFrames.head->editor();
}

cTextEdit* cMainWindow::showDebugEditor(uint32_t flags)
{
    if (!gDebugEditor)
        return nullptr;
    activateFrame(gDebugEditor, flags);
    return gDebugEditor->editor();
}

void cMainWindow::setBiosSourcePath(const char* path)
{
    // A null path is stored as the empty string, which findBiosEditor takes as no source.
    // lstrcpynA cuts a longer path to the array and always ends it with a zero.
    lstrcpynA(biosSourcePath_, path ? path : "", sizeof biosSourcePath_);
}

cEditFrame* findBiosEditor()
{
    if (!gMainWindow || gMainWindow->biosSourcePath()[0] == '\0')
        return nullptr;
    return cEditFrame::findByFileName(gMainWindow->biosSourcePath());
}

void cMainWindow::getTabWidth(uint16_t& width) const
{
    width = gTabWidth;
}

// One width serves all editors. Every open editor is repainted, and its cursor is set to the
// position it already has, so that the caret is placed anew where tabs before it have changed its
// column on the screen.
void cMainWindow::setTabWidth(uint16_t width)
{
    if (width == gTabWidth)
        return;
    gTabWidth = width;
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor()) {
        cTextEdit* editor = frame->editor();
        if (!editor || !editor->GetHandle())
            continue;
        editor->Invalidate();
        editor->setCursor(editor->getCursor());
    }
}

// ---- Debug mode (the rest in debug_mode.cpp)

void cMainWindow::showInterruptPriority(int32_t value)
{
    interruptPriority_ = value;
    if (gStatusBar)
        gStatusBar->setInterruptPriority(value);
}

// The order is fixed: the live windows are captured into their records, the records are copied to
// gPlacements, and saveSettings comes after both. A debug window that is closed now keeps the
// place its record already holds.
void cMainWindow::saveEnvironment()
{
    saveCompilerLimits();
    for (cFrame* frame : frames_)
        if (frame && frame->GetHandle() && frame->placementRecord())
            frame->placementRecord()->capture(frame->GetHandle());
    if (gDebugEditor && gDebugEditor->GetHandle() && gDebugEditor->placementRecord())
        gDebugEditor->placementRecord()->capture(gDebugEditor->GetHandle());
    for (int which = 0; which < kDebugWindowCount; ++which)
        gPlacements[which] = placements_[which];
    saveSettings();
}

// ---- Commands

void cMainWindow::cmExit()
{
    CommandHandler(leaveDebugging).run();
    // Posted, so that this command returns and its handlers are done before the frame begins to
    // close. Debugging has been left by then.
    if (HWND frame = frameOf(this))
        ::PostMessageA(frame, WM_CLOSE, 0, 0);
}

void cMainWindow::cmLeaveDebugging()
{
    CommandHandler(leaveDebugging).run();
}

void cMainWindow::ceLeaveDebugging(TCommandEnabler& enabler)
{
    enabler.Enable(gDebugEditor != nullptr);
}

void cMainWindow::cmMessageWindow()
{
    CommandHandler([] {
        gMainWindow->openMessageWindow(kCreateWindow | kActivateWindow);
        // Asked for again after the open call, whose result is dropped: if the window could not be
        // made, there is no view and no focus is set.
        if (cFrame* frame = gMainWindow->debugFrame(kMessageWindow); frameHasView(frame))
            frame->SetFocus();
    }).run();
}

void cMainWindow::cmNextMessage()
{
    if (cTextMessage* messages = openMessageWindow(0))
        messages->nextMessage();
}

void cMainWindow::cmPreviousMessage()
{
    if (cTextMessage* messages = openMessageWindow(0))
        messages->previousMessage();
}

void cMainWindow::ceMessageWindowOpen(TCommandEnabler& enabler)
{
    enabler.Enable(windowOpen(kMessageWindow));
}

void cMainWindow::cmWatchWindow()
{
    CommandHandler([] {
        gMainWindow->openWatchWindow(kCreateWindow | kActivateWindow);
        focusFrame(gMainWindow->debugFrame(kWatchWindow));
    }).run();
}

void cMainWindow::cmStdioWindow()
{
    CommandHandler([] {
        gMainWindow->openStdioWindow(kCreateWindow | kActivateWindow);
        focusFrame(gMainWindow->debugFrame(kStdioWindow));
    }).run();
}

namespace {

// The disassembly, register and stack commands close an open window and
// open a closed one; the view that opened, else null.
template <class View>
View* toggleDebugWindow(DebugWindow which, View* (cMainWindow::*open)(uint32_t))
{
    if (cFrame* frame = gMainWindow->debugFrame(which); frameHasView(frame)) {
        // The close is posted and so happens after the running command. The null returned with it
        // tells the caller that there is no new view to fill.
        frame->PostMessage(WM_CLOSE);
        return nullptr;
    }
    return (gMainWindow->*open)(kCreateWindow | kActivateWindow);
}

} // namespace

void cMainWindow::cmAssemblyWindow()
{
    CommandHandler([] {
        // Polling is off while the window is opened and its contents are fetched. It starts again
        // on both paths, also when the command only closed the window. cmRegisterWindow does
        // without this, as it shows the registers already held in gTargetRegisters.
        gMainWindow->stopPolling();
        if (cTextAssembly* view = toggleDebugWindow(kAssemblyWindow, &cMainWindow::openAssemblyWindow)) {
            showDisassemblyAtPc(*view);
            focusFrame(gMainWindow->debugFrame(kAssemblyWindow));
        }
        gMainWindow->startPolling();
    }).run();
}

void cMainWindow::cmRegisterWindow()
{
    CommandHandler([] {
        if (cTextRegister* view = toggleDebugWindow(kRegisterWindow, &cMainWindow::openRegisterWindow)) {
            showRegisters(*view, gTargetRegisters);
            focusFrame(gMainWindow->debugFrame(kRegisterWindow));
        }
    }).run();
}

void cMainWindow::cmStackWindow()
{
    CommandHandler([] {
        gMainWindow->stopPolling();
        if (cTextStack* view = toggleDebugWindow(kStackWindow, &cMainWindow::openStackWindow)) {
            showStackFromMemory(*view, gTargetRegisters, kStackWindowWords);
            focusFrame(gMainWindow->debugFrame(kStackWindow));
        }
        gMainWindow->startPolling();
    }).run();
}

void cMainWindow::cePollTarget(TCommandEnabler& enabler)
{
    enabler.Enable(debugMode_ != 0);
}

void cMainWindow::ceAssumePallexCpu(TCommandEnabler& enabler)
{
    // A Z180 board's compile follows the board: the switch does not apply.
    const bool z180 = boardIsZ180();
    enabler.Enable(!z180);
    enabler.SetCheck(!z180 && gAssumePallexCpu ? 1 : 0);
}

// The debug windows can be chosen in modes 1 and 2 only. ceWindowItem applies the same rule to its
// menu items, except to the message window, which is always available.
void cMainWindow::ceDebugWindow(TCommandEnabler& enabler)
{
    enabler.Enable(debugMode_ == 1 || debugMode_ == 2);
}

void cMainWindow::ceWindowItem(TCommandEnabler& enabler, DebugWindow which)
{
    if (which == kMessageWindow)
        enabler.Enable(true);
    else
        ceDebugWindow(enabler);
    // The check mark follows the window itself, not the mode, so a window that is still open
    // outside debugging keeps its mark.
    enabler.SetCheck(windowOpen(which) ? 1 : 0);
}

namespace {

bool isEditor(HWND window)
{
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor())
        if (frame->GetHandle() == window)
            return true;
    return false;
}

// The height of a child's caption with its frame: the step of a cascade.
int captionStep(HWND child)
{
    // Both tops are in screen coordinates, and their difference is the upper border with the
    // caption: a window at 100 whose client area starts at 131 gives 31.
    RECT placed{};
    GetWindowRect(child, &placed);
    POINT clientTop{0, 0};
    ClientToScreen(child, &clientTop);
    return static_cast<int>(clientTop.y - placed.top);
}

// The rows and columns of text an arranged editor keeps at least, so that a
// stop shows its line in any editor.
constexpr int kLeastEditorRows = 4;
constexpr int kLeastEditorColumns = 24;

cEditFrame* editorFrame(HWND window)
{
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor())
        if (frame->GetHandle() == window)
            return frame;
    return nullptr;
}

// The least size of an editor arranged over the area: the system's least
// size of a window, and large enough for its caption, a few rows and its
// scroll bar, and a few columns as far as the area is wide.
SIZE leastEditorSize(HWND editor, const RECT& area)
{
    SIZE least{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    cEditFrame* frame = editorFrame(editor);
    if (!frame || !frame->editor())
        return least;
    // The rectangle starts as the bare text area. AdjustWindowRectEx adds the borders and the
    // caption that go with the window's own styles, but no scroll bars; those are added in the two
    // steps below.
    RECT text{0, 0, kLeastEditorColumns * static_cast<LONG>(frame->editor()->cellWidth()),
              kLeastEditorRows * static_cast<LONG>(frame->editor()->cellHeight())};
    AdjustWindowRectEx(&text, static_cast<DWORD>(GetWindowLongPtrA(editor, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(editor, GWL_EXSTYLE)));
    // The width is held to the area, the height is not. With cells 8 wide, 24 columns take 192;
    // with 16 for the borders and 17 for the scroll bar that makes 225. In an area 200 wide the
    // least width is then 200, unless the system's own least width is larger.
    least.cx = std::max<LONG>(
        least.cx, std::min<LONG>(text.right - text.left + GetSystemMetrics(SM_CXVSCROLL), area.right - area.left));
    least.cy = std::max<LONG>(least.cy, text.bottom - text.top + GetSystemMetrics(SM_CYHSCROLL));
    return least;
}

// Holds a window's drawing (WM_SETREDRAW) for its lifetime: moves made
// meanwhile paint nothing.
class HeldRedraw {
public:
    explicit HeldRedraw(HWND window) : window_(window) { ::SendMessageA(window_, WM_SETREDRAW, FALSE, 0); }
    // Switching the drawing on again paints nothing of what was moved meanwhile: the owner has to
    // redraw afterwards, as arrangeEditors does.
    ~HeldRedraw() { ::SendMessageA(window_, WM_SETREDRAW, TRUE, 0); }
    // A copy would switch the drawing on at its own end, while the first object still means to
    // hold it.
    HeldRedraw(const HeldRedraw&) = delete;
    HeldRedraw& operator=(const HeldRedraw&) = delete;

private:
    HWND window_;
};

// The width of the watch window whose lines show every value whole: the
// frame's border, a scroll bar, the margin and the columns of such a line.
// Taken from the frame and the font alone, so that it stays the same while
// the scroll bar comes and goes.
LONG leastWatchWidth(cFrame& watch)
{
    cTextDisplay* text = watch.textClient();
    // Without a view window or a known character width no least width can be worked out; 0 then
    // goes on to the sharing of the lower third.
    if (!text || !text->GetHandle() || text->cellWidth() <= 0)
        return 0;
    RECT frame{};
    RECT inside{};
    ::GetWindowRect(watch.GetHandle(), &frame);
    ::GetClientRect(watch.GetHandle(), &inside);
    return (frame.right - frame.left) - (inside.right - inside.left) + GetSystemMetrics(SM_CXVSCROLL) +
           text->marginX() + kLeastWholeValueColumns * static_cast<LONG>(text->cellWidth());
}

// A child's outer rectangle in the client's coordinates. SetWindowPos takes these same coordinates
// for a child, so the layout can compare a measured place with a wanted one and set it without
// converting.
RECT placeInClient(HWND client, HWND child)
{
    RECT place{};
    ::GetWindowRect(child, &place);
    ::MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

} // namespace

// The layout's moves and raisings below are made with SWP_DEFERERASE: a move
// otherwise erases at once the frames and backgrounds of every window it
// uncovers, and the next move of the same operation covers most of them
// again; deferred, what is uncovered is erased once, at the paint after the
// operation, over twelve editors at a large screen a few hundred ms less.
void cMainWindow::bringDebugWindowsInside()
{
    RECT clientArea{};
    ::GetClientRect(GetHandle(), &clientArea);
    for (cFrame* frame : frames_) {
        // Hidden, minimised and maximised windows are left alone: only a restored window has a
        // place of its own that may reach outside.
        if (!frameHasView(frame) || !frame->IsWindowVisible() || frame->IsIconic() || frame->IsZoomed())
            continue;
        const RECT now = placeInClient(GetHandle(), frame->GetHandle());
        if (whollyWithin(now, clientArea))
            continue;
        // The place the user dragged it to stays the one kept.
        FramePlacement* record = frame->placementRecord();
        if (record)
            record->capture(frame->GetHandle());
        const RECT inside = moveInside(now, clientArea);
        ::SetWindowPos(frame->GetHandle(), nullptr, inside.left, inside.top, inside.right - inside.left,
                       inside.bottom - inside.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
        // The record learns where the layout has put the window, so that this place is not taken
        // later for one the user chose.
        if (record)
            record->noteShownAt(inside);
    }
}

void cMainWindow::arrangeIcons()
{
    HWND client = GetHandle();
    if (!client)
        return;
    std::vector<HWND> icons;   // from the bottom of the stacking order up
    std::vector<RECT> kept;
    std::vector<RECT> editors;   // restored: the icons go beside them where there is room
    bool lowerThirdShown = false;
    for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child))
            continue;
        if (::IsIconic(child)) {
            // The walk goes from the top of the stacking order down, and inserting at the front
            // turns it round: the lowest icon comes first and gets the first place.
            icons.insert(icons.begin(), child);
            continue;
        }
        if (isEditor(child)) {
            // A maximised editor covers the client and leaves no room beside it, so it is not
            // counted. One that fitMaximisedEditor has restored to fill the free part is counted
            // like any other.
            if (!::IsZoomed(child) || fillsEditorsPart(child))
                editors.push_back(placeInClient(client, child));
            continue;
        }
        kept.push_back(placeInClient(client, child));
        for (DebugWindow which : {kMessageWindow, kWatchWindow, kStdioWindow})
            if (windowOpen(which) && frames_[which]->GetHandle() == child)
                lowerThirdShown = true;
    }
    if (icons.empty())
        return;
    RECT clientArea{};
    ::GetClientRect(client, &clientArea);
    const RECT first = placeInClient(client, icons.front());
    // The size of the lowest icon stands for all of them, since minimised children share one size.
    const SIZE icon{first.right - first.left, first.bottom - first.top};
    // While the message, watch or stdio window is shown, the icons' rows end at the top of the
    // lower third; otherwise they go down to the client's lower edge.
    const LONG bottom = lowerThirdShown ? lowerThirdPlace(LowerThird::kWhole, clientArea).top : clientArea.bottom;
    const std::vector<RECT> places = iconPlaces(clientArea, bottom, kept, editors, icon, icons.size());
    // Places and icons are matched by index, so iconPlaces has to give one place for each icon
    // asked for.
    for (size_t index = 0; index < icons.size(); ++index)
        ::SetWindowPos(icons[index], nullptr, places[index].left, places[index].top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
}

// Divides the lower third among the watch, stdio and message windows that are shown there. It is
// run again after a window is shown, closed or resized, so that the remaining ones take up what
// became free.
void cMainWindow::shareLowerThird()
{
    HWND client = GetHandle();
    if (!client)
        return;
    // The index in this list is the kind that sharedLowerThirdPlace expects, and shown[0] below
    // means the watch window: the order must not change by itself.
    static const DebugWindow kinds[kLowerThirdKinds] = {kWatchWindow, kStdioWindow, kMessageWindow};
    bool shown[kLowerThirdKinds] = {};
    for (int kind = 0; kind < kLowerThirdKinds; ++kind) {
        cFrame* frame = windowOpen(kinds[kind]) ? frames_[kinds[kind]] : nullptr;
        // A hidden, minimised or maximised window takes no share, so its neighbours divide its
        // part between them.
        shown[kind] = frame && frame->IsWindowVisible() && !frame->IsIconic() && !frame->IsZoomed();
    }
    RECT clientArea{};
    ::GetClientRect(client, &clientArea);
    const LONG watchLeast = shown[0] ? leastWatchWidth(*frames_[kWatchWindow]) : 0;
    for (int kind = 0; kind < kLowerThirdKinds; ++kind) {
        if (!shown[kind])
            continue;
        HWND window = frames_[kinds[kind]]->GetHandle();
        const RECT now = placeInClient(client, window);
        const RECT part = sharedLowerThirdPlace(kind, shown, clientArea, watchLeast);
        // Only a window that stands in a part the layout itself gives out is moved. One the user
        // has dragged elsewhere does not match a part and stays. The second test saves a move to
        // the place it already has.
        if (isLowerThirdPart(now, clientArea, watchLeast) && !EqualRect(&now, &part)) {
            ::SetWindowPos(window, nullptr, part.left, part.top, part.right - part.left, part.bottom - part.top,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
            // Shared, not the user's place: another screen shares anew.
            if (FramePlacement* record = frames_[kinds[kind]]->placementRecord())
                record->noteShownAt(part);
        }
    }
}

LRESULT cMainWindow::evCheckFiles(WPARAM, LPARAM)
{
    checkFilesOnDisk(GetHandle());
    return 0;
}

LRESULT cMainWindow::evSize(WPARAM wParam, LPARAM lParam)
{
    // The default handling comes first, so that the MDI client has dealt with its new size before
    // the children are measured against it.
    const LRESULT result = DefaultProcessing(WM_SIZE, wParam, lParam);
    if (wParam == SIZE_MINIMIZED || ending_)
        return result;
    RECT clientArea{};
    ::GetClientRect(GetHandle(), &clientArea);
    // In an empty client area the windows would be fitted to no space at all, so they wait for the
    // next size.
    if (IsRectEmpty(&clientArea))
        return result;
    bool moved = false;
    for (cFrame* frame : frames_) {
        if (!frameHasView(frame) || !frame->IsWindowVisible() || frame->IsIconic() || frame->IsZoomed())
            continue;
        // A place the user gave since is kept as the user's; one the layout
        // gave goes to the part of the new size.
        if (FramePlacement* record = frame->placementRecord())
            record->capture(frame->GetHandle());
        // The cast relies on frames_ holding debug frames only; editors are kept in their own
        // list.
        static_cast<cDebugFrame*>(frame)->takePlace(clientArea, false);
        moved = true;
    }
    if (moved) {
        shareLowerThird();
        fitMaximisedEditor();
        arrangeIcons();
    }
    // A larger main window may hold an editor's own place again.
    giveBackTakenPlaces();
    return result;
}

LRESULT cMainWindow::evChildPlaced(WPARAM, LPARAM)
{
    shareLowerThird();
    fitMaximisedEditor();
    arrangeIcons();
    giveBackTakenPlaces();
    return 0;
}

// Tells whether an editor moved aside must still stay there. Each bit in the rules names one
// reason for the move, and only the reasons noted at the time are tested; one that still holds is
// enough to keep the editor where it is.
bool cMainWindow::takenPlaceNeeded(const TakenPlace& taken) const
{
    HWND client = GetHandle();
    RECT clientArea{};
    ::GetClientRect(client, &clientArea);
    const RECT& own = taken.own;
    if ((taken.rules & kTakenForClient) && !whollyWithin(own, clientArea))
        return true;
    const auto overAny = [&](const RECT& place, bool icons) {
        for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            // The icons argument selects one group: minimised children when true, the others when
            // false. The editor itself is left out, as it would always meet its own place.
            if (child == taken.editor || !::IsWindowVisible(child) || (::IsIconic(child) != icons))
                continue;
            // For the debug windows, editors may overlap the place as they please, and a maximised
            // window lies over everything, so neither counts as being in the way.
            if (!icons && (isEditor(child) || ::IsZoomed(child)))
                continue;
            RECT common{};
            const RECT at = placeInClient(client, child);
            // IntersectRect reports a common area only: a window that ends at 200 beside a place
            // that begins at 200 is not in its way.
            if (IntersectRect(&common, &at, &place))
                return true;
        }
        return false;
    };
    // For the icons the rectangle kept in clearOf is tested, for the debug windows the editor's
    // own place.
    if ((taken.rules & kTakenForIcons) && overAny(taken.clearOf, true))
        return true;
    // At a stop the debug windows come above the editors: the place comes
    // back once none of them lies over it.
    return (taken.rules & kTakenForDebugWindows) && overAny(own, false);
}

void cMainWindow::giveBackTakenPlaces()
{
    if (GetHandle())
        taken_.giveBack(GetHandle(), [this](const TakenPlace& taken) { return takenPlaceNeeded(taken); });
}

std::uint8_t cMainWindow::rulesAtAStop(const RECT& now) const
{
    RECT clientArea{};
    ::GetClientRect(GetHandle(), &clientArea);
    // The two reasons are independent bits. A place that hangs over the client's edge while a
    // debug window is shown gets both, and the editor then returns only when neither holds any
    // more.
    return static_cast<std::uint8_t>((debugWindowShown() ? kTakenForDebugWindows : 0) |
                                     (whollyWithin(now, clientArea) ? 0 : kTakenForClient));
}

bool cMainWindow::debugWindowShown() const
{
    for (int which = 0; which < kDebugWindowCount; ++which)
        if (windowOpen(static_cast<DebugWindow>(which)) && frames_[which]->IsWindowVisible() &&
            !frames_[which]->IsIconic())
            return true;
    return false;
}

cFrame* cMainWindow::maximisedDebugWindow() const
{
    // The first match in slot order is taken; an MDI client has at most one maximised child.
    for (cFrame* frame : frames_)
        if (frameHasView(frame) && frame->IsWindowVisible() && frame->IsZoomed())
            return frame;
    return nullptr;
}

RECT cMainWindow::editorsPart() const
{
    HWND client = GetHandle();
    std::vector<RECT> kept;
    // Maximised windows are left out, since one that covers the whole client would leave the
    // editors nothing. Minimised ones are icons and take no part here.
    for (int which = 0; which < kDebugWindowCount; ++which)
        if (windowOpen(static_cast<DebugWindow>(which)) && frames_[which]->IsWindowVisible() &&
            !frames_[which]->IsIconic() && !frames_[which]->IsZoomed())
            kept.push_back(placeInClient(client, frames_[which]->GetHandle()));
    RECT clientArea{};
    ::GetClientRect(client, &clientArea);
    return areaLeftToEditors(clientArea, kept);
}

// While a debug window is shown, a maximised editor is restored and sized to the part the debug
// windows leave, and filled_ remembers where it stood before. Once no debug window is shown,
// giveBackMaximise undoes this.
void cMainWindow::fitMaximisedEditor()
{
    HWND client = GetHandle();
    if (!client)
        return;
    if (!debugWindowShown()) {
        giveBackMaximise();
        return;
    }
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor()) {
        HWND editor = frame->GetHandle();
        if (!editor || !frame->IsZoomed() || fillsEditorsPart(editor))
            continue;
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        ::GetWindowPlacement(editor, &placement);
        // Read before the restore: it is the place the editor returns to from being maximised, and
        // the one kept for later.
        const RECT before = placement.rcNormalPosition;
        ::SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(editor), 0);
        auto entry = std::find_if(filled_.begin(), filled_.end(),
                                  [&](const FilledEditor& filled) { return filled.editor == editor; });
        // Maximised again while it fills the part: the way back.
        if (entry != filled_.end() && EqualRect(&before, &entry->filled)) {
            restoreFilledEditor(editor);
            continue;
        }
        const RECT part = editorsPart();
        ::SetWindowPos(editor, nullptr, part.left, part.top, part.right - part.left, part.bottom - part.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
        // Measured, not copied from part, because a window may refuse the exact size, for instance
        // when it is below its least. fillsEditorsPart compares for equality and needs the
        // rectangle the window really has.
        const RECT filled = placeInClient(client, editor);
        if (entry != filled_.end())
            *entry = FilledEditor{editor, before, filled};
        else
            filled_.push_back(FilledEditor{editor, before, filled});
        // Only the active child shows itself as maximised; other editors fitted in the same pass
        // stay as they are.
        if (GetActiveMDIChild() == frame)
            frame->showFilledAsMaximised(true);
    }
}

bool cMainWindow::fillsEditorsPart(HWND editor) const
{
    auto entry = std::find_if(filled_.begin(), filled_.end(),
                              [&](const FilledEditor& filled) { return filled.editor == editor; });
    // The entry alone is not enough: once the user moves or sizes the editor, its rectangle
    // differs from the recorded one and it counts as an ordinary window again.
    if (entry == filled_.end() || !::IsWindow(editor) || ::IsIconic(editor))
        return false;
    const RECT now = placeInClient(GetHandle(), editor);
    return EqualRect(&now, &entry->filled) != 0;
}

// Forgets the entry in every case, but moves the editor back only if it still stands where it was
// fitted. The result tells whether it was moved.
bool cMainWindow::restoreFilledEditor(HWND editor)
{
    auto entry = std::find_if(filled_.begin(), filled_.end(),
                              [&](const FilledEditor& filled) { return filled.editor == editor; });
    if (entry == filled_.end())
        return false;
    // Asked before the entry is erased, because fillsEditorsPart finds its answer in that entry.
    // The entry is copied as well, as erasing it ends the iterator's use.
    const bool filling = fillsEditorsPart(editor);
    const FilledEditor filled = *entry;
    filled_.erase(entry);
    if (cEditFrame* frame = editorFrame(editor); frame && filling)
        frame->showFilledAsMaximised(false);
    const RECT now = placeInClient(GetHandle(), editor);
    if (!::IsWindow(editor) || ::IsIconic(editor) || ::IsZoomed(editor) || !EqualRect(&now, &filled.filled))
        return false;
    const RECT& before = filled.before;
    ::SetWindowPos(editor, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
    return true;
}

void cMainWindow::giveBackMaximise()
{
    if (filled_.empty())
        return;
    HWND client = GetHandle();
    // The highest in the stacking order takes MDI's maximise; the others
    // their places before.
    HWND maximised = nullptr;
    // The walk goes down from the top of the stacking order and stops at the first editor that
    // still fills its part. Those the user has moved since are passed over and do not become
    // maximised.
    for (HWND child = ::GetWindow(client, GW_CHILD); child && !maximised; child = ::GetWindow(child, GW_HWNDNEXT))
        for (const FilledEditor& filled : filled_)
            if (filled.editor == child) {
                const RECT now = placeInClient(client, child);
                if (!::IsIconic(child) && EqualRect(&now, &filled.filled))
                    maximised = child;
            }
    // A copy is walked because restoreFilledEditor erases from filled_, which would break a loop
    // over the list itself.
    const std::vector<FilledEditor> editors = filled_;
    for (const FilledEditor& filled : editors)
        restoreFilledEditor(filled.editor);
    filled_.clear();
    // Maximised only after the editors are back at their earlier places, so that the system
    // records that place as the normal one and restoring later leads there, not to the fitted
    // rectangle.
    if (maximised)
        ::SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(maximised), 0);
}

void cMainWindow::bringCaptionsIntoView()
{
    // The caption's width a user needs free to drag a window by it.
    constexpr LONG kCaptionGrip = 32;
    HWND client = GetHandle();
    if (!client || !debugWindowShown())
        return;
    RECT clientArea{};
    ::GetClientRect(client, &clientArea);
    std::vector<RECT> debugPlaces;
    for (int which = 0; which < kDebugWindowCount; ++which)
        if (windowOpen(static_cast<DebugWindow>(which)) && frames_[which]->IsWindowVisible() &&
            !frames_[which]->IsIconic())
            debugPlaces.push_back(placeInClient(client, frames_[which]->GetHandle()));
    // A point is free when it lies in the client and under no debug window. Other editors do not
    // count, since the user can bring an editor above them.
    const auto free = [&](const POINT& point) {
        return PtInRect(&clientArea, point) &&
               std::none_of(debugPlaces.begin(), debugPlaces.end(), [&](const RECT& r) { return PtInRect(&r, point); });
    };
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor()) {
        HWND editor = frame->GetHandle();
        if (!editor || !::IsWindowVisible(editor) || ::IsIconic(editor) || ::IsZoomed(editor))
            continue;
        const RECT place = placeInClient(client, editor);
        // The samples run along the middle of the caption, at half the height from the window's
        // top to its client area.
        const LONG middle = place.top + captionStep(editor) / 2;
        LONG run = 0;
        LONG longest = 0;
        // Every fourth pixel stands for four: a covered sample sets the run back to 0, so a grip
        // of 32 needs eight free samples in a row. Two free stretches of 20 each do not make one.
        for (LONG x = place.left; x < place.right; x += 4) {
            run = free(POINT{x, middle}) ? run + 4 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= kCaptionGrip)
            continue;
        // Moved, its size kept, so that its caption's start lies in the part.
        const RECT part = editorsPart();
        // The left edge ends at least 32 before the part's right edge: in a part from 0 to 400, an
        // editor at 600 goes to 368. The outer max comes last, so that in a part narrower than the
        // grip the part's left edge wins.
        const LONG left = std::max(part.left, std::min(place.left, part.right - kCaptionGrip));
        const LONG top = std::max(part.top, std::min(place.top, part.bottom - captionStep(editor)));
        ::SetWindowPos(editor, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
        // The old place is noted with the place the window really took and the reasons for the
        // move, so that giveBackTakenPlaces can return it once those no longer hold.
        taken_.note(editor, place, placeInClient(client, editor), rulesAtAStop(place));
    }
}

// Finds a place for an editor in the free part, with regard to the other restored editors. Nothing
// is entered in taken_: unlike the move in moveIntoEditorsPart, this place is the editor's own
// from the start.
void cMainWindow::placeNewEditor(cFrame* editor)
{
    if (!editor || !editor->GetHandle() || editor->IsZoomed() || editor->IsIconic())
        return;
    HWND client = GetHandle();
    HWND window = editor->GetHandle();
    std::vector<RECT> others;
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor())
        if (frame->GetHandle() && frame->GetHandle() != window && frame->IsWindowVisible() && !frame->IsIconic() &&
            !frame->IsZoomed())
            others.push_back(placeInClient(client, frame->GetHandle()));
    const RECT part = editorsPart();
    const RECT shown = placeInClient(client, window);
    const RECT place = newWindowPlace(part, shown, captionStep(window), leastEditorSize(window, part), others);
    if (!EqualRect(&place, &shown))
        ::SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
}

// Moves an editor into the free part and tells whether it had to move. Its old place is noted, so
// the move lasts only as long as its reason; a maximised or minimised editor is left alone.
bool cMainWindow::moveIntoEditorsPart(cFrame& editor)
{
    if (!editor.GetHandle() || editor.IsZoomed() || editor.IsIconic())
        return false;
    const RECT now = placeInClient(GetHandle(), editor.GetHandle());
    const RECT place = moveInside(now, editorsPart());
    if (EqualRect(&place, &now))
        return false;
    ::SetWindowPos(editor.GetHandle(), nullptr, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
    taken_.note(editor.GetHandle(), now, placeInClient(GetHandle(), editor.GetHandle()), rulesAtAStop(now));
    return true;
}

// Cascade and Tile arrange the editors shown and not minimised over the part
// of the MDI client the other windows leave free, and leave those where they
// stand: arranged among the editors, the watch and stdio windows would cover
// each other and, kept above the editor at a stop, every row of the stopped
// line's editor. The windows are moved here, not by the system's cascade and
// tile of a list of windows, which some platforms do not carry out.
void cMainWindow::arrangeEditors(Arrangement how)
{
    HWND client = GetHandle();
    // A maximised window first takes its normal place again, as the
    // system's arrangements do; the icons go where they are seen.
    for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::IsZoomed(child))
            ::SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
    // The icons get their places before the free part is measured, because they count below among
    // the windows to be spared.
    arrangeIcons();
    std::vector<HWND> editors;   // from the top of the stacking order down
    std::vector<RECT> kept;
    std::vector<RECT> keptButIcons;
    for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child))
            continue;
        if (isEditor(child) && !::IsIconic(child)) {
            editors.push_back(child);
            continue;
        }
        // Whatever is not a restored editor is spared, and that includes minimised editors. The
        // second list leaves the icons out and shows the part as it would be without them.
        kept.push_back(placeInClient(client, child));
        if (!::IsIconic(child))
            keptButIcons.push_back(kept.back());
    }
    if (editors.empty())
        return;
    RECT clientArea{};
    ::GetClientRect(client, &clientArea);
    const RECT area = areaLeftToEditors(clientArea, kept);
    // The part the editors would fill without the icons: once the icons
    // are gone, the editors that stand where this arrangement put them take
    // their places in it.
    const RECT areaButIcons = areaLeftToEditors(clientArea, keptButIcons);
    // At a stop the editor holding it takes the top place: its stopped line
    // stays in sight beside the others' captions, not under them.
    HWND stopped = stoppedEditor();
    // Brings the stopped editor to the front and keeps the order of the rest: A, B, C with C
    // stopped becomes C, A, B. The reversal below makes it B, A, C, so C receives the last place.
    if (auto found = std::find(editors.begin(), editors.end(), stopped); found != editors.end())
        std::rotate(editors.begin(), found, found + 1);
    // The places go out from the bottom of the stacking order up: in a
    // cascade (a tile too small for the editors is one) each caption then
    // shows above the one below.
    std::reverse(editors.begin(), editors.end());
    // One caption height and one least size, taken from the first editor, serve all of them. The
    // places match the editors by index.
    const std::vector<RECT> places = arrangedPlaces(how, area, editors.size(), captionStep(editors.front()),
                                                    leastEditorSize(editors.front(), area));
    const std::vector<RECT> placesButIcons =
        EqualRect(&area, &areaButIcons) ? places
                                        : arrangedPlaces(how, areaButIcons, editors.size(), captionStep(editors.front()),
                                                         leastEditorSize(editors.front(), areaButIcons));
    // Moved one by one with drawing on, each move painted the frames and
    // backgrounds of every window it uncovered and the editor itself, most
    // of it covered again by the next move: seconds of stale pictures at a
    // large screen. The moves are made with the client's drawing held, then
    // the editors and the background they left are painted once; the other
    // windows stayed where they were and keep their pixels.
    {
        const HeldRedraw held(client);
        for (size_t index = 0; index < editors.size(); ++index) {
            const RECT& place = places[index];
            ::SetWindowPos(editors[index], nullptr, place.left, place.top, place.right - place.left,
                           place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
            // Notes for each editor the place it would have without the icons beside the one it
            // really got.
            taken_.noteArranged(editors[index], placesButIcons[index], placeInClient(client, editors[index]),
                                areaButIcons);
        }
        // Scrolled to its stopped line before the one painting, not after it.
        if (stopped)
            keepExecutionLineSeen(true);
    }
    ::RedrawWindow(client, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
    // The client was redrawn without its children, so each moved editor is repainted here;
    // RDW_FRAME adds its border and caption, which an ordinary invalidation leaves out.
    for (HWND editor : editors)
        ::RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

HWND cMainWindow::stoppedEditor() const
{
    const char* file = executionFile.text();
    // Only debug mode 1 with a shown execution line and a known file counts as a stop. A minimised
    // editor gives null below, as it has no line in sight to keep.
    if (debugMode_ != 1 || !executionShown || !file || !file[0])
        return nullptr;
    cEditFrame* frame = cEditFrame::findByFileName(file);
    return frame && frame->GetHandle() && !frame->IsIconic() ? frame->GetHandle() : nullptr;
}

void cMainWindow::cmCascade()
{
    arrangeEditors(Arrangement::kCascade);
}

void cMainWindow::cmTileHorizontally()
{
    arrangeEditors(Arrangement::kTileHorizontally);
}

void cMainWindow::cmTileVertically()
{
    arrangeEditors(Arrangement::kTileVertically);
}

void cMainWindow::cmArrangeIcons()
{
    // The icons are put in place first; makeRoomForIcons then reads where they lie and shortens
    // the editors they still cover.
    arrangeIcons();
    makeRoomForIcons();
}

void cMainWindow::makeRoomForIcons()
{
    HWND client = GetHandle();
    std::vector<RECT> icons;
    for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::IsWindowVisible(child) && ::IsIconic(child))
            icons.push_back(placeInClient(client, child));
    if (icons.empty())
        return;
    RECT clientArea{};
    ::GetClientRect(client, &clientArea);
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor()) {
        HWND editor = frame->GetHandle();
        if (!editor || !::IsWindowVisible(editor) || ::IsIconic(editor) || ::IsZoomed(editor))
            continue;
        RECT place = placeInClient(client, editor);
        // The icons lie in rows from the bottom up: the editor ends above
        // the highest it covers, moved up where that would leave it below
        // its least height.
        LONG limit = place.bottom;
        for (const RECT& icon : icons) {
            RECT common{};
            // All icons are compared with the editor's unchanged place, so their order does not
            // matter; the topmost one covered sets the limit.
            if (IntersectRect(&common, &icon, &place))
                limit = std::min(limit, icon.top);
        }
        if (limit == place.bottom)
            continue;
        const RECT before = place;
        const LONG least = leastEditorSize(editor, clientArea).cy;
        // With icons covered from 470 down and a least height of 120, an editor from 100 to 500
        // becomes 100 to 470, while one from 400 to 500 moves up and becomes 350 to 470. The
        // client's top edge bounds the move, so near it the editor may end lower than its least
        // height.
        place.top = std::max(clientArea.top, std::min(place.top, limit - least));
        place.bottom = limit;
        ::SetWindowPos(editor, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
        // Noted for the icons alone: the editor takes its old place again when no icon lies over
        // the area kept with this entry.
        taken_.note(editor, before, placeInClient(client, editor), kTakenForIcons);
    }
}

void cMainWindow::ceArrange(TCommandEnabler& enabler)
{
    // Any child will do, a lone debug window or an icon too; arrangeEditors itself returns early
    // when there is no editor to arrange.
    enabler.Enable(GetWindow(GetHandle(), GW_CHILD) != nullptr);
}

void cMainWindow::cmSaveEnvironment()
{
    CommandHandler([] { gMainWindow->saveEnvironment(); }).run();
}

// ---- The Options menu

void cMainWindow::cmEditorOptions()
{
    CommandHandler([] { runEditorOptions(gMainWindow); }).run();
}

void cMainWindow::cmCompilerOptions()
{
    CommandHandler([] { runCompilerOptions(gMainWindow); }).run();
}

void cMainWindow::cmDebuggerOptions()
{
    CommandHandler([] { runDebuggerOptions(gMainWindow); }).run();
}

void cMainWindow::cmRootMapOptions()
{
    CommandHandler([] { runRootMapOptions(gMainWindow); }).run();
}

void cMainWindow::cmReserveOptions()
{
    CommandHandler([] { runReserveOptions(gMainWindow); }).run();
}

void cMainWindow::cmCommunicationsOptions()
{
    CommandHandler([] { runCommunicationsOptions(gMainWindow); }).run();
}

void cMainWindow::cmDisplayOptions()
{
    CommandHandler([] { runDisplayOptions(gMainWindow); }).run();
}

void cMainWindow::cmCompileInfo()
{
    CommandHandler([] { runCompileInfo(gMainWindow); }).run();
}

void cMainWindow::ceFullModeOnly(TCommandEnabler& enabler)
{
    enabler.Enable(gSettingsMode != 1);
}

// ---- Help and the online documents. They need no enabler and run outside
// ---- the command policy: nothing here talks to the target.

namespace {
// The support page asked for when the settings name none.
constexpr const char* kSupportPage = "https://www.quorlen.com/support/";
constexpr uint32_t kHelpContents = 1;
constexpr uint32_t kKeywordTopic = 2;
} // namespace

void cMainWindow::cmHelpContents()
{
    showHelp(GetHandle(), kHelpContents);
}

void cMainWindow::cmKeywordHelp()
{
    showHelp(GetHandle(), kKeywordTopic);
}

void cMainWindow::cmInstructionHelp()
{
    showInstructionHelp(GetHandle());
}

void cMainWindow::cmTechnicalSupport()
{
    openOnlineDocument("TechSupportURL", kSupportPage);
}

void cMainWindow::cmDocuments()
{
    openOnlineDocument("DefaultURL", "");
}

void cMainWindow::cmKeywordDocument()
{
    openOnlineDocument("DefaultKeywordURL", "");
}

void cMainWindow::cmOperatorDocument()
{
    openOnlineDocument("DefaultOperatorURL", "");
}

void cMainWindow::cmFunctionDocument()
{
    openOnlineDocument("DefaultFunctionURL", "");
}

void cMainWindow::cmReconnectAndLoadBios()
{
    reconnectAndLoadBios();
}

void cMainWindow::ceReconnectAndLoadBios(TCommandEnabler& enabler)
{
    enabler.Enable(!targetLinkUsesTcp());
}
