// The places the layout took from editors to keep one of its rules (the
// icons' rows seen, the stopped line clear of the debug windows, a caption
// inside a smaller main window): each is given back once no rule needs it
// taken any more, unless the user moved or sized the editor since.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

// The rules a place was taken for (a mask: one place may be taken for more
// than one, each after the other).
enum TakenFor : std::uint8_t {
    kTakenForIcons = 1,           // the icons' rows kept clear
    kTakenForDebugWindows = 2,    // the part the debug windows leave at a stop
    kTakenForClient = 4,          // inside the client (a smaller main window)
};

struct TakenPlace {
    HWND editor;
    RECT given;     // where the layout put it (the client's coordinates)
    RECT own;       // the place it comes back to
    RECT clearOf;   // what no icon may lie over when it comes back
    std::uint8_t rules;
};

class TakenPlaces {
public:
    // The layout moved the editor from `own` to `given`. When it stood where
    // the layout had put it before, the place it gets back stays the one
    // first taken and the rules add up.
    void note(HWND editor, const RECT& own, const RECT& given, std::uint8_t rules);
    // An arrangement put the editor at `given` where it would have had
    // `own` without the icons; the icons' rows (`clearOf`: the part the
    // arrangement filled without them) clear again, it gets `own`. Replaces
    // what was noted for the editor before.
    void noteArranged(HWND editor, const RECT& own, const RECT& given, const RECT& clearOf);
    // The layout gave the editor a new place of its own (an arrangement):
    // nothing is given back to it.
    void forget(HWND editor);
    // Each editor standing where the layout put it, restored, goes back to
    // its own place once `stillNeeded` says no rule of its record needs the
    // place taken; the records of editors moved or sized since (by the user
    // or by the layout without a note) or closed go.
    void giveBack(HWND client, const std::function<bool(const TakenPlace&)>& stillNeeded);

private:
    std::vector<TakenPlace>::iterator find(HWND editor);

    std::vector<TakenPlace> places_;
};
