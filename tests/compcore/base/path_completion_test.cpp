// Path completion, opening with a fallback, and the compiler's allocation.
#include "compcore/base/compiler_alloc.h"
#include "compcore/base/path_completion.h"

#include "platform/heap/mem_pool.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Makes a folder the current folder for its lifetime.
class CurrentFolder {
public:
    // The old folder is saved before the change, so the destructor can go back to it. The path
    // kept in current_ is read back from the system after the change, so expected values use the
    // system's own spelling of the folder and not the caller's.
    explicit CurrentFolder(const std::string& folder)
    {
        GetCurrentDirectoryA(MAX_PATH, previous_);
        EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
        char now[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, now);
        current_ = now;
        if (current_.back() != '\\')
            current_ += '\\';
    }
    // Locals are destroyed in reverse order, so a CurrentFolder declared after its TempFolder
    // leaves that folder first. Windows does not remove a folder while it is a process's current
    // one.
    ~CurrentFolder() { SetCurrentDirectoryA(previous_); }
    // A copy would put the old folder back a second time, possibly while another object still
    // relies on its own.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

    // The current folder with its drive and a trailing backslash.
    const std::string& path() const { return current_; }
    // Takes the letter and the colon, which holds for a path such as C:\work but not for one that
    // starts with a server name.
    std::string drive() const { return current_.substr(0, 2); }

private:
    char previous_[MAX_PATH];
    std::string current_;
};

// completePath works in place, so the text is first copied into a buffer of the full size.
// lstrcpynA cuts a longer text to fit and still ends it with a zero.
std::string completed(const char* path, const char* reference, const char* extension, int flags)
{
    char buffer[kPathBufferSize];
    lstrcpynA(buffer, path, sizeof buffer);
    completePath(buffer, reference, extension, flags);
    return buffer;
}

TEST(PathCompletion, CompletesAgainstTheCurrentFolderOrTheReference)
{
    TempFolder work;
    CurrentFolder current(work.path());
    const std::string here = current.path();
    // The expected values built from the drive need a letter and a colon at the front, so the test
    // stops here if the folder has none.
    ASSERT_EQ(here[1], ':');

    struct Case {
        const char* path;
        const char* reference;
        const char* extension;
        int flags;
        std::string expected;
    };
    // An extension may come with or without its dot, and it is added to a name that has none;
    // a.txt keeps its own unless kPathReplaceExtension is set. With kPathAgainstReference the
    // reference's drive replaces the path's: E:\x\y.c against C:\inst\tool.exe gives C:\x\y.c,
    // because the path already names its folder.
    const Case cases[] = {
        {"prog", "", "c", 0, here + "prog.c"},
        {"prog", "", ".c", 0, here + "prog.c"},
        {R"(lib\x.lib)", R"(C:\inst\tool.exe)", "", kPathAgainstReference, R"(C:\inst\lib\x.lib)"},
        {"a.txt", "", "bak", kPathReplaceExtension, here + "a.bak"},
        {"a.txt", "", "", kPathReplaceExtension, here + "a"},
        {"a.txt", "", "bak", 0, here + "a.txt"},
        {R"(dir.x\name)", "", "c", 0, here + R"(dir.x\name.c)"},
        {R"(\abs\f.c)", "", "", 0, current.drive() + R"(\abs\f.c)"},
        {R"(\\server\share\f.c)", "", "", 0, R"(\\server\share\f.c)"},
        {R"(E:\x\y.c)", R"(C:\inst\tool.exe)", "", kPathAgainstReference, R"(C:\x\y.c)"},
        {"y.c", R"(C:\inst\)", "", kPathAgainstReference, R"(C:\inst\y.c)"},
        // A reference without drive and folder leaves the current ones.
        {R"(sub\f)", "tool.exe", "h", kPathAgainstReference, here + R"(sub\f.h)"},
        // The drive letter of the current folder is taken without regard to case.
        {(std::string(1, static_cast<char>(here[0] | 0x20)) + ":z.c").c_str(), "", "", 0,
         std::string(1, static_cast<char>(here[0] | 0x20)) + here.substr(1) + "z.c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(completed(c.path, c.reference, c.extension, c.flags), c.expected) << c.path;
}

TEST(PathCompletion, PathsAreCutToTheirLimit)
{
    const std::string longName(400, 'n');
    // 259 is MAX_PATH, 260, less the ending zero. The folder's 8 characters and 400 letters would
    // far exceed it.
    EXPECT_EQ(completed(longName.c_str(), R"(C:\inst\)", "", kPathAgainstReference).size(), 259u);
}

TEST(PathCompletion, OpenWithFallbackPrefersTheCurrentFolderThenTheReference)
{
    TempFolder install;
    TempFolder work;
    CurrentFolder current(work.path());
    install.addFile("lib.dir", "beside the tool");
    const std::string reference = install.path() + "tool.exe";

    char found[kPathBufferSize] = {};
    // The file exists just beside the tool at this point, so the first try, in the current folder,
    // has to fail before this one succeeds.
    FILE* stream = openWithFallback("lib", reference.c_str(), "dir", "r", 0, found);
    ASSERT_NE(stream, nullptr);
    char line[64] = {};
    std::fgets(line, sizeof line, stream);
    std::fclose(stream);
    EXPECT_STREQ(line, "beside the tool");
    EXPECT_EQ(std::string(found), install.path() + "lib.dir");

    work.addFile("lib.dir", "in the current folder");
    stream = openWithFallback("lib", reference.c_str(), "dir", "r", 0, found);
    ASSERT_NE(stream, nullptr);
    std::fgets(line, sizeof line, stream);
    std::fclose(stream);
    EXPECT_STREQ(line, "in the current folder");
    EXPECT_EQ(std::string(found), current.path() + "lib.dir");

    EXPECT_EQ(openWithFallback("none", reference.c_str(), "dir", "r", 0, found), nullptr);
    // After a failure the buffer holds the last path tried, the one beside the reference, and not
    // the text passed in.
    EXPECT_EQ(std::string(found), install.path() + "none.dir");
}

TEST(PathCompletion, StatWithFallbackTellsWhereTheFileIs)
{
    TempFolder install;
    TempFolder work;
    CurrentFolder current(work.path());
    install.addFile("math.lib", "");
    work.addFile("local.lib", "");
    const std::string reference = install.path() + "tool.exe";

    char path[kPathBufferSize];
    EXPECT_EQ(statWithFallback(path, reference.c_str(), "math", "lib", 0), 0);
    EXPECT_EQ(std::string(path), install.path() + "math.lib");
    EXPECT_EQ(statWithFallback(path, reference.c_str(), "local", "lib", 0), 0);
    EXPECT_EQ(std::string(path), current.path() + "local.lib");
    // The result follows stat: 0 when the file is found and -1 when neither folder has it. The
    // path is filled in either way.
    EXPECT_EQ(statWithFallback(path, reference.c_str(), "missing", "lib", 0), -1);
    EXPECT_EQ(std::string(path), install.path() + "missing.lib");
}

// One file however its name is spelt: case and the kind of slash do not
// count; any other character does, and the order agrees with the equality.
TEST(PathCompletion, PathsCompareCaseBlindWithEitherSlash)
{
    struct Case {
        const char* a;
        const char* b;
        int order;   // sign of comparePaths(a, b)
    };
    // The hyphen counts at its own place: '-' is 0x2D and 'b' is 0x62, so a-b.c comes before ab.c.
    // A word sort, which gives hyphens little weight, would not settle it that way. A path that is
    // the start of another comes first.
    const Case cases[] = {
        {"C:\\Work\\MYLIB.LIB", "c:\\work\\mylib.lib", 0},
        {"C:\\Work\\MyLib.lib", "C:/WORK/MYLIB.LIB", 0},
        {"C:\\WORK\\\xC4.C", "C:\\work\\\xE4.c", 0},
        {"C:\\work\\a.c", "C:\\work\\b.c", -1},
        {"C:\\work\\a.c", "C:\\work\\a.c.bak", -1},
        {"C:\\work\\a-b.c", "C:\\work\\ab.c", -1},
        {"C:\\work\\b.c", "C:\\WORK\\A.C", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        // Just the sign of the result is compared, so a result of -7 becomes 0 - 1 = -1.
        const auto sign = [](int order) { return (order > 0) - (order < 0); };
        EXPECT_EQ(sign(comparePaths(c.a, c.b)), c.order);
        // Swapping the paths must reverse the sign; an order that failed this could not be used
        // for sorting.
        EXPECT_EQ(sign(comparePaths(c.b, c.a)), -c.order);
        EXPECT_EQ(samePath(c.a, c.b), c.order == 0);
    }
}

TEST(CompilerAlloc, CopiesTextsIntoDefaultPoolBlocks)
{
    char* copy = compilerStrdup("main");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "main");
    // The blocks go back through MemFreePtr, not free or delete, since a block must be released by
    // the heap it came from.
    EXPECT_TRUE(MemFreePtr(copy));
    void* block = compilerAlloc(40);
    EXPECT_NE(block, nullptr);
    EXPECT_TRUE(MemFreePtr(block));
}

} // namespace
