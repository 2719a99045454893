// A user's whole session with the real program: vireon.exe started as a
// program of its own, with settings and a project of its own, against the
// simulated board over TCP. It compiles to main, stops at a breakpoint,
// adds watches (one that does not compile), opens every debug window, leaves
// debugging, compiles again and exits; then it starts again and checks what
// came back. Every run must end with exit code 0 and no fault.
#include "tests/board/board_client.h"
#include "tests/session/ide_process.h"
#include "tests/session/ide_session.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Command ids of the menus.
constexpr unsigned kCompile = 1250;
constexpr unsigned kRun = 61;
constexpr unsigned kToggleBreakpoint = 67;
constexpr unsigned kLeaveDebugging = 30;
constexpr unsigned kAddWatch = 80;
constexpr unsigned kDumpAt = 86;
constexpr unsigned kGoToLine = 43;
constexpr unsigned kExit = 24310;
constexpr unsigned kWindowCommands[] = {103, 104, 105, 106, 107, 108};

// Controls of the dialogs.
constexpr int kWatchExpression = 101;
constexpr int kWatchAdd = 103;
constexpr int kGoToLineNumber = 101;
constexpr int kDumpAddress = 102;
constexpr unsigned kDisplayOptions = 97;
// The face and size boxes of the system's font dialog.
constexpr int kFontFaceBox = 0x470;
constexpr int kFontSizeBox = 0x472;

constexpr DWORD kStartMs = 20000;
constexpr DWORD kStepMs = 20000;

const char kProgram[] = R"(int count;

int next(int value)
{
    return value + 1;
}

main()
{
    count = 0;
    while (count < 1000) {
        count = next(count);
    }
}
)";
constexpr int kLoopLine = 12;   // count = next(count);

// Captions the debug windows carry.
const char* const kDebugCaptions[] = {"Watch", "Disassembly", "Register", "Stack", "Memory Dump"};

// The program's own settings for the length of the test; without a window
// manager its windows are unmanaged, as the start script gives them, so that
// Wine places them itself and hides the busy box at once.
class SessionSettings : public TestSettings {
public:
    explicit SessionSettings(const std::string& project)
        : TestSettings("session" + std::to_string(GetCurrentProcessId()))
    {
        writeRegistryText(root() + "\\Pallex Specific File Locations", "Project", project);
    }
};

struct Placement {
    RECT rect;
    bool visible;
};

class UserSession : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.started());
        board.setLogin(0, "");
        folder.addFile("session.c", kProgram);
        folder.addFile("session.vrp", "[COMM]\r\nuse TCP=1\r\nTCP Port=" + std::to_string(board.port()) +
                                          "\r\nNet Address=127.0.0.1\r\nEthernet Response Timeout=5000\r\n");
        settings = std::make_unique<SessionSettings>(folder.file("session.vrp"));
    }

    // Starts the program on the source file and waits for its frame.
    void start()
    {
        ide = std::make_unique<IdeProcess>(testProgramDir() + "vireon.exe",
                                           "-c " + settings->name() + " " + folder.file("session.c"),
                                           folder.path());
        ASSERT_TRUE(ide->started());
        ASSERT_TRUE(waitUntil([this] { return (frame = findTopWindow(ide->processId(), "VireonMainFrame")); },
                              kStartMs));
        client = mdiClientOf(frame);
        ASSERT_TRUE(client);
        ASSERT_TRUE(waitUntil([this] { return editorOf(client, "session.c"); }, kStartMs))
            << "the source did not open: " << mdiCaptions(client);
    }

    bool modeIs(const char* mode) const { return modeShown(frame, mode); }

    // The board's stop count.
    int boardStops() { return ::boardStops(board); }

    // Waits for the IDE to stand stopped with no dialog open, after a stop
    // the board counted beyond the given count (a compile restarts the
    // board's count: -1 waits for the IDE alone, which stands in edit mode
    // before a compile); a box that appears instead is a failure with its text.
    testing::AssertionResult awaitStop(const char* what, int stopsBefore = -1)
    {
        std::string box;
        const bool stopped = waitUntil(
            [&] {
                box = openBox(*ide);
                return !box.empty() || standsStopped(*ide, frame, board, stopsBefore);
            },
            kStepMs);
        if (stopped && box.empty())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << what << " did not stop" << (box.empty() ? "" : ": box " + box)
                                           << "; board " << board.command("target state") << "; " << shown();
    }

    void command(unsigned id) { PostMessageA(frame, WM_COMMAND, id, 0); }

    // With VIREON_SESSION_PICTURES=FOLDER set, a picture of the frame as
    // FOLDER\NAME.bmp (for a look at the windows by hand).
    void picture(const char* name) const
    {
        const char* folderName = std::getenv("VIREON_SESSION_PICTURES");
        if (folderName && *folderName)
            WindowCapture(frame).save(std::string(folderName) + "\\" + name + ".bmp");
    }

    // What the IDE shows, for a failure's message (with a picture beside the
    // test program).
    std::string shown() const
    {
        return ideState(*ide, frame, mdiCaptions(client)) + ", " + WindowCapture(frame, true).keepForInspection("session_failure");
    }

    // Opens a dialog by its command and waits for it.
    HWND openDialog(unsigned id, const char* caption)
    {
        command(id);
        HWND dialog = nullptr;
        waitUntil([&] { return (dialog = findDialog(ide->processId(), caption)); }, kStepMs);
        return dialog;
    }

    // Closes any message box with OK and returns its text.
    std::string dismissBox()
    {
        HWND box = nullptr;
        if (!waitUntil([&] { return (box = findDialog(ide->processId())) && !GetDlgItem(box, kWatchExpression); },
                       2000))
            return {};
        const std::string text = dialogText(box);
        pressButton(box, GetDlgItem(box, IDOK) ? IDOK : IDCANCEL);
        waitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kStepMs);
        return text;
    }

    // Adds the expression with Add and closes the dialog as a user would:
    // OK after a watch that was listed, Cancel after one that was refused
    // (OK would evaluate the refused text in the field once more and show
    // its box again). Every box is recorded and closed, the boxes that come
    // after the dialog too, so that none is left open for the next step.
    void addWatch(const char* expression)
    {
        HWND dialog = openDialog(kAddWatch, "Watch Expressions");
        ASSERT_TRUE(dialog) << "no watch dialog";
        setDialogItemText(dialog, kWatchExpression, expression);
        const size_t boxesBefore = watchBoxes.size();
        pressButton(dialog, kWatchAdd);
        // The expression is compiled and listed; a bad one is reported in a box.
        waitUntil([&] { return findDialog(ide->processId()) != dialog || !IsWindow(dialog); }, 3000);
        if (HWND box = findDialog(ide->processId()); box && box != dialog)
            watchBoxes.push_back(dismissBox());
        pressButton(dialog, watchBoxes.size() == boxesBefore ? IDOK : IDCANCEL);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }, kStepMs));
        if (std::string box = dismissBox(); !box.empty())
            watchBoxes.push_back(box);
    }

    // The debug windows' places inside the MDI client.
    std::map<std::string, Placement> debugWindows() const
    {
        std::map<std::string, Placement> found;
        for (const char* caption : kDebugCaptions) {
            HWND child = mdiChild(client, caption);
            if (!child)
                continue;
            RECT rect{};
            GetWindowRect(child, &rect);
            MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&rect), 2);
            found[caption] = Placement{rect, IsWindowVisible(child) != 0};
        }
        return found;
    }

    // True when a window above the child in the MDI client's order covers
    // part of it and is the editor of the source.
    bool coveredByEditor(HWND child) const
    {
        RECT own{};
        GetWindowRect(child, &own);
        for (HWND above = GetWindow(child, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
            if (!IsWindowVisible(above) || lowerCase(windowText(above)).find("session.c") == std::string::npos)
                continue;
            RECT other{};
            RECT overlap{};
            GetWindowRect(above, &other);
            if (IntersectRect(&overlap, &own, &other))
                return true;
        }
        return false;
    }

    void exitAndCheck(const char* run)
    {
        command(kExit);
        const bool ended = awaitExitAnsweringNo(*ide, kStepMs);
        for (const std::string& fault : ide->faults())
            ADD_FAILURE() << run << ": " << fault;
        ASSERT_TRUE(ended || ide->waitExit(kStepMs)) << run << ": the program did not end";
        EXPECT_EQ(ide->exitCode(), 0u) << run;
    }

    SimBoard board;
    TempFolder folder;
    std::unique_ptr<SessionSettings> settings;
    std::unique_ptr<IdeProcess> ide;
    HWND frame = nullptr;
    HWND client = nullptr;
    std::vector<std::string> watchBoxes;
};

TEST_F(UserSession, RunsExitsAndComesBackAsLeft)
{
    // The first run: compile to main, a breakpoint in the loop and a run to it.
    start();
    ASSERT_FALSE(HasFatalFailure());
    command(kCompile);
    ASSERT_TRUE(awaitStop("the compile"));

    HWND goTo = openDialog(kGoToLine, "Go to Line");
    ASSERT_TRUE(goTo);
    setDialogItemText(goTo, kGoToLineNumber, std::to_string(kLoopLine));
    pressButton(goTo, IDOK);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(goTo); }, kStepMs));
    command(kToggleBreakpoint);
    const int stops = boardStops();
    command(kRun);
    ASSERT_TRUE(awaitStop("the run to the breakpoint", stops));
    EXPECT_NE(board.command("target state").find("stopped"), std::string::npos);

    // Watches, every debug window, the dump window through its dialog.
    addWatch("count");
    ASSERT_FALSE(HasFatalFailure());
    for (unsigned id : kWindowCommands)
        command(id);
    HWND dump = openDialog(kDumpAt, "Memory Dump");
    ASSERT_TRUE(dump);
    setDialogItemText(dump, kDumpAddress, "4000");
    pressButton(dump, IDOK);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(dump); }, kStepMs));
    picture("dump_window");
    EXPECT_TRUE(waitUntil([&] { return debugWindows().size() == std::size(kDebugCaptions); }, kStepMs))
        << "debug windows open: " << debugWindows().size();

    // A watch that does not compile is refused with a message and harms nothing.
    addWatch("count +");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(watchBoxes.size(), 1u);

    command(kLeaveDebugging);
    ASSERT_TRUE(waitUntil([&] { return modeIs("Edit"); }, kStepMs));
    command(kCompile);
    ASSERT_TRUE(awaitStop("the second compile"));
    // The windows as the user leaves them: the lower third's windows share
    // it among those shown, so they are taken as they lie at the exit.
    const std::map<std::string, Placement> left = debugWindows();
    exitAndCheck("first run");
    ASSERT_FALSE(HasFatalFailure());

    // The second run: debug mode brings back the debug windows as they were.
    start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(statusPanes(frame).front().find("session"), std::string::npos) << "project " << statusPanes(frame).front();
    // The project brought the source back; the file argument adds no second editor.
    EXPECT_EQ(editorCount(client, "session.c"), 1) << mdiCaptions(client);
    command(kCompile);
    ASSERT_TRUE(awaitStop("the compile after the restart"));
    // The stop shows in the status bar before every window it reopens has
    // come up: wait for those the user left, as the user would look.
    waitUntil(
        [&] {
            const std::map<std::string, Placement> now = debugWindows();
            for (const auto& entry : left)
                if (now.find(entry.first) == now.end())
                    return false;
            return true;
        },
        kStepMs);
    const std::map<std::string, Placement> back = debugWindows();
    picture("restored_windows");
    for (const auto& [caption, was] : left) {
        auto found = back.find(caption);
        if (found == back.end()) {
            ADD_FAILURE() << caption << " did not come back";
            continue;
        }
        const RECT& now = found->second.rect;
        EXPECT_TRUE(found->second.visible) << caption;
        EXPECT_GT(now.right - now.left, 0) << caption;
        EXPECT_GT(now.bottom - now.top, 0) << caption;
        EXPECT_EQ(now.right - now.left, was.rect.right - was.rect.left) << caption;
        EXPECT_EQ(now.bottom - now.top, was.rect.bottom - was.rect.top) << caption;
        EXPECT_FALSE(coveredByEditor(mdiChild(client, caption))) << caption << " lies under the editor";
    }

    // The font dialog opens on the font in use, at its size.
    HWND display = openDialog(kDisplayOptions, "Display Options");
    ASSERT_TRUE(display);
    pressButton(display, IDOK);
    HWND font = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (font = findDialog(ide->processId(), "Font")); }, kStepMs));
    ASSERT_TRUE(waitUntil([&] { return !windowText(GetDlgItem(font, kFontSizeBox)).empty(); }, kStepMs));
    if (const char* folderName = std::getenv("VIREON_SESSION_PICTURES"); folderName && *folderName)
        WindowCapture(font, true).save(std::string(folderName) + "\\font_dialog.bmp");
    // 10 points (the settings' default) as the dialog rounds the font's
    // pixel height back to points (10.5 at 96 dots an inch).
    const int size = std::atoi(windowText(GetDlgItem(font, kFontSizeBox)).c_str());
    EXPECT_TRUE(size == 10 || size == 11) << size;
    EXPECT_FALSE(windowText(GetDlgItem(font, kFontFaceBox)).empty());
    pressButton(font, IDCANCEL);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(font); }, kStepMs));
    pressButton(display, IDCANCEL);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(display); }, kStepMs));
    exitAndCheck("second run");
}

}  // namespace
