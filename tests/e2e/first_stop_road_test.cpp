// The first stop of a run on the user's road: after every compile to the
// board (F5, from edit mode and again while debugging) and after Reset
// Program, the watch window shows each watch's type and value, globals
// too, and the stack window lists the stack, without a step first; the
// stopped line is in view with no debug window over it.
#include "tests/e2e/blink_session.h"

#include "gui/debugwin/stack_window.h"
#include "gui/debugwin/watch_window.h"
#include "platform/owl/dialog.h"

#include <regex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCompile = 1250;
constexpr uint32_t kResetProgram = 60;
constexpr uint32_t kLeaveDebugging = 30;
constexpr uint32_t kWatchWindow = 104;
constexpr uint32_t kStackWindow = 108;
constexpr int kAddWatchButton = 103;

class FirstStopRoad : public BlinkSession {
protected:
    // The watch window's last line of the expression.
    std::string watchLine(const std::string& expression)
    {
        cTextWatch* watch = window->openWatchWindow(0);
        if (!watch)
            return "(no watch window)";
        const std::vector<std::string> lines = linesOf(*watch);
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->rfind(expression + " ", 0) == 0)
                return *it;
        return "(no line of " + expression + ")";
    }
    // An int watch with a value: "int" and "N (0xHHHH)".
    bool showsAnInt(const std::string& expression)
    {
        static const std::regex value(R"( int +-?[0-9]+ \(0x[0-9A-F]{4}\)$)");
        return std::regex_search(watchLine(expression), value);
    }
    // The stack window lists at least one word below its header.
    bool stackListed()
    {
        cTextStack* stack = window->openStackWindow(0);
        if (!stack)
            return false;
        static const std::regex word(R"(^[0-9A-F]{4,5}: [0-9A-F]{4}$)");
        for (const std::string& line : linesOf(*stack))
            if (std::regex_match(line, word))
                return true;
        return false;
    }
    // No visible debug window above the editor lies over the stopped line,
    // and the line is within the editor's view.
    bool stoppedLineSeen()
    {
        const int line = static_cast<int>(window->executionPos >> 16) + 1;
        if (line < editor->top() || line >= editor->bottom() - 1)
            return false;
        RECT client{};
        GetClientRect(editor->GetHandle(), &client);
        const int y = static_cast<int>(editor->cellHeight()) * (line - editor->top());
        RECT lineRect{client.left, y, client.right, y + static_cast<int>(editor->cellHeight())};
        MapWindowPoints(editor->GetHandle(), nullptr, reinterpret_cast<POINT*>(&lineRect), 2);
        for (HWND above = GetWindow(editorFrame->GetHandle(), GW_HWNDPREV); above;
             above = GetWindow(above, GW_HWNDPREV)) {
            RECT placed{};
            RECT overlap{};
            GetWindowRect(above, &placed);
            if (IsWindowVisible(above) && IntersectRect(&overlap, &placed, &lineRect))
                return false;
        }
        return true;
    }
    testing::AssertionResult valuesShown(const std::string& after)
    {
        return await("the watches and the stack show values at the first stop " + after,
                     [this] { return showsAnInt("count") && showsAnInt("lit") && stackListed(); }, 10000)
               << "; count \"" << watchLine("count") << "\", lit \"" << watchLine("lit") << "\", stack listed "
               << stackListed();
    }
};

TEST_F(FirstStopRoad, WatchesAndTheStackShowValuesAtTheFirstStopOfEveryRun)
{
    ASSERT_TRUE(startBlink());
    menu(kStackWindow);
    menu(kWatchWindow);
    cTextWatch* watch = window->openWatchWindow(0);
    ASSERT_NE(watch, nullptr);
    for (const char* expression : {"count", "lit"}) {
        DialogScript script([](TDialog& dialog) {
            dialog.SendMessage(WM_COMMAND, kAddWatchButton, 0);
            dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        watch->watchDialog(expression);
        pump();
    }

    menu(kLeaveDebugging);
    ASSERT_EQ(window->debugMode(), 0) << shown();
    ASSERT_TRUE(compileAndRun());
    EXPECT_TRUE(valuesShown("after F5 from edit mode"));
    EXPECT_TRUE(stoppedLineSeen()) << "the stopped line lies under a debug window";

    ASSERT_TRUE(compileAndRun());
    EXPECT_TRUE(valuesShown("after F5 while debugging"));
    EXPECT_TRUE(stoppedLineSeen()) << "the stopped line lies under a debug window";

    menu(kResetProgram);
    ASSERT_TRUE(await("Reset stands at the first statement", [this] { return standsAt("/* first */"); }));
    EXPECT_TRUE(valuesShown("after Reset Program"));
    EXPECT_TRUE(boxes.boxes().empty()) << shown();
}

} // namespace
