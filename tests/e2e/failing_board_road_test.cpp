// A board that fails on the user's road: one that drops the connection in
// the middle of the download, and one that never answers STARTPROGRAM.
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

} // namespace
