// The frame-reach matrix (see frame_reach.h).
#include "tests/difftest/frame_reach.h"

#include <cstdio>
#include <iterator>

namespace difftest {

namespace {

// Base address of the results on the target. The generated C stores each result at this address
// plus the writer's running offset, and the matching expectation item carries the same offset
// without the base.
constexpr uint16_t kResultArea = 0xB000;
// This and the next constant are positions in kTypes, so a row inserted before either of them
// means changing them too. The member's number also appears as a literal in the helper names e8,
// wb8 and id8 that program() writes.
constexpr int kPointerType = 7;
constexpr int kMemberType = 8;
// The pointer's array: element i holds 100 + 7 i; the pointer starts at
// element 4, a store makes it point at element 9, a compound assignment
// moves it by 3.
constexpr int kPointerElements = 12;
// Start, store and step must keep the pointer inside the array, with one element to spare for the
// use that reads [1]. From 4 the step leads to 7 or 1 and a store to 9, so the highest element
// read is 10, below 12.
constexpr int kPointerStart = 4;
constexpr int kPointerStored = 9;
constexpr int kPointerStep = 3;

// One row per type under test. Doubles hold both kinds of start value exactly, the fraction 2.5 as
// well as 3000000000, which a 32-bit signed integer could not take.
struct TypeRow {
    const char* name;   // the C type of the variable (of the member for the member row)
    const char* word;
    Ty ty;
    double start, operand;
};

// Plain char is unsigned on the target; the pointer row's values are
// element numbers of its array.
const TypeRow kTypes[kReachTypes] = {
    {"char", "char", Ty::UChar, 200, 3},
    {"unsigned char", "uchar", Ty::UChar, 200, 3},
    {"int", "int", Ty::Int, 1234, 3},
    {"unsigned", "unsigned", Ty::UInt, 50000, 3},
    {"long", "long", Ty::Long, 70000, 3},
    {"unsigned long", "ulong", Ty::ULong, 3000000000.0, 3},
    {"float", "float", Ty::Float, 2.5, 1.25},
    {"int *", "pointer", Ty::Int, kPointerStart, kPointerStep},
    {"int", "member", Ty::Int, 1234, 3},
};

// Runs parallel to kPlaces: an index must mean the same place in both, as c.place selects the row
// there and reachPlaceName reads the name here.
const char* const kPlaceNames[kReachPlaces] = {
    "local",       "local_beyond_ix", "local_below_buffer", "parameter", "parameter_beyond_ix", "no_frame",
    "useix_local", "static",          "global",             "local_at_ix_edge", "parameter_at_ix_edge",
    "local_above_buffer"};
// Selects the branch in ProgramWriter::add that declares the variable and decides whether it gets
// its start value by assignment or as an argument.
enum class PlaceKind { FirstLocal, LocalBelowBuffer, LocalAboveBuffer, Parameter, Static, Global };

// Where the variable lies: its function's qualifier, what lies before it (a
// buffer's size, the parameter before it and that parameter's argument).
// A function without a frame keeps its helpers static as well.
struct PlaceRow {
    PlaceKind kind;
    // Makes the helper variables r, y and wp static, so that they do not bring back the frame the
    // place is meant to do without.
    bool withoutFrame;
    // Pasted directly before root or xmem, so a qualifier that is not empty needs its trailing
    // space.
    const char* qualifier;
    // Read for the two buffer kinds; the other rows leave it 0.
    int buffer;
    // Null when the variable is the first parameter. The comma after it is added when the
    // parameter list is built.
    const char* parameterBefore;
    // Goes straight in front of the variable's own argument and so brings its own comma. It is
    // turned into a std::string, so a row without one needs "" and not null.
    const char* argumentBefore;
};
const PlaceRow kPlaces[kReachPlaces] = {
    {PlaceKind::FirstLocal, false, "", 0, nullptr, ""},
    {PlaceKind::LocalBelowBuffer, false, "", 130, nullptr, ""},
    {PlaceKind::LocalBelowBuffer, false, "", 300, nullptr, ""},
    {PlaceKind::Parameter, false, "", 0, nullptr, ""},
    {PlaceKind::Parameter, false, "", 0, "struct Big big", "gbig, "},
    {PlaceKind::Static, true, "nouseix ", 0, nullptr, ""},
    {PlaceKind::LocalBelowBuffer, false, "useix ", 130, nullptr, ""},
    {PlaceKind::Static, false, "", 0, nullptr, ""},
    {PlaceKind::Global, false, "", 0, nullptr, ""},
    // The helpers' sizes differ by type and use: the variable lands on
    // either side of the last offset (ix+d) reaches.
    {PlaceKind::LocalBelowBuffer, false, "", 116, nullptr, ""},
    {PlaceKind::Parameter, false, "", 0, "struct Edge edge", "gedge, "},
    // Declared before the buffer: further from SP than (sp+n) reaches.
    {PlaceKind::LocalAboveBuffer, false, "", 300, nullptr, ""},
};

// What waits to the left of the variable's value: its C and its value (the
// globals are set by main: gl 70001, gf 1.5, gc 7, gi 11).
struct LeftRow {
    // The text is C pasted in front of " + "; the value is what that C must yield on the target.
    // The two are kept in step by hand with the globals and lcall() that program() writes: 70001 *
    // 3 is 210003, 1.5 * 2 is 3 and 11 * 5 is 55.
    const char* name;
    const char* text;
    Ty ty;
    double value;
};
// Row 0 stands for no left operand. Cases with left 0 never read its text or value, and the
// matrices count left values from 1.
const LeftRow kLefts[kReachLefts] = {
    {"none", "", Ty::Int, 0},
    {"computed_long", "gl * 3", Ty::Long, 210003},
    {"long_call", "lcall()", Ty::Long, 100003},
    {"float", "gf * 2", Ty::Float, 3.0},
    {"char", "gc", Ty::UChar, 7},
    {"int", "gi * 5", Ty::Int, 55},
};
const char* const kLeftUseNames[kReachLeftUses] = {"arithmetic", "comparison", "condition", "return"};
// Position of "return" in kLeftUseNames. It must agree with the branch of leftUseOf that writes a
// return statement, because add gives the function a return type on the strength of it.
constexpr int kLeftReturnUse = 3;

// The order carries meaning: 0 to 3 are the increments and decrements, with the postfix forms
// first, 4 is the plain store, and from 5 on the index minus 5 selects the entry in kCompound.
const char* const kOperatorNames[kReachOperators] = {
    "post_increment", "post_decrement", "pre_increment", "pre_decrement", "store", "add", "sub", "mul",
    "div",            "mod",            "and",           "or",            "xor",   "shl", "shr"};
// The operator of each compound assignment (from kOperatorNames[5] on).
const char* const kCompound[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"};
constexpr int kStoreOperator = 4;
// The position is the case number in the switches of useOf. Cases with a left operand take their
// use from kLeftUseNames instead.
const char* const kUseNames[kReachUses] = {"arithmetic", "index", "argument", "condition", "chain", "through_pointer"};

// Goes through a 64-bit integer, so that 3000000000 reaches makeInteger whole.
Value valueOf(Ty ty, double v)
{
    return ty == Ty::Float ? makeFloat(static_cast<float>(v)) : makeInteger(ty, static_cast<int64_t>(v));
}

// Writes a value as a C constant that has the value's own type on the target, because a constant
// of another type would change the arithmetic under test. Negative numbers get parentheses, which
// keep their sign apart from the operator they are pasted after.
std::string constText(const Value& v)
{
    char text[64];
    const long long i = static_cast<long long>(v.integer());
    switch (v.ty) {
    case Ty::UChar:
    case Ty::Int:
        // With a 16-bit int, 32768 is already a long constant, and negating it would leave a long.
        // The sum of two int constants stays an int.
        if (i == -32768)
            return "(-32767 - 1)";
        std::snprintf(text, sizeof text, i < 0 ? "(%lld)" : "%lld", i);
        break;
    case Ty::UInt: std::snprintf(text, sizeof text, "%lldu", i); break;
    case Ty::Long: std::snprintf(text, sizeof text, i < 0 ? "(%lldL)" : "%lldL", i); break;
    case Ty::ULong: std::snprintf(text, sizeof text, "%lluUL", static_cast<unsigned long long>(v.bits)); break;
    case Ty::Float: {
        // Nine significant digits are enough to read back the very same float, which the generated
        // equality tests depend on.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v.f));
        std::string s = text;
        // A whole number prints without a point: 3 would be an int constant in C, so it becomes
        // 3.0. With an exponent it is a floating constant already.
        if (s.find_first_of(".e") == std::string::npos)
            s += ".0";
        return v.f < 0 ? "(" + s + ")" : s;
    }
    }
    return text;
}

// Names the type of r, of the result casts and of returned values. It differs from TypeRow::name,
// which spells the variable's own declaration and can be plain char or a pointer.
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

bool isIncrement(int op) { return op < kStoreOperator; }

// The operator applied to the variable's value x with the right operand e:
// the expression's value and what the variable holds after it. Pointers
// are element numbers.
bool apply(int type, int op, const Value& x, const Value& e, Value& value, Value& after)
{
    // A false return means the type does not take the operator or the operation has no usable
    // result; value and after are then not to be read. For pointers the increments, the store, add
    // and sub are accepted: from element 4, adding 3 gives 7 for both outputs, while a
    // post-increment gives value 4 and after 5.
    const Ty ty = kTypes[type].ty;
    if (type == kPointerType) {
        const int64_t at = x.integer();
        int64_t next = at;
        if (isIncrement(op))
            next = at + (op == 0 || op == 2 ? 1 : -1);
        else if (op == kStoreOperator)
            next = kPointerStored;
        else if (op == 5 || op == 6)
            next = op == 5 ? at + kPointerStep : at - kPointerStep;
        else
            return false;
        after = makeInteger(Ty::Int, next);
        value = op == 0 || op == 1 ? x : after;
        return true;
    }
    // The operation is done first in the type C computes it in and then converted back to the
    // variable's type. For unsigned char, 200 * 3 is 600, of which the variable keeps 88, and 88
    // is also the value of the assignment expression.
    Value combined;
    if (isIncrement(op)) {
        if (!binaryOp(op == 0 || op == 2 ? "+" : "-", x, makeInteger(Ty::Int, 1), combined))
            return false;
    } else if (op == kStoreOperator) {
        combined = e;
    } else if (!binaryOp(kCompound[op - 5], x, e, combined)) {
        return false;
    }
    if (!convert(combined, ty, after))
        return false;
    // The postfix forms yield the old value; the other operators yield what was stored, after the
    // conversion.
    value = op == 0 || op == 1 ? x : after;
    return true;
}

// The C of the operator on the place with the right operand's text.
std::string operatorText(int op, const std::string& place, const std::string& operand)
{
    switch (op) {
    case 0: return place + "++";
    case 1: return place + "--";
    case 2: return "++" + place;
    case 3: return "--" + place;
    case kStoreOperator: return place + " = " + operand;
    default: return place + " " + kCompound[op - 5] + "= " + operand;
    }
}

// Builds one C function per case together with the results it must leave behind. add appends to
// the text, the calls and the expectation in step, and program() puts them together once the cases
// are in. A result's address is fixed when its line is written, so each resultLine must come
// before its expectation item, and offset_ may advance only after both.
class ProgramWriter {
public:
    void add(const ReachCase& c)
    {
        const TypeRow& t = kTypes[c.type];
        const bool pointer = c.type == kPointerType;
        const bool member = c.type == kMemberType;
        const Value start = valueOf(t.ty, t.start);
        const Value operand = valueOf(t.ty, t.operand);
        Value value, after;
        // This and the useOf check below drop a case before any member has changed, so a dropped
        // case leaves no gap in the function numbers or the result area.
        if (!apply(c.type, c.op, start, operand, value, after))
            return;
        const int n = count_;
        const std::string fn = "c" + std::to_string(n);

        // The right operand: a constant, or a global holding it, in turn.
        std::string right;
        // Odd cases read the operand from a global and even ones use a constant. With the root and
        // xmem choice, which changes every two cases, four successive functions go through all
        // four combinations.
        const bool variable = n % 2 == 1;
        if (pointer) {
            if (c.op == kStoreOperator)
                right = variable ? "ep" : "&pa[" + std::to_string(kPointerStored) + "]";
            else
                right = variable ? "ei" : std::to_string(kPointerStep);
        } else {
            right = variable ? std::string("e") + std::to_string(c.type) : constText(operand);
        }

        // Where the variable lies.
        const std::string object = kPlaces[c.place].kind == PlaceKind::Global ? "gv" + std::to_string(n) : "v";
        const std::string place = member ? object + ".m" : object;
        const std::string declarator = member ? "struct M " + object
                                              : pointer ? "int *" + object : std::string(t.name) + " " + object;
        const std::string startText = pointer ? "&pa[" + std::to_string(kPointerStart) + "]" : constText(start);
        // The parentheses let the uses add an operator or an index behind the expression, and let
        // them put a function name in front of it: deref followed by (v++) is a complete call.
        const std::string expr = "(" + operatorText(c.op, place, right) + ")";

        // Where its value goes; r's type and value.
        std::string use;
        Ty resultTy = t.ty;
        Value result;
        if (!useOf(c, expr, value, use, resultTy, result))
            return;

        const PlaceRow& at = kPlaces[c.place];
        // Use 3 means return only with a left operand; without one the same number is the
        // condition.
        const bool returns = c.left > 0 && c.use % kReachLeftUses == kLeftReturnUse;
        const std::string local = at.withoutFrame ? "    static " : "    ";
        // y takes the type of the variable for the chained assignment. wp serves the store through
        // a pointer, which the pointer type replaces by a plain dereference, so it gets no wp.
        std::string helpers = local + typeWord(resultTy) + " r;\n" + local +
                              (pointer ? std::string("int *y;\n") : std::string(t.name) + " y, *wp;\n");
        // head collects the declarations and body the statements, so that the declarations come
        // first in the function whatever the place adds to either.
        std::string head, body;
        std::string args;
        // Root and xmem functions in turn: an xmem function's parameters lie
        // further from its frame, and its code runs across xmem pages.
        const std::string placement = (n / 2) % 2 ? "xmem " : "root ";
        std::string parameters = "void";
        if (at.kind == PlaceKind::Parameter)
            parameters = at.parameterBefore ? std::string(at.parameterBefore) + ", " + declarator : declarator;
        head = at.qualifier + placement + (returns ? typeWord(resultTy) : "void") + std::string(" ") + fn + "(" +
               parameters + ")\n{\n";
        // The order in which the declarations are written is what makes the place: the variable
        // goes before the helpers, after the buffer, or between helpers and buffer.
        switch (at.kind) {
        case PlaceKind::FirstLocal: head += "    " + declarator + ";\n" + helpers; break;
        case PlaceKind::LocalBelowBuffer:
            head += helpers + "    char buf[" + std::to_string(at.buffer) + "];\n    " + declarator + ";\n";
            body += "    buf[0] = 1;\n";
            break;
        case PlaceKind::LocalAboveBuffer:
            head += helpers + "    " + declarator + ";\n    char buf[" + std::to_string(at.buffer) + "];\n";
            body += "    buf[0] = 1;\n";
            break;
        case PlaceKind::Parameter:
            head += helpers;
            // A member travels inside the whole struct gm, passed by value; main has set gm.m to
            // the start value. Other types pass the start value itself.
            args = std::string(at.argumentBefore) + (member ? "gm" : startText);
            break;
        case PlaceKind::Static: head += helpers + "    static " + declarator + ";\n"; break;
        case PlaceKind::Global:
            globals_ += declarator + ";\n";
            head += helpers;
            break;
        }
        body = "\n" + body;
        // A parameter arrives with its start value. The other places, statics and globals
        // included, are assigned at run time.
        if (at.kind != PlaceKind::Parameter)
            body += "    " + place + " = " + startText + ";\n";
        // Where a buffer puts the variable out of reach, its address says so.
        if (at.kind == PlaceKind::LocalBelowBuffer || at.kind == PlaceKind::LocalAboveBuffer) {
            // The comparison yields 1 when the compiler laid out buffer and variable as the place
            // expects. It takes a result slot of its own ahead of the case's other results, so a
            // changed layout shows up as a failed item.
            const std::string lies = at.kind == PlaceKind::LocalBelowBuffer
                                         ? "buf - (char *)&" + object + " > 0"
                                         : "(char *)&" + object + " - buf >= " + std::to_string(at.buffer);
            body += resultLine(Ty::Int, lies);
            expectation_.items.push_back({offset_, Ty::Int, makeInteger(Ty::Int, 1), lies + " in " + fn});
            offset_ += sizeOf(Ty::Int);
        }
        body += use;

        const std::string useName =
            c.left > 0 ? std::string(kLefts[c.left].name) + " " + kLeftUseNames[c.use % kReachLeftUses]
                       : kUseNames[c.use];
        // Nothing can run after the return statement, so the store moves to main and what the
        // variable holds afterwards is not recorded for these cases.
        if (returns) {
            // The caller stores what the function returns.
            char line[160];
            std::snprintf(line, sizeof line, "    *(%s *)0x%04X = %s(%s);\n", typeWord(resultTy),
                          kResultArea + offset_, fn.c_str(), args.c_str());
            calls_ += line;
            expectation_.items.push_back({offset_, resultTy, result, expr + " " + useName + " in " + fn});
            offset_ += sizeOf(resultTy);
            body_ += head + body + "}\n\n";
            ++count_;
            return;
        }

        // The results: r, then what the variable holds.
        body += resultLine(resultTy, "r");
        expectation_.items.push_back({offset_, resultTy, result, expr + " " + useName + " in " + fn});
        offset_ += sizeOf(resultTy);
        // A pointer is recorded as its element number, v - pa, and not as an address, so the
        // expectation does not depend on where pa lies.
        const Ty afterTy = pointer ? Ty::Int : t.ty;
        body += resultLine(afterTy, pointer ? place + " - pa" : place);
        expectation_.items.push_back({offset_, afterTy, after, "the variable after " + expr + " in " + fn});
        offset_ += sizeOf(afterTy);

        body_ += head + body + "}\n\n";
        calls_ += "    " + fn + "(" + args + ");\n";
        ++count_;
    }

    // Puts the text in an order where everything is defined before its use: shared types, globals
    // and helpers, the globals of the cases, their functions, and then main, which sets the
    // globals up before the first call. It changes nothing in the writer.
    ReachProgram program() const
    {
        std::string head =
            "struct Big {\n    char b[132];\n};\nstruct Edge {\n    char b[120];\n};\n"
            "struct M {\n    char c;\n    int m;\n};\n"
            "struct Big gbig;\nstruct Edge gedge;\nstruct M gm;\nint pa[" + std::to_string(kPointerElements) +
            "], *ep, ei, tbl[8];\nlong gl;\nfloat gf;\nunsigned char gc;\nint gi;\n\n"
            "int deref(int *p)\n{\n    return *p;\n}\n\nlong lcall(void)\n{\n    return 100003L;\n}\n\n";
        // These values are repeated in the expectations: the elements of pa in useOf, tbl[3] = 40
        // + 3 * 3 = 49 in the index use, and the left operands in kLefts.
        std::string init = "    for (i = 0; i < " + std::to_string(kPointerElements) +
                           "; ++i)\n        pa[i] = 100 + 7 * i;\n    for (i = 0; i < 8; ++i)\n"
                           "        tbl[i] = 40 + 3 * i;\n    ep = &pa[" + std::to_string(kPointerStored) +
                           "];\n    ei = " + std::to_string(kPointerStep) +
                           ";\n    gl = 70001L;\n    gf = 1.5;\n    gc = 7;\n    gi = 11;\n    gm.c = 5;\n    gm.m = " +
                           constText(valueOf(Ty::Int, kTypes[kMemberType].start)) + ";\n";
        // Each remaining type gets an operand global, a small array and an identity function,
        // numbered by its row, which is how useOf and add name them. The pointer type uses ep, ei
        // and deref instead.
        for (int type = 0; type < kReachTypes; ++type) {
            if (type == kPointerType || type == kMemberType)
                continue;
            const TypeRow& t = kTypes[type];
            const std::string n = std::to_string(type);
            head += std::string(t.name) + " e" + n + ", wb" + n + "[2];\n" + t.name + " id" + n + "(" + t.name +
                    " v)\n{\n    return v;\n}\n\n";
            init += "    e" + n + " = " + constText(valueOf(t.ty, t.operand)) + ";\n";
        }
        head += "int e8, wb8[2];\nint id8(int v)\n{\n    return v;\n}\n\n";
        init += "    e8 = " + constText(valueOf(Ty::Int, kTypes[kMemberType].operand)) + ";\n";
        ReachProgram out;
        out.text = head + globals_ + "\n" + body_ + "int main()\n{\n    int i;\n\n" + init + calls_ +
                   "    return 0;\n}\n";
        out.expectation = expectation_;
        // Counts the functions written, which can be fewer than the cases passed in.
        out.cases = count_;
        return out;
    }

private:
    // Uses the current offset_ without advancing it; that is left to the caller. The text must fit
    // the 160 bytes, as snprintf cuts off what does not.
    std::string resultLine(Ty ty, const std::string& what) const
    {
        char line[160];
        std::snprintf(line, sizeof line, "    *(%s *)0x%04X = %s;\n", typeWord(ty), kResultArea + offset_,
                      what.c_str());
        return line;
    }

    // The statements that use the expression's value, r's type and what r
    // must hold after them.
    bool useOf(const ReachCase& c, const std::string& expr, const Value& value, std::string& use, Ty& ty,
               Value& result) const
    {
        const TypeRow& t = kTypes[c.type];
        const std::string n = std::to_string(c.type);
        if (c.left > 0)
            return leftUseOf(c, expr, value, use, ty, result);
        if (c.type == kPointerType) {
            // at is the element number the expression yields. For a post-increment from 4, the
            // uses expect 4 + 5 = 9, element 5 (135), element 4 (128), 1, 4 and element 4 again.
            const int64_t at = value.integer();
            // Must follow the formula main uses to fill pa.
            auto element = [](int64_t i) { return makeInteger(Ty::Int, 100 + 7 * i); };
            ty = Ty::Int;
            switch (c.use) {
            case 0: use = "    r = " + expr + " - pa + 5;\n"; result = makeInteger(Ty::Int, at + 5); return true;
            case 1: use = "    r = " + expr + "[1];\n"; result = element(at + 1); return true;
            case 2: use = "    r = deref" + expr + ";\n"; result = element(at); return true;
            case 3:
                use = "    if (" + expr + " == &pa[" + std::to_string(at) +
                      "])\n        r = 1;\n    else\n        r = 2;\n";
                result = makeInteger(Ty::Int, 1);
                return true;
            case 4: use = "    y = " + expr + ";\n    r = y - pa;\n"; result = makeInteger(Ty::Int, at); return true;
            default: use = "    r = *" + expr + ";\n"; result = element(at); return true;
            }
        }
        switch (c.use) {
        case 0: {
            Value product;
            // Where value * 3 + 1 has no defined result, value - 1 is tried, and the case is
            // dropped if that fails too. r takes the type of the result, which may be wider than
            // the variable: an unsigned char 200 gives the int 601.
            if (binaryOp("*", value, makeInteger(Ty::Int, 3), product) &&
                binaryOp("+", product, makeInteger(Ty::Int, 1), result)) {
                use = "    r = " + expr + " * 3 + 1;\n";
            } else if (binaryOp("-", value, makeInteger(Ty::Int, 1), result)) {
                use = "    r = " + expr + " - 1;\n";
            } else {
                return false;
            }
            ty = result.ty;
            return true;
        }
        case 1: {
            // A run-time index that is 3 when the value is right (a wrong one
            // leaves the array, which the index check stops).
            Value asInt;
            if (!convert(value, Ty::Int, asInt))
                return false;
            const int64_t v = asInt.integer();
            std::string index;
            // Subtracting v - 3 leaves 3: for 1234 the index is the value minus 1231. Very low
            // values would need a constant below the int range, so there the low three bits are
            // used: for -32766 they are 2, and adding 1 gives 3 again.
            if (v - 3 >= -32767)
                index = "(int)" + expr + " - " + constText(makeInteger(Ty::Int, v - 3));
            else
                index = "((int)" + expr + " & 7) + " + std::to_string(3 - (v & 7));
            ty = Ty::Int;
            // count_ is still this case's number here. Even cases read through the index and odd
            // ones write through it.
            if (count_ % 2 == 0) {
                use = "    r = tbl[" + index + "];\n";
                result = makeInteger(Ty::Int, 49);
            } else {
                // Clearing the element first makes the 77 proof of this write. Restoring 49
                // matters because later cases read tbl[3] and expect main's value.
                use = "    tbl[3] = 0;\n    tbl[" + index + "] = 77;\n    r = tbl[3];\n    tbl[3] = 49;\n";
                result = makeInteger(Ty::Int, 77);
            }
            return true;
        }
        case 2:
            use = "    r = id" + n + expr + ";\n";
            result = value;
            ty = t.ty;
            return true;
        case 3:
            // A 2 means the comparison failed. The constant has the type of the value, so the
            // comparison is made in that type.
            use = "    if (" + expr + " == " + constText(value) + ")\n        r = 1;\n    else\n        r = 2;\n";
            result = makeInteger(Ty::Int, 1);
            ty = Ty::Int;
            return true;
        case 4:
            use = "    r = y = " + expr + ";\n";
            result = value;
            ty = t.ty;
            return true;
        default:
            // After one store wp is one past wb, so the index is 0 and r reads back what was
            // stored, provided that wp moved by exactly one element.
            use = "    wp = wb" + n + ";\n    *wp++ = " + expr + ";\n    r = wb" + n + "[wp - wb" + n + " - 1];\n";
            result = value;
            ty = t.ty;
            return true;
        }
    }

    // The variable's value (an element number for a pointer) to the right
    // of the left value: their sum stored, compared, tested or returned.
    static bool leftUseOf(const ReachCase& c, const std::string& expr, const Value& value, std::string& use,
                          Ty& ty, Value& result)
    {
        const LeftRow& l = kLefts[c.left];
        const bool pointer = c.type == kPointerType;
        // Subtracting pa turns a pointer into its element number, so the sum is ordinary
        // arithmetic for every type.
        const std::string operand = pointer ? "(" + expr + " - pa)" : expr;
        const Value right = pointer ? makeInteger(Ty::Int, value.integer()) : value;
        Value sum;
        // The sum has the type C gives the two operands together: gl * 3 plus an unsigned char 200
        // is the long 210203.
        if (!binaryOp("+", valueOf(l.ty, l.value), right, sum))
            return false;
        const std::string text = std::string(l.text) + " + " + operand;
        switch (c.use % kReachLeftUses) {
        case 0:
            use = "    r = " + text + ";\n";
            ty = sum.ty;
            result = sum;
            return true;
        case 1:
            // Addition binds tighter than ==, so the whole sum is compared and r is 1 when it is
            // right.
            use = "    r = " + text + " == " + constText(sum) + ";\n";
            ty = Ty::Int;
            result = makeInteger(Ty::Int, 1);
            return true;
        case 2:
            use = "    if (" + text + " == " + constText(sum) + ")\n        r = 1;\n    else\n        r = 2;\n";
            ty = Ty::Int;
            result = makeInteger(Ty::Int, 1);
            return true;
        default:
            use = "    return " + text + ";\n";
            // Becomes the return type of the generated function, so the sum is returned without a
            // further conversion.
            ty = sum.ty;
            result = sum;
            return true;
        }
    }

    // File-scope variables of the cases, their functions, and the lines of main that call them.
    std::string globals_, body_, calls_;
    Expectation expectation_;
    // The next free byte of the result area, counted from kResultArea.
    int offset_ = 0;
    // Functions written so far. It numbers the next one and picks its variant, so it may go up
    // only when a case is complete.
    int count_ = 0;
};

}  // namespace

// Depends on type and operator alone; place, use and left play no part. The writer can still drop
// a case accepted here if its use has no defined result.
bool reachCaseDefined(const ReachCase& c)
{
    const TypeRow& t = kTypes[c.type];
    Value value, after;
    return apply(c.type, c.op, valueOf(t.ty, t.start), valueOf(t.ty, t.operand), value, after);
}

// Lists the cases without a left operand first, then those with one. For each place the pointer
// type contributes 7 operators times 6 uses, 42 cases, to the first part.
std::vector<ReachCase> fullReachMatrix()
{
    std::vector<ReachCase> cases;
    for (int place = 0; place < kReachPlaces; ++place)
        for (int type = 0; type < kReachTypes; ++type)
            for (int op = 0; op < kReachOperators; ++op)
                for (int use = 0; use < kReachUses; ++use)
                    if (reachCaseDefined({place, type, op, use}))
                        cases.push_back({place, type, op, use});
    for (int place = 0; place < kReachPlaces; ++place)
        for (int type = 0; type < kReachTypes; ++type)
            for (int op = 0; op < kReachOperators; ++op)
                for (int left = 1; left < kReachLefts; ++left)
                    for (int use = 0; use < kReachLeftUses; ++use)
                        if (reachCaseDefined({place, type, op, use, left}))
                            cases.push_back({place, type, op, use, left});
    return cases;
}

// Keeps one use per combination: place 2, type 3 and operator 4 give 9 modulo 6, use 3, the
// condition. The pointer type takes just operators 0 to 6, but those seven in a row still cover
// all six uses.
std::vector<ReachCase> spreadReachMatrix()
{
    // use = place + type + op (modulo 6): with two of the three fixed, the
    // third runs through at least six consecutive values, so each pair of
    // them meets every use.
    std::vector<ReachCase> cases;
    for (int place = 0; place < kReachPlaces; ++place)
        for (int type = 0; type < kReachTypes; ++type)
            for (int op = 0; op < kReachOperators; ++op) {
                const ReachCase c{place, type, op, (place + type + op) % kReachUses};
                if (reachCaseDefined(c))
                    cases.push_back(c);
            }
    return cases;
}

std::vector<ReachCase> spreadReachLeftMatrix()
{
    // Two operators for each place, type and left value, apart in the
    // list; use = place + type + op + left (modulo 4) meets each pair of
    // the others. An operator the type does not take gives way to the next.
    std::vector<ReachCase> cases;
    for (int place = 0; place < kReachPlaces; ++place)
        for (int type = 0; type < kReachTypes; ++type)
            for (int left = 1; left < kReachLefts; ++left)
                for (int k = 0; k < 2; ++k)
                    for (int tries = 0; tries < kReachOperators; ++tries) {
                        // For place 0, the pointer type and left 1, k = 0 gives operator 2, which
                        // is taken. k = 1 gives 9, which pointers refuse, and the search wraps
                        // round to operator 0.
                        const int op = (place + 2 * type + 3 * left + 7 * k + tries) % kReachOperators;
                        // The use is computed from the operator being tried, so it matches the one
                        // finally taken.
                        const ReachCase c{place, type, op, (place + type + op + left) % kReachLeftUses, left};
                        if (reachCaseDefined(c)) {
                            cases.push_back(c);
                            break;
                        }
                    }
    return cases;
}

// A case's position in the list decides its function number, and with it the operand's form, root
// or xmem, and whether the index use reads or writes. The same case can therefore produce
// different C in another list.
ReachProgram reachProgram(const std::vector<ReachCase>& cases)
{
    ProgramWriter writer;
    for (const ReachCase& c : cases)
        writer.add(c);
    return writer.program();
}

// These lookups do not check their index; it must lie within the table.
const char* reachPlaceName(int place) { return kPlaceNames[place]; }
const char* reachTypeName(int type) { return kTypes[type].word; }
const char* reachOperatorName(int op) { return kOperatorNames[op]; }
// Names the uses of cases without a left operand. With one, the same number has the meaning given
// in kLeftUseNames.
const char* reachUseName(int use) { return kUseNames[use]; }
const char* reachLeftName(int left) { return kLefts[left].name; }

}  // namespace difftest
