// The files a compile writes: whole under their names or not at all, read
// back from where this compile wrote them, and a name another program holds
// open left with its earlier contents.
#include "compcore/base/output_files.h"

#include "tests/support/temp_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string readThrough(const std::string& path)
{
    FILE* file = openCompileFile(path, "rb");
    if (!file)
        return "(none)";
    std::string bytes;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

void writeThrough(const std::string& path, const char* text)
{
    FILE* file = openOutput(path, "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text, file);
    EXPECT_TRUE(closeOutput(file));
}

TEST(OutputFiles, AWrittenFileTakesItsNameOnlyWhenClosed)
{
    TempFolder folder;
    folder.addFile("prog.map", "earlier");
    FILE* file = openOutput(folder.file("prog.map"), "wt");
    ASSERT_NE(file, nullptr);
    std::fputs("half", file);
    std::fflush(file);
    EXPECT_EQ(fileBytes(folder.file("prog.map")), "earlier");
    std::fputs(" and whole", file);
    EXPECT_TRUE(closeOutput(file));
    EXPECT_EQ(fileBytes(folder.file("prog.map")), "half and whole");
    EXPECT_EQ(folder.files().size(), 1u);
}

TEST(OutputFiles, ABatchReadsBackItsOwnFilesAndRenamesThemAtItsEnd)
{
    TempFolder folder;
    folder.addFile("prog.rom", "another compile's log");
    {
        OutputBatch batch;
        writeThrough(folder.file("prog.rom"), "this compile's log");
        // Written twice within the batch: the second text is the file's.
        writeThrough(folder.file("prog.BDL"), "first image");
        writeThrough(folder.file("PROG.bdl"), "image");
        EXPECT_EQ(fileBytes(folder.file("prog.rom")), "another compile's log");
        EXPECT_EQ(readThrough(folder.file("prog.rom")), "this compile's log");
        EXPECT_EQ(readThrough(folder.file("prog.bdl")), "image");
        EXPECT_EQ(readThrough(folder.file("prog.c")), "(none)");
        {
            OutputBatch inner;
            EXPECT_TRUE(inner.commit().empty());
        }
        EXPECT_EQ(fileBytes(folder.file("prog.rom")), "another compile's log");
        EXPECT_TRUE(batch.commit().empty());
        EXPECT_EQ(fileBytes(folder.file("prog.rom")), "this compile's log");
        EXPECT_EQ(fileBytes(folder.file("prog.BDL")), "image");
    }
    EXPECT_EQ(folder.files().size(), 2u);
}

TEST(OutputFiles, AFileHeldOpenElsewhereKeepsItsEarlierContents)
{
    TempFolder folder;
    folder.addFile("prog.map", "earlier");
    OutputBatch batch;
    writeThrough(folder.file("prog.map"), "new");
    HANDLE reader = CreateFileA(folder.file("prog.map").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const std::vector<std::string> kept = batch.commit();
    CloseHandle(reader);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], folder.file("prog.map"));
    EXPECT_EQ(fileBytes(folder.file("prog.map")), "earlier");
    EXPECT_EQ(folder.files().size(), 1u);
}

TEST(OutputFiles, AReadOnlyFileOrAMissingFolderOpensNothing)
{
    TempFolder folder;
    folder.addFile("prog.brk", "kept");
    SetFileAttributesA(folder.file("prog.brk").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(openOutput(folder.file("prog.brk"), "w"), nullptr);
    EXPECT_EQ(openOutput(folder.file("none\\prog.brk"), "w"), nullptr);
    SetFileAttributesA(folder.file("prog.brk").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(fileBytes(folder.file("prog.brk")), "kept");
    EXPECT_EQ(folder.files().size(), 1u);
}

TEST(OutputFiles, AReplacedFileIsWholeAndAReadFileAsWritten)
{
    TempFolder folder;
    folder.addFile("RTINT.MD1", "an older index");
    const std::string bytes("\x01\x00\x02index", 8);
    ASSERT_TRUE(replaceFile(folder.file("RTINT.MD1"), bytes.data(), bytes.size()));
    std::vector<uint8_t> read;
    ASSERT_TRUE(readWholeFile(folder.file("RTINT.MD1"), read));
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    EXPECT_FALSE(readWholeFile(folder.file("RTLONG.MD1"), read));
    EXPECT_EQ(folder.files().size(), 1u);
}

}  // namespace
