// The files a compile writes, through temporary names (see output_files.h).
#include "compcore/base/output_files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// A file that another program reads is not replaced under it: the rename
// is tried again for this long before the file counts as held open.
constexpr int kRenameAttempts = 300;
constexpr DWORD kRenamePauseMs = 10;
constexpr char kTemporaryPrefix[] = "vrx";
// The longest folder the system's temporary-name call takes: it adds a
// backslash, the prefix and up to four digits with ".tmp".
constexpr size_t kTemporaryFolderLimit = MAX_PATH - 14;

struct WrittenFile {
    std::string path;       // the real name
    std::string key;        // the full path in capitals
    std::string temporary;  // where the bytes are written
    FILE* stream = nullptr; // open while written
    bool dropped = false;   // deleted, never renamed, when closed
};

std::vector<WrittenFile> gWritten;
int gBatchDepth = 0;

// The full path of path, or false where the system cannot make it whole
// within the path limit.
bool wholePathOf(const std::string& path, std::string& whole)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return false;
    whole.assign(full, length);
    return true;
}

std::string fullPathOf(const std::string& path)
{
    std::string whole;
    return wholePathOf(path, whole) ? whole : path;
}

std::string keyOf(const std::string& path)
{
    std::string key = fullPathOf(path);
    if (!key.empty())
        CharUpperBuffA(&key[0], static_cast<DWORD>(key.size()));
    return key;
}

std::vector<WrittenFile>::iterator findByKey(const std::string& key)
{
    return std::find_if(gWritten.begin(), gWritten.end(), [&](const WrittenFile& file) { return file.key == key; });
}

bool isReadOnlyOrFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

// A new empty file of a name no other compile holds, in the folder of path.
// A path the system cannot make whole, or a folder with no room for a
// temporary name, gets none: the system's call would hand back a name cut
// off without its end (and overrun its own buffer) rather than fail.
bool createTemporaryBeside(const std::string& path, std::string& temporary)
{
    std::string whole;
    if (!wholePathOf(path, whole))
        return false;
    const size_t slash = whole.find_last_of("\\/");
    if (slash == std::string::npos || slash + 1 > kTemporaryFolderLimit)
        return false;
    const std::string folder = whole.substr(0, slash + 1);
    char name[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), kTemporaryPrefix, 0, name))
        return false;
    temporary = name;
    return true;
}

bool isHeldByAnother(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Puts the temporary file in place of path; a file another program holds
// open is waited for a while. The temporary file is gone afterwards.
bool moveIntoPlace(const std::string& temporary, const std::string& path)
{
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        if (!isHeldByAnother(GetLastError()) || attempt >= kRenameAttempts || isReadOnlyOrFolder(path))
            break;
        Sleep(kRenamePauseMs);
    }
    DeleteFileA(temporary.c_str());
    return false;
}

// A new stream at the address of one that was closed with fclose rather
// than closeOutput: that file's temporary is dropped, never renamed.
void forgetClosedElsewhere(FILE* stream)
{
    for (auto file = gWritten.begin(); file != gWritten.end();) {
        if (file->stream != stream) {
            ++file;
            continue;
        }
        DeleteFileA(file->temporary.c_str());
        file = gWritten.erase(file);
    }
}

}  // namespace

FILE* openOutput(const std::string& path, const char* mode)
{
    if (isReadOnlyOrFolder(path)) {
        errno = EACCES;
        return nullptr;
    }
    const std::string key = keyOf(path);
    auto known = findByKey(key);
    if (known != gWritten.end()) {
        // Written again within the batch: the same temporary file anew.
        known->stream = nullptr;
        FILE* const stream = std::fopen(known->temporary.c_str(), mode);
        if (!stream) {
            DeleteFileA(known->temporary.c_str());
            gWritten.erase(known);
            return nullptr;
        }
        forgetClosedElsewhere(stream);
        findByKey(key)->stream = stream;
        return stream;
    }
    WrittenFile file;
    if (!createTemporaryBeside(path, file.temporary))
        return nullptr;
    file.stream = std::fopen(file.temporary.c_str(), mode);
    if (!file.stream) {
        DeleteFileA(file.temporary.c_str());
        return nullptr;
    }
    forgetClosedElsewhere(file.stream);
    file.path = path;
    file.key = key;
    gWritten.push_back(file);
    return file.stream;
}

FILE* openCompileFile(const std::string& path, const char* mode)
{
    if (mode && mode[0] == 'w')
        return openOutput(path, mode);
    return std::fopen(outputReadPath(path).c_str(), mode);
}

bool closeOutput(FILE* stream)
{
    if (!stream)
        return false;
    auto file = std::find_if(gWritten.begin(), gWritten.end(),
                             [stream](const WrittenFile& written) { return written.stream == stream; });
    const bool closed = std::fclose(stream) == 0;
    if (file == gWritten.end())
        return closed;
    file->stream = nullptr;
    if (file->dropped) {
        DeleteFileA(file->temporary.c_str());
        gWritten.erase(file);
        return closed;
    }
    if (gBatchDepth > 0)
        return closed;
    const WrittenFile done = *file;
    gWritten.erase(file);
    return moveIntoPlace(done.temporary, done.path) && closed;
}

std::string outputReadPath(const std::string& path)
{
    if (gWritten.empty())
        return path;
    const auto file = findByKey(keyOf(path));
    return file == gWritten.end() ? path : file->temporary;
}

bool replaceFile(const std::string& path, const void* bytes, size_t count)
{
    FILE* const stream = openOutput(path, "wb");
    if (!stream)
        return false;
    const bool written = std::fwrite(bytes, 1, count, stream) == count && std::fflush(stream) == 0;
    if (!written) {
        // Nothing of a failed write takes the file's name.
        auto file = std::find_if(gWritten.begin(), gWritten.end(),
                                 [stream](const WrittenFile& known) { return known.stream == stream; });
        std::fclose(stream);
        if (file != gWritten.end()) {
            DeleteFileA(file->temporary.c_str());
            gWritten.erase(file);
        }
        return false;
    }
    return closeOutput(stream);
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    // Another compile renaming its file over this one holds it for a moment.
    const std::string source = outputReadPath(path);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 1;; ++attempt) {
        file = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            break;
        if (!isHeldByAnother(GetLastError()) || attempt >= kRenameAttempts)
            return false;
        Sleep(kRenamePauseMs);
    }
    bytes.clear();
    uint8_t buffer[4096];
    DWORD got = 0;
    bool intact = true;
    while ((intact = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    CloseHandle(file);
    return intact;
}

OutputBatch::OutputBatch()
{
    ++gBatchDepth;
}

OutputBatch::~OutputBatch()
{
    commit();
    --gBatchDepth;
}

std::vector<std::string> OutputBatch::commit()
{
    std::vector<std::string> kept;
    if (gBatchDepth != 1)
        return kept;
    // A stream still open is renamed when it is closed.
    std::vector<WrittenFile> waiting;
    for (auto file = gWritten.begin(); file != gWritten.end();) {
        if (file->stream) {
            ++file;
            continue;
        }
        waiting.push_back(*file);
        file = gWritten.erase(file);
    }
    for (const WrittenFile& file : waiting)
        if (!moveIntoPlace(file.temporary, file.path))
            kept.push_back(file.path);
    return kept;
}

void OutputBatch::drop(bool (*picks)(const std::string& path))
{
    for (auto file = gWritten.begin(); file != gWritten.end();) {
        if (!picks(file->path)) {
            ++file;
        } else if (file->stream) {
            file->dropped = true;
            ++file;
        } else {
            DeleteFileA(file->temporary.c_str());
            file = gWritten.erase(file);
        }
    }
}
