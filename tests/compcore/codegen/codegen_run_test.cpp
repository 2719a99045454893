// Generated sequences run on the simulator: frames, stack adjustments,
// conversions, zero tests, unary operators, switch dispatch, indirect calls
// and the bit built-ins, judged by what the C they stand for means.
#include "tests/compcore/codegen/codegen_run_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/frontend/function_state.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/directives.h"

namespace {

// The 16-bit offset of the next byte to be emitted. Taken before a piece of code it is that code's
// entry, taken after it the address where runTo sets its breakpoint.
uint16_t here() { return gCurrentCodeCache->current().offset; }

class FrameRunTest : public CodegenRunTest {};
class SequenceRunTest : public CodegenRunTest {};

// A function that stores 0x1234 into a local and returns it, for each
// frame of the CPU; called with SP = S it must leave HL = 0x1234, SP = S and
// IX as it was.
class FrameRows : public CodegenRunTest {
public:
    // Test leaves TestBody pure virtual, so an empty one is needed before a FrameRows object can
    // be created inside a test. That object's own SetUp and TearDown are not run; the enclosing
    // test's fixture does that work.
    void TestBody() override {}
    void run(bool maker)
    {
        struct Row {
            bool maker;
            bool ix;
            bool sizeOptimised;
            uint8_t kind;
        };
        // The last column is the frame kind the prolog must choose: 0x00 without size
        // optimisation, whether or not IX is used, 0x10 with it, and 0x11 with it in an IX frame.
        // The Z180 rows all use IX.
        const Row rows[] = {
            {true, false, false, 0x00}, {true, false, true, 0x10}, {true, true, false, 0x00},
            {true, true, true, 0x11},   {false, true, false, 0x00}, {false, true, true, 0x11},
        };
        bool assembled = false;
        for (const Row& row : rows) {
            if (row.maker != maker)
                continue;
            SCOPED_TRACE(testing::Message() << "ix " << row.ix << " kind " << int(row.kind));
            useCpu(row.maker);
            resetCodeGeneratorFlags();
            gIxFrame = row.ix;
            // The IX choice goes into both gIxFrame and the function's flag byte, from the same
            // row value, so that the two cannot disagree.
            gFunctionFlags[1] = static_cast<uint8_t>((row.ix ? kFunctionUseIxBit : 0) |
                                                     (row.sizeOptimised ? kFunctionSizeOptBit : 0));
            gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
            mark();
            // Six bytes of locals and no register variables.
            emitFunctionProlog(6, 0);
            EXPECT_EQ(gFunctionFrame.kind, row.kind);
            // The bias comes from the frame the prolog has just laid out, so it must be set after
            // the prolog and before the first access to a local.
            gFrameBias = gFunctionFrame.frameSize();
            object local = frameLocal(kTypeInt, -2);
            object value = MakeObject(0x1234);
            storeOperand(local, value);
            // A second operand is made for the same local, so the load does not depend on what the
            // store did to the first one.
            object back = frameLocal(kTypeInt, -2);
            moveToPrimary(back);
            emitFunctionEpilog(true);
            // The kit is assembled once, in the first row that runs and after that row's function
            // was emitted. Calls in that function are therefore completed through the label
            // fixups, while later rows find the labels already defined.
            if (!assembled) {
                assembleKit({"RTFRAME.LIB"});
                assembled = true;
            }
            EXPECT_EQ(messages(), Strings{});
            // HL starts at 0 and IX at 0x7777, so the expected 0x1234 has to come from the local,
            // and an IX that the function used without restoring it shows up. callEmitted itself
            // checks SP.
            const sim::Simulator s = callEmitted(row.maker, [](sim::Simulator& s) {
                s.regs().ix = 0x7777;
                s.regs().main.setHl(0);
            });
            EXPECT_EQ(s.regs().hl(), 0x1234);
            EXPECT_EQ(s.regs().ix, 0x7777);
        }
    }
};

TEST_F(FrameRunTest, LocalsOfTheMakersFramesLiveAndDieWithTheCall)
{
    FrameRows rows;
    rows.run(true);
}

TEST_F(FrameRunTest, LocalsOfTheZ180FramesLiveAndDieWithTheCall)
{
    FrameRows rows;
    rows.run(false);
}

// The emitted function overwrites each register variable with 0x5555, yet after the call the area
// must hold 0x1000, 0x1001 and so on again, so the prolog has to save it and the epilog restore
// it. Size 4 gives two variables and size 8 gives four, one size for each way of saving.
TEST_F(FrameRunTest, RegisterVariablesKeepTheirOldValuesAfterTheReturn)
{
    // The register variables' static area; the function changes them.
    constexpr uint16_t kArea = 0x9300;
    for (int16_t size : {4, 8}) {
        SCOPED_TRACE(size);
        useCpu(true);
        resetCodeGeneratorFlags();
        gFunctionFlags[1] = 0;
        gIxFrame = 0;
        gRegisterVariableArea = static_cast<uint16_t>(kArea);
        gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        mark();
        std::vector<object> variables;
        for (int i = 0; i < size / 2; ++i) {
            // The size is part of the name, so the second round defines new globals (rva8) instead
            // of meeting those of the first (rva4).
            symbol* entry = defineSymbol((std::string("rv") + char('a' + i) + std::to_string(size)).c_str(), 0,
                                         kTypeInt, 0, kKindGlobal, nullptr, 0);
            entry->kind = 4;
            place(entry, static_cast<uint16_t>(kArea + 2 * i));
            variables.push_back(MakeObject(entry));
        }
        // The small area is pushed variable by variable: the locals table
        // lists them; the large one is copied as one block.
        if (size <= 6) {
            // A function's locals start afresh at the start of the local table.
            placeLocalSymbolArea();
            resetLocalSymbols();
            // The depth is 1 only while the locals are defined, and goes back to 0 before the
            // prolog is emitted.
            gFunctionDepth = 1;
            for (int i = 0; i < size / 2; ++i) {
                symbol* local = defineSymbol((std::string("lv") + char('a' + i)).c_str(), 0, kTypeInt, 0, 4,
                                             nullptr, 0);
                // Each local takes the address of the matching global, so the entries in the
                // locals table and the stores below mean the same two bytes.
                local->address = variables[i].symbol->address;
                local->kind = 4;
            }
            gFunctionDepth = 0;
        }
        emitFunctionProlog(0, size);
        for (object& variable : variables) {
            object junk = MakeObject(0x5555);
            storeOperand(variable, junk);
        }
        emitFunctionEpilog(false);
        EXPECT_EQ(messages(), Strings{});
        // The old values are put in place before the call. Each variable gets a different one, so
        // restoring them in the wrong order fails too.
        const sim::Simulator s = callEmitted(true, [&](sim::Simulator& s) {
            for (int i = 0; i < size / 2; ++i)
                s.poke16(static_cast<uint16_t>(kArea + 2 * i), static_cast<uint16_t>(0x1000 + i));
        });
        for (int i = 0; i < size / 2; ++i)
            EXPECT_EQ(s.peek16(static_cast<uint16_t>(kArea + 2 * i)), 0x1000 + i) << i;
    }
}

// A negative n makes room on the stack and a positive one gives it back. 300 and -400 do not fit a
// signed byte, so they need another way than a one-byte displacement. HL is compared only when
// keep is set, because otherwise the sequence may use it up.
TEST_F(SequenceRunTest, StackAdjustMovesSpAndKeepsHlWhenAsked)
{
    for (bool maker : {false, true}) {
        for (int32_t n : {-6, -4, 4, 300, -400, 2}) {
            for (bool keep : {false, true}) {
                SCOPED_TRACE(testing::Message() << maker << " " << n << " " << keep);
                useCpu(maker);
                gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
                mark();
                emitStackAdjust(n, keep);
                const sim::Simulator s = runTo(maker, here(), [](sim::Simulator& s) { s.regs().main.setHl(0xABCD); });
                // The sum is cut to 16 bits, as SP is.
                EXPECT_EQ(s.regs().sp, static_cast<uint16_t>(sim::kStackTop + n));
                if (keep) {
                    EXPECT_EQ(s.regs().hl(), 0xABCD);
                }
            }
        }
    }
}

// Declared ahead because the tests stand before ZeroRows, whose run does the work.
void zeroTestRows(bool maker);

TEST_F(SequenceRunTest, ZeroTestsGiveOneForEveryNonZeroValueOnTheMakersCpu) { zeroTestRows(true); }
TEST_F(SequenceRunTest, ZeroTestsGiveOneForEveryNonZeroValueOnTheZ180) { zeroTestRows(false); }

class ZeroRows : public CodegenRunTest {
public:
    void TestBody() override {}
    static void run(bool maker);
};

void zeroTestRows(bool maker) { ZeroRows::run(maker); }

void ZeroRows::run(bool maker)
{
    struct Row {
        int32_t type;
        uint32_t value;
        uint16_t expected;
    };
    // The long values have their only set bit in the low word, the high word or the very top, so a
    // test that looks at one word alone fails. The same bits 0x80000000 give 1 as a long but 0 as
    // a float, where they are negative zero; 0x3F800000 is 1.0.
    const Row rows[] = {
        {kTypeLong, 0, 0},           {kTypeLong, 1, 1},           {kTypeLong, 0x10000, 1},
        {kTypeLong, 0x80000000u, 1}, {kTypeFloat, 0x80000000u, 0}, {kTypeFloat, 0x3F800000u, 1},
        {kTypeInt, 0, 0},            {kTypeInt, 0x8000, 1},
    };
    // The CPU must be chosen before the kit is assembled, because the library source picks its
    // instructions by it.
    useCpu(maker);
    assembleKit({"RTLONG.LIB", "RTFLOAT.LIB"});
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << maker << " " << row.type << " " << std::hex << row.value);
            useCpu(maker);
            resetCodeGeneratorFlags();
            // Each row is emitted over the previous one at the same origin, and mark() makes
            // code() start there again.
            gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
            mark();
            object value = inRegister(row.type);
            emitZeroTest(value);
            const uint16_t end = here();
            const sim::Simulator s = runTo(maker, end, [&](sim::Simulator& s) {
                // The low word goes into HL for every type, and the whole value into BC:DE, where
                // a long or float is read. For 0x10000, HL and DE are 0 and BC is 1, so the answer
                // 1 can only come from BC.
                s.regs().main.setHl(static_cast<uint16_t>(row.value));
                s.regs().main.e = static_cast<uint8_t>(row.value);
                s.regs().main.d = static_cast<uint8_t>(row.value >> 8);
                s.regs().main.c = static_cast<uint8_t>(row.value >> 16);
                s.regs().main.b = static_cast<uint8_t>(row.value >> 24);
            });
            EXPECT_EQ(s.regs().hl(), row.expected);
            // The test also has to retype the operand, since what HL holds afterwards is an int.
            EXPECT_EQ(value.type, kTypeInt);
        }
    }
    EXPECT_EQ(messages(), Strings{});
}

// Pairs each emitter with the C operator it must match. No kit is assembled here, so the emitted
// code has to do the work without library routines. For 0x8000, negation gives 0x8000 again, as
// +32768 does not fit 16 bits, logical not gives 0 and the complement gives 0x7FFF.
TEST_F(SequenceRunTest, InlineUnaryOperatorsOfTheMakersCpu)
{
    struct Op {
        void (*emit)();
        int16_t (*expected)(int16_t);
    };
    const Op ops[] = {
        {emitNegInt, [](int16_t x) { return static_cast<int16_t>(-x); }},
        {emitNotInt, [](int16_t x) { return static_cast<int16_t>(!x); }},
        {emitComInt, [](int16_t x) { return static_cast<int16_t>(~x); }},
    };
    useCpu(true);
    for (const Op& op : ops) {
        for (uint16_t x : {0x0000, 0x0001, 0xFFFF, 0x8000}) {
            gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
            mark();
            op.emit();
            const sim::Simulator s = runTo(true, here(), [&](sim::Simulator& s) { s.regs().main.setHl(x); });
            EXPECT_EQ(s.regs().hl(), static_cast<uint16_t>(op.expected(static_cast<int16_t>(x)))) << std::hex << x;
        }
    }
}

TEST_F(SequenceRunTest, ConversionsOnTheStackKeepTheValueAndTheDepth)
{
    struct Row {
        int32_t from;
        int32_t to;
        uint16_t pushed;
        uint32_t expected;
    };
    // The source type decides how the high word is filled. An int 0xFFFF is sign-extended even
    // when the target is unsigned long, an unsigned 0xFFFF is zero-extended, and the char 0xC8
    // becomes 200 because char is unsigned.
    const Row rows[] = {
        {kTypeInt, kTypeLong, 0xFFFF, 0xFFFFFFFFu},
        {kTypeInt, kTypeLong, 0x7FFF, 0x7FFF},
        {kTypeInt, kTypeUnsignedLong, 0xFFFF, 0xFFFFFFFFu},
        {kTypeChar, kTypeLong, 0x00C8, 200},
        {kTypeUnsigned, kTypeLong, 0xFFFF, 0xFFFF},
    };
    useCpu(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to << " " << std::hex << row.pushed);
        gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        resetCodeGeneratorFlags();
        mark();
        object value = MakeObject(row.from, 0, kLocStack, false);
        // gStackDepth counts pushed bytes downwards, so an int waiting on the stack is -2 and the
        // long that replaces it -4. It has to be set by hand because prepare pushes the word at
        // run time, not the emitted code.
        gStackDepth = -2;
        convertOnStack(value, row.to);
        EXPECT_EQ(gStackDepth, -4);
        const sim::Simulator s = runTo(true, here(), [&](sim::Simulator& s) { s.push16(row.pushed); });
        EXPECT_EQ(s.regs().sp, sim::kStackTop - 4);
        // The low word lies at SP and the high word two bytes above it.
        EXPECT_EQ(s.peek16(s.regs().sp) | uint32_t(s.peek16(s.regs().sp + 2)) << 16, row.expected);
    }
    // A long narrowed to an int keeps its low word.
    gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
    mark();
    object wide = MakeObject(kTypeLong, 0, kLocStack, false);
    gStackDepth = -4;
    convertOnStack(wide, kTypeInt);
    EXPECT_EQ(gStackDepth, -2);
    // The high word is pushed first, which puts 0x5678 at SP. After the narrowing it must lie two
    // bytes higher, where 0x1234 was, so dropping the upper two bytes by moving SP alone would
    // leave the wrong word.
    const sim::Simulator s = runTo(true, here(), [](sim::Simulator& s) {
        s.push16(0x1234);
        s.push16(0x5678);
    });
    EXPECT_EQ(s.regs().sp, sim::kStackTop - 2);
    EXPECT_EQ(s.peek16(s.regs().sp), 0x5678);
}

// The flags say which side of the conversion lies in BC:DE, the source or the target; the other
// side is in HL. Both register sets are filled in each row, so reading or writing the wrong one
// changes the result.
TEST_F(SequenceRunTest, ConversionsInRegistersOfTheMakersCpu)
{
    struct Row {
        int32_t from;
        int32_t to;
        int flags;
        uint16_t hl;
        uint32_t expected;   // BC:DE for a long target, HL otherwise
    };
    // The char row has 0x12 in H, which must be ignored: 0x12C8 gives 200. The last row takes
    // 0x5678 out of the long 0x12345678 in BC:DE, while HL starts at 0.
    const Row rows[] = {
        {kTypeInt, kTypeLong, kTargetInLongSet, 0xFFFF, 0xFFFFFFFFu},
        {kTypeInt, kTypeUnsignedLong, kTargetInLongSet, 0xFFFF, 0xFFFFFFFFu},
        {kTypeInt, kTypeLong, kTargetInLongSet, 0x7FFF, 0x7FFF},
        {kTypeChar, kTypeLong, kTargetInLongSet, 0x12C8, 200},
        {kTypeLong, kTypeInt, kSourceInLongSet, 0, 0x5678},
    };
    useCpu(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to);
        gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        mark();
        object value = inRegister(row.from);
        convertInRegisters(value, row.to, row.flags);
        EXPECT_EQ(value.type, row.to);
        // BC starts as 0x1234, so a conversion that forgets to fill the high word shows: 0x7FFF
        // would come out as 0x12347FFF.
        const sim::Simulator s = runTo(true, here(), [&](sim::Simulator& s) {
            s.regs().main.setHl(row.hl);
            s.regs().main.d = 0x56;
            s.regs().main.e = 0x78;
            s.regs().main.b = 0x12;
            s.regs().main.c = 0x34;
        });
        const uint32_t got = (row.flags & kTargetInLongSet) ? s.regs().de() | uint32_t(s.regs().bc()) << 16
                                                             : s.regs().hl();
        EXPECT_EQ(got, row.expected);
    }
}

// A switch over 201, 2 and 300 whose cases leave their own mark in HL: each
// value reaches its case, and any other value goes on behind the dispatch.
// In root code the table shares the code cache with the constants; in xmem
// code it is inline. (201 is the code of "ret": a miss that ran into the
// records would come straight back.)
class SwitchRows : public CodegenRunTest {
public:
    void TestBody() override {}
    static void run(bool maker, bool xmem)
    {
        useCpu(maker);
        resetCodeGeneratorFlags();
        assembleKit({"RTMEM.LIB"});
        // This must be the page named in the directive below: it is stored in every case and
        // loaded into XPC before the dispatch is called.
        constexpr uint8_t kPage = 0x10;
        if (xmem) {
            directives({"#xcodorg x 0x10 0xE000 0x1000 apply"});
            // From here on the code goes into the xmem cache, at the origin the directive has just
            // set, so no address is set by hand as in the root branch.
            gCurrentCodeCache = gCacheSelection.xmemCode;
        } else {
            gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        }
        mark();
        // The full address is kept because the simulator loads the code by physical address, while
        // the cases and the dispatch are addressed by 16-bit offsets.
        const ADDR24 start = gCurrentCodeCache->current();
        SwitchCase cases[] = {{201, 0, 0}, {2, 0, 0}, {300, 0, 0}};
        for (int i = 0; i < 3; ++i) {
            // The bodies are emitted before the dispatch, so their addresses are known when the
            // table is written. Case i loads 0x0111 * (i + 1), so 201 answers 0x0111, 2 answers
            // 0x0222 and 300 answers 0x0333.
            cases[i].address = here();
            cases[i].page = xmem ? kPage : 0;
            loadHL(static_cast<uint16_t>(0x0111 * (i + 1)));
            emitAsmLine("ret");
        }
        const uint16_t dispatch = here();
        EmitCache* const table = xmem ? gCacheSelection.xmemCode : gCacheSelection.rootConstants;
        // The table and the code around it must go into one cache; otherwise the default code
        // below would not follow the dispatch. A mismatch leaves run at once.
        ASSERT_EQ(table, gCurrentCodeCache);
        emitSwitchTable(table, cases, 3);
        // This code stands directly behind the dispatch, so a value without a case ends here with
        // 0x0EEE.
        loadHL(0x0EEE);
        emitAsmLine("ret");
        EXPECT_EQ(messages(), Strings{});
        struct Value {
            uint16_t value;
            uint16_t expected;
        };
        // The misses include values that share a byte with a case: 0x01C9 has the low byte of 201
        // (0xC9), while 0x002C and 0x022C have the low byte of 300 (0x012C). A dispatch that
        // compares only one byte takes them for hits.
        const Value values[] = {{201, 0x0111}, {2, 0x0222},      {300, 0x0333},    {0, 0x0EEE},
                                {3, 0x0EEE},   {0x01C9, 0x0EEE}, {0x002C, 0x0EEE}, {0x022C, 0x0EEE}};
        for (const Value& v : values) {
            // Each value gets a fresh simulator, so no register or memory change carries over from
            // the value before.
            sim::Simulator s = emittedWithKit(maker, addr24Physical(start));
            s.regs().xpc = xmem ? kPage : 0;
            s.regs().main.setHl(v.value);
            // The call enters at the dispatch, not at the start of the loaded code, where the case
            // bodies lie.
            const sim::SimStop stop = s.call(dispatch);
            EXPECT_EQ(stop.reason, sim::StopReason::Returned) << sim::stopReasonName(stop.reason);
            EXPECT_EQ(s.regs().sp, sim::kStackTop);
            EXPECT_EQ(s.regs().hl(), v.expected) << maker << " " << v.value;
        }
    }
};

TEST_F(SequenceRunTest, SwitchDispatchOnTheMakersCpu) { SwitchRows::run(true, false); }
TEST_F(SequenceRunTest, SwitchDispatchOnTheZ180) { SwitchRows::run(false, false); }
TEST_F(SequenceRunTest, SwitchDispatchInXmemCode) { SwitchRows::run(true, true); }

// The constant bit built-ins on a byte in memory, at the bottom of memory and
// in the middle, and a bit number pushed for the run-time routine.
class BitRows : public CodegenRunTest {
public:
    void TestBody() override {}
    static void run(bool maker)
    {
        useCpu(maker);
        // The rows with a pushed bit number need the kit's bit routines, whose unprefixed labels
        // assembleKit defines.
        assembleKit({"RTMEM.LIB"});
        struct Row {
            int operation;
            uint16_t address;
            int bit;
            bool pushed;
            uint8_t before;
            uint16_t hl;      // the test's answer
            uint8_t after;    // the byte the bit lies in, afterwards
        };
        // Bit numbers above 7 reach into the following bytes: bit 10 is bit 2 of the byte at
        // address + 1 (mask 0x04), and bit 17 is bit 1 of the byte at address + 2 (mask 0x02).
        // Resetting bit 12 clears bit 4 of the next byte, so 0xFF becomes 0xEF. The test rows come
        // in pairs, with only the tested bit set and with only that bit clear.
        const Row rows[] = {
            {kBitTest, 0x0000, 3, false, 0x08, 1, 0x08},   {kBitTest, 0x0000, 3, false, 0xF7, 0, 0xF7},
            {kBitTest, 0x8000, 3, false, 0x08, 1, 0x08},   {kBitTest, 0x8000, 3, false, 0xF7, 0, 0xF7},
            {kBitTest, 0x8000, 10, false, 0x04, 1, 0x04},  {kBitTest, 0x8000, 10, false, 0xFB, 0, 0xFB},
            {kBitSet, 0x8000, 7, false, 0x01, 0, 0x81},    {kBitReset, 0x8000, 0, false, 0xFF, 0, 0xFE},
            {kBitSet, 0x8000, 17, false, 0x00, 0, 0x02},   {kBitTest, 0x8000, 11, true, 0x08, 1, 0x08},
            {kBitTest, 0x8000, 11, true, 0xF7, 0, 0xF7},   {kBitReset, 0x8000, 12, true, 0xFF, 0, 0xEF},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << maker << " op " << row.operation << " at " << std::hex << row.address
                                            << " bit " << std::dec << row.bit << " byte " << int(row.before)
                                            << (row.pushed ? " pushed" : ""));
            useCpu(maker);
            resetCodeGeneratorFlags();
            gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
            mark();
            object number = MakeObject(row.bit);
            if (row.pushed) {
                // The number is then known only at run time: prepare pushes it, and the recorded
                // depth of -2 tells the generator that it is there. The operation must take it
                // off, so depth and SP both end where they would without it.
                number = MakeObject(kTypeInt, 0, kLocStack, false);
                gStackDepth = -2;
            }
            // The address operand stands for HL, which prepare loads with the row's address.
            object address = inRegister(kTypeVoid);
            emitBitOperation(row.operation, kBitMemory, number, address);
            EXPECT_EQ(gStackDepth, 0);
            EXPECT_EQ(messages(), Strings{});
            // The byte that holds the bit, by the same division by 8 that the emitted code has to
            // agree with.
            const uint16_t byteAt = static_cast<uint16_t>(row.address + row.bit / 8);
            const sim::Simulator s = runTo(maker, here(), [&](sim::Simulator& s) {
                if (row.pushed)
                    s.push16(static_cast<uint16_t>(row.bit));
                s.poke8(byteAt, row.before);
                s.regs().main.setHl(row.address);
            });
            // Only a test answers in HL. The zeros in the hl column of the set and reset rows are
            // not compared.
            if (row.operation == kBitTest) {
                EXPECT_EQ(s.regs().hl(), row.hl);
            }
            EXPECT_EQ(s.peek8(byteAt), row.after);
            EXPECT_EQ(s.regs().sp, sim::kStackTop);
        }
    }
};

TEST_F(SequenceRunTest, BitBuiltInsOnTheMakersCpu) { BitRows::run(true); }
TEST_F(SequenceRunTest, BitBuiltInsOnTheZ180) { BitRows::run(false); }

// Memory at address 0 holds the complement of the port value, so code that reads memory instead of
// the internal I/O space gets the opposite answer. For port 0x08, bit 3 gives 1, while memory
// holds 0xF7 and would give 0.
TEST_F(SequenceRunTest, ABitTestOnInternalPortZeroOfTheMakersCpu)
{
    useCpu(true);
    for (uint8_t port : {0x08, 0xF7}) {
        gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        mark();
        object number = MakeObject(3);
        object address = inRegister(kTypeVoid);
        emitBitOperation(kBitTest, kBitInternalIo, number, address);
        const sim::Simulator s = runTo(true, here(), [&](sim::Simulator& s) {
            sim::IoHook hook;
            // Only port 0 answers with the value under test; a read of another port gives 0.
            hook.read = [port](uint16_t at) { return at == 0 ? port : uint8_t{0}; };
            s.setIoHook(sim::IoSpace::Internal, hook);
            s.poke8(0x0000, static_cast<uint8_t>(~port));
            s.regs().main.setHl(0x0000);
        });
        EXPECT_EQ(s.regs().hl(), port & 0x08 ? 1 : 0) << int(port);
    }
}

// Calls through a pointer on top of the stack to a function that answers its
// first argument (seen at SP+2) in HL and HL as it came in DE; the caller
// then takes the argument off.
class IndirectRows : public CodegenRunTest {
public:
    void TestBody() override {}
    static void run(bool maker)
    {
        for (bool hlLive : {false, true}) {
            SCOPED_TRACE(testing::Message() << maker << (hlLive ? " HL live" : ""));
            useCpu(maker);
            resetCodeGeneratorFlags();
            gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
            mark();
            const uint16_t callee = here();
            // The callee first saves the incoming HL in DE, then forms SP + 2, which skips the
            // return address and points to the first argument. It reads the low byte into A before
            // the high byte goes into H, because loading H destroys the pointer.
            for (const char* line : {"ex de, hl", "ld hl, 2", "add hl, sp", "ld a, (hl)", "inc hl", "ld h, (hl)",
                                     "ld l, a", "ret"})
                emitAsmLine("%s", line);
            // The callee lies at the mark, so the run has to start at this address instead of the
            // default entry.
            const uint16_t caller = here();
            loadHL(0x1357);
            emitAsmLine("push hl");
            loadHL(callee);
            emitAsmLine("push hl");
            // Two words are on the stack, the argument and above it the function's address.
            gStackDepth = -4;
            // HL gets a value that belongs to neither word, so the 0x1357 expected in DE when HL
            // is live must have been loaded by the call sequence.
            loadHL(0xDEAD);
            object last = hlLive ? inRegister(kTypeInt) : MakeObject(kTypeInt, 0, kLocStack, false);
            emitIndirectCall(last);
            // The recorded depth stays at -4, but at run time the call has used up the pointer.
            // One pop therefore takes the argument off, and the ret behind it finds its return
            // address.
            EXPECT_EQ(gStackDepth, -4);
            emitAsmLine("pop bc");
            emitAsmLine("ret");
            EXPECT_EQ(messages(), Strings{});
            const sim::Simulator s = callEmitted(maker, {}, caller);
            EXPECT_EQ(s.regs().hl(), 0x1357);
            // BC holds the popped word, which shows that the argument was still on top of the
            // stack after the call.
            EXPECT_EQ(s.regs().bc(), 0x1357);
            // With HL live the function finds the argument in HL too.
            if (hlLive) {
                EXPECT_EQ(s.regs().de(), 0x1357);
            }
        }
    }
};

TEST_F(SequenceRunTest, IndirectCallsOnTheMakersCpu) { IndirectRows::run(true); }
TEST_F(SequenceRunTest, IndirectCallsOnTheZ180) { IndirectRows::run(false); }

// Structure copies between statics and to a stacked address, and the copy
// loops the data-wait option and shared memory ask for.
class CopyRows : public CodegenRunTest {
public:
    void TestBody() override {}
    static void run(bool maker)
    {
        useCpu(maker);
        assembleKit({"RTMEM.LIB"});
        constexpr uint16_t kFrom = 0x9300;
        constexpr uint16_t kTo = 0x9400;
        struct Row {
            int32_t count;
            bool stackedDestination;
            bool dataWaits;
            uint16_t shared;   // symbol flag of the destination
        };
        // The data-wait rows use a short count and a longer one, 5 and 30; the last row marks the
        // destination as shared instead.
        const Row rows[] = {
            {7, false, false, 0}, {7, true, false, 0}, {5, false, true, 0},
            {30, false, true, 0}, {7, false, false, 0x0004},
        };
        // Numbers the rows so that each defines symbols of its own: the first row on the maker's
        // CPU uses from11 and to11.
        int n = 0;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << maker << " count " << row.count << (row.stackedDestination ? " stacked" : "")
                                            << (row.dataWaits ? " data waits" : "") << (row.shared ? " shared" : ""));
            useCpu(maker);
            resetCodeGeneratorFlags();
            // Set after the reset and before the copy is compiled. It goes back to 0 once the code
            // is emitted, so the option does not stay on for later tests.
            gDataWaitsUsed = row.dataWaits ? 1 : 0;
            gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
            mark();
            // Two static structures (a tag type: only their addresses matter here).
            const std::string suffix = std::to_string(maker) + std::to_string(++n);
            symbol* from = define(("from" + suffix).c_str(), kTypeFirstTag);
            place(from, kFrom);
            symbol* to = define(("to" + suffix).c_str(), kTypeFirstTag, 0, row.shared);
            place(to, kTo);
            object source = MakeObject(from);
            object destination = MakeObject(to);
            // The emitted code pushes the destination's address itself, and the operand is
            // replaced by one that finds it on the stack. The copy must take it off again, which
            // brings the depth back to 0.
            if (row.stackedDestination) {
                loadHL(kTo);
                emitAsmLine("push hl");
                gStackDepth = -2;
                destination = MakeObject(kTypeFirstTag, 0, kLocStack, true);
            }
            compileStructCopy(source, destination, row.count);
            EXPECT_EQ(gStackDepth, 0);
            // The copy rewrites its destination operand to say that the result is in the primary
            // register. The run below confirms it: HL must hold the destination's address.
            EXPECT_EQ(destination.location, kLocPrimary);
            EXPECT_EQ(messages(), Strings{});
            gDataWaitsUsed = 0;
            // The source bytes run from 0x40 to 0x67 and never equal the filler 0xAA. The longest
            // copy is 30 bytes, so at least ten filler bytes behind it must survive, and a copy
            // that is one byte short or long fails.
            const sim::Simulator s = runTo(maker, here(), [&](sim::Simulator& s) {
                for (int i = 0; i < 40; ++i) {
                    s.poke8(static_cast<uint16_t>(kFrom + i), static_cast<uint8_t>(0x40 + i));
                    s.poke8(static_cast<uint16_t>(kTo + i), 0xAA);
                }
            });
            for (int i = 0; i < 40; ++i)
                EXPECT_EQ(s.peek8(static_cast<uint16_t>(kTo + i)), i < row.count ? 0x40 + i : 0xAA) << i;
            EXPECT_EQ(s.regs().hl(), kTo);
            EXPECT_EQ(s.regs().sp, sim::kStackTop);
        }
    }
};

TEST_F(SequenceRunTest, StructureCopiesOnTheMakersCpu) { CopyRows::run(true); }
TEST_F(SequenceRunTest, StructureCopiesOnTheZ180) { CopyRows::run(false); }

}  // namespace
