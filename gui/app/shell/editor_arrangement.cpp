// Where Window > Cascade and the two Tile commands put the editors.
#include "gui/app/shell/editor_arrangement.h"

#include <algorithm>
#include <cmath>

namespace {

// Works out places for windows as plain rectangles, without touching a window or keeping anything
// between calls. areaLeftToEditors takes the sides of the kept rectangles as grid lines, tries the
// rectangles between them and keeps the largest free one. arrangedPlaces then spreads a number of
// places over an area, as a cascade or as tiled lines. Right and bottom edges lie outside a
// rectangle, so two that only share an edge do not overlap and a free area may touch a kept
// window.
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
    // Both ends of the client are in the list from the start, so it offers the full stretch even
    // with nothing kept. For a client from 0 to 100 and a kept window from 60 to 120 the result is
    // 0, 60, 100.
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
    // Each cut is computed from the whole length, so rounding does not add up: 0 to 100 in 3 parts
    // is cut at 33, 66 and exactly 100. Neighbours share the same cut, and the 64-bit product
    // cannot overflow.
    return low + static_cast<LONG>((high - low) * static_cast<long long>(part) / static_cast<long long>(parts));
}

std::vector<RECT> cascade(const RECT& area, std::size_t count, int step)
{
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    // The windows keep at least two thirds of the area across and down.
    const std::size_t fits = step > 0 ? static_cast<std::size_t>(std::min(width, height) / 3 / step) + 1 : 1;
    // At least 1, because the index is taken modulo this below. An area of 900 by 600 with step 20
    // fits 11 offsets; 3 editors use 3 of them, shift is 40, and each window is 860 by 560.
    const std::size_t offsets = std::max<std::size_t>(1, std::min(count, fits));
    const LONG shift = static_cast<LONG>(offsets - 1) * step;
    std::vector<RECT> places;
    for (std::size_t index = 0; index < count; ++index) {
        const LONG offset = static_cast<LONG>(index % offsets) * step;
        places.push_back(RECT{area.left + offset, area.top + offset, area.right - shift + offset,
                              area.bottom - shift + offset});
    }
    return places;
}

// Lines of the area (rows when horizontal, columns otherwise), the later
// lines taking one editor more when the count does not share evenly.
std::vector<RECT> tile(const RECT& area, std::size_t count, bool horizontal)
{
    // Five editors give 3 lines, 1 per line and 2 left over, so the lines hold 1, 2 and 2. A count
    // of 0 would divide by zero in the next line; arrangedPlaces returns before that.
    const std::size_t lines = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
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
    // The largest free rectangle has each side against the client or a kept window, so trying the
    // grid lines in pairs finds it. The lists are sorted without duplicates, so no candidate is
    // empty. The work grows steeply with the number of kept windows.
    for (std::size_t l = 0; l < xs.size(); ++l)
        for (std::size_t r = l + 1; r < xs.size(); ++r)
            for (std::size_t t = 0; t < ys.size(); ++t)
                for (std::size_t b = t + 1; b < ys.size(); ++b) {
                    const RECT candidate{xs[l], ys[t], xs[r], ys[b]};
                    // The cheap area test comes first and spares the overlap test for candidates
                    // that cannot win. On equal areas the earlier one stays.
                    if (areaOf(candidate) <= areaOf(best))
                        continue;
                    if (std::none_of(inside.begin(), inside.end(),
                                     [&](const RECT& k) { return overlaps(k, candidate); }))
                        best = candidate;
                }
    // Multiplying by 8 avoids the rounding of a division: a client 800 wide needs at least 100.
    // When no candidate was free, best is still empty and fails here too.
    const bool useful = 8 * (best.right - best.left) >= client.right - client.left &&
                        8 * (best.bottom - best.top) >= client.bottom - client.top;
    return useful ? best : client;
}

std::vector<RECT> arrangedPlaces(Arrangement how, const RECT& area, std::size_t count, int captionStep)
{
    if (count == 0)
        return {};
    if (how == Arrangement::kCascade)
        return cascade(area, count, captionStep);
    return tile(area, count, how == Arrangement::kTileHorizontally);
}
