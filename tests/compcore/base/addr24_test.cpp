// Target addresses: physical mapping, moves, comparisons and stub directories.
#include "compcore/base/addr24.h"
#include "compcore/base/addr_directory.h"
#include "compcore/base/target_cpu.h"

#include <gtest/gtest.h>

namespace {

// Checks arithmetic on addresses made of a page and a 16-bit offset, where the page counts only
// for offsets at or above gXmemWindowBase, and the two stub directories that map such addresses to
// each other. The tests build addresses with makeAddr24 and mostly check results through
// expectAddress, which also requires the fourth byte to be 0. Window base, CPU flag and
// directories are globals, so the fixture sets the base before a test and resets the others after
// it.
class Addr24Test : public testing::Test {
protected:
    void SetUp() override { gXmemWindowBase = 0xE000; }
    void TearDown() override
    {
        gRootStubDirectory.clear();
        gXmemStubDirectory.clear();
        gTargetCpuFlag = 0;
    }
};

void expectAddress(ADDR24 actual, uint8_t page, uint16_t offset)
{
    EXPECT_EQ(actual.page, page);
    EXPECT_EQ(actual.offset, offset);
    EXPECT_EQ(actual.zero, 0);
}

TEST_F(Addr24Test, PhysicalCountsThePageOnlyInTheWindow)
{
    // Below the window the offset alone is the physical address; from 0xE000 on, page * 0x1000 is
    // added. So 0x12:0xE000 gives 0x12000 + 0xE000 = 0x20000, while page 5 adds nothing to 0xDFFF.
    struct Case {
        uint8_t page;
        uint16_t offset;
        uint32_t physical;
    };
    const Case cases[] = {
        {0x05, 0xDFFF, 0x0DFFF},
        {0x12, 0xE000, 0x20000},
        {0xFF, 0xFFFF, (0xFF000 + 0xFFFF) & 0xFFFFF},   // wraps at 20 bits
        {0x00, 0x0000, 0x00000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addr24Physical(makeAddr24(c.page, c.offset)), c.physical)
            << std::hex << int(c.page) << ":" << c.offset;
}

TEST_F(Addr24Test, FromPhysicalAlwaysLandsInTheWindow)
{
    expectAddress(addr24FromPhysical(0x20000), 0x12, 0xE000);
    // The low 12 bits give the offset 0xE123; the page makes up the rest modulo 256: (0x00123 -
    // 0xE123) / 0x1000 = -14, stored as 0xF2.
    expectAddress(addr24FromPhysical(0x00123), 0xF2, 0xE123);
    expectAddress(addr24FromPhysical(0x2DFFF), 0x1F, 0xEFFF);
}

TEST_F(Addr24Test, AddMovesRootOffsetsOnTheirPageAndWindowAddressesThroughPages)
{
    // In the window the sum is made on the physical address: 0x20FFF + 1 = 0x21000, which is
    // 0x13:0xE000.
    expectAddress(addr24Add(makeAddr24(0x12, 0xEFFF), 1), 0x13, 0xE000);
    // A root offset that reaches the window keeps its page and plain offset.
    expectAddress(addr24Add(makeAddr24(0x03, 0xDFFF), 2), 0x03, 0xE001);
    // A root offset wraps at 16 bits without borrowing from the page.
    expectAddress(addr24Add(makeAddr24(0x07, 0x0001), -2), 0x07, 0xFFFF);
    // Offset 0xFFFF is root only while the window lies above it (logx 0x10).
    gXmemWindowBase = 0x10000;
    expectAddress(addr24Add(makeAddr24(0x07, 0xFFFF), 1), 0x07, 0x0000);
    gXmemWindowBase = 0xE000;
    expectAddress(addr24Add(makeAddr24(0x13, 0xE000), -1), 0x12, 0xEFFF);
    // The difference is physical, 0x21000 - 0x20FFF = 1; the offsets alone would give -0xFFF.
    EXPECT_EQ(addr24Diff(makeAddr24(0x13, 0xE000), makeAddr24(0x12, 0xEFFF)), 1);
    EXPECT_EQ(addr24Diff(makeAddr24(0, 0x1000), makeAddr24(0, 0x2000)), -0x1000);
}

TEST_F(Addr24Test, EqualityIgnoresPagesBelowTheWindowOnly)
{
    EXPECT_TRUE(makeAddr24(5, 0x1234) == makeAddr24(0, 0x1234));
    EXPECT_FALSE(makeAddr24(1, 0xE000) == makeAddr24(2, 0xE000));
    EXPECT_TRUE(makeAddr24(2, 0xE000) == makeAddr24(2, 0xE000));
    ADDR24 withFourthByte = makeAddr24(2, 0xE000);
    withFourthByte.zero = 9;
    EXPECT_TRUE(makeAddr24(2, 0xE000) == withFourthByte);
    // The same byte through two pages is equal in order, not in equality.
    const ADDR24 a = makeAddr24(0x12, 0xF000);
    // Both are physical 0x21000, so neither is less than the other, yet the pages differ.
    const ADDR24 b = makeAddr24(0x13, 0xE000);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a == b);
}

TEST_F(Addr24Test, BytesAndBitPatterns)
{
    const uint8_t bytes[] = {0x34, 0x12, 0x5A};
    expectAddress(addr24FromBytes(bytes), 0x5A, 0x1234);
    const ADDR24 pattern = toAddr24(0x0112E345);
    EXPECT_EQ(pattern.offset, 0xE345);
    EXPECT_EQ(pattern.page, 0x12);
    EXPECT_EQ(pattern.zero, 0x01);
    EXPECT_EQ(addr24Value(pattern), 0x0112E345u);
}

TEST_F(Addr24Test, ResolveRootStubActsOnlyOnTheMakersCpuForRootAddresses)
{
    const ADDR24 stub = makeAddr24(0, 0x2000);
    const ADDR24 entry = makeAddr24(0x20, 0xE100);
    gRootStubDirectory.add(stub, entry);
    gXmemStubDirectory.add(entry, stub);

    // With the flag at 0 both lookups hand back their argument, although both directories hold a
    // match.
    gTargetCpuFlag = 0;
    expectAddress(resolveRootStub(stub), 0, 0x2000);
    expectAddress(findRootStub(entry), 0x20, 0xE100);

    gTargetCpuFlag = 1;
    expectAddress(resolveRootStub(makeAddr24(9, 0x2000)), 0x20, 0xE100);   // root keys match on the offset
    expectAddress(resolveRootStub(makeAddr24(0, 0x2001)), 0, 0x2001);
    expectAddress(findRootStub(entry), 0, 0x2000);
    // A key in the window must match in its page too, so page 0x21 misses the entry stored for
    // page 0x20.
    expectAddress(findRootStub(makeAddr24(0x21, 0xE100)), 0x21, 0xE100);
    expectAddress(findRootStub(stub), 0, 0x2000);   // a root address is not looked up
}

TEST_F(Addr24Test, DirectoryKeepsKeysSortedAndPutsNewKeysBehindEqualOnes)
{
    CCAddrDirectory<ADDR24> directory;
    directory.add(makeAddr24(0, 0x3000), makeAddr24(0, 1));
    directory.add(makeAddr24(0, 0x1000), makeAddr24(0, 2));
    directory.add(makeAddr24(0, 0x3000), makeAddr24(0, 3));
    directory.add(makeAddr24(0, 0x2000), makeAddr24(0, 4));
    ASSERT_EQ(directory.size(), 4u);
    // The values number the insertions, so the two 0x3000 keys must show 1 before 3.
    const uint16_t keys[] = {0x1000, 0x2000, 0x3000, 0x3000};
    const uint16_t values[] = {2, 4, 1, 3};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(directory.at(i).first.offset, keys[i]);
        EXPECT_EQ(directory.at(i).second.offset, values[i]);
    }
    // Adds keys 0x4000 to 0x412B, growing the directory to 304 entries; the last one must still be
    // found.
    for (int i = 0; i < 300; ++i)
        directory.add(makeAddr24(0, static_cast<uint16_t>(0x4000 + i)), makeAddr24(0, 0));
    ASSERT_NE(directory.find(makeAddr24(0, 0x4000 + 299)), nullptr);
    EXPECT_EQ(directory.find(makeAddr24(0, 0x0FFF)), nullptr);
}

}  // namespace
