// Where the MDI client's children go: the editors arranged by Window >
// Cascade and Tile, their icons, the debug windows' first places, the part
// an editor fills while the debug windows are shown. Geometry only, in the
// client's coordinates: the main window asks it at every event that places
// a window and moves the windows itself.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

enum class Arrangement { kCascade, kTileHorizontally, kTileVertically };

// The largest rectangle of the client area (client coordinates) that none of
// the kept rectangles (the debug windows and minimised editors, in the same
// coordinates) overlaps: the editors lie beside the debug windows, wholly
// seen, however narrow the part they leave; where it is too small for them,
// their captions at least lie in it. The whole client only when the kept
// rectangles cover all of it.
RECT areaLeftToEditors(const RECT& client, const std::vector<RECT>& kept);

// The places of `count` editors over the area, none smaller than `least`
// (the size the system lets a window shrink to).
// Cascade: each one step right of and below the one under it, all of one
// size, the last reaching the area's lower right corner; the step is the
// height of a caption with its frame, so each caption stays in sight, and
// shrinks when that would leave the windows below a third of the area or
// their least size, as far as every caption still lies inside the area: it
// never starts again over an earlier window. Across, the step shrinks (to
// none) sooner: the step down keeps the captions seen, and windows no wider
// than the area stay inside it. The later places lie over the
// earlier: give them out from the bottom of the stacking order up.
// Tile horizontally: rows of the area's width, each row shared when there
// are more editors than rows; tile vertically: the same with columns. Fewer
// lines or fewer windows a line where a share would fall below the least
// size; a cascade when even that does not fit. The places of a tile neither
// overlap nor leave a gap, and fill the area.
std::vector<RECT> arrangedPlaces(Arrangement how, const RECT& area, std::size_t count, int captionStep, SIZE least);

// The place of a window opened over the area beside `others` (the windows
// shown there, in the same coordinates), none of whose captions it may
// cover: where the system put it (`given`) when that lies in the area and
// covers no other's caption start; else the first step of a cascade down
// from the area's corner that covers none, cut to the area but not below
// `least`; where every step covers one, the step that covers fewest.
RECT newWindowPlace(const RECT& area, const RECT& given, int captionStep, SIZE least, const std::vector<RECT>& others);

// The places of `count` icons of the given size: in rows from the lower
// left corner of the part above `bottom` (the lower third's top when a
// window of it is shown, else the client's bottom) up, left to right, each
// where neither a kept rectangle (the debug windows) nor a rectangle to
// keep clear of (the restored editors) lies; then where no kept rectangle
// lies; icons that find no free place there go to the first places of the
// rows, seen above the lower third all the same.
std::vector<RECT> iconPlaces(const RECT& client, LONG bottom, const std::vector<RECT>& kept,
                             const std::vector<RECT>& clearOf, SIZE icon, std::size_t count);

// The part of the MDI client's lower third a debug window takes when it has
// no place of its own: the message window all of it, the watch and stdio
// windows a half each, side by side, so that both lie below the editor and
// neither covers the other.
enum class LowerThird { kNone, kWhole, kLeftHalf, kRightHalf };

// The rectangle of that part in the area (the MDI client's), inset by 2.
RECT lowerThirdPlace(LowerThird part, const RECT& area);

// The windows of the lower third shown together share it: each takes a
// column of its own, the watch window's left of the stdio window's and the
// message window's right of both. `shown` holds which of watch, stdio and
// message are shown (in that order); the place of window `which` (0 watch,
// 1 stdio, 2 message). The watch and stdio windows without the message
// window keep their halves; the message window alone the whole. Shared
// three ways, the watch window's column is at least `watchLeast` wide (as
// wide as a watch line that shows its value whole), up to half the width,
// and the others share the rest: the message window wraps its messages,
// while a watch value cut at the window's edge cannot be read.
constexpr int kLowerThirdKinds = 3;
RECT sharedLowerThirdPlace(int which, const bool (&shown)[kLowerThirdKinds], const RECT& area, LONG watchLeast = 0);
// Whether a rectangle is a part the lower third gives any of its windows
// with any set of them shown (the watch window's column at least
// `watchLeast`): a window standing there was placed, not moved by the user.
bool isLowerThirdPart(const RECT& place, const RECT& area, LONG watchLeast = 0);

// Where the register, stack, disassembly and dump windows start when
// nothing is saved: at the right edge of the MDI client's upper two thirds,
// beside the code and above the watch and stdio windows, in columns as wide
// as their text asks, each window filling its part so that no room between
// them lies unused. The outer column holds the register window at its top
// (a stop's block of registers needs its rows, not a column of its own) and
// the disassembly below it, down to the lower third; the inner column the
// stack window, down to the lower third (a stack's rows grow with the
// calls); the dump window the foot of the code's part left of them, all of
// its width and no more than a third of its height. The code keeps the rest
// of the width and of the height: an editor maximised or arranged beside
// them shows lines long enough to read.
enum class UpperRight { kNone, kOuterTop, kOuterBelow, kInner, kBelowCode };

// What the windows of the upper right ask for their text: the widths of the
// outer column (the disassembly's) and of the inner (the stack's), and the
// height of the window at the outer column's top (the register window's).
struct UpperColumns {
    LONG outer;
    LONG inner;
    LONG outerTop;
};

// The place of a window of that size in the area: its column's width (for
// the slot below the code: the code's width left of both columns), its
// height limited to its part of the upper two thirds (the disassembly's and
// the stack's the whole of theirs). The window at the outer column's top takes at most three
// fifths of the upper part's height, the one below it the rest. On a narrow screen
// the columns share two thirds of the area's width, each in proportion to
// what it asks: the code keeps a third, room for an editor whose stopped
// line no debug window covers.
RECT upperRightPlace(UpperRight slot, const RECT& area, SIZE size, UpperColumns columns);
