// The system's common dialogs as the IDE runs them. The shell's file dialogs
// go through here, so that tests can hand back a name or a cancel without a
// dialog on the screen.
#pragma once

#include <windows.h>
#include <commdlg.h>

// GetOpenFileNameA's and GetSaveFileNameA's form.
using OpenFileNameFunction = BOOL (*)(OPENFILENAMEA* record);

// Run the open or the save dialog on the record; true when the user chose a
// file (its name is then in the record's file buffer).
bool showOpenFileDialog(OPENFILENAMEA& record);
bool showSaveFileDialog(OPENFILENAMEA& record);

// Replace the dialog functions (null: the system's); each returns the one it
// replaces.
OpenFileNameFunction setOpenFileNameFunction(OpenFileNameFunction function);
OpenFileNameFunction setSaveFileNameFunction(OpenFileNameFunction function);

// ChooseFontA's and ChooseColorA's form.
using ChooseFontFunction = BOOL (*)(CHOOSEFONTA* record);
using ChooseColorFunction = BOOL (*)(CHOOSECOLORA* record);

// Run the font or the colour chooser on the record; true when the user
// chose (the record then holds the font or the colour).
bool showFontDialog(CHOOSEFONTA& record);
bool showColorDialog(CHOOSECOLORA& record);

ChooseFontFunction setChooseFontFunction(ChooseFontFunction function);
ChooseColorFunction setChooseColorFunction(ChooseColorFunction function);
