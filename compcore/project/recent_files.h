// The recent-files list: ten entry slots and the order text that names the
// listed slots, most recent first.
#pragma once

#include <cstdint>

// One recent or open file with its editor window's position (284 bytes).
struct RecentFileEntry {
    char name[260];      // full path, zero-terminated
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int16_t maximized;   // 1 when the frame was maximised
    int16_t topLine;     // first visible line
    int16_t caretLine;
    int16_t caretColumn;
};
static_assert(sizeof(RecentFileEntry) == 284, "RecentFileEntry is a 284-byte record");

constexpr int kRecentFileSlots = 10;

extern RecentFileEntry gRecentFiles[kRecentFileSlots];

// One letter 'A' + slot per listed entry, most recent first, zero-terminated.
extern char gRecentOrder[kRecentFileSlots];

// The list size (9).
extern int16_t gRecentFileLimit;

// True for a letter that may stand in the order text ('A' to 'A' + limit - 1).
bool isRecentSlotLetter(char letter);

// The letters before the first zero, at most the limit.
int16_t recentFileCount();

// The entry at a list position; position 0's entry for a position at or beyond
// the count, and slot 0 for a letter that names no slot.
const RecentFileEntry& recentFileEntry(int16_t position);

// The name of the entry at a list position; empty at or beyond the count.
const char* recentFileName(int16_t position);

// The list position of the file: an entry of that name (any case) keeps its
// place; otherwise the name goes to the front in a free slot, or in the slot
// of the oldest entry when all nine are used (the slot's other fields keep
// their values until the caller fills them) and the answer is 0.
int16_t addRecentFile(const char* name);

// Takes the entry at the position out of the list.
void removeRecentFile(int16_t position);
