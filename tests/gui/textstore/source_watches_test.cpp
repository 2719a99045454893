// The ".DBG" file beside a source: read when its buffer is made, written
// when the buffer goes, and no more trusted than any other file.
#include "gui/textstore/source_watches.h"

#include "gui/textstore/vrxfile.h"
#include "tests/gui/textstore/text_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs watch and history lists through the file beside a source, first with the load and save
// functions alone, then through buffers that load on construction and save on destruction. Sources
// lie in one temporary folder while TMP names another, so the two kinds of file do not mix. This
// helper turns a list into plain strings, so that one comparison covers number, order and text.
std::vector<std::string> expressions(const cWatchList& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i)
        texts.push_back(list.expressionAt(i));
    return texts;
}

// Only the attributes are asked for, so a folder of that name would count as existing too.
bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class SourceWatchesTest : public testing::Test {
protected:
    // The marker text keeps a missing file apart from an empty one in a single comparison.
    std::string readBack(const std::string& source)
    {
        const std::string path = sourceWatchFilePath(source.c_str());
        return exists(path) ? fileBytes(path) : "<none>";
    }

    TempFolder folder;
    TempFolder storeFolder;
    // Declared after storeFolder, whose path it needs; members go in reverse order, so TMP is
    // restored before that folder is removed.
    TmpOverride tmp{storeFolder.path()};
};

TEST_F(SourceWatchesTest, TheListsTravelThroughTheFileBesideTheSource)
{
    EXPECT_EQ(sourceWatchFilePath("C:\\work\\MAIN.C"), "C:\\work\\MAIN.DBG");
    // The dot in the folder name a.b is no extension: only one in the last path component is
    // replaced.
    EXPECT_EQ(sourceWatchFilePath("C:\\a.b\\NOEXT"), "C:\\a.b\\NOEXT.DBG");

    const std::string source = folder.file("MAIN.C");
    SourceWatchLists lists;
    // Index -1 appends, so the lists must load in the order of these calls.
    lists.watches.insert(-1, "count");
    lists.watches.insert(-1, "p->next");
    lists.history.insert(-1, "count");
    lists.history.insert(-1, "x + 1");
    lists.history.insert(-1, "y");
    saveSourceWatches(source.c_str(), lists);
    SourceWatchLists loaded;
    loadSourceWatches(source.c_str(), loaded);
    EXPECT_EQ(expressions(loaded.watches), (std::vector<std::string>{"count", "p->next"}));
    EXPECT_EQ(expressions(loaded.history), (std::vector<std::string>{"count", "x + 1", "y"}));

    // A count above the keys present reads the missing ones as ";".
    WritePrivateProfileStringA("Debug Environment", "Number of Watches", "3", sourceWatchFilePath(source.c_str()).c_str());
    SourceWatchLists three;
    loadSourceWatches(source.c_str(), three);
    EXPECT_EQ(expressions(three.watches), (std::vector<std::string>{"count", "p->next", ";"}));

    // Without watches and history no file remains.
    saveSourceWatches(source.c_str(), SourceWatchLists());
    // The file written above has to be deleted here, not just left unwritten.
    EXPECT_EQ(readBack(source), "<none>");
}

TEST_F(SourceWatchesTest, ADamagedCountReadsNoMoreThanAListCanUse)
{
    const std::string source = folder.file("BIG.C");
    const std::string path = sourceWatchFilePath(source.c_str());
    // 2000000000 and 257 both give kMaxStoredWatches entries, -5 gives none and 2 is taken as it
    // stands.
    struct CountCase {
        const char* count;
        int read;
    } cases[] = {{"2000000000", kMaxStoredWatches}, {"-5", 0}, {"257", kMaxStoredWatches}, {"2", 2}};
    for (const CountCase& c : cases) {
        folder.addFile("BIG.DBG", std::string("[Debug Environment]\r\nNumber of Watches=") + c.count +
                                      "\r\nNumber of cbWatches=" + c.count + "\r\nWatch0=a\r\n");
        // Each round rewrites BIG.DBG without the profile functions, so their copy from the round
        // before must be dropped first.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());   // no cached copy
        SourceWatchLists lists;
        loadSourceWatches(source.c_str(), lists);
        EXPECT_EQ(lists.watches.count(), c.read) << c.count;
        // The file has no cbWatch keys at all, yet the history is as long as the limited count:
        // the count decides, not the keys present.
        EXPECT_EQ(lists.history.count(), c.read) << c.count;
    }
}

TEST_F(SourceWatchesTest, BuffersReadAndWriteTheFileAndTheLastOneGoingWins)
{
    folder.addFile("MAIN.C", "int x;\r\n");
    folder.addFile("MAIN.H", "extern int x;\r\n");
    folder.addFile("MAIN.DBG", "[Debug Environment]\r\nNumber of Watches=1\r\nWatch0=x\r\n");
    const std::string source = folder.file("MAIN.C");
    const std::string header = folder.file("MAIN.H");
    auto main = std::make_unique<cBufFile>(source.c_str(), false);
    auto other = std::make_unique<cBufFile>(header.c_str(), false);
    ASSERT_EQ(expressions(main->sourceWatchLists().watches), std::vector<std::string>{"x"});
    ASSERT_EQ(expressions(other->sourceWatchLists().watches), std::vector<std::string>{"x"});

    // Both share MAIN.DBG: the buffer destroyed last writes it.
    main->sourceWatchLists().watches.insert(-1, "x * 2");
    // Each buffer has lists of its own, so clearing these leaves x and x * 2 in the other buffer.
    other->sourceWatchLists().watches.clear();
    other->sourceWatchLists().history.insert(-1, "y");
    main.reset();
    // The first buffer appended to the loaded x, so its new expression is stored under index 1.
    EXPECT_NE(readBack(source).find("Watch1=x * 2"), std::string::npos) << readBack(source);
    other.reset();
    // The second buffer replaces the file's lists and does not merge: the watches just written are
    // gone, and so is their count key.
    EXPECT_EQ(readBack(source).find("Number of Watches"), std::string::npos) << readBack(source);
    EXPECT_NE(readBack(source).find("cbWatch0=y"), std::string::npos) << readBack(source);

    // A source without watches or history leaves no file.
    auto again = std::make_unique<cBufFile>(header.c_str(), false);
    // This buffer has loaded y from the file, so the history must be emptied before its end can
    // remove the file.
    again->sourceWatchLists().history.clear();
    again.reset();
    EXPECT_EQ(readBack(source), "<none>");
}

TEST_F(SourceWatchesTest, ASourceNamedLikeItsDebugFileIsNeverDeletedOrRewritten)
{
    // A valid watch list with a note after it: loading it would yield x, and a rewrite would show
    // in the byte comparison.
    const std::string text = "[Debug Environment]\r\nNumber of Watches=1\r\nWatch0=x\r\n; my notes\r\n";
    // Both spellings are tried because the extension has to be recognised whatever its case.
    for (const char* name : {"NOTES.DBG", "notes.dbg"}) {
        folder.addFile(name, text);
        const std::string path = folder.file(name);
        EXPECT_EQ(sourceWatchFilePath(path.c_str()), "") << name;
        {
            cBufFile buffer(path.c_str(), false);
            EXPECT_EQ(buffer.sourceWatchLists().watches.count(), 0) << name << ": its text is no watch list";
            // Gives the destructor something to save, so a rewrite would be caught as well as a
            // deletion.
            buffer.sourceWatchLists().history.insert(-1, "y");
        }
        EXPECT_TRUE(exists(path)) << name;
        EXPECT_EQ(fileBytes(path), text) << name;
        DeleteFileA(path.c_str());
    }
}

} // namespace
