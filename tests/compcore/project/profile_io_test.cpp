// Integer keys and the 0xFF byte through the profile functions under the
// system the tests run on, and the project's own integer reader.
#include "compcore/project/profile_io.h"
#include "tests/compcore/project/ini_lines.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

namespace {

struct IntegerCase {
    const char* stored;
    int32_t expected;
};

// The rule for integer keys: optional sign, decimal, or hexadecimal after "0x";
// reading stops at the first other character.
const IntegerCase kIntegerCases[] = {
    {"0x4000", 16384}, {"0x1002", 4098}, {"-1", -1},  {"257", 257}, {"12abc", 12},
    {"abc", 0},        {"", 0},          {"+5", 5},   {"-0x10", -16},
};

} // namespace

TEST(ProfileIntegerTest, ReaderFollowsTheRuleAndTheSystemAgreesExceptForEmptyValues)
{
    TempFolder folder;
    std::string path = folder.file("ints.ini");
    for (const IntegerCase& c : kIntegerCases)
        writeProfileText("S", c.stored[0] ? c.stored : "empty", c.stored, path.c_str());

    for (const IntegerCase& c : kIntegerCases) {
        const char* key = c.stored[0] ? c.stored : "empty";
        SCOPED_TRACE(key);
        EXPECT_EQ(parseProfileInteger(c.stored), c.expected);
        EXPECT_EQ(readProfileInt("S", key, 777, path.c_str()), c.expected);
        // The system's own integer reader gives the same numbers, except that
        // under Wine an empty value reads as the default, not 0.
        UINT system = GetPrivateProfileIntA("S", key, 777, path.c_str());
        if (c.stored[0] == '\0') {
            std::printf("GetPrivateProfileIntA of an empty value: %d\n", static_cast<int>(system));
            EXPECT_TRUE(system == 0 || system == 777);
        } else
            EXPECT_EQ(static_cast<int32_t>(system), c.expected);
    }
    // A missing key (or section) takes the default.
    EXPECT_EQ(readProfileInt("S", "missing", 777, path.c_str()), 777);
    EXPECT_EQ(readProfileInt("Nowhere", "missing", -3, path.c_str()), -3);
    EXPECT_EQ(readProfileFlag("S", "0x4000", 0, path.c_str()), 1);
    EXPECT_EQ(readProfileFlag("S", "abc", 1, path.c_str()), 0);
}

TEST(ProfileTextTest, ByteFFIsKeptInTheFileAndOnReading)
{
    TempFolder folder;
    std::string path = folder.file("ff.ini");
    writeProfileText("DEFINES", "Defines", "A=1\xff" "B=2", path.c_str());

    std::printf("code page %u\n", GetACP());
    std::string bytes = fileBytes(path);
    EXPECT_NE(bytes.find("Defines=A=1\xff" "B=2\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(readProfileTextWhole("DEFINES", "Defines", "", path.c_str()), "A=1\xff" "B=2");
}

TEST(ProfileTextTest, TextsAreCutAtTheirSizeOrReadWhole)
{
    TempFolder folder;
    std::string path = folder.file("long.ini");
    std::string longValue(10000, 'x');
    longValue += "END";
    writeProfileText("S", "Long", longValue.c_str(), path.c_str());

    EXPECT_EQ(readProfileText("S", "Long", "", 15, path.c_str()), std::string(15, 'x'));
    EXPECT_EQ(readProfileTextWhole("S", "Long", "", path.c_str()), longValue);
    EXPECT_EQ(readProfileText("S", "None", "dflt", 15, path.c_str()), "dflt");
    EXPECT_EQ(readProfileTextWhole("S", "None", "", path.c_str()), "");

    writeProfileHex("S", "Hex", 0x4000, path.c_str());
    writeProfileDecimal("S", "Dec", -12, path.c_str());
    EXPECT_EQ(readProfileText("S", "Hex", "", 15, path.c_str()), "0x4000");
    EXPECT_EQ(readProfileInt("S", "Dec", 0, path.c_str()), -12);
}
