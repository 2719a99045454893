// The stdio window against the simulated board running a program that
// prints a coloured line and echoes the characters it reads: its output
// arrives, typed keys and an input file reach it, and a refused key report
// ends debugging. Also the output log, apart from the board.
#include "compcore/driver/bios_reload.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/target_options_store.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/shell/child_frames.h"
#include "gui/debugwin/vrxcdlg.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/range_tree.h"
#include "gui/textwin/text_position.h"
#include "platform/services/busy_lines.h"
#include "tests/gui/app/debugger/debugger_fixture.h"
#include "tests/support/message_pump.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Reads as many characters as the word at 0xB000 says and echoes each (a
// CR as '#'), then a full stop.
const char kEchoProgram[] = R"(/* Echoes what it reads. */
void say(char *text)
{
    while (*text)
        putchar(*text++);
}

int main()
{
    int count;
    int k;
    int c;
    count = *(int *)0xB000;                     /* first */
    putchar(27);
    say("[1;31mred line");
    putchar(27);
    say("[0m\r\n");
    for (k = 0; k < count; k++) {
        c = getchar();
        if (c == 13)
            c = '#';
        putchar(c);
    }
    say(".\r\n");
    return 0;
}
)";

constexpr COLORREF kLightRed = 0x5555FF;

class StdioBoardTest : public DebuggerTest {
protected:
    void SetUp() override
    {
        DebuggerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        savedStdio_ = gStdioOptions;
        savedAutoOpen_ = gStdioAutoOpen;
        savedLog_ = gStdioLog;
        savedAppend_ = gStdioAppend;
        savedLogName_ = gStdioLogName;
        gStdioAutoOpen = 1;
        gStdioLog = 0;
        gStdioOptions.ansiEscapes = 1;
        gStdioOptions.dosColors = 0;
        gStdioOptions.halfDuplex = 0;
        gStdioOptions.cursor = 0;
        gStdioOptions.inputFromFile = 0;
        gStdioOptions.maxRows = 100;
        gStdioOptions.maxCols = 80;
        getTargetOptions(savedOptions_);
        TCOptionsType options = savedOptions_;
        options.useTcp = 1;
        setTargetOptions(options);
        program_ = std::make_unique<DebugProgram>(kEchoProgram);
        gBusyBox.close();
        ASSERT_TRUE(program_->compiled()) << program_->listing();
        ASSERT_EQ(board.command("target cpu kx5"), "ok");
        openTarget();
        program_->download();
        gDebugEditor = openEditor(program_->path());
    }
    void TearDown() override
    {
        resetStdioSession();
        gStdioOptions = savedStdio_;
        gStdioAutoOpen = savedAutoOpen_;
        gStdioLog = savedLog_;
        gStdioAppend = savedAppend_;
        std::snprintf(gStdioLogName, sizeof gStdioLogName, "%s", savedLogName_.c_str());
        setTargetOptions(savedOptions_);
        DebuggerTest::TearDown();
    }

    // Starts the program reading `count` characters and runs it.
    void run(int count)
    {
        ASSERT_EQ(startProgram(), 1);
        writeTargetWord(kModeWord, static_cast<uint16_t>(count));
        runProgram();
    }
    cTextStdio* stdio() { return window_->openStdioWindow(0); }
    std::string line(int number)
    {
        cTextStdio* view = stdio();
        if (!view)
            return "(no window)";
        std::string text = view->lockLine(number);
        const size_t end = text.find_last_not_of(' ');
        return end == std::string::npos ? "" : text.substr(0, end + 1);
    }
    bool waitForLine(int number, const std::string& text)
    {
        return pumpUntil([&] { return line(number).find(text) != std::string::npos; });
    }
    void type(const std::string& keys)
    {
        for (char c : keys) {
            cTextStdio* view = stdio();
            ASSERT_NE(view, nullptr) << "the stdio window is not open to type into";
            view->SendMessage(WM_CHAR, static_cast<uint8_t>(c), 0);
            pump();
        }
    }
    int framesOf(int subtype)
    {
        int count = 0;
        for (int i = openFrames; i < board.stats().frames; ++i) {
            const SimBoard::Frame frame = board.frame(i);
            count += frame.type == 1 && frame.subtype == subtype ? 1 : 0;
        }
        return count;
    }

    StdioOptions savedStdio_;
    uint8_t savedAutoOpen_ = 0;
    uint8_t savedLog_ = 0;
    uint8_t savedAppend_ = 0;
    std::string savedLogName_;
    TCOptionsType savedOptions_;
    std::unique_ptr<DebugProgram> program_;
};

TEST_F(StdioBoardTest, TheOutputOpensTheWindowInItsColoursAndTypedKeysReachTheProgram)
{
    struct Case {
        const char* name;
        bool halfDuplex;
    } cases[] = {{"full duplex", false}, {"half duplex", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gStdioOptions.halfDuplex = c.halfDuplex;
        const int charReadyBefore = framesOf(23);
        run(2);
        ASSERT_TRUE(waitForLine(0, "red line")) << "the window opens by itself";
        EXPECT_EQ(line(0), "red line");
        const cRangeData* colour = nullptr;
        ASSERT_TRUE(stdio()->colorRanges()->query(textPosition(0, 0), nullptr, &colour));
        EXPECT_EQ(static_cast<const cColorPair*>(colour)->text, kLightRed);

        type("xy");
        ASSERT_TRUE(waitForLine(1, ".")) << line(1);
        const std::string echoed = line(1);
        EXPECT_EQ(std::count(echoed.begin(), echoed.end(), 'x'), c.halfDuplex ? 2 : 1) << echoed;
        EXPECT_EQ(std::count(echoed.begin(), echoed.end(), 'y'), c.halfDuplex ? 2 : 1) << echoed;
        if (!c.halfDuplex) {
            EXPECT_EQ(echoed, "xy.");
        }
        EXPECT_EQ(framesOf(23) - charReadyBefore, 2) << "one count for each typed key";
        const std::string received = board.command("target stdin");
        EXPECT_EQ(received.substr(received.size() - 4), "7879") << received;
    }
    EXPECT_GE(framesOf(14), 4) << "the board fetched each key";
}

// A point inside the cell (line and column from 0) of a text window.
POINT cellPoint(cTextDisplay& view, int line, int column)
{
    return {view.marginX() + view.cellWidth() * (column + 1 - view.left()) + 1,
            view.cellHeight() * (line + 1 - view.top()) + view.cellHeight() / 2};
}

// Where the system has the thread's caret, for failure reports.
std::string systemCaret(cTextDisplay& view)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    return "the caret in " + std::string(info.hwndCaret == view.GetHandle() ? "the window" : "no window of these") +
           " at (" + std::to_string(info.rcCaret.left) + "," + std::to_string(info.rcCaret.top) + ")";
}

// Whether a caret is seen blinking at the point within the time: the
// window's pictures there change (the caret inverts the cell it is on).
::testing::AssertionResult caretBlinksAt(cTextDisplay& view, POINT point, DWORD withinMs)
{
    const COLORREF first = WindowCapture(view.GetHandle(), false, false).pixel(point.x, point.y);
    const bool changed = pumpUntil(
        [&] { return WindowCapture(view.GetHandle(), false, false).pixel(point.x, point.y) != first; }, withinMs);
    const std::string where = "at (" + std::to_string(point.x) + "," + std::to_string(point.y) + "); " + systemCaret(view);
    if (changed)
        return ::testing::AssertionSuccess() << where;
    return ::testing::AssertionFailure() << where;
}

// While the program waits for a key, the stdio window with the focus shows
// its caret where the key will go (after the output); once the key went
// and the program reads no more, and at the program's end, it shows none;
// the program waiting again shows it again, also when the focus comes
// back to the window only then.
TEST_F(StdioBoardTest, TheCaretShowsWhileTheProgramWaitsForAKey)
{
    run(2);
    ASSERT_TRUE(waitForLine(0, "red line"));
    cTextStdio* view = stdio();
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    ASSERT_TRUE(pumpUntil([] { return stdioInputAwaited(); })) << "the board asked for no key";
    EXPECT_TRUE(caretBlinksAt(*view, cellPoint(*view, 1, 0), 1500)) << "no caret where the key will go";

    // The focus elsewhere and back: still waiting, the caret is back too.
    window_->SetFocus();
    pump();
    view->SetFocus();
    EXPECT_TRUE(caretBlinksAt(*view, cellPoint(*view, 1, 0), 1500)) << "no caret after the focus came back";

    type("x");
    ASSERT_TRUE(pumpUntil([this] { return line(1) == "x"; })) << line(1);
    ASSERT_TRUE(pumpUntil([] { return stdioInputAwaited(); })) << "the program waits for its second key";
    EXPECT_TRUE(caretBlinksAt(*view, cellPoint(*view, 1, 1), 1500)) << "the caret does not follow the output";

    type("y");
    ASSERT_TRUE(waitForLine(1, "xy."));
    ASSERT_TRUE(pumpUntil([this] { return window_->debugMode() != 2 || !stdioInputAwaited(); }));
    EXPECT_FALSE(stdioInputAwaited());
    view = stdio();
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    pump();
    // Neither where the caret stands nor at the terminal's cursor.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    const POINT caret{info.rcCaret.left + 1, (info.rcCaret.top + info.rcCaret.bottom) / 2};
    EXPECT_FALSE(caretBlinksAt(*view, caret, 1200)) << "a caret while the program waits for nothing";
    EXPECT_FALSE(caretBlinksAt(*view, cellPoint(*view, view->cursorLine(), view->cursorColumn()), 600));
}

TEST_F(StdioBoardTest, AnInputFileGoesFirstThenTheKeyboard)
{
    TempFolder folder;
    folder.addFile("VR.IN", "ab\n");
    const std::string input = folder.file("VR.IN");
    std::snprintf(gStdioOptions.inputPath, sizeof gStdioOptions.inputPath, "%s", input.c_str());
    gStdioOptions.inputFromFile = 1;
    run(4);
    ASSERT_TRUE(waitForLine(1, "ab#"));
    // The file's end answered one request without a character; the next
    // request takes a typed key.
    type("z");
    ASSERT_TRUE(waitForLine(1, ".")) << line(1);
    EXPECT_EQ(line(1), "ab#z.");
    EXPECT_EQ(gStdioOptions.inputFromFile, 1);
}

TEST_F(StdioBoardTest, AnInputFileIsReadWholeWithEachLineEndOneReturn)
{
    TempFolder folder;
    folder.addFile("VR.IN", std::string("a\x1A" "b\r\nc\nd\re", 10));
    const std::string input = folder.file("VR.IN");
    std::snprintf(gStdioOptions.inputPath, sizeof gStdioOptions.inputPath, "%s", input.c_str());
    gStdioOptions.inputFromFile = 1;
    run(9);
    ASSERT_TRUE(waitForLine(1, ".")) << line(1);
    EXPECT_EQ(line(1), "a\x1A" "b#c#d#e.");
}

// The input file named without a folder ("VR.IN", the factory name) is read
// beside the project, as the log is written there, whatever folder the IDE
// stands in (which holds a VR.IN of its own here). A missing one is told in
// the stdio window; the program takes the typed keys, and the option stays
// on, so that the next run reads the file once it is there.
TEST_F(StdioBoardTest, AnInputFileNamedWithoutAFolderIsReadBesideTheProjectAndAMissingOneIsTold)
{
    TempFolder projectFolder;
    TempFolder elsewhere;
    elsewhere.addFile("VR.IN", "xx\n");
    const std::string savedProject = gProjectName;
    char savedDirectory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
    gProjectName = projectFolder.file("road.vrp");
    SetCurrentDirectoryA(elsewhere.path().c_str());
    std::snprintf(gStdioOptions.inputPath, sizeof gStdioOptions.inputPath, "%s", "VR.IN");
    gStdioOptions.inputFromFile = 1;
    struct Case {
        const char* name;
        bool present;
        const char* typed;
        const char* echoed;
    };
    const Case cases[] = {
        {"missing", false, "qr", "qr#."},
        {"beside the project", true, "", "ab#."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.present)
            projectFolder.addFile("VR.IN", "ab\n");
        if (cTextStdio* view = stdio())
            view->clear();
        run(3);
        const std::string missing = "Input From File: " + projectFolder.file("VR.IN") + " was not found";
        if (!c.present) {
            ASSERT_TRUE(pumpUntil([&] {
                cTextStdio* view = stdio();
                if (!view)
                    return false;
                for (int row = 0; row < 6; ++row)
                    if (line(row).find(missing) != std::string::npos)
                        return true;
                return false;
            })) << line(0) << "|" << line(1) << "|" << line(2);
            type(c.typed);
            type("\r");
        }
        ASSERT_TRUE(pumpUntil([&] {
            for (int row = 0; row < 8; ++row)
                if (line(row).find(c.echoed) != std::string::npos)
                    return true;
            return false;
        })) << line(0) << "|" << line(1) << "|" << line(2) << "|" << line(3);
        EXPECT_EQ(gStdioOptions.inputFromFile, 1);
        ASSERT_TRUE(pumpUntil([&] { return programEnded(); }));
    }
    SetCurrentDirectoryA(savedDirectory);
    gProjectName = savedProject;
}

TEST_F(StdioBoardTest, ARefusedKeyReportEndsDebugging)
{
    // Running under the debugger; a change of mode closes the stdio window,
    // so it comes before the output opens it.
    window_->setDebugMode(2);
    run(2);
    ASSERT_TRUE(waitForLine(0, "red line"));
    ASSERT_EQ(board.command("target fault 1 23 1 nak"), "ok");
    boxes.clear();
    type("q");
    EXPECT_FALSE(tcIsConnected());
    EXPECT_TRUE(isBiosStale());
    EXPECT_EQ(gBusyBoxOpen, 0);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(window_->debugMode(), 0);
}

// A stdio window in storage of its own, under a host that ends it when
// debugging ends, as leaving debug mode closes the real one. What lies in
// the storage once the window is gone shows whether anything wrote into it.
class EndingHost : public EditorHost {
public:
    static constexpr unsigned char kGone = 0xA5;

    explicit EndingHost(TWindow* parent) : view_(new (storage_.data()) cTextStdio(parent)) {}
    ~EndingHost() override { end(); }
    cTextStdio* view() const { return view_; }
    bool untouchedSinceEnd() const
    {
        return std::all_of(storage_.begin(), storage_.end(), [](unsigned char b) { return b == kGone; });
    }

    int debugMode() const override { return mode_; }
    void setDebugMode(int mode) override
    {
        mode_ = mode;
        if (mode == 0)
            end();
    }
    void stopPolling() override {}
    void startPolling() override {}
    void invalidateBios() override {}
    void showHelp(HWND, uint32_t) override {}
    bool targetCanBreak() override { return false; }
    bool toggleSoftBreakpoint(cTextEdit&) override { return false; }
    bool toggleHardBreakpoint(cTextEdit&) override { return false; }
    void unmarkAllBreakpoints() override {}
    int targetBreakpointCount() override { return 0; }

private:
    void end()
    {
        if (!view_)
            return;
        view_->~cTextStdio();
        view_ = nullptr;
        storage_.fill(kGone);
    }

    alignas(cTextStdio) std::array<unsigned char, sizeof(cTextStdio)> storage_{};
    cTextStdio* view_;
    int mode_ = 2;
};

TEST_F(StdioBoardTest, AWindowClosedByARefusedKeyReportIsNotWrittenAfterwards)
{
    auto host = std::make_unique<EndingHost>(window_);
    ASSERT_TRUE(host->view()->Create());
    EditorHost* const previous = setEditorHost(host.get());
    ASSERT_EQ(board.command("target fault 1 23 1 nak"), "ok");
    boxes.clear();
    host->view()->SendMessage(WM_CHAR, 'q', 0);
    setEditorHost(previous);
    EXPECT_EQ(host->debugMode(), 0);
    EXPECT_FALSE(tcIsConnected());
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(host->view(), nullptr);
    EXPECT_TRUE(host->untouchedSinceEnd()) << "the key handler wrote into its window after debugging ended";
}

TEST_F(StdioBoardTest, TheLogHoldsTheOutputAndStartsAnewWithEachRunUnlessAppending)
{
    TempFolder folder;
    const std::string log = folder.file("VR.OUT");
    std::snprintf(gStdioLogName, sizeof gStdioLogName, "%s", log.c_str());
    gStdioLog = 1;
    gStdioAutoOpen = 0;
    const std::string bytes("\x1b[1mA\r\n\0B", 9);
    auto output = [&bytes] {
        resetStdioSession();
        putStdioText(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint16_t>(bytes.size()));
        putStdioText(reinterpret_cast<const uint8_t*>("C"), 1);
    };
    output();
    output();
    EXPECT_EQ(fileBytes(log), bytes + "C");
    gStdioAppend = 1;
    output();
    gStdioAppend = 0;
    EXPECT_EQ(fileBytes(log), bytes + "C" + bytes + "C");

    std::snprintf(gStdioLogName, sizeof gStdioLogName, "%s", folder.file("missing\\VR.OUT").c_str());
    output();
    EXPECT_EQ(gStdioLog, 0) << "a log that cannot be opened turns logging off";
    EXPECT_EQ(stdio(), nullptr) << "without auto-open no window opens";
}

// The log named without a folder ("VR.OUT", the factory name) is written
// beside the project, not in the folder the IDE happens to stand in.
TEST_F(StdioBoardTest, ALogNamedWithoutAFolderLiesBesideTheProject)
{
    TempFolder projectFolder;
    TempFolder elsewhere;
    const std::string savedProject = gProjectName;
    char savedDirectory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
    gProjectName = projectFolder.file("road.vrp");
    SetCurrentDirectoryA(elsewhere.path().c_str());
    std::snprintf(gStdioLogName, sizeof gStdioLogName, "%s", "VR.OUT");
    gStdioLog = 1;
    gStdioAutoOpen = 0;
    resetStdioSession();
    putStdioText(reinterpret_cast<const uint8_t*>("out"), 3);
    SetCurrentDirectoryA(savedDirectory);
    gProjectName = savedProject;
    EXPECT_EQ(fileBytes(projectFolder.file("VR.OUT")), "out");
    EXPECT_EQ(GetFileAttributesA(elsewhere.file("VR.OUT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(gStdioLog, 1);
}

} // namespace
