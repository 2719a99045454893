// STAND-INS for what start-up calls in parts not built yet. Each group names
// the work that replaces it; delete the group then.
#pragma once

#include <cstdint>
#include <cstdio>

// ---- BIOS compile cache, image download and map file: the image file held
// ---- open while a program is downloaded (null when none).
extern std::FILE* gImageFile;

// ---- Main frame, status bar, command handler, busy box, main window and
// ---- MDI child frames: the recent files at the end of the File menu.
void rebuildRecentFilesMenu();

// ---- Editor and tip of the day (later work): opening a source file given
// ---- on the command line, and the tip shown at start-up.
void openFileInEditor(const char* path);
void showTipOfTheDay();

// Test view: how often each stand-in ran.
struct AppStandinCalls {
    int rebuildRecentFilesMenu;
    int openFileInEditor;
    int showTipOfTheDay;
};
extern AppStandinCalls gAppStandinCalls;
