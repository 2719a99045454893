// The executable guard keeps the program file open for shared reading.
#include "gui/textstore/vrxsafe.h"

#include "compcore/base/exceptions.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// Checks on real files that a lock handle kept in the caller's cell bars other opens for writing
// until it is released. The helper plays the other program: it shares reading and writing itself,
// so with an existing, writable file a refusal comes from the sharing mode of a handle already
// open. INVALID_HANDLE_VALUE marks both an empty cell and a failed open.
HANDLE openForWriting(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(ExecutableGuard, LockTwiceKeepsTheFirstHandleAndUnlockTwiceIsHarmless)
{
    HANDLE cell = INVALID_HANDLE_VALUE;
    lockOwnExecutable(cell);
    ASSERT_NE(cell, INVALID_HANDLE_VALUE);
    HANDLE first = cell;
    // A second open that overwrote the cell would leak the first handle and leave the file locked
    // after the unlock.
    lockOwnExecutable(cell);
    EXPECT_EQ(cell, first);
    unlockOwnExecutable(cell);
    EXPECT_EQ(cell, INVALID_HANDLE_VALUE);
    unlockOwnExecutable(cell);
    EXPECT_EQ(cell, INVALID_HANDLE_VALUE);
}

TEST(ExecutableGuard, WhileLockedNoOneOpensTheFileForWriting)
{
    TempFolder folder;
    folder.addFile("program.exe", "MZ");
    HANDLE cell = INVALID_HANDLE_VALUE;
    lockExecutableFile(cell, folder.file("program.exe").c_str());
    HANDLE writer = openForWriting(folder.file("program.exe"));
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    unlockOwnExecutable(cell);

    writer = openForWriting(folder.file("program.exe"));
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

TEST(ExecutableGuard, FileHeldForWritingGivesMessage5021)
{
    TempFolder folder;
    folder.addFile("program.exe", "MZ");
    // The writer must come first: its write access conflicts with a guard that shares only
    // reading, so the lock fails.
    HANDLE writer = openForWriting(folder.file("program.exe"));
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    HANDLE cell = INVALID_HANDLE_VALUE;
    try {
        lockExecutableFile(cell, folder.file("program.exe").c_str());
        ADD_FAILURE() << "the lock succeeded";
    } catch (const xFileOpen& error) {
        EXPECT_EQ(error.messageNumber(), 5021u);
        EXPECT_STREQ(error.sourceFile(), "gui\\common\\vrxsafe");
        EXPECT_EQ(error.sourceLine(), 139);
    }
    EXPECT_EQ(cell, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

} // namespace
