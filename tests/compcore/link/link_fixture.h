// Test fixture for the link against the simulated board: a real hidden
// owner window on the test's thread, TCP options for the board on
// 127.0.0.1, pass-phrase providers, and message pumping helpers.
#pragma once

#include "compcore/link/link_operations.h"
#include "tests/board/board_client.h"
#include "tests/support/message_pump.h"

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

// A time-out for waits that must end by an answer or an event: the same
// patience as the shared message pump's.
constexpr std::int32_t kPatientMs = static_cast<std::int32_t>(kPatientWaitMs);
// A time-out that a test lets run out: the board stays silent, so it is the
// board's behaviour, not the machine's speed, that decides the outcome.
constexpr std::int32_t kShortMs = 300;


class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TCOptionsType tcpOptions(std::uint16_t port, std::int32_t timeoutMs = kPatientMs, std::int32_t retries = 0) const;
    TCOptionsType boardOptions(std::int32_t timeoutMs = kPatientMs, std::int32_t retries = 0) const
    {
        return tcpOptions(board.port(), timeoutMs, retries);
    }
    // Opens the link to the board with the "secret" login.
    int openBoard(std::int32_t timeoutMs = kPatientMs, std::int32_t retries = 0, int mode = 1);
    // Registers a waiting reply slot on the current connection.
    static void registerReplySlot(int type, int subtype);

    SimBoard board;
    HWND owner = nullptr;
};
