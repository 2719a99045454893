// The program's start-up and shut-down.
#include "gui/app/shell/vrxapp.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/qn_string.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/option_records.h"
#include "compcore/project/project_main_window.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/vr_project.h"
#include "gui/app/files/recent_files_menu.h"
#include "gui/app/shell/check_marks.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/mem_err_handler.h"
#include "gui/app/shell/registry_settings.h"
#include "gui/app/shell/release_globals.h"
#include "gui/app/shell/startup.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/tip_of_the_day.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/app/targetprep/compile_outcome.h"
#include "gui/app/targetprep/pass_phrase_dialog.h"
#include "gui/debugwin/vrxcdlg.h"
#include "gui/textstore/vrxsafe.h"
#include "gui/textstore/wait_cursor.h"
#include "platform/owl/profile.h"
#include "platform/services/modal_box.h"
#include "platform/services/shell_settings.h"
#include "platform/services/status_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>

// Takes the program from OwlMain through start-up to shut-down. OwlMain reads the command line,
// loads the language library and then creates and runs the application object. InitInstance loads
// the settings before the base class brings up the main window, because InitMainWindow places the
// frame from them; the projects, the source argument and the status bar follow. The frame
// rectangle, the current project and the project name are globals shared by these steps, so their
// order matters. Every way out of OwlMain after the application is created deletes it before
// releasing the globals.
vrxApp* gApplication = nullptr;
uint8_t gEndingSession = 0;
char gTipsFile[MAX_PATH] = "";

namespace {

constexpr const char* kAppSourceFile = "gui\\vrxapp";
constexpr int32_t kEndingSessionLine = 973;

HWND mainFrameHandle()
{
    // Looked up on each call, because the constructor hands this function to the settings code
    // before a main window exists.
    TFrameWindow* frame = getMainFrame();
    return frame ? frame->GetHandle() : nullptr;
}

// Creates a missing project file from the factory settings.
void createProjectFileIfMissing(const std::string& path)
{
    if (fileExists(path))
        return;
    TVRProject* current = gCurrentProject;
    auto* project = new TVRProject(path);
    // The new project stands in as the current one while its defaults load and until it is
    // deleted, so code that goes through gCurrentProject meets this project. The earlier pointer,
    // which may be null at start-up, is put back afterwards.
    gCurrentProject = project;
    project->loadFactoryDefaults();
    delete project;
    gCurrentProject = current;
}

// The stored frame rectangle inside the work area of the screen nearest to
// it.
TRect storedFrameRectOnScreen()
{
    const RECT stored{gFrameLeft, gFrameTop, gFrameRight, gFrameBottom};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT workArea{};
    // The nearest screen is found even when the rectangle lies on none, as after a second screen
    // was unplugged. The primary screen's work area serves if the query fails.
    if (GetMonitorInfoA(MonitorFromRect(&stored, MONITOR_DEFAULTTONEAREST), &monitor))
        workArea = monitor.rcWork;
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    return frameRectWithin(stored, workArea);
}
// The main window takes no input while it lasts, as under the busy box.
class MainWindowInputOff {
public:
    // The handle is kept so that the destructor enables the same window that was disabled here;
    // without a main window both do nothing.
    MainWindowInputOff() : window_(gMainWindow ? gMainWindow->GetHandle() : nullptr)
    {
        if (window_)
            EnableWindow(window_, FALSE);
    }
    ~MainWindowInputOff()
    {
        // The window may have been destroyed in the meantime.
        if (window_ && IsWindow(window_))
            EnableWindow(window_, TRUE);
    }
    // A copy would enable the window when it went out of scope, while the original still wants it
    // disabled.
    MainWindowInputOff(const MainWindowInputOff&) = delete;
    MainWindowInputOff& operator=(const MainWindowInputOff&) = delete;

private:
    HWND window_;
};

} // namespace

vrxApp::vrxApp(const char* fileArgument) : TApplication(""), fileArgument_(fileArgument)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    // The show command counts only when the starting process set this flag; otherwise nCmdShow
    // stays as it was.
    if (startup.dwFlags & STARTF_USESHOWWINDOW)
        nCmdShow = startup.wShowWindow;
    MemSetErrorHandler(MemErrHandler);
    initQnStrings();
    setSettingsFrameFunction(mainFrameHandle);
    installBusyBox(true);
    installPassPhraseControl(true);
    // The old sink is kept for the destructor to put back.
    previousStatusSink_ = installStatusPane();
}

vrxApp::~vrxApp()
{
    setSettingsFrameFunction(nullptr);
    setStatusTextSink(previousStatusSink_);
    installPassPhraseControl(false);
    installBusyBox(false);
}

void vrxApp::InitInstance()
{
    std::memset(&gTargetlessBoard, 0, sizeof gTargetlessBoard);
    // Must precede TApplication::InitInstance, which leads to InitMainWindow and its use of the
    // stored frame rectangle.
    loadSettings();
    buildProductTitle();
    lockOwnExecutable(gOwnExecutableHandle);
    TApplication::InitInstance();

    TFrameWindow* frame = getMainFrame();
    if (frame && storedFrameRectValid()) {
        const TRect place = storedFrameRectOnScreen();
        // Done before the frame is maximised, so that restoring it later returns to this place.
        frame->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                            SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER);
    }
    // The only step that maximises the frame at start-up, since InitMainWindow turns a maximised
    // show command into a normal one.
    if (frame && gFrameZoomed)
        frame->Show(SW_SHOWMAXIMIZED);
    if (gMainWindow)
        gMainWindow->setDebugMode(0);
    gCompileFileName[0] = '\0';

    setDisplayCheckMarks(frame);

    TProfile tips("TipOfTheDay", gTipsFile);
    if (tips.GetInt("Startup", 0) != 0)
        showTipOfTheDay();

    prepareProjects();
    openSourceArgument(fileArgument_);

    if (gStatusBar) {
        // Comes before the calls below and updateProjectCaption, because the bar ignores pane
        // changes until it is enabled.
        gStatusBar->setEnabled(true);
        if (gMainWindow)
            gMainWindow->showDebugMode();
        gStatusBar->setInsertMode(true);
        showConnectionStatus();
    }

    // OwlMain catches this exception without a message, cleans up and returns 0.
    if (gEndingSession)
        throw xUserCancel(kAppSourceFile, kEndingSessionLine);
    updateProjectCaption();
}

const TResponseTable& vrxApp::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(2009, &vrxApp::cmAbout),
        OnCommand(2010, &vrxApp::cmTipOfTheDay),
        OnCommand(124, &vrxApp::cmToolBar),
        OnCommand(145, &vrxApp::cmShow32BitRegs),
        OnCommand(146, &vrxApp::cmVerboseDisassembly),
        OnCommand(147, &vrxApp::cmAssumePallexCpu),
        OnCommand(56, &vrxApp::cmIncludeRst28),
        OnCommand(58, &vrxApp::cmIncludeBios),
        OnCommand(57, &vrxApp::cmTargetlessCompile),
        OnCommand(59, &vrxApp::cmChooseBoard),
        OnCommand(71, &vrxApp::cmPollTarget),
        OnEnable(124, &vrxApp::ceToolBar),
        OnEnable(56, &vrxApp::ceIncludeRst28),
        OnEnable(57, &vrxApp::ceTargetlessCompile),
    };
    static const TResponseTable table{&TEventHandler::BaseTable(), entries, std::size(entries)};
    return table;
}

void vrxApp::cmToolBar()
{
    // Flips the state: 0 shows the tool bar, any other value hides it. The menu's check mark
    // follows through ceToolBar, which reads the same variable.
    setToolBarShown(getMainFrame(), gToolBarOn == 0);
}

void vrxApp::ceToolBar(TCommandEnabler& enabler)
{
    enabler.Enable();
    enabler.SetCheck(gToolBarOn ? 1 : 0);
}

void vrxApp::prepareProjects()
{
    // No busy box: at start-up it was an empty box, its caption blank and
    // its lines flashing past, over the editors the project reopens. The
    // main window is kept from input as the box would, and the reopened
    // editors are painted before the compiler reads its libraries.
    const MainWindowInputOff inputOff;
    const WaitCursor wait;
    try {
        // Both files are made sure of before the remembered project is loaded, as the default one
        // is the fallback below.
        gFactoryProjectPath = std::string(gExeDir) + gFactoryProjectName;
        createProjectFileIfMissing(gFactoryProjectPath);
        gDefaultProjectPath = std::string(gExeDir) + gDefaultProjectName;
        createProjectFileIfMissing(gDefaultProjectPath);

        gCurrentProject = new TVRProject(gProjectName);
        if (!gCurrentProject->load()) {
            delete gCurrentProject;
            gCurrentProject = new TVRProject(gDefaultProjectPath);
            // The name follows the project really in use, so the caption and the project pane do
            // not show the one that failed to load.
            gProjectName = gDefaultProjectPath;
            gCurrentProject->load();
        }
        if (HWND frame = mainFrameHandle())
            RedrawWindow(frame, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        setupCompiler(0);
        rebuildRecentFilesMenu();
        setProjectCheckMarks(getMainFrame());
        // Closed on each way out of this function, by the normal path and by all three handlers.
        closeBusyBox();
    } catch (const xTCErr& error) {
        // After this error or an xErr start-up goes on, with the compiler tables reset; other
        // exceptions are passed on by the last handler.
        resetCompilerTables();
        closeBusyBox();
        error.showAsError(gMainWindow ? gMainWindow->GetHandle() : nullptr);
    } catch (const xErr& error) {
        resetCompilerTables();
        closeBusyBox();
        // A library that cannot be read has its error listed: it is shown
        // as a compile shows it, not as a box naming neither file nor line.
        if (gMainWindow && gMainWindow->GetHandle() && compileErrorsListed())
            showCompileMessages(*gMainWindow);
        else
            error.showAsError();
    } catch (...) {
        closeBusyBox();
        // OwlMain's handlers release the globals again after the rethrow, so releaseGlobals has to
        // bear a second call.
        releaseGlobals();
        throw;
    }
}

void vrxApp::InitMainWindow()
{
    appendVersionToTitle();
    TApplication::InitMainWindow();
    // Only a hidden or an inactive minimised start is respected. A shortcut asking for a maximised
    // window gets a normal one here, and gFrameZoomed decides later.
    if (nCmdShow != SW_HIDE && nCmdShow != SW_SHOWMINNOACTIVE)
        nCmdShow = SW_SHOWNORMAL;
    auto* client = new cMainWindow(gResourceModule);
    auto* frame = new cMainFrame(gProductTitle, *client);
    frame->SetIcon(&programModule(), "ICON_AAA");
    // The bar can be asked for its width only now, as the frame constructed above creates it. A
    // rectangle that differs from the built-in one is left alone.
    if (gStatusBar && isBuiltInFrameRect())
        widenFrameRectForStatusBar(gStatusBar->neededWidth());
    // An empty or inverted rectangle leaves the frame's default place and size.
    if (storedFrameRectValid()) {
        const TRect place = storedFrameRectOnScreen();
        frame->Attr.X = place.left;
        frame->Attr.Y = place.top;
        frame->Attr.W = place.Width();
        frame->Attr.H = place.Height();
    }
    // Until this call getMainFrame cannot return the new frame, so the steps above use the local
    // pointer.
    SetMainWindow(frame);
}

int vrxApp::TermInstance(int status)
{
    try {
        // An error while closing the connection must not stop the shut-down, so it is caught here
        // and the base class still runs.
        tcCloseConnection();
    } catch (const xErr&) {
        releaseGlobals();
    }
    status = TApplication::TermInstance(status);
    unlockOwnExecutable(gOwnExecutableHandle);
    return status;
}

bool isBuiltInFrameRect()
{
    // A saved rectangle with exactly these values cannot be told from one never saved, and is
    // widened too.
    return gFrameLeft == 0 && gFrameTop == 0 && gFrameRight == kBuiltInFrameRight &&
           gFrameBottom == kBuiltInFrameBottom;
}

void widenFrameRectForStatusBar(int barWidth)
{
    RECT workArea{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    // Turns the bar's width into a frame width by adding both sides: with a sizing border of 4 and
    // an edge of 2 that is 12 pixels.
    const int borders = 2 * (GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXEDGE));
    const TRect first = firstStartFrameRect(barWidth + borders, workArea);
    // The stored coordinates are narrowed to 16 bits, so they have to lie between -32768 and
    // 32767.
    gFrameLeft = static_cast<int16_t>(first.left);
    gFrameTop = static_cast<int16_t>(first.top);
    gFrameRight = static_cast<int16_t>(first.right);
    gFrameBottom = static_cast<int16_t>(first.bottom);
}

TRect frameRectWithin(const RECT& stored, const RECT& workArea)
{
    // Size is cut first, then position. On a work area from 0 to 1920, a frame from 1800 to 2600
    // keeps its width of 800 and moves to left 1120. Because the size already fits, pushing the
    // left or top edge inside cannot push the opposite one out.
    const LONG width = std::min(stored.right - stored.left, workArea.right - workArea.left);
    const LONG height = std::min(stored.bottom - stored.top, workArea.bottom - workArea.top);
    const LONG left = std::max(workArea.left, std::min(stored.left, workArea.right - width));
    const LONG top = std::max(workArea.top, std::min(stored.top, workArea.bottom - height));
    return TRect(left, top, left + width, top + height);
}

TRect firstStartFrameRect(int neededWidth, const RECT& workArea)
{
    const int areaWidth = workArea.right - workArea.left;
    const int areaHeight = workArea.bottom - workArea.top;
    // Three quarters of the area, more if the bar needs it, but never beyond the area. For 1920 by
    // 1040 and a needed width of 1500 the frame is 1500 by 780, at left 210 and top 130; a needed
    // width of 3000 gives 1920.
    const int width = std::min(areaWidth, std::max(neededWidth, areaWidth * 3 / 4));
    const int height = areaHeight * 3 / 4;
    const int left = workArea.left + (areaWidth - width) / 2;
    const int top = workArea.top + (areaHeight - height) / 2;
    return TRect(left, top, left + width, top + height);
}

void openSourceArgument(const char* fileArgument)
{
    // The settings have named a project by now (the remembered or the
    // default one), so the project in use decides nothing here.
    // An argument too long for a path was refused at start-up already.
    if (!fileArgument || !fileArgumentFits(fileArgument) || isProjectArgument(fileArgument) || !gMainWindow)
        return;
    // A file the project has opened already gets no second editor: its
    // editor comes to the front.
    char full[MAX_PATH];
    // A relative argument is made a full path first, so that it can match an editor opened under
    // its full name.
    if (GetFullPathNameA(fileArgument, MAX_PATH, full, nullptr) > 0) {
        if (cEditFrame* open = cEditFrame::findByFileName(full)) {
            gMainWindow->activateFrame(open, kActivateWindow);
            return;
        }
    }
    try {
        gMainWindow->openFile(fileArgument, 1);
    } catch (const xErr& error) {
        // A source that cannot be opened is reported, and start-up goes on without it.
        error.showAsError(gMainWindow->GetHandle());
    }
}

bool storedFrameRectValid()
{
    // Both comparisons are strict, so a rectangle of all zeros is invalid as well.
    return gFrameLeft < gFrameRight && gFrameTop < gFrameBottom;
}

TFrameWindow* getMainFrame()
{
    TApplication* application = GetApplicationObject();
    // Null before InitMainWindow has set the window or when there is no application, so callers
    // test the result.
    return application ? application->GetMainWindow() : nullptr;
}

void updateProjectCaption()
{
    TFrameWindow* frame = getMainFrame();
    if (!frame)
        return;
    const std::string baseName = baseNameOf(gProjectName);
    if (gStatusBar) {
        gStatusBar->setProjectName("");
        gStatusBar->setProjectName(baseName.c_str());
    }
    std::string caption = gDistribution;
    // The default project shows only gDistribution in the caption, although the pane names it too;
    // a project "demo" gives "demo - " followed by gDistribution.
    if (!isDefaultProject())
        caption = baseName + " - " + gDistribution;
    frame->SetCaption(caption.c_str());
}

int OwlMain(int argc, char** argv)
{
    CommandLine line = parseCommandLine(argc, argv);
    gDebugFlag = line.debug ? 1 : 0;
    buildSettingsVersion(line.settingsText);
    fillProgramFolders(argc > 0 ? argv[0] : "");

    lstrcpynA(gResourceModulePath, "ENGLISH.DLL", MAX_PATH);
    readResourceModuleName();
    HMODULE library = loadLanguageLibrary(gExeDir);
    if (!library)
        return 0;
    // Set before the application runs, because the main window and the tip dialog take their
    // resources from this module.
    gResourceModule = new TModule(library);

    try {
        lookUpLanguageHooks(library);
        // The text windows step characters and words through the class table
        // from their first message on.
        buildCharClassTable();
        gApplication = new vrxApp(line.fileArgument);
        // Must be filled before Run, since InitInstance reads the start-up setting of the tips
        // from this file.
        std::snprintf(gTipsFile, sizeof gTipsFile, "%svrx.tip", gExeDir);
        // Clears a read-only attribute, which would keep the tip dialog from storing its position.
        // The result is ignored, so a missing file does no harm.
        SetFileAttributesA(gTipsFile, FILE_ATTRIBUTE_NORMAL);
        if (line.fileArgument)
            acceptFileArgument(line.fileArgument);

        int result = gApplication->Run();
        gTipsFile[0] = '\0';
        delete gApplication;
        gApplication = nullptr;
        releaseGlobals();
        return result;
    } catch (const xUserCancel&) {
    } catch (const xErr& error) {
        error.showAsError();
        delete gApplication;
        gApplication = nullptr;
        releaseGlobals();
        return 1;
    } catch (const std::exception& error) {
        showModalBox(GetActiveWindow(), error.what(), "Exception", MB_OK);
    }
    // Reached after a user cancel or a standard exception. The pointer is still null if the
    // constructor threw, and deleting null does nothing.
    delete gApplication;
    gApplication = nullptr;
    releaseGlobals();
    return 0;
}
