// Test support: the effect of the window arrangements and of the debug
// windows' layout.
#include "tests/gui/app/debugger/window_layout_checks.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace {

// The caption's width a user needs free to drag a window by it.
constexpr LONG kCaptionGrip = 32;

std::string text(const RECT& r)
{
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

// IntersectRect reports only a non-empty common area, so rectangles that merely share an edge
// don't overlap: (0,0)-(10,10) and (10,0)-(20,10) give false. Neighbouring tiles depend on this.
// An empty rectangle overlaps nothing.
bool overlap(const RECT& a, const RECT& b)
{
    RECT common{};
    return IntersectRect(&common, &a, &b) != 0;
}

LONG areaOf(const RECT& r)
{
    return (r.right - r.left) * (r.bottom - r.top);
}

// The left and top are 0, so the result compares directly with placeInParent of this window's
// children.
RECT clientArea(HWND client)
{
    RECT area{};
    GetClientRect(client, &area);
    return area;
}

// The editors arranged lie clear of the other windows and form a rectangle
// that meets another window or the client's edge on each side.
testing::AssertionResult clearAndReaching(HWND client, const std::vector<HWND>& editors, RECT& bounds)
{
    // UnionRect ignores an empty rectangle, so starting from zeros doesn't pull the bounds to the
    // origin: a first editor at (50,40)-(250,140) gives exactly those bounds.
    bounds = RECT{};
    for (HWND editor : editors) {
        const RECT place = placeInParent(editor);
        UnionRect(&bounds, &bounds, &place);
    }
    const RECT area = clientArea(client);
    // This must come before the growth test below, which takes a strip outside the client as proof
    // that the edge was reached. Editors sticking out past the edge would pass it.
    if (bounds.left < area.left || bounds.top < area.top || bounds.right > area.right || bounds.bottom > area.bottom)
        return testing::AssertionFailure() << "the editors reach " << text(bounds) << " past the client "
                                           << text(area);
    std::vector<RECT> others;
    for (HWND other : otherChildren(client, editors))
        others.push_back(placeInParent(other));
    // The test is against the joint bounds, so a window sitting in a gap between editors counts as
    // well.
    const bool underOthers = std::any_of(others.begin(), others.end(), [&](const RECT& o) { return overlap(o, bounds); });
    if (underOthers) {
        // Allowed only when the arrangement took the whole client: the
        // free part was too small to arrange over.
        if (!EqualRect(&bounds, &area))
            return testing::AssertionFailure() << "another window lies over the editors at " << text(bounds);
        return testing::AssertionSuccess();
    }
    // Each side grown by a pixel meets another window or leaves the client.
    const RECT grown[] = {{bounds.left - 1, bounds.top, bounds.left, bounds.bottom},
                          {bounds.left, bounds.top - 1, bounds.right, bounds.top},
                          {bounds.right, bounds.top, bounds.right + 1, bounds.bottom},
                          {bounds.left, bounds.bottom, bounds.right, bounds.bottom + 1}};
    // With a client 800 wide, a right bound of 800 gives the strip 800 to 801, which is outside
    // and passes. A right bound of 600 passes only if another window overlaps the strip 600 to
    // 601; touching part of that side is enough.
    for (const RECT& side : grown) {
        RECT within{};
        const bool outside = !IntersectRect(&within, &side, &area);
        if (!outside && std::none_of(others.begin(), others.end(), [&](const RECT& o) { return overlap(o, side); }))
            return testing::AssertionFailure() << "the editors at " << text(bounds) << " leave free room at "
                                               << text(side);
    }
    return testing::AssertionSuccess();
}

} // namespace

// GetWindowRect answers in screen coordinates. The null source window means the screen, and the
// rectangle is converted as its two corner points.
RECT placeInParent(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Walks the siblings from the window up to the top of the stacking order. They share one parent,
// so their rectangles and `rect` are in the same coordinates.
bool coveredFromAbove(HWND window, const RECT& rect)
{
    for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
        if (IsWindowVisible(above) && overlap(placeInParent(above), rect))
            return true;
    return false;
}

// The client area's origin, mapped to the parent, replaces the bottom: a window at (50,40) whose
// client area starts at y 70 has a strip from 40 to 70, top border included.
RECT captionStrip(HWND child)
{
    RECT place = placeInParent(child);
    POINT clientTop{0, 0};
    MapWindowPoints(child, GetParent(child), &clientTop, 1);
    place.bottom = clientTop.y;
    return place;
}

// Visits direct children only, topmost first. Minimised windows count as shown, so their icons are
// in the result.
std::vector<HWND> otherChildren(HWND client, const std::vector<HWND>& editors)
{
    std::vector<HWND> others;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && std::find(editors.begin(), editors.end(), child) == editors.end())
            others.push_back(child);
    return others;
}

testing::AssertionResult editorsCascaded(HWND client, const std::vector<HWND>& editors)
{
    for (HWND editor : editors) {
        if (IsZoomed(editor) || IsIconic(editor))
            return testing::AssertionFailure() << "an editor left maximised or minimised";
        const RECT caption = captionStrip(editor);
        // An empty strip would pass the cover test below unnoticed, since nothing overlaps an
        // empty rectangle.
        if (caption.bottom - caption.top < GetSystemMetrics(SM_CYCAPTION))
            return testing::AssertionFailure() << "no caption strip at " << text(caption);
        if (coveredFromAbove(editor, caption))
            return testing::AssertionFailure() << "the caption at " << text(caption) << " is covered";
    }
    RECT bounds{};
    return clearAndReaching(client, editors, bounds);
}

// Gaps are found by area: once no pair overlaps, the editors fill their bounds exactly when their
// areas add up to it. Two of 300 by 400 side by side give 240000, the area of 600 by 400; a gap of
// 10 between them makes the bounds 244000. The overlap test has to come first, as an overlap could
// make up for a gap.
testing::AssertionResult editorsTiled(HWND client, const std::vector<HWND>& editors, bool horizontally)
{
    LONG sum = 0;
    for (size_t a = 0; a < editors.size(); ++a) {
        if (IsZoomed(editors[a]) || IsIconic(editors[a]))
            return testing::AssertionFailure() << "an editor left maximised or minimised";
        const RECT place = placeInParent(editors[a]);
        sum += areaOf(place);
        for (size_t b = a + 1; b < editors.size(); ++b)
            if (overlap(place, placeInParent(editors[b])))
                return testing::AssertionFailure() << "editors overlap at " << text(place) << " and "
                                                   << text(placeInParent(editors[b]));
    }
    RECT bounds{};
    if (testing::AssertionResult reach = clearAndReaching(client, editors, bounds); !reach)
        return reach;
    if (sum != areaOf(bounds))
        return testing::AssertionFailure() << "the editors leave gaps in " << text(bounds);
    // Two editors: the rows lie one above the other, the columns side by side.
    if (editors.size() == 2) {
        const RECT first = placeInParent(editors[0]);
        const RECT second = placeInParent(editors[1]);
        // Rows share their left and right edges, as (0,0)-(600,200) and (0,200)-(600,400) do.
        // `horizontally` is consulted only here, for exactly two editors.
        const bool stacked = first.left == second.left && first.right == second.right;
        if (stacked != horizontally)
            return testing::AssertionFailure() << "tiled the other way: " << text(first) << " " << text(second);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult everyCaptionGrabbable(HWND client)
{
    const RECT area = clientArea(client);
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child) || IsIconic(child) || IsZoomed(child))
            continue;
        // Used only in the failure messages; a longer title is cut to fit.
        char title[100] = "";
        GetWindowTextA(child, title, sizeof title);
        const RECT place = placeInParent(child);
        if (place.left < area.left || place.top < area.top || place.right > area.right || place.bottom > area.bottom)
            return testing::AssertionFailure() << "\"" << title << "\" at " << text(place) << " reaches past "
                                               << text(area);
        // A grip on the caption: a stretch of it between the icon and the
        // buttons that no window above covers.
        const RECT caption = captionStrip(child);
        // The strip's height stands in for the width of one caption button: one is left out for
        // the icon at the left, three for the buttons at the right.
        const LONG button = caption.bottom - caption.top;
        const LONG middle = (caption.top + caption.bottom) / 2;
        LONG run = 0;
        LONG longest = 0;
        // Samples one pixel in every four at mid-height. A strip from 100 to 400 that is 30 high
        // is sampled from 130 to 306, so uncovered it gives 45 samples, or 180. A window too
        // narrow for any sample keeps 0 and fails.
        for (LONG x = caption.left + button; x < caption.right - 3 * button; x += 4) {
            const RECT point{x, middle, x + 1, middle + 1};
            // A covered sample restarts the count, so the free pixels must be contiguous: eight
            // free samples in a row make the 32 required.
            run = coveredFromAbove(child, point) ? 0 : run + 4;
            longest = std::max(longest, run);
        }
        if (longest < kCaptionGrip)
            return testing::AssertionFailure() << "\"" << title << "\": its caption at " << text(caption)
                                               << " shows only " << longest << " pixels to grab";
    }
    return testing::AssertionSuccess();
}
