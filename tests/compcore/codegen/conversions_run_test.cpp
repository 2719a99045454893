// The type conversions run on the simulator: for every source and
// destination type, a value in memory, on the stack and as a constant ends
// as the value C gives it, and a stacked conversion keeps the tracked stack
// depth in step with the real one.
#include "tests/compcore/codegen/codegen_run_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/input/compile_switches.h"

#include <cmath>
#include <cstring>

namespace {

// Every test variable shares this address, since only one source is live per run. Its two bytes
// differ, so code that swapped them would read elsewhere.
constexpr uint16_t kVariable = 0x9234;

struct Source {
    int32_t type;
    bool pointer;
    uint32_t bits;   // as the target holds it (a float's IEEE single bits)
};

struct Destination {
    int32_t type;
    bool toPointer;   // a pointer to the type
};

// Copying the bytes keeps the exact pattern, where a pointer cast would break the aliasing rules.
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

// A pointer takes two bytes whatever it points to, so a pointer to long has size 2, not 4.
int sizeOf(const Source& s) { return s.pointer ? 2 : typeSize(s.type); }
int sizeOf(const Destination& d) { return d.toPointer ? 2 : typeSize(d.type); }
// The stack moves in whole words: a char of size 1 takes 2 bytes there, while sizes 2 and 4 stay
// as they are.
int stackedSize(int size) { return size < 2 ? 2 : size; }

uint32_t widthMask(const Destination& d)
{
    const int size = sizeOf(d);
    return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

// The source's value as C reads it.
int64_t integerOf(const Source& s)
{
    // Pointers are tested before the type, because the address 0x8000 must read as 32768 and not
    // as the int -32768.
    if (s.pointer)
        return static_cast<uint16_t>(s.bits);
    switch (s.type) {
    // A plain char is unsigned here, so 200 stays 200 when it widens.
    case kTypeChar: return static_cast<uint8_t>(s.bits);
    case kTypeInt: return static_cast<int16_t>(s.bits);
    case kTypeUnsigned: return static_cast<uint16_t>(s.bits);
    case kTypeLong: return static_cast<int32_t>(s.bits);
    // Unsigned long lands here: the unsigned bits widen without a sign, so 0xFFFFFFFF gives
    // 4294967295. Floats must not come this way; expected() tests for them first.
    default: return s.bits;
    }
}

bool floatSource(const Source& s) { return !s.pointer && s.type == kTypeFloat; }
bool floatDestination(const Destination& d) { return !d.toPointer && d.type == kTypeFloat; }

// C defines the conversion: floats and pointers do not meet, and a float
// must fit the integer it becomes.
bool defined(const Source& s, const Destination& d)
{
    if ((floatSource(s) && d.toPointer) || (s.pointer && floatDestination(d)))
        return false;
    // Only a float turning into an integer can be out of range; integers wrap to the width of the
    // destination.
    if (!floatSource(s) || floatDestination(d))
        return true;
    // C drops the fraction before the range matters. So -3.9 counts as -3, which fits int and long
    // but no unsigned type, and 40000.0 fits unsigned but not int.
    const double whole = std::trunc(floatOf(s.bits));
    switch (d.type) {
    case kTypeChar: return whole >= 0 && whole <= 255;
    case kTypeInt: return whole >= -32768 && whole <= 32767;
    case kTypeUnsigned: return whole >= 0 && whole <= 65535;
    case kTypeLong: return whole >= -2147483648.0 && whole <= 2147483647.0;
    default: return whole >= 0 && whole <= 4294967295.0;
    }
}

// What C gives, as the target holds it.
uint32_t expected(const Source& s, const Destination& d)
{
    // Integers are rounded to the nearest float: the unsigned long 0xFFFFFFFF becomes
    // 4294967296.0. A float that stays a float keeps its bits.
    if (floatDestination(d))
        return floatBits(floatSource(s) ? floatOf(s.bits) : static_cast<float>(integerOf(s)));
    // The cast truncates toward zero and stays within int64_t because runAll lets through only
    // pairs that defined() accepts.
    const int64_t value = floatSource(s) ? static_cast<int64_t>(floatOf(s.bits)) : integerOf(s);
    // The 64-bit value already carries the sign, so cutting it to width gives both extensions: int
    // 0xFFFF as a long is 0xFFFFFFFF, unsigned 0xFFFF as a long is 0x0000FFFF, and long 70000 as
    // an int is 4464.
    return static_cast<uint32_t>(value) & widthMask(d);
}

// The values sit around the sign bits and word limits, where a wrong extension or a lost high word
// changes the result: char 200 has bit 7 set, 40000 has bit 15 set, and 70000 needs more than 16
// bits.
const Source kSources[] = {
    {kTypeChar, false, 0},          {kTypeChar, false, 200},         {kTypeChar, false, 255},
    {kTypeInt, false, 0},           {kTypeInt, false, 1},            {kTypeInt, false, 0xFFFF},
    {kTypeInt, false, 0x7FFF},      {kTypeInt, false, 0x8000},       {kTypeUnsigned, false, 40000},
    {kTypeUnsigned, false, 0xFFFF}, {kTypeLong, false, 0xFFFFFFFF},  {kTypeLong, false, 70000},
    {kTypeLong, false, 0x7FFFFFFF}, {kTypeLong, false, 0x80000000},  {kTypeUnsignedLong, false, 0xFFFFFFFF},
    {kTypeFloat, false, floatBits(0.0f)},  {kTypeFloat, false, floatBits(3.9f)},
    {kTypeFloat, false, floatBits(-3.9f)}, {kTypeFloat, false, floatBits(40000.0f)},
    {kTypeInt, true, 0x8000},
};

const Destination kDestinations[] = {
    {kTypeChar, false}, {kTypeInt, false},  {kTypeUnsigned, false}, {kTypeLong, false},
    {kTypeUnsignedLong, false}, {kTypeFloat, false}, {kTypeChar, true}, {kTypeLong, true},
};

// The end of the code under test, behind a "nop" so that a conversion that
// needs no code still runs to a breakpoint of its own.
uint16_t endOfCode()
{
    emitAsmLine("nop");
    // Read after the "nop" is emitted, so the stop address lies just past it.
    return gCurrentCodeCache->current().offset;
}

// Each pair follows one path: startCode() resets the generator, convertOperand() emits code for an
// operand, endOfCode() closes it, runTo() executes it with the source value planted, and the
// registers or stack are compared with expected().
class ConversionRunTest : public CodegenRunTest {
protected:
    void SetUp() override
    {
        CodegenRunTest::SetUp();
        for (int32_t type : {kTypeChar, kTypeInt, kTypeUnsigned, kTypeLong, kTypeUnsignedLong, kTypeFloat}) {
            symbol* entry = define((std::string("v") + std::to_string(type)).c_str(), type);
            place(entry, kVariable);
            variables_[type] = entry;
        }
        pointerVariable_ = define("vp", kTypeInt, kLevelPointer);
        place(pointerVariable_, kVariable);
    }
    void TearDown() override
    {
        // runAll() sets this global flag, which would otherwise carry size optimisation into the
        // next test.
        gFunctionFlags[1] = 0;
        CodegenRunTest::TearDown();
    }

    void runAll(bool maker, bool sizeOptimised);

private:
    void startCode()
    {
        resetCodeGeneratorFlags();
        gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        mark();
    }
    void throughRegisters(bool maker, const Source& s, const Destination& d);
    void onTheStack(bool maker, const Source& s, const Destination& d);

    // Indexed by type code, so kTypeFloat must stay the highest code that SetUp() stores.
    symbol* variables_[kTypeFloat + 1] = {};
    symbol* pointerVariable_ = nullptr;
};

void ConversionRunTest::throughRegisters(bool maker, const Source& s, const Destination& d)
{
    startCode();
    // The source's own type is ignored for a pointer, which works while the only pointer in
    // kSources points to int, as pointerVariable_ does.
    object op = MakeObject(s.pointer ? pointerVariable_ : variables_[s.type]);
    convertOperand(op, d.type, d.toPointer, kConversionMayWarn | kConversionExactChar);
    // A conversion that only relabels leaves the operand where it was: the
    // code that uses it loads it as its new type.
    moveToPrimary(op);
    // The value is stored low byte first and the bytes beyond its size are filled with 0xA5, so
    // reading too much shows: char 200 lies as C8 A5, and a word load would give 0xA5C8.
    const sim::Simulator sim = runTo(maker, endOfCode(), [&](sim::Simulator& m) {
        for (int i = 0; i < 4; ++i)
            m.poke8(static_cast<uint16_t>(kVariable + i), i < sizeOf(s) ? static_cast<uint8_t>(s.bits >> 8 * i) : 0xA5);
    });
    // A four-byte result has its low word in DE and its high word in BC; anything smaller is in
    // HL. HL is compared unmasked, so a char result must also leave H zero.
    const uint32_t got = sizeOf(d) == 4 ? sim.regs().de() | uint32_t(sim.regs().bc()) << 16 : sim.regs().hl();
    EXPECT_EQ(got, expected(s, d)) << "in registers";
    EXPECT_EQ(sim.regs().sp, sim::kStackTop);
    EXPECT_EQ(gStackDepth, 0);
}

void ConversionRunTest::onTheStack(bool maker, const Source& s, const Destination& d)
{
    startCode();
    MakeObject op(s.type, s.pointer ? uint32_t{kLevelPointer} : 0u, kLocStack, false);
    const int before = stackedSize(sizeOf(s));
    // The tracked depth counts downward, so a long already on the stack starts it at -4.
    gStackDepth = static_cast<int16_t>(-before);
    convertOperand(op, d.type, d.toPointer, kConversionMayWarn | kConversionExactChar);
    // The high word is pushed first, which leaves the low word at the lower address.
    const sim::Simulator sim = runTo(maker, endOfCode(), [&](sim::Simulator& m) {
        if (before == 4)
            m.push16(static_cast<uint16_t>(s.bits >> 16));
        m.push16(static_cast<uint16_t>(s.bits));
    });
    const uint16_t sp = sim.regs().sp;
    // Both sides are the movement since the operand was pushed. For int to long, SP ends 4 below
    // the top with 2 there before, giving -2, and the tracked -4 plus 2 gives -2 as well.
    EXPECT_EQ(sp - (sim::kStackTop - before), gStackDepth + before) << "stack depth";
    const int after = stackedSize(sizeOf(d));
    EXPECT_EQ(sp, sim::kStackTop - after) << "stack layout";
    const uint32_t got = after == 4 ? sim.peek16(sp) | uint32_t(sim.peek16(sp + 2)) << 16 : sim.peek16(sp);
    // A stacked char fills a word, and the mask leaves its upper byte out of the comparison.
    EXPECT_EQ(got & widthMask(d), expected(s, d)) << "on the stack";
}

void ConversionRunTest::runAll(bool maker, bool sizeOptimised)
{
    // The CPU is chosen first so that the routine libraries are assembled with it in force.
    useCpu(maker);
    gFunctionFlags[1] = sizeOptimised ? kFunctionSizeOptBit : 0;
    assembleKit({"RTCONV.LIB", "RTMEM.LIB"});
    for (const Source& s : kSources) {
        for (const Destination& d : kDestinations) {
            if (!defined(s, d))
                continue;
            SCOPED_TRACE(testing::Message() << (s.pointer ? "pointer" : "type ") << s.type << " 0x" << std::hex
                                            << s.bits << std::dec << " -> " << (d.toPointer ? "pointer to " : "type ")
                                            << d.type);
            // A constant is converted in place at compile time, so its value is checked without a
            // simulator run.
            object constant = MakeObject(s.type, s.pointer ? uint32_t{kLevelPointer} : 0u, kLocConstant, false);
            constant.value = static_cast<int32_t>(s.bits);
            convertOperand(constant, d.type, d.toPointer, kConversionMayWarn | kConversionExactChar);
            EXPECT_EQ(static_cast<uint32_t>(constant.value) & widthMask(d), expected(s, d)) << "constant";
            throughRegisters(maker, s, d);
            onTheStack(maker, s, d);
            // The calls permit warnings, yet no pair may leave a message, narrowing ones included.
            EXPECT_EQ(messages(), Strings{});
        }
    }
}

TEST_F(ConversionRunTest, EveryPathGivesTheValueCGivesOnTheZ180) { runAll(false, false); }
TEST_F(ConversionRunTest, EveryPathGivesTheValueCGivesOnTheMakersCpu) { runAll(true, false); }
// The flag selects different code on this CPU, such as a routine call instead of inline
// instructions for int to long, and both forms must give the same values.
TEST_F(ConversionRunTest, EveryPathGivesTheValueCGivesOnTheMakersCpuOptimisedForSize) { runAll(true, true); }

}  // namespace
