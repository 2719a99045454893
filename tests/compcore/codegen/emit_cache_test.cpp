// The emit caches: putting, flushing, patching, reading back, room and the
// missing-origin report.
#include "tests/compcore/codegen/emit_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/image/written_blocks.h"

namespace {

using Strings = std::vector<std::string>;

class EmitCacheTest : public EmitTest {};

TEST_F(EmitCacheTest, CountsOfZeroPutNothing)
{
    run({"#rcodorg rc 0 0x1000 0x1000 apply"});
    const uint8_t code[] = {1};
    rootCode().putBytes(code, 0);
    rootCode().putRepeated(0xFF, 0);
    EXPECT_EQ(rootCode().count(), 0);
    EXPECT_EQ(show(rootCode().current()), "00:1000");
}

TEST_F(EmitCacheTest, AFullCacheFlushesOneBlockAtItsStart)
{
    run({"#rcodorg rc 0 0x1000 0x2000 apply"});
    recordWrites();
    rootCode().putRepeated(0xAA, 4096);
    EXPECT_TRUE(writes().empty());
    // The cache holds 4096 bytes and waits when full: the block goes out with the next byte, which
    // starts a new one at 0x1000 + 4096 = 0x2000. putByte answers the address after its byte,
    // hence 00:2001.
    EXPECT_EQ(show(rootCode().putByte(0xBB)), "00:2001");
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(show(writes()[0].address), "00:1000");
    EXPECT_EQ(writes()[0].bytes, std::vector<uint8_t>(4096, 0xAA));
    EXPECT_EQ(rootCode().count(), 1);
    EXPECT_EQ(show(rootCode().blockStart()), "00:2000");

    // An empty cache answers 0 and hands no block to the writer, so a repeated flush adds nothing
    // to writes().
    EXPECT_EQ(rootCode().flush(), 1);
    EXPECT_EQ(rootCode().flush(), 0);
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes()[1].bytes, std::vector<uint8_t>{0xBB});
}

TEST_F(EmitCacheTest, PutByteAtPatchesInsideTheBlockAndWritesOutsideIt)
{
    run({"#rcodorg rc 0 0x1000 0x2000 apply"});
    recordWrites();
    const uint8_t code[] = {1, 2, 3, 4};
    rootCode().putBytes(code, 4);
    rootCode().flush();
    rootCode().putBytes(code, 4);   // block 00:1004..00:1007

    // 0x1005 is the second byte of the block still waiting, so it changes in the buffer and goes
    // out with the flush below. 0x1001 has already left the cache and 0x1008 is one past the
    // block, so both are written at once as blocks of their own.
    rootCode().putByteAt(at(0, 0x1005), 0x55);
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_EQ(show(rootCode().putByteAt(at(0, 0x1001), 0x66)), "00:1001");
    EXPECT_EQ(show(rootCode().putByteAt(at(0, 0x1008), 0x77)), "00:1008");
    ASSERT_EQ(writes().size(), 3u);
    EXPECT_EQ(show(writes()[1].address), "00:1001");
    EXPECT_EQ(writes()[1].bytes, std::vector<uint8_t>{0x66});
    EXPECT_EQ(show(writes()[2].address), "00:1008");

    rootCode().flush();
    EXPECT_EQ(writes().back().bytes, (std::vector<uint8_t>{1, 0x55, 3, 4}));
}

TEST_F(EmitCacheTest, AnUnpositionedCacheRefusesWritesAndReads)
{
    run({"#rcodorg rc 0 0x1000 0x100"});
    // Without "apply" the origin gives the cache no address. The binding alone is not enough, so
    // the put and the read each report 751, and the read answers 0.
    rootCode().setBinding(0);
    rootCode().putByteAt(at(0, 0x1000), 1);
    EXPECT_EQ(rootCode().readByteAt(at(0, 0x1000)), 0);
    const std::string text = numbered(751, "Using uninitialized cache.");
    EXPECT_EQ(messages(), (Strings{text, text}));
}

TEST_F(EmitCacheTest, BytesLeftAndRoomFollowTheBoundOrigin)
{
    EXPECT_EQ(rootCode().bytesLeft(), 0);
    EXPECT_FALSE(rootCode().hasRoom());
    run({"#rcodorg rc 0 0x1000 0x1000 apply", "#rvarorg v 0 0xCFFF 0x100 apply"});
    // An origin of 0x1000 bytes offers 0xFFF, one less than its size. When that is used up, a
    // request for 0 bytes still fits and one for 1 does not. The variables below follow the same
    // rule.
    EXPECT_EQ(rootCode().bytesLeft(), 0xFFF);
    EXPECT_TRUE(rootCode().hasRoom());
    rootCode().putRepeated(0, 0xFFF);
    EXPECT_EQ(rootCode().bytesLeft(), 0);
    EXPECT_FALSE(rootCode().wouldOverflow(0));
    EXPECT_TRUE(rootCode().wouldOverflow(1));

    EXPECT_EQ(rootVariables().bytesLeft(), 0xFF);
    EXPECT_FALSE(rootVariables().wouldOverflow(0xFF));
    EXPECT_TRUE(rootVariables().wouldOverflow(0x100));
}

TEST_F(EmitCacheTest, AnUnboundCacheReportsItsRegionOnceUntilUnboundAgain)
{
    // The cache has an address but no origin, so the first byte brings message 2120 with the
    // directive for its region, and the second is silent. gNullCache reports nothing. unbind()
    // arms the report again, and putByteAt brings it just as putByte does.
    rootCode().setAddress(at(0, 0x1000));
    rootCode().putByte(1);
    rootCode().putByte(2);
    gNullCache.setAddress(at(0, 0x1000));
    gNullCache.putByte(1);
    const std::string text = numbered(2120, "#rcodorg");
    EXPECT_EQ(messages(), Strings{text});
    rootCode().unbind();
    rootCode().putByteAt(at(0, 0x1000), 3);
    EXPECT_EQ(messages(), (Strings{text, text}));
}

TEST_F(EmitCacheTest, TheNullCacheAndVariableCachesWriteNothing)
{
    run({"#rvarorg v 0 0xCFFF 0x100 apply"});
    recordWrites();
    // Variables are reserved downwards: 4 bytes take the address from 0xCFFF to 0xCFFB. The
    // reservation moves the address, but the flush produces no block.
    rootVariables().putRepeated(0, 4);
    EXPECT_EQ(show(rootVariables().current()), "00:cffb");
    rootVariables().flush();
    gNullCache.setAddress(at(0, 0x100));
    gNullCache.putRepeated(0x12, 40);
    gNullCache.flush();
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(listed().empty());
}

TEST_F(EmitCacheTest, AssignmentCopiesDeeply)
{
    run({"#rcodorg rc 0 0x1000 0x100 apply"});
    const uint8_t code[] = {1, 2, 3};
    rootCode().putBytes(code, 3);
    EmitCache& snapshot = *gEmitCacheTable[kSnapshotRootCodeCache];
    // The copy needs its own buffer as well as the address and binding: after the patch below, the
    // source reads 9 at 0x1001 and the snapshot still 2.
    snapshot = rootCode();
    rootCode().putByteAt(at(0, 0x1001), 9);
    EXPECT_EQ(snapshot.count(), 3);
    EXPECT_EQ(snapshot.binding(), 0u);
    EXPECT_EQ(show(snapshot.current()), "00:1003");
    EXPECT_EQ(snapshot.readByteAt(at(0, 0x1001)), 2);
    EXPECT_EQ(rootCode().readByteAt(at(0, 0x1001)), 9);
}

TEST_F(EmitCacheTest, ReadBackSeesOnlyBytesWrittenInThisCompile)
{
    run({"#rcodorg rc 0 0x1000 0x1000 apply"});
    const uint8_t code[] = {0x3E, 0x42};
    rootCode().putBytes(code, 2);
    rootCode().flush();
    rootCode().putByte(0x76);
    // 0x1001 has been flushed and 0x1002 still waits in the buffer; reading covers both without a
    // message.
    EXPECT_EQ(rootCode().readByteAt(at(0, 0x1001)), 0x42);
    EXPECT_EQ(rootCode().readByteAt(at(0, 0x1002)), 0x76);
    EXPECT_TRUE(listed().empty());

    // Never written, and not yet emitted: both read 0 with message 657.
    EXPECT_EQ(rootCode().readByteAt(at(0, 0x0FFF)), 0);
    EXPECT_EQ(rootCode().readByteAt(at(0, 0x1003)), 0);
    EXPECT_EQ(messages(), (Strings{numbered(657), numbered(657)}));
    uint8_t buffer[3] = {};
    // The first of the three bytes was not written, so the call fails, yet it still fills in the
    // others: buffer[1] is the 0x3E of 0x1000.
    EXPECT_FALSE(rootCode().readBack(at(0, 0x0FFF), 3, buffer));
    EXPECT_EQ(buffer[1], 0x3E);
    EXPECT_TRUE(recordedLogicalWrites().empty());

    // A new compile forgets them.
    resetEmitCompileState();
    EXPECT_FALSE(rootCode().readBack(at(0, 0x1000), 1, buffer));
}

TEST_F(EmitCacheTest, TheOpcodeCaptureTakesTheByteAtItsAddressOnce)
{
    run({"#rcodorg rc 0 0x1000 0x1000 apply", "#rconorg k 0 0x9000 0x100 apply"});
    uint8_t slot = 0;
    // The capture waits for the byte at 0x1001: 0xCD at 0x1000 passes by, then 0xC3 fills the slot
    // and clears the pointer, so the 0x00 behind it cannot overwrite the slot.
    gPendingOpcodeAddress = at(0, 0x1001);
    gPendingOpcodeSlot = &slot;
    gCacheSelection.constants->putRepeated(0x11, 2);   // data caches do not capture
    EXPECT_EQ(gPendingOpcodeSlot, &slot);
    rootCode().putByte(0xCD);
    rootCode().putByte(0xC3);
    rootCode().putByte(0x00);
    EXPECT_EQ(slot, 0xC3);
    EXPECT_EQ(gPendingOpcodeSlot, nullptr);
    EXPECT_EQ(gCacheSelection.rootConstants, gCacheSelection.constants);
    EXPECT_EQ(gCacheSelection.constants->pagesUsed(), 10);
}

TEST_F(EmitCacheTest, FinishFlushesAndSetsTheFinishedFlag)
{
    run({"#rcodorg rc 0 0x1000 0x1000 apply"});
    recordWrites();
    rootCode().putByte(1);
    EXPECT_EQ(rootCode().isFinished(), 0);
    // finish() sends the waiting byte as well as setting the flag. The flag belongs to one cache,
    // so the watch code cache keeps 0.
    rootCode().finish();
    EXPECT_EQ(rootCode().isFinished(), 1);
    EXPECT_EQ(writes().size(), 1u);
    rootCode().clearFinished();
    EXPECT_EQ(rootCode().isFinished(), 0);
    EXPECT_EQ(gEmitCacheTable[kWatchCodeCache]->isFinished(), 0);
}

}  // namespace
