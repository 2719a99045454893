// The binary operators' target code run on the simulator: every operator
// on every arithmetic type, with its operands in memory, as constants on
// either side, in the primary register and on the stack, gives what C
// gives; the ordered comparisons agree with C both as flags and as values.
#include "tests/compcore/codegen/codegen_run_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/operator_checks.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/input/compile_switches.h"
#include "board/sim/sim_alu.h"

#include <cstring>
#include <functional>

namespace {

// The two operands sit 16 bytes apart, so even four-byte values cannot overlap. variables() places
// the symbols here and run() writes the values to the same addresses.
constexpr uint16_t kLeftAddress = 0xB000;
constexpr uint16_t kRightAddress = 0xB010;

// Floats travel through the tables and the simulator as raw 32-bit patterns. Copying the bytes
// changes the type without converting the value, where a cast would turn 1.5f into 1.
uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Covers the bits a type occupies on the target. Sizes other than 1 and 2 get all 32 bits, so
// long, unsigned long and float share the last case.
uint32_t maskOf(int32_t type)
{
    const int size = typeSize(type);
    return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

// Reads target bits as the number they stand for, in 64 bits so that signed and unsigned long both
// fit. The pattern 0xFFFF gives -1 as int and 65535 as unsigned. Char is unsigned on the target,
// so 0x80 gives 128, and unsigned long falls to the default.
int64_t valueOf(int32_t type, uint32_t bits)
{
    switch (type) {
    case kTypeChar: return static_cast<uint8_t>(bits);
    case kTypeInt: return static_cast<int16_t>(bits);
    case kTypeUnsigned: return static_cast<uint16_t>(bits);
    case kTypeLong: return static_cast<int32_t>(bits);
    default: return bits;
    }
}

const char* const kOperators[] = {"+", "-", "*", "/", "%", "<<", ">>", "==", "!=", "<", "<=", ">", ">=", "|", "^", "&"};

bool isComparison(const std::string& op)
{
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// The type the operation is carried out in: chars are promoted to int.
int32_t operationType(const std::string&, int32_t type)
{
    return type == kTypeChar ? kTypeInt : type;
}

// Whether C defines the operation on these values (and the compiler takes it).
bool defined(const std::string& op, int32_t type, uint32_t b)
{
    // Floats take the four arithmetic operators and the comparisons. Remainder, shifts and bit
    // operators are left out, and so is division by zero.
    if (type == kTypeFloat)
        return (op == "+" || op == "-" || op == "*" || isComparison(op) || op == "/") &&
               !(op == "/" && floatOf(b) == 0.0f);
    // The right operand is judged after promotion: a char shift count of 0x80 counts as 128, not
    // as a negative number.
    const int32_t r = operationType(op, type);
    const int64_t right = valueOf(r, b);
    if ((op == "/" || op == "%") && right == 0)
        return false;
    // A shift count must be below the width of the promoted type: 0 to 15 for char, int and
    // unsigned, 0 to 31 for the longs. An int count of 0xFFFF is -1 and is skipped.
    if (op == "<<" || op == ">>")
        return right >= 0 && right < 8 * typeSize(r);
    // Signed overflow is let through, because expected() defines the answer by cutting to the
    // target's width. For int, 0x8000 / 0xFFFF is -32768 / -1 = 32768, which is held as 0x8000.
    return true;
}

// The final return stands for ">=" and for any other string, so callers must check isComparison()
// first, as expected() does.
template <class T>
bool compare(const std::string& op, T a, T b)
{
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
}

// What C gives, as the target holds it in the result's type.
uint32_t expected(const std::string& op, int32_t type, uint32_t a, uint32_t b)
{
    // The host's float arithmetic supplies the reference. Division is the last alternative because
    // defined() has already dropped the operators that floats do not have.
    if (type == kTypeFloat) {
        const float x = floatOf(a), y = floatOf(b);
        if (isComparison(op))
            return compare(op, x, y) ? 1 : 0;
        const float r = op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : x / y;
        return floatBits(r);
    }
    const int32_t r = operationType(op, type);
    // The promoted operands are widened to 64 bits, so a 16-bit or 32-bit overflow does not
    // overflow on the host. It shows up when the result is masked at the end.
    const int64_t x = valueOf(r, a), y = valueOf(r, b);
    if (isComparison(op))
        return compare(op, x, y) ? 1 : 0;
    // Unsigned copies serve the operators whose low bits do not depend on the sign, and make
    // wraparound well defined. Division, remainder and right shift need the signed x: int 0xFFFF
    // >> 1 stays -1, which is 0xFFFF, while unsigned 0xFFFF >> 3 is 0x1FFF.
    const uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
    uint64_t result = 0;
    if (op == "+") result = ux + uy;
    else if (op == "-") result = ux - uy;
    else if (op == "*") result = ux * uy;
    else if (op == "/") result = static_cast<uint64_t>(x / y);
    else if (op == "%") result = static_cast<uint64_t>(x % y);
    else if (op == "<<") result = ux << y;
    else if (op == ">>") result = static_cast<uint64_t>(x >> y);   // x is sign- or zero-extended already
    else if (op == "|") result = ux | uy;
    else if (op == "^") result = ux ^ uy;
    else result = ux & uy;
    // The cut to the result type makes int 0x7FFF + 1 come out as 0x8000, and char 0xFF + 3 as
    // 0x102 because the char was promoted to int.
    return static_cast<uint32_t>(result) & maskOf(r);
}

int32_t resultTypeOf(const std::string& op, int32_t type)
{
    // A comparison yields int even when its operands are longs or floats, so the result is then
    // read from HL and not from a register pair couple.
    return isComparison(op) ? kTypeInt : operationType(op, type);
}

// The values are bit patterns as the target stores them. valueOf() or floatOf() turns them into
// numbers.
struct TypeValues {
    int32_t type;
    std::vector<uint32_t> values;
};

// The tests pick rows by index, so the order matters: inserting or moving a row changes which
// types each test covers. The values gather around zero, the sign bit and the largest pattern,
// where carries, sign extension and wraparound show.
const TypeValues kTypeValues[] = {
    {kTypeChar, {0, 3, 0x80, 0xFF}},
    {kTypeInt, {0, 1, 0xFFFF, 0x7FFF, 0x8000}},
    {kTypeUnsigned, {0, 3, 0x7FFF, 0x8000, 0xFFFF}},
    {kTypeLong, {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000}},
    {kTypeUnsignedLong, {0, 7, 0x80000000, 0xFFFFFFFF}},
    {kTypeFloat, {floatBits(1.5f), floatBits(-2.25f), floatBits(1.0e10f), floatBits(0.0f)}},
};

// Where the operands are when the operator sees them.
enum class Placement { BothInMemory, RightConstant, LeftConstant, LeftInRegister, LeftOnStack, LeftInFrame };
constexpr Placement kPlacements[] = {Placement::BothInMemory, Placement::RightConstant, Placement::LeftConstant,
                                     Placement::LeftInRegister, Placement::LeftOnStack, Placement::LeftInFrame};
// Indexed by the numeric value of Placement, so the names must stay in the order of the
// enumerators.
const char* const kPlacementNames[] = {"memory", "right constant", "left constant", "left in register",
                                       "left on stack", "left in the frame"};

// The end of the code under test, behind a "nop" so that an operation that
// needs no code still runs to a breakpoint of its own.
uint16_t endOfCode()
{
    emitAsmLine("nop");
    // The address is taken after the nop has been emitted, so the breakpoint lies behind it. Code
    // emitted after this call would not be run.
    return gCurrentCodeCache->current().offset;
}

// The bits are stored without sign extension: an int constant 0xFFFF goes in as 65535, not as -1.
// A float constant carries its bit pattern in the same field.
object constant(int32_t type, uint32_t bits)
{
    MakeObject op(type, 0, kLocConstant, false);
    op.value = static_cast<int32_t>(bits);
    return op;
}

// Drives one operator from source operands to simulated result. useTarget() and variables() come
// first; then, for each case, startCode(), operate() and run() follow in that order, since run()
// executes whatever has been emitted since the start.
class OperatorRunTest : public CodegenRunTest {
protected:
    void TearDown() override
    {
        // These are globals that outlive the fixture, so the settings of one test would otherwise
        // reach the next one.
        gFunctionFlags[1] = 0;
        gConditionIsComparison = 0;
        gConditionLabelKey = 0;
        CodegenRunTest::TearDown();
    }

    // Must come before any code is emitted. It overwrites all of gFunctionFlags[1], so an IX bit
    // left there is dropped as well, and it records the CPU for run() and for the choice of
    // placements.
    void useTarget(bool maker, bool sizeOptimised)
    {
        useCpu(maker);
        gFunctionFlags[1] = sizeOptimised ? kFunctionSizeOptBit : 0;
        assembleKit({"RTINT.LIB", "RTLONG.LIB", "RTFLOAT.LIB", "RTCONV.LIB", "RTMEM.LIB"});
        maker_ = maker;
    }

    // The type number in the names lets one test define variables for several rows without a
    // clash. The rows share the two addresses, which works because they are tested one after the
    // other.
    void variables(int32_t type)
    {
        const std::string suffix = std::to_string(type);
        leftVariable_ = define(("l" + suffix).c_str(), type);
        place(leftVariable_, kLeftAddress);
        rightVariable_ = define(("r" + suffix).c_str(), type);
        place(rightVariable_, kRightAddress);
    }

    // Sets the emit address back to the same origin for each case, so the code of one case takes
    // the place of the previous one.
    void startCode()
    {
        resetCodeGeneratorFlags();
        gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        mark();
    }

    // Builds both operands where the placement puts them (emitting what the
    // front end would), then applies the operator.
    object operate(const char* op, int32_t type, Placement placement, uint32_t a, uint32_t b)
    {
        // Both operands begin as the memory variables. A placement then replaces or loads what it
        // needs, and an operand it does not touch stays in memory.
        object left = MakeObject(leftVariable_);
        object right = MakeObject(rightVariable_);
        switch (placement) {
        case Placement::BothInMemory: break;
        case Placement::RightConstant: right = constant(type, b); break;
        case Placement::LeftConstant: left = constant(type, a); break;
        case Placement::LeftInRegister: moveToPrimary(left); break;
        case Placement::LeftInFrame:
            // A local at the bottom of a frame of its own size (no frame
            // pointer): the test pushes its value before the code runs.
            left = MakeObject(type, 0, kLocFrame, true);
            // The local is described to the generator by its place in the frame. Its offset is
            // minus the frame size: for a long, gFrameBias is 4 and the offset -4. run() sets IX
            // to kStackTop and SP four below it, so both lead to the same bytes. oneCase() must
            // set gFrameBias before this.
            left.addressable = 1;
            left.value = -gFrameBias;
            break;
        case Placement::LeftOnStack:
            // The right operand needed the primary register: the left one
            // waiting there was pushed first.
            moveToPrimary(left);
            // Registering the left operand makes the load of the right one save it first. The
            // registration is withdrawn before the operator is applied, so that it is not still
            // pending while the operator emits its own code.
            setPendingPush(left, 0);
            moveToPrimary(right);
            cancelPendingPush(&left);
            break;
        }
        applyBinaryOperator(op, left, right);
        // The operator leaves its result in the left operand object, which is why that one is
        // returned.
        return left;
    }

    // Ends the code, writes the operands and runs to the end. The values are stored low byte
    // first: 0x12345678 puts 78 56 34 12 at kLeftAddress. Both variables are filled even if a
    // placement uses a constant, so the caller need not tell them apart.
    sim::Simulator run(uint32_t a, uint32_t b, int size, bool leftInFrame = false)
    {
        return runTo(maker_, endOfCode(), [&](sim::Simulator& s) {
            for (int i = 0; i < size; ++i) {
                s.poke8(static_cast<uint16_t>(kLeftAddress + i), static_cast<uint8_t>(a >> 8 * i));
                s.poke8(static_cast<uint16_t>(kRightAddress + i), static_cast<uint8_t>(b >> 8 * i));
            }
            if (leftInFrame) {
                // Builds the frame by hand, in place of a function entry: SP at its bottom, IX at
                // its top, and the left value in the lowest bytes.
                s.regs().sp = static_cast<uint16_t>(sim::kStackTop - frameSize(size));
                s.regs().ix = sim::kStackTop;
                for (int i = 0; i < size; ++i)
                    s.poke8(static_cast<uint16_t>(s.regs().sp + i), static_cast<uint8_t>(a >> 8 * i));
            }
        });
    }
    // A char still takes two bytes, as the processor pushes register pairs. The second byte is not
    // written by the test.
    static int frameSize(int size) { return size < 2 ? 2 : size; }

    // The maker's CPU optimised for size differs where it calls routines
    // in place of inline code.
    void everyType(bool maker, bool sizeOptimised, std::initializer_list<int> rows)
    {
        useTarget(maker, sizeOptimised);
        for (int row : rows)
            everyOperator(kTypeValues[row]);
    }

    // Runs the operators over all ordered pairs of the row's values, since a - b and b - a can
    // take different paths, and skips those pairs for which C gives no answer.
    void everyOperator(const TypeValues& row)
    {
        variables(row.type);
        for (const char* op : kOperators) {
            for (size_t i = 0; i < row.values.size(); ++i) {
                for (size_t j = 0; j < row.values.size(); ++j) {
                    const uint32_t a = row.values[i], b = row.values[j];
                    if (!defined(op, row.type, b))
                        continue;
                    // The filter (i + 2 * j) % 5 thins out the costly placements. With five values
                    // it keeps (0,0), (1,2), (2,4), (3,1) and (4,3), so each value appears once on
                    // either side. With four values three pairs remain: (0,0), (1,2) and (3,1).
                    for (Placement placement : kPlacements) {
                        // Every pair in memory; the other placements on a few.
                        if (placement != Placement::BothInMemory && (i + 2 * j) % 5 != 0)
                            continue;
                        // The Z180's moves reach a 4-byte local only through its address.
                        if (placement == Placement::LeftInFrame && !maker_ && typeSize(row.type) == 4)
                            continue;
                        oneCase(op, row.type, placement, a, b);
                    }
                }
            }
        }
    }

    // Compiles, runs and checks a single case, then clears what it left in the globals so that the
    // next case starts afresh within the same test.
    void oneCase(const char* op, int32_t type, Placement placement, uint32_t a, uint32_t b)
    {
        SCOPED_TRACE(testing::Message() << "type " << type << " 0x" << std::hex << a << " " << op << " 0x" << b
                                        << std::dec << ", " << kPlacementNames[static_cast<int>(placement)]);
        startCode();
        const bool inFrame = placement == Placement::LeftInFrame;
        // The Z180 reaches locals through IX only.
        const bool ix = inFrame && !maker_;
        // Rewrites the IX bit alone and keeps the size optimisation bit that useTarget() set for
        // the whole test.
        gFunctionFlags[1] = static_cast<uint8_t>((gFunctionFlags[1] & ~kFunctionUseIxBit) | (ix ? kFunctionUseIxBit : 0));
        if (inFrame)
            gFrameBias = static_cast<int16_t>(frameSize(typeSize(type)));
        object result = operate(op, type, placement, a, b);
        // A char operation that needed no code (x * 1, 0 / x) keeps the char.
        const bool keptChar = type == kTypeChar && result.type == kTypeChar;
        if (!keptChar) {
            EXPECT_EQ(result.type, resultTypeOf(op, type));
        }
        // Must be done before run(), because it emits the code that brings the result into
        // registers. An operator may leave its result as a constant or elsewhere.
        moveToPrimary(result);
        // The generator's own count of pushed bytes must be back at zero. The check on SP after
        // the run confirms the same for the code itself, with the frame still in place.
        EXPECT_EQ(gStackDepth, 0);
        const sim::Simulator s = run(a, b, typeSize(type), inFrame);
        EXPECT_EQ(s.regs().sp, sim::kStackTop - (inFrame ? frameSize(typeSize(type)) : 0));
        const bool wide = typeSize(result.type) == 4;
        // Four-byte values come back with the high word in BC and the low word in DE: 0x12345678
        // is BC 0x1234 and DE 0x5678. Two-byte values come back in HL.
        uint32_t got = wide ? s.regs().de() | uint32_t(s.regs().bc()) << 16 : s.regs().hl();
        // A result still held as a char is in A, so HL says nothing about it.
        if (result.charInA)
            got = s.regs().main.a;
        const uint32_t want = expected(op, type, a, b);
        if (result.type == kTypeFloat) {
            // The shortcuts 0 * x and 0 / x give +0.0 where IEEE gives -0.0:
            // equal values in C.
            EXPECT_EQ(floatOf(got), floatOf(want)) << std::hex << got << " " << want;
        } else {
            // The wanted value is masked to int even when the result kept its char type. Such a
            // case passes only if the result C gives really fits in a byte.
            EXPECT_EQ(got & maskOf(result.type), want);
        }
        // Operators on valid operands must compile without any message, warnings included.
        EXPECT_EQ(messages(), Strings{});
        gFunctionFlags[1] &= static_cast<uint8_t>(~kFunctionUseIxBit);
        clearMessages();
        gErrorSeen = 0;
    }

    // Set by useTarget(). It selects the simulated processor in run() and decides whether locals
    // are reached through IX.
    bool maker_ = false;
    symbol* leftVariable_ = nullptr;
    symbol* rightVariable_ = nullptr;
};

// The first argument chooses the CPU, the second size optimisation, the list the rows of
// kTypeValues: 0 and 1 are char and int, 2 unsigned, 3 and 4 the two longs, 5 float.
TEST_F(OperatorRunTest, CharAndIntOperatorsGiveWhatCGivesOnTheZ180) { everyType(false, false, {0, 1}); }
TEST_F(OperatorRunTest, UnsignedOperatorsGiveWhatCGivesOnTheZ180) { everyType(false, false, {2}); }
TEST_F(OperatorRunTest, LongOperatorsGiveWhatCGivesOnTheZ180) { everyType(false, false, {3, 4}); }
TEST_F(OperatorRunTest, FloatOperatorsGiveWhatCGivesOnTheZ180) { everyType(false, false, {5}); }
TEST_F(OperatorRunTest, CharAndIntOperatorsGiveWhatCGivesOnTheMakersCpu) { everyType(true, false, {0, 1}); }
TEST_F(OperatorRunTest, UnsignedOperatorsGiveWhatCGivesOnTheMakersCpu) { everyType(true, false, {2}); }
TEST_F(OperatorRunTest, LongOperatorsGiveWhatCGivesOnTheMakersCpu) { everyType(true, false, {3, 4}); }
TEST_F(OperatorRunTest, FloatOperatorsGiveWhatCGivesOnTheMakersCpu) { everyType(true, false, {5}); }
TEST_F(OperatorRunTest, CharAndIntOperatorsGiveWhatCGivesOptimisedForSize) { everyType(true, true, {0, 1}); }
TEST_F(OperatorRunTest, UnsignedOperatorsGiveWhatCGivesOptimisedForSize) { everyType(true, true, {2}); }
TEST_F(OperatorRunTest, LongOperatorsGiveWhatCGivesOptimisedForSize) { everyType(true, true, {3, 4}); }
TEST_F(OperatorRunTest, FloatOperatorsGiveWhatCGivesOptimisedForSize) { everyType(true, true, {5}); }

// The ordered 16-bit comparisons, every row of their table, as the flags a
// condition branches on and as the value an expression takes.
class CompareRunTest : public OperatorRunTest {
protected:
    // Every ordered comparison of the type's edge values, each operand
    // placement, as a value and in the flags.
    void compareRows(bool maker, int32_t type)
    {
        // Size optimisation stays off here, so the comparisons are tested in their ordinary form.
        useTarget(maker, false);
        // The pairs include those where a plain subtraction misleads: -32768 - 32767 leaves 0x0001
        // in 16 bits, which looks positive although the left side is smaller. The largest values
        // matter too, because x <= 32767 cannot be turned into x < 32768 in an int, nor x <=
        // 0xFFFF into x < 0x10000 in an unsigned.
        const std::vector<uint32_t> signedValues = {0x8000, 0xFFFF, 0, 1, 32766, 32767};
        const std::vector<uint32_t> unsignedValues = {0, 1, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
        variables(type);
        const auto& values = type == kTypeInt ? signedValues : unsignedValues;
        for (const char* op : {"<", "<=", ">", ">="}) {
            for (Placement placement : {Placement::BothInMemory, Placement::RightConstant, Placement::LeftConstant}) {
                for (uint32_t a : values) {
                    for (uint32_t b : values) {
                        for (bool inFlags : {false, true}) {
                            SCOPED_TRACE(testing::Message()
                                         << "type " << type << " " << valueOf(type, a) << " " << op << " "
                                         << valueOf(type, b) << ", " << kPlacementNames[static_cast<int>(placement)]
                                         << (inFlags ? ", flags" : ", value"));
                            oneCompare(op, type, placement, a, b, inFlags);
                        }
                    }
                }
            }
        }
    }

private:
    void oneCompare(const char* op, int32_t type, Placement placement, uint32_t a, uint32_t b, bool inFlags)
    {
        startCode();
        // Asks the operator to leave its answer in the flags instead of making a 0 or 1. It is
        // cleared straight after the operator has been applied, so nothing emitted later is taken
        // for a condition.
        gConditionIsComparison = inFlags;
        gConditionLabelKey = 1;
        object result = operate(op, type, placement, a, b);
        gConditionIsComparison = 0;
        const bool truth = expected(op, type, a, b) != 0;
        // The result must be marked as boolean in both forms, whether it ends up in the flags or
        // in HL.
        EXPECT_EQ(gResultIsBoolean[0], 1);
        EXPECT_EQ(gResultIsBoolean[1], 1);
        if (inFlags) {
            // A zero sense means the answer is not in the flags, and the rest of the check would
            // be meaningless. The assertion leaves this function only, so the remaining pairs are
            // still tested.
            ASSERT_NE(result.flagSense, 0);
            const sim::Simulator s = run(a, b, 2);
            // The answer is in the carry: a negative sense means carry set is true, a positive one
            // that carry clear is true. The result is not moved to the primary register first,
            // since that could change the flags; the closing nop leaves them alone.
            const bool carry = (s.regs().main.f & sim::kFlagC) != 0;
            EXPECT_EQ(result.flagSense < 0 ? carry : !carry, truth);
        } else {
            EXPECT_EQ(result.flagSense, 0);
            const sim::Simulator s = run(a, b, 2);
            EXPECT_EQ(s.regs().hl(), truth ? 1 : 0);
            // The zero flag must agree with HL, being set exactly when the value is 0, so that a
            // branch can follow without another test.
            EXPECT_EQ((s.regs().main.f & sim::kFlagZ) != 0, !truth);
        }
        EXPECT_EQ(messages(), Strings{});
    }
};

TEST_F(CompareRunTest, OrderedIntComparisonsAgreeWithCOnTheZ180) { compareRows(false, kTypeInt); }
TEST_F(CompareRunTest, OrderedUnsignedComparisonsAgreeWithCOnTheZ180) { compareRows(false, kTypeUnsigned); }
TEST_F(CompareRunTest, OrderedIntComparisonsAgreeWithCOnTheMakersCpu) { compareRows(true, kTypeInt); }
TEST_F(CompareRunTest, OrderedUnsignedComparisonsAgreeWithCOnTheMakersCpu) { compareRows(true, kTypeUnsigned); }

class CharSumRunTest : public OperatorRunTest {
protected:
    // char c = 255: (long)(c + 3) is 258.
    void widenedSum(bool maker)
    {
        useTarget(maker, false);
        // Placed at the left operand's address so that run() fills it. With a size of 1 a single
        // byte, 255, is written.
        symbol* c = define("c", kTypeChar);
        place(c, kLeftAddress);
        startCode();
        object sum = MakeObject(c);
        object three = MakeObject(3);
        applyBinaryOperator("+", sum, three);
        // Follows the addition, so the sum must already be an int here. A sum kept in eight bits
        // would be 0x02, and the long would be 2 instead of 0x102.
        convertOperand(sum, kTypeLong, false, kConversionMayWarn);
        const sim::Simulator s = run(255, 0, 1);
        EXPECT_EQ(s.regs().de() | uint32_t(s.regs().bc()) << 16, 258u);
        EXPECT_EQ(messages(), Strings{});
    }
};

TEST_F(CharSumRunTest, ACharSumIsWidenedBeforeItIsMadeALongOnTheZ180) { widenedSum(false); }
TEST_F(CharSumRunTest, ACharSumIsWidenedBeforeItIsMadeALongOnTheMakersCpu) { widenedSum(true); }

class PointerRunTest : public OperatorRunTest {
protected:
    // Pointer plus an int scales by the element size; the difference of two
    // pointers counts elements.
    void pointerArithmetic(bool maker)
    {
        useTarget(maker, false);
        // The type is that of the element, not of the pointer. The right side is an int or a
        // second pointer of the same type, as the flag says.
        struct Row {
            int32_t type;
            const char* op;
            bool rightIsPointer;
            uint16_t left;
            uint16_t right;
            uint16_t expected;
        };
        // Worked through: 0x1000 + 5 * 2 is 0x100A; 0xFFFD is -3, giving 0x1000 - 6 = 0x0FFA; 3
        // longs are 12 bytes, giving 0x0FF4. For differences, (0x1000 - 0x1010) / 2 is -8, held as
        // 0xFFF8, and 0x10 / 4 is 4. Chars need no scaling.
        const Row rows[] = {
            {kTypeInt, "+", false, 0x1000, 5, 0x100A},
            {kTypeInt, "+", false, 0x1000, 0xFFFD, 0x0FFA},
            {kTypeLong, "-", false, 0x1000, 3, 0x0FF4},
            {kTypeChar, "+", false, 0x1000, 7, 0x1007},
            {kTypeInt, "-", true, 0x1000, 0x1010, 0xFFF8},
            {kTypeLong, "-", true, 0x1010, 0x1000, 4},
            {kTypeChar, "-", true, 0x1003, 0x1000, 3},
        };
        int n = 0;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.type << " " << row.op << " " << n);
            // A new number for each row keeps the symbol names apart, as all rows are defined
            // within one test.
            const std::string suffix = std::to_string(n++);
            symbol* p = define(("p" + suffix).c_str(), row.type, kLevelPointer);
            place(p, kLeftAddress);
            symbol* q = row.rightIsPointer ? define(("q" + suffix).c_str(), row.type, kLevelPointer)
                                           : define(("i" + suffix).c_str(), kTypeInt);
            place(q, kRightAddress);
            startCode();
            object left = MakeObject(p);
            object right = MakeObject(q);
            applyBinaryOperator(row.op, left, right);
            moveToPrimary(left);
            EXPECT_EQ(gStackDepth, 0);
            const sim::Simulator s = run(row.left, row.right, 2);
            EXPECT_EQ(s.regs().hl(), row.expected);
            EXPECT_EQ(s.regs().sp, sim::kStackTop);
            EXPECT_EQ(messages(), Strings{});
        }
    }

    // l += *--p for a long l and long pointer p: l's address waits in HL to
    // be pushed (as l's value) while p - 1 is computed; the scaled 4 that
    // the subtraction already put in DE must survive that push.
    void waitingLongLvalue(bool maker)
    {
        useTarget(maker, false);
        symbol* l = define("wl", kTypeLong);
        place(l, kLeftAddress);
        symbol* p = define("wp", kTypeLong, kLevelPointer);
        place(p, kRightAddress);
        startCode();
        object waiting = MakeObject(l);
        moveAddressToHL(waiting);
        // From here on a use of HL must first push the waiting operand. The subtraction below
        // needs HL for p, and that sets off the push.
        setPendingPush(waiting, 0);
        object pointer = MakeObject(p);
        object one = MakeObject(1);
        applyBinaryOperator("-", pointer, one);
        // Withdraws the registration, while the value already pushed stays on the stack. The
        // checks below find it there, which is why SP is not compared with kStackTop.
        cancelPendingPush(&waiting);
        moveToPrimary(pointer);
        // p holds 0x1010, and one long less is 0x100C. Four bytes are written for each operand, so
        // the two behind p become zero.
        const sim::Simulator s = run(0x12345678, 0x1010, 4);
        EXPECT_EQ(s.regs().hl(), 0x100C);
        // l's value went to the stack, low word on top.
        EXPECT_EQ(s.peek16(s.regs().sp), 0x5678);
        EXPECT_EQ(s.peek16(static_cast<uint16_t>(s.regs().sp + 2)), 0x1234);
        EXPECT_EQ(messages(), Strings{});
    }
};

TEST_F(PointerRunTest, PointerArithmeticCountsElementsOnTheZ180) { pointerArithmetic(false); }
TEST_F(PointerRunTest, PointerArithmeticCountsElementsOnTheMakersCpu) { pointerArithmetic(true); }
TEST_F(PointerRunTest, AWaitingLongLvalueLeavesThePointerStepInDeOnTheZ180) { waitingLongLvalue(false); }
TEST_F(PointerRunTest, AWaitingLongLvalueLeavesThePointerStepInDeOnTheMakersCpu) { waitingLongLvalue(true); }

}  // namespace
