/*
 * Decides from the source text whether a cofunction's index must be evaluated where it stands, and
 * holds the byte with its value until the call's preamble takes it. The scan looks names up among
 * the local symbols only and leaves the cursor alone. One byte is kept at a time under its call's
 * counter, so a second keep replaces the first.
 */
#include "compcore/frontend/cofunction_index.h"

#include "compcore/codegen/codegen_state.h"
#include "compcore/input/char_class.h"
#include "compcore/tables/cc_stab.h"

#include <string>

namespace {

constexpr uint8_t kFrameKind = 2;

uint16_t gKeptCounter = 0;
ADDR24 gKeptByte = gNullAddress;

// Steps over a quoted literal at p; answers the character behind it.
const char* skipQuoted(const char* p)
{
    const char quote = *p++;
    while (*p && *p != quote)
        p += *p == '\\' && p[1] ? 2 : 1;
    return *p ? p + 1 : p;
}

bool namesStackFrameVariable(const char* start, const char* end)
{
    const std::string name(start, end);
    const symbol* entry = lookupSymbol(name.c_str(), 0, gLocalSymbols);
    return entry && entry->kind == kFrameKind;
}

}  // namespace

bool indexReadsStackFrame(const char* text)
{
    if (functionHasIndirectFrame())
        return false;
    int depth = 0;
    const char* p = text;
    while (*p) {
        const char c = *p;
        if (c == '"' || c == '\'') {
            p = skipQuoted(p);
        } else if (isIdentifierStart(c)) {
            const char* start = p;
            while (isIdentifierChar(*p))
                ++p;
            if (namesStackFrameVariable(start, p))
                return true;
        } else if (c >= '0' && c <= '9') {
            // A number's letters (0x1F, 10L) name nothing.
            while (isIdentifierChar(*p))
                ++p;
        } else {
            // In "a[2]]" the "[" raises the depth to 1, the first "]" finds 1 and lowers it to 0,
            // and the second finds 0: the index ends there.
            if (c == '[' || c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            else if (c == ']' && depth-- == 0)
                return false;
            p += charLengthAt(p);
        }
    }
    return true;
}

void keepCofunctionIndexByte(uint16_t counter, ADDR24 byte)
{
    gKeptCounter = counter;
    gKeptByte = byte;
}

ADDR24 takeCofunctionIndexByte(uint16_t counter)
{
    // Another call's counter gets the null address and leaves the kept byte in place for its own
    // call.
    if (gKeptCounter != counter)
        return gNullAddress;
    const ADDR24 byte = gKeptByte;
    gKeptByte = gNullAddress;
    return byte;
}
