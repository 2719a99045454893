// The type conversions: constants rewritten at compile time, the legality
// check, the warnings, and the code a register or stack conversion asks for.
#include "tests/compcore/codegen/move_fixture.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/compiler_options.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Puts the warning settings back after each test, so one that turns demotion warnings on cannot
// change the messages a later test sees.
class ConversionTest : public MoveTest {
protected:
    void TearDown() override
    {
        gWarningWords.demotion = 0;
        gShowTrivialWarnings = 1;
        MoveTest::TearDown();
    }
};

// Signed, because an operand's value field is compared as a signed 32-bit number even when it
// holds a float's pattern.
int32_t floatBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The value goes in raw: for a float constant, pass the result of floatBits(), not the number
// itself.
object constant(int32_t type, int32_t value)
{
    MakeObject op(type, 0, kLocConstant, false);
    op.value = value;
    return op;
}

// The routine's label at a fixed address: a call of it is CD lo hi.
Bytes callOf(const char* name, uint16_t address)
{
    // Defining the label is a side effect, so the tests build the expected bytes before they
    // convert anything that calls the routine.
    defineLabel(name, makeAddr24(0, address), kFixupGlobal);
    // The address goes low byte first: 0x6100 gives CD 00 61.
    return bytes({0xCD, address & 0xFF, address >> 8});
}

// Looks for the bytes as one unbroken run, for cases where other code, such as the operand's load,
// may surround the call.
bool contains(const Bytes& code, const Bytes& part)
{
    return std::search(code.begin(), code.end(), part.begin(), part.end()) != code.end();
}

TEST_F(ConversionTest, ConstantsAreRewrittenWithTheLossyMarkWhereBitsMayBeLost)
{
    struct Row {
        int32_t from;
        int32_t value;
        int32_t to;
        int32_t expected;
        bool lossy;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Narrowing keeps the low bits: 70000 is 65536 + 4464, so an int gets 4464, and 40000 read as
    // an int is 40000 - 65536 = -25536. The lossy mark does not track a dropped fraction, as 3.9
    // to 3 is unmarked while -3.9 to -3 is marked. A char counts by its low byte alone, so 0x1C8
    // becomes 200.0. The unsigned long -1 stands for 4294967295, which rounds to 4294967296.0 as a
    // float.
    const Row rows[] = {
        {kTypeInt, -1, kTypeChar, 255, true},
        {kTypeInt, -1, kTypeUnsigned, 65535, false},
        {kTypeInt, -1, kTypeLong, -1, false},
        {kTypeInt, -1, kTypeUnsignedLong, -1, false},
        {kTypeLong, 70000, kTypeInt, 4464, true},
        {kTypeUnsignedLong, 40000, kTypeInt, -25536, true},
        {kTypeUnsigned, 40000, kTypeLong, 40000, false},
        {kTypeChar, 200, kTypeInt, 200, false},
        {kTypeFloat, floatBits(3.9f), kTypeInt, 3, false},
        {kTypeFloat, floatBits(-3.9f), kTypeInt, -3, true},
        {kTypeFloat, floatBits(40000.0f), kTypeUnsigned, 40000, false},
        {kTypeFloat, floatBits(1.0e19f), kTypeLong, 0, true},
        // Out of every integer's reach: 0, never what the host happens to do.
        {kTypeFloat, floatBits(-1.0e19f), kTypeLong, 0, true},
        {kTypeFloat, floatBits(nan), kTypeLong, 0, true},
        {kTypeInt, -2, kTypeFloat, floatBits(-2.0f), false},
        {kTypeUnsignedLong, -1, kTypeFloat, floatBits(4294967296.0f), false},
        {kTypeLong, -70000, kTypeFloat, floatBits(-70000.0f), false},
        {kTypeChar, 0x1C8, kTypeFloat, floatBits(200.0f), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " " << row.value << " -> " << row.to);
        object op = constant(row.from, row.value);
        // The conversion object is used directly because its lossy mark is not visible through
        // convertOperand(). The mark is read before finish(), and the operand is checked only
        // after it.
        DoConversion<ConvertConstantValue> conversion(op, row.to, false, 0);
        EXPECT_EQ(conversion.lossy, row.lossy);
        conversion.finish();
        EXPECT_EQ(op.value, row.expected);
        EXPECT_EQ(op.type, row.to);
    }
    // An address constant is an unsigned word.
    object address = MakeObject(ConstantKind::Address, 0x8000);
    convertOperand(address, kTypeLong, false, 0);
    // Sign extension would have given -32768 here.
    EXPECT_EQ(address.value, 0x8000);
    EXPECT_EQ(messages(), Strings{});
    EXPECT_EQ(code(), Bytes{});
}

TEST_F(ConversionTest, DemotionWarnsOnlyUnderTheOptionAndWhenTheCallerAllowsIt)
{
    const std::string warning = numbered(807);
    for (int16_t option : {0, 1}) {
        // The flags run through all four combinations of two bits to show that bit 0 alone admits
        // the warning and bit 1 has no say in it.
        for (uint8_t flags : {0, 1, 2, 3}) {
            clearMessages();
            gWarningWords.demotion = option;
            object op = MakeObject(70000);
            op.type = kTypeLong;
            convertOperand(op, kTypeInt, false, flags);
            // The value is cut to 4464 whether or not the warning appears.
            EXPECT_EQ(op.value, 4464);
            const Strings expected = option && (flags & 1) ? Strings{warning} : Strings{};
            EXPECT_EQ(messages(), expected) << option << " " << int(flags);
        }
    }
    // A conversion that loses nothing never warns.
    clearMessages();
    // The option is still 1 from the last pass of the loop and the flag allows warnings, so the
    // silence comes from the conversion itself: -1 becomes 65535 with no bits lost.
    object op = MakeObject(-1);
    convertOperand(op, kTypeUnsigned, false, 1);
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ConversionTest, FloatsAndPointersDoNotConvertIntoEachOther)
{
    const std::string invalid = numbered(kMsgInvalidOperands);
    object f = constant(kTypeFloat, floatBits(1.5f));
    convertOperand(f, kTypeInt, true, 1);
    EXPECT_EQ(messages(), Strings{invalid});
    // A refused conversion must leave the operand untouched, so type, modifier and value are each
    // compared with what went in.
    EXPECT_EQ(f.type, kTypeFloat);
    EXPECT_EQ(f.modifier, 0u);
    EXPECT_EQ(f.value, floatBits(1.5f));

    clearMessages();
    // Cleared along with the messages so that the next two refusals are judged apart from the
    // first.
    gErrorSeen = 0;
    object variable = staticVariable("fv", kTypeFloat);
    convertOperand(variable, kTypeChar, true, 1);
    object pointer = MakeObject(kTypeInt, kLevelPointer, kLocStack, false);
    convertOperand(pointer, kTypeFloat, false, 1);
    // One message for the float variable turned into a pointer and one for the stacked pointer
    // turned into a float.
    EXPECT_EQ(messages(), (Strings{invalid, invalid}));
    EXPECT_EQ(variable.type, kTypeFloat);
    EXPECT_EQ(pointer.type, kTypeInt);
    EXPECT_EQ(pointer.modifier, uint32_t{kLevelPointer});
    EXPECT_EQ(code(), Bytes{});
}

TEST_F(ConversionTest, TheCheckAsksForCodeOnlyWhenTheWidthOrKindChanges)
{
    struct Row {
        int32_t from;
        int32_t to;
        bool code;
    };
    // Changing only the sign of an integer of the same size needs no code. A float and a long are
    // both four bytes wide, but their patterns differ, so that pair does.
    const Row rows[] = {
        {kTypeInt, kTypeUnsigned, false}, {kTypeUnsigned, kTypeInt, false},
        {kTypeLong, kTypeUnsignedLong, false}, {kTypeUnsignedLong, kTypeLong, false},
        {kTypeInt, kTypeInt, false},      {kTypeInt, kTypeLong, true},
        {kTypeChar, kTypeInt, true},      {kTypeLong, kTypeInt, true},
        {kTypeFloat, kTypeLong, true},
    };
    for (const Row& row : rows) {
        object op = inRegister(row.from);
        // The check only decides: a nonzero writeBack asks for code, while the operand keeps its
        // old type and nothing is emitted.
        ConvertCheck check(op, row.to, false, 3);
        EXPECT_EQ(check.writeBack != 0, row.code) << row.from << " -> " << row.to;
        EXPECT_EQ(op.type, row.from);
    }
    EXPECT_EQ(lines(), Strings{});
}

TEST_F(ConversionTest, AnIntVariableBecomesALongInlineOrByTheRoutine)
{
    struct Row {
        bool maker;
        bool sizeOptimised;
    };
    const Bytes call = callOf("Hi_Bl", 0x6100);
    // Only the maker's CPU without size optimisation expands the conversion inline; the other two
    // combinations must call the routine.
    for (const Row row : {Row{true, false}, Row{true, true}, Row{false, false}}) {
        useCpu(row.maker);
        gFunctionFlags[1] = row.sizeOptimised ? kFunctionSizeOptBit : 0;
        mark();
        // Each pass needs its own variable name, because all three define a new static variable
        // within one test.
        object x = staticVariable(row.maker ? (row.sizeOptimised ? "xs" : "xm") : "xz", kTypeInt);
        convertOperand(x, kTypeLong, false, 3);
        EXPECT_EQ(x.type, kTypeLong);
        EXPECT_EQ(x.location, kLocPrimary);
        if (row.maker && !row.sizeOptimised) {
            // The int moves to DE as the low word, "rla" shifts its sign bit into carry, and "sbc
            // hl, hl" turns the carry into 0 or 0xFFFF, which is copied to BC as the high word.
            // For 0x8000, DE is 0x8000 and BC is 0xFFFF.
            EXPECT_EQ(lines(), (Strings{"ex de, hl", "ld a, d", "rla", "sbc hl, hl", "ld b, h", "ld c, l"}));
            EXPECT_FALSE(contains(code(), call));
        } else {
            EXPECT_TRUE(contains(code(), call)) << row.maker;
        }
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(ConversionTest, ALongInRegistersBecomesAnIntByItsLowWordAfterTheWaitingPush)
{
    for (bool maker : {false, true}) {
        useCpu(maker);
        // Reset on every pass so that generator state left by the previous CPU cannot affect the
        // waiting push.
        resetCodeGeneratorFlags();
        mark();
        object waiting = inRegister(kTypeInt);
        setPendingPush(waiting, 0);
        object wide = inRegister(kTypeLong);
        convertOperand(wide, kTypeInt, false, 3);
        // The waiting int is still in HL, so it must be pushed before "ex de, hl" brings the
        // long's low word there; the other order would destroy it. The high word in BC is simply
        // dropped.
        EXPECT_EQ(lines(), (Strings{"push hl", "ex de, hl"})) << maker;
        EXPECT_EQ(waiting.location, kLocStack);
        EXPECT_EQ(wide.type, kTypeInt);
    }
}

TEST_F(ConversionTest, FloatsConvertThroughTheirRoutinesInRegistersAndOnTheStack)
{
    const Bytes toUnsigned = callOf("Bf_Hu", 0x6200);
    const Bytes toLong = callOf("F__L", 0x6300);
    for (bool maker : {false, true}) {
        useCpu(maker);
        mark();
        object f = inRegister(kTypeFloat);
        convertOperand(f, kTypeUnsigned, false, 3);
        // Compared whole, not searched: the float is already in registers, so the call must be the
        // only code.
        EXPECT_EQ(code(), toUnsigned) << maker;
        EXPECT_EQ(f.type, kTypeUnsigned);

        mark();
        // Stands for the four bytes of the float already on the stack. A long is just as large, so
        // the depth must still be -4 after the routine.
        gStackDepth = -4;
        object stacked = MakeObject(kTypeFloat, 0, kLocStack, false);
        convertOperand(stacked, kTypeLong, false, 3);
        EXPECT_EQ(code(), toLong) << maker;
        EXPECT_EQ(gStackDepth, -4);
        EXPECT_EQ(stacked.type, kTypeLong);
    }
}

TEST_F(ConversionTest, NothingIsEmittedForAnOperandCompiledForItsTypeAlone)
{
    // Each of these would normally need code from a long: a cut to a word, a cut to a byte and a
    // change to float.
    for (int32_t to : {kTypeInt, kTypeChar, kTypeFloat}) {
        mark();
        object op = staticVariable(to == kTypeInt ? "t1" : to == kTypeChar ? "t2" : "t3", kTypeLong);
        // With this set, the operand must still take the new type, since the type is all its user
        // wants, but neither its load nor its conversion may be emitted.
        op.typeOnly = 1;
        convertOperand(op, to, false, 3);
        EXPECT_EQ(op.type, to);
        EXPECT_EQ(code(), Bytes{});
        EXPECT_EQ(lines(), Strings{});
    }
}

}  // namespace
