// The message window over an afternoon of edit, compile and run: failed
// compiles and clean ones, of one file and of others, with the program run,
// ended and left in between. Every compile's result is the only one shown:
// one message window at most, the main window's, listing this compile's
// messages, and none left over a clean compile's running program.
#include "tests/e2e/scenario_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/input/compile_switches.h"
#include "compcore/project/option_records.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/targetprep/compile_commands.h"
#include "gui/textwin/message_window.h"
#include "platform/services/busy_lines.h"
#include "platform/services/shell_settings.h"
#include "platform/owl/application.h"
#include "platform/services/resource_strings.h"
#include "tests/e2e/programs.h"
#include "tests/support/window_capture.h"

#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCompileAndRun = 1250;
constexpr uint32_t kCompileToFile = 51;
constexpr uint32_t kReconnectAndLoadBios = 55;
constexpr uint32_t kRun = 61;
constexpr uint32_t kLeaveDebugging = 30;
constexpr uint32_t kMessageCaption = 48;

constexpr char kCleanProgram[] = "int main()\r\n"
                                 "{\r\n"
                                 "    int k;\r\n"
                                 "    k = 1;                                      /* first */\r\n"
                                 "    return k;\r\n"
                                 "}\r\n";

class MessageWindowRoad : public ScenarioTest {
protected:
    // As in the program, a closed window's object goes after the message
    // that closed it, when the application's loop comes round; before the
    // main window does.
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
    // A message window among the MDI children: shown or not, its rows.
    struct Seen {
        bool visible;
        bool known;   // the one the main window holds
        std::string rows;
    };
    std::vector<Seen> messageWindows()
    {
        std::vector<Seen> seen;
        const std::string caption = loadResourceString(kMessageCaption);
        cFrame* known = window->debugFrame(kMessageWindow);
        for (HWND child = ::GetWindow(window->GetHandle(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            char text[100] = {};
            ::GetWindowTextA(child, text, sizeof text);
            if (caption != text)
                continue;
            Seen one{::IsWindowVisible(child) != 0, known && known->GetHandle() == child, ""};
            if (auto* frame = dynamic_cast<cFrame*>(TWindow::FromHandle(child)); frame && frame->textClient())
                for (const std::string& row : linesOf(*frame->textClient()))
                    if (!row.empty())
                        one.rows += "|" + row;
            seen.push_back(one);
        }
        return seen;
    }
    std::string described()
    {
        std::string all;
        for (const Seen& one : messageWindows())
            all += std::string(" [") + (one.visible ? "shown" : "hidden") + (one.known ? ", the main window's" : "") +
                   ": " + one.rows + "]";
        return all.empty() ? " none" : all;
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
    // A failed compile: one message window, the main window's, shown,
    // listing this file's two errors and nothing else.
    void failsShowingOnly(const std::string& file)
    {
        SCOPED_TRACE(file);
        menu(kCompileAndRun);
        const std::vector<Seen> seen = messageWindows();
        ASSERT_EQ(seen.size(), 1u) << "message windows:" << described();
        EXPECT_TRUE(seen[0].visible && seen[0].known) << described();
        EXPECT_NE(seen[0].rows.find(file), std::string::npos) << described();
        EXPECT_NE(seen[0].rows.find("missing2"), std::string::npos) << described();
        for (const char* other : {"BROKEN.C", "AGAIN.C", "LATER.C"})
            if (file != other) {
                EXPECT_EQ(seen[0].rows.find(other), std::string::npos) << described();
            }
    }
    // A clean compile: the program stands at its start and no message of an
    // earlier compile is shown anywhere.
    void compilesCleanly(const std::string& file)
    {
        SCOPED_TRACE(file);
        ASSERT_NE(openSource(file, kCleanProgram), nullptr);
        ASSERT_TRUE(compileAndRun());
        for (const Seen& one : messageWindows())
            EXPECT_FALSE(one.visible) << "message windows:" << described();
        EXPECT_LE(messageWindows().size(), 1u) << described();
    }

    void walk()
    {
        ASSERT_NE(openSource("BROKEN.C", kBrokenProgram), nullptr);
        failsShowingOnly("BROKEN.C");
        // The BIOS compiled again first: its clean compile closes the
        // window, the program's opens one.
        setBiosStale(1);
        failsShowingOnly("BROKEN.C");
        failsShowingOnly("BROKEN.C");
        compilesCleanly("CLEAN.C");
        // Run to the end, then another file fails while the program stands.
        menu(kRun);
        ASSERT_TRUE(await("the program ends", [this] {
            return board.command("target state").rfind("ok exited", 0) == 0 && window->debugMode() == 1;
        })) << shown();
        ASSERT_NE(openSource("AGAIN.C", kBrokenProgram), nullptr);
        failsShowingOnly("AGAIN.C");
        failsShowingOnly("AGAIN.C");
        picture("message_window_failed");
        compilesCleanly("CLEAN2.C");
        menu(kLeaveDebugging);
        ASSERT_NE(openSource("LATER.C", kBrokenProgram), nullptr);
        failsShowingOnly("LATER.C");
        // The user closes the message window himself; the next failure
        // opens one again, and a clean compile leaves none.
        if (cFrame* frame = window->debugFrame(kMessageWindow))
            frame->SendMessage(WM_CLOSE);
        pump();
        ASSERT_NE(openSource("BROKEN.C", kBrokenProgram), nullptr);
        failsShowingOnly("BROKEN.C");
        compilesCleanly("CLEAN3.C");
        picture("message_window_clean");
        EXPECT_TRUE(boxes.boxes().empty()) << shown();
    }

    // After a failed compile, every compile command once with each outcome:
    // the message window lists that compile's messages only, or, when it
    // has none (a clean compile, a cancelled one), no row of any compile is
    // left in a message window, shown or hidden.
    struct Command {
        const char* name;
        std::function<void()> run;
        bool compilesProgram;   // else the BIOS only
    };
    std::vector<Command> programCompiles()
    {
        return {
            {"compile", [this] { menu(kCompileAndRun); }, true},
            {"run", [this] { menu(kRun); }, true},
            {"compile to file", [this] { menu(kCompileToFile); }, true},
            {"targetless compile",
             [this] {
                 const TargetlessBoard saved = gTargetlessBoard;
                 gTargetlessBoard = referenceTargetlessBoard();
                 CommandHandler(targetlessCompile).run();
                 gTargetlessBoard = saved;
                 pump();
             },
             true},
        };
    }
    // The one command that compiles the BIOS alone (a serial link's; the
    // board here is on TCP, where the BIOS compile and load run alike).
    std::vector<Command> biosCompiles()
    {
        return {{"reconnect and load BIOS", [this] { menu(kReconnectAndLoadBios); }, false}};
    }

    void eachCommandAfterAFailure(const std::vector<Command>& commands)
    {
        struct Outcome {
            const char* name;
            const char* file;
            bool fails;   // its source is broken
            bool cancelled;
        };
        const Outcome outcomes[] = {
            {"fails", "OTHER.C", true, false},
            {"cancelled", "CANCEL.C", false, true},
            {"clean", "CLEAN.C", false, false},
        };
        for (const Command& command : commands)
            for (const Outcome& outcome : outcomes) {
                SCOPED_TRACE(std::string(command.name) + ", " + outcome.name);
                ASSERT_NE(openSource("BROKEN.C", kBrokenProgram), nullptr);
                failsShowingOnly("BROKEN.C");
                ASSERT_NE(openSource(outcome.file, outcome.fails ? kBrokenProgram : kCleanProgram), nullptr);
                boxes.clear();
                // The user cancels the command's first busy box.
                static int cancels;
                cancels = 0;
                BusyPollFunction previous = nullptr;
                if (outcome.cancelled)
                    previous = setBusyPollFunction([] {
                        if (cancels++ == 0)
                            throw xUserCancel("test", 1);
                    });
                command.run();
                if (outcome.cancelled) {
                    setBusyPollFunction(previous);
                    EXPECT_GT(cancels, 0) << "no busy box to cancel";
                }
                const std::vector<Seen> seen = messageWindows();
                EXPECT_LE(seen.size(), 1u) << "message windows:" << described();
                if (outcome.fails && command.compilesProgram) {
                    ASSERT_EQ(seen.size(), 1u) << described();
                    EXPECT_TRUE(seen[0].visible && seen[0].known) << described();
                    EXPECT_NE(seen[0].rows.find(outcome.file), std::string::npos) << described();
                    EXPECT_EQ(seen[0].rows.find("BROKEN.C"), std::string::npos) << described();
                    if (std::string(command.name) == "compile to file")
                        picture("message_window_file_compile_failed");
                } else {
                    for (const Seen& one : seen)
                        EXPECT_TRUE(!one.visible && one.rows.empty()) << described();
                }
                if (window->debugMode() != 0)
                    menu(kLeaveDebugging);
            }
        boxes.clear();
    }

private:
    std::unique_ptr<TApplication> application_;
};

TEST_F(MessageWindowRoad, EachCompileShowsOnlyItsOwnResultInOneMessageWindow)
{
    walk();
}

TEST_F(MessageWindowRoad, EveryCompileCommandStartsFromAnEmptyMessageWindow)
{
    eachCommandAfterAFailure(programCompiles());
}

TEST_F(MessageWindowRoad, ReconnectAndLoadBiosStartsFromAnEmptyMessageWindow)
{
    eachCommandAfterAFailure(biosCompiles());
}

using Z180MessageWindowRoad = OnZ180<MessageWindowRoad>;
TEST_F(Z180MessageWindowRoad, EachCompileShowsOnlyItsOwnResultInOneMessageWindow)
{
    walk();
}

TEST_F(Z180MessageWindowRoad, EveryCompileCommandStartsFromAnEmptyMessageWindow)
{
    eachCommandAfterAFailure(programCompiles());
}

TEST_F(Z180MessageWindowRoad, ReconnectAndLoadBiosStartsFromAnEmptyMessageWindow)
{
    eachCommandAfterAFailure(biosCompiles());
}

} // namespace
