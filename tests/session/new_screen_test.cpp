// The real program left on one screen and started again on another: a
// first run, maximised on screen A, with several sources open in editors
// (two of them minimised), a watch, the stdio window's output and every
// debug window at a stop; an exit; a start on screen B, where the project
// reopens the editors, and a compile and a run to the breakpoint. At that
// stop what the user sees must keep the layout's rules: every window inside
// the main window's client and none wholly under another, every editor's
// caption seen or its icon seen and named by its file, the stopped line, the
// watch's row and the newest output row seen, and the debug windows at the
// places of B's client (no place of A's that the user never gave). A third
// start on a screen of A's size gives the editors back the places the user
// left them at there.
#include "tests/board/board_client.h"
#include "tests/gui/app/debugger/window_layout_checks.h"
#include "tests/session/ide_process.h"
#include "tests/session/ide_session.h"
#include "tests/session/screen_desktop.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Command ids of the menus.
constexpr unsigned kOpen = 24332;
constexpr unsigned kCompile = 1250;
constexpr unsigned kRun = 61;
constexpr unsigned kToggleBreakpoint = 67;
constexpr unsigned kAddWatch = 80;
constexpr unsigned kDumpAt = 86;
constexpr unsigned kGoToLine = 43;
constexpr unsigned kExit = 24310;
// Messages, Watches, Stdio, Disassembly, Registers, Stack.
constexpr unsigned kWindowCommands[] = {103, 104, 105, 106, 107, 108};

// Controls of the dialogs.
constexpr int kWatchExpression = 101;
constexpr int kWatchAdd = 103;
constexpr int kGoToLineNumber = 101;
constexpr int kDumpAddress = 102;
constexpr int kFileNameCombo = 0x47c;
constexpr int kFileNameEdit = 0x480;

constexpr DWORD kStartMs = 20000;
constexpr DWORD kStepMs = 20000;
// What the IDE still settles after the stop shows (the windows it reopens,
// the watch's refresh, the output that came with the stop).
constexpr DWORD kSettleMs = 5000;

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
        printf("count %d\n", count);
    }
}
)";
constexpr int kLoopLine = 12;   // count = next(count);
const char kLoopStatement[] = "count = next(count);";

// The sources the user opens before the program's, which comes last (on
// top, at the cascade's last step); the first and the last minimised.
const char* const kOtherFiles[] = {"util.c", "table.c", "notes.h"};
const char kOtherText[] = "int unused;\n/* kept open beside the program */\n";
bool minimisedInFirstRun(const std::string& file)
{
    return file == "util.c" || file == "notes.h";
}

// The windows of the lower third (their newest rows at their bottom) and of
// the upper right (beside the code) by caption.
const char* const kLowerThird[] = {"Watch", "Stdio", "Messages"};
const char* const kUpperRight[] = {"Register", "Stack", "Disassembly"};
// The width of a caption a user needs free to drag a window by it.
constexpr LONG kCaptionGrip = 32;

struct ScreenPair {
    SIZE from;
    SIZE to;
};

std::string sizeName(SIZE size)
{
    return std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

// A desktop's name no other screen has had: a desktop lives on, at its
// first size, while Wine still has a process or window on it.
std::string screenName(const char* which)
{
    static int made = 0;
    return "vireon" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made) + which;
}

std::string describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) +
           "," + std::to_string(rect.bottom) + ")";
}

bool contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The text display inside an MDI child: its child window with the largest
// client area.
HWND displayOf(HWND child)
{
    HWND best = child;
    LONG bestArea = -1;
    for (HWND inner = GetWindow(child, GW_CHILD); inner; inner = GetWindow(inner, GW_HWNDNEXT)) {
        RECT rect{};
        GetClientRect(inner, &rect);
        if (IsWindowVisible(inner) && rect.right * rect.bottom > bestArea) {
            best = inner;
            bestArea = rect.right * rect.bottom;
        }
    }
    return best;
}

// A row of a display from its top edge (the display's client coordinates)
// in the MDI client's coordinates.
RECT rowOf(HWND display, HWND child, LONG top, LONG height, LONG width)
{
    RECT row{0, top, width, top + height};
    MapWindowPoints(display, GetParent(child), reinterpret_cast<POINT*>(&row), 2);
    return row;
}

class NewScreen : public testing::TestWithParam<ScreenPair> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.started());
        board.setLogin(0, "");
        folder.addFile("main.c", kProgram);
        for (const char* file : kOtherFiles)
            folder.addFile(file, kOtherText);
        folder.addFile("screens.vrp", "[COMM]\r\nuse TCP=1\r\nTCP Port=" + std::to_string(board.port()) +
                                          "\r\nNet Address=127.0.0.1\r\nEthernet Response Timeout=5000\r\n");
        settings = std::make_unique<Settings>(folder.file("screens.vrp"));
    }

    // The program started on the screen with the project and its frame
    // found there.
    void start(const ScreenDesktop& screen)
    {
        ASSERT_TRUE(screen.looking()) << "no screen " << screen.name();
        ide = std::make_unique<IdeProcess>(testProgramDir() + "vireon.exe",
                                           "-c " + settings->name() + " " + folder.file("screens.vrp"),
                                           folder.path(), screen.name());
        ASSERT_TRUE(ide->started());
        ASSERT_TRUE(waitUntil([this] { return (frame = findTopWindow(ide->processId(), "VireonMainFrame")); },
                              kStartMs));
        client = mdiClientOf(frame);
        ASSERT_TRUE(client);
        thread = GetWindowThreadProcessId(frame, nullptr);
    }

    void command(unsigned id) { PostMessageA(frame, WM_COMMAND, id, 0); }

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

    // F9's command at a stop, to the next stop.
    testing::AssertionResult runToStop(const char* what)
    {
        const int stops = boardStops(board);
        command(kRun);
        return awaitStop(what, stops);
    }

    HWND openDialog(unsigned id, const char* caption)
    {
        command(id);
        HWND dialog = nullptr;
        waitUntil([&] { return (dialog = findDialog(ide->processId(), caption)); }, kStepMs);
        return dialog;
    }

    void closeDialog(HWND dialog, int button)
    {
        pressButton(dialog, button);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }, kStepMs)) << windowText(dialog) << " stays open";
    }

    void openFile(const char* file)
    {
        HWND dialog = openDialog(kOpen, "Open");
        ASSERT_TRUE(dialog) << "no Open dialog; " << shown();
        setDialogItemText(dialog, GetDlgItem(dialog, kFileNameCombo) ? kFileNameCombo : kFileNameEdit,
                          folder.file(file));
        closeDialog(dialog, IDOK);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] { return editorOf(client, file); }, kStepMs)) << file << "; " << shown();
    }

    void activate(HWND child)
    {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0, SMTO_ABORTIFHUNG, 2000,
                            &result);
    }

    HWND activeChild() const
    {
        DWORD_PTR active = 0;
        SendMessageTimeoutA(client, WM_MDIGETACTIVE, 0, 0, SMTO_ABORTIFHUNG, 2000, &active);
        return reinterpret_cast<HWND>(active);
    }

    void goToLine(int line)
    {
        HWND dialog = openDialog(kGoToLine, "Go to Line");
        ASSERT_TRUE(dialog) << shown();
        setDialogItemText(dialog, kGoToLineNumber, std::to_string(line));
        closeDialog(dialog, IDOK);
    }

    void addWatch(const char* expression)
    {
        HWND dialog = openDialog(kAddWatch, "Watch Expressions");
        ASSERT_TRUE(dialog) << "no watch dialog; " << shown();
        setDialogItemText(dialog, kWatchExpression, expression);
        pressButton(dialog, kWatchAdd);
        waitUntil([&] { return mdiChild(client, "Watch") || !openBox(*ide).empty(); }, kStepMs);
        ASSERT_EQ(openBox(*ide), "") << "the watch on " << expression;
        closeDialog(dialog, IDOK);
    }

    void exitAndCheck(const char* run)
    {
        command(kExit);
        const bool ended = awaitExitAnsweringNo(*ide, kStepMs);
        for (const std::string& fault : ide->faults())
            ADD_FAILURE() << run << ": " << fault;
        ASSERT_TRUE(ended) << run << ": the program did not end; " << shown();
        EXPECT_EQ(ide->exitCode(), 0u) << run;
    }

    // The MDI children from the top of the stacking order down.
    std::string stacking() const
    {
        std::string text;
        for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            text += "[" + windowText(child) + " " + describe(placeInParent(child)) +
                    (IsWindowVisible(child) ? "" : " hidden") + (IsIconic(child) ? " icon" : "") +
                    (IsZoomed(child) ? " maximised" : "") + "] ";
        return text;
    }

    std::string shown() const { return ideState(*ide, frame, stacking()); }

    // With VIREON_SESSION_PICTURES=FOLDER set and VIREON_SESSION_SCREEN
    // naming the screen file of an Xvfb started with -fbdir, a copy of the
    // display, the screen the program is on among its windows, as
    // FOLDER\NAME.xwd (Wine gives another program's windows to a capture of
    // the test's own as black).
    void picture(const std::string& name) const
    {
        const char* pictures = std::getenv("VIREON_SESSION_PICTURES");
        const char* display = std::getenv("VIREON_SESSION_SCREEN");
        if (pictures && *pictures && display && *display)
            CopyFileA(display, (std::string(pictures) + "\\" + name + ".xwd").c_str(), FALSE);
    }

    bool caretIn(HWND child, RECT& caret, HWND& display) const
    {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(thread, &info);
        if (!info.hwndCaret || !IsChild(child, info.hwndCaret) || IsRectEmpty(&info.rcCaret))
            return false;
        caret = info.rcCaret;
        display = info.hwndCaret;
        return true;
    }

    // Why the rectangle (the MDI client's coordinates) of the child cannot be
    // seen, or nothing: the child is hidden or an icon, the rectangle reaches
    // beyond the child's display or the MDI client, or a window above the
    // child lies over it.
    std::string hindrance(HWND child, HWND display, const RECT& target) const
    {
        if (!child || !IsWindowVisible(child))
            return "the window is not shown";
        if (IsIconic(child))
            return "the window is an icon";
        RECT own{};
        GetClientRect(display, &own);
        MapWindowPoints(display, client, reinterpret_cast<POINT*>(&own), 2);
        RECT area{};
        GetClientRect(client, &area);
        std::string reasons;
        if (!contains(own, target))
            reasons += "reaches beyond its window's client area " + describe(own) + "; ";
        if (!contains(area, target))
            reasons += "reaches beyond the MDI client " + describe(area) + "; ";
        if (coveredFromAbove(child, target))
            reasons += "a window above lies over it; ";
        return reasons;
    }

    bool isDebugWindow(HWND child) const
    {
        const std::string title = windowText(child);
        for (const char* caption : {"Watch", "Stdio", "Messages", "Register", "Stack", "Disassembly", "Memory Dump"})
            if (title.rfind(caption, 0) == 0)
                return true;
        return false;
    }

    // The places of the debug windows shown (the MDI client's coordinates).
    std::vector<RECT> debugPlaces() const
    {
        std::vector<RECT> places;
        for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child) && !IsIconic(child) && isDebugWindow(child))
                places.push_back(placeInParent(child));
        return places;
    }

    static bool overlapsAny(const RECT& rect, const std::vector<RECT>& places)
    {
        RECT common{};
        return std::any_of(places.begin(), places.end(),
                           [&](const RECT& place) { return IntersectRect(&common, &place, &rect) != 0; });
    }

    // The layout's rules on what the user sees at the stop, as a list of
    // what breaks them (empty when none does). Editors may lie over each
    // other's captions as the user left them; a debug window never does.
    std::string brokenRules() const
    {
        std::string broken;
        RECT area{};
        GetClientRect(client, &area);
        for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child))
                continue;
            const std::string name = "[" + windowText(child) + "]";
            const RECT place = placeInParent(child);
            if (!IsZoomed(child) && !contains(area, place))
                broken += name + " " + describe(place) + " reaches past the client " + describe(area) + "\n";
            if (IsIconic(child))
                continue;
            for (HWND above = GetWindow(child, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
                if (IsWindowVisible(above) && contains(placeInParent(above), place))
                    broken += name + " " + describe(place) + " lies wholly under [" + windowText(above) + "]\n";
        }
        // Every editor's caption with a stretch to grab, or its icon, named
        // by its file, clear of the debug windows.
        const std::vector<RECT> debug = debugPlaces();
        for (const std::string& file : files()) {
            HWND editor = editorOf(client, file);
            if (!editor || !IsWindowVisible(editor)) {
                broken += file + " has no editor shown\n";
                continue;
            }
            if (IsIconic(editor)) {
                if (overlapsAny(placeInParent(editor), debug))
                    broken += "the icon of " + file + " lies under a debug window\n";
                if (windowText(editor) != file)
                    broken += "the icon of " + file + " is named [" + windowText(editor) + "]\n";
                continue;
            }
            const RECT caption = captionStrip(editor);
            const LONG middle = (caption.top + caption.bottom) / 2;
            LONG run = 0;
            LONG longest = 0;
            for (LONG x = caption.left; x < caption.right; x += 4) {
                const RECT point{x, middle, x + 1, middle + 1};
                run = contains(area, point) && !overlapsAny(point, debug) ? run + 4 : 0;
                longest = std::max(longest, run);
            }
            if (longest < kCaptionGrip)
                broken += "the caption of " + file + " " + describe(caption) + " shows " + std::to_string(longest) +
                          " pixels to grab\n";
        }
        // The stopped line: the caret stands at its statement.
        HWND program = editorOf(client, "main.c");
        RECT caret{};
        HWND display = nullptr;
        LONG rowHeight = 16;
        if (!caretIn(program, caret, display)) {
            broken += "the caret is not in main.c's editor\n";
        } else {
            rowHeight = caret.bottom - caret.top;
            RECT statement{caret.left, caret.top,
                           caret.left + rowHeight / 2 * static_cast<LONG>(std::strlen(kLoopStatement)), caret.bottom};
            MapWindowPoints(display, client, reinterpret_cast<POINT*>(&statement), 2);
            if (const std::string why = hindrance(program, display, statement); !why.empty())
                broken += "the stopped line " + describe(statement) + ": " + why + "\n";
        }
        // The watch's row and the newest output row (the first and only one).
        for (const char* caption : {"Watch", "Stdio"}) {
            HWND child = mdiChild(client, caption);
            if (!child) {
                broken += std::string("no ") + caption + " window\n";
                continue;
            }
            HWND shownText = displayOf(child);
            RECT inner{};
            GetClientRect(shownText, &inner);
            const RECT row = rowOf(shownText, child, 0, rowHeight, std::min<LONG>(inner.right, 12 * rowHeight / 2));
            if (const std::string why = hindrance(child, shownText, row); !why.empty())
                broken += std::string(caption) + "'s first row " + describe(row) + ": " + why + "\n";
        }
        return broken;
    }

    // The debug windows at places of this client, not of the first screen's:
    // those of the lower third in its lower third, those beside the code in
    // its upper two thirds at its right, the dump in its upper two thirds.
    std::string placesOfAnotherClient() const
    {
        std::string wrong;
        RECT area{};
        GetClientRect(client, &area);
        const LONG lowerTop = area.bottom * 2 / 3;
        for (const char* caption : kLowerThird) {
            HWND child = mdiChild(client, caption);
            if (!child || !IsWindowVisible(child) || IsIconic(child) || IsZoomed(child))
                continue;
            const RECT place = placeInParent(child);
            if (place.top < lowerTop - 16 || place.bottom < area.bottom - 16)
                wrong += std::string(caption) + " " + describe(place) + " not in the lower third of " +
                         describe(area) + "\n";
        }
        for (const char* caption : kUpperRight) {
            HWND child = mdiChild(client, caption);
            if (!child || !IsWindowVisible(child) || IsIconic(child) || IsZoomed(child))
                continue;
            const RECT place = placeInParent(child);
            if (place.bottom > lowerTop + 16 || place.left < area.right / 3)
                wrong += std::string(caption) + " " + describe(place) + " not at the upper right of " +
                         describe(area) + "\n";
        }
        if (HWND dump = mdiChild(client, "Memory Dump"); dump && !IsIconic(dump) && !IsZoomed(dump)) {
            const RECT place = placeInParent(dump);
            if (place.bottom > lowerTop + 16)
                wrong += "Memory Dump " + describe(place) + " not in the upper part of " + describe(area) + "\n";
        }
        return wrong;
    }

    // The places of the editors shown as windows, by file.
    std::map<std::string, RECT> editorPlaces() const
    {
        std::map<std::string, RECT> places;
        for (const std::string& file : files())
            if (HWND editor = editorOf(client, file); editor && IsWindowVisible(editor) && !IsIconic(editor))
                places[file] = placeInParent(editor);
        return places;
    }

    static std::vector<std::string> files()
    {
        std::vector<std::string> all(std::begin(kOtherFiles), std::end(kOtherFiles));
        all.push_back("main.c");
        return all;
    }

    class Settings : public TestSettings {
    public:
        explicit Settings(const std::string& project)
            : TestSettings("screens" + std::to_string(GetCurrentProcessId()))
        {
            RegDeleteTreeA(HKEY_CURRENT_USER, root().c_str());
            writeRegistryText(root() + "\\Pallex Specific File Locations", "Project", project);
        }
    };

    SimBoard board;
    TempFolder folder;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<IdeProcess> ide;
    HWND frame = nullptr;
    HWND client = nullptr;
    DWORD thread = 0;
    std::map<std::string, RECT> leftOnA;
};

TEST_P(NewScreen, RestartKeepsTheLayoutsRules)
{
    const ScreenPair pair = GetParam();
    const std::string pairName = sizeName(pair.from) + "_to_" + sizeName(pair.to);
    {
        // The first run on screen A, the main window maximised.
        const ScreenDesktop screen(screenName("A"), pair.from);
        start(screen);
        ASSERT_FALSE(HasFatalFailure());
        PostMessageA(frame, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        ASSERT_TRUE(waitUntil([&] { return IsZoomed(frame) != 0; }, kStepMs));
        for (const std::string& file : files()) {
            openFile(file.c_str());
            ASSERT_FALSE(HasFatalFailure());
        }
        for (const char* file : kOtherFiles)
            if (minimisedInFirstRun(file))
                PostMessageA(editorOf(client, file), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(waitUntil([&] { return IsIconic(editorOf(client, "notes.h")) != 0; }, kStepMs)) << stacking();

        // A compile of the program (its editor clicked) to main, a breakpoint
        // in the loop, a run to it.
        activate(editorOf(client, "main.c"));
        command(kCompile);
        ASSERT_TRUE(awaitStop("the compile"));
        goToLine(kLoopLine);
        ASSERT_FALSE(HasFatalFailure());
        command(kToggleBreakpoint);
        ASSERT_TRUE(runToStop("the run to the breakpoint"));
        addWatch("count");
        ASSERT_FALSE(HasFatalFailure());
        for (unsigned id : kWindowCommands)
            command(id);
        HWND dump = openDialog(kDumpAt, "Memory Dump");
        ASSERT_TRUE(dump) << shown();
        setDialogItemText(dump, kDumpAddress, "4000");
        closeDialog(dump, IDOK);
        ASSERT_FALSE(HasFatalFailure());
        // Once round the loop: a row of output. The rules hold as the user
        // leaves screen A.
        ASSERT_TRUE(runToStop("the second run"));
        std::string broken;
        waitUntil([&] { return (broken = brokenRules()).empty(); }, kSettleMs);
        picture("first_run_" + pairName);
        EXPECT_EQ(broken, "") << "on screen A: " << stacking();
        leftOnA = editorPlaces();
        exitAndCheck("first run");
        ASSERT_FALSE(HasFatalFailure());
    }

    {
        // The start on screen B: the project reopens the editors.
        const ScreenDesktop screen(screenName("B"), pair.to);
        start(screen);
        ASSERT_FALSE(HasFatalFailure());
        for (const std::string& file : files())
            EXPECT_TRUE(waitUntil([&] { return editorOf(client, file); }, kStepMs)) << file << " not reopened";
        // The editor the user left in front comes back in front.
        EXPECT_EQ(activeChild(), editorOf(client, "main.c")) << stacking();
        activate(editorOf(client, "main.c"));
        command(kCompile);
        ASSERT_TRUE(awaitStop("the compile after the restart"));
        goToLine(kLoopLine);
        ASSERT_FALSE(HasFatalFailure());
        command(kToggleBreakpoint);
        ASSERT_TRUE(runToStop("the run after the restart"));
        ASSERT_TRUE(runToStop("the second run after the restart"));
        std::string broken;
        std::string wrongPlaces;
        waitUntil(
            [&] {
                broken = brokenRules();
                wrongPlaces = placesOfAnotherClient();
                return broken.empty() && wrongPlaces.empty();
            },
            kSettleMs);
        picture("restarted_" + pairName);
        EXPECT_EQ(broken, "") << stacking();
        EXPECT_EQ(wrongPlaces, "") << stacking();
        exitAndCheck("second run");
        ASSERT_FALSE(HasFatalFailure());
    }

    // Back on a screen as large as A: the editors' places the user left
    // there come back (those minimised there come back as windows).
    const ScreenDesktop again(screenName("A"), pair.from);
    start(again);
    ASSERT_FALSE(HasFatalFailure());
    std::map<std::string, RECT> back;
    waitUntil([&] { return (back = editorPlaces()).size() == files().size(); }, kStepMs);
    for (const auto& [file, place] : leftOnA) {
        const auto found = back.find(file);
        ASSERT_NE(found, back.end()) << file << " not reopened; " << stacking();
        EXPECT_TRUE(EqualRect(&found->second, &place))
            << file << " left at " << describe(place) << ", back at " << describe(found->second) << "; "
            << stacking();
    }
    exitAndCheck("third run");
}

// The pairs of screens where the kept places meet a larger or a smaller
// client, or one as wide but lower; with VIREON_WHOLE_SCREEN_PAIRS set (as
// bench/new_screen_pairs sets it), every ordered pair of the layout's
// screens.
std::vector<ScreenPair> screenPairs()
{
    static const SIZE kScreens[] = {{800, 600},  {1024, 768}, {1280, 1024},
                                    {1366, 768}, {1600, 900}, {1920, 1080}};
    if (const char* whole = std::getenv("VIREON_WHOLE_SCREEN_PAIRS"); whole && *whole) {
        std::vector<ScreenPair> all;
        for (SIZE from : kScreens)
            for (SIZE to : kScreens)
                if (from.cx != to.cx || from.cy != to.cy)
                    all.push_back(ScreenPair{from, to});
        return all;
    }
    return {{{800, 600}, {1920, 1080}},
            {{1920, 1080}, {800, 600}},
            {{1024, 768}, {1366, 768}},
            {{1280, 1024}, {1024, 768}}};
}

INSTANTIATE_TEST_SUITE_P(Screens, NewScreen, testing::ValuesIn(screenPairs()),
                         [](const testing::TestParamInfo<ScreenPair>& info) {
                             return sizeName(info.param.from) + "_to_" + sizeName(info.param.to);
                         });

}  // namespace
