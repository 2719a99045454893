// Compile errors on the user's road: BROKEN.C's two undeclared names fill
// the message window with their file and line; a click on the second marks
// its line in the editor in the message colours and a double-click takes
// the caret there; the names mended in the editor, F5 compiles cleanly,
// closes the message window and stops the program.
#include "tests/e2e/scenario_fixture.h"

#include "compcore/diag/cc_er.h"
#include "gui/common/message_window.h"
#include "gui/common/text_position.h"
#include "gui/common/window_settings.h"
#include "tests/e2e/programs.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kCompileAndRun = 1250;

class CompileErrorsRoad : public ScenarioTest {
protected:
    cTextMessage* messages() { return window->openMessageWindow(0); }
    bool messagesShown()
    {
        cFrame* frame = window->debugFrame(kMessageWindow);
        return frame && frame->GetHandle() && ::IsWindowVisible(frame->GetHandle());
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
