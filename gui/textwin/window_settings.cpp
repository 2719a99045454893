// The text windows' settings with their built-in values.
#include "gui/textwin/window_settings.h"

#include <algorithm>

namespace {

// Defines the text windows' settings with the values they start with, and does the arithmetic for
// remembered window places. capture reads a window's placement into a record and apply puts it
// back, while applyAt and applyWithin can show the window elsewhere and leave the kept rectangle
// alone. Such a place is noted in shownInstead, which a later capture compares with the window to
// tell a place set by the layout from one the user chose. placeWithin, moveInside and scaleInside
// only compute rectangles and touch no window.
constexpr ColorSetting kSystemColour{1, 0x1000000};

DisplayOptions defaultDisplay(int kind)
{
    DisplayOptions options{};
    options.foreground = kSystemColour;
    options.background = kSystemColour;
    options.selectionFg = kSystemColour;
    options.selectionBg = kSystemColour;
    if (kind == kStdioDisplay) {
        // The terminal shows black on white unless the user chooses.
        options.foreground = {0, RGB(0, 0, 0)};
        options.background = {0, RGB(255, 255, 255)};
    }
    return options;
}

FramePlacement freshPlacement()
{
    FramePlacement record{};
    record.init(0);
    return record;
}

} // namespace

// Each argument is the entry's DisplayKind, so the list must stay in step with the enum. An entry
// left out would be all zero: useDefault 0 and colour 0 for text and background alike, black on
// black.
DisplayOptions gDisplayOptions[kDisplayKindCount] = {
    defaultDisplay(0), defaultDisplay(1), defaultDisplay(2), defaultDisplay(3), defaultDisplay(4),  defaultDisplay(5),
    defaultDisplay(6), defaultDisplay(7), defaultDisplay(8), defaultDisplay(9), defaultDisplay(10)};

// A COLORREF is laid out as 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue: the highlight is
// green on red, the execution line red on green, a breakpoint blue on red.
ColorSetting gHighlightFg{0, 0x00FF00};
ColorSetting gHighlightBg{0, 0x0000FF};
ColorSetting gExecutionFg{0, 0x0000FF};
ColorSetting gExecutionBg{0, 0x00FF00};
ColorSetting gBreakpointFg{0, 0xFF0000};
ColorSetting gBreakpointBg{0, 0x0000FF};

COLORREF gCustomColors[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                              0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

FramePlacement gPlacements[kPlacementCount] = {freshPlacement(), freshPlacement(), freshPlacement(),
                                               freshPlacement(), freshPlacement(), freshPlacement(),
                                               freshPlacement(), freshPlacement(), freshPlacement()};

void FramePlacement::init(uint8_t openFlag)
{
    state = 0;
    placement = WINDOWPLACEMENT{};
    // SetWindowPlacement fails unless length holds the structure's size, so a merely zeroed record
    // would not do.
    placement.length = sizeof(WINDOWPLACEMENT);
    placement.showCmd = SW_SHOWNORMAL;
    open = openFlag;
    shownInstead = RECT{};
}

bool FramePlacement::capture(HWND window)
{
    WINDOWPLACEMENT read{};
    read.length = sizeof read;
    if (!window || !GetWindowPlacement(window, &read))
        return false;
    // Must come before placement is overwritten below, because the kept rectangle is taken from
    // there. Once the window stands anywhere else, its new rectangle counts and shownInstead is
    // cleared.
    if (!IsRectEmpty(&shownInstead) && EqualRect(&read.rcNormalPosition, &shownInstead))
        read.rcNormalPosition = placement.rcNormalPosition;
    else
        shownInstead = RECT{};
    placement = read;
    state = 2;
    return true;
}

void FramePlacement::apply(HWND window) const
{
    if (!window)
        return;
    if (state == 2) {
        SetWindowPlacement(window, &placement);
    } else if (state == 1) {
        // Restored first, so that the move acts on the normal window and not on a minimized or
        // maximized one.
        ShowWindow(window, SW_RESTORE);
        const RECT& r = placement.rcNormalPosition;
        MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void FramePlacement::applyAt(HWND window, const RECT& shown)
{
    FramePlacement moved = *this;
    moved.placement.rcNormalPosition = shown;
    // Only the copy is raised to state 1, which makes apply move the window; this record still
    // says that nothing is stored.
    if (state == 0)
        moved.state = 1;
    moved.apply(window);
    // Follows apply because it reads back where the window really stands.
    noteShownOf(window, shown);
}

void FramePlacement::noteShownOf(HWND window, const RECT& asked)
{
    WINDOWPLACEMENT read{};
    read.length = sizeof read;
    noteShownAt(window && GetWindowPlacement(window, &read) ? read.rcNormalPosition : asked);
}

void FramePlacement::noteShownAt(const RECT& shown)
{
    shownInstead = EqualRect(&shown, &placement.rcNormalPosition) ? RECT{} : shown;
}

void FramePlacement::applyWithin(HWND window, const RECT& area)
{
    if (!hasPlace()) {
        apply(window);
        return;
    }
    applyAt(window, placeWithin(placement.rcNormalPosition, area));
}

bool FramePlacement::hasPlace() const
{
    const RECT& r = placement.rcNormalPosition;
    // The size is tested too: capturing a window that the layout placed before any place was
    // stored gives state 2 with an empty rectangle.
    return state != 0 && r.right - r.left > 0 && r.bottom - r.top > 0;
}

FramePlacement FramePlacement::within(const RECT& area) const
{
    FramePlacement fitted = *this;
    fitted.placement.rcNormalPosition = placeWithin(placement.rcNormalPosition, area);
    return fitted;
}

RECT placeWithin(const RECT& kept, const RECT& area)
{
    // The caption must be there to be grabbed: its top edge inside, and
    // this much of it across.
    constexpr LONG kCaptionGrip = 16;
    const LONG width = kept.right - kept.left;
    const LONG height = kept.bottom - kept.top;
    RECT inside{};
    const LONG insideArea = IntersectRect(&inside, &kept, &area)
                                ? (inside.right - inside.left) * (inside.bottom - inside.top)
                                : 0;
    const bool captionReached = kept.top >= area.top && kept.top + kCaptionGrip <= area.bottom &&
                                kept.left + kCaptionGrip <= area.right && kept.right - kCaptionGrip >= area.left;
    // In an area of 1000 by 800 from the origin, a 400 by 300 window at left 800, top 100 has
    // 60000 of its 120000 inside and stays. At left 850 only 45000 are inside, so it is moved to
    // left 600. A rectangle without a size comes back unchanged.
    if (width <= 0 || height <= 0 || (captionReached && 2 * insideArea >= width * height))
        return kept;
    return moveInside(kept, area);
}

RECT moveInside(const RECT& kept, const RECT& area)
{
    const LONG width = kept.right - kept.left;
    const LONG height = kept.bottom - kept.top;
    const LONG fittedWidth = std::min(width, area.right - area.left);
    const LONG fittedHeight = std::min(height, area.bottom - area.top);
    // The size is cut first, so the limit on the right cannot fall left of the area. A window 1200
    // wide at left 900 in an area from 0 to 1000 becomes 1000 wide at left 0.
    const LONG left = std::max(area.left, std::min(kept.left, area.right - fittedWidth));
    const LONG top = std::max(area.top, std::min(kept.top, area.bottom - fittedHeight));
    return RECT{left, top, left + fittedWidth, top + fittedHeight};
}

RECT scaleInside(const RECT& kept, const RECT& extent, const RECT& area)
{
    // An edge scaled as a 64-bit product: a kept place may lie far out.
    const auto scaled = [](LONG edge, LONG origin, LONG room, LONG reach) {
        if (reach <= room || reach <= 0)
            return edge;
        // With an area from 0 to 1000 and an extent reaching 2000, an edge at 1500 lands on 750.
        return static_cast<LONG>(origin + static_cast<long long>(edge - origin) * room / reach);
    };
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    const LONG reachX = extent.right - area.left;
    const LONG reachY = extent.bottom - area.top;
    const RECT place{scaled(kept.left, area.left, width, reachX), scaled(kept.top, area.top, height, reachY),
                     scaled(kept.right, area.left, width, reachX), scaled(kept.bottom, area.top, height, reachY)};
    // Scaling leaves an edge left of or above the area outside it, since its offset stays
    // negative; moveInside then brings the place in.
    return whollyWithin(place, area) ? place : moveInside(place, area);
}

bool whollyWithin(const RECT& kept, const RECT& area)
{
    return kept.left >= area.left && kept.top >= area.top && kept.right <= area.right && kept.bottom <= area.bottom;
}

uint16_t gTabWidth = 3;
uint16_t gAutoIndent = 1;
uint16_t gRemoveTrailingWhitespace = 1;

FindOptions gFindOptions{0, 1, 0, 0};
ReplaceOptions gReplaceOptions{0, 0};

// In field order: ANSI escapes on, the other six switches off, 10000 rows, 80 columns and the
// input file's name.
StdioOptions gStdioOptions{1, 0, 0, 0, 0, 0, 0, 10000, 80, "VR.IN"};

int32_t gMessageRows = 32;

char gStartLocation[260] = "";
