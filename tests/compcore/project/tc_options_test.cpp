// The target-link options record: layout and copying.
#include "compcore/project/tc_options.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TCOptionsTypeTest, StartsZeroAndCopiesTextsUpToTheirEnd)
{
    TCOptionsType source;
    EXPECT_EQ(source.useTcp, 0);
    EXPECT_EQ(source.tcpPort, 0);
    EXPECT_EQ(source.netAddress[0], '\0');

    source.ethernetResponseTimeout = 8000;
    source.verifyDsr = 1;
    source.tcpPort = 4244;
    std::strcpy(source.netAddress, "127.0.0.1");
    source.netAddress[12] = 'x';   // behind the terminating zero: not copied
    std::strcpy(source.tcpName, "board");

    TCOptionsType copy(source);
    EXPECT_EQ(copy.ethernetResponseTimeout, 8000);
    EXPECT_EQ(copy.verifyDsr, 1);
    EXPECT_EQ(copy.tcpPort, 4244);
    EXPECT_STREQ(copy.netAddress, "127.0.0.1");
    EXPECT_EQ(copy.netAddress[12], '\0');
    EXPECT_STREQ(copy.tcpName, "board");

    // A text that fills its field without a zero is cut and terminated.
    std::memset(source.netAddress, '9', sizeof source.netAddress);
    TCOptionsType assigned;
    assigned = source;
    EXPECT_EQ(std::strlen(assigned.netAddress), sizeof assigned.netAddress - 1);
    EXPECT_EQ(assigned.tcpPort, 4244);
}
