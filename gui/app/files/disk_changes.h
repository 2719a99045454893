// Files changed on disk by another program, noticed as editors notice them:
// when the IDE or an editor becomes active and before a compile.
#pragma once

#include <windows.h>

// Looks at the file of every open text against its state as read or saved:
// with no edits here the user is asked once, for all such files, whether to
// reload them; with edits here, for each, which text to keep; a file gone
// from disk is told of and its text kept. A source of the program being
// debugged keeps the text that was compiled (the change is told of once).
// Nothing is reloaded or written without the user's answer.
void checkFilesOnDisk(HWND owner);
