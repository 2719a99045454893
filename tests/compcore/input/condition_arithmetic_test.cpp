// "#if" and "#elif" arithmetic as C89 defines it: int and unsigned act as
// long and unsigned long (32 bits), whatever the target's int. Every
// operator over decimal, octal, hex, unsigned, long and character constants
// at the 15, 16, 31 and 32-bit edges, each condition checked against a model
// of that rule for its value and its signedness.
#include "tests/compcore/input/input_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// A value as "#if" computes it: 32 bits and whether it is unsigned.
struct Value {
    uint32_t bits;
    bool isUnsigned;
};

// A constant as written, and its value: its type is the one C gives it with
// a 16-bit int (decimal: int, long, unsigned long; octal and hex: int,
// unsigned, long, unsigned long; a "u" suffix: unsigned, unsigned long; an
// "L": long, unsigned long; a character constant: an int, plain char being
// unsigned), int and unsigned then read as long and unsigned long.
struct Operand {
    std::string text;
    Value value;
};

Operand decimal(uint32_t v) { return {std::to_string(v), {v, v > 0x7FFFFFFFu}}; }

Operand octalOrHex(uint32_t v, bool hex)
{
    char text[24];
    std::snprintf(text, sizeof text, hex ? "0x%X" : "0%o", static_cast<unsigned>(v));
    const bool isUnsigned = (v > 0x7FFF && v <= 0xFFFF) || v > 0x7FFFFFFFu;
    return {text, {v, isUnsigned}};
}

Operand unsignedSuffix(uint32_t v) { return {std::to_string(v) + "u", {v, true}}; }

Operand longSuffix(uint32_t v) { return {std::to_string(v) + "L", {v, v > 0x7FFFFFFFu}}; }

std::vector<Operand> operands()
{
    std::vector<Operand> all;
    for (uint32_t v : {0u, 1u, 7u, 32767u, 32768u, 65535u, 65536u, 2147483647u, 4294967295u})
        all.push_back(decimal(v));
    for (uint32_t v : {0x7FFFu, 0x8000u, 0xFFFFu, 0x10000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
        all.push_back(octalOrHex(v, true));
    for (uint32_t v : {010u, 0100000u, 0177777u})
        all.push_back(octalOrHex(v, false));
    for (uint32_t v : {3u, 32768u, 65535u, 65536u})
        all.push_back(unsignedSuffix(v));
    for (uint32_t v : {2u, 32768u, 65536u, 2147483647u})
        all.push_back(longSuffix(v));
    all.push_back({"'a'", {97, false}});
    all.push_back({"'\\377'", {255, false}});
    all.push_back({"'\\x80'", {128, false}});
    all.push_back({"(-1)", {0xFFFFFFFFu, false}});
    all.push_back({"(-32768)", {0xFFFF8000u, false}});
    all.push_back({"(-2147483647L - 1)", {0x80000000u, false}});
    return all;
}

int32_t asSigned(uint32_t bits) { return static_cast<int32_t>(bits); }

// The model's answer for a binary operator; nothing where C leaves the
// result undefined (a zero divisor, a signed overflow, a shift by a negative
// count or by 32 or more, a left shift of a negative value).
std::optional<Value> binary(const std::string& op, Value a, Value b)
{
    if (op == "&&")
        return Value{(a.bits != 0 && b.bits != 0) ? 1u : 0u, false};
    if (op == "||")
        return Value{(a.bits != 0 || b.bits != 0) ? 1u : 0u, false};
    if (op == "<<" || op == ">>") {
        const int64_t count = b.isUnsigned ? static_cast<int64_t>(b.bits) : asSigned(b.bits);
        if (count < 0 || count >= 32)
            return std::nullopt;
        if (a.isUnsigned)
            return Value{op == "<<" ? a.bits << count : a.bits >> count, true};
        const int64_t left = asSigned(a.bits);
        if (op == ">>")
            return Value{static_cast<uint32_t>(left >> count), false};
        const int64_t shifted = left * (int64_t{1} << count);
        if (left < 0 || shifted > INT32_MAX)
            return std::nullopt;
        return Value{static_cast<uint32_t>(shifted), false};
    }
    const bool isUnsigned = a.isUnsigned || b.isUnsigned;
    if (isUnsigned) {
        const uint32_t x = a.bits, y = b.bits;
        if ((op == "/" || op == "%") && y == 0)
            return std::nullopt;
        const auto truth = [](bool t) { return Value{t ? 1u : 0u, false}; };
        if (op == "*") return Value{x * y, true};
        if (op == "/") return Value{x / y, true};
        if (op == "%") return Value{x % y, true};
        if (op == "+") return Value{x + y, true};
        if (op == "-") return Value{x - y, true};
        if (op == "&") return Value{x & y, true};
        if (op == "^") return Value{x ^ y, true};
        if (op == "|") return Value{x | y, true};
        if (op == "<") return truth(x < y);
        if (op == ">") return truth(x > y);
        if (op == "<=") return truth(x <= y);
        if (op == ">=") return truth(x >= y);
        if (op == "==") return truth(x == y);
        if (op == "!=") return truth(x != y);
        return std::nullopt;
    }
    const int64_t x = asSigned(a.bits), y = asSigned(b.bits);
    if ((op == "/" || op == "%") && y == 0)
        return std::nullopt;
    const auto truth = [](bool t) { return Value{t ? 1u : 0u, false}; };
    int64_t result = 0;
    if (op == "*") result = x * y;
    else if (op == "/") result = x / y;
    else if (op == "%") result = x % y;
    else if (op == "+") result = x + y;
    else if (op == "-") result = x - y;
    else if (op == "&") result = x & y;
    else if (op == "^") result = x ^ y;
    else if (op == "|") result = x | y;
    else if (op == "<") return truth(x < y);
    else if (op == ">") return truth(x > y);
    else if (op == "<=") return truth(x <= y);
    else if (op == ">=") return truth(x >= y);
    else if (op == "==") return truth(x == y);
    else if (op == "!=") return truth(x != y);
    if (result < INT32_MIN || result > INT32_MAX)
        return std::nullopt;
    return Value{static_cast<uint32_t>(result), false};
}

// The value as a constant of its own type, to compare with.
std::string constantText(Value v)
{
    char text[32];
    if (v.isUnsigned)
        std::snprintf(text, sizeof text, "0x%XUL", static_cast<unsigned>(v.bits));
    else if (v.bits == 0x80000000u)
        std::snprintf(text, sizeof text, "(-2147483647L - 1)");
    else
        std::snprintf(text, sizeof text, "(%ldL)", static_cast<long>(asSigned(v.bits)));
    return text;
}

// A condition that holds when the expression has the model's value and its
// signedness (an unsigned value is never above -1 made unsigned).
struct Condition {
    std::string text;
};

Condition conditionFor(const std::string& expression, Value v)
{
    const bool aboveMinusOne = !v.isUnsigned && asSigned(v.bits) > -1;
    return {"(" + expression + ") == " + constantText(v) + " && ((" + expression + ") > -1) == " +
            (aboveMinusOne ? "1" : "0")};
}

std::vector<Condition> conditions()
{
    std::vector<Condition> all;
    const std::vector<Operand> values = operands();
    const char* const operators[] = {"*", "/", "%", "+", "-", "<<", ">>", "<", ">", "<=",
                                     ">=", "==", "!=", "&", "^", "|", "&&", "||"};
    for (const Operand& a : values) {
        for (const Operand& b : values)
            for (const char* op : operators)
                if (const std::optional<Value> v = binary(op, a.value, b.value))
                    all.push_back(conditionFor(a.text + " " + op + " " + b.text, *v));
        if (a.value.isUnsigned || a.value.bits != 0x80000000u)
            all.push_back(conditionFor("-" + a.text, {0u - a.value.bits, a.value.isUnsigned}));
        all.push_back(conditionFor("~" + a.text, {~a.value.bits, a.value.isUnsigned}));
        all.push_back(conditionFor("!" + a.text, {a.value.bits == 0 ? 1u : 0u, false}));
        all.push_back(conditionFor(a.text + " ? 1 : 0", {a.value.bits != 0 ? 1u : 0u, false}));
    }
    return all;
}

using ConditionArithmeticTest = InputTest;

// Each condition in "#if" and in "#elif" holds: the lines of the whole
// matrix are read in shards, each by one pass of the preprocessor.
TEST_F(ConditionArithmeticTest, EveryOperatorOverEveryKindOfConstantComputesAsC89Does)
{
    const std::vector<Condition> all = conditions();
    ASSERT_GT(all.size(), 10000u);
    constexpr size_t kShard = 500;
    for (size_t first = 0; first < all.size(); first += kShard) {
        SetUp();
        std::vector<std::string> lines;
        const size_t end = std::min(all.size(), first + kShard);
        for (size_t i = first; i < end; ++i) {
            const std::string mark = std::to_string(i);
            for (const char* opening : {"#if ", "#if 0\n#elif "}) {
                std::string opened = opening;
                const size_t newline = opened.find('\n');
                if (newline != std::string::npos) {
                    lines.push_back(opened.substr(0, newline));
                    opened = opened.substr(newline + 1);
                }
                lines.push_back(opened + all[i].text);
                lines.push_back("T" + mark);
                lines.push_back("#else");
                lines.push_back("F" + mark);
                lines.push_back("#endif");
            }
        }
        setLines(lines);
        const std::vector<std::string> passed = readAll();
        size_t at = 0;
        for (size_t i = first; i < end; ++i)
            for (int twice = 0; twice < 2; ++twice, ++at)
                EXPECT_TRUE(at < passed.size() && passed[at] == "T" + std::to_string(i))
                    << (twice ? "#elif " : "#if ") << all[i].text;
        EXPECT_EQ(messages(), std::vector<std::string>{});
        TearDown();
    }
}

}  // namespace
