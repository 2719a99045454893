// The type specifier (see type_specifier.h).
#include "compcore/frontend/type_specifier.h"

#include "compcore/codegen/operand.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/tag_specifiers.h"
#include "compcore/input/char_class.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstring>

namespace {

constexpr unsigned kSignedText = 2194;

// A type word, the word that may follow it without changing the type, and
// the type they give.
struct TypeWord {
    const char* word;
    const char* optional;
    int16_t code;
};

constexpr TypeWord kTypeWords[] = {
    {"short", "int", kTypeInt},   {"void", nullptr, kTypeVoid},    {"long", "int", kTypeLong},
    {"float", nullptr, kTypeFloat}, {"double", nullptr, kTypeFloat}, {"char", nullptr, kTypeChar},
    {"int", nullptr, kTypeInt},
};

// After "unsigned"; the word alone is unsigned int.
constexpr TypeWord kUnsignedWords[] = {
    {"long", "int", kTypeUnsignedLong},
    {"short", "int", kTypeUnsigned},
    {"int", nullptr, kTypeUnsigned},
    {"char", nullptr, kTypeChar},
};

template <size_t N>
bool matchTypeWord(const TypeWord (&table)[N], int16_t& code)
{
    for (const TypeWord& entry : table) {
        if (!matchToken(entry.word))
            continue;
        if (entry.optional) {
            skipBlanks();
            matchToken(entry.optional);
        }
        code = entry.code;
        return true;
    }
    return false;
}

// Where the last "signed" that the readers of refused words passed over
// ended, in the line it stood in.
const char* gSignedEnd = nullptr;
const char* gSignedLine = nullptr;

bool signedJustPassed()
{
    const char* p = gSignedEnd;
    const bool sameLine = gSignedLine == gLineStart;
    gSignedEnd = nullptr;
    if (!p || !sameLine)
        return false;
    while (isBlankChar(*p) && p < gSourceCursor)
        ++p;
    return p == gSourceCursor;
}

// "signed" is no type word here: it is said once and passed over. Before a
// type word that word gives the type; alone it stands for int, as in C.
// True for "signed" alone (here or just passed over by another reader).
bool passSignedWord()
{
    char* const at = gSourceCursor;
    if (matchToken("signed")) {
        char* const after = gSourceCursor;
        gSourceCursor = at;
        reportErrorAtCursor("%s", loadResourceString(kSignedText));
        gSourceCursor = after;
        skipBlanks();
    } else if (!signedJustPassed()) {
        return false;
    }
    char* const next = gSourceCursor;
    bool typeFollows = false;
    for (const char* type : {"char", "short", "int", "long"})
        typeFollows = typeFollows || matchWordAtCursor(type) != 0;
    gSourceCursor = next;
    return !typeFollows;
}

}  // namespace

int16_t parseTypeSpecifier()
{
    skipBlanks();
    if (passSignedWord())
        return kTypeInt;
    int16_t code = 0;
    if (matchTypeWord(kTypeWords, code)) {
        if (code == kTypeLong)
            passLongLong();
        return code;
    }
    if (matchToken("unsigned")) {
        skipBlanks();
        if (!matchTypeWord(kUnsignedWords, code))
            return kTypeUnsigned;
        if (code == kTypeUnsignedLong)
            passLongLong();
        return code;
    }
    if (matchToken("struct"))
        return parseStructOrUnion(0);
    if (matchToken("union"))
        return parseStructOrUnion(1);
    if (matchToken("enum")) {
        parseEnum();
        return kTypeInt;
    }
    return readRefusedTypeName();
}

void noteSignedPassed()
{
    gSignedEnd = gSourceCursor;
    gSignedLine = gLineStart;
}
