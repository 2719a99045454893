/*
 * Parses one "#define" from its name to the end of the line and enters the macro in gMacroTable. A
 * parameter list is read into a local array first, and the position of a name in that array is the
 * index that stands for it in the encoded body. A body without parameters is stored as it is
 * written. Some problems are only reported and the definition goes on, while others end the
 * directive with nothing defined.
 */
#include "compcore/input/define_directive.h"

#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr unsigned kDuplicateParameterText = 491;
constexpr unsigned kTooManyParametersText = 533;
constexpr unsigned kBadParameterText = 534;
constexpr unsigned kVariableArgumentsText = 2197;
constexpr unsigned kUnclosedParametersText = 758;
constexpr unsigned kBadCharAfterNameText = 2108;

// Stands on both sides of a parameter's index in a stored body, so the end of the digits is
// marked.
constexpr char kEscape = 27;

const char* const kPositionMacroNames[] = {"__FILE__", "__LINE__", "__DATE__", "__TIME__"};

// Formats the numbered text locally and passes it on through "%s", so a percent sign in an
// argument is harmless. The arguments travel through C varargs and must match the text's
// conversions.
template <typename... Arguments>
void reportNumbered(unsigned number, Arguments... arguments)
{
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, number, arguments...);
    reportErrorAtCursor("%s", text);
}

bool isPositionMacroName(const char* name)
{
    for (const char* reserved : kPositionMacroNames)
        if (std::strcmp(name, reserved) == 0)
            return true;
    return false;
}

using ParameterNames = char[kMaxMacroParameters][kIdentifierBufferSize];

// Reads the parameter list after '('. False when the definition must stop.
bool readParameters(ParameterNames& names, uint16_t& count)
{
    // The cursor stands after '(' on entry and past ')' on success. Names are stored in the order
    // read, which fixes their marker indexes.
    count = 0;
    char c = 0;
    for (;;) {
        skipLineBlanks(&gSourceCursor);
        char name[kIdentifierBufferSize];
        if (!readIdentifier(name, 0)) {
            // Accepts "()" only while no name has been stored. In "(a,)" the ')' after the comma
            // is reported as a bad parameter instead, yet it still closes the list, and the macro
            // is defined with one parameter.
            if (*gSourceCursor == ')' && count == 0) {
                c = *gSourceCursor++;
                break;
            }
            if (std::strncmp(gSourceCursor, "...", 3) == 0) {
                reportNumbered(kVariableArgumentsText);
                return false;
            }
            reportNumbered(kBadParameterText);
            // Resumes at the next separator, so one bad parameter does not end the list.
            skipToAnyOf(",)", &gSourceCursor);
            c = *gSourceCursor;
            if (c)
                ++gSourceCursor;
        } else {
            // Tested before the name is stored, since the array has exactly kMaxMacroParameters
            // rows.
            if (count == kMaxMacroParameters) {
                reportNumbered(kTooManyParametersText, static_cast<int>(kMaxMacroParameters));
                return false;
            }
            // A repeated name would have two indexes, and encodeBody would only ever use the
            // first.
            for (uint16_t i = 0; i < count; ++i) {
                if (std::strcmp(names[i], name) == 0) {
                    reportNumbered(kDuplicateParameterText, name);
                    return false;
                }
            }
            std::memcpy(names[count++], name, sizeof name);
            if (isBlankChar(*gSourceCursor))
                skipLineBlanks(&gSourceCursor);
            // The cursor is not moved past the terminating zero. In "(a b)" the character taken
            // here is 'b', which ends the loop and is reported as an unclosed list.
            c = *gSourceCursor;
            if (c)
                ++gSourceCursor;
        }
        if (c != ',')
            break;
    }
    if (c != ')') {
        reportNumbered(kUnclosedParametersText);
        return false;
    }
    return true;
}

// Appends the literal that starts at p (its quote) up to its closing quote
// or the end of the line, a backslash taking the next character with it.
const char* appendLiteral(const char* p, std::string& body)
{
    const char quote = *p;
    body.push_back(*p++);
    while (*p) {
        // The backslash is copied here and the character after it below, without a quote test, so
        // \" does not close the literal.
        if (*p == '\\') {
            body.push_back(*p++);
            if (!*p)
                break;
        } else if (*p == quote) {
            body.push_back(*p++);
            return p;
        }
        const int size = charLengthAt(p);
        body.append(p, static_cast<size_t>(size));
        p += size;
    }
    return p;
}

// The body with every parameter name replaced by ESC index ESC.
std::string encodeBody(const char* text, const ParameterNames& names, uint16_t count)
{
    // For parameters a and b, the body "a+b" becomes ESC 0 ESC + ESC 1 ESC. Literals and
    // hexadecimal numbers are copied whole, so a parameter name inside them is not replaced.
    std::string body;
    const char* p = text;
    char previous = 0;
    while (*p) {
        const char c = *p;
        if (isIdentifierStart(c)) {
            // The whole identifier is compared, so a parameter "a" leaves "abc" alone.
            const char* end = p;
            while (isIdentifierChar(*end))
                end += charLengthAt(end);
            const std::string identifier(p, end);
            int parameter = -1;
            for (uint16_t i = 0; i < count && parameter < 0; ++i)
                if (identifier == names[i])
                    parameter = i;
            if (parameter >= 0) {
                char marker[16];
                std::snprintf(marker, sizeof marker, "%c%u%c", kEscape, static_cast<unsigned>(parameter), kEscape);
                body += marker;
            } else {
                body += identifier;
            }
            // Keeps the last character of the source text, not of the marker written for it.
            previous = end[-1];
            p = end;
            continue;
        }
        // Without this step the "x1F" of 0x1F would be read as an identifier and could match a
        // parameter.
        if (c == '0') {
            body.push_back(*p++);
            if (*p == 'x' || *p == 'X') {
                body.push_back(*p++);
                while (isIdentifierChar(*p)) {
                    const int size = charLengthAt(p);
                    body.append(p, static_cast<size_t>(size));
                    p += size;
                }
            }
            previous = p[-1];
            continue;
        }
        if ((c == '"' || c == '\'') && previous != '\\') {
            // An apostrophe that belongs to a register name opens no literal. It is copied alone,
            // and the text after it is still searched for parameters.
            if (c == '\'' && isRegisterApostrophe((body + c).c_str())) {
                body.push_back(*p++);
            } else {
                p = appendLiteral(p, body);
            }
            previous = p[-1];
            continue;
        }
        const int size = charLengthAt(p);
        body.append(p, static_cast<size_t>(size));
        p += size;
        previous = p[-1];
    }
    return body;
}

}  // namespace

void parseDefineDirective()
{
    // This error does not return: the line is still parsed and the macro defined.
    if (gSourceMode != 1)
        reportErrorAtCursor("%s", kDefineInAsmText);
    char name[kIdentifierBufferSize];
    if (!readIdentifier(name, 0)) {
        reportUnknownWord(gSourceCursor);
        return;
    }
    if (isPositionMacroName(name)) {
        reportUnknownWord(name);
        return;
    }
    ParameterNames parameters;
    uint16_t count = 0;
    uint8_t functionLike = 0;
    // The '(' must touch the name: "#define F (x)" defines a plain macro with the body "(x)".
    if (*gSourceCursor == '(') {
        ++gSourceCursor;
        functionLike = 1;
        if (!readParameters(parameters, count))
            return;
    }
    // After a parameter list the body may start at once, as in
    // "#define NEG(x)-(x)"; only a name must be followed by a blank.
    const char next = *gSourceCursor;
    if (!functionLike && next != 0 && !hasCharClass(next, kBlankOrLineEnd)) {
        reportNumbered(kBadCharAfterNameText, next);
        return;
    }
    skipLineBlanks(&gSourceCursor);
    // "F()" also has a count of 0; functionLike alone tells it from a plain name.
    if (count == 0) {
        defineMacroEntry(gMacroTable, name, gSourceCursor, 0, functionLike, ownerOfDefinitionHere());
    } else {
        const std::string body = encodeBody(gSourceCursor, parameters, count);
        defineMacroEntry(gMacroTable, name, body.c_str(), count, functionLike, ownerOfDefinitionHere());
    }
    // Uses up the line only after the body was read from the cursor; the early returns leave the
    // cursor where parsing stopped.
    gSourceCursor += std::strlen(gSourceCursor);
}
