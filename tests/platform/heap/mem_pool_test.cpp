// The heap manager's pools and its error handler.
#include "platform/heap/mem_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// The tests run allocations through the heap's pools and compare both the returned pointers and
// the error codes raised on the way. The fixture installs recordError as the heap's handler and
// puts the earlier one back afterwards. Codes gather in gErrors in the order they were raised, so
// a test can check that a run was silent or which misuse was reported first.
std::vector<uint32_t> gErrors;
void recordError(MemErrorInfo* info)
{
    gErrors.push_back(info->errorCode);
}

class MemPoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives a single test, so codes left by an earlier one must go first.
        gErrors.clear();
        previous_ = MemSetErrorHandler(recordError);
    }
    void TearDown() override { MemSetErrorHandler(previous_); }

private:
    MemErrorHandler previous_ = nullptr;
};

} // namespace

TEST_F(MemPoolTest, DefaultPoolAllocatesGrowsAndFrees)
{
    auto* block = static_cast<char*>(MemAllocPtr(nullptr, 8, MEM_ZEROINIT));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "\0\0\0\0\0\0\0\0", 8), 0);
    std::memcpy(block, "abcdefg", 8);
    block = static_cast<char*>(MemReAllocPtr(block, 4096, MEM_ZEROINIT));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abcdefg");
    EXPECT_EQ(block[4095], 0);
    EXPECT_TRUE(MemFreePtr(block));
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(MemPoolTest, FixedSizePoolReusesFreedBlocksAndFreesWhole)
{
    MemPool pool = MemPoolInitFS(sizeof(void*), 10, 0);
    ASSERT_NE(pool, nullptr);
    std::set<void*> blocks;
    // 25 blocks from a pool started with 10 force it to grow; the set drops repeats, so 25 entries
    // mean no address was handed out twice.
    for (int i = 0; i < 25; ++i)
        blocks.insert(MemAllocFS(pool));
    EXPECT_EQ(blocks.size(), 25u);
    void* one = *blocks.begin();
    EXPECT_TRUE(MemFreeFS(one));
    EXPECT_EQ(MemAllocFS(pool), one);
    EXPECT_TRUE(MemPoolFree(pool));
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(MemPoolTest, FailedAllocationCallsTheHandlerAndYieldsNull)
{
    EXPECT_EQ(MemAllocPtr(nullptr, SIZE_MAX / 2, 0), nullptr);
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], MEM_OUT_OF_MEMORY);
}

TEST_F(MemPoolTest, MisusedPoolsAreReportedNotFollowed)
{
    MemPool variable = MemPoolInit(0);
    EXPECT_EQ(MemAllocFS(variable), nullptr);
    EXPECT_EQ(MemPoolInitFS(0, 1, 0), nullptr);
    EXPECT_TRUE(MemPoolFree(variable));
    // The order matters: the fixed-size request on a variable pool comes first, then the zero
    // block size; freeing the pool adds nothing.
    EXPECT_EQ(gErrors, (std::vector<uint32_t>{MEM_INVALID_POOL, MEM_BAD_SIZE}));
}

TEST_F(MemPoolTest, LiveBlockCountFollowsEveryPool)
{
    // Later counts are compared with this start value, so blocks already alive do not matter.
    const size_t clean = MemLiveBlockCount();
    void* plain = MemAllocPtr(nullptr, 16, 0);
    plain = MemReAllocPtr(plain, 64, 0);
    MemPool fixed = MemPoolInitFS(24, 2, 0);
    void* first = MemAllocFS(fixed);
    void* second = MemAllocFS(fixed);
    void* third = MemAllocFS(fixed);   // past the initial blocks
    // The reallocated block counts once and the fixed blocks three times; the pool itself adds
    // nothing.
    EXPECT_EQ(MemLiveBlockCount(), clean + 4);
    MemFreeFS(first);
    MemFreePtr(plain);
    EXPECT_EQ(MemLiveBlockCount(), clean + 2);
    first = MemAllocFS(fixed);   // a reused block counts again
    EXPECT_EQ(MemLiveBlockCount(), clean + 3);
    MemPoolFree(fixed);   // frees second, third and first with the pool
    EXPECT_EQ(MemLiveBlockCount(), clean);
    (void)second;
    (void)third;
}
