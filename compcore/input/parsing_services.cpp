#include "compcore/input/parsing_services.h"

#include "compcore/base/exceptions.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/literals.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "platform/services/shell_settings.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/origin_rows.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstring>

namespace {

// "#fatal" ends the compile as the statement compiler's parser does.
constexpr const char* kFatalSourceName = "compcore\\cc_parse";
constexpr unsigned kUnknownWordText = 490;
constexpr unsigned kNameExpectedText = 2179;
constexpr unsigned kIncludeText = 2128;
constexpr int kSkipIdentifierScan = 30;
constexpr int kMessageDirectiveSize = 250;   // with the terminating zero

void consumeTracked()
{
    trackBracket(*gSourceCursor, currentSourceLine(), currentSourceColumn());
    ++gSourceCursor;
}

// Consumes the character at the cursor, a lead byte with its trail byte; a
// trail byte is no bracket, whatever its value.
void consumeCharTracked()
{
    const int length = charLengthAt(gSourceCursor);
    consumeTracked();
    gSourceCursor += length - 1;
}

}  // namespace

uint16_t matchToken(const char* text)
{
    if (*gSourceCursor != text[0])
        return 0;
    trackBracket(*gSourceCursor, currentSourceLine(), currentSourceColumn());
    return static_cast<uint16_t>(matchWordAtCursor(text));
}

char skipSpacesInLine()
{
    while (*gSourceCursor == ' ' || *gSourceCursor == '\t')
        ++gSourceCursor;
    return *gSourceCursor;
}

const char* skipIdentifier(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (!isIdentifierStart(*text))
        return nullptr;
    for (int scanned = 0; scanned < kSkipIdentifierScan && isIdentifierChar(*text); ++scanned)
        text += charLengthAt(text);
    return text;
}

int readIdentifier(char* buffer, int skipLines)
{
    if (skipLines) {
        if (static_cast<signed char>(*gSourceCursor) <= 32)
            skipBlanks();
    } else {
        while (isBlankChar(*gSourceCursor))
            ++gSourceCursor;
    }
    if (!isIdentifierStart(*gSourceCursor))
        return 0;
    int length = 0;
    while (isIdentifierChar(*gSourceCursor)) {
        const int size = charLengthAt(gSourceCursor);
        if (length + size > kIdentifierLimit)
            break;
        std::memcpy(buffer + length, gSourceCursor, static_cast<size_t>(size));
        length += size;
        consumeCharTracked();
    }
    // The rest of a longer identifier is skipped.
    while (isIdentifierChar(*gSourceCursor))
        consumeCharTracked();
    buffer[length] = 0;
    return 1;
}

void skipWordOrRun()
{
    if (isIdentifierStart(*gSourceCursor)) {
        while (isIdentifierChar(*gSourceCursor))
            consumeCharTracked();
    } else if (isIdentifierChar(*gSourceCursor)) {
        // A number: a run "up to the next identifier character" would skip
        // nothing here and leave error recovery standing still. It is skipped
        // whole, with the blanks after it on its own line only, so that a
        // directive line ending in it does not pull in the next line.
        while (isIdentifierChar(*gSourceCursor))
            consumeCharTracked();
        skipSpacesInLine();
        return;
    } else {
        while (*gSourceCursor && !isIdentifierChar(*gSourceCursor))
            consumeCharTracked();
    }
    if (static_cast<unsigned char>(*gSourceCursor) <= 32)
        skipBlanks();
}

void reportUnknownWord(const char* text)
{
    // Where no word stands at all, the missing name is what is wrong, and
    // nothing is skipped: the next line is no part of it.
    if (!text || static_cast<unsigned char>(*text) <= ' ') {
        reportNameExpected();
        return;
    }
    reportErrorAtCursor(loadResourceString(kUnknownWordText), text);
    skipWordOrRun();
}

void reportNameExpected()
{
    reportErrorAtCursor("%s", loadResourceString(kNameExpectedText));
}

int16_t evalDirectiveConstant(int skip)
{
    gSourceCursor += skip;
    ConfinedLine confined;
    return static_cast<int16_t>(evalConstantExpression());
}

int32_t evalDirectiveConstantLong(int skip)
{
    gSourceCursor += skip;
    ConfinedLine confined;
    return evalConstantValue();
}

void rejectIncludeDirective()
{
    reportErrorAtCursor("%s", loadResourceString(kIncludeText));
}

void parseMessageDirective(int kind)
{
    expandMacros(gLineBuffer);
    skipSpacesInLine();
    if (*gSourceCursor == '"')
        consumeTracked();
    // The text runs to the closing quote or the end of the line, escapes
    // decoded as in a string literal; a longer one is cut (455) and the rest
    // skipped.
    char text[kMessageDirectiveSize];
    readTextUntil(text, kMessageDirectiveSize, '"');
    switch (kind) {
    case 0:
        reportErrorAtCursor("%s", text);
        break;
    case 1:
        reportSeriousWarning("%s", text);
        break;
    case 2:
        reportTrivialWarning("%s", text);
        break;
    default:
        reportErrorAtCursor("%s", text);
        throw xCCErrOvflo(kFatalSourceName, __LINE__);
    }
}

void setFunctionDebugMode(uint8_t* flags, bool on)
{
    const uint8_t bits = kFunctionDebugBit | kFunctionStepBit;
    const bool set = on && gProgramRunKind == 0;
    if (set)
        flags[0] = static_cast<uint8_t>(flags[0] | bits);
    else
        flags[0] = static_cast<uint8_t>(flags[0] & ~bits);
    switchXmemDebugCache(set);
}
