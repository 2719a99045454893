// The operand matrix (see operand_matrix.h).
#include "tests/difftest/operand_matrix.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>

namespace difftest {

namespace {

constexpr uint16_t kResultArea = 0xB000;

// One operand type: its C name, the model's type, the values of a left,
// a right and a stored-to object, and the type a cast comes from.
struct TypeRow {
    const char* name;
    const char* word;   // for names of cases
    Ty ty;
    double left, right, target;
    Ty castFrom;
};

// Plain char is unsigned on the target. The right operand's value is no
// index of the program (1, 2, 3) nor a value its other elements hold, so
// that an index left in place of the element it selects shows; it is small
// enough for every shift of the left value.
const TypeRow kTypes[] = {
    {"char", "char", Ty::UChar, 200, 6, 77, Ty::Long},
    {"unsigned char", "uchar", Ty::UChar, 200, 6, 77, Ty::Int},
    {"int", "int", Ty::Int, 300, 6, 500, Ty::Long},
    {"unsigned", "unsigned", Ty::UInt, 50000, 6, 700, Ty::Long},
    {"long", "long", Ty::Long, 70000, 6, 100000, Ty::Float},
    {"unsigned long", "ulong", Ty::ULong, 3000000000.0, 6, 4000000, Ty::Float},
    {"float", "float", Ty::Float, 2.5, 1.25, 0.75, Ty::Long},
};
constexpr int kConcreteTypes = static_cast<int>(std::size(kTypes));

// The pairs of the mixed row (left type, right type): a narrow operand
// widened beside a wide one, on either side.
const int kMixedPairs[][2] = {{4, 1}, {1, 4}, {2, 1}, {0, 2}, {5, 1}, {6, 2}, {4, 2}, {3, 4}};

const char* const kFormNames[kMatrixForms] = {
    "constant",     "global",         "local",        "parameter",        "pointer",      "member",
    "int_index",    "unsigned_index", "char_index",   "constant_index",   "two_indexes",  "structure_element",
    "call",         "cast",           "computed",     "side_effect",      "local_array",  "member_array",
    "arrow_member_array", "element_member_array", "parameter_array", "xmem_call", "pointer_call"};

const char* const kOperationNames[kMatrixOperations] = {"add", "sub", "mul", "div", "mod", "and", "or", "xor",
                                                        "shl", "shr", "eq", "lt", "andand", "store", "compound", "if"};
const char* const kBinaryOperators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "==", "<", "&&"};
constexpr int kStoreOperation = 13;
constexpr int kCompoundOperation = 14;
constexpr int kConditionOperation = 15;
// What an undefined operation falls back to, in turn.
const char* const kFallbacks[] = {"+", "-", "^", "=="};
const char* const kCompoundOperators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"};
const char* const kConditionOperators[] = {"<", "==", "&&", "-", "!="};

// The forms that name an object, which a store or a compound assignment
// writes.
const int kLvalueForms[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20};
bool isLvalueForm(int form) { return (form >= 1 && form <= 11) || (form >= 16 && form <= 20); }

Value valueOf(Ty ty, double v)
{
    return ty == Ty::Float ? makeFloat(static_cast<float>(v)) : makeInteger(ty, static_cast<int64_t>(v));
}

std::string constText(const Value& v)
{
    char text[64];
    const long long i = static_cast<long long>(v.integer());
    switch (v.ty) {
    case Ty::UChar:
    case Ty::Int: std::snprintf(text, sizeof text, "%lld", i); break;
    case Ty::UInt: std::snprintf(text, sizeof text, "%lldu", i); break;
    case Ty::Long: std::snprintf(text, sizeof text, "%lldL", i); break;
    case Ty::ULong: std::snprintf(text, sizeof text, "%lluUL", static_cast<unsigned long long>(v.bits)); break;
    case Ty::Float: {
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v.f));
        std::string s = text;
        if (s.find_first_of(".e") == std::string::npos)
            s += ".0";
        return s;
    }
    }
    return text;
}

const char* typeWord(Ty ty)
{
    switch (ty) {
    case Ty::UChar: return "unsigned char";
    case Ty::Int: return "int";
    case Ty::UInt: return "unsigned";
    case Ty::Long: return "long";
    case Ty::ULong: return "unsigned long";
    case Ty::Float: return "float";
    }
    return "int";
}

// The value the cast form's source object holds, so that the cast gives v
// (or, for a float, v's whole part).
Value castSource(const TypeRow& t, const Value& v)
{
    switch (t.ty) {
    case Ty::UChar: return makeInteger(t.castFrom, v.integer() + 256);
    case Ty::Int: return makeInteger(Ty::Long, v.integer() + 65536);
    case Ty::UInt: return makeInteger(Ty::Long, v.integer());
    case Ty::Float: return makeInteger(Ty::Long, static_cast<int64_t>(std::trunc(v.f)));
    default: return makeFloat(static_cast<float>(v.integer()));
    }
}

// One operand of a case: the statements that give its objects their values,
// its C, its value, and the object it changes or names, if any.
struct Operand {
    std::string setup;
    std::string text;
    Value value;
    std::string object;   // the object read back after the case; empty: none
    Value objectValue;    // its value after the case
    bool changes = false; // a side effect
    Ty objectTy = Ty::Int;
};

std::string name(char side, int type, const char* what) { return std::string(1, side) + std::to_string(type) + what; }

// The operand of a form on one side ('l', 'r' or 't' for a stored-to
// object) of concrete type `type` with value v; `turn` picks the object and
// the kind of a side effect.
bool makeOperand(int form, char side, int type, const Value& v, int turn, Operand& out)
{
    const TypeRow& t = kTypes[type];
    const std::string k = constText(v);
    const std::string g = name(side, type, "g");
    out.value = v;
    out.objectTy = t.ty;
    out.objectValue = v;
    auto object = [&](const std::string& setupPlace, const std::string& text, const std::string& readBack) {
        out.setup = "    " + setupPlace + " = " + k + ";\n";
        out.text = text;
        out.object = readBack;
    };
    switch (form) {
    case 0: out.text = k; return true;
    case 1: object(g, g, g); return true;
    case 2: object(std::string(1, side) + "v", std::string(1, side) + "v", std::string(1, side) + "v"); return true;
    case 3: out.text = out.object = std::string("p") + side; return true;
    case 4: {
        const std::string o = name(side, type, "o");
        object(o, "*" + name(side, type, "p"), o);
        out.setup = "    " + name(side, type, "p") + " = &" + o + ";\n" + out.setup;
        return true;
    }
    case 5: {
        const std::string s = name(side, type, "s");
        object(s + ".m", name(side, type, "sp") + "->m", s + ".m");
        out.setup = "    " + name(side, type, "sp") + " = &" + s + ";\n" + out.setup;
        return true;
    }
    case 6: object(name(side, type, "a[1]"), name(side, type, "a[ki]"), name(side, type, "a[1]")); return true;
    case 7: object(name(side, type, "a[2]"), name(side, type, "a[ku]"), name(side, type, "a[2]")); return true;
    case 8: object(name(side, type, "a[3]"), name(side, type, "a[kc]"), name(side, type, "a[3]")); return true;
    case 9: object(name(side, type, "a[2]"), name(side, type, "a[2]"), name(side, type, "a[2]")); return true;
    case 10: object(name(side, type, "m[1][3]"), name(side, type, "m[ki][kc]"), name(side, type, "m[1][3]")); return true;
    case 11: object(name(side, type, "e[3].m"), name(side, type, "e[kc].m"), name(side, type, "e[3].m")); return true;
    case 12:
        out.setup = "    " + g + " = " + k + ";\n";
        out.text = "f" + std::to_string(type) + "(" + g + ")";
        return true;
    case 13: {
        const Value source = castSource(t, v);
        const std::string c = name(side, type, "c");
        out.setup = "    " + c + " = " + constText(source) + ";\n";
        out.text = std::string("(") + t.name + ")" + c;
        return convert(source, t.ty, out.value);
    }
    case 14:
        out.setup = "    " + g + " = " + k + ";\n";
        if (t.ty == Ty::Float) {
            out.text = "(" + g + " * 2)";
            return binaryOp("*", v, makeInteger(Ty::Int, 2), out.value);
        }
        out.text = "(" + g + " >> 1)";
        return binaryOp(">>", v, makeInteger(Ty::Int, 1), out.value);
    case 15: {
        // ++ and -- before and after of a local, a global, a member and an
        // element with a char index, a store and a compound assignment.
        static const char* const places[] = {"v", "v", "g", "s.m", "a[kc]", "g", "v"};
        static const char* const readBacks[] = {"v", "v", "g", "s.m", "a[3]", "g", "v"};
        const int at = turn % 7;
        const bool local = places[at][0] == 'v';
        const std::string place = local ? std::string(1, side) + "v" : name(side, type, places[at]);
        out.object = local ? place : name(side, type, readBacks[at]);
        const std::string setPlace = at == 4 ? out.object : place;
        out.changes = true;
        if (at == 5) {
            // (c = K): the place held something else before.
            out.setup = "    " + setPlace + " = " + constText(valueOf(t.ty, t.target)) + ";\n";
            out.text = "(" + place + " = " + k + ")";
            return true;
        }
        if (at == 6) {
            // (c += d): the place held v - d.
            const Value d = valueOf(t.ty, 2);
            Value before, sum;
            if (!binaryOp("-", v, d, before) || !convert(before, t.ty, before) || !binaryOp("+", before, d, sum) ||
                !convert(sum, t.ty, out.value))
                return false;
            out.objectValue = out.value;
            out.setup = "    " + setPlace + " = " + constText(before) + ";\n    " + name(side, type, "d") + " = " +
                        constText(d) + ";\n";
            out.text = "(" + place + " += " + name(side, type, "d") + ")";
            return true;
        }
        out.setup = "    " + setPlace + " = " + k + ";\n";
        static const bool increments[] = {true, false, true, false, true};
        static const bool afters[] = {false, true, true, false, true};
        const bool increment = increments[at];
        const bool after = afters[at];
        out.text = after ? place + (increment ? "++" : "--") : (increment ? "++" : "--") + place;
        Value stepped;
        if (!binaryOp(increment ? "+" : "-", v, makeInteger(Ty::Int, 1), stepped) ||
            !convert(stepped, t.ty, out.objectValue))
            return false;
        out.value = after ? v : out.objectValue;
        return true;
    }
    case 16: object(std::string(1, side) + "la[3]", std::string(1, side) + "la[kc]", std::string(1, side) + "la[3]");
        return true;
    case 17: object(name(side, type, "h.a[3]"), name(side, type, "h.a[kc]"), name(side, type, "h.a[3]")); return true;
    case 18:
        object(name(side, type, "h.a[3]"), name(side, type, "hp->a[kc]"), name(side, type, "h.a[3]"));
        out.setup = "    " + name(side, type, "hp") + " = &" + name(side, type, "h") + ";\n" + out.setup;
        return true;
    case 19:
        object(name(side, type, "hs[1].a[3]"), name(side, type, "hs[ki].a[kc]"), name(side, type, "hs[1].a[3]"));
        return true;
    case 20: object(name(side, type, "a[3]"), std::string("q") + side + "[kc]", name(side, type, "a[3]")); return true;
    case 21:
    case 22:
        out.setup = "    " + g + " = " + k + ";\n";
        out.text = (form == 21 ? "xf" : "(*fp") + std::to_string(type) + (form == 21 ? "(" : ")(") + g + ")";
        return true;
    default: return false;
    }
}

// l op r by the model, with && as C's; false where C leaves it undefined
// or does not allow it.
bool operate(const std::string& op, const Value& l, const Value& r, Value& out)
{
    if (op == "&&") {
        out = makeInteger(Ty::Int, l.isTrue() && r.isTrue() ? 1 : 0);
        return true;
    }
    return binaryOp(op, l, r, out);
}

// The type the result of l op r has.
Ty resultType(const std::string& op, Ty l, Ty r)
{
    if (op == "==" || op == "<" || op == "&&" || op == "!=")
        return Ty::Int;
    if (op == "<<" || op == ">>")
        return promoted(l);
    return commonType(l, r);
}

class ProgramWriter {
public:
    void add(const MatrixCase& c)
    {
        int leftType = c.type, rightType = c.type;
        if (c.type == kConcreteTypes) {
            const int* pair = kMixedPairs[(c.left + c.right) % std::size(kMixedPairs)];
            leftType = pair[0];
            rightType = pair[1];
        }
        used_.insert({'l', leftType});
        used_.insert({'r', rightType});
        used_.insert({'t', leftType});
        const TypeRow& lt = kTypes[leftType];
        const TypeRow& rt = kTypes[rightType];
        const int turn = c.left * 3 + c.right + c.operation;
        const Value lk = valueOf(lt.ty, lt.left), rk = valueOf(rt.ty, rt.right), tk = valueOf(lt.ty, lt.target);
        Operand l, r;
        if (!makeOperand(c.left, 'l', leftType, lk, turn, l) || !makeOperand(c.right, 'r', rightType, rk, turn + 1, r))
            return;
        std::string declarations = std::string("    ") + lt.name + " lv, tv, lla[4], tla[4];\n    " + rt.name +
                                   " rv, rla[4];\n    int ki, ri;\n    unsigned ku;\n    unsigned char kc;\n";
        std::string statement, setup = l.setup + r.setup, readBack;
        bool rightRuns = true;
        ResultItem result{0, Ty::Int, {}, ""};
        if (c.operation < kStoreOperation) {
            std::string op;
            Value v;
            if (!firstDefined(kBinaryOperators[c.operation], l.value, r.value, op, v))
                return;
            rightRuns = op != "&&" || l.value.isTrue();
            const Ty ty = resultType(op, l.value.ty, r.value.ty);
            declarations += std::string("    ") + typeWord(ty) + " ro;\n";
            statement = "ro = " + l.text + " " + op + " " + r.text;
            result = {0, ty, v, statement};
            statement += ";\n";
            readBack = "ro";
        } else if (c.operation == kConditionOperation) {
            const char* wanted = kConditionOperators[(c.left + c.right) % std::size(kConditionOperators)];
            std::string op;
            Value v;
            if (!firstDefined(wanted, l.value, r.value, op, v))
                return;
            rightRuns = op != "&&" || l.value.isTrue();
            const std::string condition = "if (" + l.text + " " + op + " " + r.text + ")";
            statement = condition + "\n        ri = 1;\n    else\n        ri = 0;\n";
            result = {0, Ty::Int, makeInteger(Ty::Int, v.isTrue() ? 1 : 0), condition};
            readBack = "ri";
        } else {
            // A store, or a compound assignment: to the left operand when it
            // names an object, else to an object of the left's type in one
            // of the forms that name one.
            const bool toLeft = c.operation == kCompoundOperation && isLvalueForm(c.left);
            Operand target;
            const int targetForm = isLvalueForm(c.left) ? c.left
                                                        : kLvalueForms[(c.right + turn) % std::size(kLvalueForms)];
            if (!toLeft) {
                if (!makeOperand(targetForm, 't', leftType, tk, turn, target))
                    return;
                setup += target.setup;
            }
            Value value;
            std::string op, assign, text;
            if (c.operation == kStoreOperation) {
                if (!storeValue(l.value, r.value, lt.ty, op, value))
                    return;
                text = target.text + " = " + l.text + " " + op + " " + r.text;
            } else if (toLeft) {
                if (!compoundValue(c, l.value, r.value, lt.ty, assign, value))
                    return;
                text = l.text + " " + assign + "= " + r.text;
            } else {
                Value sum;
                if (!firstDefined("+", l.value, r.value, op, sum) || !compoundValue(c, tk, sum, lt.ty, assign, value))
                    return;
                text = target.text + " " + assign + "= " + l.text + " " + op + " " + r.text;
            }
            statement = text + ";\n";
            readBack = toLeft ? l.object : target.object;
            result = {0, lt.ty, value, text};
        }
        const std::string function = "c" + std::to_string(count_++);
        body_ += "void " + function + "(" + lt.name + " pl, " + rt.name + " pr, " + lt.name + " pt, " + lt.name +
                 " *ql, " + rt.name + " *qr, " + lt.name + " *qt)\n{\n" +
                 declarations + "\n    ki = 1;\n    ku = 2;\n    kc = 3;\n" + setup + "    " + statement;
        calls_ += "    " + function + "(" + constText(lk) + ", " + constText(rk) + ", " + constText(tk) + ", " +
                  name('l', leftType, "a") + ", " + name('r', rightType, "a") + ", " + name('t', leftType, "a") +
                  ");\n";
        std::vector<std::pair<ResultItem, std::string>> results{{result, readBack}};
        if (l.changes)
            results.push_back({{0, l.objectTy, l.objectValue, "the left object after " + result.label}, l.object});
        if (r.changes)
            results.push_back({{0, r.objectTy, rightRuns ? r.objectValue : rk, "the right object after " + result.label},
                               r.object});
        for (auto& entry : results) {
            ResultItem item = entry.first;
            item.offset = offset_;
            char line[160];
            std::snprintf(line, sizeof line, "    *(%s *)0x%04X = %s;\n", typeWord(item.ty), kResultArea + offset_,
                          entry.second.c_str());
            body_ += line;
            offset_ += sizeOf(item.ty);
            expectation_.items.push_back(item);
        }
        body_ += "}\n\n";
    }

    MatrixProgram program() const
    {
        std::string head;
        for (int type = 0; type < kConcreteTypes; ++type) {
            const char* t = kTypes[type].name;
            const std::string n = std::to_string(type);
            head += "struct S" + n + " {\n    char c;\n    " + t + " m;\n};\nstruct H" + n + " {\n    char c;\n    " +
                    t + " a[4];\n};\n" + t + " f" + n + "(" + t + " v)\n{\n    return v;\n}\nxmem " + t + " xf" + n +
                    "(" + t + " v)\n{\n    return v;\n}\n" + t + " (*fp" + n + ")();\n";
        }
        std::string init = "void init()\n{\n    int i, j;\n\n";
        for (int type = 0; type < kConcreteTypes; ++type)
            init += "    fp" + std::to_string(type) + " = f" + std::to_string(type) + ";\n";
        init += "    for (i = 0; i < 4; ++i) {\n";
        for (const auto& use : used_) {
            const char side = use.first;
            const int type = use.second;
            const TypeRow& t = kTypes[type];
            const std::string s = "struct S" + std::to_string(type);
            const std::string h = "struct H" + std::to_string(type);
            head += std::string(t.name) + " " + name(side, type, "g") + ", " + name(side, type, "o") + ", *" +
                    name(side, type, "p") + ", " + name(side, type, "a[4]") + ", " + name(side, type, "m[3][4]") +
                    ", " + name(side, type, "d") + ";\n" + s + " " + name(side, type, "s") + ", *" +
                    name(side, type, "sp") + ", " + name(side, type, "e[4]") + ";\n" + h + " " +
                    name(side, type, "h") + ", *" + name(side, type, "hp") + ", " + name(side, type, "hs[3]") +
                    ";\n" + typeWord(t.castFrom) + " " + name(side, type, "c") + ";\n";
            // The elements no case names hold values of their own, which
            // no index, no operand and no other element has, so that a
            // wrong index reads something else.
            init += "        " + name(side, type, "a[i]") + " = i + 40;\n        " + name(side, type, "e[i].m") +
                    " = i + 50;\n        " + name(side, type, "h.a[i]") +
                    " = i + 60;\n        for (j = 0; j < 3; ++j) {\n            " +
                    name(side, type, "m[j][i]") + " = i * 3 + j + 20;\n            " + name(side, type, "hs[j].a[i]") +
                    " = i * 3 + j + 70;\n        }\n";
        }
        init += "    }\n}\n\n";
        MatrixProgram out;
        out.text = head + "\n" + init + body_ + "int main()\n{\n    init();\n" + calls_ + "    return 0;\n}\n";
        out.expectation = expectation_;
        out.cases = count_;
        return out;
    }

private:
    // The first of the wanted operator and the fallbacks that C defines.
    static bool firstDefined(const std::string& wanted, const Value& l, const Value& r, std::string& op, Value& v)
    {
        if (operate(wanted, l, r, v)) {
            op = wanted;
            return true;
        }
        for (const char* fallback : kFallbacks)
            if (operate(fallback, l, r, v)) {
                op = fallback;
                return true;
            }
        return false;
    }

    // The stored value of "L op R" in the target's type.
    static bool storeValue(const Value& l, const Value& r, Ty to, std::string& op, Value& value)
    {
        Value v;
        for (const char* candidate : kFallbacks)
            if (operate(candidate, l, r, v) && convert(v, to, value)) {
                op = candidate;
                return true;
            }
        return false;
    }

    // "x op= v" with x of type `to` holding `start`: the first defined of
    // the compound operators from the case's turn on.
    static bool compoundValue(const MatrixCase& c, const Value& start, const Value& v, Ty to, std::string& op,
                              Value& value)
    {
        const int count = static_cast<int>(std::size(kCompoundOperators));
        for (int i = 0; i < count; ++i) {
            const char* candidate = kCompoundOperators[(c.left + c.right + i) % count];
            Value combined;
            if (operate(candidate, start, v, combined) && convert(combined, to, value)) {
                op = candidate;
                return true;
            }
        }
        return false;
    }

    std::set<std::pair<char, int>> used_;
    std::string body_, calls_;
    Expectation expectation_;
    int offset_ = 0;
    int count_ = 0;
};

}  // namespace

std::vector<MatrixCase> fullMatrix()
{
    std::vector<MatrixCase> cases;
    for (int type = 0; type < kMatrixTypes; ++type)
        for (int operation = 0; operation < kMatrixOperations; ++operation)
            for (int left = 0; left < kMatrixForms; ++left)
                for (int right = 0; right < kMatrixForms; ++right)
                    cases.push_back({left, right, type, operation});
    return cases;
}

std::vector<MatrixCase> spreadMatrix()
{
    // operation = left + right + 2 type (modulo 16) gives each left form,
    // each right form and each type every operation.
    std::vector<MatrixCase> cases;
    for (int type = 0; type < kMatrixTypes; ++type)
        for (int left = 0; left < kMatrixForms; ++left)
            for (int right = 0; right < kMatrixForms; ++right)
                cases.push_back({left, right, type, (left + right + 2 * type) % kMatrixOperations});
    return cases;
}

MatrixProgram matrixProgram(const std::vector<MatrixCase>& cases)
{
    ProgramWriter writer;
    for (const MatrixCase& c : cases)
        writer.add(c);
    return writer.program();
}

const char* matrixFormName(int form) { return kFormNames[form]; }
const char* matrixTypeName(int type) { return type < kConcreteTypes ? kTypes[type].word : "mixed"; }
const char* matrixOperationName(int operation) { return kOperationNames[operation]; }

}  // namespace difftest
