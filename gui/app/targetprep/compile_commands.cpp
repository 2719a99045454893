// The compile commands: the compile command that keeps or reloads the BIOS
// and then compiles, downloads and starts the program under the debugger;
// one compile run of the BIOS or the program; the compile's busy box; the
// compiles to a file for the attached board and without a target.
#include "gui/app/targetprep/compile_commands.h"

#include "compcore/base/addr24.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/path_completion.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_entry.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/download_reconnect.h"
#include "compcore/driver/image_download.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/link/trace_log.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/pass_phrase.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/function_map.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/program_sources.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/files/disk_changes.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/app/targetprep/compile_outcome.h"
#include "gui/app/targetprep/target_prep.h"
#include "gui/debugwin/disassembly_window.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/message_window.h"
#include "gui/textwin/vrxedit.h"
#include "platform/services/busy_lines.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

uint8_t gCompileCommandRunning = 0;

namespace {

constexpr const char* kShellSourceFile = "gui\\vrxmainw";
constexpr int32_t kCompileFailedLine = 1288;
constexpr int32_t kCompilingText = 730;
constexpr int32_t kCompileCancelledText = 4031;
constexpr uint32_t kNoDebugRestartFlash = 4001;
constexpr uint32_t kNoDebugRestartRam = 4024;
constexpr uint32_t kRamImageInFile = 4025;
constexpr int32_t kBiosCompilePhase = 3;
constexpr int32_t kProgramCompilePhase = 5;
constexpr int kFramedMode = 1;
constexpr DWORD kResetPauseMs = 500;
constexpr const char* kLoadedText = "Program Successfully loaded and running on target";
constexpr uint32_t kNotAProgramText = 5180;
constexpr const char* kLoadedCaption = "Success";

// Compile status bits.
constexpr int kStatusMessages = 1;
constexpr int kStatusFailed = 2;

// Captions by "In RAM" 0, 2 and the rest.
struct CaptionSet {
    uint32_t flash;
    uint32_t flashRunInRam;
    uint32_t ram;
};
constexpr CaptionSet kDiscoverCaptions{906, 908, 907};
constexpr CaptionSet kFileCaptions{830, 903, 831};
constexpr CaptionSet kDownloadCaptions{832, 904, 833};

uint32_t captionFor(const CaptionSet& set)
{
    switch (gDebugOptions.inRam) {
    case 0: return set.flash;
    case 2: return set.flashRunInRam;
    default: return set.ram;
    }
}

bool inFlash()
{
    return gDebugOptions.inRam == 0 || gDebugOptions.inRam == 2;
}

bool linkUsesTcp()
{
    TCOptionsType options;
    return getTargetOptions(options).useTcp != 0;
}

void closeBusyBoxIfOpen()
{
    if (gBusyBoxOpen)
        closeBusyBox();
}

void closeImageFile()
{
    if (std::FILE* file = gImageFile) {
        gImageFile = nullptr;
        std::fclose(file);
    }
}

// The editor whose frame window this is, while it is open.
cEditFrame* editFrameOf(HWND window)
{
    for (cEditFrame* frame = gEditFrames.head; frame && window; frame = frame->nextEditor())
        if (frame->GetHandle() == window)
            return frame;
    return nullptr;
}

void bringToTop(cFrame* frame)
{
    if (frame && frame->GetHandle()) {
        ::SetWindowPos(frame->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        frame->SetFocus();
    }
}

// The message window was maximised when a compile hid it: while hidden,
// the activation of the compiled file's editor takes the maximise from it.
bool gMessagesMaximised = false;

// The message window maximised again when the user had it so.
void remaximiseMessages(cMainWindow& window)
{
    cFrame* frame = window.debugFrame(kMessageWindow);
    if (std::exchange(gMessagesMaximised, false) && frame && frame->GetHandle() && !frame->IsZoomed())
        ::SendMessageA(window.GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
}

// The message window shown, filled from the compiler's messages, focused;
// maximised again when the user had it so.
void showMessages(cMainWindow& window)
{
    cFrame* frame = window.debugFrame(kMessageWindow);
    if (!frame || !frame->GetHandle() || !frame->textClient())
        return;
    frame->Show(SW_SHOW);
    remaximiseMessages(window);
    static_cast<cTextMessage*>(frame->textClient())->reload();
    bringToTop(frame);
}

void setCompileButtonIdle(cMainWindow& window)
{
    if (auto* frame = dynamic_cast<cMainFrame*>(window.GetParentObject()))
        if (TControlBar* bar = frame->toolBar(); bar && bar->GetHandle())
            bar->IdleAction(0);
}

// The compile command's running flag and the tool bar's compile button,
// for the command's lifetime.
class CompileRunning {
public:
    CompileRunning()
    {
        gCompileCommandRunning = 1;
        if (gMainWindow)
            setCompileButtonIdle(*gMainWindow);
    }
    ~CompileRunning()
    {
        gCompileCommandRunning = 0;
        if (gMainWindow && gMainWindow->GetHandle())
            setCompileButtonIdle(*gMainWindow);
    }
    CompileRunning(const CompileRunning&) = delete;
    CompileRunning& operator=(const CompileRunning&) = delete;
};

// Set around the first start after a compile.
class StartingAfterCompile {
public:
    StartingAfterCompile() { gStartingAfterCompile = true; }
    ~StartingAfterCompile() { gStartingAfterCompile = false; }
    StartingAfterCompile(const StartingAfterCompile&) = delete;
    StartingAfterCompile& operator=(const StartingAfterCompile&) = delete;
};

// Whether the file is a library or a header: compiled with the program
// that uses it, never as a program of its own.
bool isLibraryOrHeader(const char* file)
{
    const char* dot = std::strrchr(fileNamePart(file), '.');
    return dot && (lstrcmpiA(dot, ".LIB") == 0 || lstrcmpiA(dot, ".H") == 0);
}

// Whether the file in front is one the program is made of but not the
// program itself.
bool partOfTheProgram(const char* file)
{
    if (isLibraryOrHeader(file))
        return true;
    const std::string& program = lastCompiledProgram();
    return !program.empty() && !samePath(program.c_str(), file) && isProgramSource(file);
}

// The compile commands compile the program: with a library, a header or
// another of the program's files in front, the program last compiled comes
// to the front in its place; without one the user is told what to do, and
// nothing is compiled.
bool programInFront()
{
    cMainWindow* window = gMainWindow;
    cEditFrame* front = gEditFrames.head;
    if (!window || !front || !front->editor() || front->editor()->isUntitled())
        return true;
    const std::string inFront = front->editor()->fileName();
    if (!partOfTheProgram(inFront.c_str()))
        return true;
    const std::string program = lastCompiledProgram();
    if (!program.empty() && !isLibraryOrHeader(program.c_str())) {
        window->findEditor(program.c_str(), kActivateWindow);
        cEditFrame* shown = cEditFrame::findByFileName(program.c_str());
        if (shown && shown->GetHandle()) {
            shown->moveToFront();
            bringToTop(shown);
            return true;
        }
    }
    const std::string text = formatNumberedText(kNotAProgramText, inFront.c_str());
    showModalBox(window->GetHandle(), text.c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
    return false;
}

void programCompile()
{
    if (gMainWindow)
        gMainWindow->runCompile();
}

void compileCommandSteps()
{
    cMainWindow* window = gMainWindow;
    if (!window)
        return;
    if (!programInFront())
        return;
    const bool sourceChanged = setBiosSourceForCompile();
    emptyMessageWindow();
    if (biosMayStay(sourceChanged)) {
        if (gStageFlashWrites)
            connectAndLoadLoaders();
        CommandHandler(programCompile).run();
        return;
    }
    CommandHandler([] { prepareTarget(); }).run();
    // A BIOS that did not compile or load leaves what it showed in front:
    // the editor brought forward for the program's compile would cover the
    // Messages window listing a library's error.
    if (isBiosStale())
        return;
    if (cEditFrame* active = gEditFrames.head; active && active->GetHandle()) {
        ::SendMessageA(window->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(active->GetHandle()), 0);
        bringToTop(active);
    }
    CommandHandler(programCompile).run();
}

// The compile's outcome for the message window: warnings only open it,
// a clean compile closes it.
void showMessagesAfterSuccess(cMainWindow& window, int status)
{
    if (status & kStatusMessages) {
        window.openMessageWindow(kCreateWindow | kActivateWindow | kRestoreActive);
    } else if (status == 0) {
        if (cFrame* message = window.debugFrame(kMessageWindow); message && message->GetHandle()) {
            if (auto* view = static_cast<cTextMessage*>(message->textClient()))
                view->clearEditors();
            window.forgetMessageWindow();
            ::SendMessageA(message->GetHandle(), WM_CLOSE, 0, 0);
        }
    }
    if (cFrame* message = window.debugFrame(kMessageWindow); message && message->textClient()) {
        static_cast<cTextMessage*>(message->textClient())->setRestoreExecution(true);
        showMessages(window);
    }
}

void showError(const xErr& error, HWND owner)
{
    try {
        error.showAsError(owner);
    } catch (const xErr&) {
    }
}

} // namespace

void emptyMessageWindow()
{
    if (!gMainWindow)
        return;
    if (cFrame* message = gMainWindow->debugFrame(kMessageWindow); message && message->GetHandle()) {
        if (auto* view = static_cast<cTextMessage*>(message->textClient()))
            view->clear();
        gMessagesMaximised = gMessagesMaximised || message->IsZoomed();
        message->Show(SW_HIDE);
    }
}

void showShellCompileBusyBox()
{
    closeBusyBoxIfOpen();
    const CaptionSet& set = gDiscoverBoard ? kDiscoverCaptions : gCompileToFile ? kFileCaptions : kDownloadCaptions;
    char caption[256];
    loadResourceStringInto(captionFor(set), caption, sizeof caption);
    char firstLine[320] = "";
    if (gDiscoverBoard) {
        if (gBoardId != 0)
            std::snprintf(firstLine, sizeof firstLine, "Board: 0x%04x", static_cast<unsigned>(gBoardId));
        else
            std::snprintf(firstLine, sizeof firstLine, "Discovering board type...");
    } else if (gCompileToFile) {
        std::snprintf(firstLine, sizeof firstLine, "Board: 0x%04x - %s",
                      static_cast<unsigned>(gTargetlessBoard.boardId), gTargetlessBoard.description);
    }
    openBusyBox(1, caption, firstLine);
}

int16_t cMainWindow::runCompile()
{
    forgetCompileFailed();
    if (gProgramRunKind != 1)
        gProgramRunKind = 0;
    const bool bios = gCompileWithBios != 0;
    const bool tcp = linkUsesTcp();
    // The file in front now: leaving debug mode below hands the old
    // program's editor back and must not make it the one compiled.
    const HWND inFront = !bios && gEditFrames.head ? gEditFrames.head->GetHandle() : nullptr;
    if (bios) {
        gTargetStage = kBiosCompilePhase;
        stopPolling();
    } else {
        gTargetStage = kProgramCompilePhase;
        stopPolling();
        if (!tcp && !gCompileToFile && !gStageFlashWrites) {
            tcResetTarget();
            ::Sleep(kResetPauseMs);
        }
        if (debugMode_ != 0)
            setDebugMode(0);
    }
    // Code address 0 where the program's code origin puts it; the BIOS
    // keeps the staging layout of its load.
    const uint32_t origin = addr24Value(addr24InCodeOrigin(0));
    gCompileLayout[0] = origin;
    if (!bios) {
        gCompileLayout[1] = origin;
        gCompileLayout[2] = 0;
        gCompileLayout[3] = 0;
    }
    if (debugMode_ != 0)
        setDebugMode(0);
    // The compile reads the files on disk: a text shown here must not differ
    // from them unasked.
    checkFilesOnDisk(GetHandle());
    if (!gCompileToFile && !gStageFlashWrites) {
        TCOptionsType options;
        getTargetOptions(options);
        if (bios) {
            options.biosBaud = getLoaderBaudRates().pilotBios;
            setTargetOptions(options);
        } else {
            options.biosBaud = debugBaudRate();
            setTargetOptions(options);
            tcOpenConnection(GetHandle(), options, kFramedMode, passPhraseDigest);
            tcRegisterMessages();
            tcInstallTraceHooks();
        }
    }
    if (!bios) {
        if (cEditFrame* frame = editFrameOf(inFront); frame && frame->editor()) {
            lstrcpynA(gCompileFileName, frame->editor()->fileName(), sizeof gCompileFileName);
            noteProgramCompiled(gCompileFileName);
            tcTraceText(gCompileFileName);
            gDebugEditor = frame;
            setExecutionFile(*this, QnString(gCompileFileName));
            ::SendMessageA(GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
            bringToTop(frame);
        }
    } else {
        gDebugEditor = findBiosEditor();
    }
    showCompileBusyBox();
    char line[kCompileFileNameSize + 64];
    formatNumberedText(line, sizeof line, kCompilingText, gCompileFileName);
    addBusyLine(line);
    // What was read of the target and the functions compiled before describe
    // the code this compile replaces.
    forgetDisassembledCode();
    clearFunctionRecords();

    int status = 0;
    bool errorWithoutMessages = false;
    try {
        status = compileProgram();
    } catch (const xUserCancel&) {
        closeImageFile();
        closeBusyBoxIfOpen();
        if (bios)
            setBiosStale(1);
        if (TMDIChild* active = GetActiveMDIChild()) {
            if (auto* edit = dynamic_cast<cEditFrame*>(active); edit && edit->editor())
                edit->editor()->setEditMode(0);
            ::SetWindowPos(active->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            active->SetFocus();
        }
        gCompileToFile = 0;
        if (gStatusBar)
            gStatusBar->setMessage(loadResourceString(kCompileCancelledText));
        return 0;
    } catch (const xErr& error) {
        errorWithoutMessages = getErrorStatus() == 0;
        closeImageFile();
        closeBusyBoxIfOpen();
        if (!gDeferredClose)
            showCompileStopBox(error, GetHandle());
        invalidateBios();
        if (bios || tcp)
            setBiosStale(1);
        status = kStatusFailed;
    } catch (...) {
        // Whatever else went wrong, the compile failed: say so rather than
        // end with nothing shown.
        closeBusyBoxIfOpen();
        showError(xInternal(kShellSourceFile, kCompileFailedLine), GetHandle());
        status = kStatusFailed;
    }
    gIncludeBiosInImage = 1;
    closeBusyBoxIfOpen();

    if (status & kStatusFailed) {
        if (bios)
            setBiosStale(1);
        if (compileErrorsListed()) {
            showCompileFailed(*this);
            remaximiseMessages(*this);
        } else if (gErrorCount != 0 || gErrorState.warnings != 0) {
            if (!errorWithoutMessages)
                openMessageWindow(kCreateWindow | kActivateWindow | kRestoreActive);
            showMessages(*this);
        }
        gCompileToFile = 0;
        if (tcp) {
            setBiosStale(1);
            tcCloseConnection();
        }
        return 0;
    }

    const bool toTarget = !bios && !gCompileToFile;
    if (toTarget) {
        if (gProgramRunKind == 1) {
            closeBusyBoxIfOpen();
            showMessage(1, "%s", loadResourceString(inFlash() ? kNoDebugRestartFlash : kNoDebugRestartRam));
            gProgramRunKind = 2;
        } else if (gProgramRunKind == 0) {
            readTargetOptions();
            if (tcp && gTcpDownloadOnly) {
                tcSendResetCommand();
                tcCloseConnection();
                setBiosStale(1);
            } else {
                setDebugMode(1);
            }
        }
    } else if (!bios && !inFlash()) {
        showMessage(1, "%s", loadResourceString(kRamImageInFile));
    }
    showMessagesAfterSuccess(*this, status);

    if (toTarget && gProgramRunKind == 0) {
        if (tcp && gTcpDownloadOnly) {
            showModalBox(GetHandle(), kLoadedText, kLoadedCaption, MB_OK);
            return 1;
        }
        const StartingAfterCompile starting;
        if (startProgram()) {
            clearTargetBreakpoints();
            startPolling();
            showStopState(false);
        } else {
            setDebugMode(0);
        }
    }
    gCompileToFile = 0;
    gDiscoverBoard = 0;
    return 1;
}

void cMainWindow::compileCommand()
{
    {
        const CompileRunning running;
        CommandHandler(compileCommandSteps).run();
    }
}

void compileAndRun()
{
    if (!gMainWindow)
        return;
    if (gMainWindow->debugMode() == 0)
        gMainWindow->compileCommand();
    else if (refuseRunAfterEnd())
        return;
    if (gMainWindow && gMainWindow->debugMode() == 1) {
        gMainWindow->startPolling();
        runProgram();
    }
}

void compileToFileForBoard()
{
    if (!programInFront())
        return;
    if (!gIncludeRst28)
        gProgramRunKind = 1;
    gAnnounceTargetReady = 0;
    gDiscoverBoard = 1;
    gCompileToFile = 1;
    gBoardId = 0;
    emptyMessageWindow();
    prepareTarget();
    if (!isBiosStale() && gMainWindow) {
        gDiscoverBoard = 1;
        gCompileToFile = 1;
        gIncludeBiosInImage = gIncludeBios;
        gMainWindow->runCompile();
    }
}

void targetlessCompile()
{
    if (!programInFront())
        return;
    if (!gIncludeRst28)
        gProgramRunKind = 1;
    gAnnounceTargetReady = 0;
    gCompileToFile = 1;
    emptyMessageWindow();
    CommandHandler([] { prepareTarget(); }).run();
    if (!isBiosStale() && gMainWindow) {
        gCompileToFile = 1;
        gIncludeBiosInImage = gIncludeBios;
        gMainWindow->runCompile();
    }
    gIncludeBiosInImage = 1;
    gCompileToFile = 0;
}
