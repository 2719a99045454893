// How the watch window shows one watch: the type names, the declarator text,
// the value by type and the C literals of characters and strings, and the
// line of expression, type and value in columns that fit the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Type codes of a watch result; codes above kWatchTypeStruct count as it.
enum WatchType : std::uint8_t {
    kWatchTypeChar = 1,
    kWatchTypeInt = 2,
    kWatchTypeUnsigned = 3,
    kWatchTypeLong = 4,
    kWatchTypeUnsignedLong = 5,
    kWatchTypeFloat = 7,
    kWatchTypeVoid = 12,
    kWatchTypeStruct = 16,
};

// The value text shown for a watch without a value.
constexpr const char* kNoWatchValue = "????";
// The bytes of a string read from the target for a char pointer.
constexpr std::uint16_t kWatchStringBytes = 64;

// The type code clamped to kWatchTypeStruct.
std::uint8_t watchTypeIndex(std::uint8_t typeCode);
const char* watchTypeName(std::uint8_t typeIndex);

// The declarator's levels (4 bits each, lowest first, up to eight: low two
// bits 0 none, 1 array, 2 pointer, 3 function; bit 2 const) as C text.
std::string watchDeclaratorText(std::uint32_t declarator);
// "const " when the bits above the last level say so, the type name, the tag
// name of a tag type (when given), then the declarator text.
std::string watchTypeText(std::uint8_t typeCode, std::uint32_t declarator, const char* tagName);

// A character in single quotes, or the bytes up to their NUL in double
// quotes, with C escapes; a string stops once its escaped text is longer
// than 31 characters.
std::string cCharLiteral(std::uint8_t character);
std::string cStringLiteral(const std::uint8_t* bytes, std::size_t count);

// Reads kWatchStringBytes bytes at the 16-bit pointer for a string value.
using WatchStringReader = std::function<void(std::uint16_t pointer, std::uint8_t* bytes)>;
// The value text of a result by type index and declarator code.
std::string watchValueText(std::uint8_t typeIndex, std::uint32_t declarator, const std::uint8_t value[4],
                           const WatchStringReader& readString);

// The widths of a watch line's expression, type and value columns.
struct WatchColumns {
    int expression;
    int type;
    int value;
};
// The last character of a text cut to its column: what is seen is its start,
// not a shorter text of its own ("char~" for "char *", never "char").
constexpr char kWatchCutMark = '~';
// The columns of a window wide enough for them: 30, 16 and 29.
constexpr WatchColumns kWideWatchColumns{30, 16, 29};

// The narrowest the expression column gets, and the narrowest line whose
// value column shows every value whole (the type left out).
constexpr int kLeastWatchExpressionColumns = 8;
constexpr int kLeastWholeValueColumns = kLeastWatchExpressionColumns + 1 + kWideWatchColumns.value;

// The three texts of one watch's line.
struct WatchTexts {
    std::string expression;
    std::string type;
    std::string value;
};

// The columns for the watches' lines in a window that shows `visibleColumns`
// whole columns (0 or less: unknown). The wide columns where the whole wide
// line is seen; in a narrower window the expression and type columns only
// as wide as their longest texts, and narrower still until the values fit:
// the type first, down to 5 columns, then left out (its width 0), then the
// expression, down to 8 columns.
WatchColumns watchColumnsFor(int visibleColumns, const std::vector<WatchTexts>& watches);

// Expression, type and value left-aligned in their columns with one blank
// between (the wide columns give "%-30.30s %-16.16s %-29.29s"; a type column
// of width 0 is left out with its blank), cut to size; a text longer than
// its column ends in kWatchCutMark.
void formatWatchLine(char* buffer, std::size_t size, const char* expression, const char* type, const char* value,
                     const WatchColumns& columns = kWideWatchColumns);
