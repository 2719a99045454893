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
    // A text longer than its column ends in the cut mark.
    EXPECT_EQ(std::string(line), std::string("a_very_long_expression_that_g~ unsigned long    ") + "1 (0x01)" +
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

// Whether a column shows the text as itself: whole, or its start with the
// cut mark at the column's end (never the start alone, which could read as
// another text: "char" for "char *").
::testing::AssertionResult showsAsItself(const std::string& field, const std::string& text)
{
    const std::string shown = trimmed(field);
    if (shown == trimmed(text))
        return ::testing::AssertionSuccess();
    if (!shown.empty() && shown.back() == kWatchCutMark && shown.size() == field.size() &&
        trimmed(text).compare(0, shown.size() - 1, shown, 0, shown.size() - 1) == 0 &&
        trimmed(text).size() > shown.size() - 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << field << "' shows '" << text << "' as something else";
}

// Window widths, from wider than the wide line down to narrower than any
// line, against sets of watches: short names, a long expression with a long
// type, a string, a long tag type, a value not yet known. Every value is
// whole and ends inside the window as long as an expression of 8 columns
// leaves it room; the type gives way first (cut with the mark, then left
// out), then the expression (cut with the mark); what a column shows is
// always its own text or its start with the mark, and a column is narrowed
// only where the values need it.
TEST(WatchFormatTest, ANarrowWindowsColumnsGiveWayToTheValuesAndShowWhatTheyCut)
{
    const std::vector<std::vector<WatchTexts>> sets = {
        {{"i", "int", "0 (0x0000)"}},
        {{"count", "int", "-32768 (0x8000)"}, {"i", "int", "2 (0x0002)"}},
        {{"table[index].field_with_a_long_name", "unsigned long", "4294967295 (0xFFFFFFFF)"},
         {"c", "char", "'\\a' (0x07)"}},
        {{"message", "char *", "(0x1234) \"a\\\"b\\n\"           "}, {"p", "struct point *", "0x2000"}},
        {{"count + message[0] - count", "char *", "(0x1234) \"watch window\"      "},
         {"big", "long", "-2147483647 (0x80000001)"}},
        {{"record", "struct a_rather_long_tag *", "0x2000"}},
        {{"later", "????", "????"}},
    };
    for (const std::vector<WatchTexts>& watches : sets) {
        std::size_t longestValue = 0;
        std::size_t longestExpression = 0;
        std::size_t longestType = 0;
        for (const WatchTexts& watch : watches) {
            longestValue = std::max(longestValue, trimmed(watch.value).size());
            longestExpression = std::max(longestExpression, watch.expression.size());
            longestType = std::max(longestType, trimmed(watch.type).size());
        }
        for (int visible : {0, 120, 80, 77, 76, 66, 58, 52, 47, 40, 36, 30, 20, 8}) {
            SCOPED_TRACE(watches.front().expression + " in " + std::to_string(visible) + " columns");
            const WatchColumns columns = watchColumnsFor(visible, watches);
            const bool wide = visible <= 0 || visible >= 30 + 1 + 16 + 1 + 29;
            if (wide) {
                EXPECT_EQ(columns.expression, kWideWatchColumns.expression);
                EXPECT_EQ(columns.type, kWideWatchColumns.type);
            }
            const std::size_t valueStart =
                static_cast<std::size_t>(columns.expression + 1 + (columns.type > 0 ? columns.type + 1 : 0));
            for (const WatchTexts& watch : watches) {
                char text[80];
                formatWatchLine(text, sizeof text, watch.expression.c_str(), watch.type.c_str(), watch.value.c_str(),
                                columns);
                const std::string line = text;
                ASSERT_GE(line.size(), valueStart) << line;
                EXPECT_TRUE(showsAsItself(line.substr(0, columns.expression), watch.expression)) << line;
                if (columns.type > 0) {
                    EXPECT_EQ(line[columns.expression], ' ') << line;
                    EXPECT_TRUE(showsAsItself(line.substr(columns.expression + 1, columns.type), watch.type)) << line;
                }
                EXPECT_EQ(trimmed(line.substr(valueStart)), trimmed(watch.value)) << line;
                if (wide)
                    continue;
                if (std::min<std::size_t>(longestExpression, 8) + 1 + longestValue <= static_cast<std::size_t>(visible)) {
                    EXPECT_LE(valueStart + trimmed(watch.value).size(), static_cast<std::size_t>(visible)) << line;
                }
                // A column narrower than its longest text (up to the wide
                // column) leaves no room to spare right of the longest value.
                const std::size_t needed = valueStart + longestValue;
                if (static_cast<std::size_t>(columns.expression) <
                    std::min<std::size_t>(longestExpression, kWideWatchColumns.expression)) {
                    EXPECT_GE(needed, static_cast<std::size_t>(visible)) << "expression cut with room to spare";
                } else if (columns.type == 0) {
                    EXPECT_GT(needed + 1 + std::min<std::size_t>(longestType, 5), static_cast<std::size_t>(visible))
                        << "type left out with room for it";
                } else if (static_cast<std::size_t>(columns.type) <
                           std::min<std::size_t>(longestType, kWideWatchColumns.type)) {
                    EXPECT_GE(needed, static_cast<std::size_t>(visible)) << "type cut with room to spare";
                }
                EXPECT_GE(static_cast<std::size_t>(columns.expression), std::min<std::size_t>(longestExpression, 8));
            }
        }
    }
}

} // namespace
