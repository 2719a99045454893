// The statement compiler's shared utilities.
#include "compcore/frontend/statement_utils.h"

#include "compcore/frontend/refused_forms.h"

#include "compcore/input/char_class.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstring>

std::string gCurrentFunctionName = "GLOBAL";

namespace {

constexpr unsigned kRedefinedText = 491;
constexpr unsigned kExpectedWordText = 492;
constexpr unsigned kExpectedCharText = 2051;

// The map entry of the last character before the terminator, or 0.
uint16_t lastEntry(const ExpandableBuffer<uint16_t>* map, size_t index)
{
    return map && index < map->capacity ? map->data[index] : 0;
}

}  // namespace

uint16_t matchPrefix(const char* text, const char* word)
{
    const size_t length = std::strlen(word);
    return std::strncmp(text, word, length) == 0 ? static_cast<uint16_t>(length) : 0;
}

uint16_t matchWordAt(const char* text, const char* word)
{
    const uint16_t length = matchPrefix(text, word);
    return length && !isIdentifierChar(text[length]) ? length : 0;
}

int atStatementEnd()
{
    skipBlanks();
    return *gSourceCursor == ';' || *gSourceCursor == 0;
}

char peekNextSourceChar()
{
    return *gSourceCursor ? gSourceCursor[1] : 0;
}

void expectKeyword(const char* text)
{
    skipBlanks();
    if (!matchToken(text))
        reportExpectedWord(text);
}

bool atFirstTokenOfLine()
{
    for (const char* p = gLineStart; p && p < gSourceCursor; ++p)
        if (!isBlankChar(*p))
            return false;
    return gLineStart != nullptr;
}

void expectSemicolon()
{
    skipBlanks();
    // An attribute before the ';' ("int f() __attribute__((noreturn));").
    passTodaysWords();
    if (matchToken(";")) {
        noteConstructEnd();
        return;
    }
    reportExpectedChar(';');
    // Missing at a line's end: said at the next token, and the construct
    // ends there, so that the next line is read as what it is.
    if (atFirstTokenOfLine())
        noteConstructEnd();
}

void reportExpectedWord(const char* text)
{
    reportErrorAtCursor(loadResourceString(kExpectedWordText), text);
}

void reportExpectedChar(char character)
{
    reportErrorAtCursor(loadResourceString(kExpectedCharText), character);
}

void reportRedefinition(const char* name)
{
    reportErrorAtCursor(loadResourceString(kRedefinedText), name);
}

void reportNumberedError(unsigned number)
{
    reportErrorAtCursor("%s", loadResourceString(number));
}

void warnNumberedTrivial(unsigned number)
{
    reportTrivialWarning("%s", loadResourceString(number));
}

void wrapLineAsBlock(char* position)
{
    // The logical line as read, or its macro-expanded copy (the text of an
    // assembly block's line), whichever holds the cursor.
    const auto holdsCursor = [](const ExpandableBuffer<char>* buffer) {
        return buffer && buffer->data && gSourceCursor >= buffer->data && gSourceCursor <= buffer->data + buffer->end;
    };
    ExpandableBuffer<char>& line = holdsCursor(gExpandedLine) && !holdsCursor(gLineBuffer) ? *gExpandedLine : *gLineBuffer;
    *position = '{';
    // The buffer may move when it grows: the cursor, the line start and the
    // map base are kept as offsets into it.
    char* const oldData = line.data;
    const ptrdiff_t cursor = gSourceCursor - oldData;
    const ptrdiff_t start = gLineStart - oldData;
    const ptrdiff_t base = gLineMapBase - oldData;
    const size_t last = line.end ? line.end - 1 : 0;
    const size_t lastIndex = static_cast<size_t>(static_cast<ptrdiff_t>(last) - base);
    const uint16_t lastLine = lastEntry(gLineMap, lastIndex);
    const uint16_t lastColumn = lastEntry(gColumnMap, lastIndex);
    line.appendElement('}');
    if (line.data != oldData) {
        gSourceCursor = line.data + cursor;
        gLineStart = line.data + start;
        gLineMapBase = line.data + base;
    }
    if (gLineMap)
        gLineMap->appendElement(lastLine);
    if (gColumnMap)
        gColumnMap->appendElement(static_cast<uint16_t>(lastColumn + 1));
}

void initStatementCompilerState()
{
    gCurrentFunctionName = "GLOBAL";
}
