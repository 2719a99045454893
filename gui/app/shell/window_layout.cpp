// Where the MDI client's children go.
#include "gui/app/shell/window_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr LONG kLowerThirdInset = 2;

bool overlaps(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

LONG areaOf(const RECT& r)
{
    return (r.right - r.left) * (r.bottom - r.top);
}

// The edges a free rectangle can have along one axis: the client's and each
// kept rectangle's, inside the client.
std::vector<LONG> edges(LONG low, LONG high, const std::vector<RECT>& kept, LONG RECT::*first, LONG RECT::*second)
{
    std::vector<LONG> found{low, high};
    for (const RECT& r : kept)
        for (LONG edge : {r.*first, r.*second})
            if (edge > low && edge < high)
                found.push_back(edge);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Splits [low, high) into `parts` stretches that meet without a gap.
LONG cut(LONG low, LONG high, std::size_t part, std::size_t parts)
{
    return low + static_cast<LONG>((high - low) * static_cast<long long>(part) / static_cast<long long>(parts));
}

// The caption's width a user needs to grab a window by it.
constexpr LONG kCaptionGrip = 48;

// The step of a cascade along one side of the area: a caption's height
// while the windows keep at least a third of the side and their least size;
// less where they would not, but never so little that the last caption
// would not lie within the area with `reserve` of it (its height down, a
// grip across).
LONG cascadeStep(LONG side, std::size_t count, LONG caption, LONG least, LONG reserve)
{
    if (count < 2)
        return caption;
    const LONG steps = static_cast<LONG>(count - 1);
    const LONG roomy = (side - std::max<LONG>(least, side / 3)) / steps;
    const LONG captionsFit = std::min<LONG>(caption, std::max<LONG>(0, side - reserve) / steps);
    return std::max<LONG>(1, std::min<LONG>(caption, std::max(roomy, captionsFit)));
}

std::vector<RECT> cascade(const RECT& area, std::size_t count, int captionStep, SIZE least)
{
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    LONG stepX = cascadeStep(width, count, captionStep, least.cx, std::max<LONG>(captionStep, kCaptionGrip));
    const LONG stepY = cascadeStep(height, count, captionStep, least.cy, captionStep);
    // The step down alone keeps each caption in sight: across, the windows
    // step no further than keeps the last one inside a part as wide as it,
    // not past the part's edge (the main window's, or a debug window's).
    if (count > 1 && least.cx <= width)
        stepX = std::min<LONG>(stepX, (width - least.cx) / static_cast<LONG>(count - 1));
    const LONG shiftX = static_cast<LONG>(count - 1) * stepX;
    const LONG shiftY = static_cast<LONG>(count - 1) * stepY;
    // Never below the least size: in a part too small for it a window
    // reaches past the part, its caption inside.
    const LONG windowWidth = std::max(width - shiftX, least.cx);
    const LONG windowHeight = std::max(height - shiftY, least.cy);
    std::vector<RECT> places;
    for (std::size_t index = 0; index < count; ++index) {
        const LONG left = area.left + static_cast<LONG>(index) * stepX;
        const LONG top = area.top + static_cast<LONG>(index) * stepY;
        places.push_back(RECT{left, top, left + windowWidth, top + windowHeight});
    }
    return places;
}

// The number of lines: about the square root of the count, fewer when a
// line would be lower than the least size, more when the windows of a line
// would be narrower than it; none when the least size leaves too few places.
std::size_t tileLines(LONG across, LONG along, std::size_t count, LONG leastAcross, LONG leastAlong)
{
    const std::size_t maxLines = static_cast<std::size_t>(std::max<LONG>(0, across / std::max<LONG>(leastAcross, 1)));
    const std::size_t maxInLine = static_cast<std::size_t>(std::max<LONG>(0, along / std::max<LONG>(leastAlong, 1)));
    if (maxLines * maxInLine < count)
        return 0;
    std::size_t lines = std::min(static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count)))), maxLines);
    while ((count + lines - 1) / lines > maxInLine)
        ++lines;
    return lines;
}

std::vector<RECT> tile(const RECT& area, std::size_t count, bool horizontal, std::size_t lines)
{
    const std::size_t perLine = count / lines;
    const std::size_t longer = count % lines;   // the last lines take one more
    std::vector<RECT> places;
    for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t inLine = perLine + (line >= lines - longer ? 1 : 0);
        for (std::size_t cell = 0; cell < inLine; ++cell) {
            if (horizontal)
                places.push_back(RECT{cut(area.left, area.right, cell, inLine), cut(area.top, area.bottom, line, lines),
                                      cut(area.left, area.right, cell + 1, inLine),
                                      cut(area.top, area.bottom, line + 1, lines)});
            else
                places.push_back(RECT{cut(area.left, area.right, line, lines), cut(area.top, area.bottom, cell, inLine),
                                      cut(area.left, area.right, line + 1, lines),
                                      cut(area.top, area.bottom, cell + 1, inLine)});
        }
    }
    return places;
}

} // namespace

RECT areaLeftToEditors(const RECT& client, const std::vector<RECT>& kept)
{
    std::vector<RECT> inside;
    for (const RECT& r : kept)
        if (overlaps(r, client))
            inside.push_back(r);
    const std::vector<LONG> xs = edges(client.left, client.right, inside, &RECT::left, &RECT::right);
    const std::vector<LONG> ys = edges(client.top, client.bottom, inside, &RECT::top, &RECT::bottom);
    RECT best{};
    for (std::size_t l = 0; l < xs.size(); ++l)
        for (std::size_t r = l + 1; r < xs.size(); ++r)
            for (std::size_t t = 0; t < ys.size(); ++t)
                for (std::size_t b = t + 1; b < ys.size(); ++b) {
                    const RECT candidate{xs[l], ys[t], xs[r], ys[b]};
                    if (areaOf(candidate) <= areaOf(best))
                        continue;
                    if (std::none_of(inside.begin(), inside.end(),
                                     [&](const RECT& k) { return overlaps(k, candidate); }))
                        best = candidate;
                }
    return IsRectEmpty(&best) ? client : best;
}

std::vector<RECT> arrangedPlaces(Arrangement how, const RECT& area, std::size_t count, int captionStep, SIZE least)
{
    if (count == 0)
        return {};
    if (how == Arrangement::kCascade)
        return cascade(area, count, captionStep, least);
    const bool horizontal = how == Arrangement::kTileHorizontally;
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    const std::size_t lines = horizontal ? tileLines(height, width, count, least.cy, least.cx)
                                         : tileLines(width, height, count, least.cx, least.cy);
    if (lines == 0)
        return cascade(area, count, captionStep, least);
    return tile(area, count, horizontal, lines);
}

RECT newWindowPlace(const RECT& area, const RECT& given, int captionStep, SIZE least, const std::vector<RECT>& others)
{
    const LONG step = std::max(captionStep, 1);
    const auto covered = [&](const RECT& place) {
        int count = 0;
        for (const RECT& other : others) {
            const RECT captionStart{other.left, other.top, std::min(other.right, other.left + kCaptionGrip),
                                    std::min(other.bottom, other.top + step)};
            count += overlaps(place, captionStart) ? 1 : 0;
        }
        return count;
    };
    const bool givenInside = given.left >= area.left && given.top >= area.top && given.right <= area.right &&
                             given.bottom <= area.bottom;
    if (givenInside && covered(given) == 0)
        return given;
    const LONG width = given.right - given.left;
    const LONG height = given.bottom - given.top;
    RECT best{};
    int bestCovered = -1;
    for (LONG k = 0;; ++k) {
        const LONG left = area.left + k * step;
        const LONG top = area.top + k * step;
        // Its caption at least lies in the area.
        if (k > 0 && (top + step > area.bottom || left + kCaptionGrip > area.right))
            break;
        const LONG w = std::max(std::min(width, area.right - left), std::min(least.cx, area.right - area.left));
        const LONG h = std::max(std::min(height, area.bottom - top), std::min(least.cy, area.bottom - area.top));
        // A window wider than the part left of the step stays inside it.
        const LONG shiftedLeft = std::max(area.left, std::min(left, area.right - w));
        const RECT place{shiftedLeft, top, shiftedLeft + w, top + h};
        const int count = covered(place);
        if (bestCovered < 0 || count < bestCovered) {
            best = place;
            bestCovered = count;
        }
        if (count == 0)
            break;
    }
    return best;
}

std::vector<RECT> iconPlaces(const RECT& client, LONG bottom, const std::vector<RECT>& kept,
                             const std::vector<RECT>& clearOf, SIZE icon, std::size_t count)
{
    std::vector<RECT> slots;
    std::vector<RECT> free;        // where nothing lies
    std::vector<RECT> beside;      // where only a window to keep clear of lies
    if (icon.cx <= 0 || icon.cy <= 0)
        return std::vector<RECT>(count, RECT{});
    const auto anyOver = [](const std::vector<RECT>& rects, const RECT& slot) {
        return std::any_of(rects.begin(), rects.end(), [&](const RECT& r) { return overlaps(r, slot); });
    };
    for (LONG top = std::max(bottom, client.top + icon.cy) - icon.cy; top >= client.top; top -= icon.cy)
        for (LONG left = client.left; left + icon.cx <= client.right; left += icon.cx) {
            const RECT slot{left, top, left + icon.cx, top + icon.cy};
            slots.push_back(slot);
            if (!anyOver(kept, slot))
                (anyOver(clearOf, slot) ? beside : free).push_back(slot);
        }
    if (slots.empty())
        slots.push_back(RECT{client.left, client.top, client.left + icon.cx, client.top + icon.cy});
    free.insert(free.end(), beside.begin(), beside.end());
    std::vector<RECT> places;
    for (std::size_t index = 0; index < count; ++index)
        places.push_back(index < free.size() ? free[index] : slots[(index - free.size()) % slots.size()]);
    return places;
}

RECT lowerThirdPlace(LowerThird part, const RECT& area)
{
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    const LONG middle = area.left + width / 2;
    RECT place{area.left + kLowerThirdInset, area.top + height * 2 / 3, area.right - kLowerThirdInset,
               area.bottom - kLowerThirdInset};
    if (part == LowerThird::kLeftHalf)
        place.right = middle - kLowerThirdInset / 2;
    else if (part == LowerThird::kRightHalf)
        place.left = middle + kLowerThirdInset / 2;
    return place;
}

RECT sharedLowerThirdPlace(int which, const bool (&shown)[kLowerThirdKinds], const RECT& area, LONG watchLeast)
{
    constexpr int kMessage = 2;
    const bool sharedWithMessage = shown[kMessage] && (shown[0] || shown[1]);
    if (!sharedWithMessage) {
        static const LowerThird alone[kLowerThirdKinds] = {LowerThird::kLeftHalf, LowerThird::kRightHalf,
                                                           LowerThird::kWhole};
        return lowerThirdPlace(alone[which], area);
    }
    int columns = 0;
    int column = 0;
    for (int kind = 0; kind < kLowerThirdKinds; ++kind)
        if (shown[kind] || kind == which) {
            if (kind == which)
                column = columns;
            ++columns;
        }
    RECT place = lowerThirdPlace(LowerThird::kWhole, area);
    const LONG left = area.left + kLowerThirdInset / 2;
    const LONG right = area.right - kLowerThirdInset / 2;
    // The watch window, when it is among the columns, is the first.
    const bool watchShared = shown[0] || which == 0;
    const LONG watchWidth = std::min<LONG>(watchLeast + kLowerThirdInset, (right - left) / 2);
    const auto edge = [&](int k) {
        if (!watchShared || watchWidth <= (right - left) / columns || k == 0)
            return cut(left, right, static_cast<std::size_t>(k), static_cast<std::size_t>(columns));
        return cut(left + watchWidth, right, static_cast<std::size_t>(k - 1), static_cast<std::size_t>(columns - 1));
    };
    place.left = std::max(place.left, edge(column) + kLowerThirdInset / 2);
    place.right = std::min(place.right, edge(column + 1) - kLowerThirdInset / 2);
    return place;
}

bool isLowerThirdPart(const RECT& place, const RECT& area, LONG watchLeast)
{
    for (int set = 1; set < 1 << kLowerThirdKinds; ++set) {
        const bool shown[kLowerThirdKinds] = {(set & 1) != 0, (set & 2) != 0, (set & 4) != 0};
        for (int which = 0; which < kLowerThirdKinds; ++which) {
            if (!shown[which])
                continue;
            const RECT part = sharedLowerThirdPlace(which, shown, area, watchLeast);
            if (EqualRect(&part, &place))
                return true;
        }
    }
    return false;
}

RECT upperRightPlace(UpperRight slot, const RECT& area, SIZE size, UpperColumns columns)
{
    const LONG upperBottom = area.top + (area.bottom - area.top) * 2 / 3 - kLowerThirdInset;
    const LONG upperTop = area.top + kLowerThirdInset;
    const LONG upperHeight = upperBottom - upperTop;
    const LONG room = (area.right - area.left) * 2 / 3 - 3 * kLowerThirdInset;
    LONG outer = std::max<LONG>(columns.outer, 0);
    LONG inner = std::max<LONG>(columns.inner, 0);
    if (outer + inner > room && room > 0) {
        outer = static_cast<LONG>(static_cast<long long>(room) * outer / (outer + inner));
        inner = room - outer;
    }
    const LONG outerRight = area.right - kLowerThirdInset;
    const LONG innerRight = outerRight - outer - kLowerThirdInset;
    // The window at the outer column's top (a stop's block of registers)
    // takes the rows it needs up to three fifths of the height: on the
    // smallest screen its block is read whole, the disassembly below it
    // keeps the rest.
    const LONG outerTopShare = upperHeight * 3 / 5;
    const LONG outerTopHeight = std::min<LONG>(std::max<LONG>(columns.outerTop, 0), outerTopShare);
    // Each window fills its part across (the columns are as wide as their
    // text asks): a strip beside a narrower window would lie unused, the
    // code's part no wider for it.
    LONG top = upperTop;
    LONG right = outerRight;
    LONG width = outer;
    LONG height = 0;
    switch (slot) {
    case UpperRight::kBelowCode: {
        // The foot of the code's part, all of its width: the code keeps two
        // thirds of its height and the whole width above it.
        height = std::min<LONG>(size.cy, upperHeight / 3);
        right = std::max<LONG>(innerRight - inner - kLowerThirdInset, area.left + kLowerThirdInset);
        return RECT{area.left + kLowerThirdInset, upperBottom - height, right, upperBottom};
    }
    case UpperRight::kOuterTop:
        height = std::min<LONG>(size.cy, outerTopShare);
        break;
    case UpperRight::kOuterBelow:
        // The rest of the column down to the lower third: more of the code
        // around the stop, no room left under it.
        top = upperTop + outerTopHeight + kLowerThirdInset;
        height = upperBottom - top;
        break;
    case UpperRight::kInner:
        // The column is the stack window's alone: its calls fill all of it.
        height = upperHeight;
        right = innerRight;
        width = inner;
        break;
    case UpperRight::kNone:
        height = std::min<LONG>(size.cy, upperHeight);
        right = innerRight;
        width = std::min<LONG>(size.cx, inner);
        break;
    }
    const LONG left = std::max<LONG>(right - width, area.left);
    return RECT{left, top, right, top + height};
}
