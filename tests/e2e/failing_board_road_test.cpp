// A board that fails on the user's road: one that drops the connection in
// the middle of the download, one that never answers STARTPROGRAM, and one
// that goes away under the downloaded program.
// Each time the IDE puts up an error box, is back in edit mode with the
// editor writable, and the text typed into the editor before F5 is still
// there, unsaved.
#include "tests/e2e/scenario_fixture.h"

#include "compcore/link/connection.h"
#include "compcore/link/kernel_requests.h"
#include "compcore/link/loader_requests.h"
#include "compcore/project/target_options_store.h"
#include "gui/textwin/text_position.h"
#include "tests/e2e/programs.h"

#include <algorithm>
#include <string>
#include <thread>

namespace {

constexpr uint32_t kCompileAndRun = 1250;
constexpr uint32_t kRunProgram = 61;
constexpr char kTyped[] = "/* unsaved */ ";

class FailingBoardRoad : public ScenarioTest {
protected:
    void SetUp() override
    {
        ScenarioTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(openSource("BLINK.C", kBlinkProgram), nullptr);
        editor->setCursor(textPosition(0, 0));
        type(editor->GetHandle(), kTyped);
        ASSERT_EQ(linesOf(*editor)[0].rfind(kTyped, 0), 0u);
    }
    // F5 failed: one box, edit mode, the typed text kept.
    void expectBackInEditMode()
    {
        EXPECT_EQ(boxes.boxes().size(), 1u) << shown();
        EXPECT_EQ(window->debugMode(), 0) << shown();
        EXPECT_EQ(editor->editMode(), 0) << "the editor is writable again";
        EXPECT_TRUE(editor->isModified());
        EXPECT_EQ(linesOf(*editor)[0].rfind(kTyped, 0), 0u) << linesOf(*editor)[0];
        const std::string program = kBlinkProgram;
        EXPECT_EQ(linesOf(*editor).size(), static_cast<size_t>(std::count(program.begin(), program.end(), '\n') + 1))
            << "no line lost";
    }
};

TEST_F(FailingBoardRoad, ADropMidDownloadShowsAnErrorAndKeepsTheEditorsText)
{
    // The board drops the link once the download is under way: after the
    // second block of the image it takes.
    std::string dropped = "no download";
    std::string seenTypes;
    std::thread dropper([&] {
        int blocks = 0;
        for (int seen = board.stats().frames; blocks < 2; ++seen) {
            if (board.command("wait frames " + std::to_string(seen + 1) + " 60000").rfind("ok", 0) != 0)
                return;
            const SimBoard::Frame frame = board.frame(seen);
            seenTypes += " " + std::to_string(frame.type) + "/" + std::to_string(frame.subtype);
            blocks += frame.type == kLinkSys && (frame.subtype == kSysWrite || frame.subtype == kSysFlashData);
        }
        dropped = board.command("drop");
    });
    menu(kCompileAndRun);
    dropper.join();
    ASSERT_EQ(dropped, "ok") << "the drop came; frames" << seenTypes << "; the IDE shows " << shown();
    expectBackInEditMode();
}

TEST_F(FailingBoardRoad, AStartThatIsNeverAnsweredShowsAnErrorAndKeepsTheEditorsText)
{
    options.ethernetResponseTimeout = 3000;
    setTargetOptions(options);
    ASSERT_EQ(board.command("rule 1 " + std::to_string(kDbgStartProgram) + " silent - 0 0"), "ok");
    menu(kCompileAndRun);
    expectBackInEditMode();
}

// A board that goes away under a downloaded program: while the program runs
// the IDE notices within the link's own time-outs, not at the next poll
// half a minute later, and the box says what the user was doing.
class VanishingBoardRoad : public ScenarioTest {
protected:
    testing::AssertionResult dropAndAwaitTheBox(uint32_t command, DWORD limitMs)
    {
        boxes.clear();
        if (board.command("drop") != "ok")
            return testing::AssertionFailure() << "the board did not drop the link";
        if (command)
            menu(command);
        return await("the lost board is reported", [this] { return !boxes.boxes().empty(); }, limitMs);
    }
    void expectTheBoxNamesTheProgram()
    {
        ASSERT_EQ(boxes.boxes().size(), 1u) << shown();
        const std::string text = boxes.boxes()[0].text;
        EXPECT_TRUE(text.rfind("While running the program: ", 0) == 0 ||
                    text.rfind("While debugging the program: ", 0) == 0)
            << text;
        EXPECT_EQ(window->debugMode(), 0) << shown();
    }
};

TEST_F(VanishingBoardRoad, GoneWhileTheProgramRunsIsReportedAtOnce)
{
    ASSERT_NE(openSource("BLINK.C", kBlinkProgram), nullptr);
    ASSERT_TRUE(compileAndRun());
    menu(kRunProgram);
    ASSERT_EQ(window->debugMode(), 2) << shown();
    const DWORD start = GetTickCount();
    ASSERT_TRUE(dropAndAwaitTheBox(0, 10000));
    EXPECT_LT(GetTickCount() - start, 5000u) << "the poll interval is 30 s";
    expectTheBoxNamesTheProgram();
    EXPECT_EQ(boxes.boxes()[0].text.rfind("While running the program: ", 0), 0u) << boxes.boxes()[0].text;
}

TEST_F(VanishingBoardRoad, GoneWhileStoppedIsReportedByWhatTheUserDid)
{
    ASSERT_NE(openSource("BLINK.C", kBlinkProgram), nullptr);
    ASSERT_TRUE(compileAndRun());
    ASSERT_TRUE(dropAndAwaitTheBox(kRunProgram, 10000));
    expectTheBoxNamesTheProgram();
}

} // namespace
