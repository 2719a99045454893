// The oracle (see oracle.h).
#include "tests/difftest/oracle.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace difftest {

namespace {

// A product with a constant zero (also as "*="), or a quotient of a
// constant zero: the compiler folds it to the constant 0 whatever the other
// operand holds.
bool isConstantZero(const NodeP& node)
{
    Value v;
    return constantValue(node, v) && !v.isTrue();
}

// "/=" is left out because its dividend is the assigned object, not a constant. For "*=" the left
// kid is that object too, so only the right one is tested.
bool foldsToZero(const Node& node)
{
    if (node.op == "*=")
        return isConstantZero(node.kids[1]);
    if (node.op != "*" && node.op != "/")
        return false;
    // A zero on the right counts for "*" but not for "/": x * 0 folds to 0, while x / 0 is a
    // division by zero, which evalNode handles before it asks here.
    return isConstantZero(node.kids[0]) || (node.op == "*" && isConstantZero(node.kids[1]));
}

// Whether evaluating the expression changes an object: an assignment, an
// increment, sprintf, SET or RES. (The calls that stand in expressions are
// of functions that write nothing but their own frame, and sizeof never
// evaluates its operand.)
bool hasSideEffect(const Node& node)
{
    switch (node.kind) {
    case NK::Assign:
    case NK::IncDec:
    case NK::Sprintf: return true;
    case NK::Bit: return node.op != "BIT";
    case NK::SizeofCall: return false;
    default: break;
    }
    // Calls, reads and plain operators end up here: they change nothing themselves, but an
    // argument or an index below them may, as in f(x++).
    for (const NodeP& kid : node.kids)
        if (hasSideEffect(*kid))
            return true;
    return false;
}

// What C's sprintf writes for one integer conversion: text around it, the
// flags "-" and "0", a width, "l", and d, u, x, X or o.
std::string formatNumber(const std::string& format, const Value& v)
{
    // The format must hold a '%' with a conversion letter after it, since nothing here checks for
    // a missing one. The text on both sides of the conversion is copied as it stands.
    const size_t percent = format.find('%');
    size_t i = percent + 1;
    bool left = false, zeros = false;
    // Flags are taken before the width, so the 0 of "%05d" sets zeros and leaves 5 as the width.
    for (; format[i] == '-' || format[i] == '0'; ++i)
        (format[i] == '-' ? left : zeros) = true;
    size_t width = 0;
    for (; format[i] >= '0' && format[i] <= '9'; ++i)
        width = width * 10 + static_cast<size_t>(format[i] - '0');
    // The "l" is skipped without effect, because the value's own type already fixes its size.
    if (format[i] == 'l')
        ++i;
    const char conversion = format[i];
    const bool negative = conversion == 'd' && v.integer() < 0;
    // Only d looks at the sign; the other conversions print the stored bits as an unsigned number.
    uint64_t magnitude = conversion == 'd' ? static_cast<uint64_t>(negative ? -v.integer() : v.integer()) : v.bits;
    const int base = conversion == 'x' || conversion == 'X' ? 16 : conversion == 'o' ? 8 : 10;
    const char* digits = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string number;
    // Digits come out lowest first and are put in front: 300 in base 16 gives c, then 2, then 1,
    // so "12c". The test stands at the end so that zero still prints one digit.
    do {
        number.insert(number.begin(), digits[magnitude % static_cast<uint64_t>(base)]);
        magnitude /= static_cast<uint64_t>(base);
    } while (magnitude);
    std::string sign = negative ? "-" : "";
    std::string field = sign + number;
    // For -42 and width 5 the field is "-42  " with "-", "-0042" with "0" and "  -42" with
    // neither. The sign goes before the zeros, and "-" wins when both flags are given, as in C. A
    // number wider than the field is never cut.
    if (field.size() < width) {
        if (left)
            field.append(width - field.size(), ' ');
        else if (zeros)
            field = sign + std::string(width - field.size(), '0') + number;
        else
            field.insert(0, width - field.size(), ' ');
    }
    return format.substr(0, percent) + field + format.substr(i + 1);
}

// What a pointer holds: a cell and the cells it may move within.
struct PtrVal {
    // An index into Machine's cells_, as are lo and hi; the range is half open, so hi is the first
    // cell outside it.
    int cell = -1;
    int lo = 0, hi = 0;
};

// Room for either a scalar (value) or a pointer (ptr), with one init flag for both. An entry of a
// function table keeps the index of its function in ptr.cell. The cell does not know its type, so
// writers must convert the value first.
struct Cell {
    Value value;
    PtrVal ptr;
    bool init = false;
};

// Something C leaves undefined: the expression to replace (or, when it is a
// constant already, the fallback), or the statement to drop.
struct Undefined {
    // settleProgram replaces primary unless it is null or already a constant, then tries fallback.
    // When stmt is set the other two are not looked at.
    Node* primary = nullptr;
    Node* fallback = nullptr;
    Stmt* stmt = nullptr;
};

// A program that no replacement makes well defined.
struct Invalid {
    std::string why;
};

// Thrown by tick when the work passes the budget, which is how a loop that does not end is
// stopped.
struct TooLong {};

// How a statement ended. execList hands anything but Normal upward at once, until a loop, a switch
// or a call takes it.
enum class Flow { Normal, Break, Continue, Return };

// One run of the program over a flat array of cells. Parameters and locals have fixed places in it
// like globals, so a function has a single frame, shared by all its calls. A Machine is used for
// one run: after an exception its state is left half changed and a new one must be built.
class Machine {
public:
    Machine(const Program& program, uint64_t budget) : program_(program), budget_(budget)
    {
        // Each variable starts where the one before it ends: variables of 1, 12 and 3 cells get
        // the bases 0, 1 and 13, and cells_ gets 16 entries.
        int next = 0;
        for (const Var& var : program.vars) {
            base_.push_back(next);
            next += var.cells(program.structs);
        }
        cells_.resize(next);
        // A table or library function pointer given its value where it is
        // defined holds it from the start.
        for (size_t id = 0; id < program.vars.size(); ++id) {
            const Var& v = program.vars[id];
            if (!v.initialised)
                continue;
            for (int i = 0; i < v.cells(program.structs); ++i) {
                Cell& cell = cells_[base_[id] + i];
                // A table entry gets the index of its function. A library function pointer gets
                // -1, since libraryCall finds the function by the variable's name for it and needs
                // only the init flag.
                cell.ptr.cell = v.kind == VarKind::FuncTable ? program.tableEntries[i] : -1;
                cell.init = true;
            }
        }
    }

    void run()
    {
        // The last function of the program is its main, and call requires that it has no
        // parameters, as none are passed.
        const Function& main = program_.functions.back();
        call(static_cast<int>(program_.functions.size()) - 1, {}, {});
        (void)main;
    }

    // Keyed by offset, so a second store to the same place replaces the first, and the expectation
    // lists the items in order of offset.
    std::map<int, ResultItem> results;
    uint64_t work = 0;

private:
    const Program& program_;
    uint64_t budget_;
    std::vector<int> base_;
    std::vector<Cell> cells_;
    // Set by a return statement and picked up by call right after the body ends.
    Value returnValue_;
    // The cells read and written while an expression with side effects on
    // both sides of an operator (or of an assignment) is evaluated: C leaves
    // two unsequenced accesses to one object, one of them a write, undefined.
    struct Access {
        int cell;
        bool write;
    };
    // Grows in order of evaluation, so the accesses of one operand are a range of indexes.
    // Evaluation notes the size before and after each operand and compares the ranges.
    std::vector<Access> accesses_;
    // A depth, not a flag: nested expressions with side effects each raise it. The log may be
    // emptied only when it is back at 0, since an outer operator still needs the accesses of the
    // inner ones.
    int logging_ = 0;

    void logAccess(int cell, bool write)
    {
        if (logging_)
            accesses_.push_back({cell, write});
    }

    // Whether an access of [a, b) and one of [b, c) touch one cell, one of them writing it.
    bool unsequencedConflict(size_t a, size_t b, size_t c) const
    {
        // In x++ + x the left range reads and writes x and the right one reads it, so they
        // conflict. Two reads of one cell do not.
        for (size_t i = a; i < b; ++i)
            for (size_t j = b; j < c; ++j)
                if (accesses_[i].cell == accesses_[j].cell && (accesses_[i].write || accesses_[j].write))
                    return true;
        return false;
    }

    // Whether an access of [b, c) writes a cell that one of [a, b) touches.
    bool writesInto(size_t a, size_t b, size_t c) const
    {
        // One-sided on purpose: in x = x + y++ the value reads the target, which C allows because
        // the store comes after that read. A write by the value to a cell the target side touched
        // is what counts.
        for (size_t j = b; j < c; ++j)
            for (size_t i = a; i < b; ++i)
                if (accesses_[j].write && accesses_[i].cell == accesses_[j].cell)
                    return true;
        return false;
    }

    void tick()
    {
        // Called for each statement, expression, designator and call, so the count is a measure of
        // the run's length that settleProgram also reports. Reaching the budget exactly is still
        // allowed.
        if (++work > budget_)
            throw TooLong{};
    }

    [[noreturn]] static void undefined(Node* primary, Node* fallback = nullptr)
    {
        throw Undefined{primary, fallback, nullptr};
    }

    const Var& var(int id) const { return program_.vars[id]; }

    // --- Designators -----------------------------------------------------------

    int indexValue(const NodeP& node, int limit)
    {
        const Value v = eval(node);
        if (!isInteger(v.ty))
            throw Invalid{"a float index"};
        const int64_t i = v.integer();
        // The index expression itself is blamed, so the object and the access stay in the program
        // and a small constant takes the index's place. There is no fallback: a constant index out
        // of range makes settleProgram give up.
        if (i < 0 || i >= limit)
            undefined(node.get());
        return static_cast<int>(i);
    }

    PtrVal readPointer(const NodeP& node)
    {
        // A function that returns the pointer it is given.
        if (node->kind == NK::PtrCall)
            return pointerValue(node->kids[0]);
        // node: PtrVar
        Cell& cell = cells_[base_[node->id]];
        // Invalid rather than Undefined, because a pointer has no constant to be replaced by.
        // Where the pointer is used inside a scalar expression, the caller catches this and blames
        // the whole expression instead.
        if (!cell.init)
            throw Invalid{"a pointer read before it is set"};
        logAccess(base_[node->id], false);
        return cell.ptr;
    }

    // The first cell of a structure designator.
    int structCell(const NodeP& node)
    {
        tick();
        switch (node->kind) {
        case NK::StructVar: return base_[node->id];
        case NK::StructElem: {
            const Var& v = var(node->id);
            const int i = indexValue(node->kids[0], v.n);
            // Elements lie one after the other: with base 10 and structures of 3 cells, element 2
            // starts at cell 16.
            return base_[node->id] + i * program_.structs[v.structId].cells();
        }
        case NK::StructDeref: return readPointer(node->kids[0]).cell;
        default: throw Invalid{"not a structure"};
        }
    }

    int structIdOf(const NodeP& node) const
    {
        // A pointer-returning call names no variable, so its node carries the structure's id in
        // member; a plain pointer takes it from its variable.
        if (node->kind == NK::StructDeref)
            return node->kids[0]->kind == NK::PtrCall ? node->kids[0]->member : var(node->kids[0]->id).structId;
        return var(node->id).structId;
    }

    // The cell of a scalar lvalue, and the cells a pointer to it may move within.
    int address(const NodeP& node, PtrVal* range = nullptr)
    {
        tick();
        switch (node->kind) {
        case NK::VarRef: {
            const int cell = base_[node->id];
            if (range)
                *range = {cell, cell, cell + 1};
            return cell;
        }
        case NK::Elem1: {
            const Var& v = var(node->id);
            const int i = indexValue(node->kids[0], v.n);
            const int cell = base_[node->id] + i;
            if (range)
                *range = {cell, base_[node->id], base_[node->id] + v.n};
            return cell;
        }
        case NK::Elem2: {
            const Var& v = var(node->id);
            const int i = indexValue(node->kids[0], v.n);
            const int j = indexValue(node->kids[1], v.m);
            // A pointer to an element may move within its row, not the whole array. For a 3 by 4
            // array at base 20, [1][2] is cell 26 with the range 24 to 28, 28 excluded.
            const int row = base_[node->id] + i * v.m;
            if (range)
                *range = {row + j, row, row + v.m};
            return row + j;
        }
        case NK::Member: {
            const int start = structCell(node->kids[0]);
            const StructDef& def = program_.structs[structIdOf(node->kids[0])];
            const Member& member = def.members[node->member];
            const int first = start + def.cellOf(node->member);
            int i = 0;
            // A member of length 0 is a single scalar. For an array member without an index kid,
            // the address is that of its first element, with the whole member as range.
            if (member.length)
                i = node->kids.size() > 1 ? indexValue(node->kids[1], member.length) : 0;
            if (range)
                *range = member.length ? PtrVal{first + i, first, first + member.length} : PtrVal{first, first, first + 1};
            return first + i;
        }
        case NK::Deref: {
            const PtrVal p = readPointer(node->kids[0]);
            int cell = p.cell;
            if (node->kids.size() > 1) {
                const Value v = eval(node->kids[1]);
                cell += static_cast<int>(v.integer());
                // The sum is checked, not the index, so a negative index is fine while it stays in
                // the object: with p at element 2, p[-1] reads element 1. Out of range, only the
                // index is replaced.
                if (cell < p.lo || cell >= p.hi)
                    undefined(node->kids[1].get());
            } else if (cell < p.lo || cell >= p.hi) {
                throw Invalid{"a pointer past its object"};
            }
            if (range)
                *range = {cell, p.lo, p.hi};
            return cell;
        }
        default: throw Invalid{"not an lvalue"};
        }
    }

    PtrVal pointerValue(const NodeP& node)
    {
        if (node->kind == NK::PtrVar || node->kind == NK::PtrCall)
            return readPointer(node);
        // AddrOf
        const NodeP& kid = node->kids[0];
        if (kid->kind == NK::StructVar || kid->kind == NK::StructElem || kid->kind == NK::StructDeref) {
            // The range is one cell even for an element of a structure array, so any step of such
            // a pointer counts as leaving its object and is dropped by PtrSet.
            const int cell = structCell(kid);
            return {cell, cell, cell + 1};
        }
        PtrVal range;
        address(kid, &range);
        return range;
    }

    // The elements between two pointers into one object (a scalar cell is
    // one element); pointers into different objects are undefined.
    Value pointerDifference(Node* node)
    {
        PtrVal a, b;
        try {
            a = pointerValue(node->kids[0]);
            b = pointerValue(node->kids[1]);
        } catch (const Invalid&) {
            undefined(node);
        }
        // Equal bounds stand for "the same object". A cell equal to hi is accepted, as C lets a
        // pointer one past the end take part in a difference. For elements 3 and 1 of an array at
        // base 10 the result is 13 - 11 = 2.
        if (a.lo != b.lo || a.hi != b.hi || a.cell < a.lo || a.cell > a.hi || b.cell < b.lo || b.cell > b.hi)
            undefined(node);
        return makeInteger(Ty::Int, a.cell - b.cell);
    }

    // --- Expressions ------------------------------------------------------------

    Value readCell(int cell, Node* reader)
    {
        // The reader is the expression to replace when the cell holds nothing yet. In a function
        // this includes locals left over from an earlier call, whose init flags call clears.
        if (!cells_[cell].init)
            undefined(reader);
        logAccess(cell, false);
        return cells_[cell].value;
    }

    void writeCell(int cell, const Value& value)
    {
        logAccess(cell, true);
        cells_[cell].value = value;
        cells_[cell].init = true;
    }

    // Turns a refused conversion into Undefined. The caller chooses what is blamed: as a rule the
    // operand first, then the enclosing expression in case the operand is a constant.
    Value convertOr(const Value& v, Ty to, Node* primary, Node* fallback = nullptr)
    {
        Value out;
        if (!convert(v, to, out))
            undefined(primary, fallback);
        return out;
    }

    Value eval(const NodeP& node)
    {
        const Value v = evalNode(node);
        // Keeps the value of the first evaluation in this run; a node in a loop body is evaluated
        // again but its first value stays. The nodes are shared with the program, so the marks
        // outlive the Machine.
        if (!node->seen) {
            node->seen = true;
            node->first = v;
        }
        return v;
    }

    Value evalNode(const NodeP& nodeP)
    {
        tick();
        Node* node = nodeP.get();
        switch (node->kind) {
        case NK::Const: return node->value;
        case NK::Read: {
            int cell;
            // An address that cannot be formed, say through an unset pointer, would reject the
            // program. Here the read has a scalar type, so it can be replaced by a constant and
            // the program kept.
            try {
                cell = address(node->kids[0]);
            } catch (const Invalid&) {
                undefined(node);
            }
            return readCell(cell, node);
        }
        case NK::Unary: {
            const Value v = eval(node->kids[0]);
            Value out;
            if (!unaryOp(node->op[0], v, out))
                undefined(node);
            return out;
        }
        case NK::Binary: {
            if (node->op == "&&" || node->op == "||") {
                // The right operand is evaluated only when the left does not decide, so an
                // undefined operation in a skipped operand does no harm. No log is compared, since
                // C sequences the two sides.
                const bool left = eval(node->kids[0]).isTrue();
                if (node->op == "&&" ? !left : left)
                    return makeInteger(Ty::Int, left ? 1 : 0);
                return makeInteger(Ty::Int, eval(node->kids[1]).isTrue() ? 1 : 0);
            }
            const bool sided = hasSideEffect(*node->kids[0]) || hasSideEffect(*node->kids[1]);
            const size_t start = accesses_.size();
            // Logging is raised only where an operand can write, which keeps plain expressions
            // cheap. If an operand throws, the count stays raised, which is harmless because the
            // run ends there.
            logging_ += sided;
            const Value a = eval(node->kids[0]);
            const size_t middle = accesses_.size();
            const Value b = eval(node->kids[1]);
            logging_ -= sided;
            if (sided && unsequencedConflict(start, middle, accesses_.size()))
                undefined(node->kids[1].get(), node->kids[0].get());
            if (!logging_)
                accesses_.clear();
            Value out;
            if (!binaryOp(node->op, a, b, out)) {
                // A zero divisor is blamed itself, as its replacement is never zero and the
                // division survives. If the divisor is a literal 0, the whole quotient is
                // replaced. Other undefined results, such as an overflow, replace the operation.
                if ((node->op == "/" || node->op == "%") && b.isTrue() == false)
                    undefined(node->kids[1].get(), node);
                undefined(node);
            }
            // The dialect folds these to the constant 0, which is +0 where C
            // gives -0 beside a negative float.
            if (node->ty == Ty::Float && foldsToZero(*node))
                out = makeFloat(0.0f);
            return out;
        }
        case NK::Cond: {
            const bool c = eval(node->kids[0]).isTrue();
            const NodeP& chosen = node->kids[c ? 1 : 2];
            // The result has the type of the whole conditional, not of the chosen arm: in c ? 1 :
            // 2.5 a true c gives 1.0 as a float.
            return convertOr(eval(chosen), node->ty, chosen.get(), node);
        }
        case NK::Cast: return convertOr(eval(node->kids[0]), node->ty, node->kids[0].get(), node);
        case NK::PtrDiff: return pointerDifference(node);
        case NK::Call: return callNode(node);
        case NK::TableCall: {
            const Var& table = var(node->id);
            const int i = indexValue(node->kids[0], table.n);
            const Cell& entry = cells_[base_[node->id] + i];
            if (!entry.init)
                throw Invalid{"a table entry read before it is set"};
            // The first kid is the index into the table, the rest are the arguments; the entry's
            // ptr.cell is the index of the function to call.
            std::vector<NodeP> args(node->kids.begin() + 1, node->kids.end());
            return call(entry.ptr.cell, args, {});
        }
        case NK::Assign: {
            // A value with side effects must not touch the target, nor what
            // the target's address is computed from.
            const bool sided = hasSideEffect(*node->kids[1]);
            const size_t start = accesses_.size();
            logging_ += sided;
            int cell;
            try {
                cell = address(node->kids[0]);
            } catch (const Invalid&) {
                logging_ -= sided;
                undefined(node);
            }
            // The store is logged before middle, so it belongs to the target's side although it
            // happens last. That is how x = x++ is found: the value writes a cell already logged
            // there.
            logAccess(cell, true);
            const size_t middle = accesses_.size();
            const Value rhs = eval(node->kids[1]);
            logging_ -= sided;
            if (sided && writesInto(start, middle, accesses_.size()))
                undefined(node->kids[1].get());
            if (!logging_)
                accesses_.clear();
            const Ty ty = node->kids[0]->ty;
            Value result;
            if (node->op == "=") {
                result = convertOr(rhs, ty, node->kids[1].get(), node);
            } else {
                // The old value is read after the right side was evaluated. The order does not
                // show, because a right side that writes the target was refused above.
                const Value current = readCell(cell, node);
                Value combined;
                // Dropping the last character turns "+=" into "+" and "<<=" into "<<".
                if (!binaryOp(node->op.substr(0, node->op.size() - 1), current, rhs, combined)) {
                    const bool divide = node->op == "/=" || node->op == "%=";
                    undefined(divide && !rhs.isTrue() ? node->kids[1].get() : node, node);
                }
                if (combined.ty == Ty::Float && foldsToZero(*node))
                    combined = makeFloat(0.0f);
                result = convertOr(combined, ty, node);
            }
            // When this assignment is part of a larger logged expression, the write is logged once
            // more for the outer operator, because the log was not emptied.
            writeCell(cell, result);
            return result;
        }
        case NK::IncDec: {
            int cell;
            try {
                cell = address(node->kids[0]);
            } catch (const Invalid&) {
                undefined(node);
            }
            const Value current = readCell(cell, node);
            Value combined;
            // The step is done in the promoted type and then converted back, so an unsigned char
            // of 255 becomes 256 and then 0, while an int of 32767 overflows and the node is
            // replaced.
            if (!binaryOp(node->op == "++" ? "+" : "-", current, makeInteger(Ty::Int, 1), combined))
                undefined(node);
            const Value result = convertOr(combined, node->kids[0]->ty, node);
            writeCell(cell, result);
            return node->prefix ? result : current;
        }
        case NK::Comma:
            eval(node->kids[0]);
            return eval(node->kids[1]);
        case NK::SizeofCall: return node->value;   // the call is never made
        case NK::Bit: return bitOperation(node);
        case NK::Sprintf: return printNumber(node);
        case NK::LibCall: return libraryCall(node);
        default: throw Invalid{"not a scalar expression"};
        }
    }

    Value callNode(Node* node) { return call(node->id, node->kids, {}); }

    // BIT tests, SET and RES change, bit n of the object whose address is
    // passed: the byte at address + n / 8, bit n % 8, so bit n of the
    // integer's value (little-endian).
    Value bitOperation(Node* node)
    {
        int cell;
        try {
            cell = address(node->kids[0]);
        } catch (const Invalid&) {
            undefined(node);
        }
        const Value number = eval(node->kids[1]);
        const Ty ty = node->kids[0]->ty;
        // A bit number must lie within the object, 0 to 15 for an int. A bad one is replaced by a
        // small constant, or the whole operation is when the number is a literal.
        if (!isInteger(number.ty) || number.integer() < 0 || number.integer() >= widthOf(ty))
            undefined(node->kids[1].get(), node);
        const uint32_t mask = 1u << number.integer();
        // SET and RES keep the other bits, so they too need an object that already has a value.
        // SET of bit 9 on an int holding 1 uses the mask 0x200 and leaves 513.
        const Value current = readCell(cell, node);
        if (node->op == "BIT")
            return makeInteger(Ty::UInt, (current.bits & mask) ? 1 : 0);
        Value changed = current;
        changed.bits = node->op == "SET" ? current.bits | mask : current.bits & ~mask;
        writeCell(cell, changed);
        return makeInteger(Ty::Int, 0);
    }

    // sprintf (buffer, format, value): the characters C's formatter writes,
    // their terminating zero, and their count.
    Value printNumber(Node* node)
    {
        const Value v = eval(node->kids[0]);
        const std::string text = formatNumber(node->op, v);
        const Var& buffer = var(node->id);
        // Equal sizes are refused as well, because the terminating zero needs a cell: a buffer of
        // 6 holds at most 5 characters.
        if (static_cast<int>(text.size()) >= buffer.n)
            throw Invalid{"a printed number longer than its buffer"};
        for (size_t i = 0; i <= text.size(); ++i)
            writeCell(base_[node->id] + static_cast<int>(i),
                      makeInteger(Ty::UChar, i < text.size() ? static_cast<unsigned char>(text[i]) : 0));
        return makeInteger(Ty::Int, static_cast<int64_t>(text.size()));
    }

    // The buffer's characters up to its terminating zero; undefined
    // without one.
    std::string bufferText(Node* node, int bufferId)
    {
        std::string text;
        const Var& buffer = var(bufferId);
        for (int i = 0; i < buffer.n; ++i) {
            // A character not yet written, met before the zero, makes the calling expression
            // undefined through readCell.
            const Value c = readCell(base_[bufferId] + i, node);
            if (c.bits == 0)
                return text;
            text += static_cast<char>(c.bits);
        }
        undefined(node);
    }

    // A call through a pointer to a library function.
    Value libraryCall(Node* node)
    {
        const Cell& pointer = cells_[base_[node->id]];
        if (!pointer.init)
            throw Invalid{"a library function pointer read before it is set"};
        logAccess(base_[node->id], false);
        const std::string& name = var(node->id).libFunction;
        if (name == "abs") {
            const Value v = eval(node->kids[0]);
            // The one int whose absolute value does not fit: 32768 is beyond a 16-bit int.
            if (v.integer() == -32768)
                undefined(node->kids[0].get(), node);
            return makeInteger(Ty::Int, v.integer() < 0 ? -v.integer() : v.integer());
        }
        // For the string functions the node's member is the variable id of the buffer, not a
        // structure member.
        const std::string text = bufferText(node, node->member);
        if (name == "strlen")
            return makeInteger(Ty::UInt, static_cast<int64_t>(text.size()));
        // atoi: as atol (blanks, a sign, decimal digits), the low 16 bits;
        // a number beyond a long's range is undefined.
        size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        int64_t value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
            // Checked after each digit, so the 64-bit value cannot overflow however long the text
            // is. Reading stops at the first character that is no digit: "-12x" gives -12.
            if (value > 2147483647LL)
                undefined(node);
        }
        // The text "70000" gives 70000 - 65536 = 4464 as an int.
        return makeInteger(Ty::Int, negative ? -value : value);
    }

    Value call(int id, const std::vector<NodeP>& args, const std::vector<PtrVal>&)
    {
        tick();
        const Function& f = program_.functions[id];
        if (args.size() != f.params.size())
            throw Invalid{"an argument count"};
        // The arguments first, then the callee's frame.
        std::vector<Cell> incoming(args.size());
        // The values wait in incoming until all arguments are evaluated. In f(f(1)) the inner call
        // uses the same parameter cells, so writing them one by one could let a nested call
        // overwrite an argument already passed.
        for (size_t i = 0; i < args.size(); ++i) {
            const Var& p = var(f.params[i]);
            if (p.kind == VarKind::Scalar) {
                incoming[i].value = convertOr(eval(args[i]), p.ty, args[i].get());
            } else {
                incoming[i].ptr = pointerValue(args[i]);
            }
            incoming[i].init = true;
        }
        // The cells still hold what the previous call left. Clearing init makes a read before a
        // write undefined, as it is for a fresh C local.
        for (int local : f.locals)
            for (int c = 0; c < var(local).cells(program_.structs); ++c)
                cells_[base_[local] + c].init = false;
        // Copied straight into the cells rather than by writeCell, so passing a parameter is not
        // logged as a write and cannot by itself look like a conflict between two calls.
        for (size_t i = 0; i < args.size(); ++i)
            cells_[base_[f.params[i]]] = incoming[i];
        returnValue_ = Value{};
        bool returned = false;
        for (const StmtP& stmt : f.body) {
            if (exec(stmt) == Flow::Return) {
                returned = true;
                break;
            }
        }
        if (f.returnsVoid)
            return Value{};
        if (!returned)
            throw Invalid{"a function that ends without its return"};
        return returnValue_;
    }

    // --- Statements ---------------------------------------------------------------

    Flow execList(const std::vector<StmtP>& list)
    {
        for (const StmtP& stmt : list) {
            const Flow flow = exec(stmt);
            if (flow != Flow::Normal)
                return flow;
        }
        return Flow::Normal;
    }

    void setCounter(int counter, int64_t value)
    {
        writeCell(base_[counter], makeInteger(var(counter).ty, value));
    }

    int64_t counterValue(int counter) { return cells_[base_[counter]].value.integer(); }

    Flow exec(const StmtP& stmtP)
    {
        tick();
        Stmt* stmt = stmtP.get();
        switch (stmt->kind) {
        case SK::Expr:
            eval(stmt->expr);
            return Flow::Normal;
        case SK::If:
            return execList(eval(stmt->expr).isTrue() ? stmt->body : stmt->orelse);
        case SK::For:
        case SK::While:
        case SK::DoWhile: {
            const bool forLoop = stmt->kind == SK::For;
            const bool down = forLoop && stmt->down;
            // A loop counting down starts at count and runs while the counter is above 0. One
            // counting up starts at 0: with count 10 and step 3 the body sees 0, 3, 6 and 9.
            setCounter(stmt->counter, down ? stmt->count : 0);
            bool first = true;
            for (;;) {
                const int64_t i = counterValue(stmt->counter);
                const bool more = down ? i > 0 : i < stmt->count;
                // A do-while runs its body once even when count is 0.
                if (!more && !(stmt->kind == SK::DoWhile && first))
                    break;
                first = false;
                // While and do-while loops step the counter before the body, so the body sees 1 up
                // to count, and a continue cannot skip the step.
                if (!forLoop)
                    setCounter(stmt->counter, i + 1);
                const Flow flow = execList(stmt->body);
                if (flow == Flow::Break)
                    break;
                if (flow == Flow::Return)
                    return flow;
                // Reached after a continue too, as in a C for loop. The counter is read again from
                // its cell, so a change made by the body counts.
                if (forLoop)
                    setCounter(stmt->counter, counterValue(stmt->counter) + (down ? -1 : stmt->step));
            }
            return Flow::Normal;
        }
        case SK::Break: return Flow::Break;
        case SK::Continue: return Flow::Continue;
        case SK::Switch: {
            const Value v = eval(stmt->expr);
            int start = -1;
            // All case values are tried before the default, which may therefore stand anywhere
            // among the cases.
            for (size_t i = 0; i < stmt->cases.size() && start < 0; ++i) {
                const Case& c = stmt->cases[i];
                Value equal;
                if (!c.isDefault && binaryOp("==", v, makeInteger(Ty::Int, c.value), equal) && equal.isTrue())
                    start = static_cast<int>(i);
            }
            for (size_t i = 0; i < stmt->cases.size() && start < 0; ++i)
                if (stmt->cases[i].isDefault)
                    start = static_cast<int>(i);
            if (start < 0)
                return Flow::Normal;
            // Execution falls through from the chosen case into the next ones until a break. A
            // continue or a return is not the switch's own and is passed on to the enclosing loop
            // or call.
            for (size_t i = start; i < stmt->cases.size(); ++i) {
                const Flow flow = execList(stmt->cases[i].body);
                if (flow == Flow::Break)
                    return Flow::Normal;
                if (flow != Flow::Normal)
                    return flow;
                if (stmt->cases[i].endsWithBreak)
                    return Flow::Normal;
            }
            return Flow::Normal;
        }
        case SK::Return:
            if (stmt->expr) {
                // The enclosing function's type is recorded on the statement.
                returnValue_ = convertOr(eval(stmt->expr), stmt->ty, stmt->expr.get());
            }
            return Flow::Return;
        case SK::PtrSet: {
            Cell& target = cells_[base_[stmt->target->id]];
            // A nonzero step moves a pointer that is already set; zero means that the statement
            // gives the pointer a new value from expr.
            if (stmt->step) {
                if (!target.init)
                    throw Invalid{"a pointer stepped before it is set"};
                const int cell = target.ptr.cell + stmt->step;
                // A step has no expression to replace, so the statement itself is dropped. The
                // position one past the end is refused too, which keeps a stepped pointer on a
                // cell of its object.
                if (cell < target.ptr.lo || cell >= target.ptr.hi)
                    throw Undefined{nullptr, nullptr, stmt};
                target.ptr.cell = cell;
                return Flow::Normal;
            }
            const PtrVal value = pointerValue(stmt->expr);
            target.ptr = value;
            target.init = true;
            return Flow::Normal;
        }
        case SK::StructCopy: {
            const int to = structCell(stmt->target);
            const int from = structCell(stmt->expr);
            const int count = program_.structs[structIdOf(stmt->target)].cells();
            // The init flags are copied along with the values, so copying a partly filled
            // structure is allowed, and only a later read of an unset member is undefined.
            for (int i = 0; i < count; ++i)
                cells_[to + i] = cells_[from + i];
            return Flow::Normal;
        }
        case SK::Result: {
            const Value v = convertOr(eval(stmt->expr), stmt->ty, stmt->expr.get());
            results[stmt->offset] = ResultItem{stmt->offset, stmt->ty, v, stmt->label};
            return Flow::Normal;
        }
        case SK::TableSet: {
            // count -1: a library function pointer.
            Cell& entry = cells_[base_[stmt->counter] + std::max(0, stmt->count)];
            // For this statement counter is the variable's id, count the entry and step the index
            // of the function stored.
            entry.ptr.cell = stmt->step;
            entry.init = true;
            return Flow::Normal;
        }
        case SK::Block: return execList(stmt->body);
        case SK::CondWhile:
            // The condition is evaluated anew after a continue as after a normal end. Each
            // evaluation counts as work, so a condition that stays true ends at the budget.
            while (eval(stmt->expr).isTrue()) {
                const Flow flow = execList(stmt->body);
                if (flow == Flow::Break)
                    break;
                if (flow == Flow::Return)
                    return flow;
            }
            return Flow::Normal;
        }
        return Flow::Normal;
    }
};

void clearSeen(const NodeP& node)
{
    // Statements without an expression or a target hold a null node, so null is accepted.
    if (!node)
        return;
    node->seen = false;
    for (const NodeP& kid : node->kids)
        clearSeen(kid);
}

void clearSeen(const std::vector<StmtP>& list)
{
    for (const StmtP& stmt : list) {
        clearSeen(stmt->expr);
        clearSeen(stmt->target);
        clearSeen(stmt->body);
        clearSeen(stmt->orelse);
        for (const Case& c : stmt->cases)
            clearSeen(c.body);
    }
}

// A small nonzero constant of the type, for a replaced expression.
Value replacement(Ty ty, int round)
{
    // Runs through 1 to 7 with the round: round 0 gives 1, round 6 gives 7 and round 7 gives 1
    // again. Successive replacements thus differ, and none is a zero divisor.
    const int small = 1 + round % 7;
    return ty == Ty::Float ? makeFloat(static_cast<float>(small)) : makeInteger(ty, small);
}

}  // namespace

// Runs the program until nothing undefined is met. Each failed round changes one spot and then
// starts again from the beginning, because the change can alter any later value. The program is
// edited in place and stays edited when false is returned; the expectation is written only on
// success.
bool settleProgram(Program& program, Expectation& expectation, std::string& why, uint64_t budget)
{
    for (int round = 0; round < 3000; ++round) {
        // The marks of an abandoned round must go, or nodes would keep first values computed
        // before the last replacement.
        for (const Function& f : program.functions)
            clearSeen(f.body);
        Machine machine(program, budget);
        try {
            machine.run();
            expectation.items.clear();
            for (const auto& entry : machine.results)
                expectation.items.push_back(entry.second);
            // These results are not computed by the Machine; the program carries their values with
            // it, and they follow the items of the run.
            for (const CrossingResult& result : program.crossing.results)
                expectation.items.push_back(
                    {result.offset, Ty::Int, makeInteger(Ty::Int, result.value), "the crossing code's result"});
            for (const StructValueResult& result : program.structValues.results)
                expectation.items.push_back({result.offset, result.value.ty, result.value, result.label});
            expectation.work = machine.work;
            return true;
        } catch (const Undefined& u) {
            if (u.stmt) {
                *u.stmt = Stmt{};
                // The emptied statement becomes a block without a body, which exec passes over.
                u.stmt->kind = SK::Block;
                continue;
            }
            // The pointers lead into the program's own trees, so the edit below is seen by the
            // next round. A constant is not replaced by another one, so an operation with nothing
            // else left to change ends the attempt.
            Node* node = u.primary && u.primary->kind != NK::Const ? u.primary : u.fallback;
            if (!node || node->kind == NK::Const) {
                why = "an undefined operation on constants only";
                return false;
            }
            // Saved first, because resetting the node also clears its type, and the constant must
            // keep the type the surrounding expression was built for.
            const Ty ty = node->ty;
            *node = Node{};
            node->kind = NK::Const;
            node->ty = ty;
            node->value = replacement(ty, round);
        } catch (const Invalid& invalid) {
            why = invalid.why;
            return false;
        } catch (const TooLong&) {
            why = "beyond the work budget";
            return false;
        }
    }
    why = "too many replacements";
    return false;
}

}  // namespace difftest
