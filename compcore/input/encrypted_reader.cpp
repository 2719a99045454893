// Enciphered libraries (see encrypted_reader.h).
#include "compcore/input/encrypted_reader.h"

#include "compcore/base/disk_path.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

int32_t gEncryptedInput = 0;
int32_t gEncryptedFileSize = 0;
int32_t gEncryptedHeaderLength = 0;
uint8_t gEncryptedKeyArea[kCipherKeyAreaSize] = {};

// The map treats two keys as one entry when neither is less, so paths differing only in case share
// what was found.
bool TMyString::operator<(const TMyString& other) const
{
    return lstrcmpiA(text.c_str(), other.text.c_str()) < 0;
}

namespace {

// Built at the first call and kept until the program ends. Entries are overwritten when a file
// changes, and none is removed here.
std::map<TMyString, EncryptValInfo>& encryptCache()
{
    static std::map<TMyString, EncryptValInfo> cache;
    return cache;
}

// A read-only binary handle closed on every exit path.
class ReadHandle {
public:
    // A failed open leaves -1, which examineFile tests through get() and the destructor does not
    // close.
    explicit ReadHandle(const char* path) : handle_(_open(diskPath(path), _O_RDONLY | _O_BINARY)) {}
    ~ReadHandle()
    {
        if (handle_ >= 0)
            _close(handle_);
    }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;
    int get() const { return handle_; }

private:
    int handle_;
};

std::string lowerCased(const char* path)
{
    std::string text = path;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// Reads the file's start and sets the reader state from it.
void examineFile(const char* path)
{
    // Relies on isEncryptedFile having cleared gEncryptedInput: each early return below leaves it
    // 0, which means a plain file.
    ReadHandle file(path);
    if (file.get() < 0)
        return;
    const long size = _lseek(file.get(), 0, SEEK_END);
    _lseek(file.get(), 0, SEEK_SET);
    if (size < 0)
        return;
    gEncryptedFileSize = static_cast<int32_t>(size);
    char start[kEncryptedHeaderLimit];
    const int got = _read(file.get(), start, sizeof start);
    if (got <= 0)
        return;
    // Guarantees that strlen stops inside the buffer. When no zero byte was read, the header comes
    // out as long as the whole read and the next test rejects the file.
    start[got - 1] = 0;
    // The zero byte counts as part of the header: 20 characters of text give 21, and the key area
    // starts at offset 21.
    const int32_t header = static_cast<int32_t>(std::strlen(start)) + 1;
    // The file must be larger than header and key area together, so at least one byte of body is
    // required.
    if (header >= kEncryptedHeaderLimit || header + kCipherKeyAreaSize >= gEncryptedFileSize)
        return;
    gEncryptedHeaderLength = header;
    // The first read went past the header, so the handle has to be set back before the key area is
    // read.
    if (_lseek(file.get(), header, SEEK_SET) != header ||
        _read(file.get(), gEncryptedKeyArea, kCipherKeyAreaSize) != kCipherKeyAreaSize)
        return;
    gEncryptedInput = cipherKeyAreaValid(gEncryptedKeyArea) ? 1 : 0;
}

}  // namespace

bool fileExists(const char* path)
{
    // A directory has attributes too and also counts as existing.
    return GetFileAttributesA(diskPath(path)) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The file's modification time and size; false when its status cannot be read.
bool fileTimeAndSize(const char* path, uint32_t& time, int32_t& size)
{
    struct _stat status;
    if (!path || !*path || _stat(diskPath(path), &status) != 0)
        return false;
    time = static_cast<uint32_t>(status.st_mtime);
    size = static_cast<int32_t>(status.st_size);
    return true;
}

}  // namespace

// The time is left untouched when the result is false.
bool fileModificationTime(const char* path, uint32_t& time)
{
    int32_t size = 0;
    return fileTimeAndSize(path, time, size);
}

bool isEncryptedFile(const char* path)
{
    gEncryptedInput = 0;
    // A file whose status reads is there: one question of the file system
    // where a module reader is made for every library a compile reads.
    uint32_t time = 0;
    // Stays -1 when the status could not be read but the file exists; such a size never matches a
    // cached plain file, which is then examined again.
    int32_t size = -1;
    if (!fileTimeAndSize(path, time, size) && !fileExists(path))
        return false;
    const TMyString key{lowerCased(path)};
    auto& cache = encryptCache();
    const auto found = cache.find(key);
    // An enciphered entry is accepted on the time alone, a plain one only if the size agrees as
    // well: a plain file rewritten from 500 to 600 bytes within the same second is examined again.
    if (found != cache.end() && static_cast<uint32_t>(found->second.modificationTime) == time) {
        if (found->second.encrypted) {
            // Callers read the globals and not the cache, so a hit must restore them just as a
            // fresh examination would.
            gEncryptedFileSize = found->second.fileSize;
            gEncryptedHeaderLength = found->second.headerLength;
            std::memcpy(gEncryptedKeyArea, found->second.keyArea, kCipherKeyAreaSize);
            gEncryptedInput = 1;
            return true;
        }
        // A plain file of this time and size was examined already (the map
        // file asks for the program's source at every function).
        if (size >= 0 && found->second.fileSize == size)
            return false;
    }
    examineFile(path);
    EncryptValInfo& value = cache[key];
    value.encrypted = gEncryptedInput;
    value.modificationTime = static_cast<int32_t>(time);
    if (gEncryptedInput) {
        value.fileSize = gEncryptedFileSize;
        value.headerLength = gEncryptedHeaderLength;
        std::memcpy(value.keyArea, gEncryptedKeyArea, kCipherKeyAreaSize);
    } else {
        value.fileSize = size;
    }
    return gEncryptedInput != 0;
}

size_t encryptCacheEntryCount()
{
    return encryptCache().size();
}

TQnEncrypt::TQnEncrypt(const char* path, int mode, const char*, const char*)
{
    // A mode other than 0 or a plain file leaves handle_ at -1, the state the other methods test
    // for.
    if (mode != 0 || !isEncryptedFile(path))
        return;
    handle_ = _open(diskPath(path), _O_RDONLY | _O_BINARY);
    if (handle_ < 0)
        return;
    // All three positions are file offsets, counted from the start of the file and not of the
    // body.
    bodyStart_ = position_ = endPosition_ = static_cast<uint32_t>(gEncryptedHeaderLength + kCipherKeyAreaSize);
    _lseek(handle_, static_cast<long>(position_), SEEK_SET);
    // The table and first feedback byte are copied into the object, so examining another file
    // later, which overwrites the global key area, does not disturb this reader.
    deriveCipherTable(gEncryptedKeyArea, table_, initialFeedback_);
    feedback_ = initialFeedback_;
}

TQnEncrypt::~TQnEncrypt()
{
    if (handle_ >= 0)
        _close(handle_);
}

int32_t TQnEncrypt::tell() const
{
    return handle_ < 0 ? -1 : static_cast<int32_t>(_lseek(handle_, 0, SEEK_CUR));
}

// Only the handle moves. The next readLine compares its place with endPosition_ and fetches the
// right feedback byte itself.
bool TQnEncrypt::seek(uint32_t position)
{
    return handle_ >= 0 && _lseek(handle_, static_cast<long>(position), SEEK_SET) == static_cast<long>(position);
}

char* TQnEncrypt::readLine(char* buffer, int length)
{
    // Below 2 there is no room for one character and the closing zero.
    if (handle_ < 0 || length < 2)
        return nullptr;
    const long here = _lseek(handle_, 0, SEEK_CUR);
    if (here < static_cast<long>(bodyStart_))
        return nullptr;
    position_ = static_cast<uint32_t>(here);
    if (position_ == bodyStart_) {
        // The body's first byte has no cipher byte before it.
        feedback_ = initialFeedback_;
    } else if (position_ != endPosition_) {
        // The owner moved the handle: the byte before supplies the feedback.
        uint8_t previous = 0;
        // Reading the one byte also brings the handle back to the place where the line starts.
        if (_lseek(handle_, here - 1, SEEK_SET) != here - 1 || _read(handle_, &previous, 1) != 1)
            return nullptr;
        feedback_ = previous;
    }
    // Read in small steps: a line is short, the buffer may be long.
    constexpr int kStep = 256;
    int used = 0;
    bool lineEnded = false;
    while (!lineEnded && used < length - 1) {
        // One byte is kept for the closing zero: a length of 300 allows steps of 256 and then 43.
        const int want = std::min(kStep, length - 1 - used);
        const int got = _read(handle_, buffer + used, static_cast<unsigned>(want));
        if (got <= 0)
            break;
        for (int i = 0; i < got && !lineEnded; ++i) {
            // Works in place, clear byte over cipher byte. decipher advances position_ for each
            // byte used, so bytes read beyond the line feed are not counted.
            const char clear = static_cast<char>(decipher(static_cast<uint8_t>(buffer[used])));
            buffer[used++] = clear;
            lineEnded = clear == '\n';
        }
        if (got < want)
            break;
    }
    if (used == 0)
        return nullptr;
    buffer[used] = 0;
    // The last step usually reads past the line. For a 40-byte line the handle is 256 bytes on and
    // is set back to 40, where the next line begins.
    _lseek(handle_, static_cast<long>(position_), SEEK_SET);
    endPosition_ = position_;
    return buffer;
}

uint8_t TQnEncrypt::encipher(uint8_t clear)
{
    // Only the low eight bits of the position enter the cipher, so offset 300 acts as 44.
    const uint8_t cipher = encipherByte(clear, feedback_, static_cast<uint8_t>(position_), table_);
    feedback_ = cipher;
    ++position_;
    return cipher;
}

uint8_t TQnEncrypt::decipher(uint8_t cipher)
{
    const uint8_t clear = decipherByte(cipher, feedback_, static_cast<uint8_t>(position_), table_);
    // The feedback is the cipher byte in both directions; that is why readLine can resume anywhere
    // from the preceding byte in the file.
    feedback_ = cipher;
    ++position_;
    return clear;
}
