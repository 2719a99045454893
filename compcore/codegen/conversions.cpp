// The type conversions of operands.
#include "compcore/codegen/conversions.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/codegen/register_sets.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/resource_strings.h"

#include <cmath>
#include <cstring>

namespace {

// Changes the C type of an operand by table lookup. convertOperand picks a record by where the
// operand lives; building the record sorts source and destination into classes and runs the table
// cell for that pair, which rewrites a constant or emits code for a stacked or register value.
// Stack and register records run the ConvertValue table first, and their own table only if the
// pair is valid. The caller must then run finish(), which writes the new type and modifier into
// the operand and reports errors and lossy conversions.
constexpr uint32_t kMsgLossyConversion = 807;

// Rows and columns of the tables are the classes; class 7 is all invalid.
constexpr int32_t kClassOfType[] = {kClassChar, kClassChar, kClassInt,     kClassUnsigned, kClassLong,
                                    kClassUnsignedLong, kClassInvalid, kClassFloat, kClassInvalid,
                                    kClassInvalid, kClassInvalid, kClassInvalid, kClassPointer};

// Above this size a float constant becomes 0: no integer the target holds
// comes near it.
constexpr double kFloatIntegerCeiling = 9.0e18;
// 2 to the 31st and 2 to the 32nd. A float constant above the limit of its target is marked lossy,
// yet still converted.
constexpr double kLimit31 = 2147483648.0;
constexpr double kLimit32 = 4294967296.0;

// A float constant is kept as its bit pattern in the int32_t value field, so the bits are copied,
// not the number converted: 0x3F800000 reads as 1.0.
float floatOf(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int32_t bitsOf(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The range tests use this unsigned view, in which a negative value counts as a very large one: -1
// is 0xFFFFFFFF.
uint32_t unsignedValue(const object& op) { return static_cast<uint32_t>(op.value); }

}  // namespace

// A type code outside the table gives the invalid class, whose row and column are all kBad, so the
// 8 by 8 tables are never indexed out of range.
int32_t conversionClassOf(int32_t typeCode)
{
    if (typeCode < 0 || typeCode >= static_cast<int32_t>(sizeof kClassOfType / sizeof kClassOfType[0]))
        return kClassInvalid;
    return kClassOfType[typeCode];
}

// --- Construction and the check table.

ConvertAValue::ConvertAValue(object& op, int32_t destination, bool pointer, uint8_t flags)
    : writeBack(1), toPointer(pointer), convertedOperand(&op), sourceClass(kClassInvalid),
      destinationClass(kClassInvalid), sourceType(static_cast<uint32_t>(op.type)), destinationType(destination),
      conversionState(kConversionValid), conversionFlags(static_cast<uint8_t>(flags & 3)),
      newModifier(op.modifier), lossy(0)
{
    // s and d only select the table row and column, with kTypeVoid standing for an address. What
    // finish() writes back is destinationType and newModifier, which can differ from them.
    int32_t s = op.type;
    int32_t d = destination;
    const bool plainFirst = firstLevel(op.modifier) == kLevelPlain;
    // An operand counts as an address when its first modifier level is not plain, or when the
    // primary register holds the address of its value.
    const bool pointerLike = !plainFirst || (op.location == kLocPrimary && op.isLvalue);
    if (pointerLike) {
        if (!plainFirst)
            s = kTypeVoid;
        if (destination == kTypeVoid) {
            // The address stays an address; the designated type stays too.
            s = kTypeVoid;
            destinationType = op.type;
        } else if (toPointer) {
            // Pointer to pointer: both classes are the pointer class, so only the designated type
            // changes. A pointer to char turned into a pointer to int keeps its modifier and gets
            // type int.
            s = kTypeVoid;
            d = kTypeVoid;
        } else {
            // The target is a number here. An address held as a value, or stored in an lvalue
            // outside the primary register, becomes a plain number: newModifier 0 makes finish()
            // clear the whole modifier.
            const bool heldValue = !op.isLvalue && (op.location == kLocPrimary || op.location == kLocStack);
            const bool addressInMemory = op.location != kLocPrimary && op.isLvalue;
            if (heldValue || addressInMemory) {
                s = kTypeVoid;
                newModifier = 0;
            }
        }
    } else if (toPointer) {
        // A plain value becomes a pointer: an int converted to pointer to char uses the int row
        // and the pointer column, and ends with type char and a pointer modifier.
        newModifier = kLevelPointer;
        d = kTypeVoid;
    } else if (destination == kTypeVoid) {
        // A plain value converted to void is treated as a conversion to int, and int is also the
        // type written back.
        d = kTypeInt;
        destinationType = kTypeInt;
    }
    sourceClass = conversionClassOf(s);
    destinationClass = conversionClassOf(d);
}

// Two type codes of one class, such as 0 and 1, land here as well, so the operand keeps its own
// type code.
void ConvertAValue::identity() { writeBack = 0; }
void ConvertAValue::allowed() {}
void ConvertAValue::markLossy() { lossy = 1; }

// The cleared writeBack leads finish() to its error branch, and the state keeps a derived record
// from running its own table cell, so no code is emitted for the pair.
void ConvertAValue::invalid()
{
    writeBack = 0;
    conversionState = kConversionInvalid;
}

namespace {

using A = ConvertAValue;
// Pointers to members of the base convert implicitly to pointers to members of a derived class,
// which lets these four fill the tables of all the records.
constexpr auto kSame = &A::identity;
constexpr auto kOk = &A::allowed;
constexpr auto kLossy = &A::markLossy;
constexpr auto kBad = &A::invalid;

}  // namespace

// Here the lossy mark depends on the classes alone: long to char has it, int to char does not.
ConversionTable<ConvertAValue> ConvertAValue::kTable = {
    //  char    int     unsig   long    ulong   float   pointer invalid
    {kSame, kOk, kOk, kOk, kOk, kOk, kOk, kBad},                     // char
    {kOk, kSame, kOk, kOk, kOk, kOk, kOk, kBad},                     // int
    {kOk, kOk, kSame, kOk, kOk, kOk, kOk, kBad},                     // unsigned
    {kLossy, kLossy, kLossy, kSame, kOk, kOk, kOk, kBad},            // long
    {kLossy, kLossy, kLossy, kOk, kSame, kOk, kOk, kBad},            // unsigned long
    {kLossy, kLossy, kLossy, kLossy, kLossy, kSame, kBad, kBad},     // float
    {kOk, kOk, kOk, kOk, kOk, kBad, kOk, kBad},                      // pointer
    {kBad, kBad, kBad, kBad, kBad, kBad, kBad, kBad},                // invalid
};

// The same cells decide a conversion that writes back.
ConversionTable<ConvertValue> ConvertValue::kTable = {
    {kSame, kOk, kOk, kOk, kOk, kOk, kOk, kBad},
    {kOk, kSame, kOk, kOk, kOk, kOk, kOk, kBad},
    {kOk, kOk, kSame, kOk, kOk, kOk, kOk, kBad},
    {kLossy, kLossy, kLossy, kSame, kOk, kOk, kOk, kBad},
    {kLossy, kLossy, kLossy, kOk, kSame, kOk, kOk, kBad},
    {kLossy, kLossy, kLossy, kLossy, kLossy, kSame, kBad, kBad},
    {kOk, kOk, kOk, kOk, kOk, kBad, kOk, kBad},
    {kBad, kBad, kBad, kBad, kBad, kBad, kBad, kBad},
};

// The table cells have run during construction, so they were given the operand with its old type;
// only now is it replaced.
void ConvertValue::finish()
{
    object& op = *convertedOperand;
    if (writeBack) {
        op.type = destinationType;
        // Only the low two bits, the first level, are replaced and the levels above them stay; a
        // newModifier of 0 clears them all.
        op.modifier = newModifier == 0 ? 0 : (newModifier | (op.modifier & ~3u));
    } else {
        // writeBack is also 0 for an identity, so the state tells the two apart. Setting it back
        // to valid keeps a second call from repeating the error.
        if (conversionState == kConversionInvalid)
            reportCodegenError(kMsgInvalidOperands);
        conversionState = kConversionValid;
    }
    if (lossy && gWarningWords.demotion && (conversionFlags & kConversionMayWarn))
        reportTrivialWarning("%s", loadResourceString(kMsgLossyConversion));
}

// --- Constants.

void ConvertConstantValue::nothing() {}

// Also widens a char constant to the integer types and pointers, which makes char unsigned here: a
// stored -1 becomes 255.
void ConvertConstantValue::low8()
{
    convertedOperand->value = static_cast<int32_t>(unsignedValue(*convertedOperand) & 0xFF);
}

// The test must come before the mask removes the evidence: 300 is marked lossy and becomes 44.
void ConvertConstantValue::low8Lossy()
{
    if (unsignedValue(*convertedOperand) > 0xFF)
        lossy = 1;
    low8();
}

void ConvertConstantValue::zeroExtend16()
{
    convertedOperand->value = static_cast<int32_t>(unsignedValue(*convertedOperand) & 0xFFFF);
}

// 70000 is marked lossy and becomes 4464.
void ConvertConstantValue::zeroExtend16Lossy()
{
    if (unsignedValue(*convertedOperand) > 0xFFFF)
        lossy = 1;
    zeroExtend16();
}

// Bit 15 becomes the sign, so an unsigned 40000 turns into the int -25536.
void ConvertConstantValue::signExtend16()
{
    convertedOperand->value = static_cast<int16_t>(unsignedValue(*convertedOperand) & 0xFFFF);
}

void ConvertConstantValue::signExtend16Lossy()
{
    if (unsignedValue(*convertedOperand) > 0x7FFF)
        lossy = 1;
    signExtend16();
}

void ConvertConstantValue::floatOfLow8()
{
    convertedOperand->value = bitsOf(static_cast<float>(unsignedValue(*convertedOperand) & 0xFF));
}

// Only the low 16 bits count and they are read as signed: 0xFFFF gives -1.0, not 65535.0.
void ConvertConstantValue::floatOfSigned16()
{
    convertedOperand->value = bitsOf(static_cast<float>(static_cast<int16_t>(convertedOperand->value & 0xFFFF)));
}

// A stored 0xFFFFFFFF gives 4294967296.0, the float nearest to 4294967295, where the signed
// variant gives -1.0.
void ConvertConstantValue::floatOfUnsigned32()
{
    convertedOperand->value = bitsOf(static_cast<float>(unsignedValue(*convertedOperand)));
}

void ConvertConstantValue::floatOfSigned32()
{
    convertedOperand->value = bitsOf(static_cast<float>(convertedOperand->value));
}

// Losing a fraction sets no lossy mark: 1.5 simply becomes 1.
void ConvertConstantValue::integerOfFloat(double limit)
{
    const double f = floatOf(convertedOperand->value);
    if (f > limit)
        lossy = 1;
    int64_t whole = 0;
    // Out of reach (a NaN too): 0, and the value is lost.
    if (std::isnan(f) || f > kFloatIntegerCeiling || f < -kFloatIntegerCeiling)
        lossy = 1;
    else
        whole = static_cast<int64_t>(f);   // truncates toward zero
    // The casts through unsigned types keep the low 32 bits: 5000000000.0 becomes 705032704.
    convertedOperand->value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

// Two steps, each of which can set the lossy mark: 300.7 passes the limit, is cut to 300, and the
// 8-bit step marks it and leaves 44.
void ConvertConstantValue::floatToChar()
{
    integerOfFloat(kLimit32);
    low8Lossy();
}

// 40000.0 is below the 31-bit limit, but the 16-bit step marks it lossy and leaves -25536.
void ConvertConstantValue::floatToInt()
{
    integerOfFloat(kLimit31);
    signExtend16Lossy();
}

void ConvertConstantValue::floatToUnsigned()
{
    integerOfFloat(kLimit32);
    zeroExtend16Lossy();
}

void ConvertConstantValue::floatToLong() { integerOfFloat(kLimit31); }
void ConvertConstantValue::floatToUnsignedLong() { integerOfFloat(kLimit32); }

namespace {

using K = ConvertConstantValue;
constexpr auto kNone = &K::nothing;
constexpr auto kB8 = &K::low8;
constexpr auto kB8L = &K::low8Lossy;
constexpr auto kZ16 = &K::zeroExtend16;
constexpr auto kZ16L = &K::zeroExtend16Lossy;
constexpr auto kS16 = &K::signExtend16;
constexpr auto kS16L = &K::signExtend16Lossy;

}  // namespace

// Constants run no check table first, so this one also rejects the invalid pairs. The lossy mark
// depends on the value: a long 5 fits a char unmarked, a long 300 does not.
ConversionTable<ConvertConstantValue> ConvertConstantValue::kTable = {
    //  char    int     unsig   long    ulong   float              pointer invalid
    {kSame, kB8, kB8, kB8, kB8, &K::floatOfLow8, kB8, kBad},                            // char
    {kB8L, kSame, kZ16, kS16, kS16, &K::floatOfSigned16, kZ16, kBad},                   // int
    {kB8L, kS16, kSame, kZ16, kZ16, &K::floatOfUnsigned32, kNone, kBad},                // unsigned
    {kB8L, kS16L, kZ16L, kSame, kNone, &K::floatOfSigned32, kZ16L, kBad},               // long
    {kB8L, kS16L, kZ16L, kNone, kSame, &K::floatOfUnsigned32, kZ16L, kBad},             // unsigned long
    {&K::floatToChar, &K::floatToInt, &K::floatToUnsigned, &K::floatToLong, &K::floatToUnsignedLong, kSame, kBad,
     kBad},                                                                             // float
    {kB8L, kS16, kNone, kZ16, kZ16, kBad, kNone, kBad},                                 // pointer
    {kBad, kBad, kBad, kBad, kBad, kBad, kBad, kBad},                                   // invalid
};

// --- Values on the stack.

void ConvertValueOnStack::nothing() {}

// convertOnStack keeps gStackDepth in step itself, so the depth must not be adjusted here too.
void ConvertValueOnStack::onStack()
{
    convertOnStack(*convertedOperand, destinationType);
}

// A pointer on the stack is an int-wide address, whatever it points to.
void ConvertValueOnStack::onStackAsPointer()
{
    convertOnStack(*convertedOperand, kTypeVoid);
}

namespace {

using S = ConvertValueOnStack;
// Leaves the stacked bytes alone, as for char to int or long to unsigned long; finish() still
// writes the new type.
constexpr auto kSNone = &S::nothing;
constexpr auto kS = &S::onStack;
constexpr auto kSP = &S::onStackAsPointer;

}  // namespace

// A stacked value's width changes with its class, so every cell that
// changes the width converts, narrowing to char included.
ConversionTable<ConvertValueOnStack> ConvertValueOnStack::kTable = {
    //  char   int    unsig  long   ulong  float  pointer invalid
    {kSame, kSNone, kSNone, kS, kS, kS, kSNone, kBad},     // char
    {kSNone, kSame, kSNone, kS, kS, kS, kSP, kBad},        // int
    {kSNone, kSNone, kSame, kS, kS, kS, kSP, kBad},        // unsigned
    {kS, kS, kS, kSame, kSNone, kS, kSP, kBad},            // long
    {kS, kS, kS, kSNone, kSame, kS, kSP, kBad},            // unsigned long
    {kS, kS, kS, kS, kS, kSame, kBad, kBad},               // float
    {kSNone, kS, kS, kS, kS, kBad, kSNone, kBad},          // pointer
    {kBad, kBad, kBad, kBad, kBad, kBad, kBad, kBad},      // invalid
};

// --- Values in registers.

void loadForRegisterConversion(ConvertAValue& conversion)
{
    object& op = *conversion.convertedOperand;
    // An operand wanted only for its type gets no load, but finish() still changes that type.
    if (op.typeOnly)
        return;
    // A pending operand the converted value would overwrite is pushed before
    // the value is loaded: one still in memory at the address in HL is loaded
    // into the primary registers to be pushed, where the value would be.
    PrimaryRegister destination;
    // The collision is judged for the registers of the result, not of the source: an int widened
    // to long ends in BC:DE and could overwrite a pending operand there.
    destination.setPrimaryForType(conversion.toPointer ? kTypeVoid : conversion.destinationType, kRegisterHL);
    object* pending = gPendingPush.operand;
    if (pending && pending != &op) {
        const bool lvalueBusy = gPendingPush.mode == 0 && pending->isLvalue;
        if (analyseCollision(*pending, destination, lvalueBusy).collides)
            flushPendingPushBeside(op);
    }
    moveToPrimary(op);
}

void ConvertValueInRegisters::nothing() {}
void ConvertValueInRegisters::load() { loadForRegisterConversion(*this); }

void ConvertValueInRegisters::inRegisters(int flags)
{
    convertInRegisters(*convertedOperand, destinationType, flags);
}

// A long sits in BC:DE with its low word in DE, and the exchange brings that word to HL:
// 0x00012345 leaves 0x2345. The exchange changes both register pairs, so a pending push goes out
// first.
void ConvertValueInRegisters::lowWord()
{
    if (convertedOperand->typeOnly)
        return;
    flushPendingPush();
    emitExDeHl();
}

// Emits code only when the caller asked for an exact char and HL holds the value itself: 0x1234
// becomes 0x0034. If HL holds an address, clearing H would destroy it.
void ConvertValueInRegisters::clearHighByte()
{
    const object& op = *convertedOperand;
    if (op.typeOnly)
        return;
    if ((conversionFlags & kConversionExactChar) && op.location == kLocPrimary && !op.isLvalue)
        emitAsmLine("ld h, 0");
}

// The load comes first because convertInRegisters expects the value in the primary register. An
// int in HL then becomes a long, unsigned long or float in BC:DE.
void ConvertValueInRegisters::loadWiden()
{
    load();
    inRegisters(kTargetInLongSet);
}

// The float is loaded into BC:DE; without the target flag the result is not placed in that set.
void ConvertValueInRegisters::loadFromFloat()
{
    load();
    inRegisters(kSourceInLongSet);
}

// Long to float and back: source and result both use BC:DE.
void ConvertValueInRegisters::loadBetweenLongSets()
{
    load();
    inRegisters(kSourceInLongSet | kTargetInLongSet);
}

void ConvertValueInRegisters::loadLowWord()
{
    load();
    lowWord();
}

// H may be cleared only after the exchange, since until then the low word is still in DE.
void ConvertValueInRegisters::loadLowByte()
{
    load();
    lowWord();
    clearHighByte();
}

void ConvertValueInRegisters::loadByte()
{
    load();
    clearHighByte();
}

// Nothing is loaded: an int still in memory stays there and only changes its type.
void ConvertValueInRegisters::exactByte() { clearHighByte(); }

namespace {

using R = ConvertValueInRegisters;
constexpr auto kRNone = &R::nothing;
constexpr auto kP = &R::load;
constexpr auto kPR1 = &R::loadWiden;
constexpr auto kPR2 = &R::loadFromFloat;
constexpr auto kPR3 = &R::loadBetweenLongSets;
constexpr auto kPE = &R::loadLowWord;
constexpr auto kPEH0 = &R::loadLowByte;
constexpr auto kPH0 = &R::loadByte;
constexpr auto kH0 = &R::exactByte;

}  // namespace

// int and unsigned swap without code and may stay in memory, while a pointer turned into an int is
// loaded first. Invalid pairs were already stopped by the ConvertValue table.
ConversionTable<ConvertValueInRegisters> ConvertValueInRegisters::kTable = {
    //  char   int    unsig  long   ulong  float  pointer invalid
    {kSame, kP, kP, kPR1, kPR1, kPR1, kP, kBad},               // char
    {kH0, kSame, kRNone, kPR1, kPR1, kPR1, kRNone, kBad},      // int
    {kH0, kRNone, kSame, kPR1, kPR1, kPR1, kRNone, kBad},      // unsigned
    {kPEH0, kPE, kPE, kSame, kRNone, kPR3, kPE, kBad},         // long
    {kPEH0, kPE, kPE, kRNone, kSame, kPR3, kPE, kBad},         // unsigned long
    {kPR2, kPR2, kPR2, kPR3, kPR3, kSame, kBad, kBad},         // float
    {kPH0, kP, kP, kPR1, kPR1, kBad, kRNone, kBad},            // pointer
    {kBad, kBad, kBad, kBad, kBad, kBad, kBad, kBad},          // invalid
};

// --- The check alone and the conversion.

ConvertCheck::ConvertCheck(object& op, int32_t destination, bool pointer, uint8_t flags)
    : DoConversion<ConvertAValue>(op, destination, pointer, flags)
{
    const auto word = [](int32_t t) { return t == kTypeInt || t == kTypeUnsigned; };
    const auto wide = [](int32_t t) { return t == kTypeLong || t == kTypeUnsignedLong; };
    const int32_t source = static_cast<int32_t>(sourceType);
    // int and unsigned are different classes, so the table leaves writeBack set, but the same 16
    // bits serve for both and no code is needed; likewise for the two long types.
    if ((word(source) && word(destinationType)) || (wide(source) && wide(destinationType)))
        writeBack = 0;
}

void wrapToTypeWidth(object& constant)
{
    // A constant with a modifier, such as a pointer, keeps its value.
    if (constant.modifier != 0)
        return;
    const auto low16 = static_cast<uint16_t>(static_cast<uint32_t>(constant.value) & 0xFFFFu);
    // A folded 32767 + 1 arrives as 32768 and becomes -32768. Types other than int and unsigned
    // pass through untouched.
    if (constant.type == kTypeInt)
        constant.value = static_cast<int16_t>(low16);
    else if (constant.type == kTypeUnsigned)
        constant.value = low16;
}

// Example: a long in memory converted to int takes the register record. The check marks it lossy,
// loadLowWord loads BC:DE and exchanges DE with HL, and finish() sets type int and warns if flags
// and options allow it.
void convertOperand(object& op, int32_t destinationType, bool toPointer, uint8_t flags)
{
    switch (op.location) {
    case kLocConstant: {
        DoConversion<ConvertConstantValue> conversion(op, destinationType, toPointer, flags);
        conversion.finish();
        break;
    }
    case kLocStack: {
        DoConversion<ConvertValueOnStack> conversion(op, destinationType, toPointer, flags);
        conversion.finish();
        break;
    }
    // Operands in memory come here too, not just those already in the primary register; the cells
    // load them when the conversion needs it.
    default: {
        DoConversion<ConvertValueInRegisters> conversion(op, destinationType, toPointer, flags);
        conversion.finish();
        break;
    }
    }
}
