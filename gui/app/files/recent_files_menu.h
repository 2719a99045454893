// The recent files at the end of the File menu: commands 10 to 18 with the
// names of the list, most recent first.
#pragma once

// Replaces the items of the File menu with the current list (nothing
// happens without a main frame).
void rebuildRecentFilesMenu();
