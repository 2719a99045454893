// The reducer (see reducer.h).
#include "tests/difftest/reducer.h"

#include "tests/difftest/oracle.h"
#include "tests/difftest/printer.h"

namespace difftest {

namespace {

// Each list goes in ahead of the lists nested inside it, so a change within list number i leaves
// the numbers of list i and of all before it as they were. The passes of Reducer count on this to
// find the same list again in a fresh copy.
void collectLists(std::vector<StmtP>& list, std::vector<std::vector<StmtP>*>& out)
{
    out.push_back(&list);
    for (StmtP& s : list) {
        collectLists(s->body, out);
        collectLists(s->orelse, out);
        for (Case& c : s->cases)
            collectLists(c.body, out);
    }
}

std::vector<std::vector<StmtP>*> statementLists(Program& p)
{
    // The result points into the program itself. Adding or removing statements can move or destroy
    // nested lists, so the callers collect anew after each change.
    std::vector<std::vector<StmtP>*> out;
    for (Function& f : p.functions)
        collectLists(f.body, out);
    return out;
}

// Whether the list holds a break (or continue) that leaves the statement
// holding the list, not one of a loop or switch inside it.
bool hasLooseJump(const std::vector<StmtP>& list, bool breaks, bool continues)
{
    for (const StmtP& s : list) {
        if ((breaks && s->kind == SK::Break) || (continues && s->kind == SK::Continue))
            return true;
        const bool loop = s->kind == SK::For || s->kind == SK::While || s->kind == SK::DoWhile || s->kind == SK::CondWhile;
        // Inside a switch a break belongs to the switch but a continue still belongs to the loop
        // outside. For a loop body of "switch (x) { case 1: continue; }" the search for continue
        // therefore goes on into the case and returns true.
        const bool innerBreaks = breaks && !loop && s->kind != SK::Switch;
        const bool innerContinues = continues && !loop;
        if (hasLooseJump(s->body, innerBreaks, innerContinues) || hasLooseJump(s->orelse, innerBreaks, innerContinues))
            return true;
        for (const Case& c : s->cases)
            if (hasLooseJump(c.body, innerBreaks, innerContinues))
                return true;
    }
    return false;
}

// The statements that may stand in place of a compound statement.
bool liftedBody(const Stmt& s, bool otherArm, std::vector<StmtP>& out)
{
    switch (s.kind) {
    case SK::If:
        // An if is the one kind that offers both arms. With no else, the other arm gives an empty
        // list, and lifting it amounts to deleting the statement.
        out = otherArm ? s.orelse : s.body;
        return true;
    case SK::Block: out = s.body; return !otherArm;
    case SK::For:
    case SK::While:
    case SK::DoWhile:
    case SK::CondWhile:
        // Without its loop, a loose break or continue would bind to an outer loop or switch, or to
        // nothing at all.
        if (otherArm || hasLooseJump(s.body, true, true))
            return false;
        out = s.body;
        return true;
    case SK::Switch:
        if (otherArm)
            return false;
        // The bodies of all cases are joined in order, whichever one the switch would have chosen.
        // A loose break bars this, but a continue may stay, since it already belonged to a loop
        // further out. On a refusal the list may be partly filled, so the caller must drop it.
        for (const Case& c : s.cases) {
            if (hasLooseJump(c.body, true, false))
                return false;
            out.insert(out.end(), c.body.begin(), c.body.end());
        }
        return true;
    default: return false;
    }
}

// The slots of the program's scalar expressions, outermost first.
class Slots {
public:
    // The walk depends only on the program's shape, so slot k of a program and slot k of its deep
    // copy are the same expression. The slots point into the program and hold only until its tree
    // changes.
    explicit Slots(Program& p) : p_(p)
    {
        for (Function& f : p.functions)
            list(f.body);
    }
    std::vector<NodeP*> slots;

private:
    Program& p_;

    void list(std::vector<StmtP>& stmts)
    {
        for (StmtP& s : stmts) {
            if (s->expr) {
                // The value of these two kinds is a pointer or a structure, which no scalar
                // constant can replace. The scalars inside it, such as an index, are still
                // collected.
                const bool scalar = s->kind != SK::PtrSet && s->kind != SK::StructCopy;
                visit(s->expr, scalar);
            }
            if (s->target)
                visit(s->target, false);
            list(s->body);
            list(s->orelse);
            for (Case& c : s->cases)
                list(c.body);
        }
    }

    void visit(NodeP& slot, bool scalar)
    {
        Node& n = *slot;
        // A constant is left out, because putting a constant in its place would count as a change
        // in every round and reduce() would run on to its limit.
        if (scalar && n.kind != NK::Const)
            slots.push_back(&slot);
        for (size_t i = 0; i < n.kids.size(); ++i) {
            bool kidScalar = true;
            // Decides which operands may become a plain number. Where the first operand is a place
            // or a pointer and the later ones are values, only those with i > 0 qualify.
            switch (n.kind) {
            case NK::Read:
            case NK::IncDec:
            case NK::StructDeref:
            case NK::AddrOf:
            case NK::PtrCall:
            case NK::PtrDiff: kidScalar = false; break;
            case NK::Assign:
            case NK::Member:
            case NK::Bit:
            case NK::Deref: kidScalar = i > 0; break;
            case NK::Call:
            // An argument qualifies when the parameter at the same position is a scalar, so a call
            // must not have more operands than its function has parameters.
            case NK::SizeofCall: kidScalar = p_.vars[p_.functions[n.id].params[i]].kind == VarKind::Scalar; break;
            default: break;
            }
            visit(n.kids[i], kidScalar);
        }
    }
};

// Tells whether an operand may move up into its parent's slot. A kind missing from the list is
// refused, so a new scalar kind goes unused here until it is added.
bool isScalarExpression(const Node& n)
{
    switch (n.kind) {
    case NK::Const:
    case NK::Read:
    case NK::Unary:
    case NK::Binary:
    case NK::Cond:
    case NK::Cast:
    case NK::Call:
    case NK::TableCall:
    case NK::Assign:
    case NK::IncDec:
    case NK::PtrDiff:
    case NK::Comma:
    case NK::SizeofCall:
    case NK::Bit:
    case NK::Sprintf:
    case NK::LibCall: return true;
    default: return false;
    }
}

class Reducer {
public:
    // The runner and the callback are kept by reference and must outlive the reducer.
    Reducer(const Verdict& failure, int cpu, Runner& runner, const std::function<void(const std::string&)>& progress)
        : failure_(signature(failure)), cpu_(cpu), runner_(runner), progress_(progress)
    {
    }

    Program reduce(const Program& failing)
    {
        best_ = deepCopy(failing);
        // A success in one pass can open the way for another, so the rounds go on until a whole
        // round changes nothing or the tests run out. Large chunks go first, to drop long runs of
        // statements in few tests.
        for (bool again = true; again && tests_ < kMaxTests;) {
            again = false;
            for (int chunk : {16, 4, 1})
                again |= deleteStatements(chunk);
            again |= liftBodies();
            again |= simplifyExpressions();
        }
        compactResults();
        return best_;
    }

private:
    static constexpr int kMaxTests = 4000;
    std::string failure_;
    int cpu_;
    Runner& runner_;
    const std::function<void(const std::string&)>& progress_;
    Program best_;
    int tests_ = 0;

    // A candidate that the oracle cannot settle counts as not failing, yet still uses up one of
    // the kMaxTests.
    bool fails(Program& candidate)
    {
        ++tests_;
        if (tests_ % 50 == 0)
            progress_(std::to_string(tests_) + " candidates tried, " + std::to_string(lines(best_)) + " lines now");
        Expectation expectation;
        std::string why;
        if (!settleProgram(candidate, expectation, why))
            return false;
        const Verdict verdict = runner_.run(printProgram(candidate), expectation, cpu_, "reduce");
        return signature(verdict) == failure_;
    }

    // What makes two failures the same: the kind, and for a refusal or an
    // internal error the message number too (a candidate that trips another
    // diagnostic has lost the fault being chased).
    static std::string signature(const Verdict& verdict)
    {
        // A detail of "x.c: error 12: bad" under the kind "refused" gives "refused error 12", as
        // the text is cut at the first colon after the number. For other kinds, such as "wrong
        // value", the kind alone decides, so the value and the address may change during
        // reduction.
        const size_t at = verdict.detail.find("error ");
        if (verdict.kind != "refused" && verdict.kind != "internal error")
            return verdict.kind;
        if (at == std::string::npos)
            return verdict.kind;
        const size_t end = verdict.detail.find(':', at);
        return verdict.kind + " " + verdict.detail.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    static int lines(const Program& p)
    {
        const std::string text = printProgram(p);
        int count = 0;
        for (char c : text)
            count += c == '\n';
        return count;
    }

    // On success the candidate is moved away and the old best_ is gone, so references into either
    // must not be used afterwards.
    bool accept(Program& candidate)
    {
        if (!fails(candidate))
            return false;
        best_ = std::move(candidate);
        return true;
    }

    bool deleteStatements(int chunk)
    {
        bool changed = false;
        // Lists are taken from the last to the first, inner ones before those that hold them. A
        // deletion can only remove lists with higher numbers, which are already done.
        for (int li = static_cast<int>(statementLists(best_).size()) - 1; li >= 0; --li) {
            // Tries each run of chunk statements from the end: 20 statements and a chunk of 16
            // give j from 4 down to 0. A list shorter than the chunk starts below zero and is
            // skipped.
            for (int j = static_cast<int>(statementLists(best_)[li]->size()) - chunk; j >= 0 && tests_ < kMaxTests; --j) {
                Program candidate = deepCopy(best_);
                std::vector<StmtP>& list = *statementLists(candidate)[li];
                if (j + chunk > static_cast<int>(list.size()))
                    continue;
                list.erase(list.begin() + j, list.begin() + j + chunk);
                if (accept(candidate)) {
                    changed = true;
                    // Moves j back to where a chunk still fits. With 10 statements, a chunk of 4
                    // and success at j = 6, 6 statements remain; min(6, 3) is 3, and the loop's
                    // own step makes it 2, the last place that fits.
                    j = std::min(j, static_cast<int>(statementLists(best_)[li]->size()) - chunk + 1);
                }
            }
        }
        return changed;
    }

    // Replaces a compound statement by the statements inside it. What was lifted is not looked at
    // again in this pass, but the reported change brings another round.
    bool liftBodies()
    {
        bool changed = false;
        for (int li = static_cast<int>(statementLists(best_).size()) - 1; li >= 0; --li) {
            for (int j = static_cast<int>(statementLists(best_)[li]->size()) - 1; j >= 0 && tests_ < kMaxTests; --j) {
                for (bool otherArm : {false, true}) {
                    Program candidate = deepCopy(best_);
                    std::vector<StmtP>& list = *statementLists(candidate)[li];
                    if (j >= static_cast<int>(list.size()))
                        break;
                    std::vector<StmtP> lifted;
                    if (!liftedBody(*list[j], otherArm, lifted))
                        continue;
                    list.erase(list.begin() + j);
                    list.insert(list.begin() + j, lifted.begin(), lifted.end());
                    if (accept(candidate)) {
                        changed = true;
                        break;
                    }
                }
            }
        }
        return changed;
    }

    bool simplifyExpressions()
    {
        bool changed = false;
        for (size_t k = 0; k < Slots(best_).slots.size() && tests_ < kMaxTests; ++k) {
            // The reference outlives the temporary Slots because it names a node of best_. It is
            // dead once accept() succeeds, hence the break right after.
            const Node& node = **Slots(best_).slots[k];
            std::vector<NodeP> replacements;
            // Without a value seen by the oracle the constant is 1. For a float it is made as an
            // int first, and the type check below then converts it.
            replacements.push_back(makeConst(node.seen ? node.first : makeInteger(node.ty == Ty::Float ? Ty::Int : node.ty, 1)));
            if (replacements.back()->ty != node.ty) {
                Value v;
                convert(replacements.back()->value, node.ty, v);
                replacements.back() = makeConst(v);
            }
            // An operand may replace its parent only if it has the same type, so the expression
            // around it keeps its meaning. The kinds excluded here have operands that are places
            // or arguments rather than partial results.
            if (node.kind != NK::Read && node.kind != NK::Call && node.kind != NK::TableCall && node.kind != NK::Bit &&
                node.kind != NK::SizeofCall && node.kind != NK::Sprintf)
                for (const NodeP& kid : node.kids)
                    if (isScalarExpression(*kid) && kid->ty == node.ty && node.kind != NK::Assign && node.kind != NK::IncDec)
                        replacements.push_back(kid);
            for (const NodeP& replacement : replacements) {
                Program candidate = deepCopy(best_);
                NodeP* slot = Slots(candidate).slots[k];
                // The kid of the copy, at the same place as in the original.
                NodeP with = replacement->kind == NK::Const ? replacement : nullptr;
                if (!with)
                    for (size_t i = 0; i < node.kids.size(); ++i)
                        if (node.kids[i] == replacement)
                            with = (*slot)->kids[i];
                *slot = with;
                if (accept(candidate)) {
                    changed = true;
                    break;
                }
            }
        }
        return changed;
    }

    // Gives the remaining results adjoining offsets from 0 in list order: sizes 4, 2 and 1 land at
    // 0, 4 and 6. The new layout is kept only if the failure survives it.
    void compactResults()
    {
        Program candidate = deepCopy(best_);
        int offset = 0;
        for (std::vector<StmtP>* list : statementLists(candidate))
            for (StmtP& s : *list)
                if (s->kind == SK::Result) {
                    s->offset = offset;
                    offset += sizeOf(s->ty);
                }
        accept(candidate);
    }
};

}  // namespace

// The verdict must be the one the failing program gave, since each candidate is compared with it.
// If no candidate repeats it, the result is an unchanged copy.
Program reduceProgram(const Program& failing, const Verdict& failure, int cpu, Runner& runner,
                      const std::function<void(const std::string&)>& progress)
{
    return Reducer(failure, cpu, runner, progress).reduce(failing);
}

}  // namespace difftest
