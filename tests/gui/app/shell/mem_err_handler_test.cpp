// The heap error handler: each heap error code raises its own exception.
#include "gui/app/shell/mem_err_handler.h"

#include "compcore/base/exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Checks that MemErrHandler turns heap error codes into exceptions of the right type, source line
// and message number. The first test calls the handler directly, passing each row of a table
// through expectRaise. The second installs it in the heap and provokes two real failures, then
// puts back the handler it replaced. Both set gExceptionTrailCount to zero before they end, so
// later tests do not start with a count left from here.
enum class Raised { Internal, NoMem };

struct HeapErrorCase {
    uint32_t code;
    Raised raised;
    // The source line the exception must carry, which tells apart codes that raise the same type.
    int32_t line;
};

void expectRaise(uint32_t code, Raised raised, int32_t line)
{
    MemErrorInfo info{code, nullptr};
    try {
        MemErrHandler(&info);
    } catch (const xNoMem& error) {
        EXPECT_EQ(raised, Raised::NoMem) << code;
        EXPECT_EQ(error.sourceLine(), line) << code;
        EXPECT_EQ(std::string(error.sourceFile()), "gui\\vrxapp");
        EXPECT_EQ(error.messageNumber(), 5018u);
        return;
    } catch (const xInternal& error) {
        EXPECT_EQ(raised, Raised::Internal) << code;
        EXPECT_EQ(error.sourceLine(), line) << code;
        EXPECT_EQ(std::string(error.sourceFile()), "gui\\vrxapp");
        EXPECT_EQ(error.messageNumber(), 5017u);
        return;
    }
}

TEST(MemErrHandler, EachCodeRaisesItsExceptionAtItsLine)
{
    const HeapErrorCase cases[] = {
        {0, Raised::Internal, 1083},  {1, Raised::Internal, 1054},  {2, Raised::NoMem, 1063},
        {3, Raised::Internal, 1052},  {4, Raised::Internal, 1046},  {5, Raised::Internal, 1056},
        {6, Raised::Internal, 1056},  {7, Raised::Internal, 1053},  {8, Raised::Internal, 1059},
        {9, Raised::Internal, 1060},  {10, Raised::Internal, 1051}, {11, Raised::Internal, 1047},
        {12, Raised::Internal, 1048}, {13, Raised::Internal, 1049}, {14, Raised::Internal, 1050},
        {15, Raised::Internal, 1064}, {16, Raised::Internal, 1083}, {0xFFFFFFFF, Raised::Internal, 1083},
    };
    for (const HeapErrorCase& c : cases)
        expectRaise(c.code, c.raised, c.line);
    gExceptionTrailCount = 0;
}

TEST(MemErrHandler, InstalledItTurnsHeapFailuresIntoExceptions)
{
    MemErrorHandler previous = MemSetErrorHandler(MemErrHandler);
    // No process can get 2 to the power of 60 bytes, so this fails for lack of memory. The cast
    // comes before the shift because an int is too narrow for it.
    EXPECT_THROW(MemAllocPtr(nullptr, static_cast<size_t>(1) << 60, 0), xNoMem);
    MemPool fixed = MemPoolInitFS(16, 1, 0);
    try {
        MemAllocPtr(fixed, 8, 0);   // a fixed-size pool has no variable blocks
        ADD_FAILURE() << "no exception";
    } catch (const xInternal& error) {
        EXPECT_EQ(error.sourceLine(), 1054);
    }
    MemSetErrorHandler(previous);
    MemPoolFree(fixed);
    gExceptionTrailCount = 0;
}

} // namespace
