// A macro of the dialect's own where the program declares a name (see
// dialect_macro_place.h).
#include "compcore/input/dialect_macro_place.h"

#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/dialect_names.h"
#include "compcore/tables/unique_label.h"
#include "platform/services/resource_strings.h"

#include <cstring>
#include <string>

namespace {

constexpr unsigned kDialectNameText = 3050;

struct Place {
    uint16_t line;
    uint16_t column;
};

// Gives the source place of a character of the expanded line, or false when a map is absent or
// ends before the index.
bool placeAt(uint32_t index, Place& place)
{
    if (!gLineMap || !gColumnMap || index >= gLineMap->end || index >= gColumnMap->end)
        return false;
    place = {gLineMap->data[index], gColumnMap->data[index]};
    return true;
}

// The identifier the logical line (before expansion) has at the place.
std::string sourceWordAt(const Place& place)
{
    if (!gLineBuffer || !gRawLineMap || !gRawColumnMap)
        return std::string();
    // The raw line and its two maps run in parallel, so one index serves all three, up to the
    // shortest.
    for (uint32_t i = 0; i < gLineBuffer->end && i < gRawLineMap->end && i < gRawColumnMap->end; ++i) {
        if (gRawLineMap->data[i] != place.line || gRawColumnMap->data[i] != place.column)
            continue;
        const char* start = gLineBuffer->data + i;
        const char* end = start;
        if (!isIdentifierStart(*end))
            return std::string();
        while (end < gLineBuffer->data + gLineBuffer->end && isIdentifierChar(*end))
            ++end;
        return std::string(start, static_cast<size_t>(end - start));
    }
    return std::string();
}

}  // namespace

const DialectName* takeDialectMacroName(char* name, const char* what)
{
    // Only a line that expansion changed has text the source does not.
    if (gLineMap == gRawLineMap || !gSourceCursor || !gLineMapBase || gSourceCursor < gLineMapBase)
        return nullptr;
    // The cursor's offset in the expanded line is also its index in the line and column maps.
    const uint32_t index = static_cast<uint32_t>(gSourceCursor - gLineMapBase);
    Place place{};
    if (!placeAt(index, place))
        return nullptr;
    const std::string word = sourceWordAt(place);
    const DialectName* entry = word.empty() ? nullptr : dialectMacro(word.c_str());
    // The dialect's name alone is not enough: the macro must still be in the table.
    if (!entry || !findMacro(gMacroTable, entry->name))
        return nullptr;
    // The expansion stands where the macro's name stood.
    char* const start = gSourceCursor;
    Place next{};
    uint32_t at = index;
    while (gSourceCursor[0] && placeAt(at, next) && next.line == place.line && next.column == place.column) {
        ++gSourceCursor;
        ++at;
    }
    char* const after = gSourceCursor;
    // With no kind given by the caller, a '(' after the expansion and any blanks makes it a
    // function.
    if (!what) {
        const char* p = after;
        while (*p == ' ' || *p == '\t')
            ++p;
        what = *p == '(' ? "function" : "variable";
    }
    // The cursor goes back so that the error is reported at the macro's place, then forward so
    // that the caller reads on after the expansion.
    gSourceCursor = start;
    reportErrorAtCursor(loadResourceString(kDialectNameText), entry->name, entry->role, what);
    gSourceCursor = after;
    // The caller's buffer must hold at least 33 bytes. strncpy adds no zero when the label fills
    // all 32, so the terminator is set by hand.
    std::strncpy(name, makeUniqueLabel(entry->name), 32);
    name[32] = 0;
    return entry;
}
