// The main window: the MDI client inside the main frame. It routes the child
// windows' notices to the status bar, owns the message window and the six
// debug windows with their placements, finds the editors, keeps the debug
// mode, and decides whether the program may close (closing the link and
// saving first).
#pragma once

#include "compcore/base/qn_string.h"
#include "gui/app/shell/taken_places.h"
#include "gui/app/shell/window_layout.h"
#include "gui/textwin/window_settings.h"
#include "platform/owl/frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RecentFileEntry;
class xErr;
class cFrame;
class cEditFrame;
class cTextDisplay;
class cTextEdit;
class cTextMessage;
class cTextWatch;
class cTextStdio;
class cTextAssembly;
class cTextDump;
class cTextRegister;
class cTextStack;

// Show flags of the window operations.
enum ShowFlags : uint32_t {
    kCreateWindow = 1,    // create the window when missing
    kActivateWindow = 2,  // activate it
    kDoNotShow = 4,       // leave it hidden
    kRestoreActive = 8,   // first restore the active child
};

// Where a debug window without a place of its own goes (child_frames.h).
enum class LowerThird;

// The seven remembered debug windows, in the order of their records.
enum DebugWindow : int { kMessageWindow, kWatchWindow, kStdioWindow, kAssemblyWindow, kDumpWindow,
                         kRegisterWindow, kStackWindow, kDebugWindowCount };

class cMainWindow : public TMDIClient {
public:
    explicit cMainWindow(TModule* module = nullptr);
    ~cMainWindow() override;

    void SetupWindow() override;
    void CleanupWindow() override;
    // Closes the link, saves the project and the settings; refuses while the
    // link still reports connected (the running command retries the close).
    bool CanClose() override;

    // ---- The debug windows: each returns its view, or null when the window
    // ---- is not open (and was not created).
    cTextMessage* openMessageWindow(uint32_t flags);
    cTextWatch* openWatchWindow(uint32_t flags);
    cTextStdio* openStdioWindow(uint32_t flags);
    cTextAssembly* openAssemblyWindow(uint32_t flags);
    cTextDump* openDumpWindow(uint32_t flags);
    cTextRegister* openRegisterWindow(uint32_t flags);
    cTextStack* openStackWindow(uint32_t flags);
    // The frame of a debug window (null while closed) and its record.
    cFrame* debugFrame(DebugWindow which) const { return frames_[which]; }
    FramePlacement& placement(DebugWindow which) { return placements_[which]; }
    // The message window is closing and no longer counts as open.
    void forgetMessageWindow() { frames_[kMessageWindow] = nullptr; }

    void activateFrame(cFrame* frame, uint32_t flags);
    void refreshActiveChild(uint32_t flags);
    void showFrame(cFrame* frame, uint32_t flags);
    // Puts the open debug windows back above the editors (one just raised
    // for a stop, or one the user brought forward), without taking the
    // activation from it.
    void keepDebugWindowsAbove();
    // A debug window reaching past the client's edge (dragged there) is
    // shown wholly inside; the place the user gave it stays kept.
    void bringDebugWindowsInside();
    // The icons of the minimised windows where they are seen: above the
    // lower third, clear of the debug windows.
    void arrangeIcons();
    // The windows of the lower third standing at parts of it (not moved by
    // the user) share it with those shown beside them, each its column.
    void shareLowerThird();
    // Window > Arrange Icons: restored editors that lie over an icon (no
    // free place was left beside them) end above the icons' rows.
    void makeRoomForIcons();
    // Whether a debug window is shown and not minimised.
    bool debugWindowShown() const;
    // The debug window the user maximised (MDI's maximised child), if any.
    cFrame* maximisedDebugWindow() const;
    // The part of the client the shown debug windows leave to the editors.
    RECT editorsPart() const;
    // While a debug window is shown no editor keeps MDI's maximised state:
    // one maximised is restored and fills the part the debug windows leave,
    // its caption seen. With none shown, maximise is MDI's own.
    void fitMaximisedEditor();
    // A Restore (or a second Maximise) of an editor that a maximise filled
    // the part with: it goes back to its place before; false when it is not
    // such an editor (or was moved since).
    bool restoreFilledEditor(HWND editor);
    // Whether the editor stands where a maximise beside the debug windows
    // filled their part with it (not moved since): shown as a maximised
    // window while it is the active one, Restore on its caption and system
    // menu, without MDI's maximised state.
    bool fillsEditorsPart(HWND editor) const;
    // A new editor lies inside the part the debug windows leave (the whole
    // client without them), over no other editor's caption: the system's
    // place while it does, else the first free step of a cascade there.
    void placeNewEditor(cFrame* editor);
    // An editor left under the debug windows, or reaching past the main
    // window's edge, goes wholly into the part the debug windows leave (the
    // whole client without them; shrunk to it where it is larger); false
    // when it stays (minimised, maximised, or already there).
    bool moveIntoEditorsPart(cFrame& editor);
    // At a stop, an editor whose caption the debug windows (or the client's
    // edges) leave no room to grab is moved into the part they leave.
    void bringCaptionsIntoView();

    // ---- Editors.
    // With a name: that file's editor (bit 1 activates it; bits 0 or 1 open
    // it when missing, then the search goes on as without a name). Without:
    // the debug editor's view, else the most recent editor's; null when no
    // editor is open.
    cTextEdit* findEditor(const char* fileName, uint32_t flags);
    cTextEdit* showDebugEditor(uint32_t flags);
    // Opens the file in a new editor (null: a new untitled buffer); a second
    // editor of an open file shares its buffer. A file of the recent-files
    // list comes back at its rectangle, first line and caret and leaves the
    // list. Throws xFileOpen 5148 for a missing folder and 5023 for a missing
    // file before any window exists. The flags are not used.
    void openFile(const char* fileName, uint32_t flags);
    // Opens one file of a project's open-file list at its recorded place.
    void openProjectFile(const RecentFileEntry& record);
    // Closes every MDI child (editors may ask to save first); false when an
    // editor refused, which ends the closing.
    bool closeAllEditors();
    // The BIOS source of the last compile command or BIOS compile.
    const char* biosSourcePath() const { return biosSourcePath_; }
    void setBiosSourcePath(const char* path);

    void getTabWidth(uint16_t& width) const;
    // A different width repaints every editor and puts each caret back.
    void setTabWidth(uint16_t width);

    // Flips "Poll target while running" and adjusts the running poll.
    void togglePolling();

    // The remembered folders of the new, open and save-as project dialogs.
    void setNewProjectFolder(const char* folder);
    void setOpenProjectFolder(const char* folder);
    void setSaveProjectFolder(const char* folder);

    // 0 edit, 1 stopped, 2 running.
    int debugMode() const { return debugMode_; }
    // Enters (1) or leaves (0) debug mode: the debug windows are closed and,
    // in a debug mode, reopened; the debug editor turns read-only or back;
    // leaving closes the TCP link or resets a serial target.
    void setDebugMode(int mode);
    // Shows the stored mode again.
    void showDebugMode();
    // Stores the mode and shows it (the mode pane gets 3 for running
    // without polling); no other effect.
    void showDebugMode(int mode);
    // Shows the mode again when it differs from the one shown last.
    void refreshDebugMode();

    // ---- The poll timer: while the program runs, the target is polled
    // ---- every poll interval (in ticks of kPollTickMs).
    static constexpr uint32_t kPollTimerId = 100;
    static constexpr uint32_t kPollTickMs = 70;
    // Starts the timer when "Poll Target" is set; shows the mode.
    void startPolling();
    // Stops the timer; shows the mode.
    void stopPolling();
    // True while the poll timer runs.
    bool isPolling() const { return pollTimer_ != 0; }
    LRESULT evTimer(WPARAM timerId, LPARAM);
    // The next leave of debug mode over a serial link sends no reset (after
    // a disconnect or a failed poll).
    bool skipResetOnLeave() const { return skipResetOnLeave_ != 0; }
    void showInterruptPriority(int32_t value);
    // The value the interrupt-priority pane shows (-1: none).
    int32_t interruptPriority() const { return interruptPriority_; }
    bool ending() const { return ending_ != 0; }

    // Saves the frame placement and every setting.
    void saveEnvironment();

    // ---- The BIOS load (target preparation).
    // Sends the loaders and compiles the BIOS to the target: 1 when the
    // compile and download succeeded, 0 otherwise.
    int16_t compileBios();
    // One compile of the BIOS (gCompileWithBios) or of the program: 1 when
    // it succeeded, 0 on failure or cancel. A good program compile for the
    // target starts the program stopped at its first statement.
    int16_t runCompile();
    // The compile command: keeps or reloads the BIOS, then compiles and
    // downloads the program in the active editor.
    void compileCommand();
    // The execution point: whether its highlight is on screen, the statement
    // start it marks (line << 16 | column, from 0) and the source's full path.
    bool executionShown = false;
    uint32_t executionPos = 0;
    QnString executionFile;

    const TResponseTable& GetResponseTable() const override;
    // Every command of the main window runs under the command guard.
    LRESULT EvCommand(uint32_t id, HWND control, uint32_t code) override;

    LRESULT evQueryEndSession(WPARAM, LPARAM);
    LRESULT onFrameClosed(WPARAM, LPARAM);
    LRESULT evCaretPos(WPARAM, LPARAM);
    LRESULT evBufferModified(WPARAM, LPARAM);
    LRESULT evInsertMode(WPARAM, LPARAM);
    LRESULT evSysColorChange(WPARAM, LPARAM);
    // The client's new size (the main window's border dragged, maximised or
    // not): the debug windows take their places in it.
    LRESULT evSize(WPARAM, LPARAM);
    LRESULT evOpenProject(WPARAM, LPARAM);
    // The file and project commands; they run outside CommandHandler, so a
    // failed open is shown and leaves the link alone.
    void cmNewFile();
    void cmOpenFile();
    void cmNewProject();
    void cmOpenProject();
    void ceOpenProject(TCommandEnabler& enabler);
    void cmCloseProject();
    void ceCloseProject(TCommandEnabler& enabler);
    void cmSaveProject();
    void ceSaveProject(TCommandEnabler& enabler);
    void cmSaveProjectAs();
    // Saves the project in use where it is; a failed write is shown and
    // gives false.
    bool saveCurrentProject();
    // Command 71's enabler (the application runs the command).
    void cePollTarget(TCommandEnabler& enabler);
    // Command 147's: greyed and unticked while a Z180 board is connected,
    // else the switch's value.
    void ceAssumePallexCpu(TCommandEnabler& enabler);
    // Commands 10 to 18: the recent file at that list position.
    void cmRecentFile(uint32_t position);
    template <uint32_t Position>
    void cmRecent()
    {
        cmRecentFile(Position);
    }
    void cmExit();
    void cmLeaveDebugging();
    void ceLeaveDebugging(TCommandEnabler& enabler);
    void cmMessageWindow();
    // Commands 45 and 44: the next and previous compiler message, while the
    // message window is open.
    void cmNextMessage();
    void cmPreviousMessage();
    void ceMessageWindowOpen(TCommandEnabler& enabler);
    void cmWatchWindow();
    void cmStdioWindow();
    void cmAssemblyWindow();
    void cmRegisterWindow();
    void cmStackWindow();
    void ceDebugWindow(TCommandEnabler& enabler);
    // The Window menu's item of a debug window: checked while it is open;
    // the message window's item is never greyed.
    void ceWindowItem(TCommandEnabler& enabler, DebugWindow which);
    template <DebugWindow Which>
    void ceWindowItem(TCommandEnabler& enabler)
    {
        ceWindowItem(enabler, Which);
    }
    void cmSaveEnvironment();
    // Commands 55 and 70: reconnect and load the BIOS (serial link only).
    void cmReconnectAndLoadBios();
    void ceReconnectAndLoadBios(TCommandEnabler& enabler);
    void arrangeEditors(Arrangement how);
    // The editor that shows the stopped line (not minimised); null while no
    // stop is shown.
    HWND stoppedEditor() const;
    void cmCascade();
    void cmTileHorizontally();
    void cmTileVertically();
    void cmArrangeIcons();
    // A child was minimised or maximised (posted by the frames).
    LRESULT evChildPlaced(WPARAM, LPARAM);
    LRESULT evCheckFiles(WPARAM, LPARAM);
    void ceArrange(TCommandEnabler& enabler);
    // ---- Compile and debug commands.
    void cmCompile();
    void ceCompile(TCommandEnabler& enabler);
    void cmCompileToFile();
    void ceEditFrameOpen(TCommandEnabler& enabler);
    void cmRun();
    void ceRun(TCommandEnabler& enabler);
    void cmRunChecked();
    void cmRunWithoutPolling();
    void ceRunWithoutPolling(TCommandEnabler& enabler);
    void cmStepOver();
    void cmStepInto();
    void cmStatementStepOver();
    void cmStatementStepInto();
    void cmResetProgram();
    void ceStopped(TCommandEnabler& enabler);
    void cmStop();
    void ceRunning(TCommandEnabler& enabler);
    void cmInterruptPriority();
    void ceFullModeStopped(TCommandEnabler& enabler);
    void cmDisconnect();
    void cmCodeAtCursor();
    void ceFullModeDebugging(TCommandEnabler& enabler);
    void cmDisassembleAt();
    void cmDump();
    void ceTargetMemory(TCommandEnabler& enabler);
    void cmClearWatches();
    void cmRunWatches();
    void cmFunctionLookup();
    // The Options menu and the compile information.
    void cmEditorOptions();
    void cmCompilerOptions();
    void cmDebuggerOptions();
    void cmRootMapOptions();
    void cmReserveOptions();
    void cmCommunicationsOptions();
    void cmDisplayOptions();
    void cmCompileInfo();
    // Disabled in the reduced mode ("Mode" 1).
    void ceFullModeOnly(TCommandEnabler& enabler);
    // Help and the online documents (commands 120 to 123, 47, 195 to 198).
    void cmHelpContents();
    void cmKeywordHelp();
    void cmInstructionHelp();
    void cmTechnicalSupport();
    void cmDocuments();
    void cmKeywordDocument();
    void cmOperatorDocument();
    void cmFunctionDocument();

private:
    // A failed tick: the timer stays stopped, debugging ends, the link closes.
    void pollFailed(const xErr& error, bool shown);
    template <class View, class Frame>
    View* openDebugWindow(DebugWindow which, uint32_t flags, bool refreshFirst);
    bool windowOpen(DebugWindow which) const;
    // With no debug window shown, the editors filled beside them take MDI's
    // maximise again (the one highest in the stacking order), each with its
    // place before the maximise as the place to restore to.
    void giveBackMaximise();
    // The editors whose places the layout took for a rule get them back
    // once no rule needs them (the icons gone, the debug windows closed or
    // clear of the place, the main window large enough again).
    void giveBackTakenPlaces();
    // Whether a rule of the record still needs the editor's place taken.
    bool takenPlaceNeeded(const TakenPlace& taken) const;
    // The rules an editor standing at `now` is moved for at a stop: the
    // debug windows' part, and the client's edges when it reaches past them.
    std::uint8_t rulesAtAStop(const RECT& now) const;

    class ProjectView;
    std::unique_ptr<ProjectView> projectView_;
    // The main window as the editors' host and as the compiler's finder of
    // open editors.
    class EditorView;
    std::unique_ptr<EditorView> editorView_;
    uint8_t ending_ = 0;
    char biosSourcePath_[260] = {};
    cFrame* frames_[kDebugWindowCount] = {};
    FramePlacement placements_[kDebugWindowCount];
    // The editors a maximise filled the part beside the debug windows with:
    // the place each had before, and the part it filled.
    struct FilledEditor {
        HWND editor;
        RECT before;
        RECT filled;
    };
    std::vector<FilledEditor> filled_;
    TakenPlaces taken_;
    int debugMode_ = 0;
    UINT_PTR pollTimer_ = 0;
    uint8_t skipResetOnLeave_ = 0;
    // The poll of the timer: the ticks since the last poll, and the poll
    // that waits for its answer (a tick then sends nothing).
    uint32_t pollTicks_ = 0;
    uint8_t pollInProgress_ = 0;
    int lastShownMode_ = 0;
    void (*previousCompileBusyBox_)() = nullptr;
    int32_t interruptPriority_ = -1;
    std::string newProjectFolder_;
    std::string openProjectFolder_;
    std::string saveProjectFolder_;
};

// The main window while it exists.
extern cMainWindow* gMainWindow;

// The editor of the main window's BIOS source; null when none is open.
cEditFrame* findBiosEditor();
