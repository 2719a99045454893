// The index files of a library (see lib_index.h).
#include "compcore/input/lib_index.h"

#include "compcore/base/disk_path.h"
#include "compcore/base/output_files.h"
#include "compcore/base/path_completion.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/lib_scan.h"
#include "compcore/project/project_main_window.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Stores a library's scan result in a little-endian binary file and restores it, so that an
// unchanged library under gExeDir need not be scanned again. Reading takes the whole file into
// memory, parses and checks it into plain structs, and only then fills the library entry; writing
// builds the same field sequence in memory and replaces the file with it. A change to the layout
// must be made in parseIndex and writeIndexFile together. When reading returns false,
// loadLibraryIndex clears the entries and scans the library.
constexpr unsigned kCannotOpenText = 510;
constexpr unsigned kDamagedIndexText = 146;

// Reads little-endian fields from a byte image and notes any read past its end.
class IndexImage {
public:
    explicit IndexImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    bool u16(uint16_t& value)
    {
        if (!has(2))
            return false;
        // The low byte comes first: the bytes 34 12 read as 0x1234.
        value = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool u32(uint32_t& value)
    {
        if (!has(4))
            return false;
        value = static_cast<uint32_t>(bytes_[at_]) | static_cast<uint32_t>(bytes_[at_ + 1]) << 8 |
                static_cast<uint32_t>(bytes_[at_ + 2]) << 16 | static_cast<uint32_t>(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    // A text of L bytes (1 to limit + 1) whose only zero is its last byte.
    bool text(std::string& value, size_t limit)
    {
        uint16_t length = 0;
        // The stored length counts the closing zero, so a text of limit characters has length
        // limit + 1.
        if (!u16(length) || length < 1 || length > limit + 1 || !has(length))
            return false;
        const char* start = reinterpret_cast<const char*>(&bytes_[at_]);
        // The last byte is tested first, which keeps strlen inside the image; a smaller strlen
        // means a zero within the text. "AB" is stored as 03 00 41 42 00.
        if (start[length - 1] != 0 || std::strlen(start) != static_cast<size_t>(length - 1))
            return false;
        value.assign(start, length - 1u);
        at_ += length;
        return true;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    // at_ moves only after a successful check, so it never passes the size and the subtraction
    // cannot wrap.
    bool has(size_t count) const { return bytes_.size() - at_ >= count; }

    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

struct IndexModule {
    uint32_t headerStart, headerEnd;
    uint16_t headerLine;
    uint32_t bodyStart, bodyEnd;
    uint16_t bodyLine;
    std::vector<std::string> names;
};

// Holds the parsed file apart from the library entry, so that a fault found in the last module
// still leaves the entry untouched.
struct IndexContents {
    uint32_t time = 0;
    std::string path;
    std::vector<IndexModule> modules;
};

// Every length, count and offset checked against the file and the library.
bool parseIndex(IndexImage& image, uint32_t librarySize, IndexContents& out)
{
    uint16_t count = 0;
    if (!image.u32(out.time) || !image.text(out.path, kPathLimit) || !image.u16(count))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        IndexModule module{};
        uint16_t names = 0;
        if (!image.u32(module.headerStart) || !image.u32(module.headerEnd) || !image.u16(module.headerLine) ||
            !image.u32(module.bodyStart) || !image.u32(module.bodyEnd) || !image.u16(module.bodyLine) ||
            !image.u16(names))
            return false;
        // The chain of comparisons leaves only bodyEnd to be held against the size. Empty spans
        // pass. Header 10 to 40 and body 40 to 90 fit a library of 90 bytes, while a bodyEnd of 91
        // fails.
        if (module.headerStart > module.headerEnd || module.headerEnd > module.bodyStart ||
            module.bodyStart > module.bodyEnd || module.bodyEnd > librarySize)
            return false;
        for (uint16_t n = 0; n < names; ++n) {
            std::string name;
            if (!image.text(name, kIndexNameLimit))
                return false;
            module.names.push_back(std::move(name));
        }
        out.modules.push_back(std::move(module));
    }
    // Bytes left over mean that the counts do not describe this file, so it is refused as well.
    return image.atEnd();
}

uint32_t fileSizeOf(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A size of 0 for an unreadable library makes parseIndex refuse any module with a nonzero
    // offset.
    if (!GetFileAttributesExA(diskPath(path), GetFileExInfoStandard, &data))
        return 0;
    // A file of 4 GB or more gets the largest 32-bit value; its low half alone would look like a
    // small size.
    return data.nFileSizeHigh ? 0xFFFFFFFFu : data.nFileSizeLow;
}

bool beginsWithIgnoringCase(const std::string& text, const char* start)
{
    const size_t length = std::strlen(start);
    // The size test comes first so that the comparison never reads past a short text; it also
    // refuses a text equal to the prefix.
    return text.size() > length && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(),
                                                  static_cast<int>(length), start,
                                                  static_cast<int>(length)) == CSTR_EQUAL;
}

void writeU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void writeU32(std::vector<uint8_t>& out, uint32_t value)
{
    writeU16(out, static_cast<uint16_t>(value));
    writeU16(out, static_cast<uint16_t>(value >> 16));
}

void writeText(std::vector<uint8_t>& out, const char* text)
{
    const size_t length = std::strlen(text) + 1;
    writeU16(out, static_cast<uint16_t>(length));
    out.insert(out.end(), text, text + length);
}

}  // namespace

std::string indexFileName(const char* libraryPath, const char* extension)
{
    std::string name = libraryPath;
    const size_t slash = name.find_last_of("\\/:");
    const size_t dot = name.find_last_of('.');
    // Only a dot after the last separator starts an extension: C:\LIB.V1\MATH becomes
    // C:\LIB.V1\MATH.MD1.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name + "." + extension;
}

bool readIndexFile(QLibEntry* library, const char* extension)
{
    const std::string name = indexFileName(library->path.text(), extension);
    // A missing index returns false without a message, unlike one that exists but cannot be read.
    if (!fileExists(name.c_str()))
        return false;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(diskPath(name.c_str()), bytes)) {
        reportErrorAtCursor(loadResourceString(kCannotOpenText), name.c_str());
        return false;
    }
    IndexImage image(std::move(bytes));

    IndexContents contents;
    // The offsets are checked against the library's present size, so the index of a library that
    // has since shrunk can count as damaged.
    const bool intact = parseIndex(image, fileSizeOf(library->path.text()), contents);
    // A sound index of another library would redirect reads to that file.
    if (!intact || !samePath(contents.path.c_str(), library->path.text())) {
        showMessage(0, loadResourceString(kDamagedIndexText), name.c_str());
        return false;
    }
    // Libraries outside the installation folder are scanned at every load.
    if (!beginsWithIgnoringCase(contents.path, gExeDir) || !fileExists(contents.path.c_str()))
        return false;

    // From here on the entry changes, and a false result leaves it filled; loadLibraryIndex clears
    // it before scanning.
    library->time = contents.time;
    library->path = QnString(contents.path.c_str());
    for (const IndexModule& read : contents.modules) {
        auto module = std::make_unique<QModEntry>();
        module->headerStart = read.headerStart;
        module->headerEnd = read.headerEnd;
        module->headerLine = read.headerLine;
        module->bodyStart = read.bodyStart;
        module->bodyEnd = read.bodyEnd;
        module->bodyLine = read.bodyLine;
        // unregisterModuleNames builds its key from this link, so it must name the entry the
        // module is registered under.
        module->library = library;
        for (const std::string& text : read.names)
            module->names.add(new QnString(text.c_str()));
        library->entries.add(module.release());
    }
    // Compares the time from the index with the file's. isStale also stores the present time in
    // the entry, so asking a second time would hide the change.
    return !QLibEntry::isStale(library);
}

bool writeIndexFile(QLibEntry* library, const char* extension)
{
    // The fields go out in the order parseIndex reads them: time, path, module count, then the
    // spans, lines and names of each module.
    std::vector<uint8_t> out;
    writeU32(out, library->time);
    writeText(out, library->path.text());
    writeU16(out, library->entries.count());
    for (auto* node = library->entries.head(); node; node = node->next) {
        const QModEntry* module = node->item;
        writeU32(out, module->headerStart);
        writeU32(out, module->headerEnd);
        writeU16(out, module->headerLine);
        writeU32(out, module->bodyStart);
        writeU32(out, module->bodyEnd);
        writeU16(out, module->bodyLine);
        writeU16(out, module->names.count());
        for (auto* nameNode = module->names.head(); nameNode; nameNode = nameNode->next)
            writeText(out, nameNode->item->text());
    }
    // Another compile may read the index meanwhile: it finds the earlier
    // whole file or this one.
    replaceFile(indexFileName(library->path.text(), extension), out.data(), out.size());
    return true;
}
