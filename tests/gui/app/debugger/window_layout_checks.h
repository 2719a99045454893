// Test support: the effect of the window arrangements and of the debug
// windows' layout, judged by the MDI children's rectangles and stacking
// order alone (in the MDI client's coordinates).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

// A child's window rectangle in its parent's client coordinates.
RECT placeInParent(HWND child);
// Whether a shown child above the window (in the stacking order) overlaps
// the rectangle (the parent's client coordinates).
bool coveredFromAbove(HWND window, const RECT& rect);
// The caption strip of a child: its rectangle from the window's top to its
// client area's top, across its width.
RECT captionStrip(HWND child);

// The MDI client's shown children that are not in `editors`: the windows an
// arrangement of the editors leaves where they are.
std::vector<HWND> otherChildren(HWND client, const std::vector<HWND>& editors);

// After Cascade: each editor's caption strip is seen whole, no other window
// (debug window or icon) overlaps an editor, and together they reach as far
// as the other windows and the client's edges let them.
testing::AssertionResult editorsCascaded(HWND client, const std::vector<HWND>& editors);
// After a Tile: no two editors overlap, they leave no gap between them, no
// other window overlaps them, and together they fill a rectangle that cannot
// grow on any side without meeting another window or the client's edge.
// Tiled horizontally they lie in rows (each at least as wide as tall a
// share), vertically in columns.
testing::AssertionResult editorsTiled(HWND client, const std::vector<HWND>& editors, bool horizontally);

// Every shown child lies inside the client's area and its caption strip is
// seen: the user can grab each one.
testing::AssertionResult everyCaptionGrabbable(HWND client);
