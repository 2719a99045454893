// Test fixture for the link against the simulated board.
#include "tests/compcore/link/link_fixture.h"

#include "platform/md5/md5.h"

#include <cstring>

// Gives link tests a real owner window, digests for the login and the same starting state for each
// test. A test sets gOwnerAction and posts WM_TEST_ACTION; ownerProc runs the action when the
// thread next dispatches messages, which may be in the middle of a link call that waits. SetUp
// resets the shared globals and the board's login before a test calls openBoard(), and TearDown
// closes the link before the window goes.
std::function<void()> gOwnerAction;
int gProviderCalls = 0;
DWORD gSlowProviderMs = 0;

namespace {
// Providers return a pointer to this buffer, so it must outlive the call; the next digest
// overwrites it.
std::uint8_t gDigest[16];

const std::uint8_t* digestOf(const char* phrase)
{
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const unsigned char*>(phrase), static_cast<unsigned int>(std::strlen(phrase)));
    MD5Final(&context);
    std::memcpy(gDigest, context.digest, sizeof gDigest);
    return gDigest;
}

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TEST_ACTION) {
        // A message can be dispatched when no action is set, and calling an empty std::function
        // would throw.
        if (gOwnerAction) {
            gOwnerAction();
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

const char* ownerClass()
{
    // Static, so the class is registered once per process; a second registration of the name would
    // fail.
    static const char* name = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ownerProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VireonLinkTestOwner";
        RegisterClassA(&windowClass);
        return "VireonLinkTestOwner";
    }();
    return name;
}
} // namespace

const std::uint8_t* secretDigestProvider()
{
    ++gProviderCalls;
    return digestOf("secret");
}

const std::uint8_t* nullDigestProvider()
{
    ++gProviderCalls;
    return nullptr;
}

const std::uint8_t* slowSecretDigestProvider()
{
    ++gProviderCalls;
    // Like a pass-phrase dialog: keeps the thread's messages flowing while
    // the user takes their time.
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 0x20, 32 ms.
    while (GetTickCount() - start < gSlowProviderMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return digestOf("secret");
}

void LinkTest::SetUp()
{
    ASSERT_TRUE(board.started());
    owner = CreateWindowExA(0, ownerClass(), "link owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    gOwnerAction = nullptr;
    gProviderCalls = 0;
    gSlowProviderMs = 0;
    gTcpConnectPeriodMs = kPatientMs;
    gReaderStopLimitMs = kReaderStopLimitMs;
    board.setLogin(1, "secret");
}

void LinkTest::TearDown()
{
    // Cleared first: an action may capture the test object and must not run while the link closes.
    gOwnerAction = nullptr;
    linkClose();
    gLinkOwner = nullptr;
    if (owner) {
        DestroyWindow(owner);
    }
}

TCOptionsType LinkTest::tcpOptions(std::uint16_t port, std::int32_t timeoutMs, std::int32_t retries) const
{
    TCOptionsType options;
    options.useTcp = 1;
    options.ethernetResponseTimeout = timeoutMs;
    options.ethernetRetryCount = retries;
    options.ethernetPollInterval = 30000;
    std::strcpy(options.netAddress, "127.0.0.1");
    options.tcpPort = port;
    return options;
}

int LinkTest::openBoard(std::int32_t timeoutMs, std::int32_t retries, int mode)
{
    return linkOpen(owner, boardOptions(timeoutMs, retries), mode, secretDigestProvider);
}

void LinkTest::registerReplySlot(int type, int subtype)
{
    // With no handler, linkSend() waits on this slot and puts the answer into the caller's buffer.
    linkRegisterSlot(type, subtype, nullptr, 0, true, true);
}
