// The declarator list of a declaration: each declarator becomes a symbol
// with its storage (a frame offset, a static or battery-backed block, or
// initial data in the root constants), and function declarators go to the
// function compiler. Also the parameter state the function compiler reads.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

// Modes of declareList.
constexpr int16_t kDeclareFileLevel = 1;
constexpr int16_t kDeclareLocal = 0;
constexpr int16_t kDeclareOldStyleParameters = -1;
constexpr int16_t kDeclarePrototypeParameter = -2;
// Answers of declareList besides the auto bytes.
constexpr int16_t kDeclaredFunctionBody = 1;
constexpr int16_t kDeclaredWithoutType = 2;

// 1 file level, 0 local, -1 old-style parameter declarations, -2 one
// prototype parameter: 1 when a function definition was compiled, 2 after
// error 517, else the running sum of auto bytes (0 or negative).
int16_t declareList(int16_t type, int16_t storage, int16_t mode, int16_t implicitInt, int16_t batteryBacked);

// The initial data of one static object into the root constants (see the
// states below); an object without initialiser is allocated instead and its
// address left in gStaticObjectAddress. Answers the state for the caller.
constexpr int16_t kInitOutermost = 2;
constexpr int16_t kInitValueExpected = 1;
constexpr int16_t kInitInBraces = -1;
constexpr int16_t kInitExhausted = 0;
int16_t emitInitializer(uint32_t modifier, int32_t type, int16_t* dims, int16_t state, bool initialised,
                        bool batteryBacked);
// The address of the static object being declared.
extern ADDR24 gStaticObjectAddress;

// Bytes of the register locals of the function (the function compiler
// gives them static addresses).
extern int16_t gRegisterLocalBytes;
// The parameter list ended with "...".
extern uint8_t gVariadicParameters;
// A prototype parameter without a name (other than a lone void) was read;
// the function compiler clears it before a list and refuses a body after it.
extern uint16_t gUnnamedParameter;
