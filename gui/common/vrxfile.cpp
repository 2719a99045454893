// File buffers: loading, saving, the compiler's view and the open-buffer list.
#include "gui/common/vrxfile.h"

#include "compcore/base/exceptions.h"
#include "gui/common/numbered_text.h"
#include "gui/common/text_store_seam.h"
#include "gui/common/wait_cursor.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Keeps text files in memory as lines and links each buffer into the list headed by gOpenBuffers.
// Loading reads the file through SourceReader, one piece per line; saving writes the lines through
// SavedFileWriter into a temporary file that then replaces the target. The constructors hold
// replaying true until the text is filled in and the buffer is linked. Wherever a line's text is
// read, lockLine is paired with unlockLine before the next line is touched.
cBufFile* gOpenBuffers = nullptr;
char gUntitledName[MAX_PATH] = "Untitled";

namespace {

const char* const kSourceFile = "gui\\common\\vrxfile";

constexpr uint32_t kCannotOpenText = 5023;
constexpr uint32_t kTooManyLinesText = 2081;
constexpr uint32_t kLineTooLongCaption = 2097;
constexpr uint32_t kLineTooLongText = 2098;
constexpr int kLoadTableRoom = 256;
constexpr uint32_t kChunkSize = 16384;

void copyText(char* target, size_t size, const char* text)
{
    // Text that is too long is cut and still terminated; null becomes the empty string.
    std::snprintf(target, size, "%s", text ? text : "");
}

// Closes a file handle with its holder.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { close(); }
    // Two holders of one handle would close it twice.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Answers whether the system closed the handle, so a save can report the failure. The handle
    // is marked invalid afterwards, which makes the destructor's second call do nothing.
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
// characters, ending after a line feed. The end of the file is known once a
// read finds nothing more. A failed read throws xFileOpen 5023.
class SourceReader {
public:
    // Only the pointer to the name is kept, so the name must outlive the reader.
    SourceReader(HANDLE file, const char* name) : file_(file), name_(name), buffer_(kChunkSize) {}

    bool atEnd() const { return atEnd_; }
    // Adds no terminator; the caller needs room for one more byte. A file holding "a" and a line
    // feed gives that piece with atEnd still false, then an empty piece with atEnd true, which
    // becomes the empty last line.
    size_t readPiece(char* out, size_t most)
    {
        size_t count = 0;
        while (count < most) {
            if (next_ == filled_ && !refill()) {
                atEnd_ = true;
                break;
            }
            const char c = buffer_[next_++];
            out[count++] = c;
            if (c == '\n')
                break;
        }
        return count;
    }

private:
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
    bool atEnd_ = false;
};

// Collects the bytes of a saved file and writes them in chunks.
class SavedFileWriter {
public:
    explicit SavedFileWriter(HANDLE file) : file_(file) { buffer_.reserve(kChunkSize); }

    // Writes only once 16384 bytes have gathered, so the caller must end with flush or the rest is
    // lost.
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
        // Emptied even after a failed write, so a caller must stop at the first false.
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
    // "C:\SRC\A.C" gives the root "C:\"; a null root asks about the current drive.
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
    // Computed as double, since the product can exceed 32 bits.
    return static_cast<double>(sectorsPerCluster) * bytesPerSector * freeClusters;
}

// The folder part of a path ("." when it has none).
std::string folderOf(const char* path)
{
    const char* slash = std::strrchr(path, '\\');
    const char* other = std::strrchr(path, '/');
    // Both separators are accepted, and the one further right ends the folder.
    if (other && (!slash || other > slash))
        slash = other;
    // The separator is kept: "C:\SRC\A.C" gives "C:\SRC\", while "C:A.C" gives "C:", the current
    // folder of that drive.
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
        copyText(name, sizeof name, fileName);
        CharUpperA(name);
        loadFile();
    }
    // Linked only after loading: if loadFile throws, no half-built buffer is left in the list.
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
        // The probe was opened without sharing, so it must be closed before the file can be
        // deleted.
        probe.close();
        DeleteFileA(name);
        return;   // one empty line; the file exists from the first save
    }

    WaitCursor wait;
    SourceReader reader(file.get(), name);
    // Removes the line the buffer starts with, so that each piece read gets a line of its own.
    deleteLines(0, LinesUsed);
    char piece[kMaxLineChars + 1];
    while (!reader.atEnd()) {
        // The line is inserted before its text is read. When no more fit, the lines loaded so far
        // stay in the buffer.
        if (!insertLines(LinesUsed, 1)) {
            showModalBox(GetActiveWindow(), loadResourceString(kTooManyLinesText), nullptr, MB_OK);
            break;
        }
        const size_t count = reader.readPiece(piece, kMaxLineChars);
        piece[count] = '\0';
        // A piece without a line feed before the end of the file was cut at kMaxLineChars; the
        // remainder goes into the next line. LinesUsed already counts this line, so the message
        // numbers it from 1.
        if ((count == 0 || piece[count - 1] != '\n') && !reader.atEnd()) {
            std::string text = formatNumberedText(kLineTooLongText, static_cast<int>(LinesUsed),
                                                  static_cast<int>(kMaxLineChars));
            char caption[128];
            loadResourceStringInto(kLineTooLongCaption, caption, sizeof caption);
            showModalBox(GetActiveWindow(), text.c_str(), caption, MB_OK | MB_ICONWARNING);
        }
        setLine(LinesUsed - 1, piece, false);
    }
}

cBufFile::cBufFile(cBufFile& other) : cBufLine(other.lineCount())
{
    copyText(name, sizeof name, other.name);
    untitled = other.untitled;
    replaying = true;
    {
        WaitCursor wait;
        // The new buffer already has one line, so a source of five lines needs four more.
        insertLines(1, other.lineCount() - 1);
        for (int line = 0; line < other.lineCount(); ++line) {
            const char* text = other.lockLine(line);
            setLine(line, text ? text : "", false);
            other.unlockLine(line, false);
        }
    }
    watchLists.assign(other.watchLists);
    linkFront();
    replaying = false;
}

cBufFile::~cBufFile()
{
    // An untitled buffer has no file to store its watches under.
    if (!untitled)
        saveSourceWatches(name, watchLists);
    if (prev)
        prev->next = next;
    else if (gOpenBuffers == this)
        gOpenBuffers = next;
    if (next)
        next->prev = prev;
}

// Puts the newest buffer at the head, so searches meet it first.
void cBufFile::linkFront()
{
    prev = nullptr;
    next = gOpenBuffers;
    if (next)
        next->prev = this;
    gOpenBuffers = this;
}

cBufFile* cBufFile::findOpenBuffer(char* fileName)
{
    // Changes the caller's string in place, so it must be writable. Untitled buffers are passed
    // over because their name does not stand for a file.
    CharUpperA(fileName);
    for (cBufFile* buffer = gOpenBuffers; buffer; buffer = buffer->next)
        if (!buffer->untitled && _stricmp(buffer->name, fileName) == 0)
            return buffer;
    return nullptr;
}

int cBufFile::writeLinesTo(std::ostream& out)
{
    for (int line = 0; line < LinesUsed; ++line) {
        const char* text = lockLine(line);
        // Ends every line with a line feed, the last one too, unlike writeLinesToFile.
        out << (text ? text : "") << '\n';
        unlockLine(line, false);
    }
    return LinesUsed;
}

double cBufFile::spaceNeeded()
{
    double needed = 0.0;
    for (int line = 0; line < LinesUsed; ++line) {
        const char* text = lockLine(line);
        // Counts two bytes of line end for every line, the last included: "ab" and "c" give 7,
        // while the saved file takes 5.
        needed += static_cast<double>(text ? strnlen(text, kMaxLineChars) : 0) + 2.0;
        unlockLine(line, false);
    }
    return needed;
}

bool cBufFile::writeLinesToFile(const char* path)
{
    // Empties a file that already exists, so saveTo passes a temporary path here and never the
    // target.
    FileHandle file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    SavedFileWriter writer(file.get());
    bool written = true;
    for (int line = 0; line < LinesUsed && written; ++line) {
        // The line end goes between lines, so "a" and "b" are saved without one after "b"; an
        // empty last line is what makes the file end with a line break.
        if (line > 0)
            written = writer.append("\r\n", 2);
        const char* text = lockLine(line);
        if (written && text)
            written = writer.append(text, strnlen(text, kMaxLineChars));
        unlockLine(line, false);
    }
    written = written && writer.flush();
    // close comes first in the expression so that it runs even after a failed write; a failure to
    // close also fails the save.
    return file.close() && written;
}

bool cBufFile::saveTo(char* target, bool adopt)
{
    CharUpperA(target);
    // Noted before the lines are read: if the count has risen after writing, some text could not
    // be read and the copy must not replace the target.
    const uint32_t readFailuresBefore = pageReadFailures();
    // The target's own size is not counted as free.
    if (!(freeSpaceFor(target) > spaceNeeded()))
        return false;

    // The target keeps every byte until a complete copy replaces it.
    char temporary[MAX_PATH];
    // The temporary file is made in the target's folder because the move below does not allow
    // copying to another volume. The call also creates the file, so each failure from here on has
    // to delete it.
    if (GetTempFileNameA(folderOf(target).c_str(), "VRX", 0, temporary) == 0)
        return false;
    const bool saved = writeLinesToFile(temporary) && pageReadFailures() == readFailuresBefore &&
                       MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!saved) {
        DeleteFileA(temporary);
        return false;
    }
    // Without adopt the buffer keeps its name and its modified state, as when saving a copy.
    if (adopt) {
        copyText(name, sizeof name, target);
        untitled = false;
        markClean();
    }
    return true;
}
