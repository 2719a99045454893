/*
 * Drives the declaration parsers from plain text and reads back what they left in the compiler's
 * global state. declare() plays the part of a declaration's front: it gathers storage words and a
 * type, then hands them to declareList, which works on the shared gDeclarator and symbol tables.
 * SetUp must run first, since it resets the globals that one declaration leaves for the next.
 * Tests then look at the outcome through find(), constantsFrom(), levels() and numbers(), the last
 * turning listed message texts back into message numbers.
 */
#include "tests/compcore/frontend/declaration_fixture.h"

#include "compcore/diag/cc_er.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/declare_list.h"
#include "compcore/driver/map_file.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/type_specifier.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"

#include <cstdlib>
#include <map>

namespace {

// The storage words a declaration's front reads, with their classes at file
// level and inside a function.
struct StorageWord {
    const char* word;
    int16_t fileClass;
    int16_t localClass;
};
// "static" and "typedef" change class with the scope, while the other three have the same class in
// both; "bbram" in declare() reuses the static pair, 254 and 3.
const StorageWord kStorageWords[] = {
    {"static", 254, 3}, {"extern", 252, 252}, {"typedef", 7, 6}, {"register", 4, 4}, {"auto", 2, 2},
};

}  // namespace

void DeclarationTest::SetUp()
{
    AsmTest::SetUp();
    directives({"#rconorg k 0 0x9000 0x1000 apply", "#rvarorg v 0 0xCFFF 0x1000 apply"});
    gDeclarator = DeclaratorRecord{};
    gDeclaredFunctionFlags[0] = gDeclaredFunctionFlags[1] = gDeclaredFunctionFlags[2] = 0;
    gFunctionFlags[1] = gFunctionFlags[2] = 0;
    gDeclaredSharing = 0;
    gDeclaredPlacement = kPlaceAnymem;
    gLocalFrameSize = 0;
    gRegisterLocalBytes = 0;
    gVariadicParameters = 0;
    gUnnamedParameter = 0;
    gCurrentFunctionName = "GLOBAL";
    clearMapEntries();
    // With both warning settings on, trivial and serious warnings are enabled for tests that check
    // numbers().
    gShowTrivialWarnings = 1;
    gShowSeriousWarnings = 1;
}

void DeclarationTest::TearDown()
{
    leaveFunction();
    clearMapEntries();
    AsmTest::TearDown();
}

void DeclarationTest::source(const std::string& text)
{
    setBlockLines({});
    // An earlier text that was read to its end may have left this set, so it is cleared before the
    // new text is put in place.
    gEndOfInput = 0;
    setText(text);
}

int16_t DeclarationTest::declare(const std::string& text, bool local)
{
    // The function stays entered after the return, so later calls and find() still see these
    // locals until leaveFunction().
    if (local)
        enterFunction();
    source(text);
    int16_t result = 0;
    // The bound stops a test from hanging if a declaration consumes no text.
    for (int guard = 0; guard < 1000; ++guard) {
        skipBlanks();
        if (*gSourceCursor == 0)
            break;
        int16_t storage = local ? 0 : 1;
        int16_t battery = 0;
        gDeclaredSharing = 0;
        gDeclarator.modifier = 0;
        gDeclarator.typedefSymbol = nullptr;
        // Passes repeat until one matches nothing, so the words may come in any order; a later
        // pass overwrites the storage class, while const is OR-ed in.
        for (bool more = true; more;) {
            more = false;
            skipBlanks();
            for (const StorageWord& w : kStorageWords) {
                if (matchToken(w.word)) {
                    storage = local ? w.localClass : w.fileClass;
                    more = true;
                }
            }
            if (matchToken("bbram")) {
                storage = local ? 3 : 254;
                battery = 1;
                more = true;
            } else if (matchToken("const")) {
                gDeclarator.modifier |= kDerivationConstBit;
                more = true;
            } else if (matchToken("shared")) {
                gDeclaredSharing = 1;
                more = true;
            } else if (matchToken("protected")) {
                gDeclaredSharing = 2;
                more = true;
            } else if (matchToken("cofunc")) {
                setDeclaredInstanceCount(kInstancePending);
                more = true;
            }
        }
        int16_t type = parseTypeSpecifier();
        if (type == 0) {
            char* const start = gSourceCursor;
            char name[kIdentifierBufferSize] = {};
            symbol* entry = readIdentifier(name, 0) ? find(name) : nullptr;
            // Kinds 6 and 7 are the local and file-level typedef classes of kStorageWords; a name
            // of another kind is a declarator, not a type.
            if (entry && (entry->kind == 6 || entry->kind == 7)) {
                type = static_cast<int16_t>(entry->typeCode);
                // OR-ing keeps a const read before the typedef name together with the typedef's
                // own derivation.
                gDeclarator.modifier |= entry->modifier;
                gDeclarator.typedefSymbol = entry;
            } else {
                // Going back to the saved position lets declareList read the name itself, with
                // type 2 implied, so "x;" declares x.
                gSourceCursor = start;
                type = 2;
            }
        }
        // A type of -1 skips the list, and result keeps the previous declaration's answer, or 0
        // for the first.
        if (type != -1)
            result = declareList(type, storage, local ? 0 : 1, 0, battery);
        // The frame grows by the magnitude of the answer, so the sign of a local result doesn't
        // matter here.
        if (local)
            gLocalFrameSize = static_cast<int16_t>(gLocalFrameSize + std::abs(result));
        gDeclarator.typedefSymbol = nullptr;
        // At file level an answer of 1 goes on to the next declaration without looking for a ";".
        if (!local && result == 1)
            continue;
        skipBlanks();
        if (*gSourceCursor != ';') {
            expectSemicolon();
            break;
        }
        expectSemicolon();
        skipBlanks();
        // A name, "*" or "(" can begin another declaration; other characters end the reading and
        // stay at the cursor.
        if (*gSourceCursor != 0 && !isIdentifierStart(*gSourceCursor) && *gSourceCursor != '*' &&
            *gSourceCursor != '(')
            break;
    }
    return result;
}

symbol* DeclarationTest::find(const char* name)
{
    symbol* entry = lookupSymbol(name, 0, gLocalSymbols);
    return entry ? entry : lookupSymbol(name, 0, gGlobalSymbols);
}

Bytes DeclarationTest::constantsFrom(ADDR24 start)
{
    return bytesFrom(*gCacheSelection.rootConstants, start);
}

namespace {

// The message matches the text with its conversions standing for any text.
bool matchesText(const char* message, const char* pattern)
{
    if (*pattern == 0)
        return *message == 0;
    if (pattern[0] == '%' && pattern[1] == 'c')
        return *message != 0 && matchesText(message + 1, pattern + 2);
    if (pattern[0] == '%' && pattern[1] != 0 && pattern[1] != '%') {
        // Tries each length for the conversion, from empty up to the rest of the message. For "%s
        // expected." against "';' expected." the first three tries fail, and skipping three
        // characters leaves " expected." to match the remaining pattern.
        for (const char* rest = message;; ++rest) {
            if (matchesText(rest, pattern + 2))
                return true;
            if (*rest == 0)
                return false;
        }
    }
    return *message == *pattern && matchesText(message + 1, pattern + 1);
}

}  // namespace

std::vector<unsigned> DeclarationTest::numbers()
{
    // Texts map back to their numbers through the resource strings (the
    // narrower "'%c' expected." before "%s expected.").
    static const unsigned kKnown[] = {
        2051, 410, 411, 412, 413, 414, 415, 416, 418, 421, 422, 424, 427, 444, 490, 491, 492, 517, 532, 544,
        545, 546, 548, 549, 564, 565, 566, 567, 568, 569, 570, 571, 572, 623, 662, 702, 703, 2006, 2007, 2009,
        2031, 2100, 2135, 2161, 2162, 2167, 2184, 2185, 2186, 2187, 2188, 2189, 2190, 2191, 2192, 2194, 2195, 2216,
        2217, 2218, 2219};
    std::vector<unsigned> found;
    for (const Listed& entry : listed()) {
        const std::string message = messageOf(entry);
        unsigned number = 0;
        // The first matching candidate wins, so the order of kKnown decides between overlapping
        // texts. A message that fits none gives 0, which keeps the result in step with listed().
        for (unsigned candidate : kKnown) {
            if (matchesText(message.c_str(), text(candidate).c_str())) {
                number = candidate;
                break;
            }
        }
        found.push_back(number);
    }
    return found;
}

std::string DeclarationTest::levels(uint32_t modifier)
{
    std::string kinds;
    // Stops at the first level whose kind is zero. With four-bit levels, 0x21 gives '1', shifts to
    // 0x2, gives '2' and ends as "12".
    for (; (modifier & kDerivationKindMask) != 0; modifier >>= kDerivationLevelBits)
        kinds.push_back(static_cast<char>('0' + (modifier & kDerivationKindMask)));
    return kinds;
}

void DeclarationTest::enterFunction()
{
    // The depth check makes a repeated call harmless: a second local declare() keeps the symbols
    // and tags of the first instead of resetting them.
    if (gFunctionDepth == 0) {
        placeLocalSymbolArea();
        resetLocalSymbols();
        clearLocalTags();
        gFunctionDepth = 1;
    }
}

void DeclarationTest::leaveFunction()
{
    // Does nothing outside a function, so TearDown can call it whether or not a test entered one.
    if (gFunctionDepth != 0) {
        clearLocalTags();
        resetLocalSymbols();
        gFunctionDepth = 0;
    }
}
