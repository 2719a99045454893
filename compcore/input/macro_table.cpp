/*
 * Stores macro definitions in a hashed table and applies the rules for defining, replacing and
 * removing them. A name is hashed to a bucket, and the bucket's slots are walked for one that
 * carries the name and is visible to the line being read, so the same name can give different
 * results as gInputState changes. Defining looks the name up first and inserts only when nothing
 * visible is found, since insertion itself checks nothing. The last few functions apply this to
 * gMacroTable for macros without parameters.
 */
#include "compcore/input/macro_table.h"

#include "compcore/base/qn_string.h"
#include "compcore/base/target_cpu.h"
#include "compcore/driver/map_file.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/macro_reader.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/dialect_names.h"

#include <windows.h>

#include <cstring>

MacroTable gMacroTable(kMacroTableBuckets);

namespace {

constexpr unsigned kPositionMacroText = 2139;
constexpr unsigned kRedefinitionText = 537;
constexpr unsigned kDialectMacroText = 3051;

const char* const kPositionMacroNames[] = {"__LINE__", "__FILE__", "__TIME__", "__DATE__"};

char* copyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

bool isPositionMacroName(const char* name)
{
    for (const char* reserved : kPositionMacroNames)
        if (std::strcmp(name, reserved) == 0)
            return true;
    return false;
}

}  // namespace

macroinfo::macroinfo(uint16_t parameters, uint8_t isFunctionLike, const char* text)
    : activeCount(0), parameterCount(parameters), functionLike(isFunctionLike), owner(kMacroShared),
      body(copyText(text))
{
}

// The body is copied, not shared, because each record deletes its own in the destructor.
macroinfo::macroinfo(const macroinfo& other)
    : activeCount(other.activeCount),
      parameterCount(other.parameterCount),
      functionLike(other.functionLike),
      owner(other.owner),
      body(copyText(other.body))
{
}

macroinfo::~macroinfo()
{
    delete[] body;
}

// Each step shifts by four bits and adds the byte; the top four bits are then folded into bits 4
// to 7 and cleared, so the hash stays below 2^28. "AB" gives 65, then 65 * 16 + 66 = 1106. Bytes
// from 0x80 up are added as negative numbers.
uint32_t macroHash(const char* name)
{
    uint32_t h = 0;
    for (const char* p = name; *p; ++p) {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        const uint32_t g = h & 0xF0000000u;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

namespace {

bool readingLibraryBody()
{
    return gInputState == kInputBodies || gInputState == kInputInterleavedBodies;
}

// A slot without a record counts as visible, so the owner is read only when there is one.
bool seenHere(const macroinfo* info)
{
    if (!info || info->owner == kMacroShared)
        return true;
    return info->owner == (readingLibraryBody() ? kMacroLibraryBody : kMacroProgram);
}

}  // namespace

// The library body test comes first, so it decides even in a BIOS compile.
uint8_t ownerOfDefinitionHere()
{
    if (readingLibraryBody())
        return kMacroLibraryBody;
    return gInputState == kInputProgram && !gBiosCompileFlag ? kMacroProgram : kMacroShared;
}

MacroSymbol<macroinfo>* lookupMacroEntry(MacroTable& table, const char* name)
{
    // Must be computed exactly as in insertMacroEntry, or stored names are not found.
    const uint16_t bucket = static_cast<uint16_t>(macroHash(name) % table.bucketCount());
    for (MacroSymbol<macroinfo>* slot = &table.head(bucket); slot; slot = slot->next)
        if (slot->name && sameNameText(slot->name, name) && seenHere(slot->info))
            return slot;
    return nullptr;
}

macroinfo* findMacro(MacroTable& table, const char* name)
{
    MacroSymbol<macroinfo>* slot = lookupMacroEntry(table, name);
    return slot ? slot->info : nullptr;
}

void insertMacroEntry(MacroTable& table, const char* name, macroinfo* info)
{
    const uint16_t bucket = static_cast<uint16_t>(macroHash(name) % table.bucketCount());
    table.freeSlot(bucket).hold(name, info);
}

void removeMacroName(MacroTable& table, const char* name)
{
    // Tested before the lookup, so these names are refused whether or not the table holds them.
    if (isPositionMacroName(name)) {
        char text[kDiagnosticTextSize];
        formatNumberedText(text, sizeof text, kPositionMacroText, name);
        reportErrorAtCursor("%s", text);
        return;
    }
    // Only a definition visible here is removed: an undefine in a library body leaves the
    // program's own macro alone.
    MacroSymbol<macroinfo>* slot = lookupMacroEntry(table, name);
    if (!slot)
        return;
    // An expansion slot must never point at a freed definition.
    forgetActiveMacro(slot->info);
    slot->release();
}

void removeMacroEntry(MacroTable& table, const char* name)
{
    removeMacroName(table, name);
}

bool defineMacroEntry(MacroTable& table, const char* name, const char* body, uint16_t parameterCount,
                      uint8_t functionLike, uint8_t owner)
{
    const char* start = body;
    while (isBlankChar(*start))
        ++start;
    // The trimmed copy goes whatever happens below (a warning can throw).
    struct TrimmedBody {
        const char* text;
        const char* original;
        ~TrimmedBody() { releaseTrimmedCopy(text, original); }
    } trimmed{trimmedCopy(start), start};

    mapAddMacro(name, definitionSourceLine());
    // Only visible definitions count as existing, so a program's macro and a library body's macro
    // of the same name can stand side by side in one bucket.
    if (macroinfo* existing = findMacro(table, name)) {
        if (lstrcmpA(existing->body, trimmed.text) == 0)
            return true;
        char message[kDiagnosticTextSize];
        // A macro the compiler defines or reads from the BIOS keeps its
        // value: the program's other one would silently count for nothing.
        if (const DialectName* dialect = owner == kMacroProgram ? dialectMacro(name) : nullptr) {
            formatNumberedText(message, sizeof message, kDialectMacroText, dialect->name, dialect->role,
                               dialect->name);
            reportErrorAtCursor("%s", message);
            return false;
        }
        formatNumberedText(message, sizeof message, kRedefinitionText, name);
        reportTrivialWarning("%s", message);
        return false;
    }
    macroinfo* info = new macroinfo(parameterCount, functionLike, trimmed.text);
    // The constructor leaves every record shared, so the owner has to be set before the entry can
    // be looked up.
    info->owner = owner;
    insertMacroEntry(table, name, info);
    return true;
}

bool replaceMacroBody(MacroTable& table, const char* name, const char* body, uint16_t parameterCount,
                      uint8_t functionLike)
{
    macroinfo* info = findMacro(table, name);
    if (!info)
        return false;
    info->activeCount = 0;
    info->parameterCount = parameterCount;
    info->functionLike = functionLike;
    const size_t length = std::strlen(body);
    // The length of the current text is the only known capacity. Replacing "1000" with "42" reuses
    // the storage; going back to "1000" then allocates, as the measured length is now 2. The new
    // copy is made before the old one is deleted.
    if (std::strlen(info->body) < length) {
        char* storage = copyText(body);
        delete[] info->body;
        info->body = storage;
    } else {
        std::memcpy(info->body, body, length + 1);
    }
    return true;
}

bool defineMacro(const char* name, const char* body)
{
    return defineMacroEntry(gMacroTable, name, body, 0, 0);
}

void undefineMacro(const char* name)
{
    removeMacroEntry(gMacroTable, name);
}

// The pointer refers to the record's own storage, so replacing or undefining the macro can change
// or free the text behind it.
const char* macroBody(const char* name)
{
    const macroinfo* info = findMacro(gMacroTable, name);
    return info ? info->body : nullptr;
}

void setMacro(const char* name, const char* body)
{
    // An empty body is still a non-null pointer, so a macro defined as nothing is replaced too.
    // Going through defineMacroEntry would keep the old body and warn.
    if (macroBody(name))
        replaceMacroBody(gMacroTable, name, body, 0, 0);
    else
        defineMacroEntry(gMacroTable, name, body, 0, 0);
}
