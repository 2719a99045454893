// A left operand with a side effect (++ and -- before and after, an
// assignment, a compound assignment, a call) beside a right operand that
// computes (the same forms, a unary minus, a cast, a call), for unsigned
// char, int, long and float, under the binary operators, as the value of
// && and as the condition of if and while. One generated program per type
// stores every value and both objects after it; the expected bytes come
// from the host doing the same operations with the target's sizes (8-bit
// unsigned char, 16-bit int, 32-bit long, IEEE single float). Combinations
// C leaves undefined (a signed overflow, a division by zero, a shift out of
// range or of a negative value) are not generated. The objects are
// globals, locals, structure members and objects reached through pointers
// in turn.
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint16_t kResultAreaEnd = 0xC000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;
// A while loop whose condition stays true stops after this many rounds.
constexpr int kLoopRounds = 9;

// One operand type: its C name, the type its operators work in, and the
// values its forms use.
struct TypeRow {
    const char* name;
    const char* operation;   // the type after the integer promotions
    int size;
    int operationSize;
    bool isFloat;
    const char* suffix;      // of its constants
    double left;             // the objects' values before each case
    double right;
    double leftSet, leftAdd;     // (a = K), (a += K)
    double rightSet, rightSub;   // (b = K), (b -= K)
    const char* castSource;      // a variable of another type, cast to this one
    const char* castText;        // its value in C
    double castValue;
};

const TypeRow kTypes[] = {
    {"unsigned char", "int", 1, 2, false, "", 9, 3, 6, 2, 2, 1, "ci", "260", 260},
    {"int", "int", 2, 2, false, "", 300, 3, 1000, 24, 2, -260, "cl", "65541L", 65541},
    {"long", "long", 4, 4, false, "L", 70000, 3, -100000, 5, 2, -65540, "ci", "-5", -5},
    {"float", "float", 4, 4, true, "", 2.5, 1.25, -3.5, 0.25, 0.5, -2, "ci", "-5", -5},
};

// What a form does to its object and what it yields.
enum class Effect { PostInc, PostDec, PreInc, PreDec, Assign, AddAssign, SubAssign, Call, Negate, Cast, Constant };

struct Form {
    const char* text;   // %s is the object, %k the constant
    Effect effect;
};

const Form kLeftForms[] = {
    {"%s++", Effect::PostInc}, {"%s--", Effect::PostDec},         {"++%s", Effect::PreInc},
    {"--%s", Effect::PreDec},  {"(%s = %k)", Effect::Assign},     {"(%s += %k)", Effect::AddAssign},
    {"up(%s)", Effect::Call},
};

const Form kRightForms[] = {
    {"%s++", Effect::PostInc}, {"%s--", Effect::PostDec},     {"++%s", Effect::PreInc},
    {"--%s", Effect::PreDec},  {"(%s = %k)", Effect::Assign}, {"(%s -= %k)", Effect::SubAssign},
    {"up(%s)", Effect::Call},  {"-%s", Effect::Negate},       {"(%t)%c", Effect::Cast},
};

const char* const kIntegerOperators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "==", "<", "&&"};
const char* const kFloatOperators[] = {"+", "-", "*", "/", "==", "<", "&&"};
// The operators of the if conditions ("-": the truth of a difference).
const char* const kConditionOperators[] = {"<", "==", "&&", "-"};

// Where the two objects of a case live.
struct Storage {
    const char* left;
    const char* right;
};
const Storage kStorages[] = {{"ga", "gb"}, {"a", "b"}, {"s.x", "t.x"}, {"(*p)", "(*q)"}};

// --- The host's model of the target's arithmetic.

double wrapTo(int size, bool isFloat, bool isUnsigned, double v)
{
    if (isFloat)
        return static_cast<float>(v);
    const int64_t i = static_cast<int64_t>(v);
    switch (size) {
    case 1: return isUnsigned ? static_cast<uint8_t>(i) : static_cast<int8_t>(i);
    case 2: return static_cast<int16_t>(i);
    default: return static_cast<int32_t>(i);
    }
}

double toObject(const TypeRow& t, double v) { return wrapTo(t.size, t.isFloat, t.size == 1, v); }

bool fitsOperation(const TypeRow& t, double v)
{
    if (t.isFloat)
        return true;
    const double limit = t.operationSize == 2 ? 32768.0 : 2147483648.0;
    return v >= -limit && v < limit;
}

// The value of a form; the object changes as the form says. A unary minus
// works in the promoted type.
double applyForm(const TypeRow& t, Effect effect, double& object, double constant)
{
    const double before = object;
    switch (effect) {
    case Effect::PostInc: object = toObject(t, object + 1); return before;
    case Effect::PostDec: object = toObject(t, object - 1); return before;
    case Effect::PreInc: object = toObject(t, object + 1); return object;
    case Effect::PreDec: object = toObject(t, object - 1); return object;
    case Effect::Assign: object = toObject(t, constant); return object;
    case Effect::AddAssign: object = toObject(t, object + constant); return object;
    case Effect::SubAssign: object = toObject(t, object - constant); return object;
    case Effect::Call: return toObject(t, object + 1);
    case Effect::Negate: return -object;
    case Effect::Cast: return toObject(t, t.castValue);
    case Effect::Constant: return constant;
    }
    return 0;
}

// The value of "l OP r" in the operation type (an int 0 or 1 for == < &&);
// false when C leaves it undefined.
bool operate(const TypeRow& t, const std::string& op, double l, double r, double& result)
{
    if (op == "==") { result = l == r; return true; }
    if (op == "<") { result = l < r; return true; }
    if (op == "&&") { result = l != 0 && r != 0; return true; }
    if (t.isFloat) {
        if (op == "/" && r == 0)
            return false;
        const double v = op == "+" ? l + r : op == "-" ? l - r : op == "*" ? l * r : l / r;
        result = static_cast<float>(v);
        return true;
    }
    const int64_t a = static_cast<int64_t>(l), b = static_cast<int64_t>(r);
    const int bits = 8 * t.operationSize;
    int64_t v;
    if (op == "+") v = a + b;
    else if (op == "-") v = a - b;
    else if (op == "*") v = a * b;
    else if (op == "/" || op == "%") {
        if (b == 0)
            return false;
        v = op == "/" ? a / b : a % b;
    } else if (op == "&") v = a & b;
    else if (op == "|") v = a | b;
    else if (op == "^") v = a ^ b;
    else {
        // << and >>: a count inside the width, a value that is not negative.
        if (b < 0 || b >= bits || a < 0)
            return false;
        v = op == "<<" ? a << b : a >> b;
    }
    if (!fitsOperation(t, static_cast<double>(v)))
        return false;
    result = static_cast<double>(v);
    return true;
}

bool isTruthOperator(const std::string& op) { return op == "==" || op == "<" || op == "&&"; }

// --- The generated program.

void appendValue(std::vector<uint8_t>& out, int size, bool isFloat, double v)
{
    uint32_t bits;
    if (isFloat) {
        const float f = static_cast<float>(v);
        std::memcpy(&bits, &f, sizeof bits);
    } else {
        bits = static_cast<uint32_t>(static_cast<int64_t>(v));
    }
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

std::string number(const TypeRow& t, double v)
{
    char text[40];
    if (t.isFloat)
        std::snprintf(text, sizeof text, "%g", v);
    else
        std::snprintf(text, sizeof text, "%lld%s", static_cast<long long>(v), t.suffix);
    // A float constant reads as one with its point.
    std::string s = text;
    if (t.isFloat && s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

std::string formText(const TypeRow& t, const Form& form, const std::string& object, double constant)
{
    std::string out;
    for (const char* c = form.text; *c; ++c) {
        if (c[0] == '%' && c[1] == 's') {
            out += object;
            ++c;
        } else if (c[0] == '%' && c[1] == 'k') {
            out += number(t, constant);
            ++c;
        } else if (c[0] == '%' && c[1] == 't') {
            out += t.name;
            ++c;
        } else if (c[0] == '%' && c[1] == 'c') {
            out += t.castSource;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

class ProgramBuilder {
public:
    explicit ProgramBuilder(const TypeRow& t) : t_(t) {}

    // Every case of one left form, as the body of a function of its own.
    void addLeftForm(int leftIndex)
    {
        const Form& left = kLeftForms[leftIndex];
        body_ += "void left" + std::to_string(leftIndex) + "()\n{\n    " + t_.name + " a, b;\n    " + t_.name +
                 " *p, *q;\n    int ri;\n    " + t_.operation + " ro;\n\n    p = &pa;\n    q = &pb;\n    " +
                 t_.castSource + " = " + t_.castText + ";\n";
        const int rightCount = static_cast<int>(std::size(kRightForms));
        for (int rightIndex = 0; rightIndex < rightCount; ++rightIndex) {
            const Form& right = kRightForms[rightIndex];
            // Three operators for each pair, turned so that every operator
            // meets every left and every right form.
            const int operatorCount = t_.isFloat ? static_cast<int>(std::size(kFloatOperators))
                                                 : static_cast<int>(std::size(kIntegerOperators));
            for (int k = 0; k < 3; ++k) {
                const int at = (leftIndex + rightIndex + 4 * k) % operatorCount;
                addOperatorCase(left, right, t_.isFloat ? kFloatOperators[at] : kIntegerOperators[at]);
            }
            if ((leftIndex + rightIndex) % 2 == 0)
                addIfCase(left, right, kConditionOperators[(leftIndex + rightIndex / 2) % 4]);
            else
                addWhileCase(left, right);
        }
        body_ += "}\n\n";
    }

    std::string program(int leftCount) const
    {
        std::string head = std::string(t_.name) + " ga, gb, pa, pb;\nstruct Holder {\n    char before;\n    " + t_.name +
                           " x;\n} s, t;\nint ci;\nlong cl;\n\n" + t_.name + " up(" + t_.name +
                           " v)\n{\n    return v + 1;\n}\n\n";
        std::string main = "int main()\n{\n";
        for (int i = 0; i < leftCount; ++i)
            main += "    left" + std::to_string(i) + "();\n";
        main += "    return 0;\n}\n";
        return head + body_ + main;
    }

    const std::vector<ExpectedBytes>& expected() const { return expected_; }
    bool fitsResultArea() const { return offset_ <= kResultAreaEnd - kResultArea; }

private:
    const Storage& nextStorage() { return kStorages[caseCount_++ % std::size(kStorages)]; }

    double leftConstant(const Form& f) const { return f.effect == Effect::Assign ? t_.leftSet : t_.leftAdd; }
    double rightConstant(const Form& f) const { return f.effect == Effect::Assign ? t_.rightSet : t_.rightSub; }

    std::string reset(const Storage& s, double l, double r) const
    {
        return std::string("    ") + s.left + " = " + number(t_, l) + ";\n    " + s.right + " = " + number(t_, r) +
               ";\n";
    }

    // Stores the value (int or the operation type) and both objects.
    void store(const Storage& s, const std::string& value, int valueSize, bool valueIsFloat, const char* valueType,
               double result, double l, double r, const std::string& text)
    {
        char line[200];
        const uint16_t at = static_cast<uint16_t>(kResultArea + offset_);
        std::snprintf(line, sizeof line, "    *(%s *)0x%04X = %s;\n    *(%s *)0x%04X = %s;\n    *(%s *)0x%04X = %s;\n",
                      valueType, at, value.c_str(), t_.name, at + valueSize, s.left, t_.name,
                      at + valueSize + t_.size, s.right);
        body_ += line;
        ExpectedBytes e{text, offset_, {}};
        appendValue(e.bytes, valueSize, valueIsFloat, result);
        appendValue(e.bytes, t_.size, t_.isFloat, l);
        appendValue(e.bytes, t_.size, t_.isFloat, r);
        offset_ = static_cast<uint16_t>(offset_ + e.bytes.size());
        expected_.push_back(e);
    }

    // Applies both forms on the host; false when the operation is undefined.
    bool model(const Form& left, const Form& right, const std::string& op, double& l, double& r, double& result)
    {
        const double lv = applyForm(t_, left.effect, l, leftConstant(left));
        // && does not evaluate its right operand after a false left one.
        if (op == "&&" && lv == 0) {
            result = 0;
            return true;
        }
        const double rv = applyForm(t_, right.effect, r, rightConstant(right));
        return operate(t_, op, lv, rv, result);
    }

    void addOperatorCase(const Form& left, const Form& right, const std::string& op)
    {
        double l = t_.left, r = t_.right, result;
        if (!model(left, right, op, l, r, result))
            return;
        const Storage& s = nextStorage();
        const std::string expression = formText(t_, left, s.left, leftConstant(left)) + " " + op + " " +
                                       formText(t_, right, s.right, rightConstant(right));
        const bool truth = isTruthOperator(op);
        body_ += reset(s, t_.left, t_.right) + "    " + (truth ? "ri" : "ro") + " = " + expression + ";\n";
        store(s, truth ? "ri" : "ro", truth ? 2 : t_.operationSize, !truth && t_.isFloat,
              truth ? "int" : t_.operation, result, l, r, expression);
    }

    void addIfCase(const Form& left, const Form& right, const std::string& op)
    {
        double l = t_.left, r = t_.right, result;
        if (!model(left, right, op, l, r, result))
            return;
        const Storage& s = nextStorage();
        const std::string condition = formText(t_, left, s.left, leftConstant(left)) + " " + op + " " +
                                      formText(t_, right, s.right, rightConstant(right));
        body_ += reset(s, t_.left, t_.right) + "    if (" + condition + ")\n        ri = 1;\n    else\n        ri = 0;\n";
        store(s, "ri", 2, false, "int", result != 0, l, r, "if (" + condition + ")");
    }

    // The loop starts with the objects' values exchanged, so that it runs
    // some rounds.
    void addWhileCase(const Form& left, const Form& right)
    {
        double l = t_.right, r = t_.left, truth;
        int rounds = 0;
        while (model(left, right, "<", l, r, truth) && truth != 0)
            if (++rounds == kLoopRounds)
                break;
        const Storage& s = nextStorage();
        const std::string condition = formText(t_, left, s.left, leftConstant(left)) + " < " +
                                      formText(t_, right, s.right, rightConstant(right));
        body_ += reset(s, t_.right, t_.left) + "    ri = 0;\n    while (" + condition + ")\n        if (++ri == " +
                 std::to_string(kLoopRounds) + ")\n            break;\n";
        store(s, "ri", 2, false, "int", rounds, l, r, "while (" + condition + ")");
    }

    const TypeRow& t_;
    std::string body_;
    std::vector<ExpectedBytes> expected_;
    uint16_t offset_ = 0;
    int caseCount_ = 0;
};

struct Case {
    int type;
    int cpu;
    bool ideSettings;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << kTypes[c.type].name << buildDescription(c.cpu, c.ideSettings);
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return typeNamePart(kTypes[info.param.type].name) + buildNameSuffix(info.param.cpu, info.param.ideSettings);
}

// Compiles a generated program for one CPU and setting, runs it and
// compares every case's bytes with C's.
class OperandProgramTest : public GeneratedProgramTest {
protected:
    // Compiles the program, runs it and compares every case's bytes.
    void runAndCompare(const std::string& source, const std::vector<ExpectedBytes>& expected, int cpu,
                       bool ideSettings)
    {
        folder_.addFile("sides.c", source);

        std::vector<std::string> lines;
        ASSERT_EQ(compileWithBios("sides.c", cpu, ideSettings, lines), kCompileClean)
            << (lines.empty() ? "" : lines.front());

        const std::string bytes = imageOf("sides.c");
        ASSERT_FALSE(bytes.empty());
        sim::Simulator simulator(simulatorCpu(cpu));
        loadImage(simulator, bytes);
        simulator.load(kRamStart, std::vector<uint8_t>(kRamEnd - kRamStart, 0));
        const sim::SimStop stop = simulator.run(kStepLimit);
        ASSERT_EQ(stop.reason, sim::StopReason::Exit)
            << sim::stopReasonName(stop.reason) << " at " << std::hex << stop.pc << " value " << stop.value;

        const int wrong = countWrongResults(simulator, kResultArea, expected, "value, left and right object");
        EXPECT_EQ(wrong, 0) << "of " << expected.size() << " cases";
    }
};

class SideEffectOperandTest : public OperandProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(SideEffectOperandTest, EveryCaseGivesWhatCGives)
{
    const TypeRow& t = kTypes[GetParam().type];
    ProgramBuilder builder(t);
    const int leftCount = static_cast<int>(std::size(kLeftForms));
    for (int i = 0; i < leftCount; ++i)
        builder.addLeftForm(i);
    ASSERT_TRUE(builder.fitsResultArea()) << "the results outgrow the result area";
    runAndCompare(builder.program(leftCount), builder.expected(), GetParam().cpu, GetParam().ideSettings);
}

INSTANTIATE_TEST_SUITE_P(SideEffects, SideEffectOperandTest,
                         testing::ValuesIn(allCases<Case>(static_cast<int>(std::size(kTypes)))), caseName);

// --- Operands of two types: the left operand of one type, the right one of
// another, so that one of them is widened to the operation's type (a char
// or an int beside a long, any integer beside a float) while the other one
// waits; and the same pair as the right side of a compound assignment to a
// third object of the left operand's type.

// The right forms of a mixed pair: the forms above and a plain constant.
const Form kMixedRightForms[] = {
    {"%s++", Effect::PostInc}, {"%s--", Effect::PostDec},     {"++%s", Effect::PreInc},
    {"--%s", Effect::PreDec},  {"(%s = %k)", Effect::Assign}, {"(%s -= %k)", Effect::SubAssign},
    {"up(%s)", Effect::Call},  {"-%s", Effect::Negate},       {"(%t)%c", Effect::Cast},
    {"%k", Effect::Constant},
};

// The row of the type an operand of row `type` works in.
int operationRow(int type) { return type == 0 ? 1 : type; }

// The value v converted to row `to`'s type; false when C leaves the
// conversion undefined (a float whose whole part is out of the integer
// type's range). An integer value wraps to the type's width.
bool convertTo(const TypeRow& to, double v, double& out, bool fromFloat = false)
{
    if (to.isFloat) {
        out = static_cast<float>(v);
        return true;
    }
    const double whole = std::trunc(v);
    if (fromFloat) {
        const double high = to.size == 1 ? 256.0 : to.size == 2 ? 32768.0 : 2147483648.0;
        const double low = to.size == 1 ? 0.0 : -high;
        if (whole < low || whole >= high)
            return false;
    }
    out = toObject(to, whole);
    return true;
}

class MixedProgramBuilder {
public:
    explicit MixedProgramBuilder(int leftType) : leftType_(leftType), lt_(kTypes[leftType]) {}

    // Every case of one left form beside the right forms of one other type.
    void addPair(int leftIndex, int rightType)
    {
        const TypeRow& rt = kTypes[rightType];
        const TypeRow& ot = kTypes[std::max(operationRow(leftType_), operationRow(rightType))];
        const std::string r = std::to_string(rightType);
        body_ += "void mix" + std::to_string(leftIndex) + "_" + r + "()\n{\n    " + lt_.name + " a, *p;\n    " +
                 rt.name + " b, *q;\n    int ri;\n    " + ot.operation + " ro;\n\n    p = &pa;\n    q = &pb" + r +
                 ";\n    " + rt.castSource + " = " + rt.castText + ";\n";
        const Form& left = kLeftForms[leftIndex];
        const int rightCount = static_cast<int>(std::size(kMixedRightForms));
        for (int rightIndex = 0; rightIndex < rightCount; ++rightIndex) {
            const Form& right = kMixedRightForms[rightIndex];
            const int operatorCount = ot.isFloat ? static_cast<int>(std::size(kFloatOperators))
                                                 : static_cast<int>(std::size(kIntegerOperators));
            const int turn = leftIndex + rightIndex + rightType;
            const char* op = ot.isFloat ? kFloatOperators[turn % operatorCount] : kIntegerOperators[turn % operatorCount];
            addOperatorCase(left, right, rt, ot, op, rightType, false);
            addOperatorCase(left, right, rt, ot, ot.isFloat ? "-" : turn % 2 ? "|" : "-", rightType, true);
            if (turn % 2 == 0)
                addIfCase(left, right, rt, ot, kConditionOperators[turn / 2 % 4], rightType);
        }
        body_ += "}\n\n";
        calls_ += "    mix" + std::to_string(leftIndex) + "_" + r + "();\n";
    }

    std::string program() const
    {
        std::string head;
        for (int i = 0; i < static_cast<int>(std::size(kTypes)); ++i) {
            const TypeRow& t = kTypes[i];
            const std::string n = std::to_string(i);
            head += std::string(t.name) + " gb" + n + ", pb" + n + ";\nstruct Holder" + n + " {\n    char before;\n    " +
                    t.name + " x;\n} t" + n + ";\n" + t.name + " gd" + n + ", *pd" + n + ";\n" + t.name + " up" + n + "(" + t.name + " v)\n{\n    return v + 1;\n}\n\n";
        }
        head += std::string(lt_.name) + " ga, pa;\nstruct Holder {\n    char before;\n    " + lt_.name +
                " x;\n} s;\nint ci;\nlong cl;\n\n";
        std::string main = "int main()\n{\n";
        for (int i = 0; i < static_cast<int>(std::size(kTypes)); ++i)
            main += "    pd" + std::to_string(i) + " = &gd" + std::to_string(i) + ";\n";
        return head + body_ + main + calls_ + "    return 0;\n}\n";
    }

    const std::vector<ExpectedBytes>& expected() const { return expected_; }
    bool fitsResultArea() const { return offset_ <= kResultAreaEnd - kResultArea; }

private:
    struct Names {
        std::string left, right;
    };

    Names nextNames(int rightType)
    {
        const std::string r = std::to_string(rightType);
        switch (caseCount_++ % 4) {
        case 0: return {"ga", "gb" + r};
        case 1: return {"a", "b"};
        case 2: return {"s.x", "t" + r + ".x"};
        default: return {"(*p)", "(*q)"};
        }
    }

    static std::string withCall(std::string text, int type)
    {
        const size_t at = text.find("up(");
        if (at != std::string::npos)
            text.insert(at + 2, std::to_string(type));
        return text;
    }

    static double leftConstant(const TypeRow& t, const Form& f) { return f.effect == Effect::Assign ? t.leftSet : t.leftAdd; }
    static double rightConstant(const TypeRow& t, const Form& f)
    {
        return f.effect == Effect::SubAssign ? t.rightSub : t.rightSet;
    }

    // Applies both forms and the operator on the host, in the operation's
    // type (a shift works in its left operand's promoted type and takes its
    // count as it is); false when C leaves something undefined.
    bool model(const Form& left, const Form& right, const TypeRow& rt, const TypeRow& ot, const std::string& op,
               double& l, double& r, double& result) const
    {
        const bool shift = op == "<<" || op == ">>";
        const TypeRow& working = shift ? kTypes[operationRow(leftType_)] : ot;
        double lv;
        if (!convertTo(working, applyForm(lt_, left.effect, l, leftConstant(lt_, left)), lv))
            return false;
        if (op == "&&" && lv == 0) {
            result = 0;
            return true;
        }
        double rv;
        const TypeRow& rightWorking = shift ? kTypes[operationRow(static_cast<int>(&rt - kTypes))] : ot;
        if (!convertTo(rightWorking, applyForm(rt, right.effect, r, rightConstant(rt, right)), rv))
            return false;
        return operate(working, op, lv, rv, result);
    }

    std::string caseText(const Form& left, const Form& right, const TypeRow& rt, const Names& n, const std::string& op,
                         int rightType) const
    {
        return withCall(formText(lt_, left, n.left, leftConstant(lt_, left)), leftType_) + " " + op + " " +
               withCall(formText(rt, right, n.right, rightConstant(rt, right)), rightType);
    }

    void storeCase(const Names& n, const TypeRow& rt, const std::string& value, int valueSize, bool valueIsFloat,
                   const char* valueType, double result, double l, double r, const std::string& text)
    {
        char line[240];
        const uint16_t at = static_cast<uint16_t>(kResultArea + offset_);
        std::snprintf(line, sizeof line, "    *(%s *)0x%04X = %s;\n    *(%s *)0x%04X = %s;\n    *(%s *)0x%04X = %s;\n",
                      valueType, at, value.c_str(), lt_.name, at + valueSize, n.left.c_str(), rt.name,
                      at + valueSize + lt_.size, n.right.c_str());
        body_ += line;
        ExpectedBytes e{text, offset_, {}};
        appendValue(e.bytes, valueSize, valueIsFloat, result);
        appendValue(e.bytes, lt_.size, lt_.isFloat, l);
        appendValue(e.bytes, rt.size, rt.isFloat, r);
        offset_ = static_cast<uint16_t>(offset_ + e.bytes.size());
        expected_.push_back(e);
    }

    std::string reset(const Names& n, const TypeRow& rt) const
    {
        return "    " + n.left + " = " + number(lt_, lt_.left) + ";\n    " + n.right + " = " + number(rt, rt.right) + ";\n";
    }

    // "ro = L op R", or with `compound` "(*pd) += L op R" (|= beside "|"),
    // the target starting as its type's left value.
    void addOperatorCase(const Form& left, const Form& right, const TypeRow& rt, const TypeRow& ot, const std::string& op,
                         int rightType, bool compound)
    {
        double l = lt_.left, r = rt.right, result;
        if (!model(left, right, rt, ot, op, l, r, result))
            return;
        const Names n = nextNames(rightType);
        const std::string expression = caseText(left, right, rt, n, op, rightType);
        if (!compound) {
            const bool truth = isTruthOperator(op);
            body_ += reset(n, rt) + "    " + (truth ? "ri" : "ro") + " = " + expression + ";\n";
            storeCase(n, rt, truth ? "ri" : "ro", truth ? 2 : ot.operationSize, !truth && ot.isFloat,
                      truth ? "int" : ot.operation, result, l, r, expression);
            return;
        }
        // The target meets the value in their common type, the operation's.
        // It is reached through a pointer, so that its address waits in HL
        // while the value is worked out; it has the right's type and the
        // left's in turn.
        const bool rightsType = caseCount_ % 2 == 0;
        const TypeRow& tt = rightsType ? rt : lt_;
        const std::string target = "(*pd" + std::to_string(rightsType ? rightType : leftType_) + ")";
        const std::string assign = op == "|" ? "|" : "+";
        double d, v, combined, stored;
        if (!convertTo(ot, tt.left, d) || !convertTo(ot, result, v) || !operate(ot, assign, d, v, combined) ||
            !convertTo(tt, combined, stored, ot.isFloat))
            return;
        const std::string text = target + " " + assign + "= " + expression;
        body_ += reset(n, rt) + "    " + target + " = " + number(tt, tt.left) + ";\n    " + text + ";\n";
        storeCase(n, rt, target, tt.size, tt.isFloat, tt.name, stored, l, r, text);
    }

    void addIfCase(const Form& left, const Form& right, const TypeRow& rt, const TypeRow& ot, const std::string& op,
                   int rightType)
    {
        double l = lt_.left, r = rt.right, result;
        if (!model(left, right, rt, ot, op, l, r, result))
            return;
        const Names n = nextNames(rightType);
        const std::string condition = caseText(left, right, rt, n, op, rightType);
        body_ += reset(n, rt) + "    if (" + condition + ")\n        ri = 1;\n    else\n        ri = 0;\n";
        storeCase(n, rt, "ri", 2, false, "int", result != 0, l, r, "if (" + condition + ")");
    }

    int leftType_;
    const TypeRow& lt_;
    std::string body_, calls_;
    std::vector<ExpectedBytes> expected_;
    uint16_t offset_ = 0;
    int caseCount_ = 0;
};

struct MixedCase {
    int leftType, rightType;
    int cpu;
    bool ideSettings;
};

void PrintTo(const MixedCase& c, std::ostream* out)
{
    *out << kTypes[c.leftType].name << " beside " << kTypes[c.rightType].name
         << buildDescription(c.cpu, c.ideSettings);
}

std::string mixedCaseName(const testing::TestParamInfo<MixedCase>& info)
{
    return typeNamePart(kTypes[info.param.leftType].name) + "_" + typeNamePart(kTypes[info.param.rightType].name) +
           buildNameSuffix(info.param.cpu, info.param.ideSettings);
}

std::vector<MixedCase> allMixedCases()
{
    std::vector<MixedCase> cases;
    const int typeCount = static_cast<int>(std::size(kTypes));
    for (int left = 0; left < typeCount; ++left)
        for (int right = 0; right < typeCount; ++right)
            if (right != left)
                for (int cpu : {kMakerCpu, kZ180Cpu})
                    for (bool ideSettings : {true, false})
                        cases.push_back({left, right, cpu, ideSettings});
    return cases;
}

class MixedOperandTest : public OperandProgramTest, public testing::WithParamInterface<MixedCase> {};

TEST_P(MixedOperandTest, EveryCaseGivesWhatCGives)
{
    MixedProgramBuilder builder(GetParam().leftType);
    const int leftCount = static_cast<int>(std::size(kLeftForms));
    for (int i = 0; i < leftCount; ++i)
        builder.addPair(i, GetParam().rightType);
    ASSERT_TRUE(builder.fitsResultArea()) << "the results outgrow the result area";
    runAndCompare(builder.program(), builder.expected(), GetParam().cpu, GetParam().ideSettings);
}

INSTANTIATE_TEST_SUITE_P(SideEffects, MixedOperandTest, testing::ValuesIn(allMixedCases()), mixedCaseName);

}  // namespace
