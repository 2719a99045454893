// The map file of a compile.
#include "compcore/driver/map_file.h"

#include "compcore/base/output_files.h"
#include "compcore/base/output_names.h"
#include "compcore/base/stream_print.h"
#include "compcore/codegen/operand.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_info.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/input/lib_master.h"
#include "compcore/tables/cc_stab.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string_view>

// Collects what a compile defines and prints it as a text map. mapAddFunction, mapAddMacro,
// mapAddSymbol and mapAddLocalCopy fill shared lists, while mapSetFunctionEnd and mapAddCall add
// sizes and calls to entries already there. writeMapFile then prints the lists section by section,
// ends with the call graph and empties everything. openMapFile has to run before the first entry
// is added, since it clears the lists. The function and macro lists own their entries; the index,
// the pending sizes and the current entry are bare pointers into them.
FILE* gMapStream = nullptr;
std::map<std::string, MapFileEntry*> gMapIndex;
std::vector<std::unique_ptr<MapFileEntry>> gMapRootFunctions;
std::vector<std::unique_ptr<MapFileEntry>> gMapXmemFunctions;
std::vector<std::unique_ptr<MapFileEntry>> gMapMacros;
std::vector<MapFileEntry*> gMapPendingSizes;
MapFileEntry* gMapCurrentEntry = nullptr;
std::list<std::string> gMapCallPath;
int gMapCallDepth = 0;
std::vector<MapSymbolRecord> gMapSymbolList;

namespace {

constexpr uint16_t kXmemOffsetStart = 0xE000;
constexpr uint8_t kKindAuto = 2;
constexpr size_t kFileColumn = 31;
constexpr char kHiddenName[] = "####";

void put(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void put(const char* format, ...)
{
    // With no open stream the text is dropped, so the writers need no check of their own.
    if (!gMapStream)
        return;
    va_list arguments;
    va_start(arguments, format);
    printToStreamV(gMapStream, format, arguments);
    va_end(arguments);
}

// The file and line of a new entry: the diagnostics' current file and the
// line that defines the name.
void placeEntry(MapFileEntry& entry, int32_t line)
{
    const char* file = gErrorState.fileName;
    if (!file || !file[0])
        return;
    entry.file = file;
    entry.line = line;
}

// Whether each file named in the map is enciphered, asked of the file once
// while a map is written: the question looks at the file on disk, and a map
// names the same few files at thousands of entries.
std::map<std::string, bool, std::less<>> gEncryptedFiles;

bool fromEncryptedFile(const char* file)
{
    if (!file || !file[0])
        return false;
    // The transparent comparator std::less<> lets the name be looked up without building a
    // std::string.
    const auto known = gEncryptedFiles.find(std::string_view(file));
    if (known != gEncryptedFiles.end())
        return known->second;
    const bool encrypted = isEncryptedFile(file);
    gEncryptedFiles.emplace(file, encrypted);
    return encrypted;
}

// Names from an enciphered library are hidden unless the library documents
// them.
const char* shownName(const std::string& name, const char* file)
{
    if (!fromEncryptedFile(file))
        return name.c_str();
    QModEntry* described = nullptr;
    // The result points into the caller's name or at the constant, so it must be used while the
    // name lives.
    return findLibraryFunction(name.c_str(), &described, nullptr) ? name.c_str() : kHiddenName;
}

void writeFileColumn(const std::string& file, int32_t line)
{
    if (file.empty())
        return;
    put("%-31s %5d", shortMapFileName(file).c_str(), static_cast<int>(line));
}

void writeMapEntries(const std::vector<std::unique_ptr<MapFileEntry>>& entries)
{
    for (const auto& entry : entries) {
        put(" %s", writeMapAddress(entry->address).c_str());
        // Labels have no size of their own, and a function still at 0 never got one; both print
        // "*" in the same 9 columns as a number.
        if (!entry->isFunction || entry->size == 0)
            put("%9s", "*");
        else
            put("%9d", static_cast<int>(entry->size));
        put("   %-31s ", shownName(entry->name, entry->file.c_str()));
        writeFileColumn(entry->file, entry->line);
        put("\n");
    }
}

const char* symbolFile(const symbol& entry)
{
    return entry.file ? entry.file : "";
}

// From the size column on: size, name, file column, line and type.
void writeSymbolTail(const MapSymbolRecord& record)
{
    symbol& entry = *record.entry;
    const MakeObject operand(&entry);
    // The temporary string from shortMapFileName lives until this call ends, so its c_str() must
    // not be kept beyond it.
    put("%9u   %-31s %-31s %5d  %-16s\n", static_cast<unsigned>(entry.size),
        shownName(record.name, symbolFile(entry)), shortMapFileName(symbolFile(entry)).c_str(),
        static_cast<int>(entry.line), typeNameOf(operand));
}

void writeSegment(const char* name, ADDR24 origin, uint32_t size)
{
    put("%-20s%02x:%04x    %06x\n", name, origin.page, origin.offset, static_cast<unsigned>(size));
}

void writeCallTree(MapFileEntry& entry)
{
    for (int level = 0; level < gMapCallDepth; ++level)
        put("   ");
    put("%s", shownName(entry.name, entry.file.c_str()));
    // gMapCallPath holds the names from the root down to the caller. With premain calling main and
    // main calling itself, the inner main is found on the path and the descent stops; without this
    // test it would not end.
    if (std::find(gMapCallPath.begin(), gMapCallPath.end(), entry.name) != gMapCallPath.end()) {
        put("->***recurses***\n");
        return;
    }
    // A function already expanded elsewhere is not expanded again. One without calls is simply
    // printed again, as there is nothing above to refer to.
    if (entry.visited && !entry.calledNames.empty()) {
        put("->**see above**\n");
        return;
    }
    entry.visited = 1;
    gMapCallPath.push_back(entry.name);
    put("\n");
    for (const std::string& called : entry.calledNames) {
        ++gMapCallDepth;
        const auto found = gMapIndex.find(called);
        // Called names that have no entry in the index are skipped without a line.
        if (found != gMapIndex.end())
            writeCallTree(*found->second);
        --gMapCallDepth;
    }
    gMapCallPath.pop_back();
}

}  // namespace

MapFileEntry::MapFileEntry(std::string entryName, ADDR24 entryAddress, uint8_t function, bool makeCurrent)
    : isFunction(function), name(std::move(entryName)), address(entryAddress)
{
    if (makeCurrent)
        gMapCurrentEntry = this;
}

MapFileEntry::~MapFileEntry()
{
    // Destroying an entry resets the pointer, so mapAddCall cannot reach a freed one. Growth of
    // the lists moves the unique_ptrs and destroys no entry.
    gMapCurrentEntry = nullptr;
}

void mapAddSymbol(symbol* entry)
{
    if (!entry)
        return;
    MapSymbolRecord record;
    // The name is copied, but the symbol is read again when the map is written, so it must stay in
    // place until then.
    record.entry = entry;
    record.name = entry->name ? entry->name : "";
    gMapSymbolList.push_back(std::move(record));
}

void mapAddLocalCopy(const char* function, const symbol* entry, uint8_t viaIx)
{
    if (!entry)
        return;
    // The copy takes the entry with its dimensions.
    const auto* begin = reinterpret_cast<const uint8_t*>(entry);
    MapSymbolRecord record;
    // This is a copy of the bytes: pointers inside it, such as file, still refer to the original's
    // text, which must outlive the map.
    record.copyStorage.assign(begin, begin + symbolStorageSize(entry));
    // The pointer leads into the record's own storage. Moving the record keeps that buffer and the
    // pointer valid; copying it would leave the pointer in the source's buffer.
    record.entry = reinterpret_cast<symbol*>(record.copyStorage.data());
    record.name = std::string(function ? function : "") + ":" + (entry->name ? entry->name : "");
    record.viaIx = viaIx;
    gMapSymbolList.push_back(std::move(record));
}

void clearMapEntries()
{
    gEncryptedFiles.clear();
    gMapSymbolList.clear();
    gMapIndex.clear();
    gMapPendingSizes.clear();
    gMapRootFunctions.clear();
    gMapXmemFunctions.clear();
    gMapMacros.clear();
    gMapCurrentEntry = nullptr;
}

void openMapFile()
{
    if (gMapStream) {
        closeOutput(gMapStream);
        gMapStream = nullptr;
    }
    // Cleared before the name is tested, so a compile without a file name also starts with empty
    // lists.
    clearMapEntries();
    if (!gCompileFileName[0])
        return;
    gMapStream = openOutput(outputPath(gCompileFileName, CompileOutput::Map), "wt");
}

void mapAddFunction(const char* name, ADDR24 address, int isFunction, int32_t line)
{
    auto entry = std::make_unique<MapFileEntry>(name, address, static_cast<uint8_t>(isFunction), true);
    placeEntry(*entry, line);
    // emplace keeps the first entry under a name; a later one of the same name is still listed,
    // but lookups by name find the first.
    gMapIndex.emplace(entry->name, entry.get());
    // Offsets from 0xE000 up go to the xmem list: 0xDFFF is root, 0xE000 is xmem.
    auto& list = address.offset > kXmemOffsetStart - 1 ? gMapXmemFunctions : gMapRootFunctions;
    list.push_back(std::move(entry));
}

void mapSetFunctionEnd(const char* name, ADDR24 end)
{
    const auto found = gMapIndex.find(name);
    if (found == gMapIndex.end())
        return;
    MapFileEntry& entry = *found->second;
    // Both ends are turned into physical addresses first, so the difference holds even when their
    // pages differ.
    entry.size = static_cast<int32_t>(addr24Physical(end)) - static_cast<int32_t>(addr24Physical(entry.address));
    // An end equal to the start gives no size yet. The entry waits, and the next nonzero size is
    // given to all that wait: two waiting entries followed by one of 64 bytes all show 64.
    if (entry.size == 0) {
        gMapPendingSizes.push_back(&entry);
        return;
    }
    for (MapFileEntry* pending : gMapPendingSizes)
        pending->size = entry.size;
    gMapPendingSizes.clear();
}

void mapAddCall(const char* name)
{
    if (gMapCurrentEntry)
        gMapCurrentEntry->calledNames.insert(name);
}

void mapAddMacro(const char* name, int32_t line)
{
    // Not made current, so calls that follow a macro definition still go to the function being
    // compiled. Macros are not put in the index either.
    auto entry = std::make_unique<MapFileEntry>(name, gNullAddress, 0, false);
    placeEntry(*entry, line);
    gMapMacros.push_back(std::move(entry));
}

std::string writeMapAddress(ADDR24 address)
{
    char text[16];
    // Both forms are 7 characters wide: page 0x0e with offset 0xe123 gives "0e:e123", page 0 with
    // offset 0x1a2b gives "   1a2b".
    if (address.page != 0)
        std::snprintf(text, sizeof text, "%02x:%04x", address.page, address.offset);
    else
        std::snprintf(text, sizeof text, "   %04x", address.offset);
    return text;
}

std::string shortMapFileName(const std::string& path)
{
    // Cut to the column width first, then at the last backslash, which is kept: "C:\LIB\A.LIB"
    // gives "\A.LIB". A file name longer than 31 characters loses its beginning.
    std::string text = path.size() > kFileColumn ? path.substr(path.size() - kFileColumn) : path;
    const size_t slash = text.find_last_of('\\');
    return slash == std::string::npos ? text : text.substr(slash);
}

void writeCallGraph(const char* root)
{
    const auto found = gMapIndex.find(root);
    if (found == gMapIndex.end()) {
        put("No call graph information available.\n");
        return;
    }
    gMapCallPath.clear();
    gMapCallDepth = 0;
    // The visited marks stay set until the entries are cleared, so a second graph from the same
    // entries would refer back to the first.
    writeCallTree(*found->second);
    gMapCallPath.clear();
}

void writeMapFile()
{
    const bool anyEncrypted =
        std::any_of(gMapSymbolList.begin(), gMapSymbolList.end(),
                    [](const MapSymbolRecord& record) { return fromEncryptedFile(symbolFile(*record.entry)); });
    if (anyEncrypted)
        put("Encrypted file symbols will show as \"%s\"\n", kHiddenName);
    put("// Compilers view of MMU. Note these values are determined by the origin statements in the BIOS.\n");
    put("%-20s%-11s%s\n", "//Segment ", "Origin", "Size");
    const CompileInfo& info = gCompileInfo;
    writeSegment("Root Code", info.codeStart, addr24Value(info.codeEnd) - addr24Value(info.codeStart));
    // Start minus end, the reverse of the code segment: the data end is taken as the lower
    // address.
    writeSegment("Root Data", info.dataStart, addr24Value(info.dataStart) - addr24Value(info.dataEnd));
    // Without xmem code there is no highest xmem address (the null address):
    // the segment is empty, not the distance down to address 0.
    const uint32_t xmemStart = addr24Physical(info.xmemCodeStart);
    const uint32_t xmemEnd = addr24Physical(info.xmemCodeEnd);
    writeSegment("Xmem Code", info.xmemCodeStart, xmemEnd > xmemStart ? xmemEnd - xmemStart : 0);
    put("\n\n\n");

    put("// Function mapping and source reference.\n");
    put("// * The size of labels is indeterminate and so is denoted with an asterisk.\n");
    put("%-8s%9s   %-32s%-29s%s\n", "//  Addr", "Size", "Function", "File", "Line Num");
    writeMapEntries(gMapRootFunctions);
    writeMapEntries(gMapXmemFunctions);
    put("\n\n");

    put("// Global/static data symbol mapping and source reference.\n");
    put("%-8s%9s   %-32s%-29s%s  %s\n", "//  Addr", "Size", "Symbol", "File", "Line Num", "Type");
    for (const MapSymbolRecord& record : gMapSymbolList) {
        // The kind decides the section, not the way a record was added: a local copy of another
        // kind is listed here under its "function:variable" name.
        if (record.entry->kind == kKindAuto)
            continue;
        put(" %s", writeMapAddress(record.entry->address).c_str());
        writeSymbolTail(record);
    }
    put("\n");

    put("// Parameter and local auto symbol mapping and source reference.\n");
    put("%-8s%8s%9s   %-32s%-29s%s  %s\n", "//Offset", "Rel. to", "Size", "Symbol", "File", "Line Num", "Type");
    for (const MapSymbolRecord& record : gMapSymbolList) {
        if (record.entry->kind != kKindAuto)
            continue;
        // For autos the value is printed as a signed offset from the register named beside it.
        put("   %5d%8s", static_cast<int>(record.entry->value), record.viaIx ? "IX" : "SP");
        writeSymbolTail(record);
    }
    put("\n\n");

    put("// Macro listing and source reference.\n");
    put("%-35s%-29s%s\n", "//  Name", "File", "Line Num");
    for (const auto& entry : gMapMacros) {
        put("   %-31s ", shownName(entry->name, entry->file.c_str()));
        writeFileColumn(entry->file, entry->line);
        put("\n");
    }
    put("\n\n");

    put("// Function call graph.\n");
    writeCallGraph("premain");

    if (gMapStream) {
        closeOutput(gMapStream);
        gMapStream = nullptr;
    }
    // Runs even when no stream was open, so no entry or bare pointer is carried into the next
    // compile.
    clearMapEntries();
}
