// The operand moves run on the simulator: what the emitted code does to
// registers, memory, ports and the stack, judged by what the move means.
#include "tests/compcore/codegen/move_fixture.h"

#include "tests/sim/sim_test_support.h"

#include <functional>

namespace {

// Has to match the address staticVariable gives its symbols, since the tests poke the variable's
// contents here.
constexpr uint16_t kVariable = 0x9234;

class MoveRunTest : public MoveTest {
protected:
    // Runs the code emitted since the mark from 0x4000 to its end.
    static sim::Simulator runEmitted(bool maker, const std::function<void(sim::Simulator&)>& prepare);
};

// Copies the bytes since the last mark into a new simulator, lets the caller set registers and
// memory, and runs until execution falls off the end of the code. The limit of 1000 stops code
// that runs away; the expectations then fail but, being non-fatal, still hand the simulator back.
sim::Simulator MoveRunTest::runEmitted(bool maker, const std::function<void(sim::Simulator&)>& prepare)
{
    const Bytes emitted = code();
    sim::Simulator s = sim::simulatorWith(maker ? sim::Cpu::Kx5 : sim::Cpu::Z180, emitted);
    prepare(s);
    const uint16_t end = static_cast<uint16_t>(sim::kCodeOrigin + emitted.size());
    s.setBreakpoint(end);
    const sim::SimStop stop = s.run(1000);
    EXPECT_EQ(stop.reason, sim::StopReason::Breakpoint);
    EXPECT_EQ(stop.pc, end);
    return s;
}

TEST_F(MoveRunTest, ACharThroughHlArrivesZeroExtendedInHl)
{
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        object c = lvalueInHl(kTypeChar);
        MoveObject(c).moveTo(kRegisterNone, false, false);
        const sim::Simulator s = runEmitted(maker, [](sim::Simulator& s) {
            s.poke8(0x9000, 0x85);
            // The neighbouring byte is non-zero because the Z180 sequence fetches it into H before
            // clearing H; a missing clear would give 0x7785. The set top bit of 0x85 would
            // likewise expose sign extension as 0xFF85.
            s.poke8(0x9001, 0x77);
            s.regs().main.setHl(0x9000);
        });
        EXPECT_EQ(s.regs().hl(), 0x0085) << maker;
    }
}

// A char loaded into DE or BC (the second operand of a char sum, say) gets
// a zero high byte in that pair, not the byte that follows it in memory.
TEST_F(MoveRunTest, ACharIntoDeOrBcArrivesZeroExtendedInThatPair)
{
    struct Case {
        const char* name;
        bool maker;
        bool frame;
        int32_t pair;
    };
    // The frame case runs on the maker's CPU alone: without an IX frame the Z180 refuses a frame
    // local with message 629.
    for (const Case& c : {Case{"c1", true, true, kRegisterDE}, Case{"c2", true, false, kRegisterDE},
                          Case{"c3", false, false, kRegisterDE}, Case{"c4", true, false, kRegisterBC},
                          Case{"c5", false, false, kRegisterBC}}) {
        useCpu(c.maker);
        mark();
        object v = c.frame ? frameLocal(kTypeChar, 2) : staticVariable(c.name, kTypeChar);
        MoveObject(v).moveTo(c.pair, false, false);
        const uint16_t at = c.frame ? sim::kStackTop + 2 : kVariable;
        const sim::Simulator s = runEmitted(c.maker, [at](sim::Simulator& s) {
            s.poke8(at, 0x64);
            s.poke8(at + 1, 0xC8);
        });
        // A word load without the clearing step would leave 0xC864 here.
        EXPECT_EQ(c.pair == kRegisterDE ? s.regs().de() : s.regs().bc(), 0x0064) << c.name;
    }
}

TEST_F(MoveRunTest, ACharInIoSpaceReadsItsOwnPortOnly)
{
    useCpu(true);
    object c = lvalueInHl(kTypeChar);
    c.internalIo = 1;
    MoveObject(c).moveTo(kRegisterNone, false, false);
    const sim::Simulator s = runEmitted(true, [](sim::Simulator& s) {
        sim::IoHook hook;
        // Port 0x30 answers 0x5A and other ports 0xEE, so a word-wide read would show up in H as
        // well as in the log.
        hook.read = [](uint16_t port) { return static_cast<uint8_t>(port == 0x30 ? 0x5A : 0xEE); };
        s.setIoHook(sim::IoSpace::Internal, hook);
        s.regs().main.setHl(0x0030);
    });
    EXPECT_EQ(s.regs().hl(), 0x005A);
    ASSERT_EQ(s.ioLog().size(), 1u);
    EXPECT_EQ(s.ioLog()[0].address, 0x30);
    EXPECT_FALSE(s.ioLog()[0].write);
}

TEST_F(MoveRunTest, ALongStaticLoadsLowWordIntoDeAndHighWordIntoBc)
{
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        // A new name per CPU, because both passes define their symbol in the same test.
        object l = staticVariable(maker ? "lm" : "lz", kTypeLong);
        MoveObject(l).moveTo(kRegisterNone, false, false);
        const sim::Simulator s = runEmitted(maker, [](sim::Simulator& s) {
            // The long 0x12345678 in memory order: the low word at 0x9234, the high word at
            // 0x9236.
            s.poke16(kVariable, 0x5678);
            s.poke16(kVariable + 2, 0x1234);
        });
        EXPECT_EQ(s.regs().de(), 0x5678) << maker;
        EXPECT_EQ(s.regs().bc(), 0x1234) << maker;
    }
}

TEST_F(MoveRunTest, AWordStoredThroughAStackedAddressLandsThereAndBalancesTheStack)
{
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        object target = MakeObject(kTypeInt, 0, kLocStack, true);
        MoveObject(target).storeValue();
        const sim::Simulator s = runEmitted(maker, [](sim::Simulator& s) {
            // Plays the part of an address pushed earlier; the store must pop it, which brings SP
            // back to kStackTop.
            s.push16(0x9100);
            s.regs().main.setHl(0x1234);
        });
        EXPECT_EQ(s.peek16(0x9100), 0x1234) << maker;
        EXPECT_EQ(s.regs().sp, sim::kStackTop) << maker;
    }
}

TEST_F(MoveRunTest, AStackRelativeLoadAfterThePendingPushReadsTheSameLocal)
{
    useCpu(true);
    object pending = inRegister(kTypeInt);
    setPendingPush(pending, 0);
    object local = frameLocal(kTypeInt, 4);
    // An SP-relative load passes through HL even when DE is wanted, so the pending value is pushed
    // first. SP drops by 2, and the offset in the code must grow from 4 to 6 to reach the same
    // word.
    MoveObject(local).moveTo(kRegisterDE, false, false);
    const sim::Simulator s = runEmitted(true, [](sim::Simulator& s) {
        s.poke16(sim::kStackTop + 4, 0xBEEF);
        s.regs().main.setHl(0x1111);
    });
    EXPECT_EQ(s.regs().de(), 0xBEEF);
    EXPECT_EQ(s.peek16(s.regs().sp), 0x1111);
}

TEST_F(MoveRunTest, AConstantWordIntoSharedMemoryThroughHl)
{
    gFunctionFlags[1] = kFunctionUseIxBit;
    symbol* shared = define("shv", kTypeInt, 0, 0x0004);
    object target = frameLocal(kTypeInt, 4);
    // Swapping in a shared symbol makes the store take its address from SP and go through IY in
    // spite of the IX bit, so IX is not prepared below.
    target.symbol = shared;
    object value = MakeObject(0x1234);
    MoveObject(target).storeOperandValue(value);
    const sim::Simulator s = runEmitted(false, [](sim::Simulator&) {});
    EXPECT_EQ(s.peek16(sim::kStackTop + 4), 0x1234);
    EXPECT_EQ(s.regs().sp, sim::kStackTop);
}

TEST_F(MoveRunTest, ALongPushedAndPoppedComesBackWhole)
{
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        object l = inRegister(kTypeLong);
        MoveObject(l).pushValue(kRegisterNone);
        // Wipes both pairs between push and pop, so the expected values have to come from the
        // stack.
        assemble({"ld de, 0", "ld bc, 0"});
        MoveObject(l).popValue(kRegisterNone);
        const sim::Simulator s = runEmitted(maker, [](sim::Simulator& s) {
            s.regs().main.setDe(0x5678);
            s.regs().main.setBc(0x1234);
        });
        EXPECT_EQ(s.regs().de(), 0x5678) << maker;
        EXPECT_EQ(s.regs().bc(), 0x1234) << maker;
        EXPECT_EQ(s.regs().sp, sim::kStackTop) << maker;
    }
}

TEST_F(MoveRunTest, WordStoresThroughIxAndSpReachTheLocal)
{
    struct Row {
        const char* what;
        bool maker;
        bool useIx;
        bool constant;
    };
    const Row rows[] = {
        {"HL to (ix+4), Z180", false, true, false},
        {"HL to (ix+4), maker", true, true, false},
        {"HL to (sp+4), maker", true, false, false},
        {"constant to (ix+4), Z180", false, true, true},
        {"constant to (ix+4), maker", true, true, true},
    };
    for (const Row& row : rows) {
        useCpu(row.maker);
        gFunctionFlags[1] = row.useIx ? kFunctionUseIxBit : 0;
        mark();
        object local = frameLocal(kTypeInt, 4);
        if (row.constant) {
            object value = MakeObject(0x1234);
            MoveObject(local).storeOperandValue(value);
        } else {
            MoveObject(local).storeValue();
        }
        // For the constant rows HL starts with a wrong value, so a store of the old HL would be
        // noticed.
        const uint16_t hl = row.constant ? 0xAAAA : 0x1234;
        const sim::Simulator s = runEmitted(row.maker, [hl](sim::Simulator& s) {
            // IX and SP hold the same address, so (ix+4) and (sp+4) name one word and a single
            // check serves the rows.
            s.regs().ix = sim::kStackTop;
            s.regs().main.setHl(hl);
        });
        EXPECT_EQ(s.peek16(sim::kStackTop + 4), 0x1234) << row.what;
        EXPECT_EQ(s.regs().sp, sim::kStackTop) << row.what;
    }
}

TEST_F(MoveRunTest, TheZeroLoadShortcutLeavesZeroInHl)
{
    useCpu(true);
    gZeroLoadShortcut = 1;
    object zero = MakeObject(0);
    MoveObject(zero).moveTo(kRegisterNone, false, false);
    // The shortcut is bool hl, then ld l, h. The first turns 0x5555 and 0x0100 into 1 and leaves 0
    // alone, so H is zero in each case and copying it to L clears the pair.
    for (uint16_t before : {0x5555, 0x0000, 0x0100}) {
        const sim::Simulator s = runEmitted(true, [before](sim::Simulator& s) { s.regs().main.setHl(before); });
        EXPECT_EQ(s.regs().hl(), 0) << before;
    }
}

}  // namespace
