// The oracle's arithmetic: C's scalar types on the target's sizes (8-bit
// unsigned plain char, 16-bit int, 32-bit long, IEEE single float), the
// integer promotions, the usual arithmetic conversions and every operator,
// each operation reporting whether C leaves it undefined.
#pragma once

#include <cstdint>
#include <string>

namespace difftest {

enum class Ty : uint8_t { UChar, Int, UInt, Long, ULong, Float };

constexpr int kTypeCount = 6;

bool isInteger(Ty type);
bool isSigned(Ty type);
int widthOf(Ty type);    // bits
int sizeOf(Ty type);     // bytes in memory
Ty promoted(Ty type);
Ty commonType(Ty a, Ty b);
const char* resultTypeName(Ty type);   // "uchar", "int", ... as the corpus header writes them

// A value of a scalar type: integers truncated to their width in bits (two's
// complement), floats in f.
struct Value {
    Ty ty = Ty::Int;
    uint32_t bits = 0;
    float f = 0.0f;

    int64_t integer() const;   // sign-extended for signed types
    bool isTrue() const { return ty == Ty::Float ? f != 0.0f : bits != 0; }
    std::string text() const;  // a C spelling of the value, for messages
};

Value makeInteger(Ty type, int64_t value);
Value makeFloat(float value);

// Each answers false (and leaves out untouched) where C leaves the operation
// undefined, or where a float would leave the range the oracle keeps to
// (non-finite, beyond 1e18 or a nonzero below 1e-18).
bool convert(const Value& in, Ty to, Value& out);
bool unaryOp(char op, const Value& operand, Value& out);   // '-', '~', '!', '+'
// op: "+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "<", ">", "<=",
// ">=", "==", "!=".
bool binaryOp(const std::string& op, const Value& a, const Value& b, Value& out);
bool isComparison(const std::string& op);

// The value's bytes in memory, little-endian.
void storeBytes(const Value& value, uint8_t* bytes);

}  // namespace difftest
