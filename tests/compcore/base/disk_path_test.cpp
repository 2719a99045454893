// The on-disk spelling of a path that the compiler keeps in capitals.
#include "compcore/base/disk_path.h"

#include "tests/support/temp_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string upperCased(std::string text)
{
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

TEST(DiskPath, ACapitalisedPathOpensUnderTheNameOnDiskAndAMissingOneStaysAsGiven)
{
    TempFolder folder;
    folder.addFile("MixedCase.lib", "int x;\n");
    const std::string written = folder.file("MixedCase.lib");
    const std::string capitals = upperCased(written);

    const std::string spelled = diskPath(capitals.c_str());
    EXPECT_EQ(lstrcmpiA(spelled.c_str(), capitals.c_str()), 0);   // the same file
    // The file's own name comes back as written (the folders' spelling
    // depends on the file system of the temporary folder).
    EXPECT_EQ(spelled.substr(spelled.size() - 13), "MixedCase.lib");
    EXPECT_STREQ(diskPath(capitals.c_str()), spelled.c_str());   // remembered
    EXPECT_NE(GetFileAttributesA(spelled.c_str()), INVALID_FILE_ATTRIBUTES);

    // A folder whose name is longer than a short name is spelled as on disk
    // too: GetLongPathName keeps such a name as it is given.
    ASSERT_TRUE(CreateDirectoryA(folder.file("LongerFolderName").c_str(), nullptr));
    const std::string inner = folder.file("LongerFolderName\\Inner.lib");
    ASSERT_TRUE(CopyFileA(written.c_str(), inner.c_str(), TRUE));
    const std::string innerSpelled = diskPath(upperCased(inner).c_str());
    EXPECT_EQ(innerSpelled.substr(innerSpelled.size() - 26), "LongerFolderName\\Inner.lib");
    EXPECT_NE(GetFileAttributesA(innerSpelled.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(inner.c_str());
    RemoveDirectoryA(folder.file("LongerFolderName").c_str());

    const std::string missing = folder.file("NONE.LIB");
    EXPECT_STREQ(diskPath(missing.c_str()), missing.c_str());
    EXPECT_STREQ(diskPath(""), "");
}

// Once a folder's spelling is known, the other files of that folder are
// spelled from it: a file added later, a file that is not there, a folder
// that is not there, and the ways of naming a file that go around the
// remembered folders (a ".." part, a short name) all answer as a fresh
// search of the disk would.
TEST(DiskPath, TheFilesOfAFolderAlreadySpelledAnswerAsAFreshSearch)
{
    TempFolder folder;
    folder.addFile("First.lib", "int x;\n");
    const std::string first = upperCased(folder.file("First.lib"));
    const std::string firstSpelled = diskPath(first.c_str());
    ASSERT_EQ(firstSpelled.substr(firstSpelled.size() - 9), "First.lib");
    const std::string folderSpelled = firstSpelled.substr(0, firstSpelled.size() - 9);

    folder.addFile("AddedLater.lib", "int y;\n");
    EXPECT_EQ(diskPath(upperCased(folder.file("AddedLater.lib")).c_str()),
              folderSpelled + "AddedLater.lib");

    const std::string missing = upperCased(folder.file("Missing.lib"));
    EXPECT_STREQ(diskPath(missing.c_str()), missing.c_str());
    const std::string inMissingFolder = upperCased(folder.file("NoSuchFolder\\First.lib"));
    EXPECT_STREQ(diskPath(inMissingFolder.c_str()), inMissingFolder.c_str());
    // The missing file, once there, is found: a miss is not remembered.
    folder.addFile("Missing.lib", "int z;\n");
    EXPECT_EQ(diskPath(missing.c_str()), folderSpelled + "Missing.lib");

    ASSERT_TRUE(CreateDirectoryA(folder.file("Inner").c_str(), nullptr));
    const std::string around = upperCased(folder.file("Inner\\..\\First.lib"));
    EXPECT_NE(GetFileAttributesA(diskPath(around.c_str())), INVALID_FILE_ATTRIBUTES);
    char shortName[MAX_PATH];
    const DWORD shortLength = GetShortPathNameA(folder.file("AddedLater.lib").c_str(), shortName,
                                                sizeof shortName);
    if (shortLength > 0 && shortLength < sizeof shortName && std::string(shortName).find('~') != std::string::npos) {
        const std::string widened = diskPath(shortName);
        EXPECT_EQ(widened.substr(widened.size() - 14), "AddedLater.lib");
    }
    RemoveDirectoryA(folder.file("Inner").c_str());
}

}  // namespace
