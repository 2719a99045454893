// Every modal box goes through the one replaceable function.
#include "platform/services/busy_lines.h"
#include "platform/services/modal_box.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ModalBox, MessageBoxHasAnOkButtonAndTheGivenCaption)
{
    BoxRecorder boxes;
    showMessageBox("text", "caption");
    // Ends the test when no box was recorded, as the checks below index the first one.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "text");
    EXPECT_EQ(boxes.boxes()[0].caption, "caption");
    EXPECT_EQ(boxes.boxes()[0].style, static_cast<UINT>(MB_OK));
}

namespace {
std::vector<std::string> gLines;
void collectLine(const char* text)
{
    // Stores a copy of the text, so the line outlives the caller's pointer.
    gLines.emplace_back(text);
}
} // namespace

TEST(BusyLines, LinesReachTheInstalledSink)
{
    BusyLineSink old = setBusyLineSink(collectLine);
    addBusyLine("Compiling");
    // The earlier sink is back before the second line is added, so a count of 1 shows that
    // collectLine no longer receives anything.
    setBusyLineSink(old);
    addBusyLine("dropped");
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "Compiling");
}
