// The everyday loop of edit, compile, run and look, taken by the real
// program as a process of its own against the simulated board on both
// boards (the maker's CPU and the Z180). The project reopens a file that
// does not compile: start-up shows no empty box over it, F5 shows its error
// in one message window. A second file, which reads a line, compiles clean
// (still one message window, without the old error); the line typed into
// the stdio window, a slip rubbed out with backspace, is seen as typed. At
// the breakpoint after it two evaluate-once answers and a watch are all in
// the watch window, a dump at 0xB000 starts there, Save As hello.c writes
// hello.c, a key typed into the debugged editor says on the status bar why
// it is refused, and the exit ends the program with code 0.
#include "tests/board/board_client.h"
#include "tests/session/ide_process.h"
#include "tests/session/ide_session.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Command ids of the menus.
constexpr unsigned kOpen = 24332;
constexpr unsigned kSaveAs = 24334;
constexpr unsigned kCompile = 1250;
constexpr unsigned kRun = 61;
constexpr unsigned kCopy = 32;
constexpr unsigned kGoToLine = 43;
constexpr unsigned kToggleBreakpoint = 67;
constexpr unsigned kAddWatch = 80;
constexpr unsigned kDumpAt = 86;
constexpr unsigned kExit = 24310;

// Controls of the dialogs.
constexpr int kGoToLineNumber = 101;
constexpr int kWatchExpression = 101;
constexpr int kWatchList = 102;
constexpr int kWatchAdd = 103;
constexpr int kDumpAddress = 102;
constexpr int kFileNameCombo = 0x47c;
constexpr int kFileNameEdit = 0x480;

constexpr DWORD kStartMs = 20000;
constexpr DWORD kStepMs = 20000;
// How long start-up is watched for a busy box once the reopened editor
// shows: the projects and the compiler are prepared after the editors open.
constexpr DWORD kStartWatchMs = 5000;
// The time between two typed keys.
constexpr DWORD kKeyGapMs = 200;

// The file the project reopens: a semicolon is missing at the end of line 3
// (the compiler finds it missing on line 4).
const char kBroken[] =
    "int main()\n"
    "{\n"
    "    int k\n"
    "    k = 1;\n"
    "    return k;\n"
    "}\n";
const char kBrokenError[] = "first.c: ERROR: ';' expected";

// The program that reads a line; the breakpoint goes on the line after the
// read.
const char kReader[] =
    "int count;\n"
    "char lit[] = \"abc\";\n"
    "int main()\n"
    "{\n"
    "    char line[40];\n"
    "    int k;\n"
    "    count = 7;\n"
    "    printf(\"name? \");\n"
    "    gets(line);\n"
    "    for (k = 0; line[k]; k++)\n"
    "        count = count + 1;\n"
    "    printf(\"hello, %s\\n\", line);\n"
    "    return 0;\n"
    "}\n";
constexpr int kAfterReadLine = 12;   // the second printf, counted from 1

std::string boardOutput(SimBoard& board)
{
    const std::string answer = board.command("target stdout");
    std::string text;
    for (size_t at = 3; at + 1 < answer.size(); at += 2)
        text += static_cast<char>(std::strtol(answer.substr(at, 2).c_str(), nullptr, 16));
    return text;
}

// A visible busy box of the process: a dialog with the box's text control
// (101) and no caption.
bool busyBoxShown(DWORD processId)
{
    HWND dialog = findDialog(processId);
    return dialog && GetDlgItem(dialog, 101) && windowText(dialog).empty();
}

// The name the folder holds for the file, in the case it is stored with.
std::string nameOnDisk(const std::string& path)
{
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    FindClose(search);
    return found.cFileName;
}

std::string clipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* locked = static_cast<const char*>(GlobalLock(data))) {
            text = locked;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void emptyClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// The text display inside an MDI child: its largest visible child window.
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

// The shown MDI children whose caption starts with the text.
std::vector<HWND> shownChildren(HWND client, const std::string& captionStart)
{
    std::vector<HWND> shown;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && windowText(child).rfind(captionStart, 0) == 0)
            shown.push_back(child);
    return shown;
}

class EditCompileRoad : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.started());
        board.setLogin(0, "");
        if (std::string(GetParam()) == "z180") {
            ASSERT_EQ(board.command("target cpu z180"), "ok");
        }
        folder.addFile("first.c", kBroken);
        folder.addFile("reader.c", kReader);
        folder.addFile("road.vrp", "[COMM]\r\nuse TCP=1\r\nNet Address=127.0.0.1\r\nTCP Port=" +
                                       std::to_string(board.port()) +
                                       "\r\nEthernet Response Timeout=5000\r\n"
                                       "[Open Files]\r\nNumber Open=1\r\n"
                                       "[OpenFile 1]\r\nOpenFile 1 Path=" + folder.file("first.c") +
                                       "\r\nOpenFile 1 X=0\r\nOpenFile 1 Y=0\r\nOpenFile 1 W=500\r\nOpenFile 1 H=300\r\n"
                                       "OpenFile 1 Maximized=0\r\nOpenFile 1 Top Row=0\r\n"
                                       "OpenFile 1 Cursor Row=0\r\nOpenFile 1 Cursor Col=0\r\n");
    }

    // Starts the program; true when a busy box showed before the reopened
    // editor was up and settled.
    bool startWatchingForABox()
    {
        ide = std::make_unique<IdeProcess>(testProgramDir() + "vireon.exe",
                                           "-c " + settings.name() + " " + folder.file("road.vrp"), folder.path());
        if (!ide->started())
            return false;
        bool boxSeen = false;
        waitUntil(
            [&] {
                boxSeen = boxSeen || busyBoxShown(ide->processId());
                frame = findTopWindow(ide->processId(), "VireonMainFrame");
                client = frame ? mdiClientOf(frame) : nullptr;
                return client && editorOf(client, "first.c");
            },
            kStartMs);
        waitUntil(
            [&] {
                boxSeen = boxSeen || busyBoxShown(ide->processId());
                return false;
            },
            kStartWatchMs);
        thread = frame ? GetWindowThreadProcessId(frame, nullptr) : 0;
        return boxSeen;
    }

    GUITHREADINFO guiInfo() const
    {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(thread, &info);
        return info;
    }
    HWND focus() const { return guiInfo().hwndFocus; }

    void command(unsigned id) { PostMessageA(frame, WM_COMMAND, id, 0); }

    // Characters typed where the IDE has its focus, at a typist's pace.
    void type(const std::string& text)
    {
        HWND target = focus();
        for (char c : text) {
            PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
            Sleep(kKeyGapMs);
        }
    }

    HWND activeChild() const
    {
        DWORD_PTR active = 0;
        SendMessageTimeoutA(client, WM_MDIGETACTIVE, 0, 0, SMTO_ABORTIFHUNG, 2000, &active);
        return reinterpret_cast<HWND>(active);
    }

    void activate(HWND child)
    {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0, SMTO_ABORTIFHUNG, 2000,
                            &result);
        waitUntil([&] { return activeChild() == child; }, kStepMs);
    }

    std::string shown() { return ideState(*ide, frame, "") + "; board " + boardState(); }
    std::string boardState() { return board.command("target state"); }
    std::string openBox() const { return ::openBox(*ide); }

    // Stopped (the mode pane, the board) after the board counted a stop
    // beyond the count (-1: a compile's stop).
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
        return testing::AssertionFailure() << what << " did not stop" << (box.empty() ? "" : ": box " + box) << "; "
                                           << shown();
    }

    HWND openDialog(unsigned id, const char* caption)
    {
        command(id);
        HWND dialog = nullptr;
        waitUntil([&] { return (dialog = findDialog(ide->processId(), caption)); }, kStepMs);
        return dialog;
    }

    bool closeDialog(HWND dialog, int button)
    {
        pressButton(dialog, button);
        return waitUntil([&] { return !IsWindow(dialog); }, kStepMs);
    }

    // The text a window shows, as the user copies it: a click at its start,
    // a shift-click at its end, Edit > Copy.
    std::string copiedText(HWND child)
    {
        const HWND display = displayOf(child);
        RECT area{};
        GetClientRect(display, &area);
        emptyClipboard();
        const LPARAM start = MAKELPARAM(1, 1);
        const LPARAM end = MAKELPARAM(area.right - 2, area.bottom - 2);
        PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, start);
        PostMessageA(display, WM_LBUTTONUP, 0, start);
        PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, end);
        PostMessageA(display, WM_LBUTTONUP, MK_SHIFT, end);
        PostMessageA(display, WM_COMMAND, kCopy, 0);
        std::string text;
        waitUntil([&] { return !(text = clipboardText()).empty(); }, 5000);
        return text;
    }

    // The system's file dialog given a full path and OK.
    testing::AssertionResult chooseFile(unsigned id, const char* caption, const std::string& path)
    {
        HWND dialog = openDialog(id, caption);
        if (!dialog)
            return testing::AssertionFailure() << "no " << caption << " dialog; " << shown();
        const int field = GetDlgItem(dialog, kFileNameCombo) ? kFileNameCombo : kFileNameEdit;
        setDialogItemText(dialog, field, path);
        if (!closeDialog(dialog, IDOK))
            return testing::AssertionFailure() << caption << " stays open";
        return testing::AssertionSuccess();
    }

    // The watch dialog with the expression: OK evaluates it once, Add keeps
    // it as a watch (the dialog then closes with an empty field).
    testing::AssertionResult watchDialog(const char* expression, bool add)
    {
        HWND dialog = openDialog(kAddWatch, "Watch Expressions");
        if (!dialog)
            return testing::AssertionFailure() << "no watch dialog; " << shown();
        setDialogItemText(dialog, kWatchExpression, expression);
        if (add) {
            pressButton(dialog, kWatchAdd);
            const HWND list = GetDlgItem(dialog, kWatchList);
            waitUntil([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) > 0 || !openBox().empty(); }, kStepMs);
            setDialogItemText(dialog, kWatchExpression, "");
        }
        if (!closeDialog(dialog, IDOK))
            return testing::AssertionFailure() << "the watch dialog stays open: " << openBox();
        waitUntil([&] { return !openBox().empty(); }, 1000);
        if (!openBox().empty())
            return testing::AssertionFailure() << expression << ": " << openBox();
        return testing::AssertionSuccess();
    }

    void picture(const char* name) const
    {
        const char* pictures = std::getenv("VIREON_SESSION_PICTURES");
        const char* screen = std::getenv("VIREON_SESSION_SCREEN");
        if (pictures && *pictures && screen && *screen)
            CopyFileA(screen, (std::string(pictures) + "\\" + name + "_" + GetParam() + ".xwd").c_str(), FALSE);
    }

    SimBoard board;
    TempFolder folder;
    TestSettings settings{"edit" + std::to_string(GetCurrentProcessId())};
    std::unique_ptr<IdeProcess> ide;
    HWND frame = nullptr;
    HWND client = nullptr;
    DWORD thread = 0;
};

TEST_P(EditCompileRoad, ErrorsInputAnswersDumpSaveAsAndTheReadOnlyEditor)
{
    // 0. Start-up reopens first.c with no busy box over it.
    EXPECT_FALSE(startWatchingForABox()) << "a busy box showed at start-up";
    ASSERT_TRUE(frame && client && editorOf(client, "first.c")) << "the reopened editor did not show";
    picture("started");

    // 1. F5 on first.c: its error in one message window.
    HWND first = editorOf(client, "first.c");
    activate(first);
    command(kCompile);
    HWND messages = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (messages = mdiChild(client, "Messages")) && openBox().empty(); }, kStepMs))
        << "no message window; " << shown();
    const std::string errors = copiedText(messages);
    EXPECT_NE(errors.find(kBrokenError), std::string::npos) << errors;
    EXPECT_EQ(shownChildren(client, "Messages").size(), 1u);

    // 2. reader.c opened and compiled clean: stopped at its start, one
    // message window at most, the old error gone from it.
    ASSERT_TRUE(chooseFile(kOpen, "Open", folder.file("reader.c")));
    HWND reader = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (reader = editorOf(client, "reader.c")) && activeChild() == reader; },
                          kStepMs))
        << shown();
    command(kCompile);
    ASSERT_TRUE(awaitStop("F5 on reader.c"));
    picture("clean");
    const std::vector<HWND> shownMessages = shownChildren(client, "Messages");
    EXPECT_LE(shownMessages.size(), 1u) << "[pending: one message window, branch w106a]";
    if (!shownMessages.empty()) {
        const HWND now = shownMessages.front();
        activate(now);
        // An empty window has nothing to copy.
        const std::string result = copiedText(now);
        EXPECT_EQ(result.find(kBrokenError), std::string::npos)
            << "the clean compile's window still shows the failed compile's error [pending: branch w106a]: "
            << result;
    }

    // 3. A breakpoint after the read, F9: "name? " is out; the line typed
    // with a slip rubbed out, Enter, and the run stops at the breakpoint.
    activate(reader);
    HWND goTo = openDialog(kGoToLine, "Go to Line");
    ASSERT_TRUE(goTo) << shown();
    setDialogItemText(goTo, kGoToLineNumber, std::to_string(kAfterReadLine));
    ASSERT_TRUE(closeDialog(goTo, IDOK));
    command(kToggleBreakpoint);
    int stops = boardStops(board);
    command(kRun);
    ASSERT_TRUE(waitUntil([&] { return boardOutput(board) == "name? "; }, kStepMs))
        << "output " << boardOutput(board) << "; " << shown();
    HWND stdio = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (stdio = mdiChild(client, "Stdio")) != nullptr; }, kStepMs)) << shown();
    // The keys go where the user is: the stdio window that opened in front.
    waitUntil([&] { return IsChild(stdio, focus()); }, 5000);
    EXPECT_TRUE(IsChild(stdio, focus())) << "the focus is in [" << windowText(GetAncestor(focus(), GA_PARENT))
                                         << "], not the stdio window [pending: branch w106a]";
    type("Adx\ba\r");
    ASSERT_TRUE(awaitStop("the run to the breakpoint after the read", stops)) << "output " << boardOutput(board);
    EXPECT_NE(boardState().find("breakpoint"), std::string::npos) << boardState();
    picture("typed");
    const std::string terminal = copiedText(stdio);
    EXPECT_NE(terminal.find("name? Ada"), std::string::npos)
        << "the typed line is not seen as typed [pending: branch w106a]: " << terminal;

    // 4. At the stop: count and lit evaluated once, k watched; all three
    // answers stand in the watch window.
    ASSERT_TRUE(watchDialog("count", false));
    ASSERT_TRUE(watchDialog("lit", false));
    ASSERT_TRUE(watchDialog("k", true));
    HWND watch = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (watch = mdiChild(client, "Watch")) != nullptr; }, kStepMs)) << shown();
    Sleep(500);
    picture("answers");
    const std::string answers = copiedText(watch);
    EXPECT_NE(answers.find("count"), std::string::npos) << "[pending: branch w106a] " << answers;
    EXPECT_NE(answers.find("10"), std::string::npos) << answers;   // 7 and the three letters read
    EXPECT_NE(answers.find("lit"), std::string::npos) << "[pending: branch w106a] " << answers;
    EXPECT_NE(answers.find("k"), std::string::npos) << answers;

    // 5. Inspect > Dump at... 0xB000: the dump starts at b000.
    HWND dumpDialog = openDialog(kDumpAt, "Memory Dump");
    ASSERT_TRUE(dumpDialog) << shown();
    setDialogItemText(dumpDialog, kDumpAddress, "0xB000");
    pressButton(dumpDialog, IDOK);
    // A refusal is a box over the dialog.
    HWND refusal = nullptr;
    waitUntil([&] { return !IsWindow(dumpDialog) || (refusal = GetWindow(dumpDialog, GW_ENABLEDPOPUP)); }, kStepMs);
    const std::string refused = refusal ? windowText(refusal) + ": " + dialogText(refusal) : "";
    if (IsWindow(dumpDialog)) {
        if (refusal)
            pressButton(refusal, IDOK);
        waitUntil([&] { return !IsWindow(refusal); }, kStepMs);
        closeDialog(dumpDialog, IDCANCEL);
    }
    EXPECT_EQ(refused, "") << "0xB000 refused [pending: branch w106a]";
    HWND dump = nullptr;
    waitUntil([&] { return (dump = mdiChild(client, "Memory Dump")) != nullptr; }, 5000);
    Sleep(500);
    picture("dump");
    if (dump) {
        const std::string bytes = copiedText(dump);
        const size_t at = bytes.find_first_not_of(" \t\r\n");
        EXPECT_NE(bytes.substr(at == std::string::npos ? 0 : at, 8).find("b000"), std::string::npos)
            << "the dump does not start at b000 [pending: branch w106a]: " << bytes.substr(0, 80);
    } else {
        ADD_FAILURE() << "no dump window; " << shown();
    }

    // 6. first.c saved as hello.c: the file on disk is hello.c.
    activate(first);
    ASSERT_TRUE(chooseFile(kSaveAs, "Save As", folder.file("hello.c")));
    EXPECT_TRUE(waitUntil([&] { return nameOnDisk(folder.file("hello.c")) == "hello.c"; }, kStepMs))
        << "on disk: " << nameOnDisk(folder.file("hello.c"));
    EXPECT_TRUE(waitUntil([&] { return editorOf(client, "hello.c") != nullptr; }, kStepMs)) << shown();

    // 7. A key typed into the debugged editor: refused, and the status bar
    // tells why and how to edit again.
    activate(reader);
    waitUntil([&] { return IsChild(reader, focus()); }, 5000);
    type("x");
    bool told = false;
    waitUntil(
        [&] {
            for (const std::string& pane : statusPanes(frame))
                told = told || (pane.find("read-only while debugging") != std::string::npos &&
                                pane.find("Leave Debugging") != std::string::npos);
            return told;
        },
        5000);
    EXPECT_TRUE(told) << shown();
    picture("refused");

    // 8. The exit: no fault, code 0.
    command(kExit);
    const bool ended = awaitExitAnsweringNo(*ide, kStepMs);
    for (const std::string& fault : ide->faults())
        ADD_FAILURE() << fault;
    ASSERT_TRUE(ended) << "the program did not end; " << shown();
    EXPECT_EQ(ide->exitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, EditCompileRoad, testing::Values("pallex", "z180"),
                         [](const testing::TestParamInfo<const char*>& board) { return std::string(board.param); });

}  // namespace
