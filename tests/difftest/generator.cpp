// The generator (see generator.h). Expressions are free of side effects;
// side effects come only where C orders them: an assignment, increment or
// call as a whole statement, or as the right operand of "&&"/"||", an arm
// of "?:" or an operand of ",". A function that is pure writes no global
// and nothing through a pointer, so calls to it may stand in any expression.
#include "tests/difftest/generator.h"

#include "tests/difftest/crossing.h"
#include "tests/difftest/struct_values.h"

#include "tests/difftest/printer.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace difftest {

namespace {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T& pick(const std::vector<T>& items) { return items[below(static_cast<int>(items.size()))]; }

private:
    uint64_t state_;
};

constexpr Ty kTypes[] = {Ty::UChar, Ty::Int, Ty::UInt, Ty::Long, Ty::ULong, Ty::Float};
constexpr Ty kIntegerTypes[] = {Ty::UChar, Ty::Int, Ty::UInt, Ty::Long, Ty::ULong};

// What the function being written may see and do.
struct Scope {
    int function = -1;
    bool pure = false;
    bool isMain = false;
    std::vector<int> scalars;      // readable scalar variables (not loop counters)
    std::vector<int> counters;     // loop counters of enclosing loops (read only)
    std::vector<int> freeCounters; // counters of the function not in use
    std::vector<int> arrays;       // Array1 / Array2
    std::vector<int> structs;      // Struct / StructArray
    std::vector<int> structPtrs;
    std::vector<int> scalarPtrs;
    int loopDepth = 0;
    bool inSwitch = false;
};

class Generator {
public:
    explicit Generator(uint64_t seed) : rng_(seed), spelling_(seed ^ 0x1AB3150DEull) { p_.seed = seed; }

    Program build()
    {
        makePreprocessorChoices();
        makeStructs();
        makeGlobals();
        prints_ = rng_.chance(40);
        if (prints_)
            makePrintingGlobals();
        const int helpers = rng_.range(2, 6);
        const int tableSize = rng_.chance(60) ? (rng_.chance(50) ? 2 : 4) : 0;
        // Some entries are defined after main, which takes their addresses.
        const int lateEntries = tableSize && rng_.chance(50) ? rng_.range(1, tableSize) : 0;
        std::vector<int> entries;
        for (int i = 0; i < tableSize - lateEntries; ++i) {
            entries.push_back(static_cast<int>(p_.functions.size()));
            makeFunction(true);
        }
        if (tableSize) {
            const int table = addVar("ft", VarKind::FuncTable, Ty::Int);
            p_.vars[table].n = tableSize;
            p_.vars[table].initialised = rng_.chance(35);
            p_.globals.push_back(table);
            table_ = table;
        }
        if (rng_.chance(30))
            makeStructReturning();
        for (int i = 0; i < helpers; ++i)
            makeFunction(false);
        for (int i = 0; i < lateEntries; ++i) {
            entries.push_back(static_cast<int>(p_.functions.size()));
            makeFunction(true);
            p_.functions.back().late = true;
        }
        for (size_t i = entries.size(); i > 1; --i)
            std::swap(entries[i - 1], entries[rng_.below(static_cast<int>(i))]);
        p_.tableEntries = entries;
        makeMain();
        p_.useIx = rng_.chance(20);
        placeAtFixedAddresses();
        nameFunctionsLikeTheImplementation();
        nameLabelsLikeOtherNames();
        return p_;
    }

private:
    Rng rng_;
    // Spellings drawn apart, so that what the program does is what the seed
    // gave before they were added: enumeration constants for int constants,
    // empty literals between an escape and its follower, goto labels named
    // like the other names of the program.
    Rng spelling_;
    Program p_;
    int ck_ = -1;
    int table_ = -1;
    Scope* scope_ = nullptr;
    Function* fn_ = nullptr;
    int names_ = 0;
    int labels_ = 0;
    // Macros chosen by "#if" on long values: name and the int it stands for.
    std::vector<std::pair<std::string, int>> macros_;
    int indexNest_ = 0;   // indexes being written inside indexes
    int callNest_ = 0;    // calls being written inside arguments
    int byteIndexes_ = 0; // reads being written beside a waiting value: byte indexes more often
    // The program prints with sprintf into a global buffer (which puts the
    // formatter into root code and what follows it into xmem); only such a
    // program uses BIT, SET and RES and calls library functions through
    // pointers.
    bool prints_ = false;
    std::vector<int> libPtrs_;

    // --- Preprocessor ----------------------------------------------------------------

    // A condition of "#if" on the long macro: its text and whether C takes
    // it. Every operand is a long constant that is not negative, so the
    // dialect's 32-bit long arithmetic and C's wider one agree.
    std::pair<std::string, bool> longCondition(const std::string& name, uint32_t value)
    {
        char text[96];
        const uint64_t v = value;
        const uint32_t bit = 1u << rng_.range(rng_.chance(70) ? 16 : 0, 31);
        const uint32_t other = rng_.chance(50) ? value : rng_.next();
        switch (rng_.below(7)) {
        case 0:
            return {name, v != 0};
        case 1:
            std::snprintf(text, sizeof text, "%s & 0x%08lXL", name.c_str(), static_cast<unsigned long>(bit));
            return {text, (v & bit) != 0};
        case 2:
            std::snprintf(text, sizeof text, "(%s >> 16) == 0x%04lXL", name.c_str(),
                          static_cast<unsigned long>(other >> 16));
            return {text, (v >> 16) == (other >> 16)};
        case 3:
            std::snprintf(text, sizeof text, "%s > 0x%08lXL", name.c_str(), static_cast<unsigned long>(other));
            return {text, v > other};
        case 4:
            std::snprintf(text, sizeof text, "!(%s & 0x%08lXL)", name.c_str(), static_cast<unsigned long>(bit));
            return {text, (v & bit) == 0};
        case 5:
            std::snprintf(text, sizeof text, "(%s | 0x%08lXL) != %s", name.c_str(), static_cast<unsigned long>(bit),
                          name.c_str());
            return {text, (v | bit) != v};
        default:
            std::snprintf(text, sizeof text, "%s >= 0x10000L && %s < 0x%08lXL", name.c_str(), name.c_str(),
                          static_cast<unsigned long>(other));
            return {text, v >= 0x10000 && v < other};
        }
    }

    // Macros whose int value "#if" and "#elif" choose by long values (their
    // low word zero half the time), used now and then as int constants.
    void makePreprocessorChoices()
    {
        const int count = rng_.chance(40) ? rng_.range(1, 3) : 0;
        std::string text;
        for (int i = 0; i < count; ++i) {
            const std::string name = "PV" + std::to_string(i);
            const std::string pick = "PS" + std::to_string(i);
            const uint32_t value = rng_.chance(50) ? rng_.next() << 16 : rng_.next();
            char line[64];
            std::snprintf(line, sizeof line, "#define %s 0x%08lXL\n", name.c_str(), static_cast<unsigned long>(value));
            text += line;
            const int branches = rng_.range(1, 3);
            int chosen = 0;
            bool taken = false;
            for (int b = 0; b < branches; ++b) {
                const auto condition = longCondition(name, value);
                const int v = rng_.range(-50, 300);
                text += (b == 0 ? "#if " : "#elif ") + condition.first + "\n";
                text += "#define " + pick + " (" + std::to_string(v) + ")\n";
                if (!taken && condition.second) {
                    chosen = v;
                    taken = true;
                }
            }
            const int otherwise = rng_.range(-50, 300);
            text += "#else\n#define " + pick + " (" + std::to_string(otherwise) + ")\n#endif\n";
            macros_.push_back({pick, taken ? chosen : otherwise});
        }
        // Drawn apart, so that the rest of the program is what the seed
        // gave before these were added.
        Rng extra(p_.seed ^ 0xC0DEF00Dull);
        text += intConditionChoices(extra);
        text += escapeConstants(extra);
        p_.preprocessor = text;
    }

    // A condition of "#if" on int constants whose arithmetic passes 16 bits
    // (C computes it in long and unsigned long): its text and whether C
    // takes it.
    static std::pair<std::string, bool> intCondition(Rng& rng)
    {
        char text[96];
        const uint32_t a = static_cast<uint32_t>(rng.range(0, 32767));
        const uint32_t b = static_cast<uint32_t>(rng.range(0, 32767));
        switch (rng.below(6)) {
        case 0: {
            const uint32_t c = rng.chance(40) ? a * b : rng.next() & 0x3FFFFFFFu;
            std::snprintf(text, sizeof text, "%lu * %lu == %lu", static_cast<unsigned long>(a),
                          static_cast<unsigned long>(b), static_cast<unsigned long>(c));
            return {text, a * b == c};
        }
        case 1: {
            const uint32_t c = rng.next() & 0x3FFFFFFFu;
            std::snprintf(text, sizeof text, "%lu * %lu > %lu", static_cast<unsigned long>(a),
                          static_cast<unsigned long>(b), static_cast<unsigned long>(c));
            return {text, a * b > c};
        }
        case 2:
            std::snprintf(text, sizeof text, "%lu + %lu > 32767", static_cast<unsigned long>(a),
                          static_cast<unsigned long>(b));
            return {text, a + b > 32767};
        case 3: {
            const int n = rng.range(0, 30);
            const uint32_t m = rng.next() & 0x7FFFFFFFu;
            std::snprintf(text, sizeof text, "(1 << %d) > %lu", n, static_cast<unsigned long>(m));
            return {text, (1u << n) > m};
        }
        case 4: {
            // ~ of an unsigned int is 32 bits wide; a hex constant above
            // 0x7FFF is unsigned.
            const uint32_t x = a + b;
            const uint32_t other = rng.chance(50) ? ~x : (~x & 0xFFFFu);
            std::snprintf(text, sizeof text, "~%luu == 0x%lX", static_cast<unsigned long>(x),
                          static_cast<unsigned long>(other));
            return {text, ~x == other};
        }
        default: {
            // -a is a negative long; 0x8000 and above are unsigned, so -a
            // is compared as a large unsigned long.
            const uint32_t hex = static_cast<uint32_t>(rng.range(0x8000, 0xFFFF));
            std::snprintf(text, sizeof text, "-%lu < 0x%lX", static_cast<unsigned long>(a + 1),
                          static_cast<unsigned long>(hex));
            return {text, (0u - (a + 1)) < hex};
        }
        }
    }

    // Macros whose int value "#if" and "#elif" choose by int arithmetic.
    std::string intConditionChoices(Rng& rng)
    {
        const int count = rng.chance(40) ? rng.range(1, 2) : 0;
        std::string text;
        for (int i = 0; i < count; ++i) {
            const std::string pick = "PI" + std::to_string(i);
            const int branches = rng.range(1, 3);
            int chosen = 0;
            bool taken = false;
            for (int b = 0; b < branches; ++b) {
                const auto condition = intCondition(rng);
                const int v = rng.range(-50, 300);
                text += (b == 0 ? "#if " : "#elif ") + condition.first + "\n";
                text += "#define " + pick + " (" + std::to_string(v) + ")\n";
                if (!taken && condition.second) {
                    chosen = v;
                    taken = true;
                }
            }
            const int otherwise = rng.range(-50, 300);
            text += "#else\n#define " + pick + " (" + std::to_string(otherwise) + ")\n#endif\n";
            macros_.push_back({pick, taken ? chosen : otherwise});
        }
        return text;
    }

    // Int constants of escapes: the size of a literal whose last escape
    // (octal of one or two digits, hex of one or two) meets an adjacent
    // literal or macro that begins with digits or hex letters (directly or
    // after empty literals), and a character constant of a hex escape with
    // leading zeros.
    std::string escapeConstants(Rng& rng)
    {
        const int count = rng.chance(40) ? rng.range(1, 2) : 0;
        std::string text;
        static const char* const kFollowers[] = {"7", "12", "345", "a", "Fe", "0b1", "8"};
        for (int i = 0; i < count; ++i) {
            const std::string name = "PE" + std::to_string(i);
            char escape[16];
            const unsigned value = static_cast<unsigned>(rng.range(1, 255));
            switch (rng.below(3)) {
            case 0: std::snprintf(escape, sizeof escape, "\\%o", value & 0x3F); break;
            case 1: std::snprintf(escape, sizeof escape, "\\x%x", value); break;
            default: std::snprintf(escape, sizeof escape, "\\x%X", value & 0xF); break;
            }
            const std::string follower = kFollowers[rng.below(7)];
            std::string joined = rng.chance(50) ? "\"" + follower + "\"" : "EF" + std::to_string(i);
            if (joined[0] == 'E')
                text += "#define " + joined + " \"" + follower + "\"\n";
            // Now and then empty literals, or a macro of one, stand between
            // the escape and its follower: they keep its digits out of the
            // escape just as well.
            const std::string empty = "EZ" + std::to_string(i);
            static const char* const kBetween[] = {"\"\" ", "EZ ", "\"\" EZ \"\" "};
            const int between = spelling_.below(6);
            if (between < 3) {
                std::string gap = kBetween[between];
                const size_t at = gap.find("EZ");
                if (at != std::string::npos) {
                    gap.replace(at, 2, empty);
                    text += "#define " + empty + " \"\"\n";
                }
                joined = gap + joined;
            }
            char zeros[16];
            const unsigned character = static_cast<unsigned>(rng.range(1, 255));
            std::snprintf(zeros, sizeof zeros, "'\\x%0*x'", rng.range(2, 6), character);
            const int size = 1 + static_cast<int>(follower.size()) + 1;
            // sizeof is unsigned: the cast keeps the macro the int the
            // model takes it for wherever it stands.
            text += "#define " + name + " ((int)(sizeof(\"" + escape + "\" " + joined + ") + " + zeros + "))\n";
            macros_.push_back({name, size + static_cast<int>(character)});
        }
        return text;
    }

    // Now and then an int constant is written as an enumeration constant of
    // its value (one for each value).
    NodeP spelledAsEnumeration(NodeP node)
    {
        if (!spelling_.chance(6))
            return node;
        const int value = static_cast<int>(node->value.integer());
        auto& constants = p_.enumConstants;
        auto known = std::find_if(constants.begin(), constants.end(),
                                  [value](const std::pair<std::string, int>& c) { return c.second == value; });
        if (known == constants.end()) {
            constants.push_back({"EN" + std::to_string(constants.size()), value});
            known = constants.end() - 1;
        }
        node->op = known->first;
        return node;
    }

    // Labels are a name space of their own: about half the goto labels of
    // each function take a name the program gives something else (the
    // function's parameters and locals, globals, functions, structure tags
    // and members, enumeration constants), each at most once a function.
    // Globals named through a macro of their address are left out: the
    // macro would stand in the label's place.
    void nameLabelsLikeOtherNames()
    {
        std::vector<std::string> common;
        for (int g : p_.globals)
            if (!p_.vars[g].fixedAddress)
                common.push_back(p_.vars[g].name);
        for (const Function& f : p_.functions)
            common.push_back(f.name);
        for (const StructDef& def : p_.structs) {
            common.push_back(def.tag);
            for (const Member& m : def.members)
                common.push_back(m.name);
        }
        for (const auto& constant : p_.enumConstants)
            common.push_back(constant.first);
        for (Function& f : p_.functions) {
            std::vector<std::string> names = common;
            for (int id : f.params)
                names.push_back(p_.vars[id].name);
            for (int id : f.locals)
                names.push_back(p_.vars[id].name);
            std::set<std::string> taken;
            renameLabels(f.body, names, taken);
        }
    }

    void renameLabels(std::vector<StmtP>& list, std::vector<std::string>& names, std::set<std::string>& taken)
    {
        for (StmtP& s : list) {
            if (!s)
                continue;
            for (std::string& label : s->labels) {
                if (names.empty() || !spelling_.chance(50))
                    continue;
                const std::string& name = names[static_cast<size_t>(spelling_.below(static_cast<int>(names.size())))];
                if (taken.insert(name).second)
                    label = name;
            }
            renameLabels(s->body, names, taken);
            renameLabels(s->orelse, names, taken);
            for (Case& c : s->cases)
                renameLabels(c.body, names, taken);
        }
    }

    // Some functions take names beside those of the implementation: beside
    // the run-time routines the compiler calls ("c_" command handlers, one
    // letter), the kit library's functions C leaves to the program (itoa,
    // ltoa, gets_s, declared by the kit with other parameters) and the
    // words the bit built-ins answer to. Each is the program's own. Drawn
    // apart, so that the rest of the program is what the seed gave before.
    void nameFunctionsLikeTheImplementation()
    {
        static const std::vector<std::string> kNames = {
            "c_help", "c_run", "c_mul", "c_divide", "c_negate", "L_addr", "G_mult", "F_scale",
            "cl_eqv", "e", "n", "o", "x", "a", "itoa", "ltoa", "gets_s", "intr", "entint",
            "set", "res", "bit", "ipset", "ipres"};
        Rng extra(p_.seed ^ 0x5EEDF00Dull);
        if (!extra.chance(30))
            return;
        const int first = extra.below(static_cast<int>(kNames.size()));
        int next = 0;
        for (Function& f : p_.functions) {
            if (f.name == "main" || next >= static_cast<int>(kNames.size()) || !extra.chance(50))
                continue;
            f.name = kNames[static_cast<size_t>(first + next++) % kNames.size()];
        }
    }

    // --- Variables -------------------------------------------------------------------

    Ty anyType() { return kTypes[rng_.below(6)]; }
    Ty integerType() { return kIntegerTypes[rng_.below(5)]; }

    int addVar(const std::string& prefix, VarKind kind, Ty ty)
    {
        Var v;
        v.name = prefix + std::to_string(names_++);
        v.kind = kind;
        v.ty = ty;
        v.plainChar = ty == Ty::UChar && rng_.chance(50);
        p_.vars.push_back(v);
        return static_cast<int>(p_.vars.size()) - 1;
    }

    void makeStructs()
    {
        const int count = rng_.range(1, 2);
        for (int s = 0; s < count; ++s) {
            StructDef def;
            def.tag = "S" + std::to_string(s);
            const int members = rng_.range(2, 6);
            for (int m = 0; m < members; ++m) {
                const Ty ty = anyType();
                def.members.push_back({"m" + std::to_string(m), ty, rng_.chance(20) ? rng_.range(2, 3) : 0,
                                       ty == Ty::UChar && rng_.chance(50)});
            }
            p_.structs.push_back(def);
        }
    }

    void makeGlobals()
    {
        ck_ = addVar("ck", VarKind::Scalar, Ty::UInt);
        p_.globals.push_back(ck_);
        const int scalars = rng_.range(4, 9);
        for (int i = 0; i < scalars; ++i)
            p_.globals.push_back(addVar("g", VarKind::Scalar, anyType()));
        const int arrays = rng_.range(1, 3);
        for (int i = 0; i < arrays; ++i) {
            const bool two = rng_.chance(30);
            const int id = addVar("ga", two ? VarKind::Array2 : VarKind::Array1, anyType());
            p_.vars[id].n = two ? rng_.range(2, 3) : rng_.range(2, 6);
            p_.vars[id].m = two ? rng_.range(2, 5) : 0;
            p_.globals.push_back(id);
        }
        const int structVars = rng_.range(1, 2);
        for (int i = 0; i < structVars; ++i) {
            const bool array = rng_.chance(40);
            const int id = addVar("gs", array ? VarKind::StructArray : VarKind::Struct, Ty::Int);
            p_.vars[id].structId = rng_.below(static_cast<int>(p_.structs.size()));
            p_.vars[id].n = array ? rng_.range(2, 3) : 0;
            p_.globals.push_back(id);
        }
        // Pointers of the types that globals have.
        const int pointers = rng_.range(0, 2);
        for (int i = 0; i < pointers; ++i) {
            const Ty ty = p_.vars[p_.globals[1 + rng_.below(scalars)]].ty;
            p_.globals.push_back(addVar("gp", VarKind::ScalarPtr, ty));
        }
        if (rng_.chance(60)) {
            const int id = addVar("gsp", VarKind::StructPtr, Ty::Int);
            p_.vars[id].structId = rng_.below(static_cast<int>(p_.structs.size()));
            p_.globals.push_back(id);
        }
    }

    // The print buffer (room for any long sprintf writes) and pointers to
    // library functions.
    void makePrintingGlobals()
    {
        const int buffer = addVar("pb", VarKind::Array1, Ty::UChar);
        p_.vars[buffer].plainChar = true;
        p_.vars[buffer].n = 12;
        p_.globals.push_back(buffer);
        p_.printBuffer = buffer;
        static const std::vector<std::string> kLibrary = {"atoi", "abs", "strlen"};
        const int first = rng_.below(3);
        const int count = rng_.chance(60) ? rng_.range(1, 2) : 0;
        for (int i = 0; i < count; ++i) {
            const std::string& name = kLibrary[static_cast<size_t>((first + i) % 3)];
            const int id = addVar("lp", VarKind::LibPtr, name == "strlen" ? Ty::UInt : Ty::Int);
            p_.vars[id].libFunction = name;
            p_.vars[id].initialised = rng_.chance(40);
            p_.globals.push_back(id);
            libPtrs_.push_back(id);
        }
    }

    // A function returning a structure, named only inside sizeof.
    void makeStructReturning()
    {
        Function f;
        f.name = "mk" + std::to_string(p_.functions.size());
        f.returnsStruct = rng_.below(static_cast<int>(p_.structs.size()));
        f.params.push_back(addVar("p", VarKind::Scalar, Ty::Int));
        p_.functions.push_back(f);
    }

    void addToScope(Scope& s, int id)
    {
        switch (p_.vars[id].kind) {
        case VarKind::Scalar: s.scalars.push_back(id); break;
        case VarKind::Array1:
        case VarKind::Array2: s.arrays.push_back(id); break;
        case VarKind::Struct:
        case VarKind::StructArray: s.structs.push_back(id); break;
        case VarKind::ScalarPtr: s.scalarPtrs.push_back(id); break;
        case VarKind::StructPtr: s.structPtrs.push_back(id); break;
        case VarKind::FuncTable:
        case VarKind::LibPtr: break;
        }
    }

    bool isGlobal(int id) const { return std::find(p_.globals.begin(), p_.globals.end(), id) != p_.globals.end(); }
    bool isParam(int id) const { return std::find(fn_->params.begin(), fn_->params.end(), id) != fn_->params.end(); }

    // --- Expressions -----------------------------------------------------------------

    NodeP constant(Ty ty)
    {
        if (ty == Ty::Int && !macros_.empty() && rng_.chance(8)) {
            const auto& macro = macros_[rng_.below(static_cast<int>(macros_.size()))];
            NodeP node = makeConst(makeInteger(Ty::Int, macro.second));
            node->op = macro.first;
            return node;
        }
        switch (ty) {
        case Ty::UChar: return makeConst(makeInteger(ty, rng_.below(256)));
        case Ty::Int: {
            const int r = rng_.below(10);
            return spelledAsEnumeration(makeConst(
                makeInteger(ty, r < 6 ? rng_.range(-20, 100) : r < 9 ? rng_.range(-3000, 3000) : rng_.range(-32767, 32767))));
        }
        case Ty::UInt: return makeConst(makeInteger(ty, rng_.chance(60) ? rng_.range(0, 300) : rng_.range(0, 65535)));
        case Ty::Long: {
            const int r = rng_.below(10);
            return makeConst(makeInteger(ty, r < 5 ? rng_.range(-200, 1000) : r < 8 ? rng_.range(-100000, 100000)
                                                                                 : static_cast<int32_t>(rng_.next() << 1)));
        }
        case Ty::ULong: return makeConst(makeInteger(ty, rng_.chance(50) ? rng_.range(0, 70000) : (rng_.next() << 1 | rng_.next() >> 15)));
        case Ty::Float: return makeConst(makeFloat(static_cast<float>(rng_.range(-400, 400)) / 4.0f));
        }
        return makeConst(makeInteger(Ty::Int, 1));
    }

    NodeP read(NodeP lvalue)
    {
        NodeP node = makeNode(NK::Read, lvalue->ty);
        node->kids.push_back(std::move(lvalue));
        return node;
    }

    NodeP cast(Ty ty, NodeP kid)
    {
        NodeP node = makeNode(NK::Cast, ty);
        node->kids.push_back(std::move(kid));
        return node;
    }

    NodeP binary(const std::string& op, NodeP a, NodeP b)
    {
        Ty ty;
        if (op == "<<" || op == ">>")
            ty = promoted(a->ty);
        else if (isComparison(op) || op == "&&" || op == "||")
            ty = Ty::Int;
        else
            ty = commonType(a->ty, b->ty);
        NodeP node = makeNode(NK::Binary, ty);
        node->op = op;
        node->kids = {std::move(a), std::move(b)};
        return node;
    }

    NodeP integral(NodeP node)
    {
        return node->ty == Ty::Float ? cast(rng_.chance(50) ? Ty::Int : Ty::Long, std::move(node)) : node;
    }

    // An index in [0, n) for every value of its expression.
    NodeP index(int n)
    {
        if (indexNest_ > 1 || rng_.chance(35))
            return makeConst(makeInteger(Ty::Int, rng_.below(n)));
        NodeP e;
        ++indexNest_;
        if (!scope_->counters.empty() && rng_.chance(50))
            e = read(varRef(rng_.pick(scope_->counters)));
        else
            e = expression(1);
        --indexNest_;
        if (e->ty == Ty::Float || e->ty == Ty::Long || e->ty == Ty::ULong)
            e = cast(Ty::Int, std::move(e));
        if ((n & (n - 1)) == 0)
            return byteIndex(binary("&", std::move(e), makeConst(makeInteger(Ty::Int, n - 1))));
        return byteIndex(binary("%", cast(Ty::UInt, std::move(e)), makeConst(makeInteger(Ty::UInt, n))));
    }

    NodeP varRef(int id)
    {
        NodeP node = makeNode(NK::VarRef, p_.vars[id].ty);
        node->id = id;
        return node;
    }

    NodeP ptrVar(int id)
    {
        NodeP node = makeNode(NK::PtrVar, p_.vars[id].ty);
        node->id = id;
        return node;
    }

    NodeP structDesignator(int& structId, bool writable)
    {
        std::vector<int> choices = scope_->structs;
        if (writable && scope_->pure)
            choices.clear();
        const bool viaPointer = !scope_->structPtrs.empty() && (choices.empty() || rng_.chance(35)) &&
                                !(writable && scope_->pure);
        if (viaPointer) {
            const int ptr = rng_.pick(scope_->structPtrs);
            structId = p_.vars[ptr].structId;
            NodeP node = makeNode(NK::StructDeref, Ty::Int);
            node->kids.push_back(maybeThroughCall(ptrVar(ptr)));
            return node;
        }
        if (choices.empty())
            return nullptr;
        const int id = rng_.pick(choices);
        structId = p_.vars[id].structId;
        if (p_.vars[id].kind == VarKind::Struct) {
            NodeP node = makeNode(NK::StructVar, Ty::Int);
            node->id = id;
            return node;
        }
        NodeP node = makeNode(NK::StructElem, Ty::Int);
        node->id = id;
        node->kids.push_back(index(p_.vars[id].n));
        return node;
    }

    // A scalar lvalue; writable ones leave out loop counters, and in a pure
    // function everything but its own locals and parameters.
    NodeP lvalue(bool writable)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int r = rng_.below(100);
            if (r < 40) {
                std::vector<int> choices;
                for (int id : scope_->scalars)
                    if (!(writable && (id == ck_ || (scope_->pure && isGlobal(id)))))
                        choices.push_back(id);
                if (!writable)
                    choices.insert(choices.end(), scope_->counters.begin(), scope_->counters.end());
                if (choices.empty())
                    continue;
                return varRef(rng_.pick(choices));
            }
            if (r < 65) {
                std::vector<int> choices;
                for (int id : scope_->arrays)
                    if (!(writable && scope_->pure && isGlobal(id)))
                        choices.push_back(id);
                if (choices.empty())
                    continue;
                const int id = rng_.pick(choices);
                const Var& v = p_.vars[id];
                NodeP node = makeNode(v.kind == VarKind::Array2 ? NK::Elem2 : NK::Elem1, v.ty);
                node->id = id;
                node->kids.push_back(index(v.n));
                if (v.kind == VarKind::Array2)
                    node->kids.push_back(index(v.m));
                return node;
            }
            if (r < 85) {
                int structId = -1;
                NodeP s = structDesignator(structId, writable);
                if (!s)
                    continue;
                const StructDef& def = p_.structs[structId];
                const int member = rng_.below(static_cast<int>(def.members.size()));
                NodeP node = makeNode(NK::Member, def.members[member].ty);
                node->member = member;
                node->kids.push_back(std::move(s));
                if (def.members[member].length)
                    node->kids.push_back(index(def.members[member].length));
                return node;
            }
            if (scope_->scalarPtrs.empty() || (writable && scope_->pure))
                continue;
            const int ptr = rng_.pick(scope_->scalarPtrs);
            NodeP node = makeNode(NK::Deref, p_.vars[ptr].ty);
            node->kids.push_back(maybeThroughCall(ptrVar(ptr)));
            if (rng_.chance(30))
                node->kids.push_back(makeConst(makeInteger(Ty::Int, rng_.range(-1, 2))));
            return node;
        }
        // Every function has a scalar local.
        std::vector<int> own;
        for (int id : scope_->scalars)
            if (!isGlobal(id))
                own.push_back(id);
        return varRef(rng_.pick(own));
    }

    std::vector<int> callable(bool pureOnly) const
    {
        std::vector<int> ids;
        // A table entry calls nothing: one defined after the helpers could
        // otherwise call back into the table through them.
        if (fn_->inTable)
            return ids;
        for (int f = 0; f < scope_->function; ++f) {
            const Function& callee = p_.functions[f];
            if (callee.inTable || callee.returnsStruct >= 0 || (pureOnly && !callee.pure))
                continue;
            if (pureOnly && callee.returnsVoid)
                continue;
            ids.push_back(f);
        }
        return ids;
    }

    // A pointer of the parameter's kind: the address of something visible or a pointer variable.
    NodeP pointerArgument(const Var& param)
    {
        if (param.kind == VarKind::StructPtr) {
            std::vector<int> ptrs;
            for (int id : scope_->structPtrs)
                if (p_.vars[id].structId == param.structId)
                    ptrs.push_back(id);
            std::vector<int> structs;
            for (int id : scope_->structs)
                if (p_.vars[id].structId == param.structId)
                    structs.push_back(id);
            if (!ptrs.empty() && (structs.empty() || rng_.chance(30)))
                return ptrVar(rng_.pick(ptrs));
            if (structs.empty())
                return nullptr;
            const int id = rng_.pick(structs);
            NodeP designator = makeNode(p_.vars[id].kind == VarKind::Struct ? NK::StructVar : NK::StructElem, Ty::Int);
            designator->id = id;
            if (p_.vars[id].kind == VarKind::StructArray)
                designator->kids.push_back(index(p_.vars[id].n));
            NodeP node = makeNode(NK::AddrOf, Ty::Int);
            node->kids.push_back(designator);
            return node;
        }
        return scalarAddress(param.ty, true);
    }

    // The address of a scalar of the type (or a pointer variable of it).
    NodeP scalarAddress(Ty ty, bool allowLocals)
    {
        std::vector<int> ptrs;
        for (int id : scope_->scalarPtrs)
            if (p_.vars[id].ty == ty && (allowLocals || isGlobal(id)))
                ptrs.push_back(id);
        if (!ptrs.empty() && rng_.chance(25))
            return ptrVar(rng_.pick(ptrs));
        for (int attempt = 0; attempt < 30; ++attempt) {
            NodeP target = lvalue(false);
            if (target->ty != ty || target->kind == NK::Deref)
                continue;
            if (!allowLocals && !isGlobalDesignator(target))
                continue;
            if (target->kind == NK::VarRef && std::find(scope_->counters.begin(), scope_->counters.end(), target->id) != scope_->counters.end())
                continue;
            NodeP node = makeNode(NK::AddrOf, ty);
            node->kids.push_back(target);
            return node;
        }
        if (!ptrs.empty())
            return ptrVar(rng_.pick(ptrs));
        return nullptr;
    }

    bool isGlobalDesignator(const NodeP& node) const
    {
        switch (node->kind) {
        case NK::VarRef:
        case NK::Elem1:
        case NK::Elem2:
        case NK::StructVar:
        case NK::StructElem: return isGlobal(node->id);
        case NK::Member: return isGlobalDesignator(node->kids[0]);
        default: return false;
        }
    }

    NodeP callOf(int f, int depth)
    {
        const Function& callee = p_.functions[f];
        NodeP node = makeNode(NK::Call, callee.returnsVoid ? Ty::Int : callee.ret);
        node->id = f;
        ++callNest_;
        for (int param : callee.params) {
            const Var& v = p_.vars[param];
            NodeP arg = v.kind == VarKind::Scalar ? expression(depth) : pointerArgument(v);
            if (!arg) {
                --callNest_;
                return nullptr;
            }
            node->kids.push_back(arg);
        }
        --callNest_;
        return node;
    }

    // --- Pointers through calls, pointer differences, cast addresses ---------

    // The member a Member lvalue designates.
    const Member& memberOf(const NodeP& lvalue) const
    {
        const NodeP& s = lvalue->kids[0];
        const NodeP& base = s->kind == NK::StructDeref ? s->kids[0] : s;
        const int structId = base->kind == NK::PtrCall ? base->member : p_.vars[base->id].structId;
        return p_.structs[structId].members[lvalue->member];
    }

    // Whether the scalar lvalue is spelled "char" (plain char).
    bool spelledPlainChar(const NodeP& lvalue) const
    {
        switch (lvalue->kind) {
        case NK::VarRef:
        case NK::Elem1:
        case NK::Elem2: return p_.vars[lvalue->id].plainChar;
        case NK::Member: return memberOf(lvalue).plainChar;
        default: return false;
        }
    }

    // The pointer passed through a function that returns it (a call's
    // result standing where the pointer stood).
    NodeP throughCall(NodeP pointer, Ty ty, bool plainChar, int structId)
    {
        NodeP node = makeNode(NK::PtrCall, ty);
        node->prefix = plainChar;
        node->member = structId;
        node->kids.push_back(std::move(pointer));
        return node;
    }

    NodeP maybeThroughCall(NodeP pointerVariable)
    {
        if (!rng_.chance(25))
            return pointerVariable;
        const Var& v = p_.vars[pointerVariable->id];
        return throughCall(pointerVariable, v.ty, v.plainChar, v.kind == VarKind::StructPtr ? v.structId : -1);
    }

    // The address of the lvalue, now and then through a call.
    NodeP addressOf(NodeP lvalue)
    {
        const Ty ty = lvalue->ty;
        const bool plainChar = spelledPlainChar(lvalue);
        NodeP node = makeNode(NK::AddrOf, ty);
        node->kids.push_back(std::move(lvalue));
        return rng_.chance(50) ? throughCall(node, ty, plainChar, -1) : node;
    }

    // The difference of the addresses of two elements of one array (or
    // array member), either of them through a call.
    NodeP pointerDifference()
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            NodeP target = lvalue(false);
            int length = 0;
            if (target->kind == NK::Elem1)
                length = p_.vars[target->id].n;
            else if (target->kind == NK::Elem2)
                length = p_.vars[target->id].m;
            else if (target->kind == NK::Member && target->kids.size() > 1)
                length = memberOf(target).length;
            if (length == 0)
                continue;
            NodeP other = deepCopy(target);
            other->kids.back() = makeConst(makeInteger(Ty::Int, rng_.below(length)));
            NodeP node = makeNode(NK::PtrDiff, Ty::Int);
            node->kids.push_back(addressOf(std::move(target)));
            node->kids.push_back(addressOf(std::move(other)));
            return node;
        }
        return nullptr;
    }

    // Bytes of one object of the variable.
    int bytesOf(const Var& v) const
    {
        if (v.structId < 0)
            return sizeOf(v.ty) * std::max(1, v.n) * std::max(1, v.m);
        int bytes = 0;
        for (const Member& m : p_.structs[v.structId].members)
            bytes += sizeOf(m.ty) * std::max(1, m.length);
        return bytes * std::max(1, v.n);
    }

    // Some global arrays and structures lie at addresses of the result page
    // above the results, named through a cast of the address: their
    // elements and members are reached through a cast constant address.
    void placeAtFixedAddresses()
    {
        constexpr int kResultPage = 0xB000;
        // The structure-value block's results and then the crossing code's
        // take the page's last 512 bytes.
        constexpr int kPageEnd = 0xBE00;
        int resultBytes = 0;
        for (int g : p_.globals)
            resultBytes += p_.vars[g].kind == VarKind::ScalarPtr ? sizeOf(p_.vars[g].ty)
                           : p_.vars[g].kind == VarKind::FuncTable ? 0 : bytesOf(p_.vars[g]);
        int next = (kResultPage + resultBytes + 0xFF) & ~0xFF;
        for (int g : p_.globals) {
            Var& v = p_.vars[g];
            if (v.kind != VarKind::Array1 && v.kind != VarKind::Struct && v.kind != VarKind::StructArray)
                continue;
            if (!rng_.chance(35) || next + bytesOf(v) > kPageEnd)
                continue;
            v.fixedAddress = static_cast<uint16_t>(next);
            next += bytesOf(v);
        }
    }

    // sizeof of a call of a function declared above (returning a
    // structure, an integer or a float); an argument may even count.
    NodeP sizeofCall()
    {
        std::vector<int> ids;
        for (int f = 0; f < scope_->function; ++f)
            if (!p_.functions[f].returnsVoid)
                ids.push_back(f);
        if (ids.empty() || callNest_ > 0)
            return nullptr;
        const int f = rng_.pick(ids);
        NodeP call = callOf(f, 0);
        if (!call)
            return nullptr;
        NodeP node = makeNode(NK::SizeofCall, Ty::UInt);
        node->id = f;
        node->kids = call->kids;
        const Function& callee = p_.functions[f];
        for (size_t i = 0; i < node->kids.size(); ++i)
            if (p_.vars[callee.params[i]].kind == VarKind::Scalar && rng_.chance(20))
                node->kids[i] = incDec();
        int bytes = sizeOf(callee.ret);
        if (callee.returnsStruct >= 0) {
            bytes = 0;
            for (const Member& m : p_.structs[callee.returnsStruct].members)
                bytes += sizeOf(m.ty) * std::max(1, m.length);
        }
        node->value = makeInteger(Ty::UInt, bytes);
        return node;
    }

    // BIT (a test), SET or RES of an integer object with a bit number that is
    // not a constant.
    NodeP bitOperation(const std::string& op)
    {
        NodeP target;
        for (int attempt = 0; attempt < 20 && !target; ++attempt) {
            NodeP candidate = lvalue(op != "BIT");
            if (isInteger(candidate->ty))
                target = candidate;
        }
        if (!target)
            return nullptr;
        NodeP number;
        for (int attempt = 0; attempt < 5; ++attempt) {
            NodeP e = integral(expression(1));
            if (e->ty == Ty::Long || e->ty == Ty::ULong)
                e = cast(Ty::Int, std::move(e));
            NodeP mask = makeConst(makeInteger(Ty::Int, widthOf(target->ty) - 1));
            number = rng_.chance(50) ? binary("&", std::move(e), std::move(mask)) : binary("&", std::move(mask), std::move(e));
            Value v;
            if (!constantValue(number, v))
                break;
        }
        NodeP node = makeNode(NK::Bit, op == "BIT" ? Ty::UInt : Ty::Int);
        node->op = op;
        node->kids = {std::move(target), std::move(number)};
        return node;
    }

    // A call through a pointer to a library function: atoi or strlen of the
    // print buffer, abs of a value.
    NodeP libraryCall(int depth)
    {
        const int ptr = rng_.pick(libPtrs_);
        const Var& v = p_.vars[ptr];
        NodeP node = makeNode(NK::LibCall, v.ty);
        node->id = ptr;
        if (v.libFunction == "abs") {
            NodeP e = expression(std::max(depth - 1, 0));
            node->kids.push_back(e->ty == Ty::Int ? e : cast(Ty::Int, e));
        } else {
            node->member = p_.printBuffer;
        }
        return node;
    }

    NodeP leaf(int depth)
    {
        if (depth > 0 && rng_.chance(4))
            if (NodeP size = sizeofCall())
                return size;
        if (prints_ && rng_.chance(4))
            if (NodeP bit = bitOperation("BIT"))
                return bit;
        if (!libPtrs_.empty() && rng_.chance(6))
            return libraryCall(depth);
        const int r = rng_.below(100);
        if (r < 28)
            return constant(anyType());
        if (r < 32 && depth > 0)
            if (NodeP difference = pointerDifference())
                return difference;
        if (r < 80 || depth <= 0)
            return read(lvalue(false));
        if (r < 88 && table_ >= 0 && !fn_->inTable) {
            NodeP node = makeNode(NK::TableCall, Ty::Int);
            node->id = table_;
            node->kids.push_back(index(p_.vars[table_].n));
            for (int i = 0; i < 2; ++i) {
                NodeP arg = expression(0);
                node->kids.push_back(arg->ty == Ty::Int ? arg : cast(Ty::Int, arg));
            }
            return node;
        }
        const std::vector<int> pure = callable(true);
        if (pure.empty() || callNest_ > 0)
            return read(lvalue(false));
        NodeP call = callOf(rng_.pick(pure), std::min(depth - 1, 1));
        return call ? call : read(lvalue(false));
    }

    // A "||" or "&&" of constants, its left operand deciding it or not; now
    // and then its right operand reads a variable (compiled, or dropped when
    // the left one decides).
    NodeP constantLogical()
    {
        const auto truth = [&] {
            NodeP c = constant(anyType());
            if (rng_.chance(40))
                c = makeConst(c->ty == Ty::Float ? makeFloat(0.0f) : makeInteger(c->ty, 0));
            return c;
        };
        NodeP left = truth();
        NodeP right = rng_.chance(15) ? read(lvalue(false)) : truth();
        return binary(rng_.chance(50) ? "||" : "&&", std::move(left), std::move(right));
    }

    // An element, member or pointer target read: an operand whose address
    // is computed before its value is loaded.
    NodeP computedRead()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            NodeP target = lvalue(false);
            if (target->kind != NK::VarRef)
                return read(std::move(target));
        }
        return read(lvalue(false));
    }

    // An arithmetic operator with a constant "||" or "&&" on one side and an
    // element, member or pointer read on the other.
    NodeP arithmeticBesideLogical()
    {
        static const std::vector<std::string> kOps = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^"};
        const std::string op = rng_.pick(kOps);
        NodeP logical = constantLogical();
        NodeP other = computedRead();
        const bool logicalLeft = rng_.chance(30);
        NodeP a = logicalLeft ? std::move(logical) : std::move(other);
        NodeP b = logicalLeft ? std::move(other) : std::move(logical);
        if (op == "%" || op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>") {
            a = integral(a);
            b = integral(b);
        }
        // A count read from a variable is masked to the value's width; the
        // logical's 0 or 1 is a count as it stands.
        if ((op == "<<" || op == ">>") && logicalLeft) {
            const int mask = rng_.chance(40) ? 7 : widthOf(promoted(a->ty)) - 1;
            b = binary("&", std::move(b), makeConst(makeInteger(Ty::Int, mask)));
        }
        return binary(op, std::move(a), std::move(b));
    }

    // A pure scalar expression.
    NodeP expression(int depth)
    {
        if (depth <= 0 || rng_.chance(30))
            return leaf(depth);
        if (rng_.chance(10))
            return arithmeticBesideLogical();
        if (rng_.chance(5))
            return wideBesideRead();
        const int r = rng_.below(100);
        if (r < 10) {
            NodeP kid = expression(depth - 1);
            static const char kOps[] = {'-', '~', '!', '-'};
            std::string op(1, kOps[rng_.below(4)]);
            if (op == "~")
                kid = integral(kid);
            NodeP node = makeNode(NK::Unary, op == "!" ? Ty::Int : promoted(kid->ty));
            node->op = op;
            node->kids.push_back(kid);
            return node;
        }
        if (r < 75) {
            static const std::vector<std::string> kOps = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "<", ">",
                                                          "<=", ">=", "==", "!=", "&&", "||", "+", "-", "&", "*"};
            const std::string op = rng_.pick(kOps);
            NodeP a = expression(depth - 1);
            NodeP b = expression(depth - 1);
            if (op == "%" || op == "&" || op == "|" || op == "^") {
                a = integral(a);
                b = integral(b);
            }
            if (op == "<<" || op == ">>") {
                a = integral(a);
                const int mask = rng_.chance(40) ? 7 : widthOf(promoted(a->ty)) - 1;
                b = binary("&", integral(b), makeConst(makeInteger(Ty::Int, mask)));
            }
            return binary(op, a, b);
        }
        if (r < 85) {
            NodeP c = expression(depth - 1);
            NodeP a = expression(depth - 1);
            NodeP b = expression(depth - 1);
            NodeP node = makeNode(NK::Cond, commonType(a->ty, b->ty));
            node->kids = {c, a, b};
            return node;
        }
        return cast(anyType(), expression(depth - 1));
    }

    // --- Values waiting beside reads -----------------------------------------------------
    // Operands whose value waits in registers while the code of the other
    // operand runs: a run-time index check of a byte index, the read of an
    // element, a member or a pointer's target beside a computed long or
    // float, and beside a ++ or -- of a char (which waits in A).

    // The index as an unsigned char now and then (its value is below the
    // bound already): the index check of an index that is not an int.
    NodeP byteIndex(NodeP index)
    {
        return rng_.chance(byteIndexes_ ? 70 : 20) ? cast(Ty::UChar, std::move(index)) : index;
    }

    // A long, unsigned long or float worked out from a read: shifted,
    // multiplied, added to.
    NodeP computedWide()
    {
        static const Ty kWide[] = {Ty::Long, Ty::ULong, Ty::Float};
        const Ty ty = kWide[rng_.below(3)];
        NodeP base = cast(ty, read(lvalue(false)));
        if (ty != Ty::Float && rng_.chance(60)) {
            // A signed long is shifted right only (a left shift would
            // overflow most values).
            const bool left = ty == Ty::ULong && rng_.chance(50);
            return binary(left ? "<<" : ">>", std::move(base), makeConst(makeInteger(Ty::Int, rng_.range(1, 12))));
        }
        static const std::vector<std::string> kOps = {"*", "+", "-"};
        NodeP other = ty == Ty::Float ? constant(Ty::Float) : makeConst(makeInteger(ty, rng_.range(1, 60)));
        return binary(rng_.pick(kOps), std::move(base), std::move(other));
    }

    // "(crc >> 8) ^ tab[(unsigned char)i]", "v * 10 + *p", "s.m < (f * 2.5)":
    // a computed wide value beside a read whose address is worked out, its
    // index often a byte.
    NodeP wideBesideRead()
    {
        static const std::vector<std::string> kOps = {"^", "+", "-", "|", "&", "*", "<", "==", "!=", "+"};
        const std::string op = rng_.pick(kOps);
        NodeP wide = computedWide();
        ++byteIndexes_;
        NodeP other = computedRead();
        --byteIndexes_;
        const bool wideLeft = rng_.chance(80);
        NodeP a = wideLeft ? std::move(wide) : std::move(other);
        NodeP b = wideLeft ? std::move(other) : std::move(wide);
        if (op == "&" || op == "|" || op == "^") {
            a = integral(a);
            b = integral(b);
        }
        return binary(op, std::move(a), std::move(b));
    }

    // "*ip + c++", "q->i - --c", "a[k] * c--": a read whose address is in a
    // register beside a ++, -- or assignment of a char (an integer now and
    // then), on either side. The oracle drops a pair that touches one
    // object from both sides.
    NodeP readBesideCharEffect()
    {
        static const std::vector<std::string> kOps = {"+", "-", "*", "&", "|", "^", "<", "==", "!=", "+"};
        const std::string op = rng_.pick(kOps);
        ++byteIndexes_;
        NodeP other = computedRead();
        --byteIndexes_;
        NodeP effect = effectOn(sideLvalue(0, rng_.chance(85)));
        const bool readLeft = rng_.chance(75);
        NodeP a = readLeft ? std::move(other) : std::move(effect);
        NodeP b = readLeft ? std::move(effect) : std::move(other);
        if (op == "&" || op == "|" || op == "^") {
            a = integral(a);
            b = integral(b);
        }
        return binary(op, std::move(a), std::move(b));
    }

    // "sum * 31 + buf[i++]", "lf() + (x += 3)", "(lw << 1) - (x = k)": a
    // computed long or float waits in registers while a local of a function
    // whose locals lie out of the frame's short reach is counted or assigned
    // to its right.
    NodeP wideBesideFarEffect()
    {
        std::vector<int> locals;
        for (int id : scope_->scalars)
            if (!isGlobal(id) && id != ck_ && isInteger(p_.vars[id].ty))
                locals.push_back(id);
        if (locals.empty())
            return readBesideCharEffect();
        static const std::vector<std::string> kOps = {"+", "-", "*", "<", "==", "!=", "+", "-"};
        const std::string op = rng_.pick(kOps);
        NodeP wide = computedWide();
        NodeP effect = effectOn(varRef(rng_.pick(locals)));
        return binary(op, std::move(wide), std::move(effect));
    }

    // --- Statements ------------------------------------------------------------------

    static StmtP exprStmt(NodeP e)
    {
        auto s = std::make_shared<Stmt>();
        s->kind = SK::Expr;
        s->expr = std::move(e);
        return s;
    }

    NodeP assignment(int depth)
    {
        NodeP target = lvalue(true);
        static const std::vector<std::string> kOps = {"=", "=", "=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^="};
        std::string op = rng_.pick(kOps);
        NodeP value = expression(depth);
        const bool integerOnly = op == "%=" || op == "<<=" || op == ">>=" || op == "&=" || op == "|=" || op == "^=";
        if (integerOnly && target->ty == Ty::Float)
            op = "+=";
        else if (integerOnly)
            value = integral(value);
        if (op == "<<=" || op == ">>=") {
            const int mask = rng_.chance(40) ? 7 : widthOf(promoted(target->ty)) - 1;
            value = binary("&", value, makeConst(makeInteger(Ty::Int, mask)));
        }
        NodeP node = makeNode(NK::Assign, target->ty);
        node->op = op;
        node->kids = {target, value};
        return node;
    }

    NodeP incDec()
    {
        NodeP target = lvalue(true);
        NodeP node = makeNode(NK::IncDec, target->ty);
        node->op = rng_.chance(50) ? "++" : "--";
        node->prefix = rng_.chance(50);
        node->kids.push_back(target);
        return node;
    }

    // ck = ck * 31u + (unsigned)(e): a running checksum of the values seen.
    StmtP probe()
    {
        NodeP e = expression(rng_.range(1, 3));
        if (e->ty == Ty::Float)
            e = cast(Ty::Long, e);
        NodeP mix = binary("+", binary("*", read(varRef(ck_)), makeConst(makeInteger(Ty::UInt, 31))), cast(Ty::UInt, e));
        NodeP node = makeNode(NK::Assign, Ty::UInt);
        node->op = "=";
        node->kids = {varRef(ck_), mix};
        return exprStmt(node);
    }

    std::vector<StmtP> statements(int count, int depth)
    {
        std::vector<StmtP> list;
        for (int i = 0; i < count; ++i)
            if (StmtP s = statement(depth))
                list.push_back(labelled(s));
        return list;
    }

    // Now and then one or two goto labels in front of the statement.
    StmtP labelled(StmtP s)
    {
        if (rng_.chance(6)) {
            const int count = rng_.chance(25) ? 2 : 1;
            for (int i = 0; i < count; ++i)
                s->labels.push_back("L" + std::to_string(labels_++));
        }
        return s;
    }

    // A body of one statement, printed without braces: the whole body of
    // the construct, labelled now and then.
    void bareBody(Stmt& s, int depth)
    {
        s.bare = true;
        s.body = {labelled(statement(depth + 1))};
    }

    int takeCounter()
    {
        if (scope_->freeCounters.empty()) {
            static const Ty kCounterTypes[] = {Ty::Int, Ty::UChar, Ty::UInt, Ty::Long, Ty::Int};
            const int id = addVar("i", VarKind::Scalar, kCounterTypes[rng_.below(5)]);
            fn_->locals.push_back(id);
            return id;
        }
        const int id = scope_->freeCounters.back();
        scope_->freeCounters.pop_back();
        return id;
    }

    StmtP loop(int depth)
    {
        auto s = std::make_shared<Stmt>();
        const int r = rng_.below(10);
        s->kind = r < 6 ? SK::For : r < 8 ? SK::While : SK::DoWhile;
        s->counter = takeCounter();
        s->count = rng_.range(1, scope_->loopDepth ? 4 : 6);
        if (s->kind == SK::For) {
            s->down = rng_.chance(25);
            s->step = !s->down && rng_.chance(20) ? 2 : 1;
        }
        scope_->counters.push_back(s->counter);
        ++scope_->loopDepth;
        const bool wasInSwitch = scope_->inSwitch;
        scope_->inSwitch = false;
        if (s->kind == SK::For && rng_.chance(15))
            bareBody(*s, depth);
        else
            s->body = statements(rng_.range(1, 4), depth + 1);
        scope_->inSwitch = wasInSwitch;
        --scope_->loopDepth;
        scope_->counters.pop_back();
        scope_->freeCounters.push_back(s->counter);
        return s;
    }

    StmtP switchStatement(int depth)
    {
        auto s = std::make_shared<Stmt>();
        s->kind = SK::Switch;
        NodeP e = integral(expression(1));
        if (rng_.chance(70))
            e = binary(rng_.chance(50) ? "&" : "%", e, makeConst(makeInteger(Ty::Int, rng_.range(3, 7))));
        s->expr = e;
        std::vector<int> values;
        const int cases = rng_.range(1, 4);
        for (int i = 0; i < cases; ++i) {
            const int v = rng_.range(0, 7);
            if (std::find(values.begin(), values.end(), v) == values.end())
                values.push_back(v);
        }
        const bool wasInSwitch = scope_->inSwitch;
        scope_->inSwitch = true;
        if (rng_.chance(12)) {
            // "switch (e) case 3: s;" or "switch (e) default: s;"
            Case c;
            c.isDefault = rng_.chance(30);
            c.value = values[0];
            c.body = {labelled(statement(depth + 1))};
            c.endsWithBreak = false;
            s->cases.push_back(c);
            s->bare = true;
            scope_->inSwitch = wasInSwitch;
            return s;
        }
        for (int v : values) {
            Case c;
            c.value = v;
            c.body = statements(rng_.range(0, 2), depth + 1);
            c.endsWithBreak = rng_.chance(70);
            s->cases.push_back(c);
        }
        if (rng_.chance(60)) {
            Case c;
            c.isDefault = true;
            c.body = statements(rng_.range(1, 2), depth + 1);
            c.endsWithBreak = rng_.chance(50);
            const size_t at = rng_.below(static_cast<int>(s->cases.size()) + 1);
            s->cases.insert(s->cases.begin() + at, c);
        }
        scope_->inSwitch = wasInSwitch;
        return s;
    }

    StmtP ifStatement(int depth, NodeP condition)
    {
        auto s = std::make_shared<Stmt>();
        s->kind = SK::If;
        s->expr = condition ? condition : expression(rng_.range(1, 3));
        if (rng_.chance(15))
            bareBody(*s, depth);
        else
            s->body = statements(rng_.range(1, 3), depth + 1);
        if (rng_.chance(40))
            s->orelse = statements(rng_.range(1, 2), depth + 1);
        return s;
    }

    StmtP jump(SK kind)
    {
        auto j = std::make_shared<Stmt>();
        j->kind = kind;
        auto s = std::make_shared<Stmt>();
        s->kind = SK::If;
        s->expr = expression(rng_.range(1, 2));
        s->body.push_back(j);
        return s;
    }

    StmtP pointerStatement()
    {
        std::vector<int> ptrs;
        for (int id : scope_->scalarPtrs)
            if (!(scope_->pure && isGlobal(id)))
                ptrs.push_back(id);
        if (ptrs.empty())
            return nullptr;
        const int ptr = rng_.pick(ptrs);
        auto s = std::make_shared<Stmt>();
        s->kind = SK::PtrSet;
        s->target = ptrVar(ptr);
        if (rng_.chance(15)) {
            s->step = rng_.chance(70) ? 1 : rng_.range(-1, 2);
            if (s->step == 0)
                s->step = 1;
            return s;
        }
        // A global pointer holds only addresses of globals.
        s->expr = scalarAddress(p_.vars[ptr].ty, !isGlobal(ptr));
        return s->expr ? s : nullptr;
    }

    StmtP structCopy()
    {
        int to = -1, from = -1;
        NodeP target = structDesignator(to, true);
        NodeP source = structDesignator(from, false);
        if (!target || !source || to != from)
            return nullptr;
        auto s = std::make_shared<Stmt>();
        s->kind = SK::StructCopy;
        s->target = target;
        s->expr = source;
        return s;
    }

    StmtP callStatement()
    {
        const std::vector<int> ids = callable(false);
        if (ids.empty())
            return nullptr;
        const int f = rng_.pick(ids);
        NodeP call = callOf(f, 2);
        if (!call)
            return nullptr;
        if (p_.functions[f].returnsVoid || rng_.chance(30))
            return exprStmt(call);
        // The result goes to a plain variable: nothing else in the statement
        // is evaluated beside the call.
        std::vector<int> targets;
        for (int id : scope_->scalars)
            if (id != ck_ && !(scope_->pure && isGlobal(id)))
                targets.push_back(id);
        NodeP node = makeNode(NK::Assign, Ty::Int);
        NodeP target = varRef(rng_.pick(targets));
        node->ty = target->ty;
        node->op = "=";
        node->kids = {target, call};
        return exprStmt(node);
    }

    // --- Side effects on both sides of an operator ------------------------------

    // An integer lvalue to count or assign, of the style asked for (0 any,
    // 1 through a pointer, 2 a member), a char when asked, its indexes
    // constants so that only the object itself is touched.
    NodeP sideLvalue(int style, bool wantChar)
    {
        indexNest_ += 2;
        NodeP best;
        for (int attempt = 0; attempt < 25; ++attempt) {
            NodeP candidate = lvalue(true);
            if (!isInteger(candidate->ty))
                continue;
            const bool styled = style == 0 || (style == 1 && candidate->kind == NK::Deref) ||
                                (style == 2 && candidate->kind == NK::Member);
            if (!best || (styled && (!wantChar || candidate->ty == Ty::UChar)))
                best = candidate;
            if (styled && (!wantChar || candidate->ty == Ty::UChar))
                break;
        }
        indexNest_ -= 2;
        return best ? best : lvalue(true);
    }

    // An increment, an assignment of a constant or a compound assignment of one.
    NodeP effectOn(NodeP target)
    {
        const int r = rng_.below(100);
        if (r < 60) {
            NodeP node = makeNode(NK::IncDec, target->ty);
            node->op = rng_.chance(50) ? "++" : "--";
            node->prefix = rng_.chance(50);
            node->kids.push_back(std::move(target));
            return node;
        }
        static const std::vector<std::string> kOps = {"+=", "-=", "|=", "^=", "&="};
        std::string op = r < 80 ? "=" : rng_.pick(kOps);
        if (op != "=" && op != "+=" && op != "-=" && !isInteger(target->ty))
            op = "+=";
        NodeP node = makeNode(NK::Assign, target->ty);
        node->op = op;
        NodeP value = constant(isInteger(target->ty) && op != "=" ? Ty::Int : target->ty);
        if (op != "=")
            value = makeConst(makeInteger(Ty::Int, rng_.range(0, 9)));
        node->kids = {std::move(target), std::move(value)};
        return node;
    }

    // Two side effects on distinct objects as the operands of one operator
    // ("a++ + ++b", "(*p)++ * (*q)--", "s.m++ + t.m++", "a++ + (b = 4)").
    // The oracle drops a pair that touches one object from both sides.
    NodeP sidedBinary()
    {
        if ((fn_->frameFiller || fn_->frameFillerBelow) && rng_.chance(30))
            return wideBesideFarEffect();
        if (rng_.chance(30))
            return readBesideCharEffect();
        const int r = rng_.below(100);
        const int style = r < 40 ? 0 : r < 70 ? (scope_->scalarPtrs.empty() ? 0 : 1) : 2;
        const bool wantChar = rng_.chance(60);
        NodeP a = sideLvalue(style, wantChar);
        NodeP b = sideLvalue(style, wantChar);
        for (int attempt = 0; attempt < 5 && a->kind == NK::VarRef && b->kind == NK::VarRef && a->id == b->id; ++attempt)
            b = sideLvalue(0, false);
        NodeP left = effectOn(std::move(a));
        NodeP right = effectOn(std::move(b));
        static const std::vector<std::string> kOps = {"+", "+", "-", "*", "&", "|", "^", "<", ">", "<=", ">=",
                                                      "==", "!=", "/", "%"};
        const std::string op = rng_.pick(kOps);
        if (op == "%" || op == "&" || op == "|" || op == "^") {
            left = integral(std::move(left));
            right = integral(std::move(right));
        }
        return binary(op, std::move(left), std::move(right));
    }

    // "while (x++ < y--)": two variables the condition counts toward each other.
    StmtP countingWhile(int depth)
    {
        static const Ty kTypes[] = {Ty::UChar, Ty::UChar, Ty::UChar, Ty::Int, Ty::UInt, Ty::Long};
        const Ty ty = kTypes[rng_.below(6)];
        const int x = addVar("i", VarKind::Scalar, ty);
        const int y = addVar("i", VarKind::Scalar, ty);
        fn_->locals.push_back(x);
        fn_->locals.push_back(y);
        const int start = rng_.range(0, 200);
        const int end = std::min(255, start + rng_.range(-2, 12));
        auto block = std::make_shared<Stmt>();
        block->kind = SK::Block;
        block->body.push_back(assign(varRef(x), makeConst(makeInteger(ty, start))));
        block->body.push_back(assign(varRef(y), makeConst(makeInteger(ty, end))));
        auto loop = std::make_shared<Stmt>();
        loop->kind = SK::CondWhile;
        auto count = [&](int id, const char* op) {
            NodeP node = makeNode(NK::IncDec, ty);
            node->op = op;
            node->prefix = rng_.chance(30);
            node->kids.push_back(varRef(id));
            return node;
        };
        loop->expr = binary(rng_.chance(75) ? "<" : "<=", count(x, "++"), count(y, "--"));
        scope_->counters.push_back(x);
        scope_->counters.push_back(y);
        ++scope_->loopDepth;
        const bool wasInSwitch = scope_->inSwitch;
        scope_->inSwitch = false;
        loop->body = statements(rng_.range(1, 3), depth + 1);
        scope_->inSwitch = wasInSwitch;
        --scope_->loopDepth;
        scope_->counters.pop_back();
        scope_->counters.pop_back();
        block->body.push_back(loop);
        return block;
    }

    // A statement with side effects on both sides of an operator: assigned,
    // mixed into the checksum, as a condition, or counting a loop.
    StmtP sidedStatement(int depth)
    {
        const int r = rng_.below(100);
        if (r < 20 && depth < 3 && scope_->loopDepth < 2)
            return countingWhile(depth);
        if (r < 40 && depth < 3)
            return ifStatement(depth, sidedBinary());
        NodeP e = sidedBinary();
        if (r < 65 && !scope_->pure) {
            if (e->ty == Ty::Float)
                e = cast(Ty::Long, e);
            NodeP mix = binary("+", binary("*", read(varRef(ck_)), makeConst(makeInteger(Ty::UInt, 31))), cast(Ty::UInt, e));
            NodeP node = makeNode(NK::Assign, Ty::UInt);
            node->op = "=";
            node->kids = {varRef(ck_), mix};
            return exprStmt(node);
        }
        indexNest_ += 2;
        NodeP target = lvalue(true);
        indexNest_ -= 2;
        NodeP node = makeNode(NK::Assign, target->ty);
        node->op = rng_.chance(75) || !isInteger(target->ty) ? "=" : "+=";
        node->kids = {std::move(target), std::move(e)};
        return exprStmt(node);
    }

    // [v =] sprintf (pb, format, value): one integer conversion.
    StmtP printStatement()
    {
        struct Format {
            const char* text;
            Ty ty;
        };
        static const std::vector<Format> kFormats = {
            {"%d", Ty::Int},   {"%u", Ty::UInt},   {"%x", Ty::UInt},   {"%X", Ty::UInt},  {"%o", Ty::UInt},
            {"%ld", Ty::Long}, {"%lu", Ty::ULong}, {"%lx", Ty::ULong}, {"%5d", Ty::Int},  {"%-6u", Ty::UInt},
            {"%04x", Ty::UInt}, {"n%d", Ty::Int},  {"%d", Ty::Int},    {"%ld", Ty::Long}};
        const Format& format = rng_.pick(kFormats);
        NodeP e = expression(rng_.range(0, 2));
        NodeP node = makeNode(NK::Sprintf, Ty::Int);
        node->id = p_.printBuffer;
        node->op = format.text;
        node->kids.push_back(e->ty == format.ty ? e : cast(format.ty, e));
        std::vector<int> targets;
        for (int id : scope_->scalars)
            if (id != ck_ && !isGlobal(id))
                targets.push_back(id);
        if (targets.empty() || rng_.chance(50))
            return exprStmt(node);
        NodeP target = varRef(rng_.pick(targets));
        NodeP assignment = makeNode(NK::Assign, target->ty);
        assignment->op = "=";
        assignment->kids = {std::move(target), std::move(node)};
        return exprStmt(assignment);
    }

    StmtP statement(int depth)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (rng_.chance(6))
                return sidedStatement(depth);
            if (prints_ && !scope_->pure && rng_.chance(6))
                return printStatement();
            if (prints_ && rng_.chance(4))
                if (NodeP bit = bitOperation(rng_.chance(50) ? "SET" : "RES"))
                    return exprStmt(bit);
            const int r = rng_.below(100);
            if (r < 26)
                return exprStmt(assignment(rng_.range(1, 3)));
            if (r < 38 && !scope_->pure)
                return probe();
            if (r < 46 && depth < 3)
                return ifStatement(depth, nullptr);
            if (r < 55 && depth < 3 && scope_->loopDepth < 2)
                return loop(depth);
            if (r < 59 && depth < 3)
                return switchStatement(depth);
            if (r < 63)
                return exprStmt(incDec());
            if (r < 75 && !scope_->pure) {
                if (StmtP s = callStatement())
                    return s;
                continue;
            }
            if (r < 78 && depth < 3) {
                // A side effect on the right of "&&" or "||".
                NodeP right = rng_.chance(70) ? assignment(1) : incDec();
                if (rng_.chance(50))
                    right = binary(rng_.pick(std::vector<std::string>{"<", ">", "==", "!="}), right, constant(Ty::Int));
                return ifStatement(depth, binary(rng_.chance(50) ? "&&" : "||", expression(rng_.range(1, 2)), right));
            }
            if (r < 80) {
                NodeP node = makeNode(NK::Cond, Ty::Int);
                NodeP a = assignment(1), b = assignment(1);
                node->ty = commonType(a->ty, b->ty);
                node->kids = {expression(rng_.range(1, 2)), a, b};
                return exprStmt(node);
            }
            if (r < 82) {
                NodeP a = assignment(1), b = rng_.chance(50) ? assignment(1) : incDec();
                NodeP node = makeNode(NK::Comma, b->ty);
                node->kids = {a, b};
                return exprStmt(node);
            }
            if (r < 86 && (!scope_->pure || !scope_->scalarPtrs.empty())) {
                if (StmtP s = pointerStatement())
                    return s;
                continue;
            }
            if (r < 89 && !scope_->pure) {
                if (StmtP s = structCopy())
                    return s;
                continue;
            }
            if (r < 95 && scope_->loopDepth > 0 && !scope_->inSwitch)
                return jump(rng_.chance(50) ? SK::Break : SK::Continue);
            if (r < 97 && scope_->inSwitch)
                return jump(SK::Break);
            if (!scope_->isMain && fn_->body.size() < 100) {
                StmtP s = jump(SK::Return);
                s->body[0]->ty = fn_->ret;
                if (!fn_->returnsVoid)
                    s->body[0]->expr = expression(rng_.range(1, 2));
                return s;
            }
        }
        return exprStmt(assignment(1));
    }

    // --- Functions ----------------------------------------------------------------------

    void openScope(Scope& s)
    {
        for (int g : p_.globals)
            addToScope(s, g);
    }

    StmtP assign(NodeP target, NodeP value)
    {
        NodeP node = makeNode(NK::Assign, target->ty);
        node->op = "=";
        node->kids = {target, value};
        return exprStmt(node);
    }

    // Every cell of the variable assigned.
    void initialise(int id, std::vector<StmtP>& list)
    {
        const Var& v = p_.vars[id];
        switch (v.kind) {
        case VarKind::Scalar:
            list.push_back(assign(varRef(id), id == ck_ || rng_.chance(60) ? constant(v.ty) : expression(rng_.range(0, 2))));
            break;
        case VarKind::Array1:
        case VarKind::Array2:
            for (int i = 0; i < v.n; ++i)
                for (int j = 0; j < (v.kind == VarKind::Array2 ? v.m : 1); ++j) {
                    NodeP node = makeNode(v.kind == VarKind::Array2 ? NK::Elem2 : NK::Elem1, v.ty);
                    node->id = id;
                    node->kids.push_back(makeConst(makeInteger(Ty::Int, i)));
                    if (v.kind == VarKind::Array2)
                        node->kids.push_back(makeConst(makeInteger(Ty::Int, j)));
                    list.push_back(assign(node, rng_.chance(60) ? constant(v.ty) : expression(1)));
                }
            break;
        case VarKind::Struct:
        case VarKind::StructArray: {
            const StructDef& def = p_.structs[v.structId];
            for (int i = 0; i < (v.kind == VarKind::StructArray ? v.n : 1); ++i)
                for (size_t m = 0; m < def.members.size(); ++m)
                    for (int k = 0; k < std::max(1, def.members[m].length); ++k) {
                        NodeP s = makeNode(v.kind == VarKind::Struct ? NK::StructVar : NK::StructElem, Ty::Int);
                        s->id = id;
                        if (v.kind == VarKind::StructArray)
                            s->kids.push_back(makeConst(makeInteger(Ty::Int, i)));
                        NodeP node = makeNode(NK::Member, def.members[m].ty);
                        node->member = static_cast<int>(m);
                        node->kids.push_back(s);
                        if (def.members[m].length)
                            node->kids.push_back(makeConst(makeInteger(Ty::Int, k)));
                        list.push_back(assign(node, rng_.chance(60) ? constant(node->ty) : expression(1)));
                    }
            break;
        }
        case VarKind::ScalarPtr: {
            auto s = std::make_shared<Stmt>();
            s->kind = SK::PtrSet;
            s->target = ptrVar(id);
            s->expr = scalarAddress(v.ty, !isGlobal(id));
            if (s->expr && s->expr->kind == NK::PtrVar)
                s->expr = scalarAddress(v.ty, !isGlobal(id));
            if (s->expr && s->expr->kind != NK::PtrVar)
                list.push_back(s);
            break;
        }
        case VarKind::StructPtr: {
            const Var fake = v;
            std::vector<int> structs;
            for (int sid : scope_->structs)
                if (p_.vars[sid].structId == v.structId)
                    structs.push_back(sid);
            if (structs.empty())
                break;
            const int target = rng_.pick(structs);
            NodeP designator = makeNode(p_.vars[target].kind == VarKind::Struct ? NK::StructVar : NK::StructElem, Ty::Int);
            designator->id = target;
            if (p_.vars[target].kind == VarKind::StructArray)
                designator->kids.push_back(makeConst(makeInteger(Ty::Int, rng_.below(p_.vars[target].n))));
            auto s = std::make_shared<Stmt>();
            s->kind = SK::PtrSet;
            s->target = ptrVar(id);
            s->expr = makeNode(NK::AddrOf, Ty::Int);
            s->expr->kids.push_back(designator);
            list.push_back(s);
            (void)fake;
            break;
        }
        case VarKind::LibPtr:
            if (!v.initialised) {
                auto s = std::make_shared<Stmt>();
                s->kind = SK::TableSet;
                s->counter = id;
                s->count = -1;
                list.push_back(s);
            }
            break;
        case VarKind::FuncTable:
            for (int i = 0; i < v.n && !v.initialised; ++i) {
                auto s = std::make_shared<Stmt>();
                s->kind = SK::TableSet;
                s->counter = id;
                s->count = i;
                s->step = p_.tableEntries[i];
                list.push_back(s);
            }
            break;
        }
    }

    void makeFunction(bool inTable)
    {
        Function f;
        const int fid = static_cast<int>(p_.functions.size());
        f.name = (inTable ? "t" : "f") + std::to_string(fid);
        f.inTable = inTable;
        f.pure = inTable || rng_.chance(45);
        f.returnsVoid = !inTable && !f.pure && rng_.chance(25);
        f.ret = inTable ? Ty::Int : anyType();
        p_.functions.push_back(f);
        fn_ = &p_.functions.back();
        Scope scope;
        scope.function = fid;
        scope.pure = f.pure;
        scope_ = &scope;
        openScope(scope);
        const int params = inTable ? 2 : rng_.range(0, 6);
        for (int i = 0; i < params; ++i) {
            const int r = rng_.below(100);
            int id;
            if (inTable || r < 65) {
                id = addVar("p", VarKind::Scalar, inTable ? Ty::Int : anyType());
            } else if (r < 88) {
                id = addVar("p", VarKind::ScalarPtr, p_.vars[p_.globals[1 + rng_.below(4)]].ty);
            } else {
                id = addVar("p", VarKind::StructPtr, Ty::Int);
                p_.vars[id].structId = rng_.below(static_cast<int>(p_.structs.size()));
            }
            fn_->params.push_back(id);
            addToScope(scope, id);
        }
        body(scope, inTable ? rng_.range(0, 2) : rng_.range(2, 6));
        scope_ = nullptr;
        fn_ = nullptr;
    }

    void locals(Scope& scope, std::vector<StmtP>& prologue, int scalars)
    {
        std::vector<int> mine;
        for (int i = 0; i < scalars; ++i)
            mine.push_back(addVar("l", VarKind::Scalar, anyType()));
        if (rng_.chance(30)) {
            const int id = addVar("la", VarKind::Array1, anyType());
            p_.vars[id].n = rng_.range(2, 4);
            mine.push_back(id);
        }
        if (rng_.chance(30))
            mine.push_back(addVar("lp", VarKind::ScalarPtr, anyType()));
        for (int id : mine) {
            fn_->locals.push_back(id);
            addToScope(scope, id);
        }
        for (int id : mine)
            initialise(id, prologue);
    }

    // A quarter of the functions put their locals beyond an 8-bit
    // displacement from the frame pointer (a buffer before them), some
    // beyond an 8-bit offset from the stack pointer (a buffer after them).
    void farFrame()
    {
        if (rng_.chance(25))
            fn_->frameFiller = rng_.range(129, 200);
        else if (rng_.chance(12))
            fn_->frameFillerBelow = rng_.range(256, 300);
    }

    void body(Scope& scope, int count)
    {
        std::vector<StmtP> list;
        farFrame();
        locals(scope, list, rng_.range(1, 4));
        std::vector<StmtP> rest = statements(count, 0);
        list.insert(list.end(), rest.begin(), rest.end());
        if (!fn_->returnsVoid) {
            auto r = std::make_shared<Stmt>();
            r->kind = SK::Return;
            r->ty = fn_->ret;
            r->expr = expression(rng_.range(1, 3));
            list.push_back(r);
        }
        fn_->body = list;
    }

    void makeMain()
    {
        Function f;
        f.name = "main";
        f.ret = Ty::Int;
        const int fid = static_cast<int>(p_.functions.size());
        p_.functions.push_back(f);
        fn_ = &p_.functions.back();
        Scope scope;
        scope.function = fid;
        scope.isMain = true;
        scope_ = &scope;
        openScope(scope);
        std::vector<StmtP> list;
        // Function pointers first (the other values may call through them),
        // then scalars and aggregates, pointers last: their targets exist then.
        const auto isFunctionPointer = [&](int g) {
            return p_.vars[g].kind == VarKind::FuncTable || p_.vars[g].kind == VarKind::LibPtr;
        };
        for (int g : p_.globals)
            if (isFunctionPointer(g))
                initialise(g, list);
        for (int g : p_.globals)
            if (!isFunctionPointer(g) && p_.vars[g].kind != VarKind::ScalarPtr && p_.vars[g].kind != VarKind::StructPtr)
                initialise(g, list);
        for (int g : p_.globals)
            if (p_.vars[g].kind == VarKind::ScalarPtr || p_.vars[g].kind == VarKind::StructPtr)
                initialise(g, list);
        std::vector<StmtP> prologue;
        farFrame();
        locals(scope, prologue, rng_.range(1, 3));
        list.insert(list.end(), prologue.begin(), prologue.end());
        std::vector<StmtP> rest = statements(rng_.range(5, 14), 0);
        if (prints_)
            rest.insert(rest.begin() + rng_.below(static_cast<int>(rest.size()) + 1), printStatement());
        list.insert(list.end(), rest.begin(), rest.end());
        results(list);
        auto r = std::make_shared<Stmt>();
        r->kind = SK::Return;
        r->ty = Ty::Int;
        r->expr = makeConst(makeInteger(Ty::Int, 0));
        list.push_back(r);
        fn_->body = list;
        scope_ = nullptr;
        fn_ = nullptr;
    }

    // Every global's cells into the result area, and what each pointer points at.
    void results(std::vector<StmtP>& list)
    {
        int offset = 0;
        auto store = [&](NodeP lvalue, const std::string& label) {
            auto s = std::make_shared<Stmt>();
            s->kind = SK::Result;
            s->ty = lvalue->ty;
            s->offset = offset;
            s->label = label;
            s->expr = read(lvalue);
            offset += sizeOf(s->ty);
            list.push_back(s);
        };
        for (int g : p_.globals) {
            const Var& v = p_.vars[g];
            switch (v.kind) {
            case VarKind::Scalar: store(varRef(g), v.name); break;
            case VarKind::Array1:
            case VarKind::Array2:
                for (int i = 0; i < v.n; ++i)
                    for (int j = 0; j < (v.kind == VarKind::Array2 ? v.m : 1); ++j) {
                        NodeP node = makeNode(v.kind == VarKind::Array2 ? NK::Elem2 : NK::Elem1, v.ty);
                        node->id = g;
                        node->kids.push_back(makeConst(makeInteger(Ty::Int, i)));
                        std::string label = v.name + "[" + std::to_string(i) + "]";
                        if (v.kind == VarKind::Array2) {
                            node->kids.push_back(makeConst(makeInteger(Ty::Int, j)));
                            label += "[" + std::to_string(j) + "]";
                        }
                        store(node, label);
                    }
                break;
            case VarKind::Struct:
            case VarKind::StructArray: {
                const StructDef& def = p_.structs[v.structId];
                for (int i = 0; i < (v.kind == VarKind::StructArray ? v.n : 1); ++i)
                    for (size_t m = 0; m < def.members.size(); ++m)
                        for (int k = 0; k < std::max(1, def.members[m].length); ++k) {
                            NodeP s = makeNode(v.kind == VarKind::Struct ? NK::StructVar : NK::StructElem, Ty::Int);
                            s->id = g;
                            std::string label = v.name;
                            if (v.kind == VarKind::StructArray) {
                                s->kids.push_back(makeConst(makeInteger(Ty::Int, i)));
                                label += "[" + std::to_string(i) + "]";
                            }
                            label += "." + def.members[m].name;
                            NodeP node = makeNode(NK::Member, def.members[m].ty);
                            node->member = static_cast<int>(m);
                            node->kids.push_back(s);
                            if (def.members[m].length) {
                                node->kids.push_back(makeConst(makeInteger(Ty::Int, k)));
                                label += "[" + std::to_string(k) + "]";
                            }
                            store(node, label);
                        }
                break;
            }
            case VarKind::ScalarPtr: {
                NodeP node = makeNode(NK::Deref, v.ty);
                node->kids.push_back(ptrVar(g));
                store(node, "*" + v.name);
                break;
            }
            default: break;
            }
        }
    }
};

// The dialect refuses a division by a constant zero even where the program
// never runs it: such a divisor becomes 1.
void noConstantZeroDivisors(const NodeP& node)
{
    if (!node)
        return;
    for (const NodeP& kid : node->kids)
        noConstantZeroDivisors(kid);
    const bool divides = (node->kind == NK::Binary && (node->op == "/" || node->op == "%")) ||
                         (node->kind == NK::Assign && (node->op == "/=" || node->op == "%="));
    if (!divides)
        return;
    Value v;
    bool constant = constantValue(node->kids[1], v);
    if (!constant) {
        // A divisor of constants that is itself undefined is refused the same way.
        std::vector<NodeP> pending{node->kids[1]};
        bool reads = false;
        while (!pending.empty()) {
            NodeP n = pending.back();
            pending.pop_back();
            reads |= n->kind != NK::Const && n->kind != NK::Unary && n->kind != NK::Cast && n->kind != NK::Binary;
            pending.insert(pending.end(), n->kids.begin(), n->kids.end());
        }
        if (reads)
            return;
    } else if (v.isTrue()) {
        return;
    }
    const Ty ty = node->kids[1]->ty;
    node->kids[1] = makeConst(ty == Ty::Float ? makeFloat(1.0f) : makeInteger(ty, 1));
}

void noConstantZeroDivisors(const std::vector<StmtP>& list)
{
    for (const StmtP& s : list) {
        noConstantZeroDivisors(s->expr);
        noConstantZeroDivisors(s->target);
        noConstantZeroDivisors(s->body);
        noConstantZeroDivisors(s->orelse);
        for (const Case& c : s->cases)
            noConstantZeroDivisors(c.body);
    }
}

bool linesFit(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.size() >= 160)
            return false;
    return true;
}

}  // namespace

// The value of an expression the compiler folds to a constant: one of
// constants only; a remainder by one, a product with zero, or a quotient or
// remainder of zero, which it folds to zero whatever the other operand
// reads; a "?:" whose condition is constant and whose chosen operand is;
// or a comma whose right operand is. False when it reads anything else or
// its value is undefined.
bool constantValue(const NodeP& node, Value& out)
{
    const auto zero = [&] {
        out = node->ty == Ty::Float ? makeFloat(0.0f) : makeInteger(node->ty, 0);
        return true;
    };
    switch (node->kind) {
    case NK::Const: out = node->value; return true;
    case NK::Unary: {
        Value v;
        return constantValue(node->kids[0], v) && unaryOp(node->op[0], v, out);
    }
    case NK::Cast: {
        Value v;
        return constantValue(node->kids[0], v) && convert(v, node->ty, out);
    }
    case NK::Binary: {
        Value a, b;
        if (node->op == "&&" || node->op == "||") {
            // Folded when both operands are constants; a left operand that
            // decides alone leaves a value the code loads.
            if (!constantValue(node->kids[0], a) || !constantValue(node->kids[1], b))
                return false;
            const bool truth = node->op == "&&" ? a.isTrue() && b.isTrue() : a.isTrue() || b.isTrue();
            out = makeInteger(Ty::Int, truth ? 1 : 0);
            return true;
        }
        const bool leftConstant = constantValue(node->kids[0], a);
        const bool rightConstant = constantValue(node->kids[1], b);
        if (node->op == "%" && rightConstant && b.ty != Ty::Float && b.integer() == 1)
            return zero();
        if (node->op == "*" && ((leftConstant && !a.isTrue()) || (rightConstant && !b.isTrue())))
            return zero();
        if ((node->op == "/" || node->op == "%") && leftConstant && !a.isTrue())
            return zero();
        return leftConstant && rightConstant && binaryOp(node->op, a, b, out);
    }
    case NK::Cond: {
        // A constant condition chooses its operand while compiling.
        Value c, v;
        return constantValue(node->kids[0], c) && constantValue(node->kids[c.isTrue() ? 1 : 2], v) &&
               convert(v, node->ty, out);
    }
    case NK::Comma: return constantValue(node->kids[1], out);
    case NK::SizeofCall: out = node->value; return true;
    default: return false;
    }
}

Program generateProgram(uint64_t seed, Expectation& expectation)
{
    for (uint64_t attempt = 0;; ++attempt) {
        Program program = Generator(seed + attempt * 0x10000000000ull).build();
        program.seed = seed;
        addCrossingCode(program, seed + attempt * 0x10000000000ull);
        addStructValueCode(program, seed + attempt * 0x10000000000ull);
        for (const Function& f : program.functions)
            noConstantZeroDivisors(f.body);
        std::string why;
        if (settleProgram(program, expectation, why) && linesFit(printProgram(program)))
            return program;
    }
}

}  // namespace difftest
