// The recent-files list.
#include "compcore/project/recent_files.h"

RecentFileEntry gRecentFiles[kRecentFileSlots]{};
char gRecentOrder[kRecentFileSlots]{};
int16_t gRecentFileLimit = 9;

bool isRecentSlotLetter(char letter)
{
    int limit = gRecentFileLimit < kRecentFileSlots ? gRecentFileLimit : kRecentFileSlots;
    return letter >= 'A' && letter < 'A' + limit;
}

int16_t recentFileCount()
{
    int16_t count = 0;
    while (count < gRecentFileLimit && count < kRecentFileSlots && gRecentOrder[count] != '\0')
        ++count;
    return count;
}

const RecentFileEntry& recentFileEntry(int16_t position)
{
    if (position < 0 || position >= recentFileCount())
        position = 0;
    char letter = gRecentOrder[position];
    if (letter < 'A' || letter >= 'A' + kRecentFileSlots)
        return gRecentFiles[0];
    return gRecentFiles[letter - 'A'];
}
