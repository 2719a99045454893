// Bringing a bare board up over the serial line: the cold loader's byte
// stream, the pilot BIOS's header, echo and check, and the whole way from a
// raw open to a framed request answered by the board.
#include "tests/compcore/link/serial/serial_fixture.h"

#include "compcore/link/link_clock.h"
#include "compcore/link/loader_senders.h"
#include "tests/support/temp_folder.h"

namespace {
// Our own loader bytes, written by the test.
const std::string kColdLoader("\x01\x02\x03\x84\x05\x06\x80\x24\x80\xAA", 10);
// The image starts at the first 0xCC, so the board is expected to get cc010203 and not the two
// bytes in front.
const std::string kPilot("\x11\x22\xCC\x01\x02\x03", 6);

DWORD priorityClass()
{
    return GetPriorityClass(GetCurrentProcess());
}

// Holds the priority class at the latest dump, whereas gFirstPortStateMs keeps the time of the
// first port-state call only.
DWORD gPriorityDuringTransfer = 0;
std::uint32_t gFirstPortStateMs = 0;

void notePriority(const std::uint8_t*, std::size_t)
{
    gPriorityDuringTransfer = priorityClass();
}

void notePortState(const void*, std::size_t, int, int)
{
    // 0 stands for "not called yet", so a test has to set the variable back to 0 before the call
    // it wants to time.
    if (gFirstPortStateMs == 0) {
        gFirstPortStateMs = nowMs();
    }
}
} // namespace

TEST_F(SerialLinkTest, ColdLoaderSendsItsTripletsBetweenTheStartAndEndSequences)
{
    struct Case {
        const char* name;
        bool present;
        std::string file;
        std::int32_t verifyDsr;
        int code;
        const char* stream;
    };
    // In the plain stream 805040 and 800e20 go first, then the file's triplets 010203 and 840506,
    // then 800e30, and last the file's own closing triplet 802480. The file's tenth byte, AA, is
    // not sent. The last case lacks the final 80, so its closing triplet is incomplete and the
    // file is refused.
    const Case cases[] = {
        {"plain", true, kColdLoader, 0, 0, "805040800e20010203840506800e30802480"},
        // DSR never changes on a line without modem lines.
        {"verify DSR", true, kColdLoader, 1, 5000, "805040800e20010203840506800e30802480"},
        // A file that cannot be sent leaves the board alone: no reset, no
        // byte (the marker 11 is written after the failed call).
        {"missing file", false, "", 0, 5001, "11"},
        {"no end marker", true, std::string("\x01\x02\x03\x84\x05\x06\x80\x24", 8), 0, 5001, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh board line per case.
        SimBoard fresh;
        ASSERT_TRUE(fresh.started());
        ASSERT_EQ(fresh.command("serial " + std::to_string(boardPort) + " cold"), "ok");
        TempFolder folder;
        if (c.present) {
            folder.addFile("coldload.bin", c.file);
        }
        TCOptionsType options = serialOptions();
        options.verifyDsr = c.verifyDsr;
        // Mode 0 opens the port raw. The loader's bytes go out through raw writes, which a framed
        // link refuses.
        ASSERT_EQ(linkOpen(owner, options, 0, nullptr), 0);
        const DWORD before = priorityClass();
        EXPECT_EQ(linkSendColdLoader(folder.file("coldload.bin"), 2400), c.code);
        // The class must be back to what it was after failed calls too, so this is checked in
        // every case.
        EXPECT_EQ(priorityClass(), before);
        // An empty stream alone could mean that bytes are still on their way. Once the marker has
        // arrived as the only byte, nothing was sent before it.
        if (c.code == 5001) {
            const std::uint8_t marker = 0x11;
            gSerialConnection->rawWrite(&marker, 1);
        }
        const std::string expected = c.stream;
        ASSERT_TRUE(pumpUntil([&] { return fresh.command("bootstrap cold") == "ok " + expected; }, 5000))
            << fresh.command("bootstrap cold");
        // With verify DSR the call reports 5000, yet the whole stream went out, so the board has
        // moved on to the pilot phase there as well.
        EXPECT_EQ(fresh.command("bootstrap phase"), c.code == 5001 ? "ok cold" : "ok pilot");
        linkClose();
    }
}

TEST_F(SerialLinkTest, PilotBiosGoesOutWithItsHeaderAndIsCheckedByTheBoard)
{
    struct Case {
        const char* name;
        bool present;
        std::string file;
        const char* echo;
        const char* check;
        int code;
        const char* header;   // as the board saw it ("" when none expected)
        const char* image;
    };
    // The header 00400000040044 is the load address 0x4000 in four bytes, low byte first, the
    // image length 4 in two bytes, and the low byte of the sum of those six: 0x40 + 0x04 = 0x44.
    // For the one-byte image the sum is 0x40 + 0x01 = 0x41. The last case makes an image of 1 +
    // 0xFFFF = 0x10000 bytes, one more than the two length bytes can hold, and is refused before a
    // header goes out.
    const Case cases[] = {
        {"plain", true, kPilot, "right", "right", 0, "00400000040044", "cc010203"},
        {"only the last byte is 0xCC", true, std::string("\x11\x22\xCC", 3), "right", "right", 0,
         "00400000010041", "cc"},
        {"echo wrong", true, kPilot, "wrong", "right", 6008, "00400000040044", ""},
        {"echo silent", true, kPilot, "silent", "right", 2002, "00400000040044", ""},
        {"check wrong", true, kPilot, "right", "wrong", 6008, "00400000040044", "cc010203"},
        {"no 0xCC", true, std::string("\x11\x22\x33", 3), "right", "right", 6007, "", ""},
        {"missing file", false, "", "right", "right", 6007, "", ""},
        {"image of 0x10000 bytes", true, std::string(1, '\xCC') + std::string(0xFFFF, '\x01'), "right", "right",
         6007, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimBoard fresh;
        ASSERT_TRUE(fresh.started());
        ASSERT_EQ(fresh.command("serial " + std::to_string(boardPort) + " pilot"), "ok");
        fresh.command(std::string("bootstrap echo ") + c.echo);
        fresh.command(std::string("bootstrap check ") + c.check);
        TempFolder folder;
        if (c.present) {
            folder.addFile("pilot.bin", c.file);
        }
        ASSERT_EQ(linkOpen(owner, serialOptions(), 0, nullptr), 0);
        const DWORD before = priorityClass();
        EXPECT_EQ(linkSendPilotBios(folder.file("pilot.bin"), 57600), c.code);
        EXPECT_EQ(priorityClass(), before);
        // The busy mark must be down after a failure as well as after a success.
        EXPECT_EQ(gLinkBusy, 0);
        // The board answers "ok -" when it has seen no header bytes.
        const std::string header = *c.header ? std::string("ok ") + c.header : "ok -";
        EXPECT_TRUE(pumpUntil([&] { return fresh.command("bootstrap header") == header; }, 3000))
            << fresh.command("bootstrap header");
        // An empty text in the table means the image is not looked at in that case.
        if (*c.image) {
            const std::string image = std::string("ok ") + c.image;
            EXPECT_TRUE(pumpUntil([&] { return fresh.command("bootstrap image") == image; }, 3000))
                << fresh.command("bootstrap image");
        }
        linkClose();
    }
}

TEST_F(SerialLinkTest, UsbSwitchWaitsBeforeTheReopenAndLeavesThePriorityAlone)
{
    startBoardLine("pilot");
    TempFolder folder;
    folder.addFile("pilot.bin", kPilot);
    ASSERT_EQ(linkOpen(owner, serialOptions(), 0, nullptr), 0);
    linkSetUsbSerialOptions(1, 300);
    gFirstPortStateMs = 0;
    // 0 is no priority class, so the comparison below also fails if the dump hook was never
    // called.
    gPriorityDuringTransfer = 0;
    linkSetTraceHooks(nullptr, nullptr, notePriority, notePortState, nullptr, nullptr, 1, 0);
    const DWORD before = priorityClass();
    // Taken before the call, so the time to the first port-state report includes the 300 ms wait
    // set above.
    const std::uint32_t start = nowMs();
    EXPECT_EQ(linkSendPilotBios(folder.file("pilot.bin"), 57600), 0);
    ASSERT_NE(gFirstPortStateMs, 0u);
    EXPECT_GE(gFirstPortStateMs - start, 300u);
    EXPECT_EQ(gPriorityDuringTransfer, before);
    EXPECT_EQ(priorityClass(), before);
}

TEST_F(SerialLinkTest, BareBoardComesUpFromRawOpenToAnsweredFramedRequest)
{
    startBoardLine("cold");
    TempFolder folder;
    folder.addFile("coldload.bin", kColdLoader);
    folder.addFile("pilot.bin", kPilot);
    ASSERT_EQ(linkOpen(owner, serialOptions(), 0, nullptr), 0);
    // The order is fixed: the cold loader takes the board from its cold phase to the pilot phase,
    // and only there does it accept the pilot BIOS.
    ASSERT_EQ(linkSendColdLoader(folder.file("coldload.bin"), 2400), 0);
    ASSERT_EQ(linkSendPilotBios(folder.file("pilot.bin"), 57600), 0);
    // Opens again in framed mode without a close in between, once the pilot BIOS is accepted. From
    // here on the board expects frames instead of raw bytes.
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    registerReplySlot(kLinkSys, 1);
    EXPECT_EQ(linkSend(kLinkSys, 1, nullptr, 0), 0);
    EXPECT_EQ(bootstrap("phase"), "framed");
    ASSERT_TRUE(board.waitFrames(1));
    EXPECT_EQ(board.frame(0).subtype, 1);
}
