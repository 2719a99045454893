// STAND-INS of the front end for what later issues build. Each group names
// the issue whose work replaces it; delete the group then.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/codegen/jump_fixups.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct object;

// --- "Main frame, ..." / the compile commands: opens the compile busy box
// again with the board known. Stand-in: counts its calls.
void showCompileBusyBox();
extern int gShowCompileBusyBoxCalls;

// --- "Directive handlers, memory directives, xstring and xdata": the rest
// of a "#ximport" or "#precompile" line. Stand-ins: the line is dropped.
void compileXimportDirective();
void parsePrecompileDirective();
// An "xdata" or "xstring" declaration at the cursor: 1 when one was
// compiled. Stand-in: 0.
int compileXdataDeclaration();
// The placement on top of the "#memmap" stack. Stand-in: 4 (anymem), the
// value every compile pass starts with.
uint8_t currentDefaultMemmap();

// --- The debugger's watch compiler: the function that holds the stop
// address uses an IX frame (1), and its "#class" default (2 or 3).
// Stand-ins: plain globals.
extern uint8_t gWatchScopeUseix;
extern uint8_t gWatchScopeClass;

// --- "Expressions: entry points, assignment, conditional operator, binary
// levels and conditions".
// One assignment expression. Stand-in: an integer constant (the constant
// evaluator's) as an int or long constant, or a name, with or without "&",
// as its symbol's operand.
object& compileAssignmentExpression(object& out, int16_t mode, bool noLabel, bool preParse);
// Stand-ins: 0, and nothing.
int16_t classifyAssignmentTypes(int16_t leftType, int16_t rightType, uint32_t leftModifier, uint32_t rightModifier);
void reportTypeMismatch(int16_t code, const object& left, const object& right);

// --- "Expressions: entry points, assignment, conditional operator, binary
// levels and conditions": the comma level. Stand-in: one unary-level
// operand.
class ConditionNode;
void compileCommaLevel(object& op, int16_t mode, const ConditionNode* node = nullptr);
// The assignment level. Stand-in: one unary-level operand.
void compileAssignmentLevel(object& op, int16_t mode, const ConditionNode* node);

// --- "Loops, switch, jumps and function calls": the call of the callee
// operand, "(" consumed. Stand-in: the argument text is skipped to the
// matching ")" and the callee is called by name.
void compileFunctionCall(object& callee);
// The argument check of a bit built-in. Stand-in: nothing.
void checkBuiltinArguments(object& op, uint32_t code);

// --- "Costatements, slices, cofunction calls and waitfordone".
// Stand-in: an int constant 0.
void compileWaitfordone(object& op, int16_t firstDone);
// A slice body is being compiled. Stand-in: 0.
extern int16_t gSliceBody;

// --- "Condition lexer and parser with PCCTS, and the sizeof expression
// parser": the operand of "sizeof (...)" read without emitting code.
// Stand-in: one identifier built as the primary level does, else 452.
void parseExpressionList(object& op, int16_t mode);

// --- "Condition lexer and parser with PCCTS, and the sizeof expression
// parser": the parser box's objects and the pre-parse (condition_tree.h).
// Stand-ins: an empty box, and no tree for any text (every comparison then
// yields 0 or 1).

// --- "Expressions: entry points, assignment, conditional operator, binary
// levels and conditions": the current parser box (condition_tree.h) is
// defined here until that expression entry owns it.

// --- "Expressions: entry points, assignment, conditional operator, binary
// levels and conditions": the statement-level entries. Each stand-in records
// its call in expressionStandinCalls() (the text it skipped, for tests).
// An expression statement; stand-in: skips to ";" at bracket depth 0 (the
// ";" is left).
void compileExpressionStatement();
// An expression whose value is not used; stand-in: as above.
void compileDiscardedExpression(int16_t mode);
// A condition up to the terminator (consumed): the jump taken when it is
// false (sense 0) or true. Stand-in: skips the text, emits "jp z" (0xCA) to
// the target and answers that jump.
JumpFixup& compileCondition(JumpFixup& out, ADDR24 target, int16_t sense, const char* terminator);
// The comma level; stand-in: skips to ";" or ")" at depth 0, an int 0.
object& compileCommaExpression(object& out, int16_t mode, int16_t ignored, bool preParse);
std::vector<std::string>& expressionStandinCalls();

// --- "Loops, switch, jumps and function calls": the statements after their
// keywords. Each records its name in loopStandinCalls(). Stand-ins: a loop
// or switch skips its parenthesised part and compiles its body (and for
// "do" the trailing "while (...);"); goto and break/continue skip to ";";
// case and default skip through ":"; no label is ever recognised; return
// skips its value and emits the epilog (the cofunction's once).
void compileLoopStatement(int16_t kind);
void compileForStatement();
void compileSwitchStatement();
void compileGotoStatement();
int16_t compileBreakContinue(int16_t isBreak);
void compileCaseLabel();
void compileDefaultLabel();
int compileLabelStatement();
void compileReturnStatement(int16_t withValue);
std::vector<std::string>& loopStandinCalls();

// --- "Costatements, slices, cofunction calls and waitfordone". Stand-ins:
// the statements skip their text (recorded in costatementStandinCalls()).
int16_t compileCostatement(int16_t sliceMode, ADDR24 sliceState);
void compileSliceStatement();
void compileWaitfor();
void compileYield();
void compileAbort();
std::vector<std::string>& costatementStandinCalls();
// The costatement or cofunction being compiled.
struct symbol;
struct FuncblkRecord {
    uint32_t label;
    ADDR24 state;
    symbol* named;
};
extern FuncblkRecord* gCurrentFuncblk;
// The start-up list of state records (kind: 0 stopped, 1 init_on,
// 3 always_on), its write pointer, the pointer saved while a cofunction body
// is compiled, and the discard slot.
struct FuncblkInitEntry {
    ADDR24 state;
    uint8_t kind;
};
constexpr int kFuncblkInitLimit = 255;
extern FuncblkInitEntry gFuncblkInitList[kFuncblkInitLimit];
extern FuncblkInitEntry gFuncblkDiscardSlot;
extern FuncblkInitEntry* gFuncblkWrite;
extern FuncblkInitEntry* gFuncblkSavedWrite;
// Appends an entry at the write pointer (the discard slot is overwritten).
void appendFuncblkInit(ADDR24 state, uint8_t kind);
// The current state record's address into HL; stand-in: "ld hl, address".
void loadStateRecordAddress();
