// The debugger control in the IDE's main window: the start, run, step and
// stop of the program on the simulated board, the execution point in the
// program's editor, and what a stop refreshes.
#include "compcore/base/exceptions.h"
#include "compcore/base/target_cpu.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/tables/breakpoints.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/shell/status_bar.h"
#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/disassembly_window.h"
#include "gui/debugwin/register_window.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textwin/text_position.h"
#include "tests/fixtures/tools/encipher_core.h"
#include "tests/gui/app/debugger/board_debug.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Stretches = std::vector<ColouredStretch>;

// A statement that starts past column 255: the column a byte holds cannot
// name it, so the execution point goes to its line's start, never onto
// other text; a caret on it still finds its code.
TEST(LongLine, AStatementPastColumn255IsShownAtItsLinesStartAndFoundByItsColumn)
{
    const std::string longLine = "    k = 1;" + std::string(300, ' ') + "k = 2;";
    const uint16_t second = static_cast<uint16_t>(longLine.rfind("k = 2") + 1);
    const std::string source = "int k;\r\nmain()\r\n{\r\n" + longLine + "\r\n    k = 3;\r\n}\r\n";
    DebugProgram program(source.c_str());
    ASSERT_TRUE(program.compiled()) << program.listing();
    const ADDR24 first = lookupAddressBySource(program.file(), 4, 5);
    const ADDR24 late = lookupAddressBySource(program.file(), 4, second);
    ASSERT_NE(first.offset, 0);
    ASSERT_NE(late.offset, 0);
    EXPECT_NE(late.offset, first.offset) << "the caret on the late statement finds its own code";
    const struct {
        ADDR24 address;
        uint8_t column;
    } rows[] = {{first, 5}, {late, 1}};
    for (const auto& row : rows) {
        uint16_t line = 0;
        uint8_t column = 0;
        QnString file;
        ASSERT_TRUE(lookupSourceByAddress(row.address, line, column, file));
        EXPECT_EQ(line, 4);
        EXPECT_EQ(column, row.column);
    }
}

class ExecutionTest : public BoardDebugTest {
protected:
    Stretches executionAt(uint32_t position) const
    {
        return {{position, position + 1, executionBackground(), executionText()}};
    }
    Stretches breakpointAt(uint32_t position) const
    {
        return {{position, position + 1, breakpointBackground(), breakpointText()}};
    }
};

TEST_F(ExecutionTest, TheStartReadsTheOptionsAndShowsMainsFirstStatement)
{
    ASSERT_EQ(board.command("target options 050302"), "ok");
    readTargetOptions();
    EXPECT_EQ(gTargetDebugOptions.bits, 0x05);
    EXPECT_EQ(maxTargetWatches(), 3);
    EXPECT_EQ(maxTargetBreakpoints(), 2);
    EXPECT_TRUE(targetCanBreak());
    EXPECT_FALSE(targetCanStepInstructions());
    EXPECT_TRUE(targetCanWatch());

    EXPECT_EQ(startProgram(), 1);
    EXPECT_EQ(std::stoul(okValue(board.command("target sendflags")), nullptr, 16) & 0x08, 0x08u);
    const uint32_t first = statementStart("/* first */");
    EXPECT_TRUE(window_->executionShown);
    EXPECT_EQ(window_->executionPos, first);
    EXPECT_TRUE(window_->executionFile == program->file());
    EXPECT_EQ(colouredStretches(*editor), executionAt(first));
    EXPECT_EQ(editor->getCursor(), first);
    EXPECT_EQ(window_->debugMode(), 1);

    // The start after a compile leaves the caret where the user had it.
    editor->setCursor(0);
    gStartingAfterCompile = true;
    EXPECT_EQ(startProgram(), 1);
    gStartingAfterCompile = false;
    EXPECT_EQ(editor->getCursor(), 0u);
    EXPECT_EQ(colouredStretches(*editor), executionAt(first));
}

TEST_F(ExecutionTest, ABreakpointStopsTheRunAndGetsItsColoursBackWhenTheRunGoesOn)
{
    startProgram();
    writeTargetWord(kModeWord, 6);
    window_->setDebugMode(1);
    const uint32_t loop = statementStart("/* loop */");
    editor->setCursor(loop + 7);   // inside the statement
    int frames = board.stats().frames;
    editor->SendMessage(WM_COMMAND, 67);
    const uint32_t before = physicalBefore("/* loop */");
    const ADDR24 window = addr24FromPhysical(before);
    EXPECT_EQ(togglesSince(frames), (std::vector<Toggle>{{uint32_t{window.page} << 16 | window.offset, 0x02}}));
    char table[32];
    std::snprintf(table, sizeof table, "1 %x:2:0", before);
    EXPECT_EQ(boardBreakpoints(), table);
    const uint32_t first = statementStart("/* first */");
    Stretches both = executionAt(first);
    both.push_back(breakpointAt(loop)[0]);
    EXPECT_EQ(colouredStretches(*editor), both);

    // The run stops at the breakpoint: the execution colours replace the
    // breakpoint's.
    runProgram();
    ASSERT_TRUE(waitForStop());
    EXPECT_EQ(window_->executionPos, loop);
    EXPECT_EQ(colouredStretches(*editor), executionAt(loop));

    // Running again gives the breakpoint its colours back; the next stop at
    // the same statement leaves one highlight.
    clearExecutionPoint();
    EXPECT_EQ(colouredStretches(*editor), breakpointAt(loop));
    runProgram();
    ASSERT_TRUE(waitForStop());
    EXPECT_EQ(window_->executionPos, loop);
    EXPECT_EQ(colouredStretches(*editor), executionAt(loop));

    // The command again takes it off, at the same byte; the hard command
    // sets it with the hard flag.
    editor->setCursor(loop + 3);
    frames = board.stats().frames;
    editor->SendMessage(WM_COMMAND, 67);
    const std::vector<Toggle> off = togglesSince(frames);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].flags, 0x04);
    EXPECT_EQ(boardBreakpoints(), "0");
    EXPECT_TRUE(gTargetBreakpoints.entries.empty());
    EXPECT_EQ(targetBreakpointCount(), 0);
    frames = board.stats().frames;
    editor->SendMessage(WM_COMMAND, 68);
    const std::vector<Toggle> hard = togglesSince(frames);
    ASSERT_EQ(hard.size(), 1u);
    EXPECT_EQ(hard[0].flags, 0x12);
    // Added in window form, removed in the statement's own form: one byte.
    const ADDR24 statement = program->statement("/* loop */");
    EXPECT_EQ(hard[0].address, breakpointAddAddress(statement));
    EXPECT_EQ(off[0].address, breakpointRemoveAddress(statement));
    EXPECT_EQ(off[0].address, statement.offset - 1u) << "root code below the window";
    EXPECT_EQ(boardBreakpoints().substr(0, 2), "1 ");
}

TEST_F(ExecutionTest, AStepMovesTheHighlightAndAStopHaltsARunningProgram)
{
    startProgram();
    writeTargetWord(kModeWord, 1);
    singleStep(3, 0);
    ASSERT_TRUE(waitForStop());
    const uint32_t second = statementStart("/* second */");
    EXPECT_EQ(window_->executionPos, second);
    EXPECT_EQ(colouredStretches(*editor), executionAt(second));

    // Running: mode 2, no highlight, the disassembly window's colours gone.
    cTextAssembly* assembly = window_->openAssemblyWindow(kCreateWindow);
    ASSERT_NE(assembly, nullptr);
    assembly->setColorRange(0, 1, 0x123456, 0x654321, false);
    runProgram();
    EXPECT_TRUE(colouredStretches(*assembly).empty());
    EXPECT_EQ(window_->debugMode(), 2);
    EXPECT_FALSE(window_->executionShown);
    EXPECT_TRUE(colouredStretches(*editor).empty());
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(okValue(board.command("target state")).substr(0, 8), "running ");

    stopProgram();
    // It stops inside a statement of the loop, whose start is no stop place.
    ASSERT_TRUE(pumpUntil([this] { return window_->debugMode() == 1; }));
    EXPECT_NE(okValue(board.command("target state")).find(" stop"), std::string::npos);
    // The open disassembly window follows PC: its line is coloured.
    const Stretches shown = colouredStretches(*assembly);
    ASSERT_EQ(shown.size(), 1u);
    const int line = positionLine(shown[0].start);
    EXPECT_FALSE(gTargetRegisters.pc < gAsmLineAddress[line]);
    EXPECT_TRUE(gTargetRegisters.pc < gAsmLineAddress[line + 1]);
}

TEST_F(ExecutionTest, TheDebuggersSinkTakesEachStopReportOnce)
{
    startProgram();
    // Each stop shown adds one block to the open register window.
    cTextRegister* registers = window_->openRegisterWindow(kCreateWindow);
    ASSERT_NE(registers, nullptr);
    const int lines = registers->lineCount();
    board.command("send 1 5 -");
    ASSERT_TRUE(pumpUntil([&] { return registers->lineCount() > lines; }));
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(registers->lineCount(), lines + 9) << "one block of registers";
    EXPECT_EQ(gTargetEvents.targetStopped, 0) << "the recording sink is no longer installed";
}

// ---- Stops without the board

class StopTest : public DebuggerTest {
protected:
    void SetUp() override
    {
        DebuggerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder.addFile("shown.c", "int x;\r\nmain()\r\n{\r\n    x = 1;\r\n}\r\n");
        path = folder.file("shown.c");
        addStatementSpan(QnString(path.c_str()), 4, 5, makeAddr24(0, 0x4000));
        gTargetRegisters = TargetRegisters();
    }

    // Opens the windows a stop refreshes that read nothing from the target
    // (the disassembly and dump windows read the board's memory; their
    // tests run against the board).
    void openDebugWindows()
    {
        window_->openRegisterWindow(kCreateWindow);
        window_->openWatchWindow(kCreateWindow);
        pump();
    }
    // Each stop appends one block of 9 lines to the register window.
    void expectRefreshes(int count)
    {
        cTextRegister* registers = window_->openRegisterWindow(0);
        ASSERT_NE(registers, nullptr);
        EXPECT_EQ(registers->lineCount() - 1, 9 * count);
        EXPECT_EQ(watchLines(), count);
    }
    // The lines of the debug editor's one watch "x" in the watch window: one
    // a refresh.
    int watchLines()
    {
        cTextWatch* watch = window_->openWatchWindow(0);
        int lines = 0;
        for (int line = 0; watch && line < watch->lineCount(); ++line) {
            const char* text = watch->lockLine(line);
            lines += text && std::string(text).rfind("x ", 0) == 0;
            watch->unlockLine(line);
        }
        return lines;
    }

    TempFolder folder;
    std::string path;
};

TEST_F(StopTest, AStopWithoutSourceLeavesTheEditorsAndRefreshesTheWindows)
{
    cEditFrame* frame = openEditor(path);
    gDebugEditor = frame;
    frame->editor()->watchLists().watches.insert(-1, "x");
    openDebugWindows();
    gTargetRegisters.pc = makeAddr24(0, 0x0100);   // no statement there
    // The link counts each stop report before the stop chain runs: a block
    // shown again at the same stop replaces that stop's block.
    ++gTcState.stopsReported;
    onTargetStopped(0x02);
    EXPECT_TRUE(colouredStretches(*frame->editor()).empty());
    EXPECT_FALSE(window_->executionShown);
    expectRefreshes(1);
    EXPECT_EQ(window_->debugMode(), 1);
    EXPECT_EQ(window_->interruptPriority(), 0x02);

    // The same with a statement: its editor shows it.
    gTargetRegisters.pc = makeAddr24(0, 0x4000);
    ++gTcState.stopsReported;
    onTargetStopped(0x02);
    EXPECT_EQ(colouredStretches(*frame->editor()).size(), 1u);
    EXPECT_EQ(window_->executionPos, textPosition(3, 4));
    expectRefreshes(2);
}

TEST_F(StopTest, AStopInAnEncipheredSourceShowsOnlyTheBox)
{
    const std::string secret = folder.file("secret.lib");
    {
        std::ofstream out(secret, std::ios::binary);
        out << encipherLibraryText("int y;\r\nvoid f()\r\n{\r\n    y = 2;\r\n}\r\n", 7);
    }
    addStatementSpan(QnString(secret.c_str()), 4, 5, makeAddr24(0, 0x5000));
    gTargetRegisters.pc = makeAddr24(0, 0x5000);
    BoxRecorder recorder;
    onTargetStopped(0);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].text, "This file is encrypted");
    EXPECT_EQ(recorder.boxes()[0].caption, secret);
    EXPECT_EQ(recorder.boxes()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(cEditFrame::findByFileName(secret.c_str()), nullptr);
    EXPECT_FALSE(window_->executionShown);
}

TEST_F(StopTest, AFailedCharacterAnswerLeavesTypedKeysAccepted)
{
    // The board is gone: the answer fails.
    openTarget();
    board.command("drop");
    pumpUntil([] { return false; }, 300);
    cTextStdio* stdio = window_->openStdioWindow(kCreateWindow);
    ASSERT_NE(stdio, nullptr);
    stdio->queueKey('a');
    EXPECT_THROW(sendStdioInputChar(), xTCErr);
    EXPECT_FALSE(isSendingStdioChar());
    // Nothing typed: nothing is sent.
    sendStdioInputChar();
    EXPECT_FALSE(isSendingStdioChar());
}

TEST_F(StopTest, TheIpPaneSwitchesItsTwoLowBitsFromTheValueShownLast)
{
    gTargetCpuFlag = 1;
    window_->showInterruptPriority(0x21);
    toggleIpPane();
    EXPECT_EQ(window_->interruptPriority(), 0x20);
    toggleIpPane();
    EXPECT_EQ(window_->interruptPriority(), 0x23);
    toggleIpPane();
    EXPECT_EQ(window_->interruptPriority(), 0x20);
}

} // namespace
