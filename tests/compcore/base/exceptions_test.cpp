// The x exception family: composed texts, boxes and the construction trail.
#include "compcore/base/exceptions.h"

#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Checks what the exception classes say and record: getMessage composes the text, showAsError and
// showAsWarning put it in a box that BoxRecorder captures, and construction appends to the global
// trail. Expected texts are mostly loaded by number from the same string resources, so the tests
// hold whatever their wording. Trail count, debug flag and target stage are globals that shape the
// result, so the fixture zeroes them before each test.
std::string text(uint32_t number)
{
    return loadResourceString(number);
}

std::string messageOf(const xErr& error)
{
    char buffer[kExceptionBoxTextSize];
    error.getMessage(buffer, sizeof buffer);
    return buffer;
}

class ExceptionTest : public testing::Test {
protected:
    void SetUp() override
    {
        gExceptionTrailCount = 0;
        gDebugFlag = 0;
        gTargetStage = 0;
    }
    void TearDown() override
    {
        gDebugFlag = 0;
        gTargetStage = 0;
    }
    BoxRecorder boxes;
};

TEST_F(ExceptionTest, BoxesWithoutDebugShowTheNumberTextUnderTheirCaption)
{
    // The out-of-memory text stands alone, while the internal error names its file and line even
    // with the debug flag off.
    xNoMem(R"(gui\vrxapp)", 1063).showAsError();
    xInternal(R"(gui\vrxapp)", 1054).showAsWarning();

    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].caption, text(5000));
    EXPECT_EQ(boxes.boxes()[0].text, text(5018));
    EXPECT_EQ(boxes.boxes()[1].caption, text(5001));
    EXPECT_EQ(boxes.boxes()[1].text, text(5017) + "\nFile: gui\\vrxapp, Line: 1054");
    EXPECT_EQ(gExceptionTrailCount, 0);
}

TEST_F(ExceptionTest, DebugTextAddsRaiseSiteAndTrailNewestFirst)
{
    gDebugFlag = 1;
    xSystem first(5018, "a", 10);
    xSystem second(5018, "b", 20);
    xCCErrOvflo third("c", 30);

    // The shown exception gives the first two lines; the trail below lists only the earlier ones,
    // b before a. Their times are relative to the shown one, so an earlier raise prints as zero or
    // a negative number, which the signed cast preserves.
    char expected[kExceptionBoxTextSize];
    std::snprintf(expected, sizeof expected, "%s\nFile: c, Line: 30\nb,20,%ld\na,10,%ld", text(616).c_str(),
                  static_cast<long>(static_cast<int32_t>(second.raiseTime() - third.raiseTime())),
                  static_cast<long>(static_cast<int32_t>(first.raiseTime() - third.raiseTime())));
    third.showAsError();

    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, expected);
    EXPECT_EQ(gExceptionTrailCount, 0);
}

TEST_F(ExceptionTest, TrailHoldsTwentyRecordsAndRestartsAfterABaseBox)
{
    for (int i = 0; i < 21; ++i)
        xErr(5017, "f", i);
    EXPECT_EQ(gExceptionTrailCount, 20);
    EXPECT_EQ(gExceptionTrail[19].sourceLine, 19);

    xErr shown(5017, "f", 99);
    xErr copy = shown;   // copies add no record
    EXPECT_EQ(gExceptionTrailCount, 20);
    copy.showAsError();
    EXPECT_EQ(gExceptionTrailCount, 0);
    // After the box has emptied the trail, the next exception is recorded in slot 0 again.
    xErr next(5017, "g", 7);
    ASSERT_EQ(gExceptionTrailCount, 1);
    EXPECT_EQ(gExceptionTrail[0].sourceLine, 7);
}

TEST_F(ExceptionTest, FileOpenFillsTheNameIntoItsTextAndKeepsItsOwnCopy)
{
    char name[] = "C:\\work\\prog.vrp";
    xFileOpen error(5148, name, "f", 1);
    // Overwriting the caller's buffer after construction must not show in the message.
    name[0] = 'X';
    EXPECT_EQ(messageOf(error), "Cannot open the project or folder C:\\work\\prog.vrp.");

    // The flag is read when the text is composed, not at construction, so the same object now adds
    // its file and line.
    gDebugFlag = 1;
    EXPECT_EQ(messageOf(error), "Cannot open the project or folder C:\\work\\prog.vrp.\nFile: f, Line: 1");
}

TEST_F(ExceptionTest, FileOpenNamePercentSignsAreNotFormatted)
{
    // The name holds printf conversions; formatting the finished text a second time would replace
    // them.
    xFileOpen error(5148, "100%s%d.vrp", "f", 1);
    EXPECT_EQ(messageOf(error), "Cannot open the project or folder 100%s%d.vrp.");
}

TEST_F(ExceptionTest, WatchShowsItsTextOrItsNumberTextAndKeepsTheTrail)
{
    std::string longText(300, 'w');
    xWatch fromText(longText.c_str(), "f", 1);
    xWatch fromNumber(616, "f", 2);
    EXPECT_EQ(fromText.messageNumber(), 0u);
    // A text given directly is cut to 159 characters and has message number 0.
    EXPECT_EQ(messageOf(fromText), std::string(159, 'w'));
    EXPECT_EQ(messageOf(fromNumber), text(616));

    fromText.showAsError();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, text(5000));
    // Unlike the base class's box, this one leaves the trail alone, so both construction records
    // remain.
    EXPECT_EQ(gExceptionTrailCount, 2);
}

TEST_F(ExceptionTest, TargetErrorBoxBeginsWithTheStageText)
{
    struct Case {
        int32_t stage;
        uint32_t stageText;
    };
    // The numbers do not simply follow the stages: 4 and 5 are crossed, as are 6 and 7. Values
    // outside 1 to 7, here 8 and -1, get the text of stage 0.
    const Case cases[] = {{0, 11040}, {1, 11041}, {2, 11042}, {3, 11043}, {4, 11045},
                          {5, 11044}, {6, 11047}, {7, 11046}, {8, 11040}, {-1, 11040}};
    for (const Case& c : cases) {
        gTargetStage = c.stage;
        // The recorder gathers boxes across the loop, so it is emptied for the count of 1 to hold
        // in each round.
        boxes.clear();
        xTCErr(5017, "tc", 1).showAsError();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, text(c.stageText) + text(5017)) << "stage " << c.stage;
    }
    // One record per case is left, because this box does not restart the trail either.
    EXPECT_EQ(gExceptionTrailCount, 10);
}

TEST_F(ExceptionTest, LongTextsAreCutToTheBuffer)
{
    gDebugFlag = 1;
    xInternal error("a-very-long-source-file-name", 12345);
    char small[12];
    error.getMessage(small, sizeof small);
    // A 12-byte buffer holds 11 characters and the terminating zero.
    EXPECT_EQ(std::string(small), (text(5017) + "\nFile: a-very").substr(0, 11));
}

} // namespace
