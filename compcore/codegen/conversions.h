// The type conversions of operands: the conversion classes, the conversion
// record and its table-driven handlers for constants, stacked values and
// values in registers, and convertOperand, through which every change of an
// operand's C type in code generation goes.
#pragma once

#include <cstdint>

struct object;

// Conversion classes.
enum ConversionClass : int32_t {
    kClassChar = 0,
    kClassInt = 1,
    kClassUnsigned = 2,
    kClassLong = 3,
    kClassUnsignedLong = 4,
    kClassFloat = 5,
    kClassPointer = 6,
    kClassInvalid = 7,
};
constexpr int kConversionClasses = 8;

int32_t conversionClassOf(int32_t typeCode);

// Conversion flags.
constexpr uint8_t kConversionMayWarn = 0x01;    // a lossy conversion may give warning 807
constexpr uint8_t kConversionExactChar = 0x02;  // a char narrowed in HL gets "ld h, 0"

// Conversion states.
constexpr int32_t kConversionInvalid = 0;
constexpr int32_t kConversionValid = 2;

// The handler tables: a cell for each source class (row) and destination
// class (column).
template <class T>
using ConversionTable = void (T::*const[kConversionClasses][kConversionClasses])();

// One conversion of one operand: what the handlers read and decide.
class ConvertAValue {
public:
    ConvertAValue(object& op, int32_t destinationType, bool toPointer, uint8_t flags);

    uint8_t writeBack;
    uint8_t toPointer;
    object* convertedOperand;
    int32_t sourceClass;
    int32_t destinationClass;
    uint32_t sourceType;
    int32_t destinationType;
    int32_t conversionState;
    uint8_t conversionFlags;
    uint32_t newModifier;
    uint8_t lossy;

    // The check table: legality and the lossy mark.
    static ConversionTable<ConvertAValue> kTable;

    // The cells of the check table.
    void identity();
    void allowed();
    void markLossy();
    void invalid();
};

// Runs the class's own table cell for the operand's classes once the base
// has been built, while the conversion is still valid.
template <class T>
class DoConversion : public T {
public:
    template <class... Arguments>
    explicit DoConversion(Arguments&&... arguments) : T(arguments...)
    {
        if (this->conversionState == kConversionValid)
            (this->*T::kTable[this->sourceClass][this->destinationClass])();
    }
};

// A conversion whose result is written back into the operand by finish().
class ConvertValue : public ConvertAValue {
public:
    using ConvertAValue::ConvertAValue;
    static ConversionTable<ConvertValue> kTable;

    // The new type and modifier into the operand, 401 for an invalid
    // conversion and 807 for a lossy one. Reports can throw, so this is a
    // member the caller runs, never the destructor.
    void finish();
};

// A constant: its stored value is rewritten.
class ConvertConstantValue : public ConvertValue {
public:
    using ConvertValue::ConvertValue;
    static ConversionTable<ConvertConstantValue> kTable;

    void nothing();
    void low8();
    void low8Lossy();
    void zeroExtend16();
    void zeroExtend16Lossy();
    void signExtend16();
    void signExtend16Lossy();
    void floatOfLow8();
    void floatOfSigned16();
    void floatOfUnsigned32();
    void floatOfSigned32();
    void floatToChar();
    void floatToInt();
    void floatToUnsigned();
    void floatToLong();
    void floatToUnsignedLong();

private:
    // The float value as an integer after the limit test.
    void integerOfFloat(double limit);
};

// A value on the target stack: converted in place by the stack routines.
class ConvertValueOnStack : public DoConversion<ConvertValue> {
public:
    using DoConversion<ConvertValue>::DoConversion;
    static ConversionTable<ConvertValueOnStack> kTable;

    void nothing();
    void onStack();
    void onStackAsPointer();
};

// Any other value: brought into the primary register and converted there.
class ConvertValueInRegisters : public DoConversion<ConvertValue> {
public:
    using DoConversion<ConvertValue>::DoConversion;
    static ConversionTable<ConvertValueInRegisters> kTable;

    void nothing();
    void load();
    void loadWiden();            // P, R1
    void loadFromFloat();        // P, R2
    void loadBetweenLongSets();  // P, R3
    void loadLowWord();          // P, E
    void loadLowByte();          // P, E, H0
    void loadByte();             // P, H0
    void exactByte();            // H0

private:
    void inRegisters(int flags);
    void lowWord();
    void clearHighByte();
};

// The operand's value in the primary register before a register
// conversion; the pending push goes out first when the result would land
// on it.
void loadForRegisterConversion(ConvertAValue& conversion);

// Answers only whether code is needed: writeBack is 0 after construction
// when none is. Writes nothing back.
class ConvertCheck : public DoConversion<ConvertAValue> {
public:
    ConvertCheck(object& op, int32_t destinationType, bool toPointer, uint8_t flags);
};

// Converts the operand to the type (toPointer: to a pointer to that type):
// a constant's value is rewritten, a stacked or register value gets code.
void convertOperand(object& op, int32_t destinationType, bool toPointer, uint8_t flags);

// A folded constant of type int or unsigned int keeps the 16 bits the
// target's arithmetic keeps (sign-extended for an int): the fold works on
// 32 bits, and 1 - 2u is 65535, not 0xFFFFFFFF, for whatever comes next.
void wrapToTypeWidth(object& constant);
