// The literal readers of the expression compiler.
#include "compcore/frontend/literals.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/holding.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/unique_label.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr unsigned kFloatRangeText = 453;
constexpr unsigned kOctalDigitText = 454;
constexpr unsigned kTextTooLongText = 455;
constexpr unsigned kMalformedNumberText = 2171;
constexpr unsigned kIntegerTooLargeText = 2172;
constexpr unsigned kLiteralMemoryText = 2020;
constexpr unsigned kHexEscapeText = 2021;
constexpr unsigned kBinaryEscapeText = 2022;
constexpr unsigned kHexEscapeRangeText = 2228;
constexpr unsigned kFloatSuffixText = 2213;
constexpr unsigned kWideCharText = 2214;
constexpr unsigned kLongLongSuffixText = 2251;
constexpr unsigned kBinaryConstantText = 2254;
constexpr unsigned kWideStringText = 2264;

constexpr size_t kReadBufferSize = 256;
constexpr size_t kReadBufferKeepLimit = 512;
// The label a literal of measured code is reached by: the code is dropped,
// so the label is never defined and the literal never stored.
constexpr const char* kMeasuredLiteralLabel = "__STR_measured";

// The escapes with a value of their own; every other character after a
// backslash (the remaining lower-case letters included) stands for itself.
struct EscapePair {
    char escape;
    uint8_t value;
};
constexpr EscapePair kEscapePairs[] = {
    {'a', 0x07}, {'b', 0x08}, {'f', 0x0C}, {'n', 0x0A}, {'r', 0x0D}, {'t', 0x09}, {'v', 0x0B},
};

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

uint32_t floatBitsOf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The read buffer and the literal text holder live from the first string
// literal to the compiler's exit.
std::unique_ptr<std::vector<char>> gReadBuffer;
std::unique_ptr<std::string> gLiteralText;

std::string& literalHolder()
{
    if (!gLiteralText)
        gLiteralText = std::make_unique<std::string>();
    return *gLiteralText;
}

// A buffer that holds at least the rest of the line; false when it cannot
// be had.
bool ensureReadBuffer(size_t needed)
{
    try {
        const size_t size = needed > kReadBufferSize ? needed : kReadBufferSize;
        if (!gReadBuffer || gReadBuffer->size() < size)
            gReadBuffer = std::make_unique<std::vector<char>>(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The type of an integer constant without a suffix.
int16_t unsuffixedType(uint32_t value, bool octalOrHex)
{
    if (value <= 0x7FFF)
        return kTypeInt;
    if (octalOrHex && value <= 0xFFFF)
        return kTypeUnsigned;
    return value <= 0x7FFFFFFF ? kTypeLong : kTypeUnsignedLong;
}

void buildConstant(object& op, int16_t type, uint32_t value)
{
    buildObject(op, kLocConstant, static_cast<int16_t>(arithmeticType(type)), 0, nullptr, static_cast<int32_t>(value),
                nullptr, 0, 0);
}

// A suffix after a floating constant ("1.5f", "0.25L") is said once and
// passed over: float is the one floating type, so the value stands as read.
void passFloatSuffix(const std::string& text)
{
    const char suffix = *gSourceCursor;
    if (toUpperAscii(suffix) != 'F' && toUpperAscii(suffix) != 'L')
        return;
    if (isIdentifierChar(gSourceCursor[1]))
        return;
    reportErrorAtCursor(loadResourceString(kFloatSuffixText), text.c_str(), suffix);
    takeSourceChar();
}

// Whether the digits before the exponent stand for a value other than 0.
bool hasNonZeroMantissa(const std::string& text)
{
    for (const char c : text) {
        if (toUpperAscii(c) == 'E')
            return false;
        if (c >= '1' && c <= '9')
            return true;
    }
    return false;
}

// The fraction and exponent already in the text: the float constant.
void finishFloat(object& op, std::string& text)
{
    if (toUpperAscii(*gSourceCursor) == 'E') {
        text += takeSourceChar();
        const char sign = *gSourceCursor;
        if (sign == '+' || sign == '-')
            text += takeSourceChar();
        // An exponent needs a digit: "1e" and "1e+" are no constants.
        if (!isDecimalDigit(*gSourceCursor)) {
            reportNumberedError(kMalformedNumberText);
            buildConstant(op, kTypeFloat, floatBitsOf(0.0f));
            return;
        }
        readDecimalDigits(text);
    }
    // The program never changes the C locale, so "." is the decimal point.
    // Rounded once, straight to the nearest float (through a double a value
    // just above a midpoint of two floats could round to the lower one).
    float value = std::strtof(text.c_str(), nullptr);
    // Every constant that rounds to a float is taken, FLT_MAX and the
    // subnormals included; one that rounds to infinity, or a constant not 0
    // that rounds to 0, lies beyond the float's range.
    if (std::isinf(value) || (value == 0.0f && hasNonZeroMantissa(text))) {
        reportNumberedError(kFloatRangeText);
        value = 0.0f;
    }
    buildConstant(op, kTypeFloat, floatBitsOf(value));
    passFloatSuffix(text);
}

}  // namespace

bool isHexDigit(char c)
{
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char toUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int digitValue(char c)
{
    return isDecimalDigit(c) ? c - '0' : toUpperAscii(c) - 55;
}

char takeSourceChar()
{
    const char c = *gSourceCursor;
    if (c == 0)
        return 0;
    trackBracket(c, currentSourceLine(), currentSourceColumn());
    ++gSourceCursor;
    return c;
}

char readDecimalDigits(std::string& text)
{
    while (isDecimalDigit(*gSourceCursor))
        text += takeSourceChar();
    return *gSourceCursor;
}

namespace {

// Whether decimal digits from p lead on to a '.' or an exponent.
bool continuesAsFloat(const char* p)
{
    while (isDecimalDigit(*p))
        ++p;
    return *p == '.' || toUpperAscii(*p) == 'E';
}

}  // namespace

const char* skipBlanksAndTabs(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

// A second L of a suffix ("1LL", "2ULL"): said with the constant written
// with one L, and passed over.
void passSecondL(const char* start)
{
    if (toUpperAscii(*gSourceCursor) != 'L')
        return;
    std::string written(start, static_cast<const char*>(gSourceCursor));
    if (toUpperAscii(gSourceCursor[1]) == 'U')
        written += gSourceCursor[1];
    reportErrorAtCursor(loadResourceString(kLongLongSuffixText), written.c_str());
    takeSourceChar();
}

// A binary constant ("0b0101", the cursor on its 'b'): said with the hex
// constant to write, and read as its value.
void compileBinary(object& op, const char* start)
{
    takeSourceChar();
    uint32_t value = 0;
    while (*gSourceCursor == '0' || *gSourceCursor == '1')
        value = value << 1 | static_cast<uint32_t>(takeSourceChar() - '0');
    const std::string written(start, static_cast<const char*>(gSourceCursor));
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(value));
    reportErrorAtCursor(loadResourceString(kBinaryConstantText), hex, written.c_str());
    buildConstant(op, unsuffixedType(value, true), value);
}

bool compileNumber(object& op)
{
    const char first = *gSourceCursor;
    if (!isDecimalDigit(first) && first != '.')
        return false;
    const char* const start = gSourceCursor;
    std::string text;
    if (first == '.') {
        text += takeSourceChar();
        readDecimalDigits(text);
        finishFloat(op, text);
        return true;
    }

    int shift = 0;   // 0 decimal, 3 octal, 4 hexadecimal
    if (first == '0') {
        text += takeSourceChar();
        shift = 3;
        if (toUpperAscii(*gSourceCursor) == 'B' && (gSourceCursor[1] == '0' || gSourceCursor[1] == '1')) {
            compileBinary(op, gSourceCursor - 1);
            return true;
        }
        if (toUpperAscii(*gSourceCursor) == 'X') {
            takeSourceChar();
            shift = 4;
        }
    }
    uint32_t value = 0;
    bool tooLarge = false;   // the digits exceed 32 bits
    bool anyDigit = false;
    while (isHexDigit(*gSourceCursor)) {
        const int digit = digitValue(*gSourceCursor);
        if (shift != 4 && digit > 9)
            break;
        if (shift == 3 && digit > 7) {
            // "09.5" and "08e1" are floating constants, not octal ones.
            if (continuesAsFloat(gSourceCursor)) {
                readDecimalDigits(text);
                break;
            }
            reportNumberedError(kOctalDigitText);
            break;
        }
        text += takeSourceChar();
        const uint64_t next = (shift ? static_cast<uint64_t>(value) << shift : static_cast<uint64_t>(value) * 10) +
                              static_cast<uint64_t>(digit);
        tooLarge = tooLarge || next > 0xFFFFFFFFu;
        value = static_cast<uint32_t>(next);
        anyDigit = true;
    }
    if (shift == 4 && !anyDigit) {
        reportNumberedError(kMalformedNumberText);
        buildConstant(op, kTypeInt, 0);
        return true;
    }
    const char next = toUpperAscii(*gSourceCursor);
    if (tooLarge && next != '.' && next != 'E')
        reportNumberedError(kIntegerTooLargeText);

    switch (toUpperAscii(*gSourceCursor)) {
    case '.':
        text += takeSourceChar();
        readDecimalDigits(text);
        finishFloat(op, text);
        return true;
    case 'E':
        finishFloat(op, text);
        return true;
    case 'F':
        takeSourceChar();
        buildConstant(op, kTypeFloat, floatBitsOf(static_cast<float>(value)));
        return true;
    case 'L': {
        takeSourceChar();
        passSecondL(start);
        int16_t type = kTypeLong;
        if (toUpperAscii(*gSourceCursor) == 'U') {
            takeSourceChar();
            type = kTypeUnsignedLong;
        } else if (value & 0x80000000u) {
            type = kTypeUnsignedLong;
        }
        buildConstant(op, type, value);
        return true;
    }
    case 'U': {
        takeSourceChar();
        int16_t type = kTypeUnsigned;
        if (toUpperAscii(*gSourceCursor) == 'L') {
            takeSourceChar();
            passSecondL(start);
            type = kTypeUnsignedLong;
        } else if (value > 0xFFFF) {
            type = kTypeUnsignedLong;
        }
        buildConstant(op, type, value);
        return true;
    }
    default:
        buildConstant(op, unsuffixedType(value, shift != 0), value);
        return true;
    }
}

int decodeEscape(const char*& p)
{
    const char escape = *p;
    if (escape == 0)
        return 0;
    ++p;
    for (const EscapePair& pair : kEscapePairs) {
        if (pair.escape == escape)
            return pair.value;
    }
    if (isOctalDigit(escape)) {
        // An octal escape takes at most three digits; an 8 or 9 ends it, as
        // any other character does ("\0033" is 3 and then '3').
        uint32_t value = 0;
        const char* digit = p - 1;
        for (int count = 0; count < 3 && isOctalDigit(*digit); ++count, ++digit)
            value = value * 8 + static_cast<uint32_t>(*digit - '0');
        p = digit;
        return static_cast<int>(value & 0xFF);
    }
    if (escape == '8' || escape == '9') {
        // Not an octal escape at all: said, and the digit stands for itself.
        reportNumberedError(kOctalDigitText);
        return static_cast<uint8_t>(escape);
    }
    if (escape == 'x' || escape == 'X') {
        if (!isHexDigit(*p)) {
            reportNumberedError(kHexEscapeText);
            return static_cast<uint8_t>(escape);
        }
        // Every hex digit that follows belongs to the escape; a value past
        // a byte is said, and its low byte stands.
        uint32_t value = 0;
        bool tooLarge = false;
        while (isHexDigit(*p)) {
            value = value * 16 + static_cast<uint32_t>(digitValue(*p++));
            tooLarge = tooLarge || value > 0xFF;
            value &= 0xFFF;
        }
        if (tooLarge)
            reportNumberedError(kHexEscapeRangeText);
        return static_cast<int>(value & 0xFF);
    }
    if (escape == 'B') {
        if (*p != '0' && *p != '1') {
            reportNumberedError(kBinaryEscapeText);
            return 'B';
        }
        uint32_t value = 0;
        while (*p == '0' || *p == '1')
            value = value * 2 + static_cast<uint32_t>(*p++ - '0');
        return static_cast<int>(value & 0xFF);
    }
    return static_cast<uint8_t>(escape);
}

int16_t readLiteralChar()
{
    const char c = takeSourceChar();
    if (c != '\\')
        return static_cast<int8_t>(c);
    const char* p = gSourceCursor;
    const int value = decodeEscape(p);
    while (gSourceCursor < p)
        takeSourceChar();
    return static_cast<int16_t>(value);
}

bool compileCharLiteral(object& op)
{
    skipBlanks();
    // A wide character constant is said once and read without its L.
    if (*gSourceCursor == 'L' && gSourceCursor[1] == '\'') {
        reportErrorAtCursor("%s", loadResourceString(kWideCharText));
        takeSourceChar();
    }
    if (*gSourceCursor != '\'')
        return false;
    takeSourceChar();
    // Put back as found: the literal may stand in text read a second time.
    const Holding<uint8_t> untracked(gSuspendBracketCheck, 1);
    // A character constant is an int holding the character's byte (plain
    // char is unsigned).
    const int16_t value = static_cast<int16_t>(readLiteralChar() & 0xFF);
    buildObject(op, kLocConstant, static_cast<int16_t>(arithmeticType(kTypeInt)), 0, nullptr, value, nullptr, 0, 0);
    skipSpacesInLine();
    if (*gSourceCursor == '\'')
        takeSourceChar();
    else
        reportExpectedChar('\'');
    return true;
}

bool compileNumberOrCharLiteral(object& op)
{
    return compileNumber(op) || compileCharLiteral(op);
}

char* readTextUntil(char* buffer, int16_t size, char end)
{
    // Put back as found: the text may stand in text read a second time.
    const Holding<uint8_t> untracked(gSuspendBracketCheck, 1);
    char* out = buffer;
    int room = size - 1;   // the terminating zero has its place
    bool reported = false;
    auto useUp = [&] {
        room = 0;
        if (!reported) {
            reportSeriousWarning("%s", loadResourceString(kTextTooLongText));
            reported = true;
        }
    };
    for (;;) {
        const char c = *gSourceCursor;
        if (c == 0 || (end != 0 ? c == end : isBlankChar(c)))
            break;
        if (charLengthAt(gSourceCursor) == 2) {
            // A double-byte character goes whole or not at all.
            if (room >= 2) {
                *out++ = c;
                *out++ = gSourceCursor[1];
                room -= 2;
            } else {
                useUp();
            }
            takeSourceChar();
            takeSourceChar();
            continue;
        }
        const int16_t value = readLiteralChar();
        if (room >= 1) {
            *out++ = static_cast<char>(value);
            --room;
        } else {
            useUp();
        }
    }
    if (end != 0 && *gSourceCursor != 0)
        takeSourceChar();
    *out++ = 0;
    return out;
}

int16_t compileStringLiteral(object& op, bool labelled)
{
    skipBlanks();
    // A wide string is said once and read without its L.
    if (*gSourceCursor == 'L' && gSourceCursor[1] == '"') {
        reportErrorAtCursor("%s", loadResourceString(kWideStringText));
        takeSourceChar();
    }
    if (*gSourceCursor != '"')
        return 0;
    takeSourceChar();
    if (!ensureReadBuffer(std::strlen(gSourceCursor) + 1)) {
        reportErrorAtCursor("%s", loadResourceString(kLiteralMemoryText));
        gReadBuffer.reset();
        ensureReadBuffer(kReadBufferSize);
    }
    std::vector<char>& buffer = *gReadBuffer;
    const int16_t size = static_cast<int16_t>(buffer.size() > INT16_MAX ? INT16_MAX : buffer.size());
    const char* after = readTextUntil(buffer.data(), size, '"');
    const size_t length = static_cast<size_t>(after - buffer.data() - 1);
    std::string& text = literalHolder();
    text.assign(buffer.data(), length);

    // The watch function's header never labels a literal, its body always.
    const bool wantsLabel = gTempCompileMode == 2 || (labelled && gTempCompileMode == 0);
    const char* label = "";
    if (wantsLabel) {
        auto shared = gStringLiteralOptimization ? gPendingStrings.find(text) : gPendingStrings.end();
        if (shared != gPendingStrings.end())
            label = shared->second.c_str();
        else if (gMeasureOnly)
            label = kMeasuredLiteralLabel;   // measured code never reaches the image, nor does its literal
        else
            label = gPendingStrings.emplace(text, makeUniqueLabel("__STR"))->second.c_str();
    }
    buildObject(op, kLocLocalStatic, kTypeChar, kLevelArray, &gLiteralLabelSymbol, 0, nullptr, 0, 0);
    op.labelText = label;
    op.literalText = &text;

    if (buffer.size() > kReadBufferKeepLimit)
        gReadBuffer = std::make_unique<std::vector<char>>(kReadBufferSize);
    return static_cast<int16_t>(length + 1);
}

const std::string& lastLiteralText()
{
    return literalHolder();
}

size_t literalReadBufferSize()
{
    return gReadBuffer ? gReadBuffer->size() : 0;
}

void releaseLiteralStore()
{
    gReadBuffer.reset();
    gLiteralText.reset();
}
