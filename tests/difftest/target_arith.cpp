// The oracle's arithmetic (see target_arith.h).
#include "tests/difftest/target_arith.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace difftest {

namespace {

// Both convert and floatOp pass their float results through this gate. Zero is accepted on its own
// because it lies below the lower bound; 1e-19f is refused, as are NaN and the infinities. The
// range is symmetric, so unaryOp can negate a converted float without asking again.
bool floatInRange(float f)
{
    if (!std::isfinite(f))
        return false;
    const float magnitude = std::fabs(f);
    return magnitude <= 1e18f && (magnitude == 0.0f || magnitude >= 1e-18f);
}

// Takes the exact result in 64 bits, before makeInteger cuts it to the width; afterwards an
// overflow could no longer be seen. 40000 fits UInt but not Int.
bool fits(Ty type, int64_t value)
{
    switch (type) {
    case Ty::UChar: return value >= 0 && value <= 0xFF;
    case Ty::Int: return value >= -32768 && value <= 32767;
    case Ty::UInt: return value >= 0 && value <= 0xFFFF;
    case Ty::Long: return value >= -2147483648LL && value <= 2147483647LL;
    case Ty::ULong: return value >= 0 && value <= 0xFFFFFFFFLL;
    case Ty::Float: return true;
    }
    return false;
}

}  // namespace

bool isInteger(Ty type) { return type != Ty::Float; }
// Float counts as signed here, yet the overflow checks in unaryOp and binaryOp are reached by
// integers only, since floats return earlier.
bool isSigned(Ty type) { return type == Ty::Int || type == Ty::Long || type == Ty::Float; }

int widthOf(Ty type)
{
    switch (type) {
    case Ty::UChar: return 8;
    case Ty::Int:
    case Ty::UInt: return 16;
    default: return 32;
    }
}

int sizeOf(Ty type) { return widthOf(type) / 8; }

Ty promoted(Ty type) { return type == Ty::UChar ? Ty::Int : type; }

Ty commonType(Ty a, Ty b)
{
    // Promotion comes first, so two UChar operands meet as Int: 200 + 100 gives 300 and does not
    // wrap at 8 bits. The tests below then run from the highest rank down, and their order decides
    // the result.
    a = promoted(a);
    b = promoted(b);
    if (a == Ty::Float || b == Ty::Float)
        return Ty::Float;
    if (a == Ty::ULong || b == Ty::ULong)
        return Ty::ULong;
    // A 32-bit long holds every 16-bit unsigned value.
    if (a == Ty::Long || b == Ty::Long)
        return Ty::Long;
    if (a == Ty::UInt || b == Ty::UInt)
        return Ty::UInt;
    return Ty::Int;
}

const char* resultTypeName(Ty type)
{
    // Indexed by the enumerator's number, so the names must stay in the order of Ty.
    static const char* const kNames[kTypeCount] = {"uchar", "int", "uint", "long", "ulong", "float"};
    return kNames[static_cast<int>(type)];
}

int64_t Value::integer() const
{
    // The casts reinterpret the stored bits by type: 0xFFFF reads as -1 for Int and as 65535 for
    // UInt.
    switch (ty) {
    case Ty::Int: return static_cast<int16_t>(bits);
    case Ty::Long: return static_cast<int32_t>(bits);
    case Ty::Float: return static_cast<int64_t>(f);
    default: return bits;
    }
}

std::string Value::text() const
{
    char buffer[48];
    // Nine significant digits are enough to tell any two single floats apart.
    if (ty == Ty::Float)
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
    else
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(integer()));
    return buffer;
}

Value makeInteger(Ty type, int64_t value)
{
    Value result;
    result.ty = type;
    const int width = widthOf(type);
    // Width 32 has its own branch because shifting the 32-bit 1u by 32 is undefined. For Int, -1
    // is stored as 0xFFFF, with the upper bits clear.
    result.bits = static_cast<uint32_t>(width == 32 ? static_cast<uint64_t>(value) & 0xFFFFFFFFu
                                                    : static_cast<uint64_t>(value) & ((1u << width) - 1));
    return result;
}

Value makeFloat(float value)
{
    Value result;
    result.ty = Ty::Float;
    result.f = value;
    return result;
}

bool convert(const Value& in, Ty to, Value& out)
{
    if (to == Ty::Float) {
        const float f = in.ty == Ty::Float ? in.f : static_cast<float>(in.integer());
        if (!floatInRange(f))
            return false;
        out = makeFloat(f);
        return true;
    }
    if (in.ty == Ty::Float) {
        // The value truncated toward zero must fit the integer type.
        const double truncated = std::trunc(static_cast<double>(in.f));
        // The coarse bounds come first so that the cast to int64_t is defined; fits then applies
        // the exact range. For UChar, 255.9 becomes 255 and passes, while 256.0 is refused.
        if (truncated < -2147483648.0 || truncated > 4294967295.0 || !fits(to, static_cast<int64_t>(truncated)))
            return false;
        out = makeInteger(to, static_cast<int64_t>(truncated));
        return true;
    }
    // Integer to integer: modulo the width (the target's signed conversion
    // wraps the same way).
    out = makeInteger(to, in.integer());
    return true;
}

bool unaryOp(char op, const Value& operand, Value& out)
{
    // Handled before the promotion, since the answer is an Int whatever the operand's type.
    if (op == '!') {
        out = makeInteger(Ty::Int, operand.isTrue() ? 0 : 1);
        return true;
    }
    Value v;
    if (!convert(operand, promoted(operand.ty), v))
        return false;
    if (v.ty == Ty::Float) {
        if (op == '~')
            return false;
        out = makeFloat(op == '-' ? -v.f : v.f);
        return true;
    }
    int64_t r = v.integer();
    if (op == '-')
        r = -r;
    else if (op == '~')
        r = ~r;
    // Only signed results can be refused: negating Int -32768 gives 32768, which does not fit. An
    // unsigned result wraps in makeInteger, so negating UInt 1 gives 65535.
    if (isSigned(v.ty) && !fits(v.ty, r))
        return false;
    out = makeInteger(v.ty, r);
    return true;
}

bool isComparison(const std::string& op)
{
    return op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
}

namespace {

// Each operand is promoted by itself and the result keeps the left one's type; a Long count does
// not widen an Int.
bool shiftOp(const std::string& op, const Value& a, const Value& b, Value& out)
{
    Value left, count;
    if (!isInteger(a.ty) || !isInteger(b.ty) || !convert(a, promoted(a.ty), left) ||
        !convert(b, promoted(b.ty), count))
        return false;
    const int64_t n = count.integer();
    // Measured against the promoted left operand: a count of 16 is refused for Int but allowed for
    // Long.
    if (n < 0 || n >= widthOf(left.ty))
        return false;
    const int64_t l = left.integer();
    if (op == "<<") {
        if (isSigned(left.ty)) {
            // The sign is tested before the shift is evaluated, so a negative value is never
            // shifted left. Int 16384 << 1 gives 32768 and is refused.
            if (l < 0 || !fits(left.ty, l << n))
                return false;
        }
        out = makeInteger(left.ty, static_cast<int64_t>(static_cast<uint64_t>(l) << n));
        return true;
    }
    // A negative signed value shifts arithmetically on the target.
    out = makeInteger(left.ty, l >> n);
    return true;
}

bool floatOp(const std::string& op, float x, float y, Value& out)
{
    if (isComparison(op)) {
        bool r = false;
        if (op == "<") r = x < y;
        else if (op == ">") r = x > y;
        else if (op == "<=") r = x <= y;
        else if (op == ">=") r = x >= y;
        else if (op == "==") r = x == y;
        else r = x != y;
        out = makeInteger(Ty::Int, r ? 1 : 0);
        return true;
    }
    // Storing into a volatile float rounds to single precision before the range check, even where
    // the host computes in a wider format.
    volatile float r = 0.0f;
    if (op == "+") r = x + y;
    else if (op == "-") r = x - y;
    else if (op == "*") r = x * y;
    else if (op == "/") {
        if (y == 0.0f)
            return false;
        r = x / y;
    } else
        return false;
    // 1e10f * 1e10f is refused as too large, while a difference of exactly zero passes.
    if (!floatInRange(r))
        return false;
    out = makeFloat(r);
    return true;
}

}  // namespace

bool binaryOp(const std::string& op, const Value& a, const Value& b, Value& out)
{
    // Shifts leave before commonType, which would let the count's type change the result's.
    if (op == "<<" || op == ">>")
        return shiftOp(op, a, b, out);
    const Ty type = commonType(a.ty, b.ty);
    Value x, y;
    // Converting both sides first gives C's mixed comparisons: Int -1 against UInt 1 becomes
    // 65535, so "<" is false.
    if (!convert(a, type, x) || !convert(b, type, y))
        return false;
    if (type == Ty::Float)
        return floatOp(op, x.f, y.f, out);
    const int64_t l = x.integer(), r = y.integer();
    if (isComparison(op)) {
        bool result = false;
        if (op == "<") result = l < r;
        else if (op == ">") result = l > r;
        else if (op == "<=") result = l <= r;
        else if (op == ">=") result = l >= r;
        else if (op == "==") result = l == r;
        else result = l != r;
        out = makeInteger(Ty::Int, result ? 1 : 0);
        return true;
    }
    int64_t result = 0;
    if (op == "+") result = l + r;
    else if (op == "-") result = l - r;
    else if (op == "*") result = l * r;
    else if (op == "/" || op == "%") {
        if (r == 0)
            return false;
        result = op == "/" ? l / r : l % r;   // truncation toward zero
    } else if (op == "&") result = l & r;
    else if (op == "|") result = l | r;
    else if (op == "^") result = l ^ r;
    else
        return false;
    // Signed overflow is refused, as in Int 200 * 200 = 40000; UInt 1 - 2 goes on to makeInteger
    // and wraps to 65535.
    if (isSigned(type) && !fits(type, result))
        return false;
    out = makeInteger(type, result);
    return true;
}

// Writes sizeOf(value.ty) bytes, so the buffer must hold up to four. Int 0x1234 is stored as 0x34,
// 0x12.
void storeBytes(const Value& value, uint8_t* bytes)
{
    uint32_t raw = value.bits;
    // A float lives in f, not in bits, so its representation is copied out.
    if (value.ty == Ty::Float)
        std::memcpy(&raw, &value.f, sizeof raw);
    for (int i = 0; i < sizeOf(value.ty); ++i)
        bytes[i] = static_cast<uint8_t>(raw >> (8 * i));
}

}  // namespace difftest
