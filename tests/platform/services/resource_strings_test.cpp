// Numbered texts from ENGLISH.DLL.
#include "platform/services/resource_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ResourceStrings, MarkerTextIdentifiesTheEnglishLibrary)
{
    EXPECT_STREQ(loadResourceString(1111), "_Qn_VRX_English_");
    EXPECT_TRUE(resourceLibraryIsEnglish());
}

TEST(ResourceStrings, MissingNumberGivesTheEmptyText)
{
    EXPECT_STREQ(loadResourceString(59999), "");
    // Filled beforehand, so that a call which leaves the buffer untouched fails the check for the
    // empty text.
    char buffer[16] = "junk";
    EXPECT_EQ(loadResourceStringInto(59999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(ResourceStrings, SharedBufferIsOverwrittenByTheNextCall)
{
    const char* first = loadResourceString(5000);
    // The copy must be taken before the second call, which overwrites the text behind the first
    // pointer.
    std::string copy = first;
    const char* second = loadResourceString(5001);
    // Compares the two addresses, not the texts.
    EXPECT_EQ(first, second);
    EXPECT_NE(copy, std::string(second));
}

TEST(ResourceStrings, CopyIntoACallerBufferIsCutToItsSize)
{
    char small[6];
    int length = loadResourceStringInto(1111, small, sizeof small);
    // Six bytes hold five characters and the closing zero; the returned length leaves the zero
    // out.
    EXPECT_EQ(length, 5);
    EXPECT_STREQ(small, "_Qn_V");
}
