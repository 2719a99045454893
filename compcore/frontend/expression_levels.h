// The three innermost levels of the expression compiler: the unary level
// (sizeof, casts, "&", "*", the arithmetic unary operators, increments), the
// postfix level (calls, indexing with its bound checks, members, function
// designators, the out-of-line index of an indexed cofunction) and the
// primary level (names, built-in operands, literals, parentheses). Each
// reads at the source cursor into an operand record and emits code as it
// reads.
#pragma once

#include <cstdint>

struct object;
class ConditionNode;

// Set for a lone increment or decrement statement: the old value is not
// restored. Read and cleared by the increment step.
extern int16_t gIncrementStatement;
// String literals of the current expression get no "__STR" label.
extern uint8_t gLiteralWithoutLabel;
// The number of the last "cofif" label pair.
extern uint16_t gCofifCounter;
// Set while a "#GLOBAL_INIT" or "segchain" statement is compiled: frame
// variables are refused.
extern int16_t gInChainStatement;
// Set at the first reference to a frame variable of the current function.
extern int16_t gFrameLocalUsed;

// The node is the operand's place in the pre-parsed tree of a condition
// (null without one); it is handed on to the levels below.
void compileUnaryExpression(object& op, const ConditionNode* node = nullptr);
// flag 1: the "(" of a parenthesised expression is consumed already.
void compilePostfixExpression(object& op, int flag, const ConditionNode* node = nullptr);
void compilePrimary(object& op, int flag, const ConditionNode* node = nullptr);
// The calls, indexes and members that follow an operand.
void compilePostfixOperators(object& op);
// A postfix "++" or "--" just read: when "->", ".", "[" or "(" follows,
// reports that the form is refused (message 2182) and answers true.
bool refusedAfterPostfixIncrement();

// After "(": the type a type specifier or a typedef name gives (the typedef
// noted in the declarator record), else 0 with the cursor back behind "(".
int16_t readTypeNameStart();
// "++" or "--" at the cursor (after blanks) consumed: "+" or "-"; else null
// and nothing consumed.
const char* readIncDecOperator();
// Applies the operator with an int (or char) constant as right operand; the
// char one works on a char in 8 bits, for a result stored back into it.
void applyIntConstant(const char* text, object& op, int16_t value);
void applyCharConstant(const char* text, object& op, int16_t value);
// One level of indirection for "*" and "[" (459 for neither array nor
// pointer).
void removeIndirectionLevel(object& op);
// After blanks and tabs: an identifier, blanks and tabs, then "++" or "--"
// followed (after blanks and tabs) by the end of the text, ")" or ";".
bool isIncrementStatement();
void setChainStatementFlag(int16_t value);

// The built-in operands.
enum BuiltinCode : uint32_t {
    kBuiltinNone = 0,
    kBuiltinCofuncMaxInstance = 1,
    kBuiltinBit = 4,
    kBuiltinSet = 5,
    kBuiltinRes = 6,
    kBuiltinIpset = 17,
    kBuiltinIpres = 18,
};
// The code of a built-in name on the current CPU, else 0.
uint32_t matchBuiltinName(const char* name);
// The built-in operand at the cursor (consumed), or 0 with the cursor kept:
// a name counts only while no local symbol has it and the global one is a
// function declared and not defined.
uint32_t builtinOperandCode();
// Compiles the built-in whose code the operand carries (the code cleared).
void compileBuiltinOperand(object& op);
// Reads the argument list "(address, bit)" of a bit built-in at the cursor
// and emits the test (0), reset (1) or set (2) on memory.
void compileBitOperation(object& op, int operation, int space);

// The member of the tag by its name, the local table first (tags declared
// in a function) and then the global one (tags declared at file level).
struct symbol;
symbol* findMember(int32_t tag, const char* name);

// A function name used as a value: its designator level, and the address
// mark ("No Bouncers") or 446 for an xmem function without a root entry.
// Emits nothing.
void compileFunctionDesignator(object& op);
