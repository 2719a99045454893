// The structure-value block (see struct_values.h). Its code runs straight
// through, so the generator keeps the value of every member of every object
// as it writes each statement and knows what each store must leave.
#include "tests/difftest/struct_values.h"

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace difftest {

namespace {

// The block's results lie below the crossing code's, above where the
// generator puts globals at fixed addresses.
constexpr int kFirstOffset = 0xE00;
// The first offset past the block. Counted from 0xB000, its results fill 0xBE00 up to but not
// including 0xBF00, 256 bytes in all.
constexpr int kEndOffset = 0xF00;
constexpr int kObjects = 3;   // elements of each type's array

// The only source of chance in the block. The engine's sequence is fixed by the C++ standard and
// the numbers are reduced by hand here, so a seed gives the same program with any library. One
// draw added or removed changes everything drawn after it.
class Draw {
public:
    explicit Draw(uint64_t seed) : engine_(seed ^ 0x94D049BB133111EBull) {}
    // With n of 1 or less it returns 0 and takes nothing from the engine.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(engine_() % static_cast<uint64_t>(n)); }
    // Both ends can come up: range(-1, 2) is -1 plus below(4).
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937_64 engine_;
};

// makeTypes picks from these with below(5), so the number there must follow the length of this
// list.
const Ty kLeafTypes[] = {Ty::UChar, Ty::Int, Ty::UInt, Ty::Long, Ty::ULong};

const char* typeText(Ty ty)
{
    switch (ty) {
    case Ty::UChar: return "char";
    case Ty::Int: return "int";
    case Ty::UInt: return "unsigned";
    case Ty::Long: return "long";
    case Ty::ULong: return "unsigned long";
    default: return "float";
    }
}

// A constant of the value's type as C text.
std::string literal(const Value& v)
{
    // A negative constant gets parentheses so that it can follow any operator: a long of -3
    // becomes "(-3L)", and "a + (-3L)" stays plain C.
    const long long n = static_cast<long long>(v.integer());
    const char* suffix = v.ty == Ty::UInt ? "u" : v.ty == Ty::Long ? "L" : v.ty == Ty::ULong ? "UL" : "";
    std::string text = std::to_string(n) + suffix;
    return n < 0 ? "(" + text + ")" : text;
}

// A member: a scalar, or a structure of an earlier type.
struct Field {
    std::string name;
    Ty ty = Ty::Int;
    // The index of an earlier type, or -1 for a scalar. When it is set, ty has no meaning.
    int sub = -1;
};

// A scalar reached through any depth of nesting. A structure's leaves stand in order of
// declaration, and an Object holds its values in that same order, so one index serves both.
struct Leaf {
    std::string path;   // "m1" or "m1.m0"
    Ty ty;
};

using Object = std::vector<Value>;   // the values of a structure's leaves

// Writes C statements and applies each to a model of the same objects. A statement that changes an
// object must change the model too, or all later expectations about that object are wrong.
class Block {
public:
    Block(Draw& draw, StructValueCode& code) : draw_(draw), code_(code) {}

    void build()
    {
        makeTypes();
        // The functions come before svrun in the text, and they must also be made first because
        // they draw the constants and leaf choices that the model reads for each statement.
        for (size_t t = 0; t < types_.size(); ++t)
            functions(static_cast<int>(t));
        text_ << placement() << "void svrun(void)\n{\n";
        initialise();
        const int statements = draw_.range(6, 16);
        for (int i = 0; i < statements && room(); ++i)
            statement();
        text_ << "}\n\n";
        // The declarations are gathered apart from the functions, so they stand first however the
        // two were written.
        code_.text = declarations_.str() + text_.str();
        code_.call = "    svrun();\n";
    }

private:
    Draw& draw_;
    StructValueCode& code_;
    std::ostringstream declarations_, text_;
    std::vector<std::vector<Field>> types_;
    std::vector<std::vector<Leaf>> leaves_;
    std::vector<int> changedLeaf_;   // per type: the leaf svid adds to
    std::vector<int> sumLeaf_;       // per type: the leaf svsum reads
    std::vector<Ty> sumType_;        // per type: what svsum returns
    // The model: each type's global, its array, where its pointer points
    // (-1 the global, else an element), the run-time index and svq.
    std::vector<Object> global_;
    std::vector<std::vector<Object>> array_;
    std::vector<int> pointer_;
    int index_ = 0;
    int q_ = 0;
    // The next free place in the result area; only store() moves it.
    int offset_ = kFirstOffset;

    std::string tag(int t) const { return "struct svt" + std::to_string(t); }
    std::string n(int t) const { return std::to_string(t); }
    // Drawn anew for each function, so callers and callees mix both placements.
    std::string placement() { return draw_.chance(50) ? "xmem " : "root "; }
    // The last offset at which a statement may begin is 0xED8, 40 bytes before the end. An object
    // that needs more than is left is cut short by check().
    bool room() const { return offset_ + 40 <= kEndOffset; }

    // A structure holds only types made before it, so each is complete where it is used and none
    // can contain itself.
    void makeTypes()
    {
        const int count = draw_.range(2, 3);
        for (int t = 0; t < count; ++t) {
            std::vector<Field> fields;
            // Some structures are one char, the smallest a call can return.
            const int members = draw_.chance(15) ? 1 : draw_.range(1, 5);
            for (int m = 0; m < members; ++m) {
                Field f;
                f.name = "m" + std::to_string(m);
                // A lone member is a char half the time, and otherwise one of the five types, char
                // included. The type is drawn even if a member structure then takes its place.
                f.ty = members == 1 && m == 0 && draw_.chance(50) ? Ty::UChar : kLeafTypes[draw_.below(5)];
                // A member structure of an earlier type, while the leaves
                // stay few enough for every one of them to be stored.
                if (t > 0 && draw_.chance(30)) {
                    const int sub = draw_.below(t);
                    // If the limit would be passed, the member stays a scalar of the type already
                    // drawn.
                    if (leafCount(fields) + leaves_[sub].size() <= 8)
                        f.sub = sub;
                }
                fields.push_back(f);
            }
            // The leaves of a member structure go in at its place, side by side, with the member's
            // name in front: a member m1 with m0 and m1 inside gives "m1.m0" and "m1.m1".
            // memberStructure copies such a run as one slice.
            std::vector<Leaf> leaves;
            declarations_ << tag(t) << " {";
            for (const Field& f : fields) {
                if (f.sub >= 0) {
                    declarations_ << " " << tag(f.sub) << " " << f.name << ";";
                    for (const Leaf& inner : leaves_[f.sub])
                        leaves.push_back({f.name + "." + inner.path, inner.ty});
                } else {
                    declarations_ << " " << typeText(f.ty) << " " << f.name << ";";
                    leaves.push_back({f.name, f.ty});
                }
            }
            declarations_ << " };\n";
            types_.push_back(fields);
            leaves_.push_back(leaves);
        }
        declarations_ << "int svk, svq;\n";
        for (size_t t = 0; t < types_.size(); ++t)
            declarations_ << tag(static_cast<int>(t)) << " svg" << t << ", sva" << t << "[" << kObjects << "], *svp" << t
                          << ";\n";
        declarations_ << "\n";
    }

    size_t leafCount(const std::vector<Field>& fields) const
    {
        size_t count = 0;
        for (const Field& f : fields)
            count += f.sub >= 0 ? leaves_[f.sub].size() : 1;
        return count;
    }

    // The ranges lie well inside their types, which leaves room for the small numbers that the
    // statements add.
    Value randomValue(Ty ty)
    {
        switch (ty) {
        case Ty::UChar: return makeInteger(ty, draw_.range(0, 255));
        case Ty::Int: return makeInteger(ty, draw_.range(-1000, 1000));
        case Ty::UInt: return makeInteger(ty, draw_.range(0, 2000));
        case Ty::Long: return makeInteger(ty, draw_.range(-100000, 100000));
        default: return makeInteger(ty, draw_.range(0, 200000));
        }
    }

    // Each type's functions: make one from an int, add to a member and
    // return it, return that call's result again, sum a member with two
    // other arguments, return an element or what a pointer points at, and
    // return a member structure reached through a pointer.
    void functions(int t)
    {
        // The choices are appended, so this must be called once per type in rising order for index
        // t to match.
        const std::vector<Leaf>& leaves = leaves_[t];
        changedLeaf_.push_back(draw_.below(static_cast<int>(leaves.size())));
        sumLeaf_.push_back(draw_.below(static_cast<int>(leaves.size())));
        Value probe;
        // Adds two zeros just to learn the type of the sum. A long plus a char is a long, but a
        // long plus an unsigned long is an unsigned long, and svsum must be declared to return
        // that.
        binaryOp("+", makeInteger(Ty::Long, 0), makeInteger(leaves[sumLeaf_[t]].ty, 0), probe);
        sumType_.push_back(probe.ty);

        // Writes one assignment per leaf, such as "r.m0 = a + (-12);". The loop must go in leaf
        // order, because makeConstant() files each constant by order of calling.
        text_ << placement() << tag(t) << " svmk" << n(t) << "(int a)\n{\n    " << tag(t) << " r;\n\n";
        for (size_t i = 0; i < leaves.size(); ++i)
            text_ << "    r." << leaves[i].path << " = a + " << literal(makeInteger(Ty::Int, makeConstant(t, i)))
                  << ";\n";
        text_ << "    return r;\n}\n\n";
        // The structure comes by value, so svid changes its own copy and the caller's object must
        // stay as it was. The model's added() likewise leaves its argument alone.
        text_ << placement() << tag(t) << " svid" << n(t) << "(" << tag(t) << " s, int d)\n{\n    s."
              << leaves[changedLeaf_[t]].path << " += d;\n    return s;\n}\n\n";
        // Sends the structure through a second call, as an argument on the way in and as a result
        // on the way back.
        text_ << placement() << tag(t) << " svpass" << n(t) << "(" << tag(t) << " s, int d)\n{\n    return svid" << n(t)
              << "(s, d);\n}\n\n";
        // The structure stands between a long and a char, so a wrong size for it would misplace
        // one of its neighbours.
        text_ << placement() << typeText(sumType_[t]) << " svsum" << n(t) << "(long x, " << tag(t)
              << " s, char c)\n{\n    return x + s." << leaves[sumLeaf_[t]].path << " + c;\n}\n\n";
        text_ << placement() << tag(t) << " svget" << n(t) << "(int k)\n{\n    return sva" << n(t) << "[k];\n}\n\n";
        text_ << placement() << tag(t) << " svgetp" << n(t) << "(" << tag(t) << " *p)\n{\n    return *p;\n}\n\n";
        // One function for each member structure, named after type and member, such as svin1m0.
        // memberStructure builds the same name for its call.
        for (const Field& f : types_[t])
            if (f.sub >= 0)
                text_ << placement() << tag(f.sub) << " svin" << n(t) << f.name << "(" << tag(t)
                      << " *p)\n{\n    return p->" << f.name << ";\n}\n\n";
    }

    // The constants svmk adds to a, one per leaf.
    std::vector<std::vector<int>> constants_;
    // With a constant and an argument both from -300 to 300, the sum stays within 600 either way
    // and fits a 16-bit int.
    int makeConstant(int t, size_t leaf)
    {
        if (constants_.size() <= static_cast<size_t>(t))
            constants_.resize(static_cast<size_t>(t) + 1);
        const int c = draw_.range(-300, 300);
        constants_[t].push_back(c);
        (void)leaf;
        return c;
    }

    // What the functions give in the model.
    Object made(int t, int a) const
    {
        // Repeats what svmk does: the sum is formed as an int and then converted to the leaf's
        // type. In a char leaf, 600 becomes 88, that is 600 less 2 times 256.
        Object o;
        for (size_t i = 0; i < leaves_[t].size(); ++i) {
            Value v;
            convert(makeInteger(Ty::Int, a + constants_[t][i]), leaves_[t][i].ty, v);
            o.push_back(v);
        }
        return o;
    }

    // Returns false when the oracle's arithmetic gives no result for the sum or its conversion. By
    // then out already holds a copy of s, so callers must drop it and write no statement.
    bool added(int t, const Object& s, int d, Object& out) const
    {
        out = s;
        Value& leaf = out[static_cast<size_t>(changedLeaf_[t])];
        Value sum;
        if (!binaryOp("+", leaf, makeInteger(Ty::Int, d), sum))
            return false;
        return convert(sum, leaf.ty, leaf);
    }

    // Gives the model's object for the pointer, while pointedText() gives the C name of that same
    // object. Both read pointer_ and must treat -1 alike.
    Object& pointed(int t) { return pointer_[t] < 0 ? global_[t] : array_[t][static_cast<size_t>(pointer_[t])]; }
    std::string pointedText(int t) const
    {
        return pointer_[t] < 0 ? "svg" + n(t) : "sva" + n(t) + "[" + std::to_string(pointer_[t]) + "]";
    }

    void line(const std::string& text) { text_ << "    " << text << "\n"; }

    // Returns the left side of an assignment and at the same time records the expected value and
    // takes up its bytes. The caller must write the statement out, or a result is expected that
    // the program never stores. The first int goes out as "*(int *)0xBE00 = ".
    std::string store(const Value& v, const std::string& label)
    {
        char address[48];
        std::snprintf(address, sizeof address, "*(%s *)0x%04X = ", typeText(v.ty), 0xB000 + offset_);
        code_.results.push_back({offset_, v, label});
        offset_ += sizeOf(v.ty);
        return address;
    }

    // Stores every member of the object, named as C names it.
    void check(const std::string& object, const Object& value, int t)
    {
        // Stops when fewer than four bytes are left, the size of the largest leaf, so that no
        // store passes the end of the block's area.
        for (size_t i = 0; i < value.size() && offset_ + 4 <= kEndOffset; ++i) {
            const std::string member = object + "." + leaves_[t][i].path;
            line(store(value[i], member) + member + ";");
        }
    }

    // Every leaf of every object gets a value before the first statement, so no later copy or sum
    // reads a member that was never set.
    void initialise()
    {
        for (size_t t = 0; t < types_.size(); ++t) {
            const int ti = static_cast<int>(t);
            global_.push_back(Object());
            for (const Leaf& leaf : leaves_[t]) {
                global_[t].push_back(randomValue(leaf.ty));
                line("svg" + n(ti) + "." + leaf.path + " = " + literal(global_[t].back()) + ";");
            }
            array_.push_back(std::vector<Object>(kObjects));
            for (int e = 0; e < kObjects; ++e)
                for (const Leaf& leaf : leaves_[t]) {
                    array_[t][static_cast<size_t>(e)].push_back(randomValue(leaf.ty));
                    line("sva" + n(ti) + "[" + std::to_string(e) + "]." + leaf.path + " = " +
                         literal(array_[t][static_cast<size_t>(e)].back()) + ";");
                }
            // The pointer must enter the model before the next line, since pointedText() reads it
            // to name the target.
            pointer_.push_back(draw_.range(-1, kObjects - 1));
            line("svp" + n(ti) + " = &" + pointedText(ti) + ";");
        }
        index_ = draw_.below(kObjects);
        // svq is set once and no statement changes it, so q_ holds for the whole of svrun.
        q_ = draw_.range(-500, 500);
        line("svk = " + std::to_string(index_) + ";");
        line("svq = " + literal(makeInteger(Ty::Int, q_)) + ";");
    }

    // Writes one random statement and brings the model up to date. The type, a and d are drawn for
    // every case, needed or not. Some cases may return without writing anything, so svrun can hold
    // fewer statements than were asked for.
    void statement()
    {
        const int t = draw_.below(static_cast<int>(types_.size()));
        const std::string nt = n(t);
        const int a = draw_.range(-300, 300);
        const int d = draw_.range(-50, 50);
        // Refers to the element svk selects at this moment. Case 9 changes the index, so the
        // reference must not be used after that.
        Object& element = array_[t][static_cast<size_t>(index_)];
        switch (draw_.below(12)) {
        case 0:
            line("svg" + nt + " = svmk" + nt + "(" + std::to_string(a) + ");");
            global_[t] = made(t, a);
            check("svg" + nt, global_[t], t);
            break;
        case 1: {
            Object result;
            // The test comes before any text is written: a sum without a defined result must not
            // reach the program.
            if (!added(t, global_[t], d, result))
                return;
            line("sva" + nt + "[svk] = svpass" + nt + "(svg" + nt + ", " + std::to_string(d) + ");");
            element = result;
            // The call stores through sva[svk], while the check names the element by a constant
            // index, so a wrongly computed subscript shows up as a wrong value.
            check("sva" + nt + "[" + std::to_string(index_) + "]", element, t);
            break;
        }
        case 2: {
            Object result;
            if (!added(t, element, d, result))
                return;
            line("*svp" + nt + " = svid" + nt + "(sva" + nt + "[svk], " + std::to_string(d) + ");");
            // The pointer may aim at the very element that was passed. The result was computed
            // apart, so the model is right in that case too.
            pointed(t) = result;
            check(pointedText(t), pointed(t), t);
            break;
        }
        case 3:
            line("svg" + nt + " = *svp" + nt + ";");
            // The pointer may aim at the global itself, which makes this an assignment of an
            // object to itself and leaves its value unchanged.
            global_[t] = pointed(t);
            check("svg" + nt, global_[t], t);
            break;
        case 4: {
            const int x = draw_.range(-100000, 100000);
            const int c = draw_.range(0, 255);
            Value sum, total;
            // Adds in the order in which svsum does, from left to right, so each step has the same
            // type as in the C code. The total keeps its type, and store() uses it for the cast
            // and the size.
            if (!binaryOp("+", makeInteger(Ty::Long, x), pointed(t)[static_cast<size_t>(sumLeaf_[t])], sum) ||
                !binaryOp("+", sum, makeInteger(Ty::Int, c), total))
                return;
            line(store(total, "svsum" + nt) + "svsum" + nt + "(" + std::to_string(x) + "L, *svp" + nt + ", " +
                 std::to_string(c) + ");");
            break;
        }
        case 5: {
            const int leaf = draw_.below(static_cast<int>(leaves_[t].size()));
            Value total;
            if (!binaryOp("+", makeInteger(Ty::Int, q_), made(t, a)[static_cast<size_t>(leaf)], total))
                return;
            // Reads a member straight from a call's result that is never assigned to an object, as
            // in "svq + svmk0(12).m1". The same text serves as the label of the result.
            const std::string member = "svmk" + nt + "(" + std::to_string(a) + ")." + leaves_[t][leaf].path;
            line(store(total, "svq + " + member) + "svq + " + member + ";");
            break;
        }
        case 6:
            line("svg" + nt + " = svget" + nt + "(svk);");
            global_[t] = element;
            check("svg" + nt, global_[t], t);
            break;
        case 7:
            line("svg" + nt + " = svgetp" + nt + "(svp" + nt + ");");
            global_[t] = pointed(t);
            check("svg" + nt, global_[t], t);
            break;
        case 8:
            // Nothing is stored here or for a new svk. A wrong pointer or index shows only in a
            // later statement that uses it.
            pointer_[t] = draw_.range(-1, kObjects - 1);
            line("svp" + nt + " = &" + pointedText(t) + ";");
            break;
        case 9:
            index_ = draw_.below(kObjects);
            line("svk = " + std::to_string(index_) + ";");
            break;
        case 10:
            memberStructure(t, a);
            break;
        default: {
            // Two members of call results in one expression.
            const int first = draw_.below(static_cast<int>(leaves_[t].size()));
            const int second = draw_.below(static_cast<int>(leaves_[t].size()));
            Object changed;
            Value left, right, total;
            // Both members are first brought to their promoted types, so two chars subtract as
            // ints and 3 less 5 is -2. Neither function changes a global, so the compiler may make
            // the two calls in either order with the same result.
            if (!added(t, global_[t], d, changed) ||
                !convert(made(t, a)[static_cast<size_t>(first)], promoted(leaves_[t][first].ty), left) ||
                !convert(changed[static_cast<size_t>(second)], promoted(leaves_[t][second].ty), right) ||
                !binaryOp("-", left, right, total))
                return;
            const std::string text = "svmk" + nt + "(" + std::to_string(a) + ")." + leaves_[t][first].path +
                                     " - svid" + nt + "(svg" + nt + ", " + std::to_string(d) + ")." +
                                     leaves_[t][second].path;
            line(store(total, text) + text + ";");
            break;
        }
        }
    }

    // A member structure: of a call's result, through a pointer into an
    // element, and assigned a call's result.
    void memberStructure(int t, int a)
    {
        // Picks a member structure: the first one found is taken, and each later one replaces it
        // half the time. The first type never has any, so for it the statement is dropped.
        int field = -1;
        for (size_t f = 0; f < types_[t].size(); ++f)
            if (types_[t][f].sub >= 0 && (field < 0 || draw_.chance(50)))
                field = static_cast<int>(f);
        if (field < 0)
            return;
        const Field& f = types_[t][static_cast<size_t>(field)];
        const int s = f.sub;
        // The leaves of the member structure within the outer one.
        size_t first = 0;
        // The dot in the prefix keeps the match to leaves inside this member. For the leaves m0,
        // m1.m0, m1.m1 and m2 and the member m1, first is 1 and count is 2. The search must find
        // something, as each structure has at least one leaf.
        while (leaves_[t][first].path.compare(0, f.name.size() + 1, f.name + ".") != 0)
            ++first;
        const size_t count = leaves_[s].size();
        const std::string nt = n(t), ns = n(s);
        switch (draw_.below(3)) {
        case 0: {
            // The member's type is always an earlier one than t, so the global assigned here is
            // never the object the value is taken from.
            const Object outer = made(t, a);
            line("svg" + ns + " = svmk" + nt + "(" + std::to_string(a) + ")." + f.name + ";");
            global_[s].assign(outer.begin() + static_cast<long>(first), outer.begin() + static_cast<long>(first + count));
            break;
        }
        case 1: {
            const Object& outer = array_[t][static_cast<size_t>(index_)];
            // The function gets the address of an element and returns only the inner structure, so
            // its offset within the outer one is put to the test.
            line("svg" + ns + " = svin" + nt + f.name + "(&sva" + nt + "[svk]);");
            global_[s].assign(outer.begin() + static_cast<long>(first), outer.begin() + static_cast<long>(first + count));
            break;
        }
        default: {
            line("svg" + nt + "." + f.name + " = svmk" + ns + "(" + std::to_string(a) + ");");
            const Object inner = made(s, a);
            // Only the inner leaves change, but the whole outer object is checked, so a copy that
            // runs too long and spoils a neighbouring member is caught.
            std::copy(inner.begin(), inner.end(), global_[t].begin() + static_cast<long>(first));
            check("svg" + nt, global_[t], t);
            return;
        }
        }
        check("svg" + ns, global_[s], s);
    }
};

}  // namespace

// Replaces the program's structure-value code with one that depends on the seed alone. The block
// refers to draw and code, so both must exist before it and outlast it.
void addStructValueCode(Program& program, uint64_t seed)
{
    Draw draw(seed);
    StructValueCode code;
    Block block(draw, code);
    block.build();
    program.structValues = code;
}

}  // namespace difftest
