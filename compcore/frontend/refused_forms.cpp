// The refused forms and their texts (see refused_forms.h).
#include "compcore/frontend/refused_forms.h"

#include "compcore/base/holding.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/declaration_parser.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/frontend/missing_library.h"
#include "compcore/frontend/type_specifier.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

#include <cstring>

namespace {

constexpr unsigned kConstPointerObjectText = 2184;
constexpr unsigned kConstMemberText = 2185;
constexpr unsigned kConstParameterText = 2186;
constexpr unsigned kConstFunctionText = 2187;
constexpr unsigned kWordAfterTypeText = 2188;
constexpr unsigned kWordOnMemberText = 2189;
constexpr unsigned kWordOnParameterText = 2190;
constexpr unsigned kWordInTypeNameText = 2191;
constexpr unsigned kDeclarationPlaceText = 2192;
constexpr unsigned kSignedText = 2194;
constexpr unsigned kLongLongText = 2250;
constexpr unsigned kHeaderTypeText = 2256;
constexpr unsigned kBoolText = 2257;
constexpr unsigned kTodaysWordText = 2255;
constexpr unsigned kDesignatorText = 2252;
constexpr unsigned kUnnamedMemberText = 2258;
constexpr unsigned kArrayParameterWordText = 2260;
constexpr unsigned kVariableSizeText = 2261;
constexpr unsigned kCompoundLiteralText = 2253;
constexpr unsigned kStatementExpressionText = 2262;
constexpr unsigned kGenericText = 2263;

// The words of today's C a declaration may hold, passed over.
constexpr const char* kTodaysWords[] = {
    "inline", "__inline", "__inline__", "restrict", "__restrict", "__restrict__", "_Noreturn",
};
constexpr char kAttributeWord[] = "__attribute__";
// The kind of an enumeration constant declared in a function (one declared
// at file level is kKindGlobalOther).
constexpr uint16_t kLocalEnumConstant = 8;

// The type names of today's C headers, the type to write for each and the
// type they are read as.
struct HeaderType {
    const char* name;
    const char* written;
    int16_t code;
    unsigned text;
};
constexpr HeaderType kHeaderTypes[] = {
    {"uint8_t", "unsigned char", kTypeChar, kHeaderTypeText},
    {"int8_t", "int", kTypeInt, kHeaderTypeText},
    {"uint16_t", "unsigned int", kTypeUnsigned, kHeaderTypeText},
    {"int16_t", "int", kTypeInt, kHeaderTypeText},
    {"uint32_t", "unsigned long", kTypeUnsignedLong, kHeaderTypeText},
    {"int32_t", "long", kTypeLong, kHeaderTypeText},
    {"uint64_t", "unsigned long", kTypeUnsignedLong, kHeaderTypeText},
    {"int64_t", "long", kTypeLong, kHeaderTypeText},
    {"uintptr_t", "unsigned int", kTypeUnsigned, kHeaderTypeText},
    {"intptr_t", "int", kTypeInt, kHeaderTypeText},
    {"bool", "char", kTypeChar, kBoolText},
    {"_Bool", "char", kTypeChar, kBoolText},
};

// The words that start a declaration.
const char* const kDeclarationWords[] = {
    "char",   "int",      "short",  "long",   "unsigned", "float",  "double",    "void",  "struct",
    "union",  "enum",     "signed", "auto",   "register", "static", "extern",    "typedef",
    "const",  "volatile", "shared", "protected", "bbram", "root",   "xmem",
};

// The storage and qualifier words of a declaration's start, and whether a
// place refuses each (a place that does not refuse a word leaves it to its
// own reader).
struct PlacedWord {
    const char* word;
    bool afterType;
    bool member;
    bool parameter;
    bool typeName;
};
constexpr PlacedWord kPlacedWords[] = {
    {"auto", true, true, true, true},       {"register", true, true, false, true},
    {"static", true, true, true, true},     {"extern", true, true, true, true},
    {"typedef", true, true, true, true},    {"bbram", true, true, true, true},
    {"shared", true, false, false, true},   {"protected", true, false, false, true},
    {"root", true, true, true, true},       {"xmem", true, true, true, true},
    {"const", false, true, false, true},
};

bool refuses(const PlacedWord& w, WordPlace place)
{
    switch (place) {
    case WordPlace::AfterType:
        return w.afterType;
    case WordPlace::Member:
        return w.member;
    case WordPlace::Parameter:
        return w.parameter;
    case WordPlace::TypeName:
        return w.typeName;
    case WordPlace::PointerInTypeName:
        return w.typeName && std::strcmp(w.word, "const") != 0;
    }
    return false;
}

void reportWord(unsigned number, const char* word)
{
    reportErrorAtCursor(loadResourceString(number), word, word);
}

unsigned numberFor(WordPlace place)
{
    switch (place) {
    case WordPlace::AfterType:
        return kWordAfterTypeText;
    case WordPlace::Member:
        return kWordOnMemberText;
    case WordPlace::Parameter:
        return kWordOnParameterText;
    case WordPlace::TypeName:
    case WordPlace::PointerInTypeName:
        break;
    }
    return kWordInTypeNameText;
}

// Whether the next character goes on with a declarator (or, in a type
// name, ends it): a reserved word is only a warning as a name, so a word
// followed by anything else is the name itself ("int shared;").
bool continuesDeclarator(const char* p, WordPlace place)
{
    while (isBlankChar(*p))
        ++p;
    const bool typeName = place == WordPlace::TypeName || place == WordPlace::PointerInTypeName;
    return isIdentifierStart(*p) || *p == '*' || *p == '(' || (typeName && *p == ')');
}

// The word at the cursor, consumed, when a declarator goes on after it.
bool matchWordOfDeclarator(const char* word, WordPlace place)
{
    char* const at = gSourceCursor;
    if (!matchToken(word))
        return false;
    if (continuesDeclarator(gSourceCursor, place))
        return true;
    gSourceCursor = at;
    return false;
}

bool declaredName(const char* name)
{
    return lookupSymbol(name, 0, gLocalSymbols) || lookupSymbol(name, 0, gGlobalSymbols);
}

bool gMisplacedDeclaration = false;
const char* gMarkLine = nullptr;
const char* gMark = nullptr;

bool markHolds()
{
    return gMark && gMarkLine == gLineStart && gMark <= gSourceCursor;
}

// The character that ends the declaration item from the cursor: a ';', or
// a ',', ')' or '}' outside brackets opened after the cursor, or the line's
// end.
const char* itemTerminator()
{
    int depth = 0;
    char quote = 0;
    const char* p = gSourceCursor;
    for (; *p; ++p) {
        if (quote) {
            if (*p == '\\' && p[1])
                ++p;
            else if (*p == quote)
                quote = 0;
            continue;
        }
        if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (*p == '(' || *p == '[' || *p == '{') {
            ++depth;
        } else if ((*p == ')' || *p == ']' || *p == '}') && depth > 0) {
            --depth;
        } else if (depth == 0 && (*p == ';' || *p == ',' || *p == ')' || *p == '}')) {
            return p;
        }
    }
    return p;
}

// The end of the item's text: behind its ';', else at its terminator.
const char* itemEnd()
{
    const char* const end = itemTerminator();
    return *end == ';' ? end + 1 : end;
}

bool isWordAt(const char* text, const char* at, const char* word)
{
    const size_t length = std::strlen(word);
    if (std::strncmp(at, word, length) != 0 || isIdentifierChar(at[length]))
        return false;
    return at == text || !isIdentifierChar(at[-1]);
}

// The text with every whole word 'word' taken out and its blanks squeezed.
std::string without(const char* begin, const char* end, const char* word)
{
    std::string text;
    for (const char* p = begin; p < end;) {
        if (word && isWordAt(begin, p, word)) {
            p += std::strlen(word);
            // No blank is left where the word stood after '*' or '('.
            if (text.empty() || text.back() == '*' || text.back() == '(')
                while (isBlankChar(*p))
                    ++p;
            continue;
        }
        const char c = isBlankChar(*p) ? ' ' : *p;
        if (!(c == ' ' && (text.empty() || text.back() == ' ')))
            text += c;
        ++p;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

void reportWithText(unsigned number, const std::string& text)
{
    reportErrorAtCursor(loadResourceString(number), text.c_str());
}

}  // namespace

bool skipRefusedWords(WordPlace place)
{
    bool constSeen = false;
    for (;;) {
        passTodaysWords();
        skipBlanks();
        if (matchWordOfDeclarator("volatile", place))
            continue;
        char* const signedAt = gSourceCursor;
        if (matchWordOfDeclarator("signed", place)) {
            gSourceCursor = signedAt;
            reportErrorAtCursor("%s", loadResourceString(kSignedText));
            matchToken("signed");
            noteSignedPassed();
            continue;
        }
        const PlacedWord* found = nullptr;
        for (const PlacedWord& w : kPlacedWords) {
            if (!refuses(w, place))
                continue;
            char* const at = gSourceCursor;
            if (matchWordOfDeclarator(w.word, place)) {
                // Said where the word stands.
                gSourceCursor = at;
                found = &w;
                break;
            }
        }
        if (!found)
            return constSeen;
        if (place == WordPlace::Member && std::strcmp(found->word, "const") == 0)
            constSeen = true;
        else
            reportWord(numberFor(place), found->word);
        matchToken(found->word);
    }
}

void markDeclarationStart()
{
    gMark = gSourceCursor;
    gMarkLine = gLineStart;
}

std::string writtenWithout(const char* word)
{
    if (!markHolds())
        return std::string();
    return without(gMark, gSourceCursor, word);
}

std::string declarationAtCursor()
{
    // Up to its value or its ';': a structure defined in it keeps the ';'s
    // of its members, and one whose '}' is on a later line is shown closed.
    const char* const end = itemEnd();
    const char* stop = gSourceCursor;
    int depth = 0;
    for (; stop < end && !(depth == 0 && (*stop == '=' || *stop == ';')); ++stop) {
        if (*stop == '{')
            ++depth;
        else if (*stop == '}' && depth > 0)
            --depth;
    }
    std::string text = without(gSourceCursor, stop, nullptr);
    for (; depth > 0; --depth)
        text += " ... }";
    return text + ";";
}

namespace {

// The declaration from its start to its end, without 'const'.
std::string declarationWithoutConst()
{
    if (!markHolds())
        return std::string();
    return without(gMark, itemEnd(), "const");
}

}  // namespace

void reportConstPointerObject()
{
    reportWithText(kConstPointerObjectText, declarationWithoutConst());
}

void reportConstMember()
{
    reportWithText(kConstMemberText, declarationWithoutConst());
}

void reportConstParameter()
{
    reportWithText(kConstParameterText, declarationWithoutConst());
}

void reportConstFunction()
{
    // The declaration up to its name: the cursor may stand in its list.
    std::string text = writtenWithout("const");
    const size_t list = text.rfind('(');
    if (list != std::string::npos)
        text.erase(list);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    reportWithText(kConstFunctionText, text + "(...)");
}

const char* initialValueEnd()
{
    return itemTerminator();
}

void skipInitialValue()
{
    gSourceCursor = const_cast<char*>(itemTerminator());
}

bool readingMisplacedDeclaration()
{
    return gMisplacedDeclaration;
}

bool startsDeclaration()
{
    char* const start = gSourceCursor;
    char name[kIdentifierBufferSize];
    if (!readIdentifier(name, 0))
        return false;
    bool starts = false;
    for (const char* word : kDeclarationWords)
        starts = starts || std::strcmp(word, name) == 0;
    starts = starts && continuesDeclarator(gSourceCursor, WordPlace::AfterType);
    // A type name of today's headers, said when the declaration is read.
    for (const HeaderType& type : kHeaderTypes)
        starts = starts || (std::strcmp(type.name, name) == 0 && !declaredName(name) &&
                            continuesDeclarator(gSourceCursor, WordPlace::AfterType));
    if (!starts) {
        symbol* entry = lookupSymbol(name, 0, gLocalSymbols);
        if (!entry)
            entry = lookupSymbol(name, 0, gGlobalSymbols);
        if (entry && (entry->kind == kStorageTypedef || entry->kind == kStorageLocalTypedef)) {
            const char* after = gSourceCursor;
            while (isBlankChar(*after))
                ++after;
            starts = *after == '*' || isIdentifierStart(*after);
        }
    }
    gSourceCursor = start;
    return starts;
}

void compileMisplacedDeclaration()
{
    reportWithText(kDeclarationPlaceText, declarationAtCursor());
    // Its names are declared quietly, so that the statements after it
    // compile as if it stood in its place: as statics, since the frame is
    // laid out already.
    const Holding<uint8_t> quiet(gDiagnosticsEnabled, 0);
    const Holding<int16_t> frame(gLocalFrameSize, gLocalFrameSize);
    const Holding<uint16_t> asStatic(gClassStack[gClassTop], kClassStatic);
    const Holding<bool> misplaced(gMisplacedDeclaration, true);
    parseDeclaration(0);
}

void passLongLong()
{
    // The cursor moves only when a second 'long' follows on the line.
    char* at = gSourceCursor;
    while (isBlankChar(*at))
        ++at;
    if (!isWordAt(at, at, "long"))
        return;
    gSourceCursor = at;
    reportErrorAtCursor("%s", loadResourceString(kLongLongText));
    matchToken("long");
    skipBlanks();
    matchToken("int");
}

int16_t readRefusedTypeName()
{
    skipBlanks();
    char* const start = gSourceCursor;
    char name[kIdentifierBufferSize];
    if (!readIdentifier(name, 0))
        return 0;
    gSourceCursor = start;
    if (declaredName(name))
        return 0;
    for (const HeaderType& type : kHeaderTypes) {
        if (std::strcmp(type.name, name) != 0)
            continue;
        reportErrorAtCursor(loadResourceString(type.text), type.name, type.written);
        matchToken(type.name);
        return type.code;
    }
    return readMissingLibraryType();
}

void skipBracketed()
{
    const char open = *gSourceCursor;
    const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
    int depth = 0;
    char quote = 0;
    while (*gSourceCursor != 0 || !gEndOfInput) {
        const char c = *gSourceCursor;
        if (c == 0) {
            // The line's end: the next line is fetched.
            skipBlanks();
            if (*gSourceCursor == 0)
                return;
            continue;
        }
        nextSourceChar();
        if (quote) {
            if (c == '\\' && *gSourceCursor)
                nextSourceChar();
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return;
        }
    }
}

bool passTodaysWords()
{
    bool passed = false;
    for (;;) {
        // Blanks within the line only: no line is fetched unless a word
        // stands there, so that what follows is said on its own line.
        char* at = gSourceCursor;
        while (isBlankChar(*at))
            ++at;
        const char* found = nullptr;
        for (const char* word : kTodaysWords) {
            const size_t length = std::strlen(word);
            if (isWordAt(at, at, word) && continuesDeclarator(at + length, WordPlace::TypeName))
                found = word;
        }
        if (found) {
            gSourceCursor = at;
            reportErrorAtCursor(loadResourceString(kTodaysWordText), found);
            matchToken(found);
            passed = true;
            continue;
        }
        if (!isWordAt(at, at, kAttributeWord))
            return passed;
        const char* after = at + std::strlen(kAttributeWord);
        while (isBlankChar(*after))
            ++after;
        if (*after != '(')
            return passed;
        gSourceCursor = at;
        reportErrorAtCursor(loadResourceString(kTodaysWordText), "__attribute__((...))");
        matchToken(kAttributeWord);
        skipBlanks();
        skipBracketed();
        passed = true;
    }
}

namespace {

bool gDesignatorSaid = false;

}  // namespace

void beginInitialiser()
{
    gDesignatorSaid = false;
}

void passDesignator()
{
    skipBlanks();
    const char* p = gSourceCursor;
    // ".name", "[i]", as often as they follow one another, then '='.
    for (;;) {
        if (*p == '.' && isIdentifierStart(p[1])) {
            p = skipIdentifier(p + 1);
        } else if (*p == '[') {
            while (*p && *p != ']')
                ++p;
            if (*p != ']')
                return;
            ++p;
        } else {
            break;
        }
        while (isBlankChar(*p))
            ++p;
    }
    if (p == gSourceCursor || *p != '=' || p[1] == '=')
        return;
    if (!gDesignatorSaid)
        reportErrorAtCursor("%s", loadResourceString(kDesignatorText));
    gDesignatorSaid = true;
    gSourceCursor = const_cast<char*>(p + 1);
    skipBlanks();
}

void passArrayParameterWords()
{
    for (;;) {
        skipBlanks();
        const char* found = nullptr;
        for (const char* word : {"static", "const", "restrict", "volatile"})
            if (isWordAt(gSourceCursor, gSourceCursor, word))
                found = word;
        if (!found)
            return;
        reportErrorAtCursor(loadResourceString(kArrayParameterWordText), found);
        matchToken(found);
    }
}

bool passVariableSize()
{
    skipBlanks();
    char* const start = gSourceCursor;
    char name[kIdentifierBufferSize];
    if (!readIdentifier(name, 0))
        return false;
    symbol* entry = lookupSymbol(name, 0, gLocalSymbols);
    if (!entry)
        entry = lookupSymbol(name, 0, gGlobalSymbols);
    gSourceCursor = start;
    // An enumeration constant and a name the table does not know are
    // read by the constant's reader.
    const bool constant = entry && (entry->kind == kLocalEnumConstant || entry->kind == kKindGlobalOther);
    const bool typeName = entry && (entry->kind == kStorageTypedef || entry->kind == kStorageLocalTypedef);
    if (!entry || constant || typeName)
        return false;
    reportErrorAtCursor("%s", loadResourceString(kVariableSizeText));
    while (*gSourceCursor && *gSourceCursor != ']' && *gSourceCursor != ';')
        ++gSourceCursor;
    return true;
}

bool startsUntaggedBody()
{
    const char* p = gSourceCursor;
    while (isBlankChar(*p))
        ++p;
    for (const char* word : {"struct", "union"}) {
        if (!isWordAt(p, p, word))
            continue;
        p += std::strlen(word);
        while (isBlankChar(*p))
            ++p;
        return *p == '{';
    }
    return false;
}

void reportUnnamedMember()
{
    reportErrorAtCursor("%s", loadResourceString(kUnnamedMemberText));
}

namespace {

void buildStandIn(object& op)
{
    buildObject(op, kLocConstant, kTypeInt, 0, nullptr, 0, nullptr, 0, 0);
    op.errorStandIn = 1;
}

}  // namespace

bool refuseStatementExpression(object& op)
{
    skipBlanks();
    if (*gSourceCursor != '{')
        return false;
    reportErrorAtCursor("%s", loadResourceString(kStatementExpressionText));
    skipBracketed();
    skipBlanks();
    if (*gSourceCursor == ')')
        nextSourceChar();
    buildStandIn(op);
    return true;
}

bool refuseCompoundLiteral(object& op)
{
    skipBlanks();
    if (*gSourceCursor != '{')
        return false;
    reportErrorAtCursor("%s", loadResourceString(kCompoundLiteralText));
    skipBracketed();
    buildStandIn(op);
    return true;
}

bool refuseGeneric(object& op)
{
    constexpr char kWord[] = "_Generic";
    if (!isWordAt(gSourceCursor, gSourceCursor, kWord))
        return false;
    const char* after = gSourceCursor + sizeof kWord - 1;
    while (isBlankChar(*after))
        ++after;
    if (*after != '(')
        return false;
    reportErrorAtCursor("%s", loadResourceString(kGenericText));
    matchToken(kWord);
    skipBlanks();
    skipBracketed();
    buildStandIn(op);
    return true;
}
