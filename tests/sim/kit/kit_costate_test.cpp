// The costatement routines of the kit on their own: what "funcblk_entry"
// makes of a state record (stopped, no point, a bad check byte, a point in
// root memory and one in the xmem window), what "funcblk_exit" clears, and
// the start-up table "funcblk_init" reads behind its call.
#include "tests/sim/kit/kit_fixture.h"

namespace {

using KitCostateTest = KitTest;

constexpr uint8_t kZeroFlag = 0x40;
constexpr uint16_t kState = 0x7000;
constexpr uint16_t kOther = 0x7010;

// A state record: status, resume offset, page, check byte (right unless
// told otherwise), waitfor byte, then 7 bytes of 0x5A.
Bytes state(uint8_t status, uint16_t offset, uint8_t page, int checkDelta = 0)
{
    const uint8_t lo = static_cast<uint8_t>(offset);
    const uint8_t hi = static_cast<uint8_t>(offset >> 8);
    Bytes bytes = {status, lo, hi, page, static_cast<uint8_t>((lo ^ hi ^ page) + checkDelta), 1};
    bytes.insert(bytes.end(), 7, 0x5A);
    return bytes;
}

// Code that leaves HL = 0x1234 and goes to the return stop.
Bytes resumed(uint16_t stop)
{
    return {0x21, 0x34, 0x12, 0xC3, static_cast<uint8_t>(stop), static_cast<uint8_t>(stop >> 8)};
}

TEST_P(KitCostateTest, EntryAnswersStoppedStartOrGoesOnAtAValidPoint)
{
    struct Case {
        const char* what;
        Bytes record;
        bool zero;      // answered Z (stopped)
        bool resumes;   // went on at the point
    };
    const Case cases[] = {
        {"stopped", state(3, kScratch, 0), true, false},
        {"running without a point", state(2, 0, 0), false, false},
        {"a bad check byte", state(2, kScratch, 0, 1), false, false},
        {"zeroed memory", Bytes(13, 0), false, false},
        {"a valid point", state(2, kScratch, 0), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim().load(kState, c.record);
        sim().load(kScratch, resumed(kReturnStop));
        regs().sp = kStackTop;
        regs().main.setHl(kState);
        run("funcblk_entry");
        EXPECT_EQ(regs().hl() == 0x1234, c.resumes);
        if (!c.resumes) {
            EXPECT_EQ((regs().main.f & kZeroFlag) != 0, c.zero);
        }
        // A point reached drops the return address: the stop was the jump's.
        EXPECT_EQ(regs().sp, kStackTop);
    }
}

TEST_P(KitCostateTest, APointInTheXmemWindowMapsItsPageFirst)
{
    constexpr uint8_t kPage = 0x12;
    constexpr uint16_t kPoint = 0xE100;
    sim().load(static_cast<uint32_t>(kPage) * 0x1000 + kPoint, resumed(kReturnStop));
    sim().load(kState, state(2, kPoint, kPage));
    if (!isKx5())
        regs().cbar = 0xE0;
    regs().main.setHl(kState);
    run("funcblk_entry");
    EXPECT_EQ(regs().hl(), 0x1234);
    EXPECT_EQ(isKx5() ? regs().xpc : regs().cbr, kPage);
}

TEST_P(KitCostateTest, ExitSetsTheStatusAndClearsThePoint)
{
    sim().load(kState, state(2, kScratch, 0));
    regs().main.setHl(kState);
    regs().main.setBc(0x0300);
    run("funcblk_exit");
    const Bytes expected = {3, 0, 0, 0, 0, 0, 0x5A};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(sim().peek8(static_cast<uint16_t>(kState + i)), expected[i]) << i;
}

TEST_P(KitCostateTest, InitReadsTheTableBehindItsCallAndReturnsBehindIt)
{
    sim().load(kState, state(0, kScratch, 0));
    sim().load(kOther, state(0, kScratch, 0));
    const uint16_t init = entry("funcblk_init");
    const Bytes code = {0xCD, static_cast<uint8_t>(init), static_cast<uint8_t>(init >> 8),
                        static_cast<uint8_t>(kState), static_cast<uint8_t>(kState >> 8), 2,
                        static_cast<uint8_t>(kOther), static_cast<uint8_t>(kOther >> 8), 3,
                        0, 0, 0,
                        0x21, 0x42, 0x42, 0xC9};   // ld hl,0x4242; ret
    sim().load(kScratch + 0x100, code);
    runAt(kScratch + 0x100, "funcblk_init");
    EXPECT_EQ(regs().hl(), 0x4242);
    // Status from the table; resume point, waitfor byte and slice stack
    // cleared; the rest left alone.
    const Bytes running = {2, 0, 0, 0, 0, 0, 0, 0, 0x5A};
    const Bytes stopped = {3, 0, 0, 0, 0, 0, 0, 0, 0x5A};
    for (size_t i = 0; i < running.size(); ++i) {
        EXPECT_EQ(sim().peek8(static_cast<uint16_t>(kState + i)), running[i]) << i;
        EXPECT_EQ(sim().peek8(static_cast<uint16_t>(kOther + i)), stopped[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BothCpus, KitCostateTest, testing::Values(sim::Cpu::Kx5, sim::Cpu::Z180), cpuName);

}  // namespace
