// File buffers: loading, saving, the compiler's view and the open-buffer list.
#include "gui/textstore/vrxfile.h"

#include "compcore/base/disk_path.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textstore/text_store_seam.h"
#include "gui/textstore/wait_cursor.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

cBufFile* gOpenBuffers = nullptr;
char gUntitledName[MAX_PATH] = "Untitled";

namespace {

const char* const kSourceFile = "gui\\common\\vrxfile";

constexpr uint32_t kCannotOpenText = 5023;
constexpr uint32_t kTooManyLinesText = 2081;
constexpr uint32_t kLineTooLongCaption = 2097;
constexpr uint32_t kLineTooLongText = 2098;
constexpr uint32_t kWarningCaption = 5001;
constexpr uint32_t kShortenQuestion = 5025;
constexpr uint32_t kChangedOnDiskQuestion = 5185;
constexpr int kLoadTableRoom = 256;
constexpr uint32_t kChunkSize = 16384;

void copyText(char* target, size_t size, const char* text)
{
    std::snprintf(target, size, "%s", text ? text : "");
}

// Closes a file handle with its holder.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool close()
    {
        if (!valid())
            return true;
        bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

// Reads a source in pieces as the line loader wants them: up to a count of
// characters, ending after a line feed. A failed read throws xFileOpen 5023.
class SourceReader {
public:
    SourceReader(HANDLE file, const char* name) : file_(file), name_(name), buffer_(kChunkSize) {}

    size_t readPiece(char* out, size_t most)
    {
        size_t count = 0;
        while (count < most && hasMore()) {
            const char c = take();
            out[count++] = c;
            if (c == '\n')
                break;
        }
        return count;
    }
    // Whether the file has bytes not yet read (reads on to learn it).
    bool hasMore() { return putBack_ >= 0 || next_ < filled_ || refill(); }
    // Makes c the next byte read.
    void putBack(char c) { putBack_ = static_cast<unsigned char>(c); }

private:
    char take()
    {
        if (putBack_ >= 0) {
            const char c = static_cast<char>(putBack_);
            putBack_ = -1;
            return c;
        }
        return buffer_[next_++];
    }
    bool refill()
    {
        uint32_t got = 0;
        if (!textStoreSeam().readSource(file_, buffer_.data(), static_cast<uint32_t>(buffer_.size()), got))
            throw xFileOpen(kCannotOpenText, name_, kSourceFile, __LINE__);
        next_ = 0;
        filled_ = got;
        return got > 0;
    }

    HANDLE file_;
    const char* name_;
    std::vector<char> buffer_;
    size_t next_ = 0;
    size_t filled_ = 0;
    int putBack_ = -1;
};

// Whether the last byte of a piece begins a double-byte character whose
// second byte is not in the piece.
bool endsInsideCharacter(const char* piece, size_t count)
{
    size_t i = 0;
    while (i < count)
        i += textStoreSeam().isLeadByte(static_cast<uint8_t>(piece[i])) ? 2 : 1;
    return i > count;
}

// Whether storing a piece as a line drops bytes of the file: anything behind
// the stored characters but its own line end. A CR that ends a piece cut at
// the length limit only ends that piece's line early (its LF, if any, makes
// the next, empty, line).
bool pieceDropsText(const char* piece, size_t count, size_t stored, bool cut)
{
    const std::string rest(piece + stored, count - stored);
    return !(rest.empty() || rest == "\n" || rest == "\r\n" || (rest == "\r" && cut));
}

// Collects the bytes of a saved file and writes them in chunks.
class SavedFileWriter {
public:
    explicit SavedFileWriter(HANDLE file) : file_(file) { buffer_.reserve(kChunkSize); }

    bool append(const char* bytes, size_t count)
    {
        buffer_.insert(buffer_.end(), bytes, bytes + count);
        return buffer_.size() < kChunkSize || flush();
    }
    bool flush()
    {
        if (buffer_.empty())
            return true;
        bool written = textStoreSeam().writeSaved(file_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
        buffer_.clear();
        return written;
    }

private:
    HANDLE file_;
    std::vector<char> buffer_;
};

// Free bytes on the drive the path names (the current drive when it names
// none); 0 when the system cannot tell.
double freeSpaceFor(const char* path)
{
    char root[4] = {};
    const char* rootName = nullptr;
    if (path[0] != '\0' && path[1] == ':') {
        root[0] = path[0];
        root[1] = ':';
        root[2] = '\\';
        rootName = root;
    }
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    if (!GetDiskFreeSpaceA(rootName, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0.0;
    return static_cast<double>(sectorsPerCluster) * bytesPerSector * freeClusters;
}

// The folder part of a path ("." when it has none).
std::string folderOf(const char* path)
{
    const char* slash = std::strrchr(path, '\\');
    const char* other = std::strrchr(path, '/');
    if (other && (!slash || other > slash))
        slash = other;
    if (slash)
        return std::string(path, static_cast<size_t>(slash - path + 1));
    if (path[0] != '\0' && path[1] == ':')
        return std::string(path, 2);
    return ".";
}

} // namespace

void setUntitledName(const char* text)
{
    copyText(gUntitledName, sizeof gUntitledName, text);
}

cBufFile::cBufFile(const char* fileName, bool isUntitledBuffer) : cBufLine(kLoadTableRoom)
{
    replaying = true;   // nothing of the construction is logged or announced
    untitled = isUntitledBuffer;
    if (untitled) {
        copyText(name, sizeof name, gUntitledName);
    } else {
        // Kept as a whole path spelled as on disk: the caption shows the
        // file's own name whichever name (the compiler's capitals, a short
        // name) reached it.
        copyText(name, sizeof name, spelledAsOnDisk(fileName).c_str());
        loadFile();
    }
    linkFront();
    loadSourceWatches(name, watchLists);
    replaying = false;
}

void cBufFile::loadFile()
{
    FileHandle file(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // Only a missing file may be created, to learn that it can be; a file
        // that exists but cannot be read is never touched.
        FileHandle probe(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid())
            throw xFileOpen(kCannotOpenText, name, kSourceFile, __LINE__);
        probe.close();
        DeleteFileA(name);
        return;   // one empty line; the file exists from the first save
    }

    WaitCursor wait;
    diskState_ = fileStateOfHandle(file.get());
    SourceReader reader(file.get(), name);
    deleteLines(0, LinesUsed);
    char piece[kMaxLineChars + 1];
    // An empty file is one empty line, and a final line feed is followed by one.
    bool more = true;
    while (more) {
        if (!insertLines(LinesUsed, 1)) {
            // At the limit, the empty line after a final line break holds no
            // text: the break is kept for the save, nothing is dropped.
            if (!reader.hasMore()) {
                finalBreakBeyondLimit_ = true;
                break;
            }
            showModalBox(GetActiveWindow(), loadResourceString(kTooManyLinesText), nullptr, MB_OK);
            loadDroppedText_ = true;
            break;
        }
        size_t count = reader.readPiece(piece, kMaxLineChars);
        const bool endsLine = count > 0 && piece[count - 1] == '\n';
        // A double-byte character is never cut in two: its first byte starts
        // the next piece.
        if (!endsLine && count == kMaxLineChars && endsInsideCharacter(piece, count) && reader.hasMore())
            reader.putBack(piece[--count]);
        piece[count] = '\0';
        // Only bytes still to come make a cut piece: a last line of exactly the
        // limit is whole.
        more = endsLine || reader.hasMore();
        const bool cut = !endsLine && more;
        if (cut) {
            std::string text = formatNumberedText(kLineTooLongText, static_cast<int>(LinesUsed),
                                                  static_cast<int>(kMaxLineChars));
            char caption[128];
            loadResourceStringInto(kLineTooLongCaption, caption, sizeof caption);
            showModalBox(GetActiveWindow(), text.c_str(), caption, MB_OK | MB_ICONWARNING);
        }
        const int stored = setLine(LinesUsed - 1, piece, false);
        if (pieceDropsText(piece, count, static_cast<size_t>(stored), cut))
            loadDroppedText_ = true;
    }
}

cBufFile::cBufFile(cBufFile& other) : cBufLine(other.lineCount())
{
    copyText(name, sizeof name, other.name);
    untitled = other.untitled;
    loadDroppedText_ = other.loadDroppedText_;
    finalBreakBeyondLimit_ = other.finalBreakBeyondLimit_;
    diskState_ = other.diskState_;
    replaying = true;
    {
        WaitCursor wait;
        insertLines(1, other.lineCount() - 1);
        for (int line = 0; line < other.lineCount(); ++line) {
            const char* text = other.lockLine(line);
            // A line the other cannot read is missing here too; the store
            // failure has been shown, and this buffer refuses every save.
            if (!text)
                markTextLost();
            setLine(line, text ? text : "", false);
            other.unlockLine(line, false);
        }
        if (other.textMayBeDamaged())
            markTextLost();
    }
    watchLists.assign(other.watchLists);
    linkFront();
    replaying = false;
    // The copy holds the same unsaved edits: it is as modified as the
    // original, so that a close after a failed save still asks.
    if (other.isModified())
        notifyModified();
}

cBufFile::~cBufFile()
{
    if (!untitled)
        saveSourceWatches(name, watchLists);
    if (prev)
        prev->next = next;
    else if (gOpenBuffers == this)
        gOpenBuffers = next;
    if (next)
        next->prev = prev;
}

void cBufFile::linkFront()
{
    prev = nullptr;
    next = gOpenBuffers;
    if (next)
        next->prev = this;
    gOpenBuffers = this;
}

cBufFile* cBufFile::findOpenBuffer(const char* fileName)
{
    for (cBufFile* buffer = gOpenBuffers; buffer; buffer = buffer->next)
        if (!buffer->untitled && sameFile(buffer->name, fileName))
            return buffer;
    return nullptr;
}

int cBufFile::writeLinesTo(std::ostream& out)
{
    // The compiler must not take a text with a line missing for the buffer's.
    for (int line = 0; line < LinesUsed; ++line) {
        const char* text = textMayBeDamaged() ? nullptr : lockLine(line);
        if (!text) {
            showStoreFailure();
            return -1;
        }
        out << text << '\n';
        unlockLine(line, false);
    }
    return LinesUsed;
}

bool cBufFile::spaceNeeded(double& needed)
{
    needed = 0.0;
    for (int line = 0; line < LinesUsed; ++line) {
        const char* text = lockLine(line);
        if (!text)
            return false;
        needed += static_cast<double>(strnlen(text, kMaxLineChars)) + 2.0;
        unlockLine(line, false);
    }
    return true;
}

cBufFile::WriteResult cBufFile::writeLinesToFile(const char* path)
{
    FileHandle file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return WriteResult::failed;
    SavedFileWriter writer(file.get());
    for (int line = 0; line < LinesUsed; ++line) {
        if (line > 0 && !writer.append("\r\n", 2))
            return WriteResult::failed;
        const char* text = lockLine(line);
        if (!text)
            return WriteResult::unreadable;
        const bool written = writer.append(text, strnlen(text, kMaxLineChars));
        unlockLine(line, false);
        if (!written)
            return WriteResult::failed;
    }
    if (finalBreakBeyondLimit_ && !writer.append("\r\n", 2))
        return WriteResult::failed;
    const bool flushed = writer.flush();
    return file.close() && flushed ? WriteResult::written : WriteResult::failed;
}

bool cBufFile::namesOwnFile(const char* target) const
{
    return !untitled && sameFile(name, target);
}

cBufFile::DiskChange cBufFile::diskChange() const
{
    if (untitled)
        return DiskChange::none;
    const FileState now = fileStateOf(name);
    if (now == diskState_)
        return DiskChange::none;
    return now.present ? DiskChange::changed : DiskChange::removed;
}

void cBufFile::acceptDiskState()
{
    diskState_ = fileStateOf(name);
    notifyModified();
}

bool cBufFile::reload()
{
    if (untitled)
        return false;
    {
        // Only a file that opens replaces the text.
        FileHandle probe(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid())
            return false;
    }
    replaying = true;
    loadDroppedText_ = false;
    finalBreakBeyondLimit_ = false;
    bool whole = true;
    try {
        loadFile();
    } catch (const xErr&) {
        whole = false;
    }
    replaying = false;
    clearUndo();
    if (whole)
        markClean();
    else
        notifyModified();
    return whole;
}

bool cBufFile::refuseOverwritingChange(const char* target)
{
    const FileState now = fileStateOf(target);
    if (!now.present || now == diskState_)
        return false;
    std::string question = formatNumberedText(kChangedOnDiskQuestion, name);
    char caption[128];
    loadResourceStringInto(kWarningCaption, caption, sizeof caption);
    if (showModalBox(GetActiveWindow(), question.c_str(), caption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) ==
        IDYES)
        return false;
    saveFailureShown_ = true;
    return true;
}

bool cBufFile::refuseUnsureText()
{
    showStoreFailure();
    saveFailureShown_ = true;
    return false;
}

bool cBufFile::saveTo(const char* target, bool adopt)
{
    saveFailureShown_ = false;
    // A line version the store lost cannot be written as the text.
    if (textMayBeDamaged())
        return refuseUnsureText();
    const bool ownFile = namesOwnFile(target);
    // Another program's change to the file is never written over unasked.
    if (ownFile && refuseOverwritingChange(target))
        return false;
    if (loadDroppedText_ && ownFile) {
        std::string question = formatNumberedText(kShortenQuestion, name);
        char caption[128];
        loadResourceStringInto(kWarningCaption, caption, sizeof caption);
        if (showModalBox(GetActiveWindow(), question.c_str(), caption,
                         MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) != IDYES) {
            saveFailureShown_ = true;
            return false;
        }
    }

    // One box tells of every store failure this save meets.
    QuietFailures quiet(*this);
    double needed = 0.0;
    if (!spaceNeeded(needed))
        return refuseUnsureText();
    // The target's own size is not counted as free.
    if (!(freeSpaceFor(target) > needed))
        return false;

    // The target keeps every byte until a complete copy replaces it.
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folderOf(target).c_str(), "VRX", 0, temporary) == 0)
        return false;
    const WriteResult result = writeLinesToFile(temporary);
    if (result != WriteResult::written ||
        !MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary);
        return result == WriteResult::unreadable ? refuseUnsureText() : false;
    }
    // The file now holds exactly the buffer's text.
    if (ownFile || adopt) {
        loadDroppedText_ = false;
        diskState_ = fileStateOf(target);
    }
    if (adopt) {
        copyText(name, sizeof name, fullPathName(target).c_str());
        untitled = false;
        markClean();
    }
    return true;
}
