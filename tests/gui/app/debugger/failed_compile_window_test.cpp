// A compile with errors while the program is stopped: the Messages window
// comes up in front of every editor (the program's one too) with its rows
// seen, and the stopped line keeps its mark. Judged by the windows'
// rectangles and stacking order and the editor's colours.
#include "compcore/diag/cc_er.h"
#include "gui/app/targetprep/compile_outcome.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FailedCompileWindowTest : public ExecutionViewTest {
protected:
    void TearDown() override
    {
        clearErrorList();
        if (frame) {
            frame->Destroy();
            delete frame;
            frame = nullptr;
        }
        ExecutionViewTest::TearDown();
    }
};

// The program's editor where the Messages window comes (the user moved it
// over the lower third, or a Tile put it there): at 800x600 and 1600x900
// with the upper debug windows alone, at 1024x768 with the watch and stdio
// windows too.
TEST_F(FailedCompileWindowTest, TheMessagesWindowComesUpInFrontOfTheStoppedProgramsEditor)
{
    const struct {
        SIZE size;
        bool lowerThird;
    } cases[] = {{{800, 600}, false}, {{1600, 900}, false}, {{1024, 768}, true}};
    for (const auto& [size, lowerThird] : cases) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy) +
                     (lowerThird ? ", watch and stdio" : ", upper windows alone"));
        screen(size.cx, size.cy);
        openDebugEditor();
        window_->openRegisterWindow(kCreateWindow);
        window_->openDumpWindow(kCreateWindow);
        if (lowerThird)
            watchAndOutput("hello 0\r\n");
        stopAt(30);
        RECT area{};
        GetClientRect(window_->GetHandle(), &area);
        ::MoveWindow(frame->GetHandle(), 0, area.bottom / 2, area.right / 2, area.bottom / 2, TRUE);
        pump();
        clearErrorList();
        setErrorFile(path.c_str(), 1);
        reportError(12, 1, "undeclared identifier 'k12'");
        showCompileFailed(*window_);
        pump();
        cFrame* message = window_->debugFrame(kMessageWindow);
        ASSERT_TRUE(message && message->textClient());
        EXPECT_TRUE(windowSeen(kMessageWindow, screenClientRect(message->textClient()->GetHandle())));
        bool marked = false;
        for (const ColouredStretch& stretch : colouredStretches(*view))
            marked |= positionLine(stretch.start) == 29 && stretch.background == gExecutionBg.colour;
        EXPECT_TRUE(marked) << "the stopped line lost its mark";
        clearErrorList();
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
        frame->Destroy();
        delete frame;
        frame = nullptr;
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
    }
}

} // namespace
