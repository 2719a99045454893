// The README's road to a breakpoint on the simulated board, taken by the real
// program as a process of its own on both boards (the maker's CPU and the
// Z180), with the IDE's first-start layout: a settings name never used
// before and a project that holds nothing but the board's connection. The
// user types hello.c and saves it, presses F5, puts the caret on the printf
// line, presses F2, adds a watch on i and presses F9 until "hello 0" is out.
// At that stop the stopped line, the stdio window's latest output and the
// watch window must all be in view at once, judged by the windows' places
// and stacking order; then a second file opened and compiled with F5 while
// stopped must be the program that runs; and after an exit and a new start
// on the same settings, an option changed before the exit and the windows'
// places come back as they were left.
#include "tests/board/board_client.h"
#include "tests/session/ide_process.h"
#include "tests/session/ide_session.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Command ids of the menus, for what the road does through a menu.
constexpr unsigned kNew = 24331;
constexpr unsigned kOpen = 24332;
constexpr unsigned kSaveAs = 24334;
constexpr unsigned kGoToLine = 43;
constexpr unsigned kAddWatch = 80;
constexpr unsigned kCompilerOptions = 91;
constexpr unsigned kWatchesWindow = 104;
constexpr unsigned kStdioWindow = 105;
constexpr unsigned kExit = 24310;

// Controls of the dialogs.
constexpr int kWatchExpression = 101;
constexpr int kWatchAdd = 103;
constexpr int kGoToLineNumber = 101;
constexpr int kNoBouncers = 138;
// The file name field of the system's file dialogs (a combo box in the
// explorer's form, an edit field in the older one).
constexpr int kFileNameCombo = 0x47c;
constexpr int kFileNameEdit = 0x480;

constexpr DWORD kStartMs = 20000;
constexpr DWORD kStepMs = 20000;
// What the IDE still settles after the mode pane says "Stopped" (the watch
// and dump windows' refresh, the output that arrived with the stop).
constexpr DWORD kSettleMs = 5000;

// The README's program, as the user types it.
const char kHello[] =
    "int main()\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 3; ++i)\n"
    "        printf(\"hello %d\\n\", i);\n"
    "    return 0;\n"
    "}\n";
constexpr int kPrintfLine = 5;   // counted from 1
const char kPrintfStatement[] = "printf(\"hello %d\\n\", i);";
constexpr int kPrintfColumn = 8;   // where the statement starts, from 0

// The second file, saved beforehand and opened with File > Open.
const char kSecond[] =
    "int main()\n"
    "{\n"
    "    printf(\"second file\\n\");\n"
    "    return 0;\n"
    "}\n";

// A settings name no run has used (the first start's settings), removed at
// the end.
class FreshSettings : public TestSettings {
public:
    FreshSettings() : TestSettings("road" + std::to_string(GetCurrentProcessId()))
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, root().c_str());
    }
};

std::string describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) +
           "," + std::to_string(rect.bottom) + ")";
}

RECT clientOnScreen(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The part of the screen where the MDI children can be seen: the MDI
// client's area inside the main window's client area, on the screen.
RECT visibleMdiArea(HWND frame, HWND client)
{
    RECT area = clientOnScreen(client);
    const RECT frameClient = clientOnScreen(frame);
    IntersectRect(&area, &area, &frameClient);
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    IntersectRect(&area, &area, &screen);
    return area;
}

// The text display inside an MDI child (the window that draws its text):
// the child window with the largest client area.
HWND displayOf(HWND child)
{
    HWND best = nullptr;
    LONG bestArea = -1;
    for (HWND inner = GetWindow(child, GW_CHILD); inner; inner = GetWindow(inner, GW_HWNDNEXT)) {
        RECT rect{};
        GetClientRect(inner, &rect);
        const LONG area = rect.right * rect.bottom;
        if (IsWindowVisible(inner) && area > bestArea) {
            best = inner;
            bestArea = area;
        }
    }
    return best ? best : child;
}

// Why a rectangle of an MDI child's display (screen coordinates) cannot be
// seen, or nothing when it can: the child is hidden or an icon, the
// rectangle reaches beyond the display's own client area or the main
// window's visible MDI area, or a window above the child in the MDI
// client's stacking order lies over it.
std::string hindrance(HWND frame, HWND client, HWND child, HWND display, const RECT& target)
{
    if (!child || !IsWindowVisible(child))
        return "the window is not shown";
    if (IsIconic(child))
        return "the window is an icon";
    if (IsRectEmpty(&target))
        return "nothing to see";
    std::string reasons;
    const RECT own = clientOnScreen(display);
    if (!contains(own, target))
        reasons += "reaches beyond its window's client area " + describe(own) + "; ";
    const RECT area = visibleMdiArea(frame, client);
    if (!contains(area, target))
        reasons += "reaches beyond the visible MDI area " + describe(area) + "; ";
    for (HWND above = GetWindow(child, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (!IsWindowVisible(above))
            continue;
        RECT placed{};
        RECT overlap{};
        GetWindowRect(above, &placed);
        if (IntersectRect(&overlap, &placed, &target))
            reasons += "[" + windowText(above) + "] " + describe(placed) + " lies over it; ";
    }
    return reasons;
}

// The MDI children from the top of the stacking order down, with places,
// for a failure's message.
std::string stacking(HWND client)
{
    std::string text;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect{};
        GetWindowRect(child, &rect);
        text += "[" + windowText(child) + " " + describe(rect) + (IsWindowVisible(child) ? "" : " hidden") +
                (IsIconic(child) ? " icon" : "") + (IsZoomed(child) ? " maximised" : "") + "] ";
    }
    return text;
}

// The board's stdout as text ("ok 68656C..." is hex).
std::string boardOutput(SimBoard& board)
{
    const std::string answer = board.command("target stdout");
    std::string text;
    for (size_t at = 3; at + 1 < answer.size(); at += 2)
        text += static_cast<char>(std::strtol(answer.substr(at, 2).c_str(), nullptr, 16));
    return text;
}

struct Place {
    RECT rect;
    bool zoomed;
};

class ReadmeRoad : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.started());
        board.setLogin(0, "");
        if (std::string(GetParam()) == "z180") {
            ASSERT_EQ(board.command("target cpu z180"), "ok");
        }
        folder.addFile("second.c", kSecond);
        // The project the start script makes the first time: only the
        // connection to the board (with short link timeouts).
        folder.addFile("road.vrp", "[COMM]\r\nuse TCP=1\r\nNet Address=127.0.0.1\r\nTCP Port=" +
                                       std::to_string(board.port()) + "\r\nEthernet Response Timeout=5000\r\n");
    }

    void start()
    {
        ide = std::make_unique<IdeProcess>(testProgramDir() + "vireon.exe",
                                           "-c " + settings.name() + " " + folder.file("road.vrp"), folder.path());
        ASSERT_TRUE(ide->started());
        ASSERT_TRUE(waitUntil([this] { return (frame = findTopWindow(ide->processId(), "VireonMainFrame")); },
                              kStartMs));
        client = mdiClientOf(frame);
        ASSERT_TRUE(client);
        thread = GetWindowThreadProcessId(frame, nullptr);
    }

    GUITHREADINFO guiInfo() const
    {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(thread, &info);
        return info;
    }

    // A key pressed and let go where the IDE has its focus, through its
    // message loop (and so its accelerators), as the keyboard sends it.
    void key(WPARAM virtualKey)
    {
        // A dialog just closed may still hold the focus for a moment.
        HWND target = nullptr;
        waitUntil([&] { return IsWindow(target = guiInfo().hwndFocus) && IsWindowVisible(target); }, kStepMs);
        if (!target)
            target = frame;
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC)) << 16;
        PostMessageA(target, WM_KEYDOWN, virtualKey, scan | 1);
        PostMessageA(target, WM_KEYUP, virtualKey, scan | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
    }

    // The key pressed once, the moment the stop shows: what it sets off
    // begins, whatever the IDE still settles.
    bool press(WPARAM virtualKey, const std::function<bool()>& begun)
    {
        key(virtualKey);
        return waitUntil(begun, kStepMs);
    }

    // F9 at a stop: the board runs, or has stopped again.
    bool run()
    {
        const int stops = boardStops();
        return press(VK_F9, [&] {
            return board.command("target state").find("stopped") == std::string::npos || boardStops() > stops;
        });
    }

    // F5 at a stop: the compile leaves the stop (and starts the board's
    // count anew).
    bool compileAtStop()
    {
        const int stops = boardStops();
        return press(VK_F5, [&] { return !modeIs("Stopped") || boardStops() < stops; });
    }

    void command(unsigned id) { PostMessageA(frame, WM_COMMAND, id, 0); }

    // Typed into the window with the focus, one character at a time. The
    // editor indents a new line as the one above; the user takes out or
    // adds what differs, as here.
    void type(const std::string& text)
    {
        size_t indentNow = 0;
        size_t lineStart = 0;
        while (lineStart < text.size()) {
            size_t lineEnd = text.find('\n', lineStart);
            if (lineEnd == std::string::npos)
                lineEnd = text.size();
            const std::string line = text.substr(lineStart, lineEnd - lineStart);
            const size_t indent = line.find_first_not_of(' ') == std::string::npos ? indentNow
                                                                                     : line.find_first_not_of(' ');
            HWND target = guiInfo().hwndFocus;
            for (size_t i = indent; i < indentNow; ++i)
                PostMessageA(target, WM_CHAR, '\b', 1);
            for (size_t i = indentNow; i < indent; ++i)
                PostMessageA(target, WM_CHAR, ' ', 1);
            for (char c : line.substr(std::min(indent, line.size())))
                PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
            if (lineEnd < text.size())
                PostMessageA(target, WM_CHAR, '\r', 1);
            indentNow = indent;
            lineStart = lineEnd + 1;
        }
    }

    bool modeIs(const char* mode) const { return modeShown(frame, mode); }

    int boardStops() { return ::boardStops(board); }

    // A box of the IDE's own (not a dialog with fields), or nothing.
    std::string openBox() const { return ::openBox(*ide); }

    // The IDE stands stopped, no dialog open, after a stop the board counted
    // beyond the given count (-1 for a compile, which starts the count anew).
    testing::AssertionResult awaitStop(const char* what, int stopsBefore = -1)
    {
        std::string box;
        const bool stopped = waitUntil(
            [&] {
                box = openBox();
                return !box.empty() || standsStopped(*ide, frame, board, stopsBefore);
            },
            kStepMs);
        if (stopped && box.empty())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << what << " did not stop" << (box.empty() ? "" : ": box " + box)
                                           << "; board " << board.command("target state") << "; " << shown();
    }

    std::string shown() const
    {
        return ideState(*ide, frame, stacking(client));
    }

    // With VIREON_SESSION_PICTURES=FOLDER set and VIREON_SESSION_SCREEN
    // naming the screen file of an Xvfb started with -fbdir, a copy of the
    // screen as FOLDER\NAME_BOARD.xwd (Wine gives another program's windows
    // to a capture of its own as black).
    void picture(const char* name) const
    {
        const char* pictures = std::getenv("VIREON_SESSION_PICTURES");
        const char* screen = std::getenv("VIREON_SESSION_SCREEN");
        if (pictures && *pictures && screen && *screen)
            CopyFileA(screen, (std::string(pictures) + "\\" + name + "_" + GetParam() + ".xwd").c_str(), FALSE);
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
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }, kStepMs))
            << windowText(dialog) << " stays open";
    }

    // The system's file dialog given a full path and OK.
    void chooseFile(unsigned id, const char* caption, const std::string& path)
    {
        HWND dialog = openDialog(id, caption);
        ASSERT_TRUE(dialog) << "no " << caption << " dialog; " << shown();
        const int field = GetDlgItem(dialog, kFileNameCombo) ? kFileNameCombo : kFileNameEdit;
        setDialogItemText(dialog, field, path);
        closeDialog(dialog, IDOK);
    }

    // Inspect > Add Watch..., the expression, Add, OK.
    void addWatch(const char* expression)
    {
        HWND dialog = openDialog(kAddWatch, "Watch Expressions");
        ASSERT_TRUE(dialog) << "no watch dialog; " << shown();
        setDialogItemText(dialog, kWatchExpression, expression);
        pressButton(dialog, kWatchAdd);
        waitUntil([&] { return mdiChild(client, "Watch") || !openBox().empty(); }, kStepMs);
        ASSERT_EQ(openBox(), "") << "the watch on " << expression;
        closeDialog(dialog, IDOK);
    }

    // The editor's caret (in its display's client coordinates), once it
    // stands in a window of the MDI child.
    bool caretIn(HWND child, RECT& caret, HWND& display) const
    {
        const GUITHREADINFO info = guiInfo();
        if (!info.hwndCaret || !IsChild(child, info.hwndCaret) || IsRectEmpty(&info.rcCaret))
            return false;
        caret = info.rcCaret;
        display = info.hwndCaret;
        return true;
    }

    HWND activeChild() const
    {
        DWORD_PTR active = 0;
        SendMessageTimeoutA(client, WM_MDIGETACTIVE, 0, 0, SMTO_ABORTIFHUNG, 2000, &active);
        return reinterpret_cast<HWND>(active);
    }

    // The places of the main window and of the MDI children by caption.
    std::map<std::string, Place> places() const
    {
        std::map<std::string, Place> found;
        RECT rect{};
        GetWindowRect(frame, &rect);
        found["main window"] = Place{rect, IsZoomed(frame) != 0};
        for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child) || GetWindow(child, GW_OWNER))
                continue;
            GetWindowRect(child, &rect);
            MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&rect), 2);
            found[lowerCase(windowText(child))] = Place{rect, IsZoomed(child) != 0};
        }
        return found;
    }

    bool noBouncersTicked()
    {
        HWND dialog = openDialog(kCompilerOptions, "Compiler Options");
        EXPECT_TRUE(dialog) << "no Compiler Options; " << shown();
        if (!dialog)
            return false;
        DWORD_PTR state = 0;
        SendMessageTimeoutA(GetDlgItem(dialog, kNoBouncers), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
        closeDialog(dialog, IDCANCEL);
        return state == BST_CHECKED;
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

    SimBoard board;
    TempFolder folder;
    FreshSettings settings;
    std::unique_ptr<IdeProcess> ide;
    HWND frame = nullptr;
    HWND client = nullptr;
    DWORD thread = 0;
};

TEST_P(ReadmeRoad, OutputWatchesAndLineInViewSecondFileCompiledSettingsKept)
{
    start();
    ASSERT_FALSE(HasFatalFailure());

    // 1. File > New, the program typed and saved as hello.c.
    command(kNew);
    HWND newEditor = nullptr;
    RECT caret{};
    HWND display = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (newEditor = activeChild()) && caretIn(newEditor, caret, display); }, kStepMs))
        << "no new editor with the caret; " << shown();
    const RECT lineStart = caret;
    type("int main()");
    RECT afterFirstLine{};
    // Typed when the caret stands ten cells on and stays there.
    ASSERT_TRUE(waitUntil(
        [&] {
            RECT later{};
            if (!caretIn(newEditor, afterFirstLine, display) || afterFirstLine.left <= lineStart.left)
                return false;
            Sleep(200);
            return caretIn(newEditor, later, display) && EqualRect(&later, &afterFirstLine);
        },
        kStepMs));
    // The editor's cells: a caret as high as a line, a fixed width for every
    // character.
    const int cellWidth = (afterFirstLine.left - lineStart.left) / 10;
    const int cellHeight = lineStart.bottom - lineStart.top;
    ASSERT_GT(cellWidth, 0);
    ASSERT_GT(cellHeight, 0);
    type(std::string("\n") + (kHello + std::string(kHello).find('\n') + 1));
    chooseFile(kSaveAs, "Save As", folder.file("hello.c"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return editorOf(client, "hello.c"); }, kStepMs)) << shown();
    HWND hello = editorOf(client, "hello.c");
    // The file holds what was typed (the editor writes CR LF line ends).
    std::string saved;
    waitUntil(
        [&] {
            saved = fileBytes(folder.file("hello.c"));
            for (size_t at; (at = saved.find('\r')) != std::string::npos;)
                saved.erase(at, 1);
            return saved == kHello;
        },
        kStepMs);
    EXPECT_EQ(saved, kHello);

    // 2. F5: compiled, downloaded, stopped at the first statement.
    key(VK_F5);
    ASSERT_TRUE(awaitStop("F5"));
    EXPECT_NE(board.command("target state").find("start"), std::string::npos) << board.command("target stops");

    // 3. The caret on the printf line, F2, a watch on i, F9 twice: the
    // second stop is at the breakpoint again with "hello 0" written.
    HWND goTo = openDialog(kGoToLine, "Go to Line");
    ASSERT_TRUE(goTo) << shown();
    setDialogItemText(goTo, kGoToLineNumber, std::to_string(kPrintfLine));
    closeDialog(goTo, IDOK);
    ASSERT_FALSE(HasFatalFailure());
    key(VK_F2);
    addWatch("i");
    ASSERT_FALSE(HasFatalFailure());
    int stops = boardStops();
    ASSERT_TRUE(run()) << "F9 was not taken; " << shown();
    ASSERT_TRUE(awaitStop("the first F9", stops));
    stops = boardStops();
    ASSERT_TRUE(run()) << "F9 was not taken; " << shown();
    ASSERT_TRUE(awaitStop("the second F9", stops));
    EXPECT_NE(board.command("target state").find("breakpoint"), std::string::npos) << board.command("target stops");
    EXPECT_EQ(boardOutput(board), "hello 0\n");

    // 4. In view at once: the stopped line's text, the stdio window's
    // latest output row, the watch window. The caret stands on the stopped
    // line (a stop puts it there) and gives its row.
    std::string line;
    std::string output;
    std::string watches;
    HWND stdio = nullptr;
    HWND watch = nullptr;
    RECT lineRect{};
    RECT outputRect{};
    RECT watchRect{};
    const auto lookAtStop = [&] {
        line = output = watches = "";
        if (!caretIn(hello, caret, display)) {
            line = "the caret is not in hello.c's editor";
        } else {
            lineRect = RECT{caret.left, caret.top,
                            caret.left + cellWidth * static_cast<LONG>(std::strlen(kPrintfStatement)), caret.bottom};
            MapWindowPoints(display, nullptr, reinterpret_cast<POINT*>(&lineRect), 2);
            line = hindrance(frame, client, hello, display, lineRect);
        }
        stdio = mdiChild(client, "Stdio");
        if (stdio) {
            // One line of output so far: the display's first row.
            const HWND stdioDisplay = displayOf(stdio);
            const RECT shownArea = clientOnScreen(stdioDisplay);
            outputRect = RECT{shownArea.left, shownArea.top, shownArea.right, shownArea.top + cellHeight};
            output = hindrance(frame, client, stdio, stdioDisplay, outputRect);
        } else {
            output = "no stdio window";
        }
        watch = mdiChild(client, "Watch");
        if (watch) {
            const HWND watchDisplay = displayOf(watch);
            watchRect = clientOnScreen(watchDisplay);
            watches = hindrance(frame, client, watch, watchDisplay, watchRect);
        } else {
            watches = "no watch window";
        }
        return line.empty() && output.empty() && watches.empty();
    };
    waitUntil(lookAtStop, kSettleMs);
    picture("stopped");
    EXPECT_TRUE(line.empty()) << "the stopped line " << line << " " << describe(lineRect) << "; " << stacking(client);
    EXPECT_TRUE(output.empty()) << "the latest output " << output << " " << describe(outputRect) << "; " << stacking(client);
    EXPECT_TRUE(watches.empty()) << "the watch window " << watches << " " << describe(watchRect) << "; " << stacking(client);
    // The program is short enough for its editor: the stop has no reason to
    // scroll it or to leave any of its lines under another window.
    if (caretIn(hello, caret, display)) {
        std::istringstream lines(kHello);
        std::string text;
        std::string unseen;
        for (int number = 1; std::getline(lines, text); ++number) {
            RECT row{lineStart.left, caret.top + (number - kPrintfLine) * cellHeight,
                     lineStart.left + cellWidth * static_cast<LONG>(text.size()),
                     caret.bottom + (number - kPrintfLine) * cellHeight};
            MapWindowPoints(display, nullptr, reinterpret_cast<POINT*>(&row), 2);
            if (const std::string why = hindrance(frame, client, hello, display, row); !why.empty())
                unseen += "line " + std::to_string(number) + " " + describe(row) + ": " + why + "\n";
        }
        EXPECT_TRUE(unseen.empty()) << "hello.c's lines out of view:\n" << unseen << stacking(client);
    }
    // The caret's row is the stopped line: the status bar shows the caret
    // on the printf statement.
    const std::vector<std::string> panes = statusPanes(frame);
    EXPECT_NE(std::find(panes.begin(), panes.end(), "Line " + std::to_string(kPrintfLine)), panes.end());
    EXPECT_NE(std::find(panes.begin(), panes.end(), "Col " + std::to_string(kPrintfColumn + 1)), panes.end());

    // 5. A second file opened while stopped, F5: the program compiled is the
    // file in front, which then stops in its own editor and writes its line.
    chooseFile(kOpen, "Open", folder.file("second.c"));
    ASSERT_FALSE(HasFatalFailure());
    HWND second = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (second = editorOf(client, "second.c")) && activeChild() == second; },
                          kStepMs))
        << shown();
    ASSERT_TRUE(compileAtStop()) << "F5 was not taken; " << shown();
    ASSERT_TRUE(awaitStop("F5 in second.c"));
    EXPECT_EQ(activeChild(), second) << "stopped in " << windowText(activeChild());
    EXPECT_TRUE(caretIn(second, caret, display)) << "the caret is not in second.c's editor";
    EXPECT_TRUE(run()) << "F9 was not taken; " << shown();
    EXPECT_TRUE(waitUntil([&] { return boardOutput(board).find("second file\n") != std::string::npos; }, kStepMs))
        << "the board's output: " << boardOutput(board) << "; " << shown();
    EXPECT_TRUE(waitUntil([&] { return (modeIs("Stopped") || modeIs("Ended")) && openBox().empty(); }, kStepMs))
        << shown();

    // 6. "No Bouncers" unticked (the factory project ticks it), then exit.
    HWND options = openDialog(kCompilerOptions, "Compiler Options");
    ASSERT_TRUE(options) << shown();
    DWORD_PTR state = 0;
    SendMessageTimeoutA(GetDlgItem(options, kNoBouncers), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
    EXPECT_EQ(state, static_cast<DWORD_PTR>(BST_CHECKED)) << "the factory project's No Bouncers";
    SendMessageTimeoutA(GetDlgItem(options, kNoBouncers), BM_SETCHECK, BST_UNCHECKED, 0, SMTO_ABORTIFHUNG, 2000,
                        &state);
    closeDialog(options, IDOK);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil([&] { return openBox().empty(); }, 2000)) << openBox();
    if (watch)
        command(kWatchesWindow);
    if (stdio)
        command(kStdioWindow);
    const std::map<std::string, Place> left = places();
    picture("left");
    exitAndCheck("the first run");
    ASSERT_FALSE(HasFatalFailure());

    // 7. Started again on the same settings: the option and the places as
    // they were left, the debug windows' places once they open again.
    start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil([&] { return editorOf(client, "hello.c") && editorOf(client, "second.c"); }, kStepMs))
        << "the editors did not come back: " << stacking(client);
    EXPECT_FALSE(noBouncersTicked()) << "No Bouncers was unticked before the exit";
    // The editor in front at the exit (second.c, stopped in last) is in
    // front again, and F5 compiles it.
    EXPECT_EQ(activeChild(), editorOf(client, "second.c")) << stacking(client);
    key(VK_F5);
    ASSERT_TRUE(awaitStop("F5 after the restart"));
    EXPECT_EQ(activeChild(), editorOf(client, "second.c")) << "stopped in " << windowText(activeChild());
    command(kWatchesWindow);
    command(kStdioWindow);
    waitUntil([&] { return mdiChild(client, "Watch") && mdiChild(client, "Stdio"); }, kStepMs);
    const std::map<std::string, Place> back = places();
    picture("back");
    for (const auto& [caption, was] : left) {
        const auto found = back.find(caption);
        if (found == back.end()) {
            ADD_FAILURE() << caption << " did not come back: " << stacking(client);
            continue;
        }
        EXPECT_EQ(describe(found->second.rect), describe(was.rect)) << caption;
        EXPECT_EQ(found->second.zoomed, was.zoomed) << caption;
    }
    exitAndCheck("the second run");
}

INSTANTIATE_TEST_SUITE_P(Boards, ReadmeRoad, testing::Values("pallex", "z180"),
                         [](const testing::TestParamInfo<const char*>& board) { return std::string(board.param); });

}  // namespace
