// How the watch window shows one watch.
#include "gui/textstore/watch_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdarg>
#include <cstring>

namespace {

// Turns a watch's type code, declarator and four value bytes into C-like texts and lays them out
// as one line of the watch window. A declarator packs eight levels of four bits, lowest first,
// each with a kind and a const bit; the first level without a kind ends it. The type and value
// texts are built separately, watchColumnsFor measures a whole set of them against the visible
// width, and formatWatchLine pads or cuts each to the chosen columns. Nothing is kept between
// calls.
constexpr const char* kTypeNames[] = {
    "null",   "char",    "int",     "unsigned int", "long",    "unsigned long", "type 6",  "float",   "type 8",
    "type 9", "type 10", "label",   "void",         "type 13", "type 14",       "type 15", "struct",
};
static_assert(sizeof kTypeNames / sizeof kTypeNames[0] == kWatchTypeStruct + 1, "one name per type index");

constexpr int kDeclaratorLevels = 8;
constexpr std::uint32_t kLevelKindMask = 0x3;
constexpr std::uint32_t kLevelConstBit = 0x4;
enum LevelKind : std::uint32_t { kLevelNone = 0, kLevelArray = 1, kLevelPointer = 2, kLevelFunction = 3 };

// A declarator of a plain value, and of a const one.
constexpr std::uint32_t kPlainDeclarator = 0;
constexpr std::uint32_t kConstDeclarator = kLevelConstBit;
// A char pointer, shown as the string it points at.
constexpr std::uint32_t kStringDeclarator = kLevelPointer;

// The escaped text is cut once it is longer than this.
constexpr std::size_t kMaxLiteralText = 31;

struct Escape {
    std::uint8_t character;
    const char* text;
};
// Shared by character and string literals, so both kinds of quote are escaped in either one.
constexpr Escape kEscapes[] = {
    {'\a', "\\a"}, {'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"},  {'\v', "\\v"},
    {'\f', "\\f"}, {'\r', "\\r"}, {'"', "\\\""}, {'\'', "\\'"}, {'\\', "\\\\"},
};

std::uint32_t levelAt(std::uint32_t declarator, int level)
{
    // For 0x32, level 0 is 2, a pointer, and level 1 is 3, a function.
    return (declarator >> (4 * level)) & 0xF;
}

void appendEscaped(std::string& text, std::uint8_t character)
{
    // The table goes first because quotes and the backslash are printable and would otherwise be
    // added unescaped.
    for (const Escape& escape : kEscapes) {
        if (escape.character == character) {
            text += escape.text;
            return;
        }
    }
    if (character >= 0x20 && character < 0x7F) {
        text += static_cast<char>(character);
        return;
    }
    char hex[8];
    // A byte without a short escape takes four characters, as 0x1B gives \x1B, which fits the
    // buffer with its terminator.
    std::snprintf(hex, sizeof hex, "\\x%02X", character);
    text += hex;
}

std::uint32_t littleEndian(const std::uint8_t* bytes, int count)
{
    std::uint32_t value = 0;
    // Starts at the highest byte: 34 12 gives 0x1234. A count above 4 would push bytes out of the
    // result.
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...)
{
    char text[96];
    va_list arguments;
    va_start(arguments, format);
    // Longer output is cut to 95 characters and still terminated.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

} // namespace

std::uint8_t watchTypeIndex(std::uint8_t typeCode)
{
    // Codes above the struct index are structures too, told apart by their tags: with the struct
    // index at 16, code 20 gives 16.
    return typeCode > kWatchTypeStruct ? std::uint8_t{kWatchTypeStruct} : typeCode;
}

const char* watchTypeName(std::uint8_t typeIndex)
{
    // Limits the index again, so no byte value can reach past the table.
    return kTypeNames[watchTypeIndex(typeIndex)];
}

std::string watchDeclaratorText(std::uint32_t declarator)
{
    std::string text;
    bool pointerBefore = false;
    for (int level = 0; level < kDeclaratorLevels; ++level) {
        const std::uint32_t bits = levelAt(declarator, level);
        const std::uint32_t kind = bits & kLevelKindMask;
        if (kind == kLevelNone)
            break;
        if (kind == kLevelArray) {
            text += "[]";
        } else if (kind == kLevelPointer) {
            // Pointers go in front and arrays behind, so 0x12, a pointer level followed by an
            // array level, gives *[].
            text = "*" + text;
            if (bits & kLevelConstBit)
                text += " const ";
        } else {
            text = "(" + text + (pointerBefore ? ")()" : "()");
        }
        // Lets a function level close the parenthesis around a pointer just before it: 0x32 gives
        // (*)().
        pointerBefore = kind == kLevelPointer;
    }
    return text;
}

std::string watchTypeText(std::uint8_t typeCode, std::uint32_t declarator, const char* tagName)
{
    int levels = 0;
    while (levels < kDeclaratorLevels && (levelAt(declarator, levels) & kLevelKindMask) != kLevelNone)
        ++levels;
    std::string text;
    // The level that ends the declarator carries the const of the base type: 0x42 with a char code
    // gives "const char *". With all eight levels in use there is no such level to read.
    if (levels < kDeclaratorLevels && (levelAt(declarator, levels) & kLevelConstBit))
        text = "const ";
    const std::uint8_t index = watchTypeIndex(typeCode);
    text += watchTypeName(index);
    // A missing or empty tag leaves the bare word struct.
    if (index == kWatchTypeStruct && tagName && *tagName)
        text += std::string(" ") + tagName;
    const std::string declaratorText = watchDeclaratorText(declarator);
    if (!declaratorText.empty())
        text += " " + declaratorText;
    return text;
}

std::string cCharLiteral(std::uint8_t character)
{
    std::string text = "'";
    appendEscaped(text, character);
    return text + "'";
}

std::string cStringLiteral(const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    // The length is tested before each character, so the last escape may run past the limit: 31
    // characters plus a four-character escape make 35.
    for (std::size_t i = 0; i < count && bytes[i] != 0 && text.size() <= kMaxLiteralText; ++i)
        appendEscaped(text, bytes[i]);
    return "\"" + text + "\"";
}

std::string watchValueText(std::uint8_t typeIndex, std::uint32_t declarator, const std::uint8_t value[4],
                           const WatchStringReader& readString)
{
    const std::uint16_t word = static_cast<std::uint16_t>(littleEndian(value, 2));
    const std::uint32_t dword = littleEndian(value, 4);
    if (typeIndex == kWatchTypeChar && declarator == kStringDeclarator) {
        // Zeroed so that without a reader the pointer is shown with an empty string.
        std::uint8_t bytes[kWatchStringBytes] = {};
        if (readString)
            readString(word, bytes);
        // The literal is padded or cut to exactly 20 characters, so a long one loses its closing
        // quote.
        return printed("(0x%04X) %-20.20s", word, cStringLiteral(bytes, sizeof bytes).c_str());
    }
    // Other pointers, arrays and functions show only their low 16 bits; a const plain value goes
    // on to the switch.
    if (declarator != kPlainDeclarator && declarator != kConstDeclarator)
        return printed("0x%04X", word);
    switch (typeIndex) {
    case kWatchTypeChar:
        return printed("%s (0x%02X)", cCharLiteral(value[0]).c_str(), value[0]);
    case kWatchTypeInt:
        // The same word is shown signed and in hex: 0xFFFF gives -1 (0xFFFF).
        return printed("%hd (0x%04X)", static_cast<short>(word), word);
    case kWatchTypeUnsigned:
        return printed("%u (0x%04X)", word, word);
    case kWatchTypeLong:
        // Narrowed to 32 signed bits first, so 0xFFFFFFFF shows as -1 even where long is wider.
        return printed("%ld (0x%08lX)", static_cast<long>(static_cast<std::int32_t>(dword)),
                       static_cast<unsigned long>(dword));
    case kWatchTypeUnsignedLong:
        return printed("%lu (0x%08lX)", static_cast<unsigned long>(dword), static_cast<unsigned long>(dword));
    case kWatchTypeFloat: {
        float number = 0;
        // Copies the bits instead of converting the number: 0x3F800000 shows as 1.
        std::memcpy(&number, &dword, sizeof number);
        return printed("%g", static_cast<double>(number));
    }
    case kWatchTypeVoid:
    case kWatchTypeStruct:
        return "";
    default:
        return kNoWatchValue;
    }
}

namespace {

// The narrowest the type column gets.
constexpr int kLeastTypeColumns = 5;

int shownLength(const std::string& text, int column)
{
    // Trailing blanks do not count, and a text of blanks alone has length 0.
    std::size_t end = text.find_last_not_of(' ');
    end = end == std::string::npos ? 0 : end + 1;
    return std::min(static_cast<int>(end), column);
}

} // namespace

WatchColumns watchColumnsFor(int visibleColumns, const std::vector<WatchTexts>& watches)
{
    WatchColumns longest{0, 0, 0};
    for (const WatchTexts& watch : watches) {
        longest.expression = std::max(longest.expression, shownLength(watch.expression, kWideWatchColumns.expression));
        longest.type = std::max(longest.type, shownLength(watch.type, kWideWatchColumns.type));
        longest.value = std::max(longest.value, shownLength(watch.value, kWideWatchColumns.value));
    }
    const auto width = [](const WatchColumns& c, int value) {
        // One blank separates columns, and a type column of 0 takes its blank away too: widths 10,
        // 8 and 6 need 26, or 17 without the type.
        return c.expression + 1 + (c.type > 0 ? c.type + 1 : 0) + value;
    };
    // A width of zero or less sets no limit, so the wide columns are used.
    if (visibleColumns <= 0 || width(kWideWatchColumns, kWideWatchColumns.value) <= visibleColumns)
        return kWideWatchColumns;
    // The value column stays wide; only the longest value has to fit below. The type starts at 1
    // or more because 0 means left out.
    WatchColumns columns{std::max(longest.expression, 1), std::max(longest.type, 1), kWideWatchColumns.value};
    // The columns the values still lack, given up by the type (cut, then
    // left out: the type matters least), then by the expression, down to its
    // least.
    int lacking = std::max(width(columns, longest.value) - visibleColumns, 0);
    const auto giveUp = [&lacking](int& column, int least) {
        const int given = std::min(lacking, std::max(column - least, 0));
        column -= given;
        lacking -= given;
    };
    giveUp(columns.type, kLeastTypeColumns);
    if (lacking > 0) {
        // May go below zero, and the expression then gains the surplus: 2 lacking against a type
        // of 5 gives -4, so the expression grows by 4.
        lacking -= columns.type + 1;
        columns.type = 0;
    }
    giveUp(columns.expression, kLeastWatchExpressionColumns);
    return columns;
}

namespace {

// The text left-aligned in its column; a text longer than the column shows
// its start and the cut mark.
std::string inColumn(const char* text, int column)
{
    std::string shown(text ? text : "");
    const std::size_t end = shown.find_last_not_of(' ');
    // Trailing blanks go first, so a text that merely has padding is not marked as cut.
    shown.resize(end == std::string::npos ? 0 : end + 1);
    const auto width = static_cast<std::size_t>(std::max(column, 0));
    // The test for a width above 0 keeps width - 1 from wrapping around.
    if (shown.size() > width && width > 0) {
        shown.resize(width - 1);
        shown += kWatchCutMark;
    }
    shown.resize(width, ' ');
    return shown;
}

} // namespace

void formatWatchLine(char* buffer, std::size_t size, const char* expression, const char* type, const char* value,
                     const WatchColumns& columns)
{
    if (size == 0)
        return;
    std::string line = inColumn(expression, columns.expression) + " ";
    // Leaves out the column together with its blank, matching the width computed in
    // watchColumnsFor.
    if (columns.type > 0)
        line += inColumn(type, columns.type) + " ";
    line += inColumn(value, columns.value);
    // Passed as an argument, not as the format, so a percent sign in an expression stays literal.
    // A line too long for the buffer is cut and terminated.
    std::snprintf(buffer, size, "%s", line.c_str());
}
