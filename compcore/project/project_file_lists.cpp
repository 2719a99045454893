// The project object's recent-files list and open editors.
#include "compcore/project/profile_io.h"
#include "compcore/project/project_keys.h"
#include "compcore/diag/cc_er.h"
#include "compcore/project/project_main_window.h"
#include "compcore/project/recent_files.h"
#include "compcore/project/vr_project.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Open editors beyond this many have no two-digit section number.
constexpr int kMaxOpenFiles = 99;

// Entry keys by position in kMruEntryKeys / kOpenEntryKeys.
enum EntryKey { kPath, kX, kY, kW, kH, kTopRow, kMaximized, kCursorRow, kCursorCol };

} // namespace

// Saves and restores a project's recent-files list and its open editors. Both lists use the same
// nine-key entry, moved by readEntry and writeEntry; before each entry, setRecentDigit or
// setOpenNumber patches the entry's number into the section name and key names held in the object.
// Those strings are shared state, so the number must be set before every entry read or write.
// Editors are found and reopened through projectMainWindow().
void TVRProject::setRecentDigit(char digit)
{
    recentSection_[kMruDigitIndex] = digit;
    for (std::string& key : recentKeys_)
        key[kMruDigitIndex] = digit;
}

void TVRProject::setOpenNumber(int number)
{
    // Pads to two characters: 7 gives " 7" and the section "OpenFile 7", 12 gives "OpenFile12".
    // Numbers must stay within 1 to 99; 100 would lose its last digit and name entry 10.
    char nn[8];
    std::snprintf(nn, sizeof nn, "%2d", number);
    openSection_[kOpenNumberIndex] = nn[0];
    openSection_[kOpenNumberIndex + 1] = nn[1];
    for (std::string& key : openKeys_) {
        key[kOpenNumberIndex] = nn[0];
        key[kOpenNumberIndex + 1] = nn[1];
    }
}

namespace {

// Reads the path and the eight numbers of one entry; false when the path is empty.
bool readEntry(const std::string& section, const std::string (&keys)[kEntryKeyCount],
               const char* file, RecentFileEntry& entry)
{
    std::string path = readProfileText(section.c_str(), keys[kPath].c_str(), "",
                                       sizeof entry.name - 1, file);
    // An empty path ends the read before entry is changed.
    if (path.empty())
        return false;
    // The read is limited to one character less than the field, so the cleared buffer still ends
    // in a zero after the copy.
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, path.data(), path.size());
    const auto number = [&](EntryKey key) {
        return readProfileInt(section.c_str(), keys[key].c_str(), 0, file);
    };
    entry.left = number(kX);
    entry.top = number(kY);
    entry.width = number(kW);
    entry.height = number(kH);
    entry.topLine = static_cast<int16_t>(number(kTopRow));
    entry.maximized = static_cast<int16_t>(number(kMaximized));
    entry.caretLine = static_cast<int16_t>(number(kCursorRow));
    entry.caretColumn = static_cast<int16_t>(number(kCursorCol));
    return true;
}

void writeEntry(const std::string& section, const std::string (&keys)[kEntryKeyCount],
                const char* file, const char* path, const int32_t (&numbers)[kEntryKeyCount])
{
    writeProfileText(section.c_str(), keys[kPath].c_str(), path, file);
    // Starts at kX because position 0 is the path; numbers[0] is a filler that is not written.
    for (int key = kX; key < kEntryKeyCount; ++key)
        writeProfileDecimal(section.c_str(), keys[key].c_str(), numbers[key], file);
}

} // namespace

void TVRProject::readFileLists()
{
    readRecentFiles();
    readOpenFiles();
}

void TVRProject::readRecentFiles()
{
    std::string order = readProfileText(projectKeyTable[kMruListSection],
                                        projectKeyTable[kFileListKey], "", 9, file());
    // Every slot is read on its own: an entry lives in the section of its
    // slot, so the slots in use need not start at "MRU 1" nor follow each
    // other.
    bool filled[kRecentFileSlots] = {};
    int limit = gRecentFileLimit < kRecentFileSlots ? gRecentFileLimit : kRecentFileSlots;
    for (int i = 0; i < limit; ++i) {
        setRecentDigit(static_cast<char>('1' + i));
        filled[i] = readEntry(recentSection_, recentKeys_, file(), gRecentFiles[i]);
    }

    // The order text comes from the file: keep each letter once, and only
    // letters of slots that this read filled.
    std::string kept;
    // With limit 4 and only slots 0 and 2 filled, "CAXC" becomes "CA": X gives 23, beyond the
    // limit, and the second C is a repeat.
    for (char letter : order) {
        const int slot = letter - 'A';
        if (slot >= 0 && slot < limit && filled[slot] && kept.find(letter) == std::string::npos)
            kept += letter;
    }
    if (kept != order)
        showMessage(0, "project %s: bad recent-files order ignored", path_.c_str());
    // Clears the old letters first, so a shorter order leaves no tail of the earlier one.
    std::memset(gRecentOrder, 0, sizeof gRecentOrder);
    std::memcpy(gRecentOrder, kept.data(), kept.size());
}

void TVRProject::readOpenFiles()
{
    int32_t count = readProfileInt(projectKeyTable[kOpenFilesSection],
                                   projectKeyTable[kNumberOpenKey], 0, file());
    if (count < 0 || count > kMaxOpenFiles) {
        showMessage(0, "project %s: Number Open %d out of range", path_.c_str(),
                    static_cast<int>(count));
        // 150 becomes 99 and -3 becomes 0, so the loop restores what it can.
        count = count < 0 ? 0 : kMaxOpenFiles;
    }
    for (int k = 1; k <= count; ++k) {
        setOpenNumber(k);
        RecentFileEntry entry{};
        // The first entry without a path ends the restoring; later numbers are not tried.
        if (!readEntry(openSection_, openKeys_, file(), entry))
            break;
        projectMainWindow().openProjectFile(entry);
    }
}

void TVRProject::writeFileLists()
{
    writeProfileText(projectKeyTable[kMruListSection], projectKeyTable[kFileListKey],
                     gRecentOrder, file());
    int16_t count = recentFileCount();
    for (int16_t i = 0; i < count; ++i) {
        char letter = gRecentOrder[i];
        if (!isRecentSlotLetter(letter))
            continue;
        // An entry always goes to the section of its slot: 'A' to "MRU 1".
        setRecentDigit(static_cast<char>(letter - 16));
        // The entry is asked for by its place i in the order, while its section comes from the
        // letter, so the second entry may go to "MRU 1".
        const RecentFileEntry& e = recentFileEntry(i);
        const int32_t numbers[kEntryKeyCount] = {
            0, e.left, e.top, e.width, e.height, e.topLine, e.maximized, e.caretLine, e.caretColumn,
        };
        writeEntry(recentSection_, recentKeys_, file(), e.name, numbers);
    }
    writeOpenEditors();
}

void TVRProject::writeOpenEditors()
{
    int count = 0;
    bool zoomed = projectMainWindow().clientZoomed();
    projectMainWindow().visitChildren([&](ProjectChildWindow& child) {
        // Only named edit frames count, and the number rises only for a saved one, so the sections
        // run from 1 without gaps, as readOpenFiles needs.
        if (!child.isEditFrame() || child.isUntitled() || count >= kMaxOpenFiles)
            return;
        child.capturePlacement();
        ++count;
        setOpenNumber(count);
        RECT r = child.position();
        uint32_t shown = static_cast<uint32_t>(child.firstShownPosition());
        uint32_t cursor = static_cast<uint32_t>(child.cursor());
        const int32_t numbers[kEntryKeyCount] = {
            0,
            r.left,
            r.top,
            r.right - r.left,
            r.bottom - r.top,
            static_cast<int32_t>(shown >> 16),
            zoomed ? 1 : 0,
            static_cast<int32_t>(cursor >> 16),
            static_cast<int32_t>(cursor & 0xFFFFu),
        };
        writeEntry(openSection_, openKeys_, file(), child.fileName(), numbers);
    });
    // The count is known only after the walk. It also keeps readOpenFiles away from entries of an
    // earlier, longer list, which are not erased here.
    writeProfileDecimal(projectKeyTable[kOpenFilesSection], projectKeyTable[kNumberOpenKey], count,
                        file());
}
