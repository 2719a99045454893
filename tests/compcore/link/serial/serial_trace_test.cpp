// The trace log of a serial link: the port's opening with its settings.
#include "tests/compcore/link/serial/serial_fixture.h"

#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/link/trace_log.h"
#include "platform/services/shell_settings.h"
#include "tests/support/temp_folder.h"

namespace {

// Records the link's trace to tcout.txt and compares the text with known traffic. Each test makes
// a temporary folder the current directory, because the trace is read back from there, then
// enables tracing, opens the link, registers the slots and installs the hooks. The traffic
// follows, and the connection is closed before the final read of the file. Hooks, trace settings
// and current directory are process-wide, so each test puts them back at its end for the tests
// that run after it.
TEST_F(SerialLinkTest, AReopenedPortIsTracedWithItsSettings)
{
    TempFolder folder;
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    SetCurrentDirectoryA(folder.path().c_str());
    gTcTraceSettings.enabled = 1;

    startBoardLine("framed");
    tcOpenConnection(owner, serialOptions(), 1, nullptr);
    tcRegisterMessages();
    // The hooks go in after the first open, so the opening text looked for below has to come from
    // the second one, at 57600 baud.
    tcInstallTraceHooks();
    // Other settings reopen the port, with the trace file open.
    TCOptionsType slower = serialOptions();
    slower.biosBaud = 57600;
    tcOpenConnection(owner, slower, 1, nullptr);
    tcRegisterMessages();
    tcPollSys();
    tcCloseConnection();

    const std::string text = fileBytes(folder.file("tcout.txt"));
    const std::string opened = " COM" + std::to_string(idePort) + " opened\r\nBaud rate: 57600\r\n";
    EXPECT_NE(text.find(opened), std::string::npos) << text;
    EXPECT_NE(text.find("DTR flow control type: "), std::string::npos);
    EXPECT_NE(text.find("RTS flow control: "), std::string::npos);
    EXPECT_NE(text.find("Stop Bits (0,1,2 = 1, 1.5, 2): 0\r\n"), std::string::npos);
    EXPECT_NE(text.find(" port closed \r\n"), std::string::npos);
    // A serial frame decodes from its escaped image.
    EXPECT_NE(text.find(" send \r\nSYS/NOOP\r\n7e 02 00 00 01 00 00 0f 03 36 15 \r\n"), std::string::npos);

    linkSetTraceHooks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    gTcTraceSettings.enabled = 0;
    // Must happen before folder is destroyed: Windows does not remove a directory that is a
    // process's current directory.
    SetCurrentDirectoryA(previous);
}

TEST_F(SerialLinkTest, AReceivedFrameIsTracedWithEachEscapedByteDecodedOnce)
{
    TempFolder folder;
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    SetCurrentDirectoryA(folder.path().c_str());
    gTcTraceSettings.enabled = 1;
    gTcTraceSettings.verbose = 1;

    startBoardLine("framed");
    tcOpenConnection(owner, serialOptions(), 1, nullptr);
    tcRegisterMessages();
    tcInstallTraceHooks();
    // Program output holding the escape byte itself and a flag: both go
    // escaped on the line.
    ASSERT_EQ(board.command("send 1 21 617d627e63"), "ok");
    // The 0x7e is a character literal of its own because in one string "\x7ec" the hex escape
    // would swallow the c.
    const std::string expected = std::string("DBG/STDIO\r\na}b") + '\x7e' + "c\r\n";
    // Waits for the heading alone, so a payload decoded wrongly fails in the comparison below,
    // with the text printed, and not as a timeout.
    const auto traced = [&] { return fileBytes(folder.file("tcout.txt")).find(" receive\r\nDBG/STDIO") != std::string::npos; };
    EXPECT_TRUE(pumpUntil(traced, 5000));
    tcCloseConnection();

    const std::string text = fileBytes(folder.file("tcout.txt"));
    EXPECT_NE(text.find(expected), std::string::npos) << text;

    linkSetTraceHooks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    gTcTraceSettings.enabled = 0;
    gTcTraceSettings.verbose = 0;
    SetCurrentDirectoryA(previous);
}

} // namespace
