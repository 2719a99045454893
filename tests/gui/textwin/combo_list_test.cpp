// The bounded combo-box history.
#include "gui/textwin/combo_list.h"

#include <gtest/gtest.h>

namespace {

// Exercises a history of at most 15 texts, its form as one comma-separated string and the cut of
// long texts.
TEST(ComboList, SixteenthTextDropsTheOldest)
{
    cComboList list;
    for (int i = 0; i < 16; ++i)
        list.add("text" + std::to_string(i));
    EXPECT_EQ(list.count(), 15);
    EXPECT_EQ(list.oldest(), "text1");
    EXPECT_EQ(list.newest(), "text15");
}

TEST(ComboList, JoinAndSplitKeepTheOrderAndRepeatTheLastPiece)
{
    cComboList list;
    for (const char* text : {"a", "b", "c"})
        list.add(text);
    EXPECT_EQ(list.join(), "a,b,c");

    cComboList three;
    three.split("a,b,c", 3);
    EXPECT_EQ(three.join(), "a,b,c");
    // Asking for more pieces than the string holds repeats the last one, so the count passed must
    // match the one joined.
    cComboList four;
    four.split("a,b,c", 4);
    EXPECT_EQ(four.join(), "a,b,c,c");
    cComboList none;
    none.split("", 4);
    EXPECT_EQ(none.count(), 0);
}

// The texts contain the separator and \x01 bytes themselves, so join has to mark them for split to
// restore each text.
TEST(ComboList, TextsWithCommasComeBackWhole)
{
    cComboList list;
    for (const char* text : {"memcpy(dst, src", ",", "a,,b,", "plain", "\x01marked\x01"})
        list.add(text);
    cComboList back;
    back.split(list.join(), list.count());
    ASSERT_EQ(back.count(), list.count());
    for (int32_t i = 0; i < list.count(); ++i)
        EXPECT_EQ(back.at(i), list.at(i)) << i;
}

TEST(ComboList, LongTextIsCutToItsNode)
{
    cComboList list;
    list.add(std::string(200, 'x'));
    EXPECT_EQ(list.newest().size(), 79u);
    EXPECT_TRUE(list.holds(std::string(79, 'x')));
    // The lookup respects case: 79 capitals do not match.
    EXPECT_FALSE(list.holds(std::string(79, 'X')));
}

} // namespace
