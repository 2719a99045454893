// Every window of the debugged file as a dimension on the user's road: one,
// two and three windows of the file (File > Open of an open file makes
// another window on its text), the later ones made before or after
// debugging starts. While debugging each is read-only and says why when a
// key is refused; each shows the breakpoints and the stop; leaving
// debugging clears every one and makes each writable again; and closing one
// of them at a stop leaves the others as they were, or, when it is the one
// the compile took, ends debugging and leaves the others clean.
#include "tests/e2e/scenario_fixture.h"

#include "gui/app/shell/status_bar.h"
#include "gui/debugwin/debug_options.h"
#include "gui/textwin/range_tree.h"
#include "platform/owl/application.h"
#include "platform/services/resource_strings.h"
#include "tests/e2e/programs.h"
#include "tests/support/window_capture.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = 61;
constexpr uint32_t kLeaveDebugging = 30;
constexpr uint32_t kStatementStepOver = 77;
constexpr uint32_t kToggleBreakpoint = 67;
constexpr uint32_t kReadOnlyHintText = 5176;

const char kCountProgram[] = R"(int total;

int main()
{
    total = 0;                                  /* first */
    total = total + 1;                          /* second */
    total = total + 2;                          /* third */
    return total;
}
)";

struct Windows {
    const char* id;
    int count;
    bool madeBefore;   // the later windows made before the compile, else at the first stop
};

const Windows kWindows[] = {
    {"One", 1, true},
    {"TwoMadeBefore", 2, true},
    {"TwoMadeWhileDebugging", 2, false},
    {"ThreeMadeBefore", 3, true},
    {"ThreeMadeWhileDebugging", 3, false},
};

bool anyColour(const cTextDisplay& view)
{
    const cRangeTree* tree = view.colorRanges();
    uint32_t position = 0;
    while (tree) {
        uint32_t start = 0;
        uint32_t end = 0;
        const cRangeNode* leaf = tree->findLeaf(position, &start, &end);
        if (leaf && leaf->data)
            return true;
        if (end == cRangeTree::kUnbounded || end <= position)
            break;
        position = end;
    }
    return false;
}

std::string messagePane()
{
    return gStatusBar ? gStatusBar->pane(cStatBar::Message).text() : "";
}

class FileWindows : public ScenarioTest {
protected:
    // The application deletes a closed window's object, as in the program:
    // only then does the main window hear that the window is gone.
    void SetUp() override
    {
        application_ = std::make_unique<TApplication>("");
        ScenarioTest::SetUp();
    }
    void TearDown() override
    {
        application_.reset();
        ScenarioTest::TearDown();
    }
    // Another window on the file, as File > Open of the open file makes it.
    cEditFrame* openAnother()
    {
        window->openFile(program.file("WIN.C").c_str(), 0);
        pump();
        frames.push_back(gEditFrames.head);
        return gEditFrames.head;
    }
    std::vector<cTextEdit*> views() const
    {
        std::vector<cTextEdit*> all;
        for (cEditFrame* frame : frames)
            all.push_back(frame->editor());
        return all;
    }
    std::string lineOf(cTextEdit& view, int line)
    {
        std::string text = view.lockLine(line);
        view.unlockLine(line);
        return text;
    }
    // A key typed into the window: whether the text took it. A refused key
    // leaves the hint on the status bar.
    bool takesAKey(cTextEdit& view)
    {
        const uint32_t at = statementPosition(source, "/* second */");
        view.setCursor(at);
        const std::string before = lineOf(view, static_cast<int>(at >> 16));
        if (gStatusBar)
            gStatusBar->setMessage("");
        view.SendMessage(WM_CHAR, 'x', 0);
        pump();
        return lineOf(view, static_cast<int>(at >> 16)) != before;
    }
    static bool stopShown(const cTextEdit& view, uint32_t at)
    {
        return colouredFrom(view, at, gExecutionBg.colour, gExecutionFg.colour);
    }
    static bool breakpointShown(const cTextEdit& view, uint32_t at)
    {
        return colouredFrom(view, at, gBreakpointBg.colour, gBreakpointFg.colour);
    }
    // With VIREON_SESSION_PICTURES=FOLDER set, a picture of the main frame
    // as FOLDER\NAME.bmp (for a look at the windows by hand).
    void picture(const std::string& name)
    {
        const char* folder = std::getenv("VIREON_SESSION_PICTURES");
        if (folder && *folder && window->GetParentObject())
            WindowCapture(window->GetParentObject()->GetHandle(), true)
                .save(std::string(folder) + "\\" + name + ".bmp");
    }
    // The first window, the later ones as the case says, the compile, and
    // the program at its first statement.
    void startWith(int count, bool madeBefore)
    {
        ASSERT_NE(openSource("WIN.C", kCountProgram), nullptr);
        frames = {editorFrame};
        if (madeBefore)
            while (static_cast<int>(frames.size()) < count)
                openAnother();
        ASSERT_TRUE(compileAndRun());
        while (static_cast<int>(frames.size()) < count)
            openAnother();
    }

    std::vector<cEditFrame*> frames;

private:
    std::unique_ptr<TApplication> application_;
};

class EveryWindowOfTheFile : public FileWindows, public testing::WithParamInterface<Windows> {};

TEST_P(EveryWindowOfTheFile, IsReadOnlyShowsTheMarksAndIsClearedAfterDebugging)
{
    const Windows& c = GetParam();
    startWith(c.count, c.madeBefore);
    const std::string hint = loadResourceString(kReadOnlyHintText);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i + 1));
        EXPECT_FALSE(takesAKey(*frames[i]->editor())) << "a key went into the text under debug";
        EXPECT_EQ(messagePane(), hint);
        if (i == 1)
            picture(std::string("read_only_second_window_") + c.id);
    }

    // F2 in the last window marks the statement in each.
    const uint32_t second = statementPosition(source, "/* second */");
    const uint32_t third = statementPosition(source, "/* third */");
    cTextEdit* last = frames.back()->editor();
    last->setCursor(second);
    last->SendMessage(WM_COMMAND, kToggleBreakpoint);
    pump();
    for (cTextEdit* view : views())
        EXPECT_TRUE(breakpointShown(*view, second)) << view->fileName();

    menu(kRun);
    ASSERT_TRUE(await("Run stops at the breakpoint", [this] { return standsAt("/* second */"); }));
    for (cTextEdit* view : views())
        EXPECT_TRUE(stopShown(*view, second));
    menu(kStatementStepOver);
    ASSERT_TRUE(await("the step stops at the next statement", [this] { return standsAt("/* third */"); }));
    for (cTextEdit* view : views()) {
        EXPECT_TRUE(stopShown(*view, third));
        EXPECT_TRUE(breakpointShown(*view, second)) << "the breakpoint shows again where the stop was";
    }

    menu(kLeaveDebugging);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i + 1));
        EXPECT_FALSE(anyColour(*frames[i]->editor())) << "a mark is left after debugging";
        EXPECT_TRUE(takesAKey(*frames[i]->editor())) << "the window stays read-only after debugging";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowOfTheFile, testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<Windows>& info) { return std::string(info.param.id); });

// Three windows, stopped at a breakpoint: closing one that the compile did
// not take leaves the others marked and read-only; closing the one it took
// (the debug editor) ends debugging, and the one left is clean and
// writable.
TEST_F(FileWindows, ClosingOneWindowAtAStopLeavesTheOthersRight)
{
    startWith(3, true);
    const uint32_t second = statementPosition(source, "/* second */");
    cTextEdit* first = frames.front()->editor();
    first->setCursor(second);
    first->SendMessage(WM_COMMAND, kToggleBreakpoint);
    pump();
    menu(kRun);
    ASSERT_TRUE(await("Run stops at the breakpoint", [this] { return standsAt("/* second */"); }));

    cEditFrame* debugged = gDebugEditor;
    ASSERT_NE(debugged, nullptr);
    std::vector<cEditFrame*> others;
    for (cEditFrame* frame : frames)
        if (frame != debugged)
            others.push_back(frame);
    ASSERT_EQ(others.size(), 2u);

    others[0]->SendMessage(WM_CLOSE);
    pump();
    editorFrame = debugged;
    editor = debugged->editor();
    EXPECT_EQ(window->debugMode(), 1) << "closing another window ended debugging";
    for (cEditFrame* frame : {debugged, others[1]}) {
        EXPECT_TRUE(stopShown(*frame->editor(), second));
        EXPECT_FALSE(takesAKey(*frame->editor()));
    }

    editorFrame = others[1];
    editor = others[1]->editor();
    debugged->SendMessage(WM_CLOSE);
    pump();
    EXPECT_EQ(window->debugMode(), 0);
    EXPECT_FALSE(anyColour(*others[1]->editor())) << "a mark is left after debugging";
    EXPECT_TRUE(takesAKey(*others[1]->editor())) << "the window left stays read-only";
}

} // namespace
