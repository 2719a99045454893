// The run-time error report: the stop at the exit routine on the board and
// the program started again, and the box's text from the error's code and
// address over tables made by the test.
#include "compcore/frontend/function_state.h"
#include "compcore/link/tc_messages.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/tables/function_map.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/runtime_error.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "platform/services/resource_strings.h"
#include "tests/gui/app/debugger/board_debug.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string text(uint32_t number)
{
    return loadResourceString(number);
}

TEST(RunTimeErrorMessages, EveryCodeFrom228To253HasItsTextAndNoOtherCodeHasOne)
{
    EXPECT_EQ(runTimeErrorMessage(227), 0u);
    EXPECT_EQ(runTimeErrorMessage(254), 0u);
    EXPECT_EQ(runTimeErrorMessage(228), 788u);
    EXPECT_EQ(runTimeErrorMessage(229), 2093u);
    EXPECT_EQ(runTimeErrorMessage(245), 816u);
    EXPECT_EQ(runTimeErrorMessage(249), 820u);
    EXPECT_EQ(runTimeErrorMessage(250), 822u);
    EXPECT_EQ(runTimeErrorMessage(253), 825u);
    for (int code = 228; code <= 253; ++code)
        EXPECT_FALSE(text(runTimeErrorMessage(code)).empty()) << code;
    EXPECT_EQ(text(789), "Division by zero.");
    EXPECT_EQ(text(793), "Array index out of bounds.");
}

class FunctionStarts : public testing::Test {
protected:
    void SetUp() override
    {
        gXmemWindowBase = 0xE000;
        saved_ = gFunctionStartTable;
    }
    void TearDown() override { gFunctionStartTable = saved_; }

private:
    std::vector<ADDR24> saved_;
};

TEST_F(FunctionStarts, TheIndexIsTheFunctionWhoseCodeHoldsTheAddress)
{
    gFunctionStartTable.clear();
    EXPECT_EQ(functionIndexAt(makeAddr24(0, 0x1234)), 0u);
    gFunctionStartTable = {makeAddr24(0, 0x1000)};
    EXPECT_EQ(functionIndexAt(makeAddr24(0, 0x0100)), 0u);
    gFunctionStartTable = {makeAddr24(0, 0x1000), makeAddr24(0, 0x1200), makeAddr24(0x10, 0xE000)};
    struct Row {
        ADDR24 address;
        size_t index;
    } rows[] = {
        {makeAddr24(0, 0x1000), 0}, {makeAddr24(0, 0x11FF), 0},    {makeAddr24(0, 0x1200), 1},
        {makeAddr24(0x0F, 0xEFFF), 1}, {makeAddr24(0x10, 0xE000), 2}, {makeAddr24(0x20, 0xE000), 2},
        {makeAddr24(0, 0x0FFF), 2},   // before the first: none matches
    };
    for (const Row& row : rows)
        EXPECT_EQ(functionIndexAt(row.address), row.index) << std::hex << row.address.offset;
}

class ReportTest : public FunctionStarts {
protected:
    void SetUp() override
    {
        FunctionStarts::SetUp();
        if (!gStringTable)
            initQnStrings();
        clearBreakpointTable();
        file = QnString("C:\\work\\src\\failing.c");
        // Two functions: one in root code from 0x1000, one in xmem on page
        // 0x12 from 0xE000.
        gFunctionStartTable = {makeAddr24(0, 0x1000), makeAddr24(0x12, 0xE000)};
        addStatementSpan(file, 7, 5, makeAddr24(0, 0x1010));
        addStatementSpan(file, 21, 9, makeAddr24(0x12, 0xE100));
    }
    void TearDown() override
    {
        clearBreakpointTable();
        FunctionStarts::TearDown();
    }
    std::string reported(uint16_t hl, uint16_t hlAlt)
    {
        BoxRecorder recorder;
        reportRunTimeError(hl, hlAlt);
        if (recorder.boxes().size() != 1)
            return "boxes: " + std::to_string(recorder.boxes().size());
        EXPECT_EQ(recorder.boxes()[0].caption, text(16));
        return recorder.boxes()[0].text;
    }

    QnString file;
};

TEST_F(ReportTest, TheBoxNamesTheFileAndLineOrElseThePlace)
{
    // L = code, H = page; HL' from 0xE000 up lies on that page.
    EXPECT_EQ(reported(0x12E6, 0xE123), "Division by zero. in failing.c, line 21");
    // Below 0xE000 the page is ignored.
    EXPECT_EQ(reported(0x12E6, 0x1234), "Division by zero. in failing.c, line 7");
    EXPECT_EQ(reported(0x12E6, 0x1010), "Division by zero. in failing.c, line 7");
    // A code without a text.
    EXPECT_EQ(reported(0x0005, 0x1234), "Run-time error 5.");
    EXPECT_EQ(reported(0x00FE, 0x1234), "Run-time error 254.");
    // No statement of the failing function before the address.
    EXPECT_EQ(reported(0x12EA, 0xE050), "Array index out of bounds. at 12:e050");
    EXPECT_EQ(reported(0x00E6, 0x0800), "Division by zero. at 00:0800");
}

TEST_F(ReportTest, AStatementBelowTheFailingFunctionIsNeverNamed)
{
    // The failing function starts at 0x30:E000 and has no statement before
    // the address; the nearest statement below lies in code before the
    // first function, which no function's range holds either.
    clearBreakpointTable();
    gFunctionStartTable = {makeAddr24(0, 0x1000), makeAddr24(0x30, 0xE000)};
    addStatementSpan(file, 3, 1, makeAddr24(0, 0x0200));
    EXPECT_EQ(reported(0x30E6, 0xE800), "Division by zero. at 30:e800");
}

TEST_F(ReportTest, AKernelBreakpointByteAtPcMovesPcOnBeforeTheComparison)
{
    const uint16_t savedExit = gExitFunctionAddress;
    gExitFunctionAddress = 0x1234;
    gTargetBreakpoints = TargetBreakpointList();
    gTargetBreakpoints.entries.push_back({makeAddr24(0, 0x1233), 7, 5, file, 0xEF});
    TargetRegisters registers;
    registers.pc = makeAddr24(0, 0x1233);
    registers.hl = 0x00E6;
    registers.hlAlt = 0x1010;
    gStartingProgram = true;   // reported, not started again
    BoxRecorder recorder;
    EXPECT_FALSE(checkRunTimeErrorStop(registers));
    gStartingProgram = false;
    EXPECT_EQ(registers.pc.offset, 0x1234);
    EXPECT_EQ(recorder.boxes().size(), 1u);
    // Elsewhere it is no run-time error stop.
    registers.pc = makeAddr24(0, 0x2000);
    EXPECT_TRUE(checkRunTimeErrorStop(registers));
    EXPECT_EQ(recorder.boxes().size(), 1u);
    gTargetBreakpoints = TargetBreakpointList();
    gExitFunctionAddress = savedExit;
}

// ---- On the board

class RunTimeErrorTest : public BoardDebugTest {};

TEST_F(RunTimeErrorTest, TheErrorIsReportedOnceWithItsLineAndTheProgramStartsAgain)
{
    ASSERT_EQ(startProgram(), 1);
    writeTargetWord(kModeWord, 5);
    // Polling runs; its first poll lies far beyond the test.
    TCOptionsType options;
    getTargetOptions(options);
    options.ethernetPollInterval = 1000000;
    setTargetOptions(options);
    gPollTarget = 1;
    window_->startPolling();
    ASSERT_TRUE(window_->isPolling());
    const int frames = board.stats().frames;
    boxes.clear();
    runProgram();
    ASSERT_TRUE(waitForStop());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Division by zero. in debugged.c, line %d", programLine("/* error */"));
    EXPECT_EQ(boxes.boxes()[0].text, expected);
    EXPECT_EQ(boxes.boxes()[0].caption, text(16));
    EXPECT_EQ(requestsSince(frames, 6), 1) << "STARTPROGRAM sent again";
    EXPECT_TRUE(window_->isPolling()) << "started again after the box";
    // The restart's stop, which came while the error's stop was shown, is
    // the one shown last.
    EXPECT_EQ(window_->executionPos, statementStart("/* first */"));
    EXPECT_EQ(window_->debugMode(), 1);
    EXPECT_NE(okValue(board.command("target state")).find("start"), std::string::npos);
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(RunTimeErrorTest, AnErrorDuringTheStartIsReportedOnceAndNotStartedAgain)
{
    // The start's answer: registers at the exit routine with code 230 from
    // main's first statement, then the start's own answer.
    const ADDR24 first = program->statement("/* first */");
    auto le16 = [](uint16_t value) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x", value & 0xFF, value >> 8);
        return std::string(hex);
    };
    const std::string record = le16(0xDF00) + "00" + "00" + le16(0) + le16(0) + le16(0) +
                               le16(static_cast<uint16_t>(first.offset + 2)) + le16(0) + le16(0) + le16(0) +
                               le16(0x00E6) + le16(0) + le16(0) + "00" + le16(gExitFunctionAddress);
    ASSERT_EQ(board.command("rule 1 6 silent - 0 0 then 1 145 " + record + " then 1 134 -"), "ok");
    const int frames = board.stats().frames;
    boxes.clear();
    EXPECT_EQ(startProgram(), 0);
    pumpUntil([] { return false; }, 200);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Division by zero. in debugged.c, line %d", programLine("/* first */"));
    EXPECT_EQ(boxes.boxes()[0].text, expected);
    EXPECT_EQ(requestsSince(frames, 6), 1) << "no restart";
    EXPECT_FALSE(gStartingProgram);
}

} // namespace
