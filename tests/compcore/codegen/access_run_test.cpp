// Stores and loads of char, int and long through every way the moves reach
// an operand (absolute, through HL, indexed, stack-relative, a stacked
// address), run on the simulator: what was stored reads back, lands in
// exactly its own bytes, and the stack stays balanced.
#include "tests/compcore/codegen/codegen_run_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/input/compile_switches.h"

#include <string>

namespace {

class AccessRunTest : public CodegenRunTest {};

enum class Where { Static, IxFrame, SpFrame, StackedAddress };

const char* whereName(Where where)
{
    switch (where) {
    case Where::Static: return "static";
    case Where::IxFrame: return "ix frame";
    case Where::SpFrame: return "sp frame";
    case Where::StackedAddress: return "stacked address";
    }
    return "?";
}

constexpr uint16_t kStatic = 0x9234;
constexpr int32_t kFrameOffset = 4;
constexpr uint8_t kGuard = 0xAA;

// The value each type carries: every byte different and not the guard.
uint32_t valueOf(int32_t type)
{
    switch (type) {
    case kTypeChar: return 0xC5;
    case kTypeInt: return 0xB1C2;
    default: return 0x81A2B3C4u;
    }
}

uint16_t addressOf(Where where)
{
    return where == Where::Static ? kStatic : static_cast<uint16_t>(sim::kStackTop + kFrameOffset);
}

int counter = 0;

// The operand at the place; a static gets a fresh name each time.
object operandAt(Where where, int32_t type)
{
    switch (where) {
    case Where::Static: {
        const std::string name = "acc" + std::to_string(++counter);
        symbol* entry = defineSymbol(name.c_str(), 0, static_cast<int16_t>(type), 0, kKindGlobal, nullptr, 0);
        entry->address = makeAddr24(0, kStatic);
        return MakeObject(entry);
    }
    case Where::IxFrame:
    case Where::SpFrame: {
        MakeObject op(type, 0, kLocFrame, true);
        op.value = kFrameOffset;
        op.addressable = 1;
        return op;
    }
    case Where::StackedAddress: break;
    }
    return MakeObject(type, 0, kLocStack, true);
}

uint32_t primaryOf(const sim::Simulator& s, int32_t type)
{
    return type == kTypeLong ? s.regs().de() | uint32_t(s.regs().bc()) << 16 : s.regs().hl();
}

void setPrimary(sim::Simulator& s, int32_t type, uint32_t value)
{
    s.regs().main.setHl(static_cast<uint16_t>(type == kTypeLong ? 0x5A5A : value));
    if (type == kTypeLong) {
        s.regs().main.setDe(static_cast<uint16_t>(value));
        s.regs().main.setBc(static_cast<uint16_t>(value >> 16));
    }
}

class AccessRows : public CodegenRunTest {
public:
    void TestBody() override {}

    // Stores the type's value at the place (from the primary register, or as
    // a constant), clears the primary register, loads it back.
    static void roundTrip(bool maker, Where where, int32_t type, bool constant)
    {
        SCOPED_TRACE(testing::Message() << (maker ? "maker " : "Z180 ") << whereName(where) << " type " << type
                                        << (constant ? " constant" : " from the primary register"));
        useCpu(maker);
        resetCodeGeneratorFlags();
        gErrorSeen = 0;
        gFunctionFlags[1] = where == Where::IxFrame ? kFunctionUseIxBit : 0;
        gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        mark();
        const uint32_t value = valueOf(type);
        const uint16_t address = addressOf(where);
        const int size = type == kTypeLong ? 4 : type == kTypeInt ? 2 : 1;

        // A stacked address was computed first and waits on the stack.
        if (where == Where::StackedAddress)
            gStackDepth = -2;
        object target = operandAt(where, type);
        if (constant) {
            object source = type == kTypeLong ? static_cast<object>(MakeObject(ConstantKind::Long, int32_t(value)))
                                              : static_cast<object>(MakeObject(int32_t(value)));
            source.type = type;
            if (where == Where::StackedAddress) {
                // A constant into a stacked address goes through the primary register.
                moveToPrimary(source);
                storePrimary(target);
            } else {
                storeOperand(target, source);
            }
        } else {
            storePrimary(target);
        }
        EXPECT_EQ(gStackDepth, 0);
        loadHL(0);
        if (type == kTypeLong) {
            loadDE(0);
            loadBC(0);
        }
        object source = where == Where::StackedAddress ? lvalueInHl(type) : operandAt(where, type);
        if (where == Where::StackedAddress)
            loadHL(address);
        moveToPrimary(source);
        EXPECT_EQ(messages(), Strings{});

        const sim::Simulator s = runTo(maker, gCurrentCodeCache->current().offset, [&](sim::Simulator& s) {
            if (where == Where::StackedAddress)
                s.push16(address);
            for (int i = -2; i < 6; ++i)
                s.poke8(static_cast<uint16_t>(address + i), kGuard);
            s.regs().ix = sim::kStackTop;
            setPrimary(s, type, constant ? 0 : value);
        });
        EXPECT_EQ(primaryOf(s, type), value);
        for (int i = -2; i < 6; ++i) {
            const uint8_t expected = i >= 0 && i < size ? static_cast<uint8_t>(value >> (8 * i)) : kGuard;
            EXPECT_EQ(s.peek8(static_cast<uint16_t>(address + i)), expected) << "byte " << i;
        }
        EXPECT_EQ(s.regs().sp, sim::kStackTop);
        clearMessages();
    }
};

// The moves reach a frame local through IX on both CPUs, and through SP on
// the maker's CPU only; a long in the frame is reached through its address
// (the stacked-address rows), as the front end hands it over.
void allRows(bool maker)
{
    for (Where where : {Where::Static, Where::IxFrame, Where::SpFrame, Where::StackedAddress}) {
        if (where == Where::SpFrame && !maker)
            continue;
        for (int32_t type : {kTypeChar, kTypeInt, kTypeLong}) {
            if (type == kTypeLong && (where == Where::IxFrame || where == Where::SpFrame))
                continue;
            for (bool constant : {false, true})
                AccessRows::roundTrip(maker, where, type, constant);
        }
    }
}

TEST_F(AccessRunTest, WhatIsStoredReadsBackThroughEveryAccessOnTheMakersCpu)
{
    useCpu(true);
    assembleKit({"RTMEM.LIB"});
    allRows(true);
}

TEST_F(AccessRunTest, WhatIsStoredReadsBackThroughEveryAccessOnTheZ180)
{
    useCpu(false);
    assembleKit({"RTMEM.LIB"});
    allRows(false);
}

// In an IX frame, what (ix+d) cannot reach (an int past IX+125, a long)
// goes through its address on both CPUs: the Z180 has no (sp+n) to fall
// back on.
TEST_F(AccessRunTest, InAnIxFrameWhatIxCannotReachGoesThroughItsAddress)
{
    for (bool maker : {false, true}) {
        SCOPED_TRACE(maker ? "maker" : "Z180");
        useCpu(maker);
        resetCodeGeneratorFlags();
        gErrorSeen = 0;
        gFunctionFlags[1] = kFunctionUseIxBit;
        gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        mark();
        object farInt = frameLocal(kTypeInt, 126);
        storePrimary(farInt);
        object local = frameLocal(kTypeLong, 4);
        moveToPrimary(local);
        EXPECT_EQ(messages(), Strings{});

        const sim::Simulator s = runTo(maker, gCurrentCodeCache->current().offset, [](sim::Simulator& s) {
            s.regs().ix = sim::kStackTop;
            s.regs().main.setHl(0xB1C2);
            s.poke16(sim::kStackTop + 4, 0xB3C4);
            s.poke16(sim::kStackTop + 6, 0x81A2);
        });
        EXPECT_EQ(s.peek16(sim::kStackTop + 126), 0xB1C2);
        EXPECT_EQ(s.regs().de(), 0xB3C4);
        EXPECT_EQ(s.regs().bc(), 0x81A2);
        EXPECT_EQ(s.regs().sp, sim::kStackTop);
        clearMessages();
    }
}

}  // namespace
