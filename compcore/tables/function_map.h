// The function address map (one record per compiled function with its code
// range and the compile state of its scope) and the exit routine's address.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

// The four values of the compile pass recorded with a function, from which a
// watch compile continues in the function's scope; in the pass's order.
struct CompilePassValues {
    int32_t first;
    int32_t second;
    int32_t third;
    int32_t fourth;
};

// One compiled function: a block of a fixed-size pool.
struct FunctionRecord {
    char* name;            // compilerAlloc copy
    ADDR24 start;          // first code byte
    int32_t passFirst;     // the pass values, in record order
    int32_t passThird;
    int32_t passFourth;
    int32_t passSecond;
    ADDR24 end;            // last code byte
    uint16_t flags;
    uint16_t kind;         // the function's 8-bit kind
    uint8_t storageClass;  // default storage class when the function was defined
    FunctionRecord* next;
};

// Code address of the exit routine "__xexit__" (kept when it is not found).
extern uint16_t gExitFunctionAddress;
// Code address of the routine a program's normal end calls, "__xexit" (0
// when the program has none).
extern uint16_t gProgramEndAddress;

// Creates the record pool once; 1.
int initFunctionRecords();

// Appends a record in compile order; the statement compiler's values and the
// storage class come from the compiler's state at the call.
void addFunctionRecord(uint16_t flags, uint8_t kind, const CompilePassValues& pass, ADDR24 start,
                       ADDR24 end, const char* name);

// The oldest record (null when the map is empty).
const FunctionRecord* firstFunctionRecord();

// The start of the first function of that name; gNullAddress when none.
ADDR24 findFunctionAddress(const char* name);

// Flags and kind of the first function with start <= address <= end; the
// outputs stay unchanged when none matches.
void getFunctionFlagsAt(ADDR24 address, uint16_t* flags, uint8_t* kind);

// The pass values and start of the first function holding the address, and
// when asked the storage class; the outputs stay unchanged when none matches.
void getFunctionInfoAt(ADDR24 address, CompilePassValues* pass, ADDR24* start, uint8_t* storageClass = nullptr);

// Frees every record and its name.
void clearFunctionRecords();

// Outside a watch compile: the memory map's code bounds become first - 1 and last + 1.
void setCodeBounds(uint16_t first, uint16_t last);

// Finds "__xexit__" and keeps its code address; a serious warning (text
// 3037) when it is not defined. Finds "__xexit" too, silently. 0.
int locateExitFunction();
