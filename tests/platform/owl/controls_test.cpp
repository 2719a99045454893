// Controls made in code answer through the layer: a scroll bar's codes move
// its thumb within the range; a combo box keeps its texts. Profiles round-trip.
#include "platform/owl/controls.h"
#include "platform/owl/profile.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// The tests create real controls under a plain parent window, drive them by messages or calls and
// read the state back from the control. The profile test does the same with a file in a temporary
// folder.
TEST(ScrollBar, ScrollCodesReachTheBarAndStayInItsRange)
{
    TWindow parent(nullptr, "parent");
    parent.Attr.W = 200;
    parent.Attr.H = 200;
    auto* bar = new TScrollBar(&parent, 110, 0, 0, 16, 150, false);
    ASSERT_TRUE(parent.Create());
    bar->SetRange(0, 10);
    bar->SetPosition(5);

    // The rows build on each other, starting from 5: a line down gives 6, a line up 5, a page up
    // stops at 0, a page down reaches 10, and another line down stays there.
    const struct {
        WORD code;
        int expected;
    } rows[] = {
        {SB_LINEDOWN, 6}, {SB_LINEUP, 5}, {SB_PAGEUP, 0}, {SB_PAGEDOWN, 10}, {SB_LINEDOWN, 10}, {SB_TOP, 0},
        {SB_BOTTOM, 10},
    };
    for (const auto& row : rows) {
        // The message goes to the parent with the bar's handle, as Windows sends it, so the parent
        // has to pass it on.
        parent.SendMessage(WM_VSCROLL, row.code, reinterpret_cast<LPARAM>(bar->GetHandle()));
        EXPECT_EQ(bar->GetPosition(), row.expected) << "code " << row.code;
    }
    EXPECT_EQ(bar->DeltaPos(-3), -3);
    // The result is the distance really moved: the bar stands at 7 after the previous step and
    // stops at 0.
    EXPECT_EQ(bar->DeltaPos(-30), -7);
}

TEST(ComboBox, KeepsItsTextsAndFindsExactOnes)
{
    TWindow parent(nullptr, "parent");
    auto* combo = new TComboBox(&parent, 101, 0, 0, 150, 120);
    ASSERT_TRUE(parent.Create());
    combo->AddString("alpha");
    combo->AddString("Beta");
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetString(1), "Beta");
    EXPECT_EQ(combo->FindExact("beta"), 1);   // the control ignores case
    combo->SetSelIndex(0);
    EXPECT_EQ(combo->GetText(), "alpha");
    combo->ClearList();
    EXPECT_EQ(combo->GetCount(), 0);
}

TEST(Profile, NumbersAndTextsRoundTrip)
{
    TempFolder folder;
    TProfile tips("TipOfTheDay", folder.file("vrx.tip").c_str());
    // Nothing is written yet, so the default comes back.
    EXPECT_EQ(tips.GetInt("Startup", 7), 7);
    EXPECT_TRUE(tips.WriteInt("Startup", 1));
    EXPECT_TRUE(tips.WriteString("Last", "tip three"));
    EXPECT_EQ(tips.GetInt("Startup"), 1);
    char text[32];
    // The result is the text's length without the terminating null.
    EXPECT_EQ(tips.GetString("Last", text, sizeof text), 9);
    EXPECT_STREQ(text, "tip three");
}

} // namespace
