// Typed input on the user's road: a program asks for lines with gets, gets_s
// and a getchar loop; the user types into the stdio window, which became the
// active window when the program printed, without clicking in it. What he
// types is seen as he types it (the kit's input functions echo it, "Half
// Duplex" staying off), a backspace takes back the character before it, and
// the program gets the line as corrected.
#include "tests/e2e/scenario_fixture.h"

#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/vrxstdio.h"
#include "tests/support/window_capture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = 61;

// Three prompts, each answered by the user; the program prints what it got
// between brackets, so that the echo and the result can be told apart.
constexpr char kAskingProgram[] = "char line[16];\r\n"
                                  "main()\r\n"
                                  "{\r\n"
                                  "    int c;\r\n"
                                  "    printf(\"name? \");                          /* first */\r\n"
                                  "    gets(line);\r\n"
                                  "    printf(\"hello, [%s]\\n\", line);\r\n"
                                  "    printf(\"code? \");\r\n"
                                  "    gets_s(line, 4);\r\n"
                                  "    printf(\"code [%s]\\n\", line);\r\n"
                                  "    printf(\"keys? \");\r\n"
                                  "    while ((c = getchar()) != '\\r' && c != '\\n')\r\n"
                                  "        putchar(c);\r\n"
                                  "    putchar('\\n');\r\n"
                                  "    printf(\"done\\n\");\r\n"
                                  "    return 0;\r\n"
                                  "}\r\n";

class TypedInputRoad : public ScenarioTest {
protected:
    void TearDown() override
    {
        resetStdioSession();
        ScenarioTest::TearDown();
    }
    std::vector<std::string> stdioLines()
    {
        cTextStdio* stdio = window->openStdioWindow(0);
        std::vector<std::string> lines = stdio ? linesOf(*stdio) : std::vector<std::string>{"(no stdio window)"};
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }
    std::string joinedStdio()
    {
        std::string all;
        for (const std::string& line : stdioLines())
            all += "|" + line;
        return all;
    }
    bool lastLineIs(const std::string& text)
    {
        const std::vector<std::string> lines = stdioLines();
        return !lines.empty() && lines.back() == text;
    }
    bool shows(const std::string& line)
    {
        for (const std::string& shown : stdioLines())
            if (shown == line)
                return true;
        return false;
    }
    // Where the focus is, for a failure's message.
    std::string focusName()
    {
        const HWND focus = ::GetFocus();
        cTextStdio* stdio = window->openStdioWindow(0);
        if (stdio && focus == stdio->GetHandle())
            return "on the stdio window";
        if (editor && focus == editor->GetHandle())
            return "on the editor";
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* frame = window->debugFrame(static_cast<DebugWindow>(which)); frame && frame->GetHandle() == focus)
                return "on the frame of debug window " + std::to_string(which);
        if (editorFrame && focus == editorFrame->GetHandle())
            return "on the editor's frame";
        char name[64] = "";
        ::GetClassNameA(focus, name, sizeof name);
        return std::string("on a window of class ") + name;
    }
    // With VIREON_SESSION_PICTURES=FOLDER set, a picture of the main frame
    // as FOLDER\NAME_CPU.bmp (for a look at the windows by hand).
    void picture(const std::string& name)
    {
        const char* folder = std::getenv("VIREON_SESSION_PICTURES");
        if (folder && *folder && window->GetParentObject())
            WindowCapture(window->GetParentObject()->GetHandle(), true)
                .save(std::string(folder) + "\\" + name + (cpu() == 1 ? "_z180" : "_pallex") + ".bmp");
    }
    // Keys as the keyboard sends them: to the window that has the focus.
    void typeAtFocus(const std::string& keys)
    {
        for (char key : keys) {
            const HWND focus = ::GetFocus();
            ASSERT_NE(focus, nullptr) << "no window has the focus";
            ::SendMessageA(focus, WM_CHAR, static_cast<uint8_t>(key), 0);
            pump();
        }
    }

    void walk()
    {
        ASSERT_EQ(gStdioOptions.halfDuplex, 0) << "the factory setting";
        ASSERT_NE(openSource("ASK.C", kAskingProgram), nullptr);
        ASSERT_TRUE(compileAndRun());
        menu(kRun);
        ASSERT_TRUE(await("the program asks for a name", [this] { return lastLineIs("name?"); })) << joinedStdio();
        cFrame* stdioFrame = window->debugFrame(kStdioWindow);
        ASSERT_NE(stdioFrame, nullptr);
        EXPECT_EQ(window->GetActiveMDIChild(), stdioFrame) << "the stdio window is the active window";

        // A mistyped letter taken back: the line shows as corrected.
        typeAtFocus("Adx\ba");
        ASSERT_TRUE(await("the typed name is seen", [this] { return lastLineIs("name? Ada"); }))
            << joinedStdio() << "; the focus " << focusName() << "; the board received "
            << board.command("target stdin");
        picture("typed_input_name");
        typeAtFocus("\r");
        ASSERT_TRUE(await("the program answers", [this] { return lastLineIs("code?"); })) << joinedStdio();

        // gets_s keeps three characters and drops the rest unseen; a
        // backspace at the line's start takes nothing back.
        typeAtFocus("\b12345\b");
        ASSERT_TRUE(await("the bounded line is seen", [this] { return lastLineIs("code? 12"); })) << joinedStdio();
        typeAtFocus("9\r");
        ASSERT_TRUE(await("the program answers", [this] { return lastLineIs("keys?"); })) << joinedStdio();

        // The kit README's getchar loop.
        typeAtFocus("ok\r");
        ASSERT_TRUE(await("the program ends", [this] { return shows("done"); })) << joinedStdio();
        picture("typed_input_stdio");
        std::vector<std::string> lines = stdioLines();
        while (!lines.empty() && lines.back() != "done")
            lines.pop_back();
        EXPECT_EQ(lines, (std::vector<std::string>{"name? Ada", "hello, [Ada]", "code? 129", "code [129]", "keys? ok",
                                                   "done"}));
        EXPECT_TRUE(boxes.boxes().empty()) << shown();
    }
};

TEST_F(TypedInputRoad, WhatTheUserTypesIsSeenAndBackspaceTakesItBack)
{
    walk();
}

using Z180TypedInputRoad = OnZ180<TypedInputRoad>;
TEST_F(Z180TypedInputRoad, WhatTheUserTypesIsSeenAndBackspaceTakesItBack)
{
    walk();
}

} // namespace
