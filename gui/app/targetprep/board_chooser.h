// The board chooser of the targetless compile: a library of its own
// ("DozazidiveReru.dll" beside the program) whose _ShowTC shows the boards
// and fills a TargetlessBoard record with the one chosen.
#pragma once

#include "compcore/project/option_records.h"

#include <windows.h>

// _ShowTC's form: the settings root text, a 276-byte record to fill, the
// owner window; true when a board was chosen.
using ShowTargetlessChooser = BOOL (*)(const char* settingsRoot, void* board, HWND owner);

// The chooser library's file name.
constexpr const char* kBoardChooserLibrary = "DozazidiveReru.dll";

// Runs the chooser over the owner; true with the record filled when the user
// chose a board. A missing library or export is a cancel.
bool chooseTargetlessBoard(HWND owner, TargetlessBoard& board);

// Replaces the library's chooser (null: load the library again); returns the
// one it replaces.
ShowTargetlessChooser setTargetlessChooser(ShowTargetlessChooser chooser);
