// Compile errors on the user's road: BROKEN.C's two undeclared names fill
// the message window with their file and line; a click on the second marks
// its line in the editor in the message colours and a double-click takes
// the caret there; the names mended in the editor, F5 compiles cleanly,
// closes the message window and stops the program. A later failing compile,
// with the program standing, lists only its own messages, in the one message
// window, and so does the same compile again.
#include "tests/e2e/scenario_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "gui/textwin/message_window.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/busy_lines.h"
#include "platform/services/shell_settings.h"
#include "tests/e2e/programs.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kCompileAndRun = 1250;
constexpr uint32_t kLeaveDebugging = 30;
constexpr int32_t kProgramCompileStage = 5;

class CompileErrorsRoad : public ScenarioTest {
protected:
    cTextMessage* messages() { return window->openMessageWindow(0); }
    bool messagesShown()
    {
        cFrame* frame = window->debugFrame(kMessageWindow);
        return frame && frame->GetHandle() && ::IsWindowVisible(frame->GetHandle());
    }
    // The message windows among the frame's MDI children, by the caption of
    // the one the main window knows.
    int messageWindowCount()
    {
        cFrame* known = window->debugFrame(kMessageWindow);
        if (!known || !known->GetHandle())
            return 0;
        char caption[64] = {};
        ::GetWindowTextA(known->GetHandle(), caption, sizeof caption);
        int count = 0;
        for (HWND child = ::GetWindow(::GetParent(known->GetHandle()), GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            char text[64] = {};
            ::GetWindowTextA(child, text, sizeof text);
            if (std::string(text) == caption && ::IsWindowVisible(child))
                ++count;
        }
        return count;
    }
    std::string rowsShown()
    {
        std::string all;
        if (cTextMessage* view = messages())
            for (const std::string& row : linesOf(*view))
                all += "|" + row;
        return all;
    }
    void click(cTextMessage& view, int row, UINT message)
    {
        const LPARAM at = MAKELPARAM(4, view.cellHeight() * row + view.cellHeight() / 2);
        view.SendMessage(message, MK_LBUTTON, at);
        view.SendMessage(WM_LBUTTONUP, 0, at);
        pump();
    }
    // The word on the marker's line replaced as a user types it: the caret
    // before it, Delete for each of its characters, the new text.
    void replaceOnLine(const std::string& marker, const std::string& word, const std::string& text)
    {
        const int line = lineOf(source, marker) - 1;
        const std::string current = linesOf(*editor)[static_cast<size_t>(line)];
        editor->setCursor(textPosition(line, static_cast<int>(current.find(word))));
        for (size_t i = 0; i < word.size(); ++i) {
            editor->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
            editor->SendMessage(WM_KEYUP, VK_DELETE, 0);
        }
        type(editor->GetHandle(), text);
    }

    void walk()
    {
        ASSERT_NE(openSource("BROKEN.C", kBrokenProgram), nullptr);
        menu(kCompileAndRun);
        EXPECT_TRUE(boxes.boxes().empty()) << shown();
        ASSERT_EQ(window->debugMode(), 0) << shown();
        ASSERT_TRUE(messagesShown()) << "the message window is shown";
        cTextMessage* view = messages();
        ASSERT_NE(view, nullptr);
        const std::vector<std::string> rows = linesOf(*view);
        std::vector<int> errorLines;
        for (sError* entry = gErrorState.head; entry; entry = entry->next)
            if (entry->kind == kErrorKind)
                errorLines.push_back(entry->line);
        const int one = lineOf(source, "/* error one */");
        const int two = lineOf(source, "/* error two */");
        ASSERT_EQ(errorLines, (std::vector<int>{one, two})) << "rows " << rowsShown();
        ASSERT_GE(rows.size(), 2u);
        // Each row names its line, the file and the undeclared name; the
        // clicks below lead to that line.
        const std::string firstRow = "line " + std::to_string(one) + ": BROKEN.C: ";
        const std::string secondRow = "line " + std::to_string(two) + ": BROKEN.C: ";
        EXPECT_EQ(rows[0].rfind(firstRow, 0), 0u) << rows[0];
        EXPECT_NE(rows[0].find("missing1"), std::string::npos) << rows[0];
        EXPECT_EQ(rows[1].rfind(secondRow, 0), 0u) << rows[1];
        EXPECT_NE(rows[1].find("missing2"), std::string::npos) << rows[1];

        // A click on the second marks its line in the editor; a double-click
        // takes the caret and the focus there.
        view->SetFocus();
        click(*view, 1, WM_LBUTTONDOWN);
        EXPECT_TRUE(colouredFrom(*editor, textPosition(two - 1, 0), gHighlightBg.colour, gHighlightFg.colour))
            << "the second message's line in the message colours";
        click(*view, 1, WM_LBUTTONDBLCLK);
        EXPECT_EQ(positionLine(editor->getCursor()), two - 1);
        const HWND focus = GetFocus();
        EXPECT_TRUE(focus == editorFrame->GetHandle() || IsChild(editorFrame->GetHandle(), focus))
            << "the editor has the focus";

        // Mended in the editor (not saved) and compiled again.
        replaceOnLine("/* error one */", "missing1", "1");
        replaceOnLine("/* error two */", "missing2", "3");
        EXPECT_TRUE(editor->isModified());
        ASSERT_TRUE(compileAndRun());
        EXPECT_FALSE(messagesShown()) << "the clean compile closes the message window: " << rowsShown();

        // After debugging, another program fails, then fails again: each
        // time its two errors alone, in one message window.
        menu(kLeaveDebugging);
        ASSERT_EQ(window->debugMode(), 0) << shown();
        ASSERT_NE(openSource("AGAIN.C", kBrokenProgram), nullptr);
        for (int compile = 1; compile <= 2; ++compile) {
            SCOPED_TRACE(compile);
            menu(kCompileAndRun);
            ASSERT_TRUE(messagesShown()) << shown();
            EXPECT_EQ(messageWindowCount(), 1);
            int errors = 0;
            for (sError* entry = gErrorState.head; entry; entry = entry->next)
                errors += entry->kind == kErrorKind;
            EXPECT_EQ(errors, 2) << rowsShown();
            const std::string rows = rowsShown();
            EXPECT_EQ(rows.find("BROKEN.C"), std::string::npos) << rows;
            EXPECT_NE(rows.find("AGAIN.C"), std::string::npos) << rows;
        }

        // A compile cancelled while the program compiles: no message window
        // is added, and none goes on showing the rows of the compile before.
        const BusyPollFunction previous = setBusyPollFunction([] {
            if (gTargetStage == kProgramCompileStage && !gCompileWithBios)
                throw xUserCancel("test", 1);
        });
        menu(kCompileAndRun);
        setBusyPollFunction(previous);
        EXPECT_LE(messageWindowCount(), 1);
        EXPECT_EQ(rowsShown().find("AGAIN.C"), std::string::npos) << rowsShown();
    }
};

TEST_F(CompileErrorsRoad, BothErrorsListedTheSecondOpensItsLineAndTheMendCompiles)
{
    walk();
}

using Z180CompileErrorsRoad = OnZ180<CompileErrorsRoad>;
TEST_F(Z180CompileErrorsRoad, BothErrorsListedTheSecondOpensItsLineAndTheMendCompiles)
{
    walk();
}

} // namespace
