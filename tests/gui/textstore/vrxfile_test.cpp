// File buffers: loading and saving line ends and long lines, files that must
// never be destroyed, failed saves, the open-buffer list and the compiler's
// stream.
#include "gui/textstore/vrxfile.h"

#include "compcore/base/exceptions.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "tests/gui/textstore/text_editing.h"
#include "tests/gui/textstore/text_test_support.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Answers every box with one answer and keeps them, over the recorder of the
// fixture.
class AnsweringBoxes {
public:
    // The box function is a plain function pointer without a context argument, so the answer and
    // the kept boxes are static. Each new object starts them afresh, and two objects alive at once
    // would share them.
    explicit AnsweringBoxes(int answer)
    {
        answer_ = answer;
        boxes_.clear();
        // The function that was set before is kept and put back by the destructor, so an object in
        // an inner scope hands the boxes back to the fixture's recorder when the scope ends.
        previous_ = setModalBoxFunction(answerBox);
    }
    ~AnsweringBoxes() { setModalBoxFunction(previous_); }
    AnsweringBoxes(const AnsweringBoxes&) = delete;
    AnsweringBoxes& operator=(const AnsweringBoxes&) = delete;
    const std::vector<RecordedBox>& boxes() const { return boxes_; }

private:
    static int answerBox(HWND, const char* text, const char* caption, UINT style)
    {
        // A null text or caption is kept as an empty string. The third field remembers that the
        // caption was null, which an empty string alone could not tell.
        boxes_.push_back({text ? text : "", caption ? caption : "", caption == nullptr, style});
        return answer_;
    }
    static int answer_;
    static std::vector<RecordedBox> boxes_;
    ModalBoxFunction previous_;
};

int AnsweringBoxes::answer_ = IDOK;
std::vector<RecordedBox> AnsweringBoxes::boxes_;

// Builds the bytes a save should give: CR LF between lines and none behind the last, so {"a", "b",
// ""} gives "a\r\nb\r\n" and {"a", "b"} gives "a\r\nb".
std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// Members are built in this order and destroyed in reverse. The override needs the path of
// storeFolder, and it must end before that folder goes. The sources have a folder of their own, so
// counting files there never meets the store's temporary files.
class FileBufferTest : public testing::Test {
protected:
    BoxRecorder boxes;
    TempFolder storeFolder;
    TmpOverride tmp{storeFolder.path()};
    TempFolder sources;

    std::string source(const std::string& name, const std::string& bytes)
    {
        // The name is appended as it is, so the folder's path has to end in a separator.
        std::string path = sources.path() + name;
        writeFileBytes(path, bytes);
        return path;
    }
    static std::vector<std::string> linesOf(cBufFile& buffer) { return TextEditing(buffer).lines(); }
    // Saves under the path (a writable copy of it) and returns the file's bytes.
    static std::string saveAndRead(cBufFile& buffer, const std::string& path, bool adopt = false)
    {
        // saveTo takes a writable char pointer, so the path is copied into a vector and given its
        // terminating zero by hand.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        // An ASSERT cannot be used in a function that returns a value. After a failed save the
        // file is therefore still read, and the caller compares whatever it holds.
        EXPECT_TRUE(buffer.saveTo(name.data(), adopt));
        return fileBytes(path);
    }
    // Saves without adopting the name and hands the result back unchecked, for the tests in which
    // a refusal is the expected outcome.
    static bool save(cBufFile& buffer, const std::string& path)
    {
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        return buffer.saveTo(name.data(), false);
    }
    size_t boxesWithText(uint32_t number) const
    {
        // The whole text is compared, so this finds only messages shown exactly as they stand in
        // the resources, not those with a number or a name filled in.
        std::string text = loadResourceString(number);
        size_t count = 0;
        for (const RecordedBox& box : boxes.boxes())
            count += box.text == text;
        return count;
    }
    // Boxes that name the store's temporary file (the store failure, 5024).
    size_t storeFailureBoxes(const cBufFile& buffer) const
    {
        size_t count = 0;
        // The search is for the temporary file's name and not for the full message, so boxes about
        // another store file are not counted.
        for (const RecordedBox& box : boxes.boxes())
            count += box.text.find(buffer.tempFileName()) != std::string::npos;
        return count;
    }
};

TEST_F(FileBufferTest, LineEndsLoadAndSave)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::string saved;
    };
    // A bare LF comes back as CR LF. A break at the end of the file shows as an empty last line,
    // and that line is what brings the break back on saving. An empty file is one empty line and
    // saves as no bytes at all. A line of exactly 512 characters still fits without a cut.
    const Case cases[] = {
        {"a\nb\n", {"a", "b", ""}, "a\r\nb\r\n"},
        {"a\r\nb", {"a", "b"}, "a\r\nb"},
        {"", {""}, ""},
        {"a\r\n" + std::string(512, 'l'), {"a", std::string(512, 'l')}, "a\r\n" + std::string(512, 'l')},
        {std::string(512, 'm'), {std::string(512, 'm')}, std::string(512, 'm')},
    };
    for (const Case& c : cases) {
        std::string path = source("case.c", c.bytes);
        cBufFile buffer(path.c_str(), false);
        EXPECT_EQ(linesOf(buffer), c.lines) << c.bytes;
        EXPECT_FALSE(buffer.isModified());
        EXPECT_FALSE(buffer.loadDroppedText());
        EXPECT_EQ(saveAndRead(buffer, path), c.saved) << c.bytes;
    }
    EXPECT_TRUE(boxes.boxes().empty());
    // A temporary file that a save left beside the source would show up here.
    EXPECT_EQ(sources.files("*.tmp").size(), 0u);
}

TEST_F(FileBufferTest, LongLinesAreSplitWithAWarningPerPiece)
{
    // 1100 characters make pieces of 512, 512 and 76, and the LF behind them adds the empty last
    // line. That is two cuts, hence two boxes.
    std::string path = source("long.c", std::string(1100, 'q') + "\n");
    cBufFile buffer(path.c_str(), false);
    EXPECT_EQ(linesOf(buffer),
              (std::vector<std::string>{std::string(512, 'q'), std::string(512, 'q'), std::string(76, 'q'), ""}));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].caption, loadResourceString(2097));
    // The warning icon is made of two bits, and the error and question icons each have one of
    // them. Only a comparison of the masked value with the whole constant tells them apart.
    EXPECT_EQ(boxes.boxes()[0].style & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
    char expected[256];
    // The resource string is the format. Its first argument goes up with each cut, 1 and then 2,
    // and its second is the limit of 512.
    std::snprintf(expected, sizeof expected, loadResourceString(2098), 1, 512);
    EXPECT_EQ(boxes.boxes()[0].text, expected);
    std::snprintf(expected, sizeof expected, loadResourceString(2098), 2, 512);
    EXPECT_EQ(boxes.boxes()[1].text, expected);
}

TEST_F(FileBufferTest, ALastLineOfWholePiecesIsNotCutOnceMore)
{
    // 1024 characters are exactly two pieces. There is one cut and one box, and no empty third
    // piece appears at the end of the file.
    std::string path = source("pieces.c", std::string(1024, 'p'));
    cBufFile buffer(path.c_str(), false);
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{std::string(512, 'p'), std::string(512, 'p')}));
    EXPECT_EQ(boxes.boxes().size(), 1u);
    // The cut becomes a real line break in the saved file, which grows from 1024 to 1026 bytes.
    EXPECT_EQ(saveAndRead(buffer, path), std::string(512, 'p') + "\r\n" + std::string(512, 'p'));
}

TEST_F(FileBufferTest, ADoubleByteCharacterIsNeverCutAtThePieceLimit)
{
    RecordingSeam seam;
    seam.highBytesLead = true;
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // In the first case the pair would take places 512 and 513, so the cut moves back to 511. In
    // the second it ends exactly at 512 and the cut stays there. In the third a lone lead byte
    // ends the file and is kept. The literals are split before "b" because b is a hex digit and
    // would otherwise become part of the escape.
    const Case cases[] = {
        {std::string(511, 'a') + "\x82\xA0" + "b", {std::string(511, 'a'), "\x82\xA0" "b"}},
        {std::string(510, 'a') + "\x82\xA0" + "b", {std::string(510, 'a') + "\x82\xA0", "b"}},
        {std::string(511, 'a') + "\x82", {std::string(511, 'a') + "\x82"}},
    };
    for (const Case& c : cases) {
        std::string path = source("wide.c", c.bytes);
        cBufFile buffer(path.c_str(), false);
        EXPECT_EQ(linesOf(buffer), c.lines) << c.bytes.size();
        EXPECT_FALSE(buffer.loadDroppedText());
        std::string saved = c.lines[0];
        for (size_t i = 1; i < c.lines.size(); ++i)
            saved += "\r\n" + c.lines[i];
        EXPECT_EQ(saveAndRead(buffer, path), saved);
    }
}

TEST_F(FileBufferTest, A511CharacterLineWithCrLfWarnsOnceAndGainsAnEmptyLine)
{
    // The CR is byte 512 and the LF byte 513, so the line break itself lies across the piece
    // limit.
    std::string path = source("edge.c", std::string(511, 'r') + "\r\n");
    cBufFile buffer(path.c_str(), false);
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{std::string(511, 'r'), "", ""}));
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(saveAndRead(buffer, path), std::string(511, 'r') + "\r\n\r\n");
}

TEST_F(FileBufferTest, MoreThanTenThousandLinesKeepTheFirstTenThousand)
{
    std::string bytes;
    // The lines are numbered from 0 to 10000, so "9999" is the last one that fits and "10000" the
    // first one dropped.
    for (int i = 0; i < 10001; ++i)
        bytes += std::to_string(i) + "\n";
    std::string path = source("many.c", bytes);
    cBufFile buffer(path.c_str(), false);
    EXPECT_EQ(buffer.lineCount(), 10000);
    EXPECT_EQ(TextEditing(buffer).line(9999), "9999");
    EXPECT_EQ(boxesWithText(2081), 1u);
    // Together with the line before, this says that the message about too many lines is the only
    // box.
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(buffer.loadDroppedText());
}

TEST_F(FileBufferTest, TenThousandLinesEndingInALineBreakLoadWholeAndSaveTheBreak)
{
    std::string bytes;
    // Split in the usual way, 10,000 breaks would give an empty line number 10,001, for which
    // there is no room. Since only the break would be missing, the load must not count as one that
    // dropped text, and the break has to be remembered for saving.
    for (int i = 0; i < 10000; ++i)
        bytes += std::to_string(i) + "\r\n";
    const std::string path = source("full.c", bytes);
    cBufFile buffer(path.c_str(), false);
    EXPECT_EQ(buffer.lineCount(), 10000);
    EXPECT_EQ(TextEditing(buffer).line(9999), "9999");
    EXPECT_TRUE(boxes.boxes().empty()) << "nothing was dropped";
    EXPECT_FALSE(buffer.loadDroppedText());
    // From here on a question would be answered with No, so a save that asked would fail as well
    // as leave a box behind.
    AnsweringBoxes no(IDNO);
    EXPECT_EQ(saveAndRead(buffer, path), bytes);
    EXPECT_TRUE(no.boxes().empty()) << "no question about shortening";
    // The copy has to take over the remembered last break too, or its file would come out two
    // bytes shorter.
    cBufFile copy(buffer);
    EXPECT_EQ(saveAndRead(copy, sources.path() + "copy.c"), bytes);
}

TEST_F(FileBufferTest, ALoadThatDroppedTextAsksBeforeShorteningItsOwnFile)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Text between a CR and the next LF is lost. With CR alone as line end, all behind the first
    // CR goes, so "a\rb\rc" keeps only "a". Even a lone CR at the end counts as dropped. The last
    // string is given a length because a plain literal would end at its zero byte.
    const Case cases[] = {
        {"text behind a CR", "x\rdropped\ny", {"x", "y"}},
        {"CR-only line ends", "a\rb\rc", {"a"}},
        {"a lone CR at the end", "a\r\nb\r", {"a", "b"}},
        {"a zero byte", std::string("ab\0cd\r\nx", 9), {"ab", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = source("lossy.c", c.bytes);
        const std::string other = sources.path() + "other.c";
        cBufFile buffer(path.c_str(), false);
        EXPECT_EQ(linesOf(buffer), c.lines);
        EXPECT_TRUE(buffer.loadDroppedText());
        {
            AnsweringBoxes no(IDNO);
            EXPECT_FALSE(save(buffer, path));
            // The user has already answered a question about this save, so the caller is told not
            // to report the failure again.
            EXPECT_TRUE(buffer.saveFailureShown());
            ASSERT_EQ(no.boxes().size(), 1u);
            // MB_DEFBUTTON2 makes No the default button, so a hasty Enter leaves the file as it
            // is.
            EXPECT_EQ(no.boxes()[0].style & (MB_YESNO | MB_DEFBUTTON2), static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
            EXPECT_NE(no.boxes()[0].text.find(buffer.fileName()), std::string::npos);
            EXPECT_EQ(no.boxes()[0].caption, loadResourceString(5001));
            EXPECT_EQ(fileBytes(path), c.bytes);

            // Another name is saved without a question; the file stays as loaded.
            EXPECT_TRUE(save(buffer, other));
            EXPECT_EQ(no.boxes().size(), 1u);
            EXPECT_EQ(fileBytes(other), joinedLines(c.lines));
        }
        {
            AnsweringBoxes yes(IDYES);
            // With Yes the file is shortened to the text that was loaded, and from then on file
            // and buffer agree.
            EXPECT_TRUE(save(buffer, path));
            EXPECT_EQ(yes.boxes().size(), 1u);
            EXPECT_EQ(fileBytes(path), joinedLines(c.lines));
            // The file now holds the text: no more questions.
            EXPECT_FALSE(buffer.loadDroppedText());
            EXPECT_TRUE(save(buffer, path));
            EXPECT_EQ(yes.boxes().size(), 1u);
        }
        // Removed so that the next case has to write this file itself and cannot pass on an old
        // one.
        DeleteFileA(other.c_str());
    }
    // The questions went to AnsweringBoxes. The fixture's recorder sees only what was shown
    // outside those scopes, so this says that the loads themselves showed nothing.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(FileBufferTest, SavingUnderANewNameEndsTheQuestion)
{
    std::string bytes;
    for (int i = 0; i < 10001; ++i)
        bytes += std::to_string(i) + "\n";
    const std::string path = source("many.c", bytes);
    cBufFile buffer(path.c_str(), false);
    // Made before the save, so that the copy still belongs to many.c and carries its own mark of
    // the dropped text.
    cBufFile copy(buffer);
    EXPECT_TRUE(copy.loadDroppedText());
    std::string renamed = sources.path() + "renamed.c";
    std::vector<std::string> kept;
    for (int i = 0; i < 10000; ++i)
        kept.push_back(std::to_string(i));
    AnsweringBoxes no(IDNO);
    // Adopting makes renamed.c the buffer's own file, and that file holds just what the buffer
    // holds. The text ends behind "9999" without a break, unlike a file of exactly 10,000 lines,
    // whose last break is saved.
    EXPECT_EQ(saveAndRead(buffer, renamed, true), joinedLines(kept));
    EXPECT_FALSE(buffer.loadDroppedText());
    EXPECT_TRUE(save(buffer, renamed));
    // The copy is still bound to many.c, where 10,001 lines would become 10,000, so it asks, gets
    // No and leaves the file alone. This is the only question of the test.
    EXPECT_FALSE(save(copy, path));
    EXPECT_EQ(no.boxes().size(), 1u);
    EXPECT_EQ(fileBytes(path), bytes);
}

// Opening a name that does not exist yet is no error and creates nothing. The file appears with
// the first save, here with no bytes.
TEST_F(FileBufferTest, AMissingFileGivesAnEmptyBufferAndNoFile)
{
    std::string path = sources.path() + "new.c";
    cBufFile buffer(path.c_str(), false);
    EXPECT_EQ(linesOf(buffer), std::vector<std::string>{""});
    EXPECT_TRUE(sources.files().empty());
    EXPECT_EQ(saveAndRead(buffer, path), "");
    EXPECT_EQ(sources.files().size(), 1u);
}

TEST_F(FileBufferTest, AFileThatCannotBeReadIsLeftAlone)
{
    std::string path = source("held.c", "keep\r\nme\r\n");
    // The handle shares writing and deleting but not reading, so the file exists and yet cannot be
    // opened for reading. Taken for a missing file, it would give an empty buffer, and the next
    // save would wipe out its text.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // A constructor that throws gets no destructor call, so the list must not be left with a
    // pointer to the half-built buffer.
    cBufFile* before = gOpenBuffers;
    try {
        cBufFile buffer(path.c_str(), false);
        ADD_FAILURE() << "no exception";
    } catch (const xFileOpen& error) {
        EXPECT_EQ(error.messageNumber(), 5023u);
        EXPECT_EQ(_stricmp(error.fileName(), path.c_str()), 0);
    }
    // Closed before the check of the bytes, because fileBytes could not read the file either while
    // this handle is open.
    CloseHandle(held);
    EXPECT_EQ(gOpenBuffers, before);
    EXPECT_EQ(fileBytes(path), "keep\r\nme\r\n");
    EXPECT_EQ(storeFolder.files().size(), 0u);
}

TEST_F(FileBufferTest, AMissingFolderOrAFailedReadThrows5023)
{
    // Here the folder is missing and not only the file, so a later save could not create it. That
    // is an error, where a missing file in an existing folder gives an empty buffer.
    std::string missing = sources.path() + "nofolder\\x.c";
    EXPECT_THROW(cBufFile buffer(missing.c_str(), false), xFileOpen);

    std::string path = source("broken.c", "text\n");
    RecordingSeam seam;
    // The file is there and can be opened, but reading it fails. This must not pass for an empty
    // or shorter file.
    seam.failSourceReads = true;
    try {
        cBufFile buffer(path.c_str(), false);
        ADD_FAILURE() << "no exception";
    } catch (const xFileOpen& error) {
        EXPECT_EQ(error.messageNumber(), 5023u);
    }
    EXPECT_EQ(gOpenBuffers, nullptr);
    EXPECT_EQ(fileBytes(path), "text\n");
}

class FailedSaveTest : public FileBufferTest {
protected:
    std::string original;
    std::string path;
    std::unique_ptr<cBufFile> buffer;

    void SetUp() override
    {
        for (int i = 0; i < 1000; ++i)
            original += std::to_string(i) + std::string(100, 'o') + "\r\n";
        path = source("target.c", original);
        buffer = std::make_unique<cBufFile>(path.c_str(), false);
        TextEditing(*buffer).type(3, 0, "changed");
    }
    // Checks that a failed save left no trace: the target has its old bytes, and the folder holds
    // neither a temporary file nor any other new one.
    void expectOriginalKept()
    {
        EXPECT_EQ(fileBytes(path), original);
        EXPECT_EQ(sources.files("*.tmp").size(), 0u);
        EXPECT_EQ(sources.files().size(), 1u);
    }
};

TEST_F(FailedSaveTest, TargetHeldOpenWithoutSharing)
{
    // A share mode of 0 refuses every other open, for reading as well. The handle is therefore
    // closed before the bytes are compared.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(save(*buffer, path));
    EXPECT_FALSE(buffer->saveFailureShown());   // the caller tells of it
    CloseHandle(held);
    expectOriginalKept();
}

TEST_F(FailedSaveTest, AFailedWriteInTheMiddle)
{
    RecordingSeam seam;
    seam.failSavedWriteNumber = 2;
    // Compares the 104,890 bytes with 49,152, so the file is long enough for more writes to follow
    // the second one.
    ASSERT_GT(original.size(), 3u * 16384);   // the failing write is not the last
    EXPECT_FALSE(save(*buffer, path));
    EXPECT_EQ(seam.savedWrites, 2);   // the first failure ends the save
    EXPECT_FALSE(buffer->saveFailureShown());
    expectOriginalKept();
}

TEST_F(FailedSaveTest, AFailedPageReadOfTheStore)
{
    RecordingSeam seam;
    seam.failPageReads = true;
    EXPECT_FALSE(save(*buffer, path));
    expectOriginalKept();
    EXPECT_EQ(buffer->storeStatus() & kStoreIoFailed, kStoreIoFailed);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(storeFailureBoxes(*buffer), 1u);
    EXPECT_TRUE(buffer->saveFailureShown());
    // One box for each refused save.
    EXPECT_FALSE(save(*buffer, path));
    EXPECT_EQ(storeFailureBoxes(*buffer), 2u);

    seam.failPageReads = false;
    // The failed reads lost nothing, so the same buffer saves in full as soon as its pages can be
    // read again.
    EXPECT_TRUE(save(*buffer, path));
    EXPECT_EQ(fileBytes(path).substr(0, 8), "0ooooooo");
    EXPECT_NE(fileBytes(path).find("changed3"), std::string::npos);
}

TEST_F(FailedSaveTest, EditsWhileTheStoreCannotWriteAreNeverSavedAsBlankLines)
{
    RecordingSeam seam;
    // Unlike a failed read, a failed write can lose a new version of a line for good, because the
    // store has nowhere to keep it.
    seam.failPageWrites = true;
    TextEditing edit(*buffer);
    for (int line = 0; line < 40; ++line)
        edit.type(line, 0, "k");
    // The last lines are still in the cache; the new version of one needs a
    // page whose slot holds a page that cannot be written.
    edit.type(999, 0, "k");
    EXPECT_TRUE(buffer->textMayBeDamaged());
    // One box for the whole run of edits, not one for each line typed.
    EXPECT_EQ(storeFailureBoxes(*buffer), 1u);

    EXPECT_FALSE(save(*buffer, path));
    EXPECT_TRUE(buffer->saveFailureShown());
    EXPECT_EQ(storeFailureBoxes(*buffer), 2u);
    std::ostringstream compiled;
    EXPECT_EQ(buffer->writeLinesTo(compiled), -1);
    expectOriginalKept();

    // Lost line versions stay lost when the disk recovers: no save, under any
    // name, passes the buffer off as the text.
    seam.failPageWrites = false;
    EXPECT_FALSE(save(*buffer, path));
    EXPECT_FALSE(save(*buffer, sources.path() + "elsewhere.c"));
    // The two boxes counted above, one for the refused stream and one for each of the two saves
    // just tried.
    EXPECT_EQ(storeFailureBoxes(*buffer), 5u);
    expectOriginalKept();

    // A copy of the buffer refuses as well.
    cBufFile copy(*buffer);
    EXPECT_TRUE(copy.textMayBeDamaged());
    EXPECT_FALSE(save(copy, path));
    expectOriginalKept();
}

TEST_F(FailedSaveTest, AStoreThatCouldNotWriteForAWhileSavesEveryLineOnceItCan)
{
    // The load and the typing left the newest pages dirty in the cache.
    std::string expected = original;
    expected.insert(expected.find("\r\n3o") + 2, "changed");
    RecordingSeam seam;
    seam.failPageWrites = true;
    EXPECT_FALSE(save(*buffer, path));   // the first lines need slots held by unwritten pages
    EXPECT_TRUE(buffer->saveFailureShown());
    EXPECT_EQ(storeFailureBoxes(*buffer), 1u);
    std::ostringstream compiled;
    EXPECT_EQ(buffer->writeLinesTo(compiled), -1);
    // Nothing was typed while writing failed, so no version of a line was lost. The buffer could
    // not be read for a time but is not damaged, and that is why the later save may succeed.
    EXPECT_FALSE(buffer->textMayBeDamaged());
    expectOriginalKept();

    seam.failPageWrites = false;
    EXPECT_TRUE(save(*buffer, path));
    EXPECT_EQ(fileBytes(path), expected);
}

TEST_F(FileBufferTest, SavingWithAdoptTakesTheNameAndEndsTheHistory)
{
    cBufFile buffer(nullptr, true);
    EXPECT_TRUE(buffer.isUntitled());
    EXPECT_STREQ(buffer.fileName(), "Untitled");
    TextEditing edit(buffer);
    // Opens a group so that undo has something to take back. Without it the -1 after the save
    // would not show that saving ended the history.
    buffer.beginGroup(0);
    edit.type(0, 0, "hello");
    EXPECT_TRUE(buffer.isModified());

    std::string path = sources.path() + "Saved.c";
    EXPECT_EQ(saveAndRead(buffer, path, true), "hello");
    EXPECT_FALSE(buffer.isUntitled());
    EXPECT_EQ(_stricmp(buffer.fileName(), path.c_str()), 0);
    EXPECT_FALSE(buffer.isModified());
    EXPECT_EQ(edit.undo(textPosition(0, 5)), -1);
    EXPECT_EQ(edit.line(0), "hello");
}

TEST_F(FileBufferTest, OpenBuffersAreFoundByNameAndCopiesAreSeparate)
{
    std::string path = source("Main.c", "int main;\r\nx");
    cBufFile untitled(nullptr, true);
    cBufFile buffer(path.c_str(), false);

    std::string asked = path;
    // The open buffer must be found whatever the case of the asked name. The cast matters because
    // toupper is undefined for negative char values.
    for (char& c : asked)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(cBufFile::findOpenBuffer(&asked[0]), &buffer);
    char untitledName[] = "untitled";
    // An untitled buffer is open at this point, but its display name is not a file name and must
    // not match.
    EXPECT_EQ(cBufFile::findOpenBuffer(untitledName), nullptr);
    EXPECT_STREQ(untitledName, "untitled") << "the asked name is left as it is";

    {
        cBufFile copy(buffer);
        EXPECT_NE(&copy, &buffer);
        EXPECT_STREQ(copy.fileName(), buffer.fileName());
        EXPECT_EQ(linesOf(copy), linesOf(buffer));
        EXPECT_FALSE(copy.isModified());
        // A new buffer goes to the head of the list, so the copy comes before the buffer it was
        // made from.
        EXPECT_EQ(gOpenBuffers, &copy);
        TextEditing(copy).type(0, 0, "z");
        EXPECT_EQ(TextEditing(buffer).line(0), "int main;");
    }
    // Destroying the copy takes it out of the list and leaves the older two linked in their order.
    EXPECT_EQ(gOpenBuffers, &buffer);
    EXPECT_EQ(buffer.nextBuffer(), &untitled);
}

TEST_F(FileBufferTest, WriteLinesToGivesEachLineALineFeed)
{
    std::string path = source("stream.c", "a\r\nb");
    cBufFile buffer(path.c_str(), false);
    std::ostringstream out;
    // The result is the number of lines written. The last line gets its LF too, although the file
    // has no break there.
    EXPECT_EQ(buffer.writeLinesTo(out), 2);
    EXPECT_EQ(out.str(), "a\nb\n");
}

TEST_F(FileBufferTest, UntitledNameFollowsTheSetter)
{
    setUntitledName(loadResourceString(20));
    cBufFile buffer(nullptr, true);
    EXPECT_STREQ(buffer.fileName(), loadResourceString(20));
    // The name is shared by the whole program, so it is put back for other tests that expect
    // "Untitled". The check above is an EXPECT, so this line is reached even when it fails.
    setUntitledName("Untitled");
}

} // namespace
