// Test support for the text buffers.
#include "tests/gui/common/text_test_support.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace {

// Gives text buffer tests a private temp folder, a temporary TMP value, a recording seam under the
// text store, and whole-file reading and writing. The three classes change state outside
// themselves when built and put it back when destroyed, so nested overrides and seams must end in
// the reverse of the order they began.
int gFolderCounter = 0;

std::string systemTempFolder()
{
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, folder);
    return std::string(folder, length);
}

} // namespace

TempFolder::TempFolder()
{
    std::string base = systemTempFolder();
    for (;;) {
        path_ = base + "vxtext" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++gFolderCounter) + "\\";
        // Creation fails on a name that exists, so a folder left by an earlier process with the
        // same id is passed over and the next number tried.
        if (CreateDirectoryA(path_.c_str(), nullptr))
            break;
    }
}

TempFolder::~TempFolder()
{
    // RemoveDirectoryA takes only an empty folder, so the files go first.
    for (const std::string& name : files())
        DeleteFileA((path_ + name).c_str());
    RemoveDirectoryA(path_.c_str());
}

std::vector<std::string> TempFolder::files(const char* pattern) const
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path_ + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

TmpOverride::TmpOverride(const std::string& folder)
{
    char old[MAX_PATH * 4];
    DWORD length = GetEnvironmentVariableA("TMP", old, sizeof old);
    // The call returns 0 for a missing variable and the size needed for one that does not fit, so
    // only a length inside the buffer means that it holds the value.
    hadOld_ = length > 0 && length < sizeof old;
    if (hadOld_)
        old_.assign(old, length);
    SetEnvironmentVariableA("TMP", folder.c_str());
}

TmpOverride::~TmpOverride()
{
    // A null value removes the variable, as it was when TMP had not been set.
    SetEnvironmentVariableA("TMP", hadOld_ ? old_.c_str() : nullptr);
}

RecordingSeam::RecordingSeam() : previous_(setTextStoreSeam(this)) {}

RecordingSeam::~RecordingSeam()
{
    setTextStoreSeam(previous_);
}

bool RecordingSeam::readPage(HANDLE file, uint32_t offset, void* buffer, uint32_t size, uint32_t& bytesRead)
{
    // Recorded before the failure switch is looked at, so refused reads are in the list too.
    reads.push_back({offset, size});
    if (failPageReads) {
        bytesRead = 0;
        return false;
    }
    return TextStoreSeam::readPage(file, offset, buffer, size, bytesRead);
}

bool RecordingSeam::writePages(HANDLE file, uint32_t offset, const void* buffer, uint32_t size)
{
    writes.push_back({offset, size});
    if (failPageWrites)
        return false;
    return TextStoreSeam::writePages(file, offset, buffer, size);
}

bool RecordingSeam::readSource(HANDLE file, void* buffer, uint32_t size, uint32_t& bytesRead)
{
    if (failSourceReads) {
        bytesRead = 0;
        return false;
    }
    return TextStoreSeam::readSource(file, buffer, size, bytesRead);
}

bool RecordingSeam::writeSaved(HANDLE file, const void* buffer, uint32_t size)
{
    // Counts from 1 and fails a single call: with 3, writes one and two go through, the third
    // fails and the fourth succeeds again. Allocations are counted the same way.
    if (++savedWrites == failSavedWriteNumber)
        return false;
    return TextStoreSeam::writeSaved(file, buffer, size);
}

void* RecordingSeam::allocateZeroed(MemPool pool, size_t size)
{
    if (++allocations == failAllocationNumber)
        return nullptr;
    return TextStoreSeam::allocateZeroed(pool, size);
}

std::string readWholeFile(const std::string& path)
{
    // Binary mode keeps CR LF pairs as they are in the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
