// The simulated board as a target: a program of a few statements compiled
// with the kit's BIOS, downloaded through the link and run under the board's
// debug kernel. What the kernel sends is seen where the link hands it on:
// the registers and watch results it stores and the recording sink of its
// unsolicited messages.
#include "tests/compcore/link/serial/serial_fixture.h"
#include "tests/compcore/link/tc_fixture.h"

#include "compcore/base/addr24.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/target_cpu.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/tables/function_map.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the program does after its first statements depends on the word at
// 0xB000, which the tests write while it stands at main's first statement.
// The comments name the lines the tests look up.
const char kProgram[] = R"(/* The board kernel's test program. */
int i;

void watchI()
{
    dkDoWatchExpression(i);
}

int twice(int x)
{
    return x + x;                               /* twice */
}

void say(char *text)
{
    while (*text)
        putchar(*text++);
}

int main()
{
    int mode;
    int k;
    mode = *(int *)0xB000;                      /* first */
    i = twice(mode);                            /* second */
    i = i + 1;                                  /* third */
    for (k = 0; k < 3; k++)
        *(int *)0xB008 = k;                     /* loop */
    if (mode == 1)
        for (;;)
            *(int *)0xB006 = *(int *)0xB006 + 1;
    if (mode == 2)
        say("hello\n");
    if (mode == 3)
        for (k = 0; k < 300; k++)
            putchar('a' + k % 26);
    if (mode == 4) {
        *(int *)0xB002 = getchar();
        *(int *)0xB004 = getchar();
    }
    if (mode == 5)
        kitRuntimeError(230);                   /* error */
    if (mode == 7)
        for (;;)
            putchar('x');
    return 0;
}
)";

constexpr uint16_t kModeWord = 0xB000;
constexpr uint16_t kRootEnd = 0xE000;

// The 1-based line of the program that holds `text`.
uint16_t lineOf(const std::string& text)
{
    std::istringstream lines(kProgram);
    std::string line;
    for (uint16_t number = 1; std::getline(lines, line); ++number)
        if (line.find(text) != std::string::npos)
            return number;
    ADD_FAILURE() << "no line holds " << text;
    return 0;
}

// The program compiled (the kit's BIOS, then the program) to its image.
class ProgramImage {
public:
    explicit ProgramImage(int cpu) : cpu_(cpu)
    {
        folder_.addFile("kernel.c", kProgram);
        CompileFileOptions options;
        options.cpu = cpu;
        options.program = folder_.file("kernel.c");
        std::vector<std::string> lines;
        status_ = compileFileToImages(options, lines);
        for (const std::string& line : lines)
            listing_ += line + "\n";
        image_ = fileBytes(folder_.file("kernel.BDL"));
    }

    bool compiled() const { return status_ == kCompileClean && !image_.empty(); }
    const std::string& listing() const { return listing_; }
    int cpu() const { return cpu_; }

    // Every 1 KB block that is not all 0xFF, written through the link.
    void download() const
    {
        constexpr size_t kBlock = 1024;
        for (size_t at = 0; at < image_.size(); at += kBlock) {
            const std::string block = image_.substr(at, kBlock);
            if (block.find_first_not_of('\xFF') == std::string::npos)
                continue;
            tcWritePhysical(static_cast<uint32_t>(at), static_cast<uint16_t>(block.size()),
                            reinterpret_cast<const uint8_t*>(block.data()));
        }
    }

    // The code address of the statement on the line that holds `text`.
    ADDR24 statement(const std::string& text) const
    {
        return lookupAddressBySource(QnString(folder_.file("kernel.c").c_str()), lineOf(text), 1);
    }

private:
    int cpu_;
    TempFolder folder_;
    int status_ = -1;
    std::string listing_;
    std::string image_;
};

uint32_t physicalOf(ADDR24 address)
{
    return address.offset >= kRootEnd ? (address.page * 4096u + address.offset) & 0xFFFFF : address.offset;
}

// The TOGGLEBP address of a code address: page << 16 | offset.
uint32_t storedForm(ADDR24 address)
{
    return static_cast<uint32_t>(address.page) << 16 | address.offset;
}

// The same byte named through the xmem window: an offset from 0xE000 and
// the page that maps it there.
uint32_t windowForm(uint32_t physical)
{
    const uint32_t offset = 0xE000 + (physical & 0xFFF);
    const uint32_t page = ((physical + 0x100000 - offset) >> 12) & 0xFF;
    return page << 16 | offset;
}

// The value of an "ok VALUE" answer of the board.
std::string okValue(const std::string& answer)
{
    return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : answer;
}

std::string hexText(const std::string& text)
{
    return hexOf(std::vector<uint8_t>(text.begin(), text.end()));
}

uint16_t readWord(uint16_t address)
{
    uint8_t bytes[2] = {};
    tcReadPhysical(address, 2, bytes);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void writeWord(uint16_t address, uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    tcWritePhysical(address, 2, bytes);
}

// --- Over TCP

class BoardKernelTest : public TcTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        TcTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        image_ = std::make_unique<ProgramImage>(GetParam());
        ASSERT_TRUE(image_->compiled()) << image_->listing();
        ASSERT_EQ(board.command(GetParam() == kZ180Cpu ? "target cpu z180" : "target cpu kx5"), "ok");
        openTarget();
        image_->download();
        tcSetSendFlag(3, true);   // the registers and the stack with every stop
        tcSetSendFlag(0, true);
    }

    // Starts the program: it stands at main's first statement.
    void start()
    {
        const int stops = gTargetEvents.targetStopped;
        tcStartProgram();
        ASSERT_EQ(gTargetEvents.targetStopped, stops + 1);
    }
    // Sends a request and waits for the stop report that follows it (it
    // may come in the same write as the request's answer).
    void stopAfter(const std::function<void()>& request)
    {
        const int stops = gTargetEvents.targetStopped;
        request();
        ASSERT_TRUE(pumpUntil([stops] { return gTargetEvents.targetStopped > stops; }));
    }
    void runToStop() { stopAfter(tcRunProgram); }
    // Starts the program with a mode and runs it to the statement on the
    // line that holds `text`.
    void standAt(uint16_t mode, const std::string& text)
    {
        start();
        writeWord(kModeWord, mode);
        const ADDR24 at = image_->statement(text);
        tcToggleBreakpoint(storedForm(at) - 1, 0x02, 0);
        runToStop();
        tcClearBreakpoints();
        ASSERT_EQ(pc(), at.offset) << text;
    }
    std::string state() { return okValue(board.command("target state")); }
    uint16_t pc() const { return gTargetRegisters.pc.offset; }

    std::unique_ptr<ProgramImage> image_;
};

TEST_P(BoardKernelTest, StartStopsAtMainsFirstStatementAndABreakpointStopsTheRun)
{
    start();
    // The registers came before the start's answer, from main's first
    // statement, with the stack inside the BIOS's stack area.
    const ADDR24 first = image_->statement("/* first */");
    EXPECT_EQ(pc(), first.offset);
    uint16_t line = 0;
    uint8_t column = 0;
    QnString file;
    ASSERT_EQ(lookupSourceByAddress(gTargetRegisters.pc, line, column, file), 1);
    EXPECT_EQ(line, lineOf("/* first */"));
    EXPECT_NE(std::string(file.text()).find("kernel.c"), std::string::npos);
    EXPECT_GE(gTargetRegisters.sp, 0xD000);
    EXPECT_LE(gTargetRegisters.sp, 0xDFFF);
    EXPECT_EQ(state().substr(0, 8), "stopped ");

    // A breakpoint at the byte before the third statement: the run stops
    // there with the registers and the stack before the stop report.
    writeWord(kModeWord, 6);
    const ADDR24 third = image_->statement("/* third */");
    tcToggleBreakpoint(storedForm(third) - 1, 0x02, 0);
    gTargetEvents.stackData.clear();
    runToStop();
    EXPECT_EQ(pc(), third.offset);
    ASSERT_EQ(gTargetEvents.stackData.size(), 1u);
    std::vector<uint8_t> stack(32);
    tcReadPhysical(gTargetRegisters.sp, 32, stack.data());
    EXPECT_EQ(gTargetEvents.stackData[0], stack);
    EXPECT_NE(state().find("stopped"), std::string::npos);
    EXPECT_NE(state().find("breakpoint"), std::string::npos);

    // A root-code breakpoint added in window form hits; removed in its
    // stored form it no longer does, and the program runs to its exit.
    const ADDR24 loop = image_->statement("/* loop */");
    ASSERT_LT(loop.offset, kRootEnd) << "main is root code";
    tcToggleBreakpoint(windowForm(physicalOf(loop) - 1), 0x02, 0);
    runToStop();
    EXPECT_EQ(pc(), loop.offset);
    runToStop();
    EXPECT_EQ(pc(), loop.offset);
    EXPECT_EQ(readWord(0xB008), 0) << "the second pass stands before its store";
    tcToggleBreakpoint(storedForm(loop) - 1, 0x04, 0);
    tcToggleBreakpoint(storedForm(third) - 1, 0x04, 0);
    EXPECT_EQ(okValue(board.command("target bps")), "0");
    runToStop();
    EXPECT_EQ(readWord(0xB008), 2);
    const std::string end = state();
    EXPECT_EQ(end.substr(0, 7), "exited ");
    EXPECT_EQ(end.substr(end.rfind(' ')), " 0") << "the start-up code ends the run with 0";
}

INSTANTIATE_TEST_SUITE_P(BothCpus, BoardKernelTest, testing::Values(kMakerCpu, kZ180Cpu),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == kZ180Cpu ? "z180" : "kx5");
                         });

// The rest on the maker's CPU.
class KernelTest : public BoardKernelTest {};

TEST_P(KernelTest, SourceStepsGoOverOrIntoACallAndAnInstructionStepRunsOne)
{
    standAt(6, "/* second */");
    stopAfter([] { tcSingleStep(3, 0); });   // source level, into
    EXPECT_EQ(pc(), image_->statement("/* twice */").offset);

    standAt(6, "/* second */");
    stopAfter([] { tcSingleStep(3, 1); });   // source level, over
    EXPECT_EQ(pc(), image_->statement("/* third */").offset);
    EXPECT_EQ(readWord(0xB000), 6);

    // One instruction: one step of the CPU, and PC moves on by it.
    const uint16_t before = pc();
    const unsigned long long steps = std::stoull(okValue(board.command("target steps")));
    stopAfter([] { tcSingleStep(2, 0); });
    EXPECT_EQ(std::stoull(okValue(board.command("target steps"))), steps + 1);
    EXPECT_GT(pc(), before);
    EXPECT_LE(pc(), before + 4);
}

TEST_P(KernelTest, StopHaltsARunningLoopWhoseMemoryReadsLiveAndRegistersCanBeWritten)
{
    start();
    writeWord(kModeWord, 1);
    tcRunProgram();
    // While the loop runs, its counter moves under the link's reads.
    const uint16_t early = readWord(0xB006);
    ASSERT_TRUE(pumpUntil([early] { return readWord(0xB006) != early; }));
    EXPECT_EQ(state().substr(0, 8), "running ");
    // Registers cannot be written while it runs.
    EXPECT_NE(tcErrorOf([] { tcWriteRegisters(gTargetRegisters); }), 0u);
    stopAfter(tcStopProgram);
    EXPECT_NE(state().find("stopped"), std::string::npos);
    EXPECT_NE(state().find(" stop"), std::string::npos);
    const uint16_t stopped = readWord(0xB006);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(readWord(0xB006), stopped) << "a stopped program changes nothing";

    TargetRegisters registers = gTargetRegisters;
    registers.hl = 0x5A5A;
    tcWriteRegisters(registers);
    tcReadRegisters();
    EXPECT_EQ(gTargetRegisters.hl, 0x5A5A);
    EXPECT_EQ(gTargetRegisters.pc.offset, registers.pc.offset);
}

TEST_P(KernelTest, WatchesRunTheirCodeAndAFaultingOneLeavesTheProgramRunning)
{
    standAt(6, "/* third */");
    const ADDR24 watch = findFunctionAddress("watchI");
    ASSERT_NE(watch.offset, 0);
    // Watch code that is an undefined instruction.
    const uint8_t faulty[] = {0xED, 0x00, 0xC9};
    tcWritePhysical(0x3000, sizeof faulty, faulty);
    tcAddWatch(watch.page, watch.offset, 12);
    tcAddWatch(0, 0x3000, 3);
    tcRunWatches();
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.watchRefreshes == 1; }));
    EXPECT_EQ(gWatchResults[0].unused, 0) << "status: a result";
    EXPECT_EQ(gWatchResults[0].typeCode, 2);
    EXPECT_EQ(gWatchResults[0].value[0], 12);   // i = twice(6)
    EXPECT_EQ(gWatchResults[0].value[1], 0);
    EXPECT_EQ(gWatchResults[0].location, storedForm(watch));
    EXPECT_EQ(gWatchResults[0].codeSize, 12);
    EXPECT_EQ(gWatchResults[1].unused, 2) << "status: a fault";
    EXPECT_EQ(gWatchResults[1].typeCode, 0);
    EXPECT_EQ(gWatchResults[1].location, 0x3000u);
    // The watches ran on a copy: the program stands where it stood and runs on.
    tcReadRegisters();
    EXPECT_EQ(pc(), image_->statement("/* third */").offset);
    runToStop();
    EXPECT_EQ(state().substr(0, 7), "exited ");
}

TEST_P(KernelTest, ProgramOutputArrivesInOrderInMessagesOfAtMost128Bytes)
{
    start();
    writeWord(kModeWord, 2);
    runToStop();
    std::string output;
    for (const std::string& message : gTargetEvents.stdioOutput)
        output += message;
    EXPECT_EQ(output, "hello\n");
    EXPECT_EQ(okValue(board.command("target stdout")), hexText("hello\n"));

    gTargetEvents.stdioOutput.clear();
    const int framesBefore = board.stats().frames;
    start();
    writeWord(kModeWord, 3);
    runToStop();
    std::string expected;
    for (int k = 0; k < 300; ++k)
        expected += static_cast<char>('a' + k % 26);
    // Messages of at most 128 bytes, in order, each acknowledged before the
    // next went. A slice end sends what is queued too, so how full the
    // largest message gets depends on how soon the IDE's acknowledgement
    // comes back: only the bound is fixed.
    output.clear();
    size_t largest = 0;
    for (const std::string& message : gTargetEvents.stdioOutput) {
        largest = std::max(largest, message.size());
        output += message;
    }
    EXPECT_EQ(output, expected);
    EXPECT_GT(largest, 0u);
    EXPECT_LE(largest, 128u);
    EXPECT_GE(gTargetEvents.stdioOutput.size(), 3u);
    int acknowledgements = 0;
    for (int i = framesBefore; i < board.stats().frames; ++i) {
        const SimBoard::Frame frame = board.frame(i);
        acknowledgements += frame.type == 1 && frame.subtype == (21 | 0x80);
    }
    EXPECT_EQ(acknowledgements, static_cast<int>(gTargetEvents.stdioOutput.size()));
    EXPECT_EQ(state().substr(0, 7), "exited ");
}

TEST_P(KernelTest, GetcharTakesTheAnnouncedCharactersInOrder)
{
    start();
    writeWord(kModeWord, 4);
    tcSendStdioCharCount(2);
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.charRequests == 1; }));
    tcSendStdioChar('x');
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.charRequests == 2; }));
    tcSendStdioChar('y');
    runToStop();
    EXPECT_EQ(state().substr(0, 7), "exited ");
    EXPECT_EQ(readWord(0xB002), 'x');
    EXPECT_EQ(readWord(0xB004), 'y');
}

TEST_P(KernelTest, ARunTimeErrorStopsAtTheExitRoutineWithItsCodeAndPlace)
{
    start();
    writeWord(kModeWord, 5);
    runToStop();
    EXPECT_EQ(pc(), gExitFunctionAddress);
    EXPECT_EQ(gTargetRegisters.hl & 0xFF, 230);
    // HL' is the call that reported it, inside main.
    const FunctionRecord* main = nullptr;
    for (const FunctionRecord* record = firstFunctionRecord(); record; record = record->next)
        if (std::string(record->name) == "main")
            main = record;
    ASSERT_NE(main, nullptr);
    EXPECT_GE(gTargetRegisters.hlAlt, main->start.offset);
    EXPECT_LE(gTargetRegisters.hlAlt, main->end.offset);
    EXPECT_NE(state().find("runtime-error"), std::string::npos);
}

TEST_P(KernelTest, AReconnectKeepsTheStoppedProgramAndARuleStillOverridesTheStart)
{
    standAt(6, "/* third */");
    tcCloseConnection();
    openTarget();
    gTargetRegisters = TargetRegisters();
    tcReadRegisters();
    EXPECT_EQ(pc(), image_->statement("/* third */").offset);
    EXPECT_NE(state().find("stopped"), std::string::npos);
    runToStop();
    EXPECT_EQ(state().substr(0, 7), "exited ");

    // A rule answers the start; the kernel never sees it.
    board.setRule(1, 6, "ack");
    const std::string steps = board.command("target steps");
    tcStartProgram();
    EXPECT_EQ(state().substr(0, 7), "exited ");
    EXPECT_EQ(board.command("target steps"), steps);
}

TEST_P(KernelTest, AProgramPrintingWhenItsLinkDropsRunsOnAndTheNextStartsOutputArrives)
{
    start();
    writeWord(kModeWord, 7);
    tcRunProgram();
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.stdioOutput.size() >= 2; }, 5000));
    const int closed = board.stats().closed;
    tcCloseConnection();
    ASSERT_TRUE(board.waitClosed(closed + 1));
    // With no line the program prints on: what it sends is lost, and
    // nothing waits for an acknowledgement.
    const size_t printed = okValue(board.command("target stdout")).size();
    ASSERT_TRUE(pumpUntil([&] { return okValue(board.command("target stdout")).size() > printed + 4096; }, 5000))
        << "the program waits for a line that has gone";
    EXPECT_EQ(state().substr(0, 7), "running");

    // A new connection and start: the new run's output and stop arrive.
    openTarget();
    start();
    gTargetEvents.stdioOutput.clear();   // what the printing run sent before
    writeWord(kModeWord, 2);
    runToStop();
    std::string output;
    for (const std::string& message : gTargetEvents.stdioOutput)
        output += message;
    EXPECT_EQ(output, "hello\n");
    EXPECT_EQ(state().substr(0, 7), "exited ");
}

TEST_P(KernelTest, AResetALoaderResetAndABiosStartStopTheProgramAndEmptyItsOutput)
{
    const struct {
        const char* name;
        void (*request)();
    } rows[] = {
        {"reset", [] { tcResetTarget(); }},
        {"loader reset", [] { tcSendResetCommand(); }},
        {"BIOS start", [] { tcStartBios(1); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        writeWord(kModeWord, 7);
        tcRunProgram();
        ASSERT_TRUE(pumpUntil([] { return !gTargetEvents.stdioOutput.empty(); }, 5000));
        row.request();
        EXPECT_TRUE(pumpUntil([this] { return state().rfind("not-started", 0) == 0; }, 5000)) << state();
        // Output the stopped program queued never follows.
        start();
        gTargetEvents.stdioOutput.clear();   // what it sent before the stop
        writeWord(kModeWord, 2);
        runToStop();
        std::string output;
        for (const std::string& message : gTargetEvents.stdioOutput)
            output += message;
        EXPECT_EQ(output, "hello\n");
        gTargetEvents.stdioOutput.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(MakersCpu, KernelTest, testing::Values(kMakerCpu),
                         [](const testing::TestParamInfo<int>&) { return std::string("kx5"); });

// --- Staged flash

class BoardStagingTest : public TcTest {};

// Where the debug tag lives, counted down from the top of the 1 MB, and
// how far below it the staged flash lies.
constexpr uint32_t kTagPlace = 0x1002;
constexpr uint32_t kStaged = 0x80000;

TEST_F(BoardStagingTest, TheDebugTagStagedBeforeTheBiosStartReadsBackAtItsPlaceAfter)
{
    openTarget();
    // A pilot image begins the staged mapping.
    const uint8_t pilot[] = {0x00, 0xE1, 0x00, 0x00, 0x02, 0x00, 0xC3, 0x00};
    const int frames = board.stats().frames;
    tcSendMessage(1, 60, pilot, sizeof pilot);
    ASSERT_TRUE(board.waitFrames(frames + 1));
    EXPECT_EQ(board.command("target staging"), "ok on");
    tcSetDebugTag(0x1234, kTagPlace + kStaged);
    EXPECT_EQ(okValue(board.command("target peek feffd 2")), "3412") << "the staged write lands at its place";
    uint8_t tag[2] = {};
    tcGetDebugTag(tag, kTagPlace + kStaged);
    EXPECT_EQ(tag[0] | tag[1] << 8, 0x1234);

    tcStartBios(1);
    tag[0] = tag[1] = 0;
    tcGetDebugTag(tag, kTagPlace);
    EXPECT_EQ(tag[0] | tag[1] << 8, 0x1234) << "the BIOS reads it where it is";
    tcGetDebugTag(tag, kTagPlace + kStaged);
    EXPECT_NE(tag[0] | tag[1] << 8, 0x1234) << "after the BIOS start no address is mapped";
    EXPECT_EQ(board.command("target staging"), "ok off");
    EXPECT_EQ(board.command("target bios"), "ok 1");
}

// --- Over the serial pair

class SerialKernelTest : public SerialLinkTest {
protected:
    void SetUp() override
    {
        SerialLinkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gTcState = TcState();
        gSendFlags = 0;
        gTargetRegisters = TargetRegisters();
        recordTargetEvents();
        image_ = std::make_unique<ProgramImage>(kMakerCpu);
        ASSERT_TRUE(image_->compiled()) << image_->listing();
        ASSERT_EQ(board.command("target cpu kx5"), "ok");
        startBoardLine("framed");
        ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
        tcRegisterMessages();
        tcSetRetries(2);
        tcSetTimeout(kPatientMs);
        image_->download();
        tcSetSendFlag(3, true);
    }
    void TearDown() override
    {
        linkClose();
        gTcState = TcState();
        SerialLinkTest::TearDown();
    }

    std::unique_ptr<ProgramImage> image_;
};

TEST_F(SerialKernelTest, StartAndABreakpointWorkOverTheSerialLine)
{
    tcStartProgram();
    ASSERT_EQ(gTargetEvents.targetStopped, 1);
    EXPECT_EQ(gTargetRegisters.pc.offset, image_->statement("/* first */").offset);
    writeWord(kModeWord, 6);
    const ADDR24 third = image_->statement("/* third */");
    tcToggleBreakpoint(storedForm(third) - 1, 0x12, 0);
    tcRunProgram();
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.targetStopped == 2; }));
    EXPECT_EQ(gTargetRegisters.pc.offset, third.offset);
    EXPECT_EQ(readWord(0xB000), 6);
}

} // namespace
