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

}  // namespace
