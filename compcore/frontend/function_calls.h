// The call operator: the arguments compiled from the reversed copy of the
// list (last to first) and pushed, checked and converted against the
// callee's prototype; the call by name or through a pointer; the caller's
// clean-up of the argument bytes.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

struct object;

// Where a call's argument list opens: its "(" in the source. The argument
// count checks are said there, as the arguments are read from a copy.
struct CallPlace {
    int line = 1;
    int column = 1;
};
// The place of the "(" the cursor has just passed.
CallPlace callPlaceBehindParenthesis();

// The callee operand has been compiled and the "(" after it consumed.
void compileFunctionCall(object& callee);
// The prototype's count check, then the argument list; emit 0 measures the
// arguments only (nothing pushed, their code discarded). Answers the stack
// bytes after the arguments.
int16_t compileCallArguments(object& callee, const CallPlace& place, int16_t stackBytes, object& result,
                             int emit);
void compileArgumentList(int parameterCount, object& callee, const uint8_t* prototype, const CallPlace& place,
                         object& result, int16_t& stackBytes, int emit);
// One argument of the copy; 1 when the list has ended. entry: the matching
// parameter entry of the prototype, or null.
int compileArgument(const uint8_t* prototype, const uint8_t*& entry, int& index, int parameterCount,
                    object& argument, int emit);
// The argument converted to its parameter's type; its assignment class.
int16_t convertArgument(object& argument, const uint8_t* entry, int emit);
void warnArgumentCount(const uint8_t* prototype, int compiled, int parameterCount, const CallPlace& place);
// The call of the named function (address null while it is not placed);
// callMade stays false for the push pseudo-functions.
void emitNamedCall(const char* name, bool& callMade, int16_t& stackBytes, ADDR24 address);
// The argument check of a bit built-in (code 4 BIT, 5 SET, 6 RES) against
// the prototype of "bit", "set" or "res": measured, nothing emitted.
void checkBuiltinArguments(object& op, uint32_t code);
