// Scanning a library source (see lib_scan.h).
#include "compcore/input/lib_scan.h"

#include "compcore/base/disk_path.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/stream_print.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/input/lib_master.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr unsigned kCannotScanText = 728;
constexpr unsigned kHeaderOpenText = 2122;
constexpr unsigned kNoHeaderOpenText = 2123;
constexpr unsigned kHeaderNotClosedText = 2124;

constexpr const char kDescriptionMarker[] = "/* START FUNCTION DESCRIPTION";
constexpr const char kBeginHeaderMarker[] = "/*** beginheader";
constexpr const char kEndHeaderMarker[] = "/*** endheader";

constexpr int kScanLineSize = 512;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The library's physical lines, in pieces of at most 511 bytes; a piece that
// continues a longer line keeps that line's number.
class ScanSource {
public:
    ScanSource(TQnEncrypt& reader, FILE* plain) : reader_(reader), plain_(plain) {}

    bool next()
    {
        startsLine = endedLine_;
        if (endedLine_)
            line = nextLine_;
        length = 0;
        if (plain_) {
            int c = 0;
            while (length < kScanLineSize - 1 && (c = streamGetByte(plain_)) != EOF) {
                text[length++] = static_cast<char>(c);
                if (c == '\n')
                    break;
            }
            text[length] = 0;
            // The file is read from its start, byte by byte in binary mode:
            // the bytes read are its position. Asking the run-time library
            // costs two system calls at each line of a large library.
            endPosition += static_cast<uint32_t>(length);
            if (length == 0)
                return false;
            endedLine_ = text[length - 1] == '\n' || c == EOF;
        } else {
            if (!reader_.readLine(text, kScanLineSize))
                return false;
            length = std::strlen(text);
            endPosition = static_cast<uint32_t>(reader_.tell());
            endedLine_ = (length > 0 && text[length - 1] == '\n') ||
                         endPosition >= static_cast<uint32_t>(gEncryptedFileSize);
        }
        if (endedLine_)
            nextLine_ = static_cast<uint16_t>(line + 1);
        return true;
    }
    // Reads the rest of the current physical line.
    void finishLine()
    {
        while (!endedLine_ && next()) {
        }
    }
    uint32_t startPosition() const { return endPosition - static_cast<uint32_t>(length); }
    // The end of the file (after the last read).
    uint32_t position() const { return endPosition; }

    char text[kScanLineSize] = {};
    size_t length = 0;
    uint32_t endPosition = 0;
    uint16_t line = 0;        // the number of the current piece's line
    bool startsLine = true;   // the current piece starts its line

private:
    TQnEncrypt& reader_;
    FILE* plain_;
    bool endedLine_ = true;
    uint16_t nextLine_ = 0;
};

bool beginsWith(const char* text, const char* marker)
{
    return _strnicmp(text, marker, std::strlen(marker)) == 0;
}

bool isNameChar(char c)
{
    return hasCharClass(c, kIdentifierChar | kClassDot);
}

[[noreturn]] void structureError(const char* path, unsigned text, int line)
{
    setErrorFile(path, 0);
    reportFatalAt(line, 0, "%s", loadResourceString(text));
    throw xCCErrOvflo(__FILE__, __LINE__);   // errors suppressed: still end the scan
}

// Skips from p to the comment's "*/", reading further lines when needed; the
// line holding it has been read to its end.
void skipToCommentEnd(ScanSource& source, const char* p)
{
    for (;;) {
        if (std::strstr(p, "*/")) {
            source.finishLine();
            return;
        }
        if (!source.next())
            return;
        p = source.text;
    }
}

// The names after "/*** beginheader" up to "*/", over as many lines as needed.
void readModuleNames(ScanSource& source, const char* p, QModEntry& module)
{
    for (;;) {
        while (*p) {
            if (*p == ' ' || *p == '\t' || *p == ',') {
                ++p;
            } else if (*p == '*') {
                if (p[1] == '/') {
                    source.finishLine();
                    return;
                }
                ++p;
            } else if (isNameChar(*p)) {
                const char* start = p;
                while (isNameChar(*p))
                    p += charLengthAt(p);
                const size_t length = std::min(static_cast<size_t>(p - start), kModuleNameLimit);
                module.names.add(new QnString(std::string(start, length).c_str()));
            } else {
                break;   // the rest of this line is not part of the list
            }
        }
        source.finishLine();
        if (!source.next())
            return;
        p = source.text;
    }
}

// A description: its body runs from after the marker line to the line that
// closes the comment; its one name starts the first non-blank line.
void readDescription(ScanSource& source, QLibEntry* descriptions)
{
    source.finishLine();
    auto entry = std::make_unique<QModEntry>();
    entry->bodyStart = source.endPosition;
    entry->library = descriptions;
    do {
        if (!source.next())
            return;
    } while (source.text[0] == '\r' || source.text[0] == '\n');
    const char* p = source.text;
    while (isNameChar(*p))
        p += charLengthAt(p);
    const size_t length = std::min(static_cast<size_t>(p - source.text), kDescriptionNameLimit);
    entry->names.add(new QnString(std::string(source.text, length).c_str()));
    skipToCommentEnd(source, p);
    entry->bodyEnd = source.endPosition;
    descriptions->entries.add(entry.release());
}

}  // namespace

void scanLibrary(const char* path, QLibEntry* modules, QLibEntry* descriptions)
{
    TQnEncrypt reader(path);
    std::unique_ptr<FILE, FileCloser> plain;
    if (reader.handle() < 0) {
        plain.reset(std::fopen(diskPath(path), "rb"));
        if (!plain) {
            showMessage(1, loadResourceString(kCannotScanText), path);
            return;
        }
    }
    uint32_t time = 0;
    fileModificationTime(path, time);
    modules->time = descriptions->time = time;

    ScanSource source(reader, plain.get());
    std::unique_ptr<QModEntry> current;
    bool headerOpen = false;
    uint16_t lastMarkerLine = 0;
    while (source.next()) {
        if (!source.startsLine)
            continue;
        if (beginsWith(source.text, kDescriptionMarker)) {
            readDescription(source, descriptions);
        } else if (beginsWith(source.text, kBeginHeaderMarker)) {
            if (headerOpen)
                structureError(path, kHeaderOpenText, source.line + 1);
            if (current) {
                current->bodyEnd = source.startPosition();
                modules->entries.add(current.release());
            }
            current = std::make_unique<QModEntry>();
            current->library = modules;
            readModuleNames(source, source.text + std::strlen(kBeginHeaderMarker), *current);
            current->headerStart = source.endPosition;
            current->headerLine = source.line;
            headerOpen = true;
            lastMarkerLine = source.line;
        } else if (beginsWith(source.text, kEndHeaderMarker)) {
            if (!headerOpen)
                structureError(path, kNoHeaderOpenText, source.line + 1);
            current->headerEnd = current->bodyStart = source.startPosition();
            current->bodyLine = source.line;
            headerOpen = false;
            skipToCommentEnd(source, source.text + std::strlen(kEndHeaderMarker));
            lastMarkerLine = source.line;
        }
    }
    if (current) {
        if (headerOpen)
            structureError(path, kHeaderNotClosedText, lastMarkerLine + 1);
        current->bodyEnd = source.position();
        modules->entries.add(current.release());
    }
}
