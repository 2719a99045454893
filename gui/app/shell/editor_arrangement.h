// Where Window > Cascade and the two Tile commands put the editors: the part
// of the MDI client the other windows leave free, and the editors' places
// over it. Geometry only; the main window moves the windows.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

enum class Arrangement { kCascade, kTileHorizontally, kTileVertically };

// The largest rectangle of the client area (client coordinates) that none of
// the kept rectangles (the debug windows and minimised editors, in the same
// coordinates) overlaps: the editors lie beside the debug windows, wholly
// seen, however narrow the part they leave. Only when that leaves less than
// an eighth of the client's width or height (no room for a caption and a
// few rows) the whole client: the editors then lie under the other windows.
RECT areaLeftToEditors(const RECT& client, const std::vector<RECT>& kept);

// The places of `count` editors over the area, in the order in which they
// are given out. Cascade: each one step right of and below the one under it, all of one
// size, the last reaching the area's lower right corner; a step is the
// height of a caption with its frame, so each caption stays in sight. More
// editors than the area takes at a useful size start again at its top. The
// later places lie over the earlier: give them out from the bottom of the
// stacking order up.
// Tile horizontally: rows of the area's width, each row shared when there
// are more editors than rows; tile vertically: the same with columns. The
// places of a tile neither overlap nor leave a gap, and fill the area.
std::vector<RECT> arrangedPlaces(Arrangement how, const RECT& area, std::size_t count, int captionStep);
