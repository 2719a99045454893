// The fixed sequences, frames, conversions and branches as the lines and
// bytes they emit on both CPUs, and their errors.
#include "tests/compcore/codegen/move_fixture.h"

#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/directives.h"

namespace {

// The tests share a pattern: useCpu() picks the CPU, mark() starts a new stretch of output, and
// lines() and code() give the assembler lines and the bytes since then. Bytes put directly show in
// code() alone, so the two can differ.
class EmitterTest : public MoveTest {};

// The pending uses of a label that will be patched, in either scope.
int patchedUses(const char* name)
{
    // A name without a record counts as 0 uses.
    const QnFixupRec* record = labelRecordOf(name);
    int count = 0;
    for (auto* node = record ? record->head() : nullptr; node; node = node->next)
        count += (node->item->flags & kFixupNoPatch) == 0;
    return count;
}

TEST_F(EmitterTest, StackAdjustPicksTheCheapestSequence)
{
    struct Row {
        bool maker;
        bool sizeOptimised;
        int32_t n;
        bool keep;
        Strings expected;
    };
    // On the Z180, -6 goes through hl, inside exx when hl must be kept; with size optimisation
    // three pushes do it. The maker's CPU adds at most 127 at a time, so 300 is 127 + 127 + 46,
    // while 400 would take four steps and goes through hl.
    const Row rows[] = {
        {false, false, -6, true, {"exx", "ld hl, -6", "add hl, sp", "ld sp, hl", "exx"}},
        {false, false, -4, true, {"push af", "push af"}},
        {false, true, -6, false, {"push af", "push af", "push af"}},
        {false, false, 4, false, {"pop af", "pop af"}},
        {true, false, 300, false, {"add sp, 127", "add sp, 127", "add sp, 46"}},
        {true, false, 400, false, {"ld hl, 400", "add hl, sp", "ld sp, hl"}},
        {true, false, 0, false, {}},
    };
    for (const Row& row : rows) {
        useCpu(row.maker);
        gFunctionFlags[1] = row.sizeOptimised ? kFunctionSizeOptBit : 0;
        gResultIsBoolean[1] = 1;
        mark();
        emitStackAdjust(row.n, row.keep);
        EXPECT_EQ(lines(), row.expected) << row.maker << " " << row.n;
        // The six rows that emit code clear the boolean mark set above; n = 0 emits nothing and
        // leaves it.
        EXPECT_EQ(gResultIsBoolean[1], row.n == 0 ? 1 : 0);
    }
}

TEST_F(EmitterTest, ASizeOptimisedSpFrameGoesThroughTheFrameRoutines)
{
    useCpu(true);
    gFunctionFlags[1] = kFunctionSizeOptBit;
    defineLabel("sspixffn_", makeAddr24(0, 0x6000), kFixupGlobal);
    defineLabel("rspixffn_", makeAddr24(0, 0x6010), kFixupGlobal);
    emitFunctionProlog(10, 0);
    EXPECT_EQ(gFunctionFrame.kind, 0x10);
    // exx, ld hl, -10 (0xFFF6), call sspixffn_: the size travels in the alternate hl, so the hl
    // the function was entered with is not lost.
    EXPECT_EQ(code(), bytes({0xD9, 0x21, 0xF6, 0xFF, 0xCD, 0x00, 0x60}));
    for (bool xmem : {false, true}) {
        mark();
        // The xmem bit is in element 0 and the size bit in element 1. It changes the last
        // instruction alone: ED 45 (lret) instead of C9 (ret).
        gFunctionFlags[0] = xmem ? kFunctionXmemBit : 0;
        emitFunctionEpilog(true);
        EXPECT_EQ(code(), xmem ? bytes({0xD9, 0x21, 0x0A, 0x00, 0xCD, 0x10, 0x60, 0xED, 0x45})
                                : bytes({0xD9, 0x21, 0x0A, 0x00, 0xCD, 0x10, 0x60, 0xC9}));
        EXPECT_EQ(lines().back(), xmem ? "lret" : "ret");
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(EmitterTest, InterruptAndIxFramesAndTheirReturns)
{
    useCpu(true);
    gFunctionFlags[1] = 1;
    emitFunctionProlog(0, 0);
    // Three lines but nine bytes: two pushes, a 3-byte call, a 3-byte ld hl and the last push. The
    // call and the load are put as bytes without a line.
    EXPECT_EQ(lines(), (Strings{"push af", "push hl", "push hl"}));
    const Bytes entry = code();
    ASSERT_EQ(entry.size(), 9u);
    EXPECT_EQ(entry[2], 0xCD);
    EXPECT_EQ(entry[5], 0x21);
    EXPECT_EQ(entry[8], 0xE5);
    reportUndefinedLabels(1);
    // intr1 is defined after undefined labels were reported, and the operand of ld hl (bytes 6 and
    // 7) still receives 0x6123, low byte first.
    defineLabel("intr1", makeAddr24(0, 0x6123), kFixupGlobal);
    EXPECT_EQ(code()[6], 0x23);
    EXPECT_EQ(code()[7], 0x61);

    for (bool maker : {true, false}) {
        useCpu(maker);
        gFunctionFlags[1] = kFunctionUseIxBit;
        gIxFrame = 1;
        mark();
        emitFunctionProlog(6, 0);
        // This adjustment is the one part of the frame that differs between the CPUs. The epilog
        // needs no size, since ld sp, ix drops the locals.
        const Strings adjust = maker ? Strings{"add sp, -6"}
                                     : Strings{"exx", "ld hl, -6", "add hl, sp", "ld sp, hl", "exx"};
        Strings expected = {"push ix", "ld ix, 0", "add ix, sp"};
        expected.insert(expected.end(), adjust.begin(), adjust.end());
        EXPECT_EQ(lines(), expected);
        mark();
        emitFunctionEpilog(true);
        EXPECT_EQ(lines(), (Strings{"ld sp, ix", "pop ix", "ret"}));
    }
    gIxFrame = 0;
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(EmitterTest, ReturnsAndSmallEmitters)
{
    useCpu(true);
    emitReturn(true);
    emitReturn(false);
    EXPECT_EQ(lines(), (Strings{"reti", "ret"}));
    // Priorities run from 0 to 3, so 4 brings message 794; the type number after float has no swap
    // and brings 638.
    emitIpset(4);
    emitSwap(kTypeFloat + 1);
    EXPECT_EQ(messages(), (Strings{text(794), text(638)}));
    mark();
    emitSwap(kTypeVoid);
    emitSwap(kTypeLong);
    EXPECT_EQ(lines(), (Strings{"ex (sp), hl", "call swap4_"}));
}

TEST_F(EmitterTest, ZeroTestsOfLongs)
{
    useCpu(false);
    object l = inRegister(kTypeLong);
    emitZeroTest(l);
    const Bytes z180 = code();
    // ld hl, 0 is put as bytes, so lines() lacks it. It leaves the flags of long_0 alone: jr z
    // then steps over inc hl, giving 0 for a zero long and 1 otherwise.
    EXPECT_EQ(lines(), (Strings{"call long_0", "jr z, " + lines()[1].substr(6), "inc hl"}));
    ASSERT_EQ(z180.size(), 9u);
    EXPECT_EQ(Bytes(z180.begin() + 3, z180.end()), bytes({0x21, 0x00, 0x00, 0x28, 0x01, 0x23}));
    useCpu(true);
    // The test just emitted leaves a boolean result, and a further zero test would then emit
    // nothing, as the end of this test shows.
    resetCodeGeneratorFlags();
    mark();
    object m = inRegister(kTypeLong);
    emitZeroTest(m);
    // The high word moves from bc to hl and is joined with de, so hl is nonzero if any bit of the
    // long is set; bool hl then makes it 0 or 1.
    EXPECT_EQ(lines(), (Strings{"ld h, b", "ld l, c", "or hl, de", "bool hl"}));
    // A boolean result is not tested again.
    mark();
    object again = inRegister(kTypeInt);
    emitZeroTest(again);
    EXPECT_EQ(lines(), Strings{});
}

TEST_F(EmitterTest, ConversionsOnTheStackOfTheMakersCpu)
{
    struct Row {
        int32_t from;
        int32_t to;
        bool sizeOptimised;
        Strings expected;
        int16_t depth;
    };
    // An int is widened by its sign: rla moves the top bit into carry and sbc hl, hl turns it into
    // 0 or 0xFFFF. For a char, bool hl leaves 0 or 1 with carry clear, and rr hl makes that 0. The
    // high word is pushed first, so the low word ends on top. Narrowing pops the low word and
    // stores it over the high one.
    const Row rows[] = {
        {kTypeInt, kTypeLong, false,
         {"exx", "pop de", "ld a, d", "rla", "sbc hl, hl", "push hl", "push de", "exx"}, -2},
        {kTypeChar, kTypeLong, false, {"exx", "pop de", "bool hl", "rr hl", "push hl", "push de", "exx"}, -2},
        {kTypeLong, kTypeInt, false, {"exx", "pop hl", "ld (sp+0), hl", "exx"}, 2},
        {kTypeLong, kTypeInt, true, {"exx", "pop hl", "ld (sp+0), hl", "exx"}, 2},
        {kTypeInt, kTypeUnsigned, false, {}, 0},
    };
    useCpu(true);
    for (const Row& row : rows) {
        gFunctionFlags[1] = row.sizeOptimised ? kFunctionSizeOptBit : 0;
        // Starts at 0 so that depth is the change: it falls by 2 when the value grows by two
        // bytes.
        gStackDepth = 0;
        mark();
        object value = MakeObject(row.from, 0, kLocStack, false);
        convertOnStack(value, row.to);
        EXPECT_EQ(lines(), row.expected) << row.from << " " << row.to;
        EXPECT_EQ(gStackDepth, row.depth);
    }
    // Size-optimised widening and every change on the Z180 call a routine.
    for (bool maker : {true, false}) {
        useCpu(maker);
        gFunctionFlags[1] = kFunctionSizeOptBit;
        mark();
        object value = MakeObject(kTypeInt, 0, kLocStack, false);
        convertOnStack(value, kTypeLong);
        EXPECT_EQ(lines(), Strings{});
        EXPECT_EQ(code()[0], 0xCD);
    }
    object odd = MakeObject(9, 0, kLocStack, false);
    convertOnStack(odd, kTypeInt);
    EXPECT_EQ(messages(), Strings{text(404)});
}

TEST_F(EmitterTest, ACharBecomesAnIntInRegistersWithoutCode)
{
    for (bool maker : {true, false}) {
        useCpu(maker);
        mark();
        object c = inRegister(kTypeChar);
        convertInRegisters(c, kTypeInt, 0);
        EXPECT_EQ(code(), Bytes{});
        // The conversion changes the object's type alone, so it relies on a char in registers
        // being already extended to 16 bits.
        EXPECT_EQ(c.type, kTypeInt);
    }
}

TEST_F(EmitterTest, AJumpByNameIsPatchedAtTheRoutinesDefinition)
{
    useCpu(true);
    emitJumpByName("later_");
    // An unknown name gets a zero operand and a recorded use; the later definition writes 0x6543
    // over it, even after undefined labels were reported.
    EXPECT_EQ(code(), bytes({0xC3, 0x00, 0x00}));
    reportUndefinedLabels(1);
    defineLabel("later_", makeAddr24(0, 0x6543), kFixupGlobal);
    EXPECT_EQ(code(), bytes({0xC3, 0x43, 0x65}));
}

TEST_F(EmitterTest, ConditionalBranchesFollowTheFlagsTheOperandLeft)
{
    struct Row {
        int16_t flagSense;
        int16_t resultInFlags;
        uint8_t comparison;
        int condition;
        uint8_t opcode;
    };
    // Carry results take jp nc (D2) or jp c (DA) by the sign of flagSense; results in the zero
    // flag take jp nz (C2) or jp z (CA) by the condition. No row needs a test first, because the
    // operand has left its flags.
    const Row rows[] = {
        {-1, 0, 1, 1, 0xD2}, {1, 0, 1, 1, 0xDA}, {0, 1, 1, 1, 0xC2}, {0, 1, 1, 0, 0xCA},
    };
    useCpu(false);
    for (const Row& row : rows) {
        mark();
        gConditionIsComparison = row.comparison;
        gConditionLabelKey = 1;
        object op = inRegister(kTypeInt);
        op.flagSense = row.flagSense;
        op.resultInFlags = row.resultInFlags;
        emitConditionalBranch(op, makeAddr24(0, 0x4567), row.condition);
        EXPECT_EQ(code(), bytes({row.opcode, 0x67, 0x45})) << row.flagSense << " " << row.resultInFlags;
    }
    gConditionIsComparison = 0;
    gConditionLabelKey = 0;
    // Backward: a jr; forward: a jp to the address the displacement names.
    mark();
    object back = inRegister(kTypeInt);
    back.resultInFlags = 1;
    gConditionIsComparison = 1;
    emitConditionalBranch(back, gNullAddress, kIfZero, true, -4);
    // 0xFC is -4, counted from the end of the 2-byte jr.
    EXPECT_EQ(code(), bytes({0x20, 0xFC}));
    mark();
    object forward = inRegister(kTypeInt);
    forward.resultInFlags = 1;
    emitConditionalBranch(forward, gNullAddress, kIfZero, true, 8);
    // current() stands behind the 3-byte jp. The displacement counts as for a 2-byte jr at the
    // same start, so a jp at 0x1000 with displacement 8 goes to 0x1000 + 2 + 8 = 0x100A.
    const uint16_t target = static_cast<uint16_t>(gCurrentCodeCache->current().offset - 3 + 8 + 2);
    EXPECT_EQ(code(), bytes({0xC2, target & 0xFF, target >> 8}));
    gConditionIsComparison = 0;
    // Otherwise the zero test comes first.
    mark();
    object plain = inRegister(kTypeInt);
    emitConditionalBranch(plain, makeAddr24(0, 0x4567), kIfNotZero);
    const Strings tests = lines();
    // The operand left no flags, so or l after ld a, h sets the zero flag when hl is 0, and jp nz
    // follows as the last three bytes.
    EXPECT_EQ(Strings(tests.begin(), tests.begin() + 2), (Strings{"ld a, h", "or l"}));
    const Bytes tested = code();
    EXPECT_EQ(Bytes(tested.end() - 3, tested.end()), bytes({0xC2, 0x67, 0x45}));
    mark();
    object bad = inRegister(kTypeInt);
    bad.resultInFlags = 1;
    emitConditionalBranch(bad, makeAddr24(0, 0x4567), 8);
    EXPECT_EQ(code(), Bytes{});
    EXPECT_EQ(messages(), Strings{text(621)});
}

TEST_F(EmitterTest, ConditionalCallsFlushThePendingPushFirst)
{
    defineLabel("rtn", makeAddr24(0, 0x6543), kFixupGlobal);
    useCpu(false);
    emitConditionalCall("rtn", kIfZero);
    // The Z180 gets call z (CC) in one instruction; the maker's CPU below gets jr nz over a plain
    // 3-byte call, 20 03 CD.
    EXPECT_EQ(code(), bytes({0xCC, 0x43, 0x65}));
    useCpu(true);
    mark();
    object pending = inRegister(kTypeInt);
    setPendingPush(pending, 0);
    emitConditionalCall("rtn", kIfZero);
    // E5 (push hl) must come before the jr: behind it, the push would be skipped together with the
    // call, and the stack would differ between the two paths.
    EXPECT_EQ(code(), bytes({0xE5, 0x20, 0x03, 0xCD, 0x43, 0x65}));
    mark();
    emitConditionalCall("rtn", 5);
    EXPECT_EQ(code(), bytes({0x20, 0x03, 0xCD, 0x43, 0x65}));
    emitConditionalCall("rtn", 9);
    EXPECT_EQ(messages(), Strings{text(621)});
}

TEST_F(EmitterTest, BlockCopies)
{
    struct Row {
        bool maker;
        uint8_t waits;
        uint8_t memoryClass;
        int32_t count;
        Strings expected;
    };
    // Without data waits ldir is inline, or doldir_s is called for memory class 1. With waits,
    // count 5 gets an ldi loop, while 30 and 0 go to ldir_func. ldi shows by the overflow flag
    // whether bytes remain, hence jp lo on one CPU and jp pe on the other.
    const Row rows[] = {
        {true, 0, 0, 5, {"ldir"}},
        {true, 0, 1, 5, {"call doldir_s"}},
        {true, 1, 0, 0, {"call ldir_func"}},
        {true, 1, 0, 30, {"call ldir_func"}},
        {true, 1, 0, 5, {"ldi", "jp lo, "}},
        {false, 1, 0, 5, {"ldi", "jp pe, "}},
    };
    for (const Row& row : rows) {
        useCpu(row.maker);
        gDataWaitsUsed = row.waits;
        mark();
        object target = inRegister(kTypeInt);
        target.memoryClass = row.memoryClass;
        emitBlockCopy(target, row.count);
        Strings got = lines();
        // The jump's target depends on where the row's code lies, so the line is cut to its first
        // 7 characters.
        if (got.size() == 2)
            got[1] = got[1].substr(0, 7);
        EXPECT_EQ(got, row.expected) << row.maker << " " << row.count;
    }
    gDataWaitsUsed = 0;
    // The ldi loop jumps back to its own ldi.
    useCpu(false);
    gDataWaitsUsed = 1;
    mark();
    object target = inRegister(kTypeInt);
    emitBlockCopy(target, 5);
    gDataWaitsUsed = 0;
    const uint16_t loop = static_cast<uint16_t>(gCurrentCodeCache->current().offset - 5);
    EXPECT_EQ(code(), bytes({0xED, 0xA0, 0xEA, loop & 0xFF, loop >> 8}));

    object io = staticVariable("ioreg", kTypeInt);
    io.internalIo = 1;
    object local = staticVariable("dest", kTypeInt);
    compileStructCopy(io, local, 4);
    EXPECT_EQ(messages(), Strings{text(2057)});
}

TEST_F(EmitterTest, ASwitchInRootCodeLoadsCountAndTableAndCallsTheDispatcher)
{
    const SwitchCase cases[] = {{1, 0x4100, 0}, {2, 0x4200, 0}, {300, 0x4300, 0}};
    // A record has 5 bytes: the case value and the offset of its code, both low byte first, then
    // the page. 300 is 0x012C, stored as 2C 01.
    const Bytes records = bytes({1, 0, 0x00, 0x41, 0, 2, 0, 0x00, 0x42, 0, 0x2C, 1, 0x00, 0x43, 0});
    defineLabel("_switch", makeAddr24(0, 0x6000), kFixupGlobal);
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate constants" : "constants in the root code");
        useCpu(true);
        if (separate)
            directives({"#rconorg k 0 0x6800 0x400 apply"});
        EmitCache& constants = *gCacheSelection.rootConstants;
        ASSERT_EQ(&constants == gCurrentCodeCache, !separate);
        mark();
        const ADDR24 start = gCurrentCodeCache->current();
        // Taken before emission, since putting the records moves the constants cache on. Inline,
        // the table follows 9 bytes of code (ld bc, ld de, call) and a 3-byte jp, hence start +
        // 12.
        const ADDR24 tableAt = separate ? constants.current() : addr24Add(start, 12);
        const uint16_t table = tableAt.offset;
        emitSwitchTable(&constants, cases, 3);
        Bytes expected = bytes({0x01, 0x03, 0x00, 0x11, table & 0xFF, table >> 8, 0xCD, 0x00, 0x60});
        if (!separate) {
            // A miss returns behind the call: a jump steps over the records.
            const uint16_t after = static_cast<uint16_t>(table + 15);
            const Bytes jump = bytes({0xC3, after & 0xFF, after >> 8});
            expected.insert(expected.end(), jump.begin(), jump.end());
            expected.insert(expected.end(), records.begin(), records.end());
            EXPECT_EQ(code(), expected);
        } else {
            // The records lie in another cache, so nothing follows the call and no jump is needed.
            EXPECT_EQ(code(), expected);
            EXPECT_EQ(bytesFrom(constants, tableAt), records);
        }
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(EmitterTest, XmemCodeReturnsLongAndStepsOverItsInlineSwitchTable)
{
    useCpu(true);
    defineLabel("_switch", makeAddr24(0, 0x6000), kFixupGlobal);
    directives({"#xcodorg x 0x10 0xE000 0x1000 apply"});
    EmitCache* const xmem = gCacheSelection.xmemCode;
    ASSERT_NE(xmem, nullptr);
    // Selected by hand, as the fixture starts in root code. emitReturn(false), which gives ret
    // there, gives the long return ED 45 here unless gNoLongReturn is set.
    gCurrentCodeCache = xmem;
    struct Return {
        bool interrupt;
        uint8_t noLongReturn;
        Bytes expected;
    };
    const Return returns[] = {
        {false, 0, bytes({0xED, 0x45})}, {false, 1, bytes({0xC9})}, {true, 0, bytes({0xED, 0x4D})}};
    for (const Return& r : returns) {
        gNoLongReturn = r.noLongReturn;
        mark();
        emitReturn(r.interrupt);
        EXPECT_EQ(code(), r.expected) << r.interrupt << " " << int(r.noLongReturn);
    }
    gNoLongReturn = 0;

    const SwitchCase cases[] = {{1, 0xE100, 0x10}, {2, 0xE200, 0x10}, {300, 0xE300, 0x10}};
    mark();
    const ADDR24 start = xmem->current();
    emitSwitchTable(xmem, cases, 3);
    // The jump over the records is a 4-byte ljp that carries the page, so the table starts 9 + 4 =
    // 13 bytes in and ends 3 * 5 = 15 bytes later.
    const uint16_t table = static_cast<uint16_t>(start.offset + 13);
    const uint16_t after = static_cast<uint16_t>(table + 15);
    EXPECT_EQ(code(), bytes({0x01, 0x03, 0x00, 0x11, table & 0xFF, table >> 8, 0xCD, 0x00, 0x60,
                             0xC7, after & 0xFF, after >> 8, 0x10,
                             1, 0, 0x00, 0xE1, 0x10, 2, 0, 0x00, 0xE2, 0x10, 0x2C, 1, 0x00, 0xE3, 0x10}));
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(EmitterTest, BitNumbersFoldIntoTheAddressAndAreChecked)
{
    useCpu(true);
    object ten = MakeObject(10);
    object address = inRegister(kTypeVoid);
    emitBitOperation(kBitSet, kBitMemory, ten, address);
    // Bit 10 is bit 2 of the next byte (10 = 8 + 2), so hl moves up by one.
    EXPECT_EQ(lines(), (Strings{"inc hl", "set 2, (hl)"}));
    mark();
    object big = MakeObject(32);
    object again = inRegister(kTypeVoid);
    emitBitOperation(kBitTest, kBitMemory, big, again);
    EXPECT_EQ(code(), Bytes{});
    EXPECT_EQ(messages(), Strings{text(487)});
    clearMessages();
    // The refused bit number leaves the error flag set; it is cleared so that the next case starts
    // without it.
    gErrorSeen = 0;
    // A computed bit number waits on the stack for the routine.
    mark();
    // The pushed int already counts as 2 bytes, and its use must bring the depth back to 0. BIT
    // has no definition here, so the call shows as one use awaiting a patch.
    gStackDepth = -2;
    object pushed = MakeObject(kTypeInt, 0, kLocStack, false);
    object where = inRegister(kTypeVoid);
    emitBitOperation(kBitTest, kBitMemory, pushed, where);
    EXPECT_EQ(gStackDepth, 0);
    EXPECT_EQ(patchedUses("BIT"), 1);
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(EmitterTest, SetVariableAddressRebasesTheRootVariables)
{
    directives({"#rvarorg v 0 0xA000 0x1000 apply"});
    ASSERT_NE(gCacheSelection.rootVariables, nullptr);
    setVariableAddress(makeAddr24(0, 0x9100));
    // The address is taken as given, not added to the origin's 0xA000.
    EXPECT_EQ(gCacheSelection.rootVariables->current().offset, 0x9100);
}

TEST_F(EmitterTest, DataOriginDirectiveRebasesTheRootVariablesAndStillWarns)
{
    struct Row {
        const char* line;
        uint8_t page;
        uint16_t offset;
    };
    // One expression sets the offset in page 0 (0x8000 + 0x1200 = 0x9200); two values are page and
    // offset.
    const Row rows[] = {
        {"#dorg 0x9000", 0, 0x9000},
        {"#dorg 0x8000 + 0x1200", 0, 0x9200},
        {"#dorg 2 0x9100", 2, 0x9100},
    };
    directives({"#rvarorg v 0 0xA000 0x1000 apply"});
    ASSERT_NE(gCacheSelection.rootVariables, nullptr);
    for (const Row& row : rows) {
        clearMessages();
        directives({row.line});
        const ADDR24 now = gCacheSelection.rootVariables->current();
        EXPECT_EQ(now.page, row.page) << row.line;
        EXPECT_EQ(now.offset, row.offset) << row.line;
        EXPECT_EQ(messages().size(), 1u) << row.line;   // the directive is obsolete
    }
}

}  // namespace
