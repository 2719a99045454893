// Room checks: following origins, overflow, and the xmem window crossing.
#include "tests/compcore/codegen/emit_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/memory_map.h"
#include "compcore/input/logical_lines.h"

namespace {

using Strings = std::vector<std::string>;

// Tests built on this start in origin a at 30:e0f0, with origin b declared as the one that follows
// it. a ends before 30:e100, so 0x10 bytes remain, and a request can be chosen to fall just short
// of the boundary or right on it.
class RoomTest : public EmitTest {
protected:
    void SetUp() override
    {
        EmitTest::SetUp();
        run({"#xcodorg a 0x30 0xE000 0x100 apply", "#xcodorg b 0x40 0xE000 0x100 follows a"});
        setEmitAddress(xmemCode().current());
        xmemCode().putRepeated(0, 0xF0);   // 0x10 bytes left up to 30:e0ff
        // The move to the following origin depends on this address matching the cache's position.
        // With gNullAddress here the same request leaves the code where it is, as the next test
        // shows.
        gLastCodeAddress = xmemCode().current();
    }
};

TEST_F(RoomTest, AtTheBoundaryTheCodeJumpsOnToTheFollowingOrigin)
{
    // The room kept back includes the 4 bytes of the jump itself. With 16 bytes left, 11 + 4 = 15
    // still fits, while 12 + 4 = 16 reaches the end and makes the code move on.
    EXPECT_EQ(xmemCode().ensureRoom(11, 0), 0);
    EXPECT_TRUE(emittedAsmLines().empty());

    EXPECT_EQ(xmemCode().ensureRoom(12, 0), 1);
    ASSERT_EQ(emittedAsmLines().size(), 1u);
    EXPECT_EQ(emittedAsmLines()[0].text, "ljp " + std::to_string(0x40E000));
    // The jump stands at the old position and its 4 bytes still belong to a, whose own position
    // ends at e0f4. The cache is by then bound to b and continues at b's start.
    EXPECT_EQ(show(emittedAsmLines()[0].address), "30:e0f0");
    EXPECT_EQ(xmemCode().binding(), static_cast<uint32_t>(gOriginContainer.find("b")));
    EXPECT_EQ(show(xmemCode().current()), "40:e000");
    EXPECT_EQ(show(origin("a").current), "30:e0f4");
    EXPECT_EQ(gRoomCheckActive, 0);
    EXPECT_TRUE(listed().empty());
}

TEST_F(RoomTest, AwayFromTheBoundaryOrOutsideCTheCodeStays)
{
    gLastCodeAddress = gNullAddress;
    EXPECT_EQ(xmemCode().ensureRoom(12, 0), 0);
    gLastCodeAddress = xmemCode().current();
    gSourceMode = 0;
    EXPECT_EQ(xmemCode().ensureRoom(12, 0), 0);
    EXPECT_TRUE(emittedAsmLines().empty());
    EXPECT_TRUE(listed().empty());

    // Past the end the origin is full.
    xmemCode().putRepeated(0, 0x11);
    xmemCode().ensureRoom(0, 0);
    EXPECT_EQ(messages(), Strings{numbered(664)});
}

TEST_F(RoomTest, NoCheckWhileMeasuringResolvingOrInACondition)
{
    // Each state is set alone and cleared before the next, so a result of 0 can be put down to
    // that one state. 100 bytes are far more than the 16 left, so an active check would have had
    // to act.
    gMeasureOnly = 1;
    EXPECT_EQ(xmemCode().ensureRoom(100, 1), 0);
    gMeasureOnly = 0;
    gResolvingLabels = 1;
    EXPECT_EQ(xmemCode().ensureRoom(100, 1), 0);
    gResolvingLabels = 0;
    gConditionPending = -1;
    EXPECT_EQ(xmemCode().ensureRoom(100, 1), 0);
    gConditionPending = 0;
    gRoomCheckActive = 1;
    EXPECT_EQ(xmemCode().ensureRoom(100, 1), 0);
    gRoomCheckActive = 0;
    EXPECT_TRUE(emittedAsmLines().empty());
}

class OverflowTest : public EmitTest {};

TEST_F(OverflowTest, AFullOriginWithoutAFollowerEndsTheCompile)
{
    struct Case {
        const char* line;
        int entry;
        unsigned number;
    };
    const Case cases[] = {
        {"#rcodorg r 0 0 0x10 apply", kRootCodeCache, 432},
        {"#xcodorg x 0x30 0xE000 0x10 apply", kXmemCodeCache, 433},
        {"#wcodorg w 0 0x8000 0x10 apply", kWatchCodeCache, 2070},
        {"#rconorg k 0 0x9000 0x10 apply", kRootConstantsCache, 2071},
        {"#rvarorg v 0 0xCFFF 0x10 apply", kRootVariablesCache, 2072},
    };
    for (const Case& c : cases) {
        // The body runs the fixture's set-up and tear-down itself, so that each case has its own
        // origins and message list. The framework's own pair runs around the loop as well, so both
        // functions must bear being called twice in a row.
        SetUp();
        run({c.line});
        EmitCache& cache = *gEmitCacheTable[c.entry];
        // 15 of the 16 bytes are used, and a request for 0 more passes. The 16th byte is still
        // accepted by putByte, but then even a request for 0 bytes is refused: an origin filled
        // exactly counts as full.
        cache.putRepeated(0, 0x0F);
        EXPECT_EQ(cache.ensureRoom(0, 0), 0) << c.line;
        cache.putByte(0);
        EXPECT_THROW(cache.ensureRoom(0, 0), xCCErrOvflo) << c.line;
        EXPECT_EQ(messages(), Strings{numbered(c.number)}) << c.line;
        // The exception leaves the check midway, yet its active mark must be cleared. A mark left
        // at 1 would make later checks return 0 without looking.
        EXPECT_EQ(gRoomCheckActive, 0) << c.line;

        // The next compile checks again.
        clearErrorList();
        gSuppressErrors = 0;
        resetEmitCompileState();
        EXPECT_THROW(cache.reserveRoom(), xCCErrOvflo) << c.line;
        TearDown();
    }
}

TEST_F(OverflowTest, ABytePastTheRegionOrTheLogicalSpaceIsRefusedAndEarlierBytesStay)
{
    struct Case {
        const char* line;
        int entry;
        ADDR24 start;
        unsigned number;
    };
    // Each region holds 16 bytes; the last three end with the 64 KB logical
    // space, where the offset would wrap to 0000 and overwrite what is there.
    const Case cases[] = {
        {"#rcodorg r 0 0x4000 0x10 apply", kRootCodeCache, at(0, 0x4000), 432},
        {"#rcodorg r 0 0xFFF0 0x10 apply", kRootCodeCache, at(0, 0xFFF0), 432},
        {"#xcodorg x 0x30 0xFFF0 0x10 apply", kXmemCodeCache, at(0x30, 0xFFF0), 433},
        {"#rconorg k 0 0xFFF0 0x10 apply", kRootConstantsCache, at(0, 0xFFF0), 2071},
    };
    for (const Case& c : cases) {
        SetUp();
        run({c.line});
        EmitCache& cache = *gEmitCacheTable[c.entry];
        // The region is filled exactly, so the next byte is the first one outside. At 0x4000 the
        // region's own end refuses it; at 0xFFF0 the region's end and the end of the 16-bit offset
        // coincide.
        cache.putRepeated(0x11, 0x10);
        EXPECT_THROW(cache.putByte(0x22), xCCErrOvflo) << c.line;
        EXPECT_EQ(messages(), Strings{numbered(c.number)}) << c.line;
        // Still refused: the position did not move.
        gSuppressErrors = 0;
        EXPECT_THROW(cache.putByte(0x33), xCCErrOvflo) << c.line;
        cache.flush();
        uint8_t written[0x10] = {};
        EXPECT_TRUE(cache.readBack(c.start, 0x10, written)) << c.line;
        EXPECT_EQ(std::vector<uint8_t>(written, written + 0x10), std::vector<uint8_t>(0x10, 0x11)) << c.line;
        uint8_t wrapped = 0;
        // An offset that wrapped from 0xFFFF would have put the refused byte at 0000 of the same
        // page. The failed read shows that nothing was written there.
        EXPECT_FALSE(cache.readBack(at(c.start.page, 0x0000), 1, &wrapped)) << c.line;
        TearDown();
    }
}

TEST_F(OverflowTest, TheLogicalEndHoldsForAnUnboundCacheAndAcrossAFlush)
{
    // No origin: the missing origin is reported, and the 64 KB end still
    // stops the bytes.
    rootCode().setAddress(at(0, 0xFFFE));
    // Two bytes fill FFFE and FFFF. The flush empties the cache before the next byte, so the
    // refusal must come from the position and not from the amount of data still held.
    rootCode().putRepeated(0x44, 2);
    rootCode().flush();
    EXPECT_THROW(rootCode().putByte(0x55), xCCErrOvflo);
    EXPECT_EQ(messages(), (Strings{numbered(2120, "#rcodorg"), numbered(432)}));
    uint8_t wrapped = 0;
    EXPECT_FALSE(rootCode().readBack(at(0, 0x0000), 1, &wrapped));

    // Positioned again, the cache takes bytes again.
    gSuppressErrors = 0;
    rootCode().setAddress(at(0, 0x1000));
    rootCode().putByte(0x66);
    EXPECT_EQ(show(rootCode().current()), "00:1001");
}

// The code starts at 30:effe, two bytes below the window's end at F000. A page step is 4 KB, so
// 30:f000 and 31:e000 are the same physical byte, 0x3F000.
class WindowTest : public EmitTest {
protected:
    void SetUp() override
    {
        EmitTest::SetUp();
        run({"#xcodorg x 0x30 0xE000 0x8000 apply"});
        xmemCode().setAddress(at(0x30, 0xEFFE));
        setEmitAddress(xmemCode().current());
        recordWrites();
    }
};

TEST_F(WindowTest, TheLastBytesOfTheWindowTakeALongJumpToTheNextPage)
{
    // EFFE + 1 stays below F000, so nothing happens; EFFE + 2 reaches it and the code crosses. The
    // 4-byte jump begins at physical 0x3EFFE and ends before 0x3F002, which the next page shows as
    // 31:e002, the jump's own target.
    EXPECT_EQ(xmemCode().crossWindow(1, 1), 0);
    EXPECT_EQ(xmemCode().crossWindow(2, 1), 1);
    ASSERT_EQ(emittedAsmLines().size(), 1u);
    EXPECT_EQ(emittedAsmLines()[0].text, "ljp " + std::to_string(0x31E002));
    EXPECT_EQ(show(xmemCode().current()), "31:e002");
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(show(writes()[0].address), "30:effe");
    EXPECT_EQ(writes()[0].bytes, (std::vector<uint8_t>{0xC7, 0x02, 0xE0, 0x31}));
    EXPECT_EQ(addr24Physical(xmemCode().current()), addr24Physical(at(0x30, 0xEFFE)) + 4);
}

TEST_F(WindowTest, WithoutTheJumpTheCodeContinuesOnTheSameBytes)
{
    // With the root code cache current, the xmem cache changes its page without emitting a jump.
    // At F000 no byte is skipped, whereas from EFF0 below the 16 bytes up to the window's end are
    // left unused.
    gCurrentCodeCache = gCacheSelection.rootCode;
    xmemCode().setAddress(at(0x30, 0xF000));
    EXPECT_EQ(xmemCode().crossWindow(0, 1), 1);
    EXPECT_TRUE(emittedAsmLines().empty());
    EXPECT_EQ(show(xmemCode().current()), "31:e000");
    EXPECT_EQ(addr24Physical(xmemCode().current()), addr24Physical(at(0x30, 0xF000)));

    // Close to the window's end the code starts at the next window's base.
    xmemCode().setAddress(at(0x30, 0xEFF0));
    EXPECT_EQ(xmemCode().crossWindow(0x10, 0), 1);
    EXPECT_EQ(show(xmemCode().current()), "31:e000");
}

TEST_F(WindowTest, OnlyCTextCrossesAndTheZ180CallsThePageRoutine)
{
    gSourceMode = 0;
    EXPECT_EQ(xmemCode().crossWindow(2, 1), 0);
    gSourceMode = 1;
    // 0 selects the Z180. The distance at which it crosses is the same as before, but it loads the
    // new page, 49 = 0x31, into A and calls a routine in place of the long jump.
    gTargetCpuFlag = 0;
    EXPECT_EQ(xmemCode().crossWindow(1, 1), 0);
    EXPECT_EQ(xmemCode().crossWindow(2, 1), 1);
    ASSERT_EQ(emittedAsmLines().size(), 2u);
    EXPECT_EQ(emittedAsmLines()[0].text, "ld a, 49");
    EXPECT_EQ(emittedAsmLines()[1].text, std::string("call ") + kXmemPageRoutine);
    // The code goes on behind the call at the same physical address, seen
    // through the next page (4 KB lower).
    EXPECT_EQ(xmemCode().current().page, 0x31);
    EXPECT_LT(xmemCode().current().offset, 0xF000);
}

TEST_F(WindowTest, TheRoomCheckRunsTheCrossingAfterwards)
{
    xmemCode().setAddress(at(0x30, 0xF000));
    // The null address rules out a move to a following origin, so the result 1 comes from the
    // window crossing alone. Its 4-byte jump at physical 0x3F000 puts the code at 0x3F004, seen as
    // 31:e004.
    gLastCodeAddress = gNullAddress;
    EXPECT_EQ(xmemCode().ensureRoom(32, 1), 1);
    EXPECT_EQ(show(xmemCode().current()), "31:e004");
    // The watch cache has no after-check.
    EXPECT_EQ(gEmitCacheTable[kWatchCodeCache]->afterRoomCheck(), 0);
}

}  // namespace
