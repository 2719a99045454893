// A random test program as a tree: its structures, globals, functions and
// statements, each expression with its static C type. The generator builds
// it, the oracle runs it, the printer writes it as C text of the dialect and
// the reducer cuts it down.
#pragma once

#include "tests/difftest/target_arith.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace difftest {

// What a variable is.
enum class VarKind : uint8_t {
    Scalar,        // ty
    Array1,        // ty [n]
    Array2,        // ty [n][m]
    Struct,        // struct s
    StructArray,   // struct s [n]
    ScalarPtr,     // ty *
    StructPtr,     // struct s *
    FuncTable,     // int (*[n])(), every entry int f(int, int)
    LibPtr,        // int (*)() (unsigned for strlen): a pointer to the library function libFunction
};

struct Member {
    std::string name;
    Ty ty;
    int length;   // 0: a scalar member; else an array member of that length
    bool plainChar;
};

struct StructDef {
    std::string tag;
    std::vector<Member> members;
    int cells() const;                 // scalar cells of one structure
    int cellOf(int member) const;      // the member's first cell
};

struct Var {
    std::string name;
    VarKind kind = VarKind::Scalar;
    Ty ty = Ty::Int;
    int structId = -1;
    int n = 0, m = 0;
    bool plainChar = false;   // a UChar spelled "char"
    // Non-zero: a global array or structure that lies at this address of the
    // result page and is named through a cast of it ("#define NAME (cast)").
    uint16_t fixedAddress = 0;
    // A global that is given its value where it is defined (a function table
    // or a library function pointer), so it lies in the constants.
    bool initialised = false;
    std::string libFunction;   // LibPtr: "atoi", "abs" or "strlen"
    int cells(const std::vector<StructDef>& structs) const;
};

struct Node;
using NodeP = std::shared_ptr<Node>;

enum class NK : uint8_t {
    // Scalar expressions
    Const,      // value; op: the name of the macro that stands for it (empty: the number)
    Read,       // kids[0]: an lvalue
    Unary,      // op, kids[0]
    Binary,     // op, kids[0], kids[1] (also "&&", "||")
    Cond,       // kids[0] ? kids[1] : kids[2]
    Cast,       // (ty) kids[0]
    Call,       // function id; kids: arguments
    TableCall,  // var id (table); kids[0]: index, kids[1..]: arguments
    Assign,     // op ("=" or "+=" ...); kids[0]: lvalue, kids[1]: value
    IncDec,     // op "++" or "--", prefix flag; kids[0]: lvalue
    Comma,      // kids[0], kids[1]
    // Lvalues of scalar type
    VarRef,     // var id (scalar)
    Elem1,      // var id; kids[0]: index
    Elem2,      // var id; kids[0], kids[1]: indexes
    Member,     // kids[0]: a structure designator; member; kids[1]: index when an array member
    Deref,      // kids[0]: a pointer designator; kids[1]: index (p[i]) or none (*p)
    // Structure designators
    StructVar,    // var id
    StructElem,   // var id; kids[0]: index
    StructDeref,  // kids[0]: a pointer designator (p->)
    // Pointer designators and values
    PtrVar,       // var id (a pointer variable)
    AddrOf,       // kids[0]: a scalar lvalue, or a structure designator
    PtrCall,      // kids[0]: a pointer passed through a function that returns it;
                  // ty, prefix (plain char) or member (structure id, else -1): what it points at
    // Scalar expressions on pointers
    PtrDiff,      // int: kids[0] - kids[1], two pointers into one object
    // Forms of the dialect and its library
    SizeofCall,   // unsigned: sizeof a call of function id with the arguments kids (never run)
    Bit,          // op "BIT" (unsigned), "SET" or "RES" (void, a whole statement);
                  // kids[0]: an integer lvalue whose address is passed, kids[1]: the bit number
    Sprintf,      // int: sprintf(buffer var id, op (the format), kids[0])
    LibCall,      // through the LibPtr var id: atoi and strlen of the print buffer (member: its
                  // var id), abs of kids[0]
};

struct Node {
    NK kind = NK::Const;
    Ty ty = Ty::Int;          // the static type of a scalar expression or lvalue
    std::string op;
    int id = -1;              // variable or function
    int member = -1;
    bool prefix = false;
    Value value;              // Const
    std::vector<NodeP> kids;
    // The oracle's record: the value of the node's first evaluation.
    bool seen = false;
    Value first;
};

NodeP makeNode(NK kind, Ty ty);
NodeP makeConst(const Value& value);
NodeP deepCopy(const NodeP& node);

enum class SK : uint8_t {
    Expr,      // expr
    If,        // expr; body; orelse
    For,       // loop counter var id; count; step (1 or 2); down (counting down); body
    While,     // counter, count; body (the counter steps first)
    DoWhile,   // counter, count; body (the counter steps first)
    Break,
    Continue,
    Switch,    // expr; cases
    Return,    // expr or none
    PtrSet,    // target: PtrVar designator; expr: AddrOf or PtrVar; or step != 0: target += step
    StructCopy,  // target and source structure designators
    Result,    // *(ty *)(0xB000 + offset) = expr
    TableSet,  // the table (counter) entry count = the function step
    Block,     // body
    CondWhile, // while (expr) body: a condition that counts its own variables (x++ < y--)
};

struct Stmt;
using StmtP = std::shared_ptr<Stmt>;

struct Case {
    bool isDefault = false;
    int value = 0;
    std::vector<StmtP> body;
    bool endsWithBreak = true;
};

struct Stmt {
    SK kind = SK::Expr;
    NodeP expr;
    NodeP target;
    std::vector<StmtP> body, orelse;
    std::vector<Case> cases;
    int counter = -1;   // var id
    int count = 0;
    int step = 1;
    bool down = false;
    int offset = 0;     // Result
    Ty ty = Ty::Int;    // Result
    std::string label;  // Result: what is stored, for messages
    // Goto labels in front of the statement (never jumped to).
    std::vector<std::string> labels;
    // If, For, CondWhile: the body is one statement without braces; Switch:
    // the body is its one case's label and statement ("switch (e) case 3:
    // s;"). The printer falls back to braces where the body is not one
    // statement.
    bool bare = false;
};

StmtP deepCopy(const StmtP& stmt);

struct Param {
    int var;   // a variable of the function (Scalar, ScalarPtr or StructPtr)
};

struct Function {
    std::string name;
    bool returnsVoid = false;
    Ty ret = Ty::Int;
    bool pure = false;       // writes no global and nothing through a pointer
    bool inTable = false;    // int f(int, int), called through the table
    std::vector<int> params; // var ids
    std::vector<int> locals; // var ids
    std::vector<StmtP> body;
    int xmemFiller = -1;     // -1: in root code; else in xmem behind a filler of that many bytes
    // Defined after main (a table entry), declared by a prototype before the
    // globals: its address is taken above its definition.
    bool late = false;
    // >= 0: returns a structure of this id; it is only named inside sizeof,
    // never called, and its body only marks ck if it ever ran.
    int returnsStruct = -1;
    // Non-zero: a char buffer of this size declared before the locals, so
    // they lie far from the frame pointer (beyond an 8-bit displacement).
    int frameFiller = 0;
    // Non-zero: a char buffer of this size declared after the locals, so
    // they lie beyond what an 8-bit offset from the stack pointer reaches.
    int frameFillerBelow = 0;
};

// Code placed across the crossing from one page of the xmem window to the
// next (crossing.h): its C text, printed before the functions, the calls
// main starts with, and the int results it stores (result area offset,
// value).
struct CrossingResult {
    int offset;
    int value;
};

struct CrossingCode {
    std::string text;
    std::string call;
    std::vector<CrossingResult> results;
};

// The structure-value block (struct_values.h): its C text, printed before
// the functions, the call main starts with, and what it stores (result area
// offset, the value with its type, what it is).
struct StructValueResult {
    int offset;
    Value value;
    std::string label;
};

struct StructValueCode {
    std::string text;
    std::string call;
    std::vector<StructValueResult> results;
};

struct Program {
    uint64_t seed = 0;
    std::vector<StructDef> structs;
    std::vector<Var> vars;        // globals, then every function's parameters and locals
    std::vector<int> globals;     // var ids, in declaration order
    std::vector<Function> functions;   // main last; each calls only earlier ones
    std::vector<int> tableEntries;     // function ids the table holds, in order
    int printBuffer = -1;              // the char array sprintf writes, atoi and strlen read; -1: none
    bool useIx = false;
    // Macros chosen by "#if" and "#elif" on long values; the generator works
    // out which branch C takes. Printed first.
    std::string preprocessor;
    // Enumeration constants some int constants are spelled as (name, value);
    // printed after the preprocessor's text.
    std::vector<std::pair<std::string, int>> enumConstants;
    CrossingCode crossing;
    StructValueCode structValues;
};

Program deepCopy(const Program& program);

// The value of an expression the compiler folds to a constant (see the
// generator); false when it reads anything or is undefined.
bool constantValue(const NodeP& node, Value& out);

}  // namespace difftest
