// Test support for the user's road through the IDE.
#include "tests/e2e/scenario_fixture.h"

#include "compcore/base/qn_string.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/breakpoints.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/shell/status_bar.h"
#include "gui/debugwin/debug_options.h"
#include "gui/textwin/range_tree.h"
#include "gui/textwin/text_position.h"
#include "platform/services/shell_settings.h"
#include "tests/e2e/programs.h"

#include <sstream>

namespace {

// Drives the IDE's windows as a user would and reads back what they show. SetUp prepares the board
// and the settings; openSource then records the source text and its editor, which the marker
// lookups and editor commands rely on. Commands go out as window messages, and await keeps the
// message loop turning until a condition holds. A step that fails reports the state that shown()
// gathers.
constexpr uint32_t kCompileAndRunCommand = 1250;
constexpr uint32_t kToggleBreakpointCommand = 67;

// Strips spaces at the end only; null and all-blank text both give an empty string.
std::string trimmed(const char* text)
{
    std::string line = text ? text : "";
    const size_t end = line.find_last_not_of(' ');
    return end == std::string::npos ? "" : line.substr(0, end + 1);
}

} // namespace

void ScenarioTest::SetUp()
{
    TargetPrepTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before going on.
    ASSERT_FALSE(HasFatalFailure());
    startCompileRun();
    gStdioAutoOpen = 1;
    // Kept before the Z180 branch overwrites it, so that TearDown can put it back.
    savedBios_ = gDefaultBios;
    if (cpu() == 1) {
        program.copyIn(testProgramDir() + "..\\fixtures\\target\\bios\\Z180Bios.c", "bios\\Z180Bios.c");
        lstrcpynA(gDefaultBios, "Z180Bios.c", sizeof gDefaultBios);
    }
    // The board challenges without a pass phrase (mode 0): the IDE answers
    // it without asking the user.
    board.setLogin(0, "");
    ASSERT_EQ(board.command(cpu() == 1 ? "target cpu z180" : "target cpu kx5"), "ok");
    // The poll's first tick lies beyond every scenario: the stops come as
    // the debug commands' answers.
    options = tcpOptions();
    options.ethernetPollInterval = 30000;
    setTargetOptions(options);
    if (gStatusBar)
        gStatusBar->setEnabled(true);
}

void ScenarioTest::TearDown()
{
    endCompileRun();
    gTargetBreakpoints = TargetBreakpointList();
    lstrcpynA(gDefaultBios, savedBios_.c_str(), sizeof gDefaultBios);
    TargetPrepTest::TearDown();
}

// Keeps the pointer to the text, not a copy, so the text must outlive the scenario. The frame at
// the head of the list is taken as the one just opened; null comes back if there is none.
cEditFrame* ScenarioTest::openSource(const std::string& name, const char* text)
{
    program.addFile(name, text);
    window->openFile(program.file(name).c_str(), 0);
    pump();
    source = text;
    editorFrame = gEditFrames.head;
    editor = editorFrame ? editorFrame->editor() : nullptr;
    return editorFrame;
}

// Sent, not posted, so the handler has finished before pump() runs.
void ScenarioTest::menu(uint32_t id)
{
    window->SendMessage(WM_COMMAND, id);
    pump();
}

void ScenarioTest::editorMenu(uint32_t id)
{
    editor->SendMessage(WM_COMMAND, id);
    pump();
}

void ScenarioTest::type(HWND target, const std::string& keys)
{
    // The cast keeps a character above 0x7F from being sign-extended in the message parameter.
    for (char key : keys) {
        ::SendMessageA(target, WM_CHAR, static_cast<uint8_t>(key), 0);
        pump();
    }
}

// The command acts at the cursor, so the cursor goes to the statement's start first.
void ScenarioTest::toggleBreakpointAt(const std::string& marker)
{
    editor->setCursor(statementPosition(source, marker));
    editorMenu(kToggleBreakpointCommand);
}

// The condition is tested before the time limit, so a step already done passes without waiting.
testing::AssertionResult ScenarioTest::await(const std::string& step, const std::function<bool()>& done,
                                             DWORD limitMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (GetTickCount() - start > limitMs)
            return testing::AssertionFailure() << "step \"" << step << "\" did not come about; the IDE shows "
                                               << shown();
        MSG message;
        // The IDE's windows live on this thread, so their messages are handled only if the wait
        // dispatches them.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ScenarioTest::compileAndRun()
{
    boxes.clear();
    menu(kCompileAndRunCommand);
    // A box at this point fails the step at once, without waiting out the limit.
    if (!boxes.boxes().empty())
        return testing::AssertionFailure() << "compile and run put up a box; the IDE shows " << shown();
    return await("compile and run stops at main's first statement", [this] { return standsAt("/* first */"); });
}

// Line and column must both match, so a stop elsewhere on the same line does not count.
bool ScenarioTest::standsAt(const std::string& marker) const
{
    return window->debugMode() == 1 && window->executionShown &&
           window->executionPos == statementPosition(source, marker);
}

std::string ScenarioTest::shown() const
{
    std::ostringstream out;
    out << "debug mode " << window->debugMode() << ", mode pane \"" << modePane() << "\"";
    if (window->executionShown) {
        const uint32_t at = window->executionPos;
        out << ", execution point at line " << positionLine(at) + 1 << " column " << (at & 0xFFFF) + 1;
        if (editor && positionLine(at) < editor->lineCount()) {
            // trimmed() copies the text before the line is unlocked.
            out << " \"" << trimmed(editor->lockLine(positionLine(at))) << "\"";
            editor->unlockLine(positionLine(at));
        }
    } else {
        out << ", no execution point";
    }
    for (const auto& box : boxes.boxes())
        out << ", box \"" << box.caption << ": " << box.text << "\"";
    return out.str();
}

// The lookup takes line and column from 1, hence the added ones; the column must fit in 8 bits.
ADDR24 ScenarioTest::statementAddress(const std::string& marker) const
{
    const uint32_t at = statementPosition(source, marker);
    return lookupAddressBySource(QnString(editor->fileName()), static_cast<uint16_t>(positionLine(at) + 1),
                                 static_cast<uint8_t>((at & 0xFFFF) + 1));
}

// Blank lines stay in as empty strings, so an index in the result is the view's line number.
std::vector<std::string> ScenarioTest::linesOf(cTextDisplay& view)
{
    std::vector<std::string> lines;
    for (int line = 0; line < view.lineCount(); ++line) {
        lines.push_back(trimmed(view.lockLine(line)));
        view.unlockLine(line);
    }
    return lines;
}

std::string ScenarioTest::modePane()
{
    return gStatusBar ? gStatusBar->pane(cStatBar::Mode).text() : "";
}

// The range must begin exactly at the position; one that merely covers it does not match.
bool ScenarioTest::colouredFrom(const cTextDisplay& view, uint32_t position, COLORREF background, COLORREF text)
{
    const cRangeTree* tree = view.colorRanges();
    if (!tree)
        return false;
    uint32_t start = 0;
    uint32_t end = 0;
    const cRangeNode* leaf = tree->findLeaf(position, &start, &end);
    const auto* pair = leaf ? dynamic_cast<const cColorPair*>(leaf->data) : nullptr;
    return pair && start == position && pair->background == background && pair->text == text;
}

// Steps from range to range, each search starting where the last range ended, until one carries
// data.
bool ScenarioTest::anyColour(const cTextDisplay& view)
{
    const cRangeTree* tree = view.colorRanges();
    uint32_t position = 0;
    while (tree) {
        uint32_t start = 0;
        uint32_t end = 0;
        const cRangeNode* leaf = tree->findLeaf(position, &start, &end);
        if (leaf && leaf->data)
            return true;
        // Stops at the last range, and also when the end does not advance, which would otherwise
        // loop forever.
        if (end == cRangeTree::kUnbounded || end <= position)
            break;
        position = end;
    }
    return false;
}
