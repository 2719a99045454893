// Test fixture for the link against the simulated board: a real hidden
// owner window on the test's thread, TCP options for the board on
// 127.0.0.1, pass-phrase providers, and message pumping helpers.
#pragma once

#include "compcore/link/link_operations.h"
#include "tests/board/board_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Messages the tests post to the owner; the owner's own procedure (behind
// the link's) runs `gOwnerAction` for them.
constexpr UINT WM_TEST_ACTION = WM_APP + 1;
extern std::function<void()> gOwnerAction;

// Providers: the digest of "secret", a null one, one that pumps messages for
// a while before answering. Each counts its calls.
extern int gProviderCalls;
const std::uint8_t* secretDigestProvider();
const std::uint8_t* nullDigestProvider();
extern DWORD gSlowProviderMs;
const std::uint8_t* slowSecretDigestProvider();

// Pumps the thread's messages until `done` or the time is up; returns done().
bool pumpUntil(const std::function<bool()>& done, DWORD limitMs = 5000);

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TCOptionsType tcpOptions(std::uint16_t port, std::int32_t timeoutMs = 300, std::int32_t retries = 0) const;
    TCOptionsType boardOptions(std::int32_t timeoutMs = 300, std::int32_t retries = 0) const
    {
        return tcpOptions(board.port(), timeoutMs, retries);
    }
    // Opens the link to the board with the "secret" login.
    int openBoard(std::int32_t timeoutMs = 300, std::int32_t retries = 0, int mode = 1);
    // Registers a waiting reply slot on the current connection.
    static void registerReplySlot(int type, int subtype);

    SimBoard board;
    HWND owner = nullptr;
};
