// The text store: temporary file, record allocation, the page cache with its
// spare slot, locking, and reported page I/O failures.
#include "gui/textstore/vrxbuf.h"

#include "compcore/base/exceptions.h"
#include "platform/services/resource_strings.h"
#include "tests/gui/textstore/text_test_support.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises a store whose cache has eight home slots and one spare. A page has 512 bytes and its
// home slot is the page number modulo 8, so a test can work out which slot a record needs and
// which page it pushes out. Most set-ups fill the store first and install a RecordingSeam
// afterwards, so that only the accesses under test are logged or failed. The box recorder shows
// what the user would have been told.
class TextStoreTest : public testing::Test {
protected:
    BoxRecorder boxes;
    TempFolder folder;
    TmpOverride tmp{folder.path()};

    // Copies the text before giving the lock back. The marker also appears when the page could not
    // be read, not only when another record is locked.
    static std::string readRecord(cTextBuf& store, uint32_t offset)
    {
        const char* text = store.lockRecord(offset);
        std::string result = text ? text : "<locked>";
        store.unlockRecord(offset, nullptr, false);
        return result;
    }
    // Stores count records of 512 characters with keepFull; record i begins at 513 * i.
    static std::vector<uint32_t> storeFullRecords(cTextBuf& store, int count)
    {
        // A record takes 513 bytes with its zero, one more than a page, so record i starts i bytes
        // into page i and runs on into page i + 1: record 7 at 3591 is byte 7 of page 7. This
        // holds for the counts used here.
        std::vector<uint32_t> offsets;
        uint16_t allocation = 0;
        for (int i = 0; i < count; ++i)
            offsets.push_back(store.storeLine(std::string(512, static_cast<char>('A' + i % 26)).c_str(),
                                              true, allocation));
        return offsets;
    }
};

TEST_F(TextStoreTest, TemporaryFileLivesInTmpAsLongAsTheStore)
{
    {
        cTextBuf store(8);
        std::vector<std::string> files = folder.files("TB*.tmp");
        ASSERT_EQ(files.size(), 1u);
        // The folder's path ends with its backslash, so the name can be appended directly.
        EXPECT_EQ(folder.path() + files[0], store.tempFileName());
        EXPECT_EQ(store.cacheSlotCount(), 9);
    }
    // The store's destructor removes its temporary file.
    EXPECT_TRUE(folder.files().empty());
}

TEST_F(TextStoreTest, MissingTemporaryFolderThrowsFileOpen5022)
{
    // Overrides the fixture's TMP with a folder that was not created, and gives it back at the end
    // of the test.
    TmpOverride missing(folder.path() + "missing\\");
    try {
        cTextBuf store(8);
        FAIL() << "no exception";
    } catch (const xFileOpen& error) {
        EXPECT_EQ(error.messageNumber(), 5022u);
        EXPECT_NE(std::string(error.fileName()).find("missing"), std::string::npos);
    }
}

TEST_F(TextStoreTest, FailedCacheAllocationThrowsNoMemAndLeavesNoFile)
{
    // Fails the first allocation, then the second, where the first one has already succeeded.
    for (int failing : {1, 2}) {
        // A new seam for each round starts the allocation count at zero again.
        RecordingSeam seam;
        seam.failAllocationNumber = failing;
        EXPECT_THROW(cTextBuf store(8), xNoMem) << failing;
        EXPECT_TRUE(folder.files().empty()) << failing;
    }
}

TEST_F(TextStoreTest, AllocationsFollowTheStoredLength)
{
    struct Case {
        std::string text;
        bool keepFull;
        uint16_t allocation;
        std::string stored;
    };
    // The allocation is the stored length plus one for the zero, or 513 with keepFull. Ten digits
    // take 11 or 513 bytes. Text stops at 512 characters or at the first carriage return or line
    // feed, so "ab\rcd" takes 3.
    const Case cases[] = {
        {std::string(512, 'x'), false, 513, std::string(512, 'x')},
        {std::string(600, 'y'), false, 513, std::string(512, 'y')},
        {"0123456789", false, 11, "0123456789"},
        {"0123456789", true, 513, "0123456789"},
        {"", false, 1, ""},
        {"ab\rcd", false, 3, "ab"},
        {"ab\ncd", false, 3, "ab"},
    };
    cTextBuf store(8);
    for (const Case& c : cases) {
        uint32_t before = store.appendOffset();
        uint16_t allocation = 0;
        uint32_t offset = store.storeLine(c.text.c_str(), c.keepFull, allocation);
        EXPECT_EQ(offset, before) << c.text;
        EXPECT_EQ(allocation, c.allocation) << c.text;
        // Records lie end to end: the next one starts right behind this allocation.
        EXPECT_EQ(store.appendOffset(), before + c.allocation) << c.text;
        EXPECT_EQ(readRecord(store, offset), c.stored) << c.text;
    }
}

TEST_F(TextStoreTest, OneLockAtATimeAndCleanUnlockCountsNothing)
{
    cTextBuf store(8);
    uint16_t allocation = 0;
    uint32_t first = store.storeLine("first", false, allocation);
    uint32_t second = store.storeLine("second", false, allocation);

    char* text = store.lockRecord(first);
    ASSERT_NE(text, nullptr);
    // A second lock is refused while the first is held, even for another record.
    EXPECT_EQ(store.lockRecord(second), nullptr);
    EXPECT_EQ(store.unlockRecord(second, "other", true), 0);   // not the locked record
    EXPECT_EQ(store.unlockRecord(first, nullptr, false), 0);
    // Unlocking returned 0 both for the wrong record and for the clean one; only this new lock
    // proves that the first was released.
    EXPECT_EQ(readRecord(store, second), "second");

    store.lockRecord(first);
    // Six bytes are copied: five letters and the zero.
    EXPECT_EQ(store.unlockRecord(first, "FIRST", true), 6);
    EXPECT_EQ(readRecord(store, first), "FIRST");
}

TEST_F(TextStoreTest, RecordAcrossLastHomeSlotGoesThroughTheSpareSlotAsOneBlock)
{
    cTextBuf store(8);
    std::vector<uint32_t> offsets = storeFullRecords(store, 40);   // pages 0 to 40
    const uint32_t r7 = offsets[7];    // 3591..4103: page 7 (last home slot) into page 8
    const uint32_t r15 = offsets[15];  // page 15, home slot 7 again
    ASSERT_EQ(r7 / 512, 7u);
    ASSERT_EQ((r7 + 512) / 512, 8u);

    RecordingSeam seam;
    char* text = store.lockRecord(r7);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), std::string(512, 'H'));   // contiguous across the page end
    EXPECT_EQ(store.slotEntry(7).page, 7);
    // Page 8 belongs in slot 0, but a record needs one unbroken block, so it is put in the spare
    // slot directly behind slot 7.
    EXPECT_EQ(store.slotEntry(8).page, 8);
    EXPECT_EQ(store.slotEntry(8).flags, kPageValid);
    std::string changed(512, 'h');
    // Bytes 3591 to 4103 change: 505 in page 7 and 8 in page 8, so both pages become dirty.
    EXPECT_EQ(store.unlockRecord(r7, changed.c_str(), true), 513);

    // Reusing slot 7 writes pages 7 and 8 with one write.
    seam.writes.clear();
    // Record 15 starts at 7695 in page 15 and ends in page 16, so it needs slot 7 and the spare
    // slot, and both changed pages must leave.
    store.lockRecord(r15);
    store.unlockRecord(r15, nullptr, false);
    ASSERT_EQ(seam.writes.size(), 1u);
    EXPECT_EQ(seam.writes[0].offset, 7u * 512);
    EXPECT_EQ(seam.writes[0].size, 1024u);
    EXPECT_EQ(readRecord(store, r7), changed);
    // Records 6 and 8 share pages 7 and 8 with the changed record; their bytes must survive the
    // joint write.
    EXPECT_EQ(readRecord(store, offsets[6]), std::string(512, 'G'));
    EXPECT_EQ(readRecord(store, offsets[8]), std::string(512, 'I'));
}

TEST_F(TextStoreTest, LockingInSlotZeroTakesThePageBackFromTheSpareSlotWithoutARead)
{
    cTextBuf store(8);
    std::vector<uint32_t> offsets = storeFullRecords(store, 40);
    const uint32_t r8 = offsets[8];   // 4104: page 8, home slot 0
    ASSERT_EQ(r8 / 512, 8u);
    readRecord(store, offsets[7]);    // page 8 now sits in the spare slot

    RecordingSeam seam;
    char* text = store.lockRecord(r8);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), std::string(512, 'I'));
    store.unlockRecord(r8, nullptr, false);
    // The record ends at 4616 in page 9, so a read of that page is allowed; page 8 must be moved
    // within the cache.
    for (const RecordingSeam::Access& read : seam.reads)
        EXPECT_NE(read.offset, 8u * 512);
    EXPECT_EQ(store.slotEntry(0).page, 8);
    EXPECT_EQ(store.slotEntry(0).flags & kPageValid, kPageValid);
    // The spare slot is emptied, so page 8 is not held twice, where a change to one copy would
    // miss the other.
    EXPECT_EQ(store.slotEntry(8).flags, 0);
}

TEST_F(TextStoreTest, ThousandsOfLinesReadBackExactly)
{
    cTextBuf store(8);
    std::vector<uint32_t> offsets;
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) {
        size_t length = static_cast<size_t>((i * 37) % 601);
        std::string text;
        // The characters run from '!' to 'z', with no line end among them to cut a text short.
        for (size_t k = 0; k < length; ++k)
            text += static_cast<char>('!' + (i + k) % 90);
        uint16_t allocation = 0;
        offsets.push_back(store.storeLine(text.c_str(), i % 3 == 0, allocation));
        texts.push_back(text.substr(0, 512));
    }
    // Going backwards in steps of 7 and then forwards through all lines makes the cache reload
    // pages in two different orders.
    for (int i = 4999; i >= 0; i -= 7)
        ASSERT_EQ(readRecord(store, offsets[i]), texts[i]) << i;
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(readRecord(store, offsets[i]), texts[i]) << i;
    EXPECT_EQ(store.storeStatus(), 0);
}

TEST_F(TextStoreTest, ClaimedPagesNeverWrittenReadAsZerosWithoutFailure)
{
    cTextBuf store(8);
    storeFullRecords(store, 20);
    store.allocate(600);                  // claims a page that nothing is written to
    // Rounds down to the start of the page that now holds the append offset; reading there treats
    // the unwritten page as a record.
    const uint32_t gap = (store.appendOffset() / 512) * 512;
    store.allocate(8 * 512);              // pushes it out of the cache
    RecordingSeam seam;
    EXPECT_EQ(readRecord(store, gap), "");
    // Proves that the page was asked of the file and not found in the cache.
    EXPECT_FALSE(seam.reads.empty());
    EXPECT_EQ(store.storeStatus(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(TextStoreTest, FailedReadsHandOutNothingAndShowOneBox)
{
    cTextBuf store(8);
    std::vector<uint32_t> offsets = storeFullRecords(store, 40);
    RecordingSeam seam;
    // Storing 40 records has moved the cache on to the last pages, so records 2 and 3 need a read.
    seam.failPageReads = true;

    // No lock is given on a page that could not be read, so nothing can be
    // shown from it or written into it.
    EXPECT_EQ(store.lockRecord(offsets[2]), nullptr);
    EXPECT_EQ(store.lockRecord(offsets[3]), nullptr);
    EXPECT_EQ(store.storeStatus(), kStoreIoFailed);
    // Each record spans two pages but adds one failure: the lock gives up at the first page it
    // cannot get.
    EXPECT_EQ(store.pageReadFailures(), 2u);
    // A failed read loses nothing, since the file still holds the text.
    EXPECT_FALSE(store.textMayBeDamaged());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(store.tempFileName()), std::string::npos);
    EXPECT_EQ(boxes.boxes()[0].caption, loadResourceString(5000));

    // With reads working again each record must come back whole, and no second box may appear.
    seam.failPageReads = false;
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(readRecord(store, offsets[i]), std::string(512, static_cast<char>('A' + i % 26))) << i;
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(TextStoreTest, ALineStoredWhereItsPageCannotBeReadMarksTheTextLost)
{
    cTextBuf store(8);
    uint16_t allocation = 0;
    const uint32_t kept = store.storeLine("kept", false, allocation);
    const std::vector<uint32_t> full = storeFullRecords(store, 11);
    const uint32_t shortLine = store.storeLine("short", false, allocation);
    // "kept" takes bytes 0 to 4, the eleven full records end at 5648 and "short" takes 6 more, so
    // the next record starts at 5654 in page 11, whose home is slot 3.
    const uint32_t next = store.appendOffset();
    // Reading a record of page 3 takes slot 3 from the page the next record
    // starts in.
    ASSERT_EQ(next / 512, shortLine / 512);
    ASSERT_EQ((next / 512) & 7, 3u);
    ASSERT_EQ(full[3] / 512, 3u);
    readRecord(store, full[3]);

    RecordingSeam seam;
    seam.failPageReads = true;
    const uint32_t lost = store.storeLine("lost", false, allocation);
    // The line still gets its offset and its 5 bytes although its text went nowhere, so later
    // records keep their places.
    EXPECT_EQ(lost, next);
    EXPECT_EQ(allocation, 5);
    EXPECT_TRUE(store.textMayBeDamaged());

    seam.failPageReads = false;
    EXPECT_EQ(readRecord(store, lost), "");
    EXPECT_EQ(readRecord(store, kept), "kept");
    // This line shares page 11 with the lost one, so its text must have reached the file when slot
    // 3 was taken.
    EXPECT_EQ(readRecord(store, shortLine), "short");
    EXPECT_TRUE(store.textMayBeDamaged());   // for the life of the store
}

TEST_F(TextStoreTest, APageThatCannotBeWrittenStaysInItsSlotUntilItCanBe)
{
    cTextBuf store(8);
    std::vector<uint32_t> offsets = storeFullRecords(store, 20);
    // Pages 0, 8 and 16 have used slot 0 in turn, and what it holds now has not been written yet.
    const PageTableEntry held = store.slotEntry(0);
    ASSERT_EQ(held.flags, kPageValid | kPageDirty);
    ASSERT_NE(held.page, 0);
    RecordingSeam seam;
    seam.failPageWrites = true;

    EXPECT_EQ(store.lockRecord(offsets[0]), nullptr);   // page 0 needs slot 0
    // Giving up the slot would drop the only copy of the page, so the lock is refused instead.
    EXPECT_EQ(store.slotEntry(0).page, held.page);
    EXPECT_EQ(store.slotEntry(0).flags, kPageValid | kPageDirty);
    EXPECT_EQ(store.storeStatus(), kStoreIoFailed);
    // The text is still in memory, so a failed write alone does not count as a loss.
    EXPECT_FALSE(store.textMayBeDamaged());
    EXPECT_EQ(boxes.boxes().size(), 1u);

    seam.failPageWrites = false;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(readRecord(store, offsets[i]), std::string(512, static_cast<char>('A' + i))) << i;
    // Thirty more records go through over thirty pages, which takes each home slot several times.
    storeFullRecords(store, 30);   // every slot written and used again
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(readRecord(store, offsets[i]), std::string(512, static_cast<char>('A' + i))) << i;
    EXPECT_FALSE(store.textMayBeDamaged());
}

TEST_F(TextStoreTest, LinesThatCannotBeStoredForWantOfAWriteMarkTheTextLost)
{
    cTextBuf store(8);
    RecordingSeam seam;
    seam.failPageWrites = true;
    // Once dirty pages that cannot be written fill the slots, further records have nowhere to go
    // and their text is lost.
    storeFullRecords(store, 40);
    // The store tries to write again after the first failure, yet shows just one box.
    EXPECT_GT(seam.writes.size(), 1u);
    EXPECT_EQ(store.storeStatus(), kStoreIoFailed);
    EXPECT_TRUE(store.textMayBeDamaged());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(store.tempFileName()), std::string::npos);
}

} // namespace
