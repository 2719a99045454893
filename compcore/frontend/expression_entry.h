// The entry points and upper levels of the expression compiler: expression
// statements, discarded and constant expressions, conditions with their
// branch, the comma, assignment and conditional levels with the store, and
// the binary levels from "||" down to "*". Every statement and initialiser
// enters the expression compiler here.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/codegen/jump_fixups.h"

#include <cstdint>
#include <functional>
#include <memory>

struct object;
class ConditionNode;

// --- Shared expression state.
// The pre-parsed tree of the current expression has a comparison at its top:
// the comparison may leave its answer in the flags.
extern uint8_t gConditionIsComparison;
// The nesting depth of assignment-level compiles (1 for the outermost
// expression of a statement); the store resolves the jumps filed under it.
extern int16_t gConditionLabelKey;
// The last assignment-level compile ended with an assignment operator.
extern int16_t gEndedInAssignment;
// Type code and 32-bit value of the last constant expression.
extern int16_t gConstantType;
extern int32_t gConstantValue;

// Tests: when set, a pre-parse asks this for the tree of the text instead of
// the condition parser; the expression compiler owns and frees what it gets.
extern std::function<std::unique_ptr<ConditionNode>(const char* text)> gConditionTreeSeam;

// --- Entry points.
// An expression statement: the value is left in the primary register unless
// the expression ended in an assignment.
void compileExpressionStatement();
// An expression whose value is not used (clauses of "for" and the like).
void compileDiscardedExpression(int16_t mode);
// A constant expression at the cursor: the low 16 bits (427 and 0 when it is
// no constant), or the whole value.
uint16_t evalConstantExpression();
int32_t evalConstantValue();
// A comma expression or one assignment expression into the operand, with a
// parser box of their own; mode 1 asks for a usable value, and only then is
// the pre-parse honoured.
object& compileCommaExpression(object& out, int16_t mode, int16_t ignored, bool preParse);
object& compileAssignmentExpression(object& out, int16_t mode, bool noLabel, bool preParse);
// The condition up to the terminator (consumed) and its branch to the
// target (null: still open); sense 0 branches when the condition is false,
// 1 when it is true. Answers the branch so that the caller can patch it.
JumpFixup& compileCondition(JumpFixup& out, ADDR24 target, int16_t sense, const char* terminator);

// --- The comma, assignment and conditional levels.
void compileCommaLevel(object& op, int16_t mode, const ConditionNode* node = nullptr);
void compileAssignmentLevel(object& op, int16_t mode, const ConditionNode* node);
// The right side of a compound assignment: an assignment level with mode 1.
void compileAssignmentRightSide(object& op, const ConditionNode* node);
void compileConditional(object& op, const ConditionNode* node);
// The store of an assignment: operator text without "=" ("" for plain "=").
void compileStore(object& left, const char* text, int16_t mode, const ConditionNode* node);
// Consumes "=" or a compound assignment operator; the operator text without
// "=" goes to the output (3 bytes). False with nothing consumed otherwise.
bool readAssignmentOperator(char* text);
// The length (with "=") of a compound assignment operator at the cursor, 0
// when none stands there; nothing is consumed.
int16_t compoundAssignmentLength();
// The assignment's type class: 0 fine, 1 structures of different tags, 2
// mismatched declarator levels, 3 a void value, 4 pointers to different
// types.
int16_t classifyAssignmentTypes(int16_t leftType, int16_t rightType, uint32_t leftModifier, uint32_t rightModifier);
// The diagnostic of the type class (436, 437, 438, 519; nothing for 0).
void reportTypeMismatch(int16_t code, const object& left, const object& right);
bool isZeroConstant(const object& op);
bool isComparisonNode(const ConditionNode* node);

// Compiles code only to drop it: it is measured, so that nothing reaches
// the image and no label or fixup is recorded even when it would have moved
// the cache on to a following origin; the cache is set back to where the
// code began before measuring ends. Diagnostics are still reported.
void compileDroppedCode(const std::function<void()>& compileIt);

// --- The binary levels.
// Depths 0 to 4: "||", "&&", "|", "^", "&"; above 4 the equality level.
void compileLogicalLevel(object& op, int16_t depth, const ConditionNode* node);
void compileEquality(object& op, const ConditionNode* node);
// "==" or "!=" (the text) at the cursor consumed and applied with the next
// operand; false with nothing consumed when the text does not stand there.
class TreeWalk;
bool applyEqualityOperator(object& op, const char* text, TreeWalk& walk);
void compileRelational(object& op, const ConditionNode* node);
bool applyRelationalOperator(object& op, const char* text, TreeWalk& walk);
void compileShift(object& op, const ConditionNode* node);
void compileAdditive(object& op, const ConditionNode* node);
void compileMultiplicative(object& op, const ConditionNode* node);
// Compiles the right operand with the routine into a scratch record and
// applies the operator to the left operand, which receives the result.
using OperandRoutine = void (*)(object&, const ConditionNode*);
void applyOperatorWithOperand(const char* text, OperandRoutine routine, object& left, const ConditionNode* node);
