// Growable buffers and their pools.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/exceptions.h"

#include <cstring>

namespace {

using ExpandableBufferTest = InputTest;

TEST_F(ExpandableBufferTest, StartsOnTheInlineElementAndGrowsByAtLeast512)
{
    ExpandableBuffer<char> buffer;
    EXPECT_EQ(buffer.allocatedSize, 1);
    EXPECT_EQ(buffer.capacity, 0);
    EXPECT_EQ(buffer.data, &buffer.inlineElement);
    EXPECT_EQ(buffer.data[0], 0);

    buffer.appendElements("abc", 3);
    EXPECT_NE(buffer.data, &buffer.inlineElement);
    // Growth adds at least 512 elements even when only three are needed. allocatedSize also counts
    // the terminator, so it reads 512 + 1 = 513.
    EXPECT_EQ(buffer.capacity, 512);
    EXPECT_EQ(buffer.allocatedSize, 513);
    EXPECT_EQ(buffer.end, 3);
    EXPECT_EQ(buffer.position, 3);
    EXPECT_STREQ(buffer.data, "abc");

    ExpandableBuffer<uint16_t> map;
    // allocatedSize counts bytes: the single inline uint16_t takes 2, where the inline char above
    // takes 1.
    EXPECT_EQ(map.allocatedSize, 2);
    // 600 values and the terminator need 601 elements. That is more than the 512 step, so the
    // buffer grows by the need itself.
    map.fill(7, 600);
    EXPECT_EQ(map.end, 600);
    EXPECT_EQ(map.capacity, 601);   // grown by exactly what was missing
    EXPECT_EQ(map.data[599], 7);
    EXPECT_EQ(map.data[600], 0);   // the terminator
}

TEST_F(ExpandableBufferTest, AppendTakesTheUnreadRestWithAPushedBackCharacterAndItsMarks)
{
    ExpandableBuffer<char> source;
    source.appendElements("xyz", 3);
    // Position 1 leaves "yz" unread, and the pushed back 'x' comes before it. The target must
    // therefore receive "xyz" although the position is already past the 'x'.
    source.position = 1;
    source.pushedBack = 1;
    source.currentChar = 'x';
    uint8_t marks[kMarkArraySize] = {0xFE};
    source.markArray = marks;
    source.marksRecorded = 1;

    ExpandableBuffer<char> target;
    target.appendElements("<", 1);
    target.append(source);
    source.markArray = nullptr;   // the array is the test's own

    // The bytes 27, 0x1A and 0x1D announce the one recorded mark, 0xFE, and the text follows it.
    // With the '<' that makes 1 + 4 + 3 = 8 elements. The array holds a ninth byte, so memcmp
    // checks the terminator too.
    const char expected[] = {'<', 27, 0x1A, 0x1D, static_cast<char>(0xFE), 'x', 'y', 'z', 0};
    EXPECT_EQ(target.end, 8);
    EXPECT_EQ(std::memcmp(target.data, expected, sizeof expected), 0);
    // Appending uses the source up, so a second append would not deliver the same character or
    // mark again.
    EXPECT_EQ(source.position, source.end);
    EXPECT_EQ(source.pushedBack, 0);
    EXPECT_EQ(source.marksRecorded, 0);
}

TEST_F(ExpandableBufferTest, ClearKeepsReaderSettingsOnlyWhileRefillIsAllowed)
{
    ExpandableBuffer<char> echo;
    ExpandableBuffer<char> buffer;
    buffer.appendElements("text", 4);
    buffer.echoMarks = 1;
    buffer.charEchoTarget = &echo;
    buffer.refillAllowed = 1;
    buffer.clear();
    EXPECT_EQ(buffer.end, 0);
    EXPECT_EQ(buffer.data[0], 0);
    EXPECT_EQ(buffer.echoMarks, 1);
    EXPECT_EQ(buffer.charEchoTarget, &echo);

    // resetReader drops the refill permission along with the settings that clear has just kept.
    buffer.lineAlreadyBuilt = 1;
    buffer.resetReader();
    EXPECT_EQ(buffer.refillAllowed, 0);
    EXPECT_EQ(buffer.lineAlreadyBuilt, 0);
    EXPECT_EQ(buffer.echoMarks, 0);
    EXPECT_EQ(buffer.charEchoTarget, nullptr);
}

TEST_F(ExpandableBufferTest, GrowingPast0xFFFBBytesIsFatal463)
{
    ExpandableBuffer<char> buffer;
    // 0xFF00 elements still fit below the limit of 0xFFFB. Another 0x100 would make 0x10000, so
    // the next fill throws and leaves the end where it was.
    buffer.fill('a', 0xFF00);
    EXPECT_EQ(buffer.end, 0xFF00);
    EXPECT_THROW(buffer.fill('b', 0x100), xCCErrOvflo);
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(messageOf(entries[0]), text(463));
    EXPECT_EQ(buffer.end, 0xFF00);

    // Once a fatal error has ended the compile nothing more is listed, and
    // the buffer still refuses to grow.
    EXPECT_THROW(buffer.fill('c', 10), xCCErrOvflo);
    EXPECT_EQ(listed().size(), 1u);
}

TEST_F(ExpandableBufferTest, PoolsReuseUpToTheirCapacity)
{
    // The pool starts empty, so the three takes create buffers. Its capacity limits only how many
    // returned ones it keeps.
    ReuseExpandableBuffers<char> pool(2);
    ExpandableBuffer<char>* a = pool.take();
    ExpandableBuffer<char>* b = pool.take();
    ExpandableBuffer<char>* c = pool.take();
    // The text and the refill flag are left in the buffer on purpose, to show below that a reused
    // buffer comes back empty and reset.
    a->appendElements("old", 3);
    a->refillAllowed = 1;
    pool.giveBack(a);
    pool.giveBack(b);
    pool.giveBack(c);   // no room: destroyed
    EXPECT_EQ(pool.count, 2);

    // The buffer returned last is handed out first: b went back after a.
    EXPECT_EQ(pool.take(), b);
    ExpandableBuffer<char>* again = pool.take();
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->end, 0);
    EXPECT_EQ(again->refillAllowed, 0);
    EXPECT_EQ(pool.count, 0);
    pool.giveBack(a);
    pool.giveBack(b);
}

}  // namespace
