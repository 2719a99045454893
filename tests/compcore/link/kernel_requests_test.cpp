// The debug kernel's requests against the board as a target: payloads byte
// for byte, answers that go to handlers, the board's tables, and what
// happens without a connection.
#include "compcore/link/kernel_requests.h"
#include "tests/compcore/link/link_fixture.h"
#include "tests/compcore/link/request_slots.h"

#include <functional>
#include <string>

namespace {
// Runs debug requests against the simulated board and compares what the board received, stored and
// answered with what the caller got back. SetUp opens a logged-in link first and then registers
// the request slots. The tests look from three sides: lastFrame() gives the payload on the wire,
// board.command() the target's own state, and gHandlerCalls the order in which handlers ran.
// operations() is used twice, with a link to check payloads and after linkClose() to check that
// nothing is sent.
class KernelRequestsTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_EQ(openBoard(), 0);
        registerRequestSlots();
    }
    // Data of the last frame the board received, as hex.
    std::string lastFrame(int& subtype)
    {
        // Frames count from 0 and the login has already sent some, so the index is valid. After a
        // request that returns without waiting for the board, waitFrames() must come first, or
        // this may be an older frame.
        SimBoard::Frame frame = board.frame(board.stats().frames - 1);
        subtype = frame.subtype;
        return hexOf(frame.data.data(), frame.data.size());
    }
};

RegisterRecord sampleRegisters()
{
    RegisterRecord registers;
    for (std::size_t i = 0; i < kRegisterRecordSize; ++i) {
        // 27 distinct values, 0xA0 to 0xBA, so that a moved or dropped byte shows in the payload.
        registers.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    return registers;
}

struct Operation {
    const char* name;
    std::function<int()> run;
    int subtype;
    const char* payload;   // hex, "-" for none
};

const std::vector<Operation>& operations()
{
    // Numbers go low byte first: 115200 is 0x1C200 and travels as 00c20100, the watch address
    // 0x12E123 as 23e11200 with the 2 behind it. The write registers row is looked up by its index
    // 14, so a row added before it breaks that test.
    static const std::vector<Operation> table = {
        {"single step", [] { return linkSingleStep(1, 3); }, 1, "0a"},
        {"toggle breakpoint", [] { return linkToggleBreakpoint(0x12345, 0x02, 0); }, 2, "45230100020000"},
        {"clear breakpoints", [] { return linkClearBreakpoints(); }, 3, "-"},
        {"run", [] { return linkRunProgram(); }, 7, "-"},
        {"stop", [] { return linkStopProgram(); }, 8, "-"},
        {"add watch", [] { return linkAddWatch(0x12E123, 2); }, 9, "23e1120002"},
        {"delete watch", [] { return linkDeleteWatch(0x0102); }, 10, "0201"},
        {"delete all watches", [] { return linkDeleteAllWatches(); }, 11, "-"},
        {"run watches", [] { return linkRunWatches(); }, 13, "-"},
        {"char ready", [] { return linkSendStdioCharCount(3); }, 23, "03"},
        {"send flags", [] { return linkSetSendFlags(0x09); }, 16, "09"},
        {"poll", [] { return linkPollDebug(); }, 24, "-"},
        {"loader command", [] { return linkSendLoaderCommand(kLoaderResetTarget); }, 55, "04"},
        {"remote baud", [] { return linkSetRemoteBaudRate(115200); }, 53, "00c20100"},
        {"write registers", [] { return linkWriteRegisters(sampleRegisters()); }, 22,
         "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9ba"},
        {"reset", [] { return linkResetTarget(); }, 15, "-"},
    };
    return table;
}
} // namespace

TEST_F(KernelRequestsTest, PayloadsReachTheBoardByteForByte)
{
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.name);
        EXPECT_EQ(operation.run(), 0);
        int subtype = -1;
        EXPECT_EQ(lastFrame(subtype), operation.payload);
        EXPECT_EQ(subtype, operation.subtype);
    }
    // Every register is written but byte 3, which is always 0.
    std::string written = operations()[14].payload;
    // Two hex digits make a byte, so byte 3 is the text at 6 and 7: a0a1a2a3a4 becomes a0a1a200a4.
    written.replace(6, 2, "00");
    EXPECT_EQ(okValue(board.command("target regs")), written) << "the registers are stored";
    EXPECT_EQ(okValue(board.command("target sendflags")), "09");
}

TEST_F(KernelRequestsTest, EnabledOptionsSendsZerosAndReturnsTheAnswer)
{
    board.command("target options 070810");
    // 0xEE is in none of the answers, so it shows whether an output was written; the zeros in the
    // request show that these values are not sent.
    std::uint8_t bits = 0xEE, watches = 0xEE, breakpoints = 0xEE;
    ASSERT_EQ(linkGetEnabledOptions(bits, watches, breakpoints), 0);
    int subtype = -1;
    EXPECT_EQ(lastFrame(subtype), "000000");
    EXPECT_EQ(bits, 0x07);
    EXPECT_EQ(watches, 0x08);
    EXPECT_EQ(breakpoints, 0x10);

    // The refusal carries three bytes that would fit the outputs, the acknowledgement one byte too
    // few; neither may change them.
    struct Case {
        const char* kind;
        const char* data;
        int expected;
    } cases[] = {{"nak", "010203", 4122}, {"ack", "0102", 4123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        board.setRule(kLinkDbg, kDbgEnabledOptions, c.kind, c.data);
        bits = watches = breakpoints = 0xEE;
        EXPECT_EQ(linkGetEnabledOptions(bits, watches, breakpoints), c.expected);
        EXPECT_EQ(bits, 0xEE);
        EXPECT_EQ(watches, 0xEE);
        EXPECT_EQ(breakpoints, 0xEE);
    }
}

TEST_F(KernelRequestsTest, SendCharReturnsWithoutAnAnswer)
{
    const int before = board.stats().frames;
    EXPECT_EQ(linkSendStdioChar('x'), 0);
    EXPECT_EQ(linkSendStdioChar('y'), 0);
    // The sends did not wait, so the board may not have read both characters yet.
    ASSERT_TRUE(board.waitFrames(before + 2));
    EXPECT_EQ(okValue(board.command("target stdin")), "7879");
}

TEST_F(KernelRequestsTest, StartAndRegisterReadsEndAfterTheirHandlers)
{
    // Flag 0x08 makes the board send its registers with the start; with 0x00 further down only the
    // start's answer arrives.
    ASSERT_EQ(linkSetSendFlags(0x08), 0);
    ASSERT_EQ(linkStartProgram(), 0);
    const std::string registers = okValue(board.command("target regs"));
    ASSERT_EQ(gHandlerCalls.size(), 2u);
    EXPECT_EQ(gHandlerCalls[0], "registers:" + registers) << "the registers come before the start's answer";
    EXPECT_EQ(gHandlerCalls[1], "started:-");

    gHandlerCalls.clear();
    ASSERT_EQ(linkReadRegisters(), 0);
    ASSERT_EQ(gHandlerCalls.size(), 1u);
    EXPECT_EQ(gHandlerCalls[0], "registers:" + registers);
    EXPECT_EQ(bytesOfHex(registers).size(), kRegisterRecordSize);

    gHandlerCalls.clear();
    ASSERT_EQ(linkSetSendFlags(0x00), 0);
    ASSERT_EQ(linkStartProgram(), 0);
    EXPECT_EQ(gHandlerCalls, std::vector<std::string>{"started:-"});
}

TEST_F(KernelRequestsTest, BoardKeepsBreakpointsAndWatches)
{
    board.command("target bpmax 2");
    EXPECT_EQ(linkToggleBreakpoint(0x05E010, 0x02, 7), 0);
    EXPECT_EQ(linkToggleBreakpoint(0x001010, 0x02, 0), 0);
    // The board lists a folded address, the top byte times 0x1000 plus the low 16 bits: 0x05E010
    // gives 0x5000 + 0xE010 = 0x13010.
    EXPECT_EQ(okValue(board.command("target bps")), "2 13010:2:7 1010:2:0");
    EXPECT_EQ(linkToggleBreakpoint(0x002000, 0x02, 0), 4122) << "the table is full";
    // Another window form of the same byte is the same breakpoint: it is
    // updated, and removed with the flag 0x04.
    EXPECT_EQ(linkToggleBreakpoint(0x04F010, 0x12, 9), 0);
    // 0x4000 + 0xF010 is 0x13010 again, so the row is rewritten in place, which works although the
    // table is full.
    EXPECT_EQ(okValue(board.command("target bps")), "2 13010:12:9 1010:2:0");
    EXPECT_EQ(linkToggleBreakpoint(0x04F010, 0x04, 0), 0);
    EXPECT_EQ(okValue(board.command("target bps")), "1 1010:2:0");
    EXPECT_EQ(linkClearBreakpoints(), 0);
    EXPECT_EQ(okValue(board.command("target bps")), "0");

    EXPECT_EQ(linkAddWatch(0x12E123, 2), 0);
    EXPECT_EQ(linkAddWatch(0x001000, 4), 0);
    EXPECT_EQ(linkAddWatch(0x002000, 1), 0);
    // The argument is a position counted from 0, so 1 removes 0x001000, the second of three.
    EXPECT_EQ(linkDeleteWatch(1), 0);
    EXPECT_EQ(okValue(board.command("target watches")), "2 12e123:2 2000:1");
    EXPECT_EQ(linkDeleteAllWatches(), 0);
    EXPECT_EQ(okValue(board.command("target watches")), "0");

    // The watch table holds what ENABLEDOPTIONS says.
    board.command("target options 070210");
    // The middle byte of 070210 is the watch limit, here 2.
    EXPECT_EQ(linkAddWatch(0x001000, 2), 0);
    EXPECT_EQ(linkAddWatch(0x001002, 2), 0);
    EXPECT_EQ(linkAddWatch(0x001004, 2), 4122) << "the table is full";
    EXPECT_EQ(linkDeleteWatch(5), 0) << "out of range: nothing";
    EXPECT_EQ(okValue(board.command("target watches")), "2 1000:2 1002:2");
}

TEST_F(KernelRequestsTest, WithoutAConnectionOnlyTheResetFails)
{
    ASSERT_EQ(linkClose(), 0);
    const int before = board.stats().frames;
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.name);
        EXPECT_EQ(operation.run(), operation.subtype == kDbgReset ? 4000 : 0);
    }
    std::uint8_t bits = 0xEE, watches = 0xEE, breakpoints = 0xEE;
    EXPECT_EQ(linkGetEnabledOptions(bits, watches, breakpoints), 0);
    // A result of 0 does not prove that an answer came: without a link the outputs keep what the
    // caller put in them.
    EXPECT_EQ(bits, 0xEE);
    EXPECT_EQ(linkStartProgram(), 0);
    EXPECT_EQ(linkReadRegisters(), 0);
    EXPECT_EQ(linkSendStdioChar('x'), 0);
    EXPECT_EQ(board.stats().frames, before);
}
