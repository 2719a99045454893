// The program tree as C text (see printer.h).
#include "tests/difftest/printer.h"

#include "tests/difftest/crossing.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace difftest {

namespace {

// Turns a program tree into C source text and an expectation into the result lines that go with
// it. Printing takes two passes: a walk from the last function, main, first notes which functions
// and variables are reached, then the text is built in an order where names are declared before
// they are used. Statements, expressions, designators and pointers each have a routine that
// returns or emits text, and these call one another down the tree. The tree is only read; the sets
// of used names and one output stream are the shared state, and the sets must be complete before
// printing starts.
std::string typeName(Ty ty, bool plainChar)
{
    switch (ty) {
    case Ty::UChar: return plainChar ? "char" : "unsigned char";
    case Ty::Int: return "int";
    case Ty::UInt: return "unsigned";
    case Ty::Long: return "long";
    case Ty::ULong: return "unsigned long";
    case Ty::Float: return "float";
    }
    return "int";
}

// Spells a value as a C constant that has its type on a target with 16-bit int and 32-bit long.
// Negative numbers carry their own parentheses, because operand() adds none around a constant: a
// unary minus before -5 gives "-(-5)", where bare text would give the token "--".
std::string constText(const Value& v)
{
    char text[64];
    const long long i = static_cast<long long>(v.integer());
    switch (v.ty) {
    case Ty::UChar: std::snprintf(text, sizeof text, "(unsigned char)%lld", i); break;
    case Ty::Int:
        // C has no negative literals: -32768 is a minus applied to 32768, which does not fit a
        // 16-bit int and would make the expression long. The difference keeps the type int.
        if (i == -32768)
            return "(-32767 - 1)";
        std::snprintf(text, sizeof text, i < 0 ? "(%lld)" : "%lld", i);
        break;
    case Ty::UInt: std::snprintf(text, sizeof text, "%lldu", i); break;
    case Ty::Long:
        // As with int, 2147483648 does not fit a 32-bit long, so the lowest value is written as a
        // difference.
        if (i == -2147483648LL)
            return "(-2147483647L - 1)";
        std::snprintf(text, sizeof text, i < 0 ? "(%lldL)" : "%lldL", i);
        break;
    case Ty::ULong: std::snprintf(text, sizeof text, "%lluUL", static_cast<unsigned long long>(v.bits)); break;
    case Ty::Float: {
        // Nine significant digits are enough to bring a single-precision value back exactly.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v.f));
        std::string s = text;
        // %g drops the point of a whole number, so 3 would print as an integer constant. Adding
        // ".0" keeps it floating; a text with an exponent, such as 1e+10, is floating already.
        if (s.find_first_of(".e") == std::string::npos)
            s += ".0";
        return v.f < 0 ? "(" + s + ")" : s;
    }
    }
    return text;
}

// Serves for one printing: the constructor does the reachability walk and program() then appends
// to the stream, so a second call would repeat the text after the first. It keeps a reference to
// the program, which must outlive it.
class Printer {
public:
    explicit Printer(const Program& program) : p_(program) { collect(); }

    // Emits the sections in order of dependence: types first, then helpers and prototypes, then
    // globals, then function bodies.
    std::string program()
    {
        out_ << "/* difftest seed " << p_.seed << " */\n";
        if (p_.useIx)
            out_ << "#useix\n";
        out_ << p_.preprocessor;
        if (!p_.enumConstants.empty()) {
            out_ << "enum en {";
            for (size_t i = 0; i < p_.enumConstants.size(); ++i)
                out_ << (i ? ", " : " ") << p_.enumConstants[i].first << " = " << p_.enumConstants[i].second;
            out_ << " };\n";
        }
        // Structures are printed whether or not main reaches them; only functions and variables
        // are filtered.
        for (const StructDef& def : p_.structs) {
            out_ << "struct " << def.tag << " {\n";
            for (const Member& m : def.members) {
                out_ << "    " << typeName(m.ty, m.plainChar) << " " << m.name;
                if (m.length)
                    out_ << "[" << m.length << "]";
                out_ << ";\n";
            }
            out_ << "};\n";
        }
        // One helper for each pointed-at type, which hands its argument back as a typed pointer.
        // The void * parameter lets a caller pass an object pointer without a cast. They follow
        // the structures because a return type may name one.
        for (const auto& helper : pointerCalls_)
            out_ << helper.second << " *" << helper.first << "(void *p)\n{\n    return p;\n}\n\n";
        // Functions whose addresses are taken above their definitions are
        // declared first: those defined after main, and the entries of a
        // table given them where it is defined.
        for (size_t f = 0; f < p_.functions.size(); ++f)
            if (usedFunctions_.count(static_cast<int>(f)) && (p_.functions[f].late || inInitialisedTable(static_cast<int>(f))))
                out_ << heading(p_.functions[f]) << ";\n";
        // Globals come after the prototypes since a table's initialiser names functions. One with
        // a nonzero fixed address becomes a macro and gets no storage or initialiser.
        for (int g : p_.globals)
            if (usedVars_.count(g))
                out_ << (p_.vars[g].fixedAddress ? fixedDefinition(g) : declaration(g) + initialiser(g) + ";") << "\n";
        out_ << p_.crossing.text;
        out_ << p_.structValues.text;
        // Two passes over the same list: functions not marked late, then the late ones, each group
        // keeping its order in the tree. The last entry of the list is main, whatever its group.
        for (bool late : {false, true})
            for (size_t f = 0; f < p_.functions.size(); ++f)
                if (usedFunctions_.count(static_cast<int>(f)) && p_.functions[f].late == late)
                    function(p_.functions[f], f + 1 == p_.functions.size());
        return out_.str();
    }

private:
    const Program& p_;
    std::ostringstream out_;
    // Indices into the program's vars and functions, filled by collect(). What is absent here is
    // left out of the output, so a node kind that names a variable or function must be recorded
    // during the walk.
    std::set<int> usedVars_, usedFunctions_;
    std::map<std::string, std::string> pointerCalls_;   // the helper's name, the type it points at

    // --- What main reaches ----------------------------------------------------------

    void collect()
    {
        std::vector<int> pending{static_cast<int>(p_.functions.size()) - 1};
        // The outer loop repeats because a table may turn out to be used only after the bodies are
        // walked, and its entries then bring in bodies of their own. It ends when a round over the
        // tables adds no new function.
        while (!pending.empty()) {
            while (!pending.empty()) {
                const int f = pending.back();
                pending.pop_back();
                // A function already marked is skipped, which stops the walk on recursion and on
                // functions called from several places.
                if (!usedFunctions_.insert(f).second)
                    continue;
                // Parameters are marked even when the body never mentions them.
                for (int param : p_.functions[f].params)
                    usedVars_.insert(param);
                std::vector<int> calls;
                collectList(p_.functions[f].body, calls);
                pending.insert(pending.end(), calls.begin(), calls.end());
            }
            // A table given its entries where it is defined names them all.
            for (int g : p_.globals)
                if (usedVars_.count(g) && p_.vars[g].kind == VarKind::FuncTable && p_.vars[g].initialised)
                    for (int entry : p_.tableEntries)
                        if (!usedFunctions_.count(entry))
                            pending.push_back(entry);
        }
    }

    // Records what one expression names and appends the functions it calls to calls; the visiting
    // itself is left to collect(). Null nodes are allowed, since many statements have no target or
    // expression.
    void collectNode(const NodeP& node, std::vector<int>& calls)
    {
        if (!node)
            return;
        switch (node->kind) {
        case NK::Call:
        // A function named only in sizeof never runs, yet it still needs to be defined in the
        // text, so it counts as called.
        case NK::SizeofCall: calls.push_back(node->id); break;
        case NK::Sprintf: usedVars_.insert(node->id); break;
        case NK::LibCall:
            usedVars_.insert(node->id);
            // A library call with no argument node passes the variable in member instead, so that
            // variable needs a declaration too.
            if (node->member >= 0)
                usedVars_.insert(node->member);
            break;
        case NK::TableCall:
        case NK::VarRef:
        case NK::Elem1:
        case NK::Elem2:
        case NK::StructVar:
        case NK::StructElem:
        case NK::PtrVar: usedVars_.insert(node->id); break;
        // The map is keyed by the helper's name, so any number of uses with the same type yield
        // one definition.
        case NK::PtrCall: pointerCalls_[pointerCallName(*node)] = pointeeType(*node); break;
        default: break;
        }
        for (const NodeP& kid : node->kids)
            collectNode(kid, calls);
    }

    void collectList(const std::vector<StmtP>& list, std::vector<int>& calls)
    {
        for (const StmtP& s : list) {
            collectNode(s->expr, calls);
            collectNode(s->target, calls);
            // These three loops print a counter that appears in no expression node, so it has to
            // be marked from the statement.
            if (s->kind == SK::For || s->kind == SK::While || s->kind == SK::DoWhile)
                usedVars_.insert(s->counter);
            if (s->kind == SK::TableSet) {
                usedVars_.insert(s->counter);
                // With a count of zero or more, step is the index of the function stored in the
                // table. A negative count means a library function is stored, which has no entry
                // in the program.
                if (s->count >= 0)
                    calls.push_back(s->step);
            }
            collectList(s->body, calls);
            collectList(s->orelse, calls);
            for (const Case& c : s->cases)
                collectList(c.body, calls);
        }
    }

    // --- Declarations -----------------------------------------------------------------

    std::string declaration(int id) const
    {
        const Var& v = p_.vars[id];
        const std::string type = typeName(v.ty, v.plainChar);
        const std::string tag = v.structId >= 0 ? "struct " + p_.structs[v.structId].tag + " " : "";
        switch (v.kind) {
        case VarKind::Scalar: return type + " " + v.name;
        case VarKind::Array1: return type + " " + v.name + "[" + std::to_string(v.n) + "]";
        case VarKind::Array2:
            return type + " " + v.name + "[" + std::to_string(v.n) + "][" + std::to_string(v.m) + "]";
        case VarKind::Struct: return tag + v.name;
        case VarKind::StructArray: return tag + v.name + "[" + std::to_string(v.n) + "]";
        case VarKind::ScalarPtr: return type + " *" + v.name;
        case VarKind::StructPtr: return tag + "*" + v.name;
        // Empty parentheses leave the parameters unspecified, so one table type can hold functions
        // with different parameter lists.
        case VarKind::FuncTable: return "int (*" + v.name + "[" + std::to_string(v.n) + "])()";
        case VarKind::LibPtr: return std::string(v.libFunction == "strlen" ? "unsigned" : "int") + " (*" + v.name + ")()";
        }
        return "";
    }

    // Every initialised table is given the same entry list, so the first one in use settles the
    // answer.
    bool inInitialisedTable(int f) const
    {
        for (int g : p_.globals)
            if (p_.vars[g].kind == VarKind::FuncTable && p_.vars[g].initialised && usedVars_.count(g))
                return std::find(p_.tableEntries.begin(), p_.tableEntries.end(), f) != p_.tableEntries.end();
        return false;
    }

    // " = value" of a global given its value where it is defined.
    std::string initialiser(int id) const
    {
        const Var& v = p_.vars[id];
        if (!v.initialised)
            return "";
        if (v.kind == VarKind::LibPtr)
            return " = " + v.libFunction;
        std::string text = " = {";
        for (size_t i = 0; i < p_.tableEntries.size(); ++i)
            text += (i ? ", " : " ") + p_.functions[p_.tableEntries[i]].name;
        return text + " }";
    }

    // Shared by the prototype and the definition, which keeps the two in agreement. A structure
    // return takes precedence over the void flag and the plain return type.
    std::string heading(const Function& f) const
    {
        std::string text = f.xmemFiller >= 0 ? "xmem " : "";
        if (f.returnsStruct >= 0)
            text += "struct " + p_.structs[f.returnsStruct].tag;
        else
            text += f.returnsVoid ? std::string("void") : typeName(f.ret, false);
        text += " " + f.name + "(";
        for (size_t i = 0; i < f.params.size(); ++i)
            text += (i ? ", " : "") + declaration(f.params[i]);
        return text + ")";
    }

    // A global that lies at a fixed address: its name stands for the cast
    // address (an array, the structure it points at, an array of structures).
    std::string fixedDefinition(int id) const
    {
        const Var& v = p_.vars[id];
        char address[16];
        std::snprintf(address, sizeof address, "0x%04X", v.fixedAddress);
        const std::string type = v.structId >= 0 ? "struct " + p_.structs[v.structId].tag : typeName(v.ty, v.plainChar);
        // A structure is dereferenced inside the macro so that the name works with "." and "&"
        // like a variable. The other kinds stay pointers, which are indexed as an array would be.
        // The outer parentheses keep the cast together when a suffix follows the name.
        if (v.kind == VarKind::Struct)
            return "#define " + v.name + " (*(" + type + " *)" + address + ")";
        return "#define " + v.name + " ((" + type + " *)" + address + ")";
    }

    // In a pointer call node, member is the structure's index, or negative for a basic type, and
    // prefix is reused to choose plain char over unsigned char.
    std::string pointeeType(const Node& call) const
    {
        return call.member >= 0 ? "struct " + p_.structs[call.member].tag : typeName(call.ty, call.prefix);
    }

    // Definition and calls both get the name from here. The type is part of it, with spaces made
    // into underscores: unsigned char gives pass_unsigned_char.
    std::string pointerCallName(const Node& call) const
    {
        std::string name = "pass_" + pointeeType(call);
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    }

    // Finds the structure a pointer leads to, so that a member index can be turned into a name.
    // Any kind but a pointer call is taken to carry a variable's id.
    int pointerStructId(const NodeP& pointer) const
    {
        return pointer->kind == NK::PtrCall ? pointer->member : p_.vars[pointer->id].structId;
    }

    void function(const Function& f, bool isMain)
    {
        if (f.xmemFiller >= 0)
            out_ << fillerText("fill" + f.name, f.xmemFiller);
        out_ << heading(f) << "\n{\n";
        // This kind has a fixed body, so its locals, frame fillers and statement list are not
        // printed.
        if (f.returnsStruct >= 0) {
            structReturningBody(f);
            return;
        }
        // The filler arrays are declared on either side of the locals, one before and one after; a
        // size of zero leaves the array out.
        if (f.frameFiller)
            out_ << "    char fr" << f.name << "[" << f.frameFiller << "];\n";
        for (int local : f.locals)
            if (usedVars_.count(local))
                out_ << "    " << declaration(local) << ";\n";
        if (f.frameFillerBelow)
            out_ << "    char fb" << f.name << "[" << f.frameFillerBelow << "];\n";
        if (!f.locals.empty())
            out_ << "\n";
        // These calls open main, after its declarations and ahead of its own statements.
        if (isMain)
            out_ << p_.crossing.call << p_.structValues.call;
        list(f.body, 1);
        out_ << "}\n\n";
    }

    // A function named only inside sizeof: were it ever called, the
    // checksum would show it.
    void structReturningBody(const Function& f)
    {
        const StructDef& def = p_.structs[f.returnsStruct];
        out_ << "    struct " << def.tag << " r;\n\n";
        const std::string& ck = p_.vars[p_.globals[0]].name;
        out_ << "    " << ck << " = " << ck << " * 31u + (unsigned)" << p_.vars[f.params[0]].name << ";\n";
        for (const Member& m : def.members)
            for (int k = 0; k < std::max(1, m.length); ++k)
                out_ << "    r." << m.name << (m.length ? "[" + std::to_string(k) + "]" : "") << " = 0;\n";
        out_ << "    return r;\n}\n\n";
    }

    // --- Expressions --------------------------------------------------------------------

    static bool isLeaf(const NodeP& n)
    {
        return n->kind == NK::Const || n->kind == NK::Read || n->kind == NK::Call || n->kind == NK::TableCall ||
               n->kind == NK::SizeofCall || n->kind == NK::Bit || n->kind == NK::Sprintf || n->kind == NK::LibCall;
    }

    // Parentheses go around everything that is not a leaf, so precedence never has to be worked
    // out: a sum with a product on its right prints as "a + (b * c)".
    std::string operand(const NodeP& n) { return isLeaf(n) ? expr(n) : "(" + expr(n) + ")"; }

    // Prints an expression that yields an address. A kind that is neither a pointer variable nor a
    // helper call is taken as the address of its first child.
    std::string pointer(const NodeP& n)
    {
        if (n->kind == NK::PtrVar)
            return p_.vars[n->id].name;
        if (n->kind == NK::PtrCall)
            return pointerCallName(*n) + "(" + pointer(n->kids[0]) + ")";
        return "&" + designator(n->kids[0]);
    }

    // Prints something that denotes an object, fit for either side of an assignment. A negative id
    // means the node names no variable, so the name stays empty and the kinds that reach it
    // through a pointer do not use it.
    std::string designator(const NodeP& n)
    {
        const std::string name = n->id >= 0 ? p_.vars[n->id].name : "";
        switch (n->kind) {
        case NK::VarRef:
        case NK::StructVar: return name;
        case NK::Elem1:
        case NK::StructElem: return name + "[" + expr(n->kids[0]) + "]";
        case NK::Elem2: return name + "[" + expr(n->kids[0]) + "][" + expr(n->kids[1]) + "]";
        case NK::StructDeref: return "*" + pointer(n->kids[0]);
        case NK::Member: {
            const NodeP& s = n->kids[0];
            const int structId = s->kind == NK::StructDeref ? pointerStructId(s->kids[0]) : p_.vars[s->id].structId;
            // A structure reached through a pointer is printed with "->" rather than "*p.",
            // because "." binds tighter than "*".
            std::string text = s->kind == NK::StructDeref ? pointer(s->kids[0]) + "->" : designator(s) + ".";
            text += p_.structs[structId].members[n->member].name;
            if (n->kids.size() > 1)
                text += "[" + expr(n->kids[1]) + "]";
            return text;
        }
        case NK::Deref:
            if (n->kids.size() > 1)
                return pointer(n->kids[0]) + "[" + expr(n->kids[1]) + "]";
            return "*" + pointer(n->kids[0]);
        default: return "?";
        }
    }

    // Prints the children from index from on as an argument list. With a function given, parameter
    // i - from decides how argument i is printed: one that is not a scalar takes an address.
    // Without a function, all arguments are plain expressions.
    std::string arguments(const std::vector<NodeP>& args, size_t from, const Function* f)
    {
        std::string text = "(";
        for (size_t i = from; i < args.size(); ++i) {
            if (i > from)
                text += ", ";
            const bool isPointer = f && p_.vars[f->params[i - from]].kind != VarKind::Scalar;
            text += isPointer ? pointer(args[i]) : expr(args[i]);
        }
        return text + ")";
    }

    std::string expr(const NodeP& n)
    {
        switch (n->kind) {
        // A constant may carry its own spelling in op, which is printed as it stands in place of
        // the number.
        case NK::Const: return n->op.empty() ? constText(n->value) : n->op;
        case NK::Read: return designator(n->kids[0]);
        case NK::Unary: return n->op + operand(n->kids[0]);
        case NK::Binary: return operand(n->kids[0]) + " " + n->op + " " + operand(n->kids[1]);
        case NK::Cond: return operand(n->kids[0]) + " ? " + operand(n->kids[1]) + " : " + operand(n->kids[2]);
        case NK::Cast: return "(" + typeName(n->ty, false) + ")" + operand(n->kids[0]);
        case NK::Call: return p_.functions[n->id].name + arguments(n->kids, 0, &p_.functions[n->id]);
        // Child 0 is the index into the table, so the arguments start at child 1.
        case NK::TableCall: return p_.vars[n->id].name + "[" + expr(n->kids[0]) + "]" + arguments(n->kids, 1, nullptr);
        case NK::Assign: return designator(n->kids[0]) + " " + n->op + " " + expr(n->kids[1]);
        case NK::IncDec: {
            const std::string target = designator(n->kids[0]);
            if (n->prefix)
                return n->op + target;
            // A postfix operator binds tighter than "*": (*p)++ counts what p points at.
            return (target[0] == '*' ? "(" + target + ")" : target) + n->op;
        }
        case NK::Comma: return expr(n->kids[0]) + ", " + expr(n->kids[1]);
        case NK::PtrDiff: return pointer(n->kids[0]) + " - " + pointer(n->kids[1]);
        case NK::SizeofCall: return "sizeof(" + p_.functions[n->id].name + arguments(n->kids, 0, &p_.functions[n->id]) + ")";
        case NK::Bit: return n->op + "(&" + designator(n->kids[0]) + ", " + expr(n->kids[1]) + ")";
        case NK::Sprintf:
            // The format is put between the quotes unchanged, so op must already be in the form C
            // source needs.
            return "sprintf(" + p_.vars[n->id].name + ", \"" + n->op + "\", " + expr(n->kids[0]) + ")";
        case NK::LibCall:
            return p_.vars[n->id].name + "(" + (n->kids.empty() ? p_.vars[n->member].name : expr(n->kids[0])) + ")";
        // Kinds with no case above are handed on as designators, which answers "?" for one it does
        // not know either.
        default: return designator(n);
        }
    }

    // --- Statements ---------------------------------------------------------------------

    void line(int depth, const std::string& text) { out_ << std::string(depth * 4, ' ') << text << "\n"; }

    void list(const std::vector<StmtP>& stmts, int depth)
    {
        for (const StmtP& s : stmts)
            statement(*s, depth);
    }

    void block(const std::string& head, const std::vector<StmtP>& body, int depth, const std::string& tail = "}")
    {
        line(depth, head + " {");
        list(body, depth + 1);
        line(depth, tail);
    }

    // Whether the statement prints nothing (a constant expression, an empty block).
    static bool printsNothing(const Stmt& s)
    {
        return (s.kind == SK::Expr && s.expr->kind == NK::Const) || (s.kind == SK::Block && s.body.empty());
    }

    // Whether the statement prints as one C statement (a while and a do-while
    // start their counter first).
    static bool printsOneStatement(const Stmt& s)
    {
        return !printsNothing(s) && s.kind != SK::While && s.kind != SK::DoWhile;
    }

    // Decides whether the request for no braces can be met without changing the meaning. If there
    // is an else and the body is directly an if, the braces stay, since C would pair the else with
    // the inner if.
    static bool isBare(const Stmt& s)
    {
        return s.bare && s.body.size() == 1 && printsOneStatement(*s.body[0]) &&
               (s.orelse.empty() || s.body[0]->kind != SK::If);
    }

    // A body of one statement without braces where the statement asks for
    // it, else a block.
    void body(const Stmt& s, const std::string& head, int depth)
    {
        if (!isBare(s)) {
            block(head, s.body, depth);
            return;
        }
        line(depth, head);
        statement(*s.body[0], depth + 1);
    }

    // Labels go on a line of their own ahead of the statement. C wants a statement after a label,
    // so one that prints nothing gets a lone ";". On a while or do-while the label lands before
    // the counter's reset, so a jump to it starts the count afresh.
    void labels(const Stmt& s, int depth)
    {
        std::string text;
        for (const std::string& label : s.labels)
            text += (text.empty() ? "" : " ") + label + ":";
        if (!text.empty())
            line(depth, printsNothing(s) ? text + " ;" : text);
    }

    // "switch (e) case 3: s;": one case that falls off the end, its body one
    // statement.
    bool bareSwitch(const Stmt& s, int depth)
    {
        if (!s.bare || s.cases.size() != 1)
            return false;
        const Case& c = s.cases[0];
        if (c.endsWithBreak || c.body.size() != 1 || !printsOneStatement(*c.body[0]))
            return false;
        line(depth, "switch (" + expr(s.expr) + ")");
        line(depth + 1, c.isDefault ? "default:" : "case " + std::to_string(c.value) + ":");
        statement(*c.body[0], depth + 1);
        return true;
    }

    // The fields count, step and counter change meaning with the kind, so each case reads them in
    // its own way. Labels are printed first for every kind.
    void statement(const Stmt& s, int depth)
    {
        const std::string counter = s.counter >= 0 ? p_.vars[s.counter].name : "";
        const std::string count = std::to_string(s.count);
        labels(s, depth);
        switch (s.kind) {
        case SK::Expr:
            // A statement reduced to a constant has no effect and is dropped.
            if (s.expr->kind != NK::Const)
                line(depth, expr(s.expr) + ";");
            break;
        case SK::If:
            if (s.orelse.empty()) {
                body(s, "if (" + expr(s.expr) + ")", depth);
            } else if (isBare(s)) {
                body(s, "if (" + expr(s.expr) + ")", depth);
                block("else", s.orelse, depth);
            } else {
                block("if (" + expr(s.expr) + ")", s.body, depth, "} else {");
                list(s.orelse, depth + 1);
                line(depth, "}");
            }
            break;
        case SK::For:
            // Counting down from 4 gives the body 4, 3, 2, 1 and ignores step. Counting up to 10
            // by 3 gives 0, 3, 6, 9.
            if (s.down)
                body(s, "for (" + counter + " = " + count + "; " + counter + " > 0; " + counter + "--)", depth);
            else
                body(s,
                     "for (" + counter + " = 0; " + counter + " < " + count + "; " + counter +
                         (s.step == 1 ? "++" : " += " + std::to_string(s.step)) + ")",
                     depth);
            break;
        case SK::While:
            line(depth, counter + " = 0;");
            line(depth, "while (" + counter + " < " + count + ") {");
            // The counter moves before the body, so a continue there cannot skip it and the loop
            // still ends. With a count of 3 the body sees 1, 2 and 3.
            line(depth + 1, counter + "++;");
            list(s.body, depth + 1);
            line(depth, "}");
            break;
        // Counts like the while, but the test comes last, so the body runs once even when count is
        // 0.
        case SK::DoWhile:
            line(depth, counter + " = 0;");
            line(depth, "do {");
            line(depth + 1, counter + "++;");
            list(s.body, depth + 1);
            line(depth, "} while (" + counter + " < " + count + ");");
            break;
        case SK::Break: line(depth, "break;"); break;
        case SK::Continue: line(depth, "continue;"); break;
        case SK::Switch:
            if (bareSwitch(s, depth))
                break;
            line(depth, "switch (" + expr(s.expr) + ") {");
            for (const Case& c : s.cases) {
                line(depth, c.isDefault ? "default:" : "case " + std::to_string(c.value) + ":");
                list(c.body, depth + 1);
                // Without the flag, control falls through into the next case.
                if (c.endsWithBreak)
                    line(depth + 1, "break;");
            }
            line(depth, "}");
            break;
        case SK::Return: line(depth, s.expr ? "return " + expr(s.expr) + ";" : "return;"); break;
        case SK::PtrSet:
            // A nonzero step moves the pointer, and a negative one prints as "p += -2"; zero means
            // that the pointer is assigned from expr.
            if (s.step)
                line(depth, pointer(s.target) + (s.step == 1 ? "++;" : " += " + std::to_string(s.step) + ";"));
            else
                line(depth, pointer(s.target) + " = " + pointer(s.expr) + ";");
            break;
        case SK::StructCopy: line(depth, designator(s.target) + " = " + designator(s.expr) + ";"); break;
        case SK::Result: {
            char address[16];
            // Results are stored from 0xB000 up, so an offset of 4 becomes 0xB004. The cast gives
            // the store the width and format of the result's type.
            std::snprintf(address, sizeof address, "0x%04X", 0xB000 + s.offset);
            line(depth, "*(" + typeName(s.ty, false) + " *)" + address + " = " + expr(s.expr) + ";");
            break;
        }
        case SK::TableSet:
            // A negative count assigns the library function recorded on the variable itself;
            // otherwise count is the table slot and step the function's index.
            if (s.count < 0)
                line(depth, counter + " = " + p_.vars[s.counter].libFunction + ";");
            else
                line(depth, counter + "[" + count + "] = " + p_.functions[s.step].name + ";");
            break;
        // The condition comes from the tree, and unlike the other while no counter is added to end
        // the loop.
        case SK::CondWhile: body(s, "while (" + expr(s.expr) + ")", depth); break;
        case SK::Block:
            if (!s.body.empty())
                block("", s.body, depth);
            break;
        }
    }
};

}  // namespace

std::string printProgram(const Program& program)
{
    return Printer(program).program();
}

// Writes the expected results as typed values, six to a line, each line starting with "result:".
// Items must be in ascending order of offset; an empty list gives an empty text.
std::string resultLines(const Expectation& expectation)
{
    std::string text;
    int offset = 0;
    int onLine = 0;
    auto add = [&](const std::string& item) {
        if (onLine == 0)
            text += "   result:";
        text += " " + item;
        if (++onLine == 6) {
            text += "\n";
            onLine = 0;
        }
    };
    for (const ResultItem& item : expectation.items) {
        // Fills gaps a byte at a time: after a one-byte item at offset 0, an item at 3 is preceded
        // by two fillers, for offsets 1 and 2. Nothing is added after the last item.
        for (; offset < item.offset; ++offset)
            add("uchar 0");   // a byte no store writes: the area's start-up value
        std::string value = item.value.text();
        // Keeps a whole float recognisable as one, as constText() does.
        if (item.ty == Ty::Float && value.find_first_of(".e") == std::string::npos)
            value += ".0";
        add(std::string(resultTypeName(item.ty)) + " " + value);
        offset += sizeOf(item.ty);
    }
    // A full line has already been ended by add(), so only a partly filled one needs its newline
    // here; seven items make a line of six and a line of one.
    if (onLine)
        text += "\n";
    return text;
}

}  // namespace difftest
