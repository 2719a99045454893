// The recent-files menu.
#include "gui/app/files/recent_files_menu.h"

#include "compcore/project/recent_files.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/vrxapp.h"

#include <windows.h>

#include <cstdio>

namespace {

// Takes the old recent items and their separator off the File menu, then appends a separator and
// up to nine names and redraws the bar. The list is read anew on each call, so a caller changes
// the list first.
constexpr uint32_t kFirstRecentCommand = 10;
constexpr uint32_t kLastRecentCommand = 18;

} // namespace

void rebuildRecentFilesMenu()
{
    TFrameWindow* frame = getMainFrame();
    if (!frame || !frame->GetHandle())
        return;
    HMENU bar = GetMenu(frame->GetHandle());
    if (!bar)
        return;
    // A maximised child's system menu stands first on the bar.
    HMENU file = GetSubMenu(bar, GetMenuItemCount(bar) == gMainMenuItemCount + 1 ? 0 : 1);
    if (!file)
        return;
    for (uint32_t command = kFirstRecentCommand; command <= kLastRecentCommand; ++command)
        DeleteMenu(file, command, MF_BYCOMMAND);
    int count = GetMenuItemCount(file);
    // The separator is last only once the commands are deleted; left there, each rebuild would add
    // another.
    if (count > 0 && (GetMenuState(file, count - 1, MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(file, count - 1, MF_BYPOSITION);

    const int16_t listed = recentFileCount();
    if (listed > 0) {
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        // Position 8 gives "&9" and command 18, the last one the deletion above reaches.
        for (int16_t position = 0; position < listed && position < 9; ++position) {
            char text[300];
            std::snprintf(text, sizeof text, "&%d %s", position + 1, recentFileName(position));
            AppendMenuA(file, MF_STRING, kFirstRecentCommand + position, text);
        }
    }
    DrawMenuBar(frame->GetHandle());
}
