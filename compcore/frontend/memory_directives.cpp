// The "#memmap" and "#class" default stacks and "#ximport" (see
// memory_directives.h).
#include "compcore/frontend/memory_directives.h"

#include "compcore/base/addr24.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/xdata_tables.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/shell_settings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

uint16_t gMemmapStack[kDefaultStackSize] = {kPlaceAnymem};
uint16_t gMemmapTop = 0;
uint16_t gClassStack[kDefaultStackSize] = {kClassAuto};
uint16_t gClassTop = 0;

namespace {

constexpr unsigned kStackFullText = 428;
constexpr unsigned kStackEmptyText = 429;
constexpr unsigned kImportNameText = 2013;
constexpr unsigned kImportNotFoundText = 2014;
constexpr unsigned kImportMacroText = 2015;

// The file name of "#ximport": at most 511 characters.
constexpr int kImportNameSize = 512;
// A window offset from which the next byte belongs on the following page.
constexpr uint16_t kWindowPageLast = 0xEFFF;

// One default stack and how its value word is read.
struct DefaultStack {
    uint16_t* entries;
    uint16_t& top;
    uint16_t (*readWord)();
    uint16_t fallback;
};

uint16_t readMemmapWord()
{
    return parseMemoryClass();
}

uint16_t readClassWord()
{
    return parseStorageClassWord(matchToken);
}

// The word's value, its fallback when the word is none of the stack's.
uint16_t readValue(const DefaultStack& stack)
{
    const uint16_t value = stack.readWord();
    return value == kNoMemoryClass ? stack.fallback : value;
}

void runStackDirective(const DefaultStack& stack)
{
    skipSpacesInLine();
    if (matchToken("push")) {
        skipSpacesInLine();
        if (stack.top >= kDefaultStackSize - 1) {
            reportNumberedError(kStackFullText);
            return;
        }
        const uint16_t value = readValue(stack);
        stack.entries[++stack.top] = value;
    } else if (matchToken("pop")) {
        skipSpacesInLine();
        if (stack.top == 0) {
            reportNumberedError(kStackEmptyText);
            return;
        }
        --stack.top;
    } else {
        stack.entries[stack.top] = readValue(stack);
    }
}

// The file opened by "#ximport", closed whenever it goes out of scope.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using ImportFile = std::unique_ptr<FILE, FileCloser>;

void reportWithName(unsigned number, const char* name)
{
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, number, name);
    reportErrorAtCursor("%s", text);
}

// Reads the quoted file name, a slash stored as a backslash; false after
// error 2013.
bool readImportName(std::string& name)
{
    skipSpacesInLine();
    if (*gSourceCursor == '"')
        ++gSourceCursor;
    for (;;) {
        const char c = *gSourceCursor;
        if (c == '"') {
            ++gSourceCursor;
            return true;
        }
        if (c == '\r') {
            skipSpacesInLine();
            reportNumberedError(kImportNameText);
            return false;
        }
        if (c == 0 || static_cast<int>(name.size()) >= kImportNameSize - 1) {
            reportNumberedError(kImportNameText);
            return false;
        }
        name.push_back(c == '/' ? '\\' : c);
        ++gSourceCursor;
    }
}

// Opens the file as named, else beside the program (the name then becomes
// that path).
ImportFile openImport(std::string& name)
{
    if (FILE* file = std::fopen(name.c_str(), "rb"))
        return ImportFile(file);
    std::string beside = std::string(gExeDir) + name;
    if (beside.size() > kImportNameSize)
        beside.resize(kImportNameSize);
    FILE* file = std::fopen(beside.c_str(), "rb");
    if (file)
        name = beside;
    return ImportFile(file);
}

// The file's size in bytes, its read position back at the start.
uint64_t fileLength(FILE* file)
{
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return 0;
    const int64_t length = _ftelli64(file);
    _fseeki64(file, 0, SEEK_SET);
    return length > 0 ? static_cast<uint64_t>(length) : 0;
}

// One byte into the current code cache; a byte at the end of a window page
// lets the cache continue on the next page, which lies right behind it.
void emitImportByte(uint8_t byte)
{
    EmitCache& cache = *gCurrentCodeCache;
    const ADDR24 at = cache.current();
    emitByte(byte);
    if (at.offset >= kWindowPageLast)
        cache.setAddress(addr24Add(at, 1));
}

}  // namespace

void parseMemmapDirective()
{
    runStackDirective(DefaultStack{gMemmapStack, gMemmapTop, readMemmapWord, kPlaceRoot});
}

void parseClassDirective()
{
    runStackDirective(DefaultStack{gClassStack, gClassTop, readClassWord, kClassAuto});
}

uint8_t currentDefaultMemmap()
{
    return static_cast<uint8_t>(gMemmapStack[gMemmapTop]);
}

uint8_t currentDefaultClass()
{
    return static_cast<uint8_t>(gClassStack[gClassTop]);
}

void setCurrentDefaultClass(int8_t storageClass)
{
    gClassStack[gClassTop] = static_cast<uint16_t>(static_cast<int16_t>(storageClass));
}

void resetDefaultStackTops()
{
    gMemmapTop = 0;
    gClassTop = 0;
}

void resetDeclarationDefaults()
{
    if (gMemmapTop < kDefaultStackSize)
        gMemmapStack[gMemmapTop] = kPlaceAnymem;
    if (gClassTop < kDefaultStackSize)
        gClassStack[gClassTop] = kClassAuto;
    gDefaultFunctionFlags[1] = static_cast<uint8_t>(gDefaultFunctionFlags[1] & ~kFunctionUseIxBit);
}

uint16_t parseStorageClassWord(uint16_t (*match)(const char*))
{
    if (match("auto"))
        return kClassAuto;
    if (match("static"))
        return kClassStatic;
    return kNoClassWord;
}

void compileXimportDirective()
{
    std::string name;
    if (!readImportName(name))
        return;
    ImportFile file = openImport(name);
    if (!file) {
        char dropped[kIdentifierBufferSize];
        readIdentifier(dropped, 0);
        reportWithName(kImportNotFoundText, name.c_str());
        return;
    }
    const uint64_t length = fileLength(file.get());
    reserveXmemSpace(static_cast<uint32_t>(length + 4 > 0xFFFFFFFFu ? 0xFFFFFFFFu : length + 4));

    char macro[kIdentifierBufferSize] = {};
    if (!readIdentifier(macro, 0)) {
        reportWithName(kImportMacroText, "");
        return;
    }
    char value[32];
    std::snprintf(value, sizeof value, "0x%lxL",
                  static_cast<unsigned long>(addr24Physical(currentXmemAddress())));
    defineMacro(macro, value);

    setEmitAddress(currentXmemAddress());
    const auto length32 = static_cast<uint32_t>(length);
    emitCodeWord(static_cast<uint16_t>(length32 & 0xFFFF));
    emitCodeWord(static_cast<uint16_t>(length32 >> 16));
    uint8_t buffer[4096];
    uint64_t written = 0;
    while (written < length) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, length - written));
        const size_t got = std::fread(buffer, 1, want, file.get());
        for (size_t i = 0; i < got; ++i)
            emitImportByte(buffer[i]);
        written += got;
        if (got < want)
            break;
    }
    if (written < length) {
        // The file shrank or could not be read to its end: the length is
        // already in the image, so the rest is filled with zeros.
        reportWithName(kImportNotFoundText, name.c_str());
        for (; written < length; ++written)
            emitImportByte(0);
    }
}
