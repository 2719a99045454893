// The program tree (see program.h).
#include "tests/difftest/program.h"

namespace difftest {

int StructDef::cells() const
{
    int total = 0;
    for (const Member& member : members)
        total += member.length ? member.length : 1;
    return total;
}

// Sums the cells of the members before index, by the same rule as cells(): lengths 0, 3, 0 put
// member 2 at cell 4 of 5.
int StructDef::cellOf(int index) const
{
    int cell = 0;
    for (int i = 0; i < index; ++i)
        cell += members[i].length ? members[i].length : 1;
    return cell;
}

int Var::cells(const std::vector<StructDef>& structs) const
{
    switch (kind) {
    case VarKind::Array1: return n;
    case VarKind::Array2: return n * m;
    // structId must index structs here; its default of -1 is valid only for kinds that never reach
    // these two cases.
    case VarKind::Struct: return structs[structId].cells();
    case VarKind::StructArray: return n * structs[structId].cells();
    case VarKind::FuncTable: return n;
    // Scalars and pointers of every kind take one cell, whatever they point at.
    default: return 1;
    }
}

NodeP makeNode(NK kind, Ty ty)
{
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->ty = ty;
    return node;
}

NodeP makeConst(const Value& value)
{
    NodeP node = makeNode(NK::Const, value.ty);
    node->value = value;
    return node;
}

NodeP deepCopy(const NodeP& node)
{
    if (!node)
        return nullptr;
    // Copies the fields, including the oracle's seen and first, but kids still points at the
    // original's nodes until the loop replaces them. A node shared by two parents becomes two
    // nodes.
    auto copy = std::make_shared<Node>(*node);
    for (NodeP& kid : copy->kids)
        kid = deepCopy(kid);
    return copy;
}

namespace {

std::vector<StmtP> copyList(const std::vector<StmtP>& list)
{
    std::vector<StmtP> copy;
    for (const StmtP& stmt : list)
        copy.push_back(deepCopy(stmt));
    return copy;
}

}  // namespace

StmtP deepCopy(const StmtP& stmt)
{
    if (!stmt)
        return nullptr;
    auto copy = std::make_shared<Stmt>(*stmt);
    copy->expr = deepCopy(stmt->expr);
    copy->target = deepCopy(stmt->target);
    copy->body = copyList(stmt->body);
    copy->orelse = copyList(stmt->orelse);
    // The cases were copied by value, yet their bodies still share the original's statements.
    for (Case& c : copy->cases)
        c.body = copyList(c.body);
    return copy;
}

Program deepCopy(const Program& program)
{
    // Only the function bodies hold shared pointers; the rest is copied by value here.
    Program copy = program;
    for (Function& function : copy.functions)
        function.body = copyList(function.body);
    return copy;
}

}  // namespace difftest
