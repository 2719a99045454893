// A file known by what the system says it is: every name of one file, and
// its state on disk as read.
#include "compcore/base/disk_path.h"
#include "compcore/base/file_identity.h"

#include "tests/support/file_names.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

std::string upperCased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Every kind of name a user or the compiler can give one file reaches it,
// and none reaches its neighbour; the name shown is the disk's own.
TEST(FileIdentity, EveryNameOfAFileReachesItAndNoOther)
{
    TempFolder work;
    CreateDirectoryA(work.file("Proj").c_str(), nullptr);
    work.addFile("Proj\\MyLibrary.lib", "int x;\r\n");
    work.addFile("Proj\\MyLibrarz.lib", "int y;\r\n");
    const std::string file = work.file("Proj\\MyLibrary.lib");
    const std::string neighbour = work.file("Proj\\MyLibrarz.lib");
    FolderDrive drive(work.file("Proj"));
    ASSERT_FALSE(drive.root().empty()) << "no drive letter could name the folder";
    FolderLink link(work.file("Linked"), work.file("Proj"));
    ASSERT_TRUE(link.made()) << "no folder link could be made";

    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    SetCurrentDirectoryA(work.path().c_str());
    std::string slashes = file;
    for (char& c : slashes)
        c = c == '\\' ? '/' : c;

    struct Name {
        const char* kind;
        std::string name;
    };
    std::vector<Name> names = {
        {"capitals", upperCased(file)},
        {"dots", work.file("Proj\\.\\..\\Proj\\MyLibrary.lib")},
        {"slashes", slashes},
        {"relative", "proj\\mylibrary.LIB"},
        {"short name", shortNameOf(file)},
        {"drive letter", drive.root() + "MYLIBRARY.LIB"},
        {"folder link", work.file("Linked\\MyLibrary.lib")},
        {"short name through the drive letter", shortNameOf(drive.root() + "MyLibrary.lib")},
    };
    const std::string host = hostDriveNameOf(file);
    if (!host.empty())
        names.push_back({"the host's drive", host});
    for (const Name& name : names) {
        SCOPED_TRACE(std::string(name.kind) + ": " + name.name);
        ASSERT_FALSE(name.name.empty());
        EXPECT_TRUE(sameFile(name.name.c_str(), file.c_str()));
        EXPECT_TRUE(sameFile(file.c_str(), name.name.c_str()));
        EXPECT_FALSE(sameFile(name.name.c_str(), neighbour.c_str()));
        EXPECT_TRUE(fileStateOf(name.name.c_str()) == fileStateOf(file.c_str()));
        // The name shown keeps the way the user reached the file (its drive
        // or link) and spells the rest as the disk does.
        const std::string shown = spelledAsOnDisk(name.name.c_str());
        EXPECT_EQ(shown.substr(shown.size() - std::string("MyLibrary.lib").size()), "MyLibrary.lib");
    }
    SetCurrentDirectoryA(current);
}

// A name not on disk yet is compared by its long name; a name on disk and
// one that is not never name one file.
TEST(FileIdentity, NamesNotOnDiskAreComparedByTheirLongNames)
{
    TempFolder work;
    CreateDirectoryA(work.file("Long Folder Name").c_str(), nullptr);
    const std::string folderShort = shortNameOf(work.file("Long Folder Name"));
    ASSERT_FALSE(folderShort.empty());
    const std::string missing = work.file("Long Folder Name\\New.c");
    EXPECT_TRUE(sameFile((folderShort + "\\NEW.C").c_str(), missing.c_str()));
    EXPECT_FALSE(sameFile((folderShort + "\\Other.c").c_str(), missing.c_str()));
    work.addFile("Long Folder Name\\There.c", "");
    EXPECT_FALSE(sameFile(work.file("Long Folder Name\\There.c").c_str(), missing.c_str()));
    EXPECT_FALSE(fileStateOf(missing.c_str()).present);
}

// The state kept as read tells a change by another program: new contents
// of another size, the same size written later, and the file replaced by
// another (as editors save), or removed.
TEST(FileIdentity, StateTellsEveryChangeOnDisk)
{
    TempFolder work;
    work.addFile("a.c", "int a;\r\n");
    const std::string file = work.file("a.c");
    const FileState read = fileStateOf(file.c_str());
    ASSERT_TRUE(read.present);
    EXPECT_TRUE(fileStateOf(file.c_str()) == read) << "nothing happened";

    work.addFile("a.c", "int a; int b;\r\n");
    EXPECT_TRUE(fileStateOf(file.c_str()) != read) << "longer";

    const FileState longer = fileStateOf(file.c_str());
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME later{};
    later.dwHighDateTime = static_cast<DWORD>((longer.writeTime + 20000000ull) >> 32);
    later.dwLowDateTime = static_cast<DWORD>(longer.writeTime + 20000000ull);
    SetFileTime(handle, nullptr, nullptr, &later);
    CloseHandle(handle);
    EXPECT_TRUE(fileStateOf(file.c_str()) != longer) << "the same size written later";

    const FileState before = fileStateOf(file.c_str());
    work.addFile("b.tmp", "int a; int c;\r\n");
    ASSERT_TRUE(MoveFileExA(work.file("b.tmp").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    const FileState replaced = fileStateOf(file.c_str());
    EXPECT_FALSE(replaced.sameFileAs(before)) << "replaced by another file";

    DeleteFileA(file.c_str());
    EXPECT_FALSE(fileStateOf(file.c_str()).present);
}

} // namespace
