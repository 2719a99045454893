// The program itself, copied into a folder of its own: its start-up makes
// the project files and shows the frame captioned by the "Distribution"
// text; it never takes a language library from the working folder.
#include "gui/app/shell/registry_settings.h"
#include "platform/services/shell_settings.h"
#include "tests/gui/app/registry_test_support.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ProcessWindows {
    DWORD processId;
    HWND frame = nullptr;
    std::vector<HWND> boxes;
};

BOOL CALLBACK findWindows(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<ProcessWindows*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) == "VireonMainFrame")
        search->frame = window;
    else if (std::string(className) == "#32770" && GetDlgItem(window, 0xFFFF))
        search->boxes.push_back(window);   // a message box (the busy box has no text 0xFFFF)
    return TRUE;
}

// Runs the copied program; answers its message boxes with OK (keeping their
// texts) and closes its frame once it is shown and looked at.
class ProgramRun {
public:
    ProgramRun(const std::string& program, const std::string& arguments, const std::string& workingFolder)
    {
        std::string commandLine = "\"" + program + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                 workingFolder.c_str(), &startup, &process) != 0;
    }
    ~ProgramRun()
    {
        if (!started)
            return;
        if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

    // Waits for the frame or the end of the process, answering boxes.
    HWND waitForFrame()
    {
        for (int attempt = 0; attempt < 600; ++attempt) {
            ProcessWindows found{process.dwProcessId, nullptr, {}};
            EnumWindows(findWindows, reinterpret_cast<LPARAM>(&found));
            for (HWND box : found.boxes) {
                char text[512] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                boxTexts.push_back(text);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            if (found.frame)
                return found.frame;
            if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
                return nullptr;
            Sleep(found.boxes.empty() ? 0 : 200);
        }
        return nullptr;
    }

    DWORD waitForExit()
    {
        for (int attempt = 0; attempt < 600; ++attempt) {
            if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
                break;
            waitForFrame();
        }
        DWORD code = 99;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }

    bool started = false;
    PROCESS_INFORMATION process{};
    std::vector<std::string> boxTexts;
};

std::string builtProgram()
{
    return testProgramDir() + "..\\vireon.exe";
}
std::string builtEnglish()
{
    return testProgramDir() + "..\\ENGLISH.DLL";
}

std::string uniqueSettingsText()
{
    return "T" + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(GetTickCount());
}

TEST(ProgramStart, CreatesTheProjectsAndCaptionsTheFrameWithTheDistributionText)
{
    TempFolder install;
    install.copyIn(builtProgram(), "vireon.exe");
    install.copyIn(builtEnglish(), "ENGLISH.DLL");
    std::string settings = uniqueSettingsText();
    // A project named in the settings that no longer exists.
    {
        SettingsScope scope;
        lstrcpynA(gSettingsVersion, ("7.33P3" + settings).c_str(), sizeof gSettingsVersion);
        scope.setText(kFileLocationsSection, "Project", install.file("gone.vrp"));
        lstrcpynA(gSettingsVersion, "", sizeof gSettingsVersion);
    }

    ProgramRun run(install.file("vireon.exe"), "-c " + settings, install.path());
    ASSERT_TRUE(run.started);
    HWND frame = run.waitForFrame();
    ASSERT_NE(frame, nullptr) << "no main frame appeared";
    // The caption changes once the projects are ready.
    char title[128] = {};
    for (int attempt = 0; attempt < 400; ++attempt) {
        GetWindowTextA(frame, title, sizeof title);
        if (std::string(title).rfind("Vireon Dist.", 0) == 0)
            break;
        Sleep(50);
    }
    // The settings text chooses the settings; the caption names the version alone.
    EXPECT_EQ(std::string(title), "Vireon Dist. 7.33P3");
    EXPECT_TRUE(run.boxTexts.empty());
    EXPECT_NE(GetFileAttributesA(install.file("factory.vrp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(install.file("default.vrp").c_str()), INVALID_FILE_ATTRIBUTES);

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.waitForExit(), 0u);
    deleteSettingsTree("7.33P3" + settings);
}

TEST(ProgramStart, LanguageLibraryOnlyInTheWorkingFolderIsNeverLoaded)
{
    TempFolder install;
    TempFolder working;
    install.copyIn(builtProgram(), "vireon.exe");
    working.copyIn(builtEnglish(), "ENGLISH.DLL");
    std::string settings = uniqueSettingsText();

    ProgramRun run(install.file("vireon.exe"), "-c " + settings, working.path());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.waitForExit(), 0u);
    ASSERT_EQ(run.boxTexts.size(), 3u);
    EXPECT_EQ(run.boxTexts[2], "Cannot find valid resource module!");
    deleteSettingsTree("7.33P3" + settings);
}

// The texts of the frame's status panes (read as window texts, which works
// across processes).
BOOL CALLBACK collectPaneText(HWND window, LPARAM parameter)
{
    char text[256] = {};
    DWORD_PTR length = 0;
    if (SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000,
                            &length) &&
        length > 0)
        reinterpret_cast<std::vector<std::string>*>(parameter)->push_back(text);
    return TRUE;
}

std::string settingsValue(const std::string& version, int section, const char* name)
{
    SettingsScope scope;
    lstrcpynA(gSettingsVersion, version.c_str(), sizeof gSettingsVersion);
    std::string value = scope.value(section, name);
    lstrcpynA(gSettingsVersion, "", sizeof gSettingsVersion);
    return value;
}

TEST(ProgramStart, ShowsMenusToolBarAndPanesAndExitEndsWithCodeZero)
{
    TempFolder install;
    install.copyIn(builtProgram(), "vireon.exe");
    install.copyIn(builtEnglish(), "ENGLISH.DLL");
    std::string settings = uniqueSettingsText();

    ProgramRun run(install.file("vireon.exe"), "-c " + settings, install.path());
    ASSERT_TRUE(run.started);
    HWND frame = run.waitForFrame();
    ASSERT_NE(frame, nullptr) << "no main frame appeared";
    std::vector<std::string> panes;
    for (int attempt = 0; attempt < 400; ++attempt) {
        panes.clear();
        EnumChildWindows(frame, collectPaneText, reinterpret_cast<LPARAM>(&panes));
        if (std::find(panes.begin(), panes.end(), "default") != panes.end())
            break;
        Sleep(50);
    }
    EXPECT_NE(std::find(panes.begin(), panes.end(), "default"), panes.end());
    EXPECT_NE(std::find(panes.begin(), panes.end(), "Edit"), panes.end());
    EXPECT_TRUE(std::any_of(panes.begin(), panes.end(),
                            [](const std::string& text) { return text.find(": ") != std::string::npos; }));
    // A first start (no stored rectangle) gives the frame room for every
    // pane: the connection settings' pane ends inside the status bar.
    HWND bar = FindWindowExA(frame, nullptr, "VireonStatusBar", nullptr);
    ASSERT_NE(bar, nullptr);
    HWND message = nullptr;
    for (HWND pane = GetWindow(bar, GW_CHILD); pane; pane = GetWindow(pane, GW_HWNDNEXT)) {
        char text[256] = {};
        DWORD_PTR length = 0;
        if (SendMessageTimeoutA(pane, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000,
                                &length) &&
            std::string(text).find(": ") != std::string::npos)
            message = pane;
    }
    ASSERT_NE(message, nullptr);
    RECT barRect{};
    RECT paneRect{};
    GetWindowRect(bar, &barRect);
    GetWindowRect(message, &paneRect);
    // The frame starts maximised; its normal size holds the fixed panes and
    // room for the message pane, within the work area.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(frame, &placement));
    RECT workArea{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    const int normalWidth = placement.rcNormalPosition.right - placement.rcNormalPosition.left;
    const int workWidth = workArea.right - workArea.left;
    const int fixedPanes = paneRect.left - barRect.left;
    EXPECT_GE(normalWidth, std::min(workWidth, fixedPanes + 150)) << "fixed panes " << fixedPanes;
    EXPECT_LE(normalWidth, workWidth);
    // The menu's items live in the other process; that it has a bar is
    // what can be seen from here.
    EXPECT_NE(GetMenu(frame), nullptr);
    EXPECT_NE(FindWindowExA(frame, nullptr, "VireonControlBar", nullptr), nullptr);

    PostMessageA(frame, WM_COMMAND, 24310, 0);
    EXPECT_EQ(run.waitForExit(), 0u);
    EXPECT_TRUE(run.boxTexts.empty());
    // Whether the frame ended maximised depends on the desktop it ran on;
    // that the close wrote the value does not.
    const std::string zoomed = settingsValue("7.33P3" + settings, kMainSection, "Zoomed");
    EXPECT_TRUE(zoomed == "dw:0" || zoomed == "dw:1") << zoomed;
    deleteSettingsTree("7.33P3" + settings);
}

// The MDI child captioned so, shown, in the frame of another process.
struct CaptionSearch {
    const char* caption;
    HWND found = nullptr;
};

BOOL CALLBACK findShownCaption(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<CaptionSearch*>(parameter);
    char text[128] = {};
    DWORD_PTR length = 0;
    if (IsWindowVisible(window) &&
        SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000,
                            &length) &&
        std::string(text) == search->caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A library the start-up cannot read (its directory lists one with an
// "endheader" and no header open): no box, and the Messages window in
// front lists the library's error as a compile would.
TEST(ProgramStart, ALibraryThatCannotBeReadIsListedInTheMessagesWindowWithoutABox)
{
    TempFolder install;
    install.copyIn(builtProgram(), "vireon.exe");
    install.copyIn(builtEnglish(), "ENGLISH.DLL");
    install.addFile("Lib.dir", "BROKEN.LIB\r\n");
    install.addFile("BROKEN.LIB", "int before;\r\n/*** endheader */\r\nint after;\r\n");
    std::string settings = uniqueSettingsText();

    ProgramRun run(install.file("vireon.exe"), "-c " + settings, install.path());
    ASSERT_TRUE(run.started);
    HWND frame = run.waitForFrame();
    ASSERT_NE(frame, nullptr) << "no main frame appeared";
    CaptionSearch messages{"Messages"};
    for (int attempt = 0; attempt < 400 && !messages.found; ++attempt) {
        run.waitForFrame();   // answers a box, keeping its text
        EnumChildWindows(frame, findShownCaption, reinterpret_cast<LPARAM>(&messages));
        Sleep(50);
    }
    ASSERT_NE(messages.found, nullptr) << "no Messages window";
    EXPECT_EQ(GetWindow(GetParent(messages.found), GW_CHILD), messages.found) << "in front of the editors";
    EXPECT_TRUE(run.boxTexts.empty()) << run.boxTexts[0];

    PostMessageA(frame, WM_COMMAND, 24310, 0);
    EXPECT_EQ(run.waitForExit(), 0u);
    deleteSettingsTree("7.33P3" + settings);
}

// winshot's picture of the frame, kept beside the test program for a look.
// The frame is not maximised: a maximised window without a window manager
// comes out black from the screen.
void takePicture(const std::string& settings, uint32_t mode, const std::string& name,
                 const std::string& options = "")
{
    {
        SettingsScope scope;
        lstrcpynA(gSettingsVersion, ("7.33P3" + settings).c_str(), sizeof gSettingsVersion);
        scope.setNumber(kPersonalitySection, "Mode", mode);
        scope.setNumber(kMainSection, "Zoomed", 0);
        scope.setNumber(kMainSection, "Left", 0);
        scope.setNumber(kMainSection, "Top", 0);
        scope.setNumber(kMainSection, "Right", 1270);
        scope.setNumber(kMainSection, "Bottom", 600);
        lstrcpynA(gSettingsVersion, "", sizeof gSettingsVersion);
    }
    TempFolder install;
    install.copyIn(builtProgram(), "vireon.exe");
    install.copyIn(builtEnglish(), "ENGLISH.DLL");
    std::string picture = testProgramDir() + name;
    DeleteFileA(picture.c_str());
    std::string tool = testProgramDir() + "..\\winshot.exe";
    std::string commandLine = "\"" + tool + "\" --class VireonMainFrame " + options + " --out \"" + picture +
                              "\" -- \"" +
                              install.file("vireon.exe") + "\" -c " + settings;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(tool.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               install.path().c_str(), &startup, &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 0u);
    std::string bytes = fileBytes(picture);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
}

// Whether a written .bmp shows anything: more than one colour among its
// pixels (an all-grey picture means nothing was drawn).
bool showsSomething(const std::string& bytes)
{
    if (bytes.size() <= 54 || bytes.compare(0, 2, "BM") != 0)
        return false;
    uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 10, sizeof offset);
    for (size_t at = offset + 3; at + 3 <= bytes.size(); at += 3)
        if (bytes.compare(at, 3, bytes, offset, 3) != 0)
            return true;
    return false;
}

// The pictures a developer looks at after a change to the frame: each menu
// of the bar dropped, and the frame with an MDI child (the message window).
TEST(Winshot, WritesAPictureOfEachMenuAndOfAChild)
{
    std::string settings = uniqueSettingsText() + "menus";
    const std::string keys = "fecriowh";
    takePicture(settings, 0, "frame_menus.bmp", "--menus " + keys + " --command 103");
    EXPECT_TRUE(showsSomething(fileBytes(testProgramDir() + "frame_menus.bmp")));
    for (char key : keys) {
        const std::string name = testProgramDir() + "frame_menus_" + key + ".bmp";
        EXPECT_TRUE(showsSomething(fileBytes(name))) << name;
    }
    deleteSettingsTree("7.33P3" + settings);
}

TEST(Winshot, WritesPicturesOfTheFrameInBothModes)
{
    for (uint32_t mode : {0u, 1u}) {
        std::string settings = uniqueSettingsText() + "m" + std::to_string(mode);
        takePicture(settings, mode, "frame_mode" + std::to_string(mode) + ".bmp");
        deleteSettingsTree("7.33P3" + settings);
    }
}

} // namespace
