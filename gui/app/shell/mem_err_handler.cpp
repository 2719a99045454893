// The heap manager's error handler.
#include "gui/app/shell/mem_err_handler.h"

#include "compcore/base/exceptions.h"

namespace {

// Turns a heap error code into a C++ exception: MemErrHandler searches kHeapErrorRaises for the
// code and throws xNoMem or xInternal as the matching row says, with that row's line number as the
// place of the error.
struct HeapErrorRaise {
    uint32_t code;
    bool outOfMemory;   // xNoMem, else xInternal
    int32_t line;
};

constexpr HeapErrorRaise kHeapErrorRaises[] = {
    {1, false, 1054},  {2, true, 1063},   {3, false, 1052},  {4, false, 1046},  {5, false, 1056},
    {6, false, 1056},  {7, false, 1053},  {8, false, 1059},  {9, false, 1060},  {10, false, 1051},
    {11, false, 1047}, {12, false, 1048}, {13, false, 1049}, {14, false, 1050}, {15, false, 1064},
};

// Code 0 and every unknown code.
constexpr int32_t kUnknownCodeLine = 1083;

} // namespace

void MemErrHandler(MemErrorInfo* info)
{
    const uint32_t code = info ? info->errorCode : 0;
    for (const HeapErrorRaise& raise : kHeapErrorRaises) {
        if (raise.code != code)
            continue;
        if (raise.outOfMemory)
            throw xNoMem(kHeapErrorSourceFile, raise.line);
        throw xInternal(kHeapErrorSourceFile, raise.line);
    }
    throw xInternal(kHeapErrorSourceFile, kUnknownCodeLine);
}
