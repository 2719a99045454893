// The program's start over the serial pair: no re-send, a short time-out,
// and the link's own values back afterwards.
#include "compcore/base/exceptions.h"
#include "compcore/base/qn_string.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/target_options_store.h"
#include "gui/app/debugger/debugger_control.h"
#include "tests/compcore/link/serial/serial_fixture.h"
#include "tests/gui/app/debugger/debugger_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The time-out message of a request the target never answered.
constexpr std::uint32_t kNoAnswerMessage = 5160;

class SerialStartTest : public SerialLinkTest {
protected:
    void SetUp() override
    {
        SerialLinkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!gStringTable)
            initQnStrings();
        gTcState = TcState();
        gSendFlags = 0;
        getTargetOptions(saved_);
        TCOptionsType options = saved_;
        options.useTcp = 0;
        setTargetOptions(options);
        program_ = std::make_unique<DebugProgram>();
        ASSERT_TRUE(program_->compiled()) << program_->listing();
        ASSERT_EQ(board.command("target cpu kx5"), "ok");
        startBoardLine("framed");
        ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
        tcRegisterMessages();
        tcSetRetries(2);
        tcSetTimeout(kPatientMs);
        program_->download();
    }
    void TearDown() override
    {
        linkClose();
        gTcState = TcState();
        setTargetOptions(saved_);
        SerialLinkTest::TearDown();
    }
    int starts(int since)
    {
        int count = 0;
        for (int i = since; i < board.stats().frames; ++i) {
            const SimBoard::Frame frame = board.frame(i);
            count += frame.type == 1 && frame.subtype == 6;
        }
        return count;
    }

    std::unique_ptr<DebugProgram> program_;
    TCOptionsType saved_;
};

TEST_F(SerialStartTest, TheStartIsSentOnceWithAShortTimeOutAndTheLinksValuesComeBack)
{
    EXPECT_EQ(startProgram(), 1);
    EXPECT_EQ(gTargetRegisters.pc.offset, program_->statement("/* first */").offset);
    EXPECT_EQ(tcGetRetries(), 2);
    EXPECT_EQ(tcGetTimeout(), kPatientMs);

    // An answer 600 ms late: the start fails at 500 ms, without a re-send,
    // and the values stay as the start set them (the command's failure
    // policy closes the link).
    board.setRule(1, 6, "ack", "-", 600, 0);
    const int frames = board.stats().frames;
    std::uint32_t message = 0;
    try {
        startProgram();
    } catch (const xTCErr& error) {
        message = error.messageNumber();
    }
    EXPECT_EQ(message, kNoAnswerMessage);
    EXPECT_FALSE(gStartingProgram);
    pumpUntil([] { return false; }, 800);
    EXPECT_EQ(starts(frames), 1);
    EXPECT_EQ(tcGetRetries(), 0);
    EXPECT_EQ(tcGetTimeout(), 500);
}

} // namespace
