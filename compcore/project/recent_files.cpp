// The recent-files list.
#include "compcore/project/recent_files.h"

#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"

#include <windows.h>

#include <cstring>

// Keeps file records in fixed slots and the list order in a separate string of slot letters.
// Adding, reordering and removing move letters, not records: with the order "CA", slot 2 is the
// most recent file and slot 0 the next. A slot whose letter is not in the order is free.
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
    // An empty list also ends at position 0, where the letter is '\0', so the check below answers
    // with slot 0.
    if (position < 0 || position >= recentFileCount())
        position = 0;
    char letter = gRecentOrder[position];
    if (letter < 'A' || letter >= 'A' + kRecentFileSlots)
        return gRecentFiles[0];
    return gRecentFiles[letter - 'A'];
}

const char* recentFileName(int16_t position)
{
    if (position < 0 || position >= recentFileCount())
        return "";
    return recentFileEntry(position).name;
}

int16_t addRecentFile(const char* name)
{
    const int16_t count = recentFileCount();
    for (int16_t position = 0; position < count; ++position)
        if (sameFile(recentFileEntry(position).name, name))
            return position;

    // Capped at 9 so that the tenth byte of the order stays zero as its terminator.
    const int limit = gRecentFileLimit < kRecentFileSlots ? gRecentFileLimit : kRecentFileSlots - 1;
    int slot = -1;
    // Takes the lowest letter not in use: "CA" gives slot 1, 'B'.
    for (int k = 0; k < limit && slot < 0; ++k)
        if (!std::memchr(gRecentOrder, 'A' + k, static_cast<size_t>(count)))
            slot = k;
    if (slot < 0)
        slot = gRecentOrder[limit - 1] - 'A';

    // Shifts from the end backwards so that no letter is overwritten before it is copied; the last
    // one drops off.
    for (int position = limit - 1; position > 0; --position)
        gRecentOrder[position] = gRecentOrder[position - 1];
    gRecentOrder[0] = static_cast<char>('A' + slot);
    lstrcpynA(gRecentFiles[slot].name, name, sizeof gRecentFiles[slot].name);
    return 0;
}

// Only the letter goes; the record stays in its slot until addRecentFile reuses it. Removing
// position 1 from "CAB" leaves "CB".
void removeRecentFile(int16_t position)
{
    const int limit = gRecentFileLimit < kRecentFileSlots ? gRecentFileLimit : kRecentFileSlots - 1;
    if (position < 0 || position >= limit)
        return;
    for (int at = position; at < limit - 1; ++at)
        gRecentOrder[at] = gRecentOrder[at + 1];
    gRecentOrder[limit - 1] = '\0';
}
