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

// The files a batch drops never take their names, whether closed before the
// drop or after it: the earlier file stays, a new one is never made, and
// no temporary file is left; the others are renamed as usual.
TEST(OutputFiles, DroppedFilesLeaveTheEarlierOnesAndNoTemporaryFile)
{
    TempFolder folder;
    folder.addFile("prog.rom", "the good compile's log");
    {
        OutputBatch batch;
        writeThrough(folder.file("prog.rom"), "a failed compile's log");
        writeThrough(folder.file("prog.brk"), "breakpoints");
        FILE* open = openOutput(folder.file("prog.BDL"), "wb");
        ASSERT_NE(open, nullptr);
        batch.drop([](const std::string& path) { return path.find(".brk") == std::string::npos; });
        std::fputs("part of an image", open);
        EXPECT_TRUE(closeOutput(open));
    }
    EXPECT_EQ(fileBytes(folder.file("prog.rom")), "the good compile's log");
    EXPECT_EQ(fileBytes(folder.file("prog.brk")), "breakpoints");
    EXPECT_EQ(folder.files(), (std::vector<std::string>{"prog.brk", "prog.rom"}));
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

// A path whose ".." steps lead back into the folder: one within the
// system's length limit is written there; one past it (or a folder too long
// to hold a temporary name beside the file) opens nothing, and the system's
// temporary-name call, which writes past its buffer on a folder that long,
// is never reached.
TEST(OutputFiles, APathPastTheLengthLimitOpensNothingAndWritesNowhere)
{
    TempFolder folder;
    const char bytes[] = "index";
    const struct {
        size_t length;
        bool written;
    } cases[] = {{250, true}, {259, true}, {262, false}, {264, false},
                 {266, false}, {300, false}, {1000, false}};
    for (const auto& test : cases) {
        std::string path = folder.path();
        while (path.size() + 5 + 5 <= test.length)
            path += "a\\..\\";
        path += std::string(test.length - path.size() - 4, 'x') + ".MD1";
        ASSERT_EQ(path.size(), test.length);
        EXPECT_EQ(replaceFile(path, bytes, sizeof bytes), test.written) << test.length;
        FILE* const stream = openOutput(path, "wb");
        EXPECT_EQ(stream != nullptr, test.written) << test.length;
        if (stream) {
            EXPECT_TRUE(closeOutput(stream));
        }
        EXPECT_EQ(folder.files().size(), test.written ? 1u : 0u) << test.length;
        for (const std::string& name : folder.files())
            DeleteFileA(folder.file(name).c_str());
    }
    // A real folder as deep as the system lets one be made.
    std::string deep = folder.path();
    while (deep.size() < 240)
        deep += "d\\";
    for (size_t slash = folder.path().size(); (slash = deep.find('\\', slash)) != std::string::npos; ++slash)
        CreateDirectoryA(deep.substr(0, slash).c_str(), nullptr);
    deep += std::string(250 - deep.size(), 'e');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    EXPECT_FALSE(replaceFile(deep + "\\x.MD1", bytes, sizeof bytes));
}

}  // namespace
