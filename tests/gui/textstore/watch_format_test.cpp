// How the watch window shows a watch: values by type, the C literals of
// characters and strings, the type and declarator texts, and the line.
#include "gui/textstore/watch_format.h"

#include "gui/textstore/vrxwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ValueCase {
    const char* what;
    std::uint8_t type;
    std::uint32_t declarator;
    std::uint8_t value[4];
    const char* shown;
};

TEST(WatchFormatTest, ValuesShowByTypeAndDeclarator)
{
    const ValueCase cases[] = {
        {"int -1", kWatchTypeInt, 0, {0xFF, 0xFF}, "-1 (0xFFFF)"},
        {"const int", kWatchTypeInt, 0x4, {0x34, 0x12}, "4660 (0x1234)"},
        {"unsigned int", kWatchTypeUnsigned, 0, {0xFF, 0xFF}, "65535 (0xFFFF)"},
        {"long -2", kWatchTypeLong, 0, {0xFE, 0xFF, 0xFF, 0xFF}, "-2 (0xFFFFFFFE)"},
        {"unsigned long 65536", kWatchTypeUnsignedLong, 0, {0, 0, 1, 0}, "65536 (0x00010000)"},
        {"char 7", kWatchTypeChar, 0, {7}, "'\\a' (0x07)"},
        {"char A", kWatchTypeChar, 0, {'A'}, "'A' (0x41)"},
        {"char quote", kWatchTypeChar, 0, {'\''}, "'\\'' (0x27)"},
        {"char 0xC8", kWatchTypeChar, 0, {0xC8}, "'\\xC8' (0xC8)"},
        {"float 1.5", kWatchTypeFloat, 0, {0, 0, 0xC0, 0x3F}, "1.5"},
        {"int pointer", kWatchTypeInt, 0x2, {0x34, 0x12, 0xAA, 0xBB}, "0x1234"},
        {"int array", kWatchTypeInt, 0x1, {0x00, 0xC0}, "0xC000"},
        {"struct pointer", kWatchTypeStruct, 0x2, {0x10, 0x00}, "0x0010"},
        {"struct value", kWatchTypeStruct, 0, {1, 2, 3, 4}, ""},
        {"void", kWatchTypeVoid, 0, {}, ""},
        {"label", 11, 0, {}, "????"},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(watchValueText(watchTypeIndex(c.type), c.declarator, c.value, nullptr), c.shown) << c.what;
}

TEST(WatchFormatTest, ACharPointerShowsTheStringItPointsAt)
{
    const std::uint8_t pointer[4] = {0x00, 0x80};
    std::uint16_t asked = 0;
    const auto reader = [&asked](const char* text) {
        return [&asked, text](std::uint16_t at, std::uint8_t* bytes) {
            asked = at;
            std::memcpy(bytes, text, std::strlen(text) + 1);
        };
    };
    char expected[64];
    std::snprintf(expected, sizeof expected, "(0x8000) %-20.20s", "\"a\\\"b\\n\"");
    EXPECT_EQ(watchValueText(kWatchTypeChar, 0x2, pointer, reader("a\"b\n")), expected);
    EXPECT_EQ(asked, 0x8000);
    // The string stops once its escaped text passes 31 characters.
    const std::uint8_t tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tmore";
    std::string sixteenTabs;
    for (int i = 0; i < 16; ++i)
        sixteenTabs += "\\t";
    EXPECT_EQ(cStringLiteral(tabs, sizeof tabs), "\"" + sixteenTabs + "\"");
    const std::uint8_t letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    EXPECT_EQ(cStringLiteral(letters, sizeof letters), "\"abcdefghijklmnopqrstuvwxyz012345\"");
    const std::uint8_t unended[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(cStringLiteral(unended, sizeof unended), "\"abcd\"");
}

TEST(WatchFormatTest, TypeTextsNameTheTypeAndItsDeclarator)
{
    struct TypeCase {
        std::uint8_t type;
        std::uint32_t declarator;
        const char* tag;
        const char* text;
    } cases[] = {
        {kWatchTypeInt, 0, nullptr, "int"},
        {kWatchTypeInt, 0x2, nullptr, "int *"},
        {kWatchTypeInt, 0x1, nullptr, "int []"},
        {kWatchTypeChar, 0x6, nullptr, "char * const "},
        {kWatchTypeChar, 0x42, nullptr, "const char *"},
        {kWatchTypeInt, 0x22, nullptr, "int **"},
        {kWatchTypeInt, 0x32, nullptr, "int (*)()"},
        {kWatchTypeUnsignedLong, 0x4, nullptr, "const unsigned long"},
        {20, 0, nullptr, "struct"},
        {20, 0x2, "point", "struct point *"},
        {6, 0, nullptr, "type 6"},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(watchTypeText(c.type, c.declarator, c.tag), c.text) << c.text;
}

TEST(WatchFormatTest, TheLineHasThreeColumnsCutToTheWindowsWidth)
{
    char line[80];
    formatWatchLine(line, sizeof line, "a_very_long_expression_that_goes_past_thirty", "unsigned long", "1 (0x01)");
    EXPECT_EQ(std::string(line), std::string("a_very_long_expression_that_go unsigned long    ") + "1 (0x01)" +
                                     std::string(21, ' '));
    char narrow[12];
    formatWatchLine(narrow, sizeof narrow, "count", "int", "1");
    EXPECT_STREQ(narrow, "count      ");

    // A watch that is not compiled has neither type nor value.
    cWatchList list;
    list.insert(-1, "count");
    list.formatAt(0, line, sizeof line);
    char expected[80];
    std::snprintf(expected, sizeof expected, "%-30.30s %-16.16s %-29.29s", "count", "????", "????");
    EXPECT_STREQ(line, expected);
}

} // namespace

namespace {

std::string trimmed(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string wideLine(const WatchTexts& watch)
{
    char line[80];
    formatWatchLine(line, sizeof line, watch.expression.c_str(), watch.type.c_str(), watch.value.c_str());
    return line;
}

// Window widths, from wider than the wide line down to narrower than any
// line, against sets of watches: short names, a long expression with a long
// type, a string, a value not yet known. Wherever the wide line shows every
// value it is the line; elsewhere every value ends inside the window as long
// as an expression of 8 and a type of 5 columns leave it room, and the
// expression is cut only where it would not fit.
TEST(WatchFormatTest, ColumnsNarrowOnlyAsFarAsTheValuesNeedToBeSeen)
{
    const std::vector<std::vector<WatchTexts>> sets = {
        {{"i", "int", "0 (0x0000)"}},
        {{"count", "int", "-32768 (0x8000)"}, {"i", "int", "2 (0x0002)"}},
        {{"table[index].field_with_a_long_name", "unsigned long", "4294967295 (0xFFFFFFFF)"},
         {"c", "char", "'\\a' (0x07)"}},
        {{"message", "char *", "(0x1234) \"a\\\"b\\n\"           "}, {"p", "struct point *", "0x2000"}},
        {{"later", "????", "????"}},
    };
    for (const std::vector<WatchTexts>& watches : sets) {
        std::size_t longestValue = 0;
        std::size_t longestExpression = 0;
        std::size_t longestType = 0;
        for (const WatchTexts& watch : watches) {
            longestValue = std::max(longestValue, trimmed(watch.value).size());
            longestExpression = std::max(longestExpression, std::min<std::size_t>(watch.expression.size(), 30));
            longestType = std::max(longestType, watch.type.size());
        }
        for (int visible : {0, 120, 80, 77, 66, 58, 47, 40, 36, 30, 20, 8}) {
            SCOPED_TRACE(watches.front().expression + " in " + std::to_string(visible) + " columns");
            const WatchColumns columns = watchColumnsFor(visible, watches);
            const bool wideShowsAll = visible <= 0 || 30 + 1 + 16 + 1 + longestValue <= static_cast<std::size_t>(visible);
            for (const WatchTexts& watch : watches) {
                char text[80];
                formatWatchLine(text, sizeof text, watch.expression.c_str(), watch.type.c_str(), watch.value.c_str(),
                                columns);
                const std::string line = text;
                if (wideShowsAll) {
                    EXPECT_EQ(line, wideLine(watch));
                    continue;
                }
                const std::size_t valueStart = static_cast<std::size_t>(columns.expression + 1 + columns.type + 1);
                EXPECT_EQ(trimmed(line.substr(valueStart)), trimmed(watch.value));
                const std::size_t leastRoom = std::min<std::size_t>(longestExpression, 8) + 1 +
                                              std::min<std::size_t>(longestType, 5) + 1 + longestValue;
                if (leastRoom <= static_cast<std::size_t>(visible)) {
                    EXPECT_LE(valueStart + trimmed(watch.value).size(), static_cast<std::size_t>(visible)) << line;
                }
                const std::size_t expressionShown =
                    std::min(watch.expression.size(), static_cast<std::size_t>(columns.expression));
                EXPECT_EQ(line.substr(0, expressionShown), watch.expression.substr(0, expressionShown));
                // A column narrower than its longest text leaves no room to
                // spare right of the longest value.
                if (static_cast<std::size_t>(columns.expression) < longestExpression ||
                    static_cast<std::size_t>(columns.type) < longestType) {
                    EXPECT_GE(valueStart + longestValue, static_cast<std::size_t>(visible)) << "cut with room to spare";
                }
                EXPECT_GE(static_cast<std::size_t>(columns.expression), std::min<std::size_t>(longestExpression, 8));
                EXPECT_GE(static_cast<std::size_t>(columns.type), std::min<std::size_t>(longestType, 5));
            }
        }
    }
}

} // namespace
