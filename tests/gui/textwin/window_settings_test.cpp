// Where a window's kept place comes back inside its parent's area.
#include "gui/textwin/window_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The area of a main window on a 1024x768 screen; places as they were kept
// on 1280x1024 or as the user left them.
TEST(PlaceWithinTest, APlaceMostlyOutsideMovesInAndTheUsersPlaceStays)
{
    const RECT area{0, 0, 1012, 640};
    const struct {
        const char* what;
        RECT kept;
        RECT expected;
    } cases[] = {
        {"inside", {10, 10, 400, 300}, {10, 10, 400, 300}},
        {"half out to the right", {812, 100, 1212, 300}, {812, 100, 1212, 300}},
        {"mostly out to the right", {900, 100, 1300, 300}, {612, 100, 1012, 300}},
        {"mostly below", {100, 500, 600, 900}, {100, 240, 600, 640}},
        {"below and right", {640, 620, 1270, 930}, {382, 330, 1012, 640}},
        {"wholly outside", {1100, 900, 1400, 1100}, {712, 440, 1012, 640}},
        {"left of the area", {-500, 100, -100, 300}, {0, 100, 400, 300}},
        {"caption above the area", {100, -40, 500, 400}, {100, 0, 500, 440}},
        {"caption below the area", {100, 630, 500, 1000}, {100, 270, 500, 640}},
        {"larger than the area", {-10, 0, 1600, 1200}, {0, 0, 1012, 640}},
        {"no size", {100, 100, 100, 300}, {100, 100, 100, 300}},
    };
    for (const auto& c : cases) {
        const RECT placed = placeWithin(c.kept, area);
        EXPECT_TRUE(EqualRect(&placed, &c.expected)) << c.what << ": " << describe(placed);
    }
}

// A layout kept on a larger screen (a cascade of 1608x679 editors at steps
// of 23 on 1920x1080, its extent reaching to (1677,748)) shrunk into the
// client of 800x600 as a whole: the steps stay apart in both directions and
// every place lies inside; a layout that reaches past one edge only is
// shrunk that way alone.
TEST(ScaleInsideTest, ALayoutKeptOnALargerScreenShrinksAsAWhole)
{
    const RECT area{0, 0, 796, 507};
    const struct {
        const char* what;
        RECT kept;
        RECT extent;
        RECT expected;
    } cases[] = {
        {"the cascade's first", {0, 0, 1608, 679}, {0, 0, 1677, 748}, {0, 0, 763, 460}},
        {"its second", {23, 23, 1631, 702}, {0, 0, 1677, 748}, {10, 15, 774, 475}},
        {"its last", {69, 69, 1677, 748}, {0, 0, 1677, 748}, {32, 46, 796, 507}},
        {"too wide only", {400, 100, 1200, 400}, {0, 0, 1200, 400}, {265, 100, 796, 400}},
        {"too high only", {100, 300, 500, 1014}, {0, 0, 500, 1014}, {100, 150, 500, 507}},
        {"the extent inside", {10, 10, 400, 300}, {0, 0, 700, 500}, {10, 10, 400, 300}},
        {"left of the area", {-200, 10, 300, 300}, {0, 0, 1592, 300}, {0, 10, 250, 300}},
    };
    for (const auto& c : cases) {
        const RECT placed = scaleInside(c.kept, c.extent, area);
        EXPECT_TRUE(EqualRect(&placed, &c.expected)) << c.what << ": " << describe(placed);
    }
}

// The record's normal rectangle comes inside; the rest of it is kept.
TEST(PlaceWithinTest, ARecordKeepsItsStateAndShowCommand)
{
    FramePlacement record{};
    record.init(1);
    record.state = 2;
    record.placement.showCmd = SW_SHOWMAXIMIZED;
    record.placement.rcNormalPosition = RECT{900, 700, 1200, 900};
    EXPECT_TRUE(record.hasPlace());
    const FramePlacement inside = record.within(RECT{0, 0, 1000, 600});
    EXPECT_EQ(inside.state, 2);
    EXPECT_EQ(inside.open, 1);
    EXPECT_EQ(inside.placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    const RECT expected{700, 400, 1000, 600};
    EXPECT_TRUE(EqualRect(&inside.placement.rcNormalPosition, &expected));
    record.init(0);
    EXPECT_FALSE(record.hasPlace());
}

} // namespace
