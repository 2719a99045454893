// The parameter-list parsers (see parameter_lists.h).
#include "compcore/frontend/parameter_lists.h"

#include "compcore/frontend/declare_list.h"
#include "compcore/frontend/declaration_parser.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/type_specifier.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads a function's parameters, either from the list in parentheses or from the declarations
// after an identifier list. Both parsers loop over the same two helpers, first the words before a
// type and then the type, and hand the result to declareList unless the type is -1. The helpers
// leave sharing, modifier and "..." in globals, so one declaration must be finished before the
// words of the next are read.
constexpr unsigned kTypedAfterUntypedText = 702;
constexpr unsigned kUntypedAfterTypedText = 703;
constexpr unsigned kNoParameterDeclarationsText = 2135;

constexpr int16_t kImplicitType = 2;

// The words before a parameter's type; "..." when allowed. Answers the
// storage class.
int16_t readParameterWords(bool allowEllipsis, int16_t& result)
{
    // Cleared on each call, or a sharing word of the parameter before would carry over.
    gDeclarator.typedefSymbol = nullptr;
    gDeclarator.modifier = 0;
    gDeclaredSharing = 0;
    skipBlanks();
    // Marked after the blanks because the const message quotes from here: "const char *p, int n"
    // is quoted as "char *p".
    markDeclarationStart();
    for (;;) {
        skipRefusedWords(WordPlace::Parameter);
        if (matchToken("shared")) {
            gDeclaredSharing = 1;
        } else if (matchToken("protected")) {
            gDeclaredSharing = 2;
        } else if (matchToken("register")) {
        } else if (matchToken("const")) {
            reportConstParameter();
        } else if (allowEllipsis && std::strncmp(gSourceCursor, "...", 3) == 0) {
            gSourceCursor += 3;
            gVariadicParameters = 1;
            result = 1;
        } else {
            break;
        }
    }
    return gWatchScopeOnly ? kStorageLocalStatic : kStorageAuto;
}

// The type of a parameter: the type words, or a typedef name; 0 when
// neither stands there (the cursor kept).
int16_t readParameterType()
{
    int16_t type = parseTypeSpecifier();
    // After the type even the words a parameter takes before it are refused.
    skipRefusedWords(WordPlace::AfterType);
    skipRefusedWords(WordPlace::Parameter);
    // Neither place above refuses const, so it still stands at the cursor and gets the parameter's
    // own message.
    if (matchToken("const")) {
        reportConstParameter();
        skipRefusedWords(WordPlace::Parameter);
    }
    if (type != 0)
        return type;
    return readTypedefType();
}

}  // namespace

int16_t parsePrototypeParameters()
{
    int16_t result = -1;
    for (;;) {
        const int16_t storage = readParameterWords(true, result);
        skipBlanks();
        if (!isIdentifierStart(*gSourceCursor))
            return result;
        int16_t type = readParameterType();
        if (type == 0) {
            // A mixed list keeps the kind it began with: "int a, b" warns and stays 2, "a, int b"
            // warns and stays 0.
            if (result > 0)
                warnNumberedTrivial(kTypedAfterUntypedText);
            else
                result = 0;
            type = kImplicitType;
        } else if (type != -1) {
            if (result == 0)
                warnNumberedTrivial(kUntypedAfterTypedText);
            else
                result = static_cast<int16_t>(std::abs(result) + 1);
        }
        if (type != -1)
            declareList(type, storage, kDeclarePrototypeParameter, 0, 0);
        skipBlanks();
        const char next = *gSourceCursor;
        if (next == ',') {
            nextSourceChar();
            continue;
        }
        if (next == ')' || next == ';' || next == '{' || next == 0)
            return result;
        // The loop goes on after a missing comma: an identifier that follows starts the next
        // parameter, anything else ends the list at the test above.
        reportExpectedWord("','");
    }
}

int16_t parseOldStyleParameterDeclarations()
{
    int16_t result = 0;
    for (;;) {
        int16_t unused = 0;
        const int16_t storage = readParameterWords(false, unused);
        const int16_t type = readParameterType();
        // Text that is no type, such as the body's '{', ends the declarations; it is an error only
        // before the first one.
        if (type == 0) {
            if (result == 0)
                reportNumberedError(kNoParameterDeclarationsText);
            return result;
        }
        if (type != -1)
            declareList(type, storage, kDeclareOldStyleParameters, 0, 0);
        result = 1;
        expectSemicolon();
        skipBlanks();
        if (*gSourceCursor == 0 || *gSourceCursor == '#')
            return result;
    }
}
