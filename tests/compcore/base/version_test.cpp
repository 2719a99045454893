// The version shown in the title and the settings version text.
#include "compcore/base/version.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(Version, CodeAndShownText)
{
    EXPECT_EQ(getVersionCode(), 0x733);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d%d%s", getVersionMajor(), getVersionMinor(),
                  getVersionRelease(), getVersionSuffix());
    EXPECT_EQ(std::string(text), "7.33P3");
}
