// Loads, stores, pushes and pops of operands on both CPUs: the bytes in the
// code cache and the lines that went through the assembler.
#include "tests/compcore/codegen/move_fixture.h"

#include "compcore/codegen/label_fixups.h"
#include "compcore/tables/tag_tables.h"

#include <cstring>

namespace {

using LoadTest = MoveTest;
using StoreTest = MoveTest;
using StackTest = MoveTest;
using PendingPushTest = MoveTest;
using ReloadTest = MoveTest;

// Symbol flag bits, handed to define. An I/O bit puts a prefix byte before the memory access (0xD3
// internal, 0xDB external); the shared and protected bits send long stores to their own routines.
constexpr uint16_t kInternalIo = 0x4000;
constexpr uint16_t kExternalIo = 0x8000;
constexpr uint16_t kShared = 0x0004;
constexpr uint16_t kProtected = 0x0008;

// Loads the operand's value, not its address. With kRegisterNone the move picks the place itself:
// HL for a word, DE and BC for a long. The operand is passed by reference because the move
// rewrites it to describe the loaded value.
void load(object& op, int32_t kind = kRegisterNone, bool charToA = false)
{
    MoveObject(op).moveTo(kind, false, charToA);
}

// Stores what the registers hold at that moment: HL for a word, BC and DE for a long, A or L for a
// char depending on charInA.
void store(object& op)
{
    MoveObject(op).storeValue();
}

// The pending uses of a label that will be patched, in either scope.
int patchedUses(const char* name)
{
    // A label with no record counts as zero uses.
    const QnFixupRec* record = labelRecordOf(name);
    int count = 0;
    for (auto* node = record ? record->head() : nullptr; node; node = node->next)
        count += (node->item->flags & kFixupNoPatch) == 0;
    return count;
}

TEST_F(LoadTest, ConstantsAndStaticsOnBothCpus)
{
    struct Row {
        bool maker;
        int32_t kind;
        Bytes expected;
    };
    const Row rows[] = {
        {false, kRegisterHL, bytes({0x21, 0x05, 0x00})},
        {false, kRegisterDE, bytes({0x11, 0x05, 0x00})},
        {true, kRegisterHL, bytes({0x21, 0x05, 0x00})},
        {true, kRegisterDE, bytes({0x11, 0x05, 0x00})},
    };
    for (const Row& row : rows) {
        useCpu(row.maker);
        mark();
        // A load turns its operand into a register value, so each row needs a new one.
        object five = MakeObject(5);
        load(five, row.kind);
        EXPECT_EQ(code(), row.expected) << row.maker << " " << row.kind;
        EXPECT_EQ(five.location, kLocPrimary);
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(LoadTest, AnUnplacedStaticLongIsPatchedWordByWordWhenDefined)
{
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        const char* name = maker ? "lm" : "lz";
        object l = MakeObject(define(name, kTypeLong, 0, 0, kKindExtern));
        // The long takes two word loads, ld de,(nn) and ld bc,(nn). Until the label is defined the
        // address fields hold just the offsets 0 and 2; defining it at 0x9000 adds the address to
        // both, giving 0x9000 and 0x9002.
        load(l);
        EXPECT_EQ(code(), bytes({0xED, 0x5B, 0x00, 0x00, 0xED, 0x4B, 0x02, 0x00}));
        EXPECT_EQ(patchedUses(name), 2);
        reportUndefinedLabels(1);
        defineLabel(name, makeAddr24(0, 0x9000), kFixupGlobal);
        EXPECT_EQ(code(), bytes({0xED, 0x5B, 0x00, 0x90, 0xED, 0x4B, 0x02, 0x90}));
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(LoadTest, FrameLocalsOnTheMakersCpuWithoutIxGoThroughTheStackPointer)
{
    useCpu(true);
    object hl = frameLocal(kTypeInt, 4);
    // The local is read by ld hl,(sp+4), bytes C4 04, whichever pair is wanted. DE then costs an
    // exchange (EB) and BC two byte copies (44 4D), so HL is overwritten in those cases too.
    load(hl);
    EXPECT_EQ(code(), bytes({0xC4, 0x04}));
    mark();
    object de = frameLocal(kTypeInt, 4);
    load(de, kRegisterDE);
    EXPECT_EQ(code(), bytes({0xC4, 0x04, 0xEB}));
    mark();
    object bc = frameLocal(kTypeInt, 4);
    load(bc, kRegisterBC);
    EXPECT_EQ(code(), bytes({0xC4, 0x04, 0x44, 0x4D}));
}

TEST_F(LoadTest, ACharThroughHlLoadsItsLowByteThroughA)
{
    object z = lvalueInHl(kTypeChar);
    // The Z180 sequence is ld a,(hl); inc hl; ld h,(hl); ld l,a; ld h,0: the word is fetched and
    // its high byte thrown away. One of these steps passes through the line hook, so lines() shows
    // part of what code() holds.
    load(z);
    EXPECT_EQ(code(), bytes({0x7E, 0x23, 0x66, 0x6F, 0x26, 0x00}));
    EXPECT_EQ(lines(), Strings{"ld l, a"});
    EXPECT_FALSE(z.charInA);
    EXPECT_FALSE(z.isLvalue);

    useCpu(true);
    mark();
    object m = lvalueInHl(kTypeChar);
    load(m);
    EXPECT_EQ(code(), bytes({0xDD, 0xE4, 0x00, 0x26, 0x00}));
    EXPECT_EQ(lines(), Strings{});
}

TEST_F(LoadTest, ACharAtIxIntoA)
{
    gFunctionFlags[1] = kFunctionUseIxBit;
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        object c = frameLocal(kTypeChar, -3);
        load(c, kRegisterA);
        // 0xFD is the displacement -3 in two's complement. A char asked for in A needs no zero
        // high byte, so one instruction is enough.
        EXPECT_EQ(code(), bytes({0xDD, 0x7E, 0xFD})) << maker;
        EXPECT_TRUE(c.charInA);
    }
}

TEST_F(LoadTest, IoSpaceOperandsHaveThePrefixOnEveryStep)
{
    useCpu(true);
    struct Row {
        object op;
        Bytes expected;
    };
    object ioChar = lvalueInHl(kTypeChar);
    ioChar.internalIo = 1;
    // The prefix covers just the instruction after it, so the long repeats it before both word
    // loads, at 0x9234 and 0x9236. The char has it on the read but not on the register steps that
    // follow.
    const Row rows[] = {
        {staticVariable("port", kTypeInt, kInternalIo), bytes({0xD3, 0x2A, 0x34, 0x92})},
        {staticVariable("xport", kTypeLong, kExternalIo),
         bytes({0xDB, 0xED, 0x5B, 0x34, 0x92, 0xDB, 0xED, 0x4B, 0x36, 0x92})},
        // One port read for a char, never a read of the next port.
        {ioChar, bytes({0xD3, 0x7E, 0x6F, 0x26, 0x00})},
    };
    for (const Row& row : rows) {
        mark();
        object op = row.op;
        load(op);
        EXPECT_EQ(code(), row.expected);
    }
}

TEST_F(LoadTest, LongsFromSharedMemoryOrUnderSizeOptimisationUseTheRoutine)
{
    // The long's address goes into HL and a call follows. The call's address field is zero while
    // the routine's label is undefined; the label record shows which routine was chosen.
    object shared = staticVariable("sl", kTypeLong, kShared);
    load(shared);
    EXPECT_EQ(code(), bytes({0x21, 0x34, 0x92, 0xCD, 0x00, 0x00}));
    EXPECT_NE(labelRecordOf("llong_s"), nullptr);

    mark();
    gFunctionFlags[1] = kFunctionSizeOptBit;
    object plain = staticVariable("pl", kTypeLong);
    load(plain);
    EXPECT_EQ(code(), bytes({0x21, 0x34, 0x92, 0xCD, 0x00, 0x00}));
    EXPECT_NE(labelRecordOf("llong_"), nullptr);
}

TEST_F(LoadTest, ValuesAlreadyInRegistersMoveByLines)
{
    struct Row {
        object op;
        int32_t kind;
        Strings expected;
    };
    object inA = inRegister(kTypeChar);
    inA.charInA = 1;
    // A word sits in HL, so HL needs nothing and A takes the low byte from L. A char in A is
    // widened with a zero D, and a long is already in BC and DE.
    const Row rows[] = {
        {inRegister(kTypeInt), kRegisterDE, {"ex de, hl"}},
        {inRegister(kTypeInt), kRegisterBC, {"ld b, h", "ld c, l"}},
        {inRegister(kTypeInt), kRegisterA, {"ld a, l"}},
        {inRegister(kTypeInt), kRegisterHL, {}},
        {inA, kRegisterDE, {"ld e, a", "ld d, 0"}},
        {inRegister(kTypeLong), kRegisterNone, {}},
    };
    for (const Row& row : rows) {
        mark();
        object op = row.op;
        load(op, row.kind);
        EXPECT_EQ(lines(), row.expected);
    }
}

TEST_F(LoadTest, ZeroLoadShortcut)
{
    useCpu(true);
    gZeroLoadShortcut = 1;
    object zero = MakeObject(0);
    load(zero);
    EXPECT_EQ(lines(), (Strings{"bool hl", "ld l, h"}));
    // The load clears the flag it used, so the shortcut has to be requested again for each zero;
    // the next load is the plain ld hl,0.
    EXPECT_EQ(gZeroLoadShortcut, 0);

    mark();
    object again = MakeObject(0);
    load(again);
    EXPECT_EQ(code(), bytes({0x21, 0x00, 0x00}));

    useCpu(false);
    mark();
    // The Z180 has no bool instruction, so the same request is passed over there.
    gZeroLoadShortcut = 1;
    object z180 = MakeObject(0);
    load(z180);
    EXPECT_EQ(code(), bytes({0x21, 0x00, 0x00}));
    EXPECT_EQ(lines(), Strings{});
}

TEST_F(LoadTest, ErrorsAreReportedOnceAndStopTheMove)
{
    char name[] = "rec";
    const int16_t tag = declareTag(0, name);
    setTagSize(tag, 4);
    struct Row {
        const char* what;
        object op;
        bool addressMode;
        Strings expected;
    };
    gFunctionFlags[1] = 0;
    const Row rows[] = {
        {"structure value", MakeObject(define("r", tag)), false, {text(402)}},
        {"address mode on an array", MakeObject(define("arr", kTypeInt, kLevelArray, 0, kKindGlobal, {3})), true,
         {text(403), text(619)}},
        {"Z180 frame local without IX", frameLocal(kTypeInt, 2), false, {text(629)}},
        {"address of a constant", MakeObject(3), true, {text(628)}},
    };
    for (const Row& row : rows) {
        clearMessages();
        // A set gErrorSeen stops later moves, so it is cleared before each row.
        gErrorSeen = 0;
        mark();
        object op = row.op;
        MoveObject(op).moveTo(kRegisterNone, row.addressMode, false);
        EXPECT_EQ(messages(), row.expected) << row.what;
        EXPECT_EQ(code(), Bytes{}) << row.what;
    }
}

TEST_F(StoreTest, HlIntoAStaticInt)
{
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        object i = staticVariable(maker ? "im" : "iz", kTypeInt);
        store(i);
        EXPECT_EQ(code(), bytes({0x22, 0x34, 0x92}));
        // After a store the operand stands for the value still in the register, so the result of
        // the assignment can be used without a reload.
        EXPECT_EQ(i.location, kLocPrimary);
        EXPECT_FALSE(i.isLvalue);
    }
}

TEST_F(StoreTest, PlainStoresByTemplate)
{
    gFunctionFlags[1] = kFunctionUseIxBit;
    struct Row {
        const char* what;
        bool maker;
        object target;
        bool charInA;
        Bytes expected;
    };
    object longThroughHl = lvalueInHl(kTypeLong);
    object ioLong = lvalueInHl(kTypeLong);
    ioLong.externalIo = 1;
    object spLocal = frameLocal(kTypeInt, 4);
    // A char in L first goes to A, since ld (nn),a has no form for L. A long through HL calls a
    // routine, but in I/O space it is written byte by byte from E, D, C and B, with the prefix
    // before each write and not before inc hl. The Z180 writes an IX word as L at +4 and H at +5;
    // the maker's CPU does it in one instruction.
    const Row rows[] = {
        {"char from A", false, staticVariable("c1", kTypeChar), true, bytes({0x32, 0x34, 0x92})},
        {"char from L", false, staticVariable("c2", kTypeChar), false, bytes({0x7D, 0x32, 0x34, 0x92})},
        {"long through HL", false, longThroughHl, false, bytes({0xCD, 0x00, 0x00})},
        {"long through HL in I/O space", false, ioLong, false,
         bytes({0xDB, 0x73, 0x23, 0xDB, 0x72, 0x23, 0xDB, 0x71, 0x23, 0xDB, 0x70})},
        {"int at (ix+4), Z180", false, spLocal, false, bytes({0xDD, 0x75, 0x04, 0xDD, 0x74, 0x05})},
        {"int at (ix+4), maker", true, spLocal, false, bytes({0xF4, 0x04})},
    };
    for (const Row& row : rows) {
        useCpu(row.maker);
        mark();
        // spLocal serves two rows; storing into a copy keeps it an lvalue for the second.
        object target = row.target;
        target.charInA = row.charInA;
        store(target);
        EXPECT_EQ(code(), row.expected) << row.what;
    }
    gFunctionFlags[1] = 0;
    useCpu(true);
    mark();
    object sp = frameLocal(kTypeInt, 4);
    store(sp);
    EXPECT_EQ(code(), bytes({0xD4, 0x04}));

    useCpu(false);
    mark();
    // A pointer to char is stored as a word from HL: the pointer level decides the size, not the
    // base type, and the store leaves both unchanged.
    object pointer = MakeObject(define("cp", kTypeChar, kLevelPointer));
    place(pointer.symbol, 0x9234);
    store(pointer);
    EXPECT_EQ(code(), bytes({0x22, 0x34, 0x92}));
    EXPECT_EQ(pointer.type, kTypeChar);
    EXPECT_EQ(firstLevel(pointer.modifier), kLevelPointer);
    EXPECT_EQ(messages(), Strings{});
}

// Stores into the frame of a Z180 function without an IX frame say why they
// cannot be made (not the internal zero-step error of the template loop).
TEST_F(StoreTest, OnTheZ180AFrameLocalWithoutIxIsRefusedWithTheReason)
{
    useCpu(false);
    gFunctionFlags[1] = 0;
    for (int32_t type : {kTypeChar, kTypeInt}) {
        for (bool constant : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << type << (constant ? " constant" : " from the register"));
            clearMessages();
            gErrorSeen = 0;
            mark();
            object local = frameLocal(type, 2);
            if (constant) {
                object seven = MakeObject(7);
                MoveObject(local).storeOperandValue(seven);
            } else {
                store(local);
            }
            EXPECT_EQ(messages(), Strings{text(629)});
            // (A constant may have been loaded before the store was refused.)
            if (!constant) {
                EXPECT_EQ(code(), Bytes{});
            }
        }
    }
    gErrorSeen = 0;
    clearMessages();
}

TEST_F(StoreTest, SharedAndProtectedLongsGoThroughTheirRoutines)
{
    struct Row {
        uint16_t flags;
        const char* routine;
        const char* variable[2];
    };
    const Row rows[] = {{kShared, "slong_s", {"sz", "sm"}}, {kProtected, "slong_ss", {"pz", "pm"}}};
    for (bool maker : {false, true}) {
        useCpu(maker);
        for (const Row& row : rows) {
            mark();
            object l = staticVariable(row.variable[maker], kTypeLong, row.flags);
            store(l);
            EXPECT_EQ(code(), bytes({0x21, 0x34, 0x92, 0xCD, 0x00, 0x00})) << row.routine;
            EXPECT_NE(labelRecordOf(row.routine), nullptr) << row.routine;
            reportUndefinedLabels(7);
        }
    }
}

TEST_F(StoreTest, AConstantLongIntoSharedMemoryOnTheZ180FollowsTheCall)
{
    object l = staticVariable("shl", kTypeLong, kShared);
    object value = MakeObject(ConstantKind::Long, 0x12345678);
    MoveObject(l).storeOperandValue(value);
    // The four constant bytes lie right behind the call, low byte first, where its return address
    // points, and HL carries just the address of the variable.
    EXPECT_EQ(code(), bytes({0x21, 0x34, 0x92, 0xCD, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12}));
    EXPECT_NE(labelRecordOf("st4_s"), nullptr);
}

TEST_F(StoreTest, AConstantIntoAnIxLocal)
{
    gFunctionFlags[1] = kFunctionUseIxBit;
    object z = frameLocal(kTypeInt, 5);
    object value = MakeObject(0x1234);
    MoveObject(z).storeOperandValue(value);
    // Two immediate byte stores, 0x34 at ix+5 and 0x12 at ix+6, leave HL untouched. The maker's
    // CPU below uses its word store instead, which overwrites HL with the constant.
    EXPECT_EQ(code(), bytes({0xDD, 0x36, 0x05, 0x34, 0xDD, 0x36, 0x06, 0x12}));

    useCpu(true);
    mark();
    object m = frameLocal(kTypeInt, 5);
    object again = MakeObject(0x1234);
    MoveObject(m).storeOperandValue(again);
    EXPECT_EQ(code(), bytes({0x21, 0x34, 0x12, 0xF4, 0x05}));
}

TEST_F(StoreTest, AConstantCharThroughHl)
{
    object c = lvalueInHl(kTypeChar);
    object value = MakeObject(0x41);
    value.type = kTypeChar;
    MoveObject(c).storeOperandValue(value);
    // ld (hl),0x41 takes the byte from the instruction, so HL can keep the address.
    EXPECT_EQ(code(), bytes({0x36, 0x41}));
}

TEST_F(StoreTest, AWordThroughAStackedAddress)
{
    struct Row {
        bool maker;
        Bytes expected;
    };
    // HL holds the value, so the address is popped into IY. The maker row is checked by its lines,
    // and its empty byte list is not compared.
    const Row rows[] = {
        {false, bytes({0xFD, 0xE1, 0xFD, 0x75, 0x00, 0xFD, 0x74, 0x01})},
        {true, Bytes{}},
    };
    for (const Row& row : rows) {
        useCpu(row.maker);
        mark();
        // Depth counts down from zero, two per pushed word; -2 stands for the address already on
        // the stack, and the store's pop brings it to 0.
        gStackDepth = -2;
        object target = MakeObject(kTypeInt, 0, kLocStack, true);
        store(target);
        EXPECT_EQ(gStackDepth, 0);
        if (row.maker)
            EXPECT_EQ(lines(), (Strings{"pop iy", "ld (iy+0), hl"}));
        else
            EXPECT_EQ(code(), row.expected);
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(StoreTest, ACharThroughAStackedAddressPopsItIntoHl)
{
    gStackDepth = -2;
    object target = MakeObject(kTypeChar, 0, kLocStack, true);
    store(target);
    // The order matters: the char has to leave L before pop hl overwrites it with the address. The
    // final ld (hl),a (0x77) does not pass through the line hook.
    EXPECT_EQ(lines(), (Strings{"ld a, l", "pop hl"}));
    EXPECT_EQ(code(), bytes({0x7D, 0xE1, 0x77}));
    EXPECT_EQ(gStackDepth, 0);
}

TEST_F(StackTest, ALongPushesHighWordFirstAndPopsItLast)
{
    object l = inRegister(kTypeLong);
    MoveObject(l).pushValue(kRegisterNone);
    // With the stack growing downwards, pushing BC first leaves the low word at the lower address,
    // as in a long variable. Popping has to mirror the order.
    EXPECT_EQ(lines(), (Strings{"push bc", "push de"}));
    EXPECT_EQ(gStackDepth, -4);
    EXPECT_EQ(l.location, kLocStack);

    mark();
    MoveObject(l).popValue(kRegisterNone);
    EXPECT_EQ(lines(), (Strings{"pop de", "pop bc"}));
    EXPECT_EQ(gStackDepth, 0);
    EXPECT_EQ(l.location, kLocPrimary);

    mark();
    object c = inRegister(kTypeChar);
    c.charInA = 1;
    MoveObject(c).pushValue(kRegisterNone);
    EXPECT_EQ(lines(), (Strings{"ld l, a", "push hl"}));
    // A stack slot is a word, so the pushed char goes on as an int.
    EXPECT_EQ(c.type, kTypeInt);
}

TEST_F(StackTest, AWrongPushOrPopStopsEveryMoveUntilTheErrorIsCleared)
{
    struct Row {
        uint8_t location;
        bool push;
        unsigned message;
    };
    const Row rows[] = {{kLocGlobal, true, 603}, {kLocPrimary, false, 602}};
    for (const Row& row : rows) {
        clearMessages();
        gErrorSeen = 0;
        mark();
        object op = MakeObject(kTypeInt, 0, row.location, false);
        if (row.push)
            MoveObject(op).pushValue(kRegisterNone);
        else
            MoveObject(op).popValue(kRegisterNone);
        EXPECT_EQ(messages(), Strings{text(row.message)});

        // gErrorSeen is still set, so the load and the store emit nothing; once it is cleared
        // below, loading works again.
        object five = MakeObject(5);
        load(five);
        object i = staticVariable(row.push ? "e1" : "e2", kTypeInt);
        store(i);
        EXPECT_EQ(code(), Bytes{});
        gErrorSeen = 0;
        object six = MakeObject(6);
        load(six);
        EXPECT_EQ(code(), bytes({0x21, 0x06, 0x00}));
    }
}

TEST_F(PendingPushTest, ALoadIntoTheRegistersOfThePendingOperandPushesItFirst)
{
    object pending = inRegister(kTypeInt);
    // A pending push puts off saving HL until something is about to overwrite it. gPendingPush
    // keeps a pointer to the operand, so that object must live until it is pushed or cancelled.
    setPendingPush(pending, 0);
    object i = staticVariable("i", kTypeInt);
    // Loading DE directly from memory leaves HL alone, so nothing is pushed yet.
    load(i, kRegisterDE);
    EXPECT_EQ(code(), bytes({0xED, 0x5B, 0x34, 0x92}));
    EXPECT_EQ(gPendingPush.operand, &pending);

    mark();
    object j = MakeObject(i.symbol);
    load(j);
    // This load needs HL: the old value is pushed first, and the pending operand itself is
    // rewritten to be on the stack.
    EXPECT_EQ(lines(), Strings{"push hl"});
    EXPECT_EQ(code(), bytes({0xE5, 0x2A, 0x34, 0x92}));
    EXPECT_EQ(gPendingPush.operand, nullptr);
    EXPECT_EQ(pending.location, kLocStack);
    EXPECT_EQ(gStackDepth, -2);
}

TEST_F(PendingPushTest, AStackRelativeLoadSeesThePushItCaused)
{
    useCpu(true);
    object pending = inRegister(kTypeInt);
    setPendingPush(pending, 0);
    object local = frameLocal(kTypeInt, 4);
    load(local, kRegisterDE);
    EXPECT_EQ(lines(), Strings{"push hl"});
    // The offset is worked out after the push (E5): 4 plus the 2 bytes just added gives C4 06.
    EXPECT_EQ(code(), bytes({0xE5, 0xC4, 0x06, 0xEB}));
}

TEST_F(PendingPushTest, CancelSetAndPush)
{
    object pending = inRegister(kTypeInt);
    setPendingPush(pending, 0);
    // Cancelling hands the operand back and drops the request, so the next load overwrites HL
    // without a push.
    EXPECT_EQ(cancelPendingPush(&pending), &pending);
    EXPECT_EQ(gPendingPush.operand, nullptr);
    object five = MakeObject(5);
    load(five);
    EXPECT_EQ(lines(), Strings{});

    object elsewhere = staticVariable("k", kTypeInt);
    // An operand that is in memory needs no saving and does not become pending.
    setPendingPush(elsewhere, 0);
    EXPECT_EQ(gPendingPush.operand, nullptr);

    mark();
    object other = inRegister(kTypeInt);
    setPendingPush(pending, 0);
    pushOperand(other);
    EXPECT_EQ(lines(), Strings{"push hl"});
    EXPECT_EQ(messages(), Strings{text(603)});
}

TEST_F(PendingPushTest, AConstantIntoHlPushesThePendingOperandFirst)
{
    object pending = inRegister(kTypeInt);
    setPendingPush(pending, 0);
    object unused = MakeObject(0);
    MoveObject(unused).loadConstant(kRegisterDE, 0x1234);
    EXPECT_EQ(code(), bytes({0x11, 0x34, 0x12}));
    // Set beforehand so the test can see the HL load clear them: a fresh constant is not a boolean
    // result.
    gResultIsBoolean[0] = gResultIsBoolean[1] = 1;
    mark();
    MoveObject(unused).loadConstant(kRegisterHL, 0x1234);
    EXPECT_EQ(lines(), Strings{"push hl"});
    EXPECT_EQ(code(), bytes({0xE5, 0x21, 0x34, 0x12}));
    EXPECT_EQ(gResultIsBoolean[0], 0);
    EXPECT_EQ(gResultIsBoolean[1], 0);
}

TEST_F(PendingPushTest, ShortsToSharedMemoryThroughHlWaitOnTheStack)
{
    gFunctionFlags[1] = kFunctionUseIxBit;
    symbol* shared = define("shv", kTypeInt, 0, kShared);
    object target = frameLocal(kTypeInt, 4);
    target.symbol = shared;
    object value = MakeObject(0x1234);
    MoveObject(target).storeOperandValue(value);
    // HL is needed twice, first for the address taken from SP and then for the constant. The push
    // and pop move the address to IY in between, so HL is free for 0x1234, written as 0x34 and
    // then 0x12.
    EXPECT_EQ(lines(), (Strings{"add hl, sp", "push hl", "pop iy", "ld (iy+0), l", "ld (iy+1), h"}));
    EXPECT_EQ(gStackDepth, 0);
    EXPECT_EQ(gPendingPush.operand, nullptr);
}

TEST_F(ReloadTest, HlStillHoldsWhatItStoredUnlessSomethingInBetweenMayHaveChangedIt)
{
    symbol* i = define("i", kTypeInt);
    place(i, 0x9000);
    symbol* j = define("j", kTypeInt);
    place(j, 0x9002);
    struct Row {
        const char* what;
        bool check;
        Strings between;
        bool reloaded;
    };
    // The load may be dropped while HL still has the value stored to i. A jump, a load of HL or an
    // exchange in between ends that; ld a, 1 does not touch HL.
    const Row rows[] = {
        {"nothing between", true, {}, false},
        {"a harmless instruction", true, {"ld a, 1"}, false},
        {"a jump", true, {"jp 0x4000"}, true},
        {"a load of HL", true, {"ld hl, (0x9002)"}, true},
        {"an exchange", true, {"ex de, hl"}, true},
        {"the check off", false, {}, true},
    };
    for (const Row& row : rows) {
        gReloadCheck = row.check;
        object stored = MakeObject(i);
        store(stored);
        assemble(row.between);
        // Marking after the in-between lines keeps their bytes out of code(), so an empty result
        // means the load was skipped.
        mark();
        object again = MakeObject(i);
        load(again);
        EXPECT_EQ(code(), row.reloaded ? bytes({0x2A, 0x00, 0x90}) : Bytes{}) << row.what;
        EXPECT_EQ(again.location, kLocPrimary);
    }
    // Another variable is loaded.
    gReloadCheck = 1;
    object stored = MakeObject(i);
    store(stored);
    mark();
    object other = MakeObject(j);
    load(other);
    EXPECT_EQ(code(), bytes({0x2A, 0x02, 0x90}));
}

}  // namespace
