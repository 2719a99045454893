// The settings of the text windows that the registry keeps: fonts and colours
// of the eleven window kinds with the extra highlight, execution and
// breakpoint colours, the colour chooser's custom colours, the placements of
// the nine remembered windows, and the editor, search and stdio switches.
#pragma once

#include <windows.h>

#include <cstdint>

// A colour that may follow the system's colour instead.
struct ColorSetting {
    int32_t useDefault;   // non-zero: the window uses its system colour
    COLORREF colour;
};

// Font and colours of one kind of text window.
struct DisplayOptions {
    LOGFONTA font;
    ColorSetting foreground;
    ColorSetting background;
    ColorSetting selectionFg;
    ColorSetting selectionBg;
};

enum DisplayKind : int {
    kEditorDisplay,
    kStdioDisplay,
    kMessageDisplay,
    kWatchDisplay,
    kAssemblyDisplay,
    kDumpDisplay,
    kRegisterDisplay,
    kStackDisplay,
    kLibraryDisplay,
    kErrorEditorDisplay,
    kDebugEditorDisplay,
    kDisplayKindCount
};
extern DisplayOptions gDisplayOptions[kDisplayKindCount];

// The message window's current message, the debugger's execution cursor and
// breakpoints.
extern ColorSetting gHighlightFg;
extern ColorSetting gHighlightBg;
extern ColorSetting gExecutionFg;
extern ColorSetting gExecutionBg;
extern ColorSetting gBreakpointFg;
extern ColorSetting gBreakpointBg;

// The custom colours of the colour chooser.
extern COLORREF gCustomColors[16];

// The remembered placement of one window.
struct FramePlacement {
    // 0 nothing stored, 1 only the normal rectangle is valid, 2 a full
    // placement was captured.
    int32_t state;
    WINDOWPLACEMENT placement;
    uint8_t open;
    // Where the window is shown instead of its kept normal rectangle (which
    // did not fit the main window), in the same coordinates; empty while it
    // stands where it was kept. Not saved: the place the user gave it is.
    RECT shownInstead;

    // A fresh record: state 0, normal show command, empty rectangles.
    void init(uint8_t openFlag);
    // Reads the window's placement; state 2 when that succeeds. A window
    // still where it was shown instead of its kept place (the user neither
    // moved nor sized it) keeps the kept normal rectangle: a place pulled in
    // to fit a smaller screen is not saved over the user's.
    bool capture(HWND window);
    // Applies the record with the window shown at `shown` (when it differs
    // from the kept normal rectangle, remembered as shownInstead).
    void applyAt(HWND window, const RECT& shown);
    // State 2 sets the whole placement, state 1 restores the window to the
    // normal rectangle, state 0 does nothing.
    void apply(HWND window) const;
    // The window was put at `shown` by the layout, not by the user: kept as
    // shownInstead unless it is the kept normal rectangle itself, so that a
    // capture while it stands there keeps the user's place (none, when the
    // user never gave it one).
    void noteShownAt(const RECT& shown);
    // The window was put at `asked` by the layout: notes where it stands
    // (noteShownAt), which the system may have cut: a window is no wider nor
    // higher than its screen allows, so a place kept on a larger screen,
    // asked for unchanged, comes out smaller than the one kept, and that
    // smaller place must not be captured as the user's.
    void noteShownOf(HWND window, const RECT& asked);
    // Applies the record with its normal rectangle brought inside the area
    // (the parent's client rectangle) by placeWithin: a place kept on a
    // larger screen is shown inside and stays kept for that screen.
    void applyWithin(HWND window, const RECT& area);
    // Whether a rectangle with a size is stored.
    bool hasPlace() const;
    // The record with its normal rectangle brought inside the area (a
    // parent's client rectangle) by placeWithin.
    FramePlacement within(const RECT& area) const;
};

// A window's kept place as it comes back inside the area: unchanged while at
// least half of it lies inside and its caption can be grabbed there; else,
// as Windows brings back a window kept off the screen, moved in by as little
// as it takes and cut to the area's size when larger (a place kept on a
// larger screen).
RECT placeWithin(const RECT& kept, const RECT& area);
// The place moved inside the area by as little as it takes, cut to the
// area's size when larger.
RECT moveInside(const RECT& kept, const RECT& area);

// A place of a layout whose kept places reach right and down as far as the
// extent, brought into the area with the layout shrunk as a whole: where the
// extent reaches past the area's right (bottom) edge, every x (y) counted
// from the area's left (top) edge is scaled by the area's width (height)
// over the extent's, so that the places keep their order and the steps
// between them; what still lies outside is moved in (moveInside).
RECT scaleInside(const RECT& kept, const RECT& extent, const RECT& area);

// Whether a window kept at the place shows all of it inside the area: a
// window whose newest rows lie at its bottom (the watch window's last block,
// the output's last line) needs no less.
bool whollyWithin(const RECT& kept, const RECT& area);

enum PlacementKind : int {
    kMessagePlacement,
    kWatchPlacement,
    kStdioPlacement,
    kAssemblyPlacement,
    kDumpPlacement,
    kRegisterPlacement,
    kStackPlacement,
    kErrorEditorPlacement,
    kDebugEditorPlacement,
    kPlacementCount
};
extern FramePlacement gPlacements[kPlacementCount];

// The editor: tab width of every text window (at least 1), automatic indent,
// removal of trailing blanks on save.
extern uint16_t gTabWidth;
extern uint16_t gAutoIndent;
extern uint16_t gRemoveTrailingWhitespace;

// Options shared by the find and replace dialogs.
struct FindOptions {
    uint16_t caseSensitive;
    uint16_t fromCaret;
    uint16_t backwards;
    // Set by closing the replace dialog, cleared by closing the find dialog:
    // find-next then offers to replace.
    uint16_t replacePending;
};
struct ReplaceOptions {
    uint16_t noPrompt;
    uint16_t selectionOnly;
};
extern FindOptions gFindOptions;
extern ReplaceOptions gReplaceOptions;

// The stdio terminal.
struct StdioOptions {
    uint8_t ansiEscapes;
    uint8_t dosColors;
    uint8_t ansiArrows;
    uint8_t dosArrows;
    uint8_t cursor;
    uint8_t inputFromFile;
    uint8_t halfDuplex;
    int32_t maxRows;
    int32_t maxCols;
    char inputPath[260];
};
extern StdioOptions gStdioOptions;

// Rows the message window keeps (at least 2).
extern int32_t gMessageRows;

// The folder the file dialogs start in.
extern char gStartLocation[260];
