/*
 * Splits one line of inline assembly into tokens, keeping the current one in a global state that
 * nextAsmToken overwrites. startAsmLine has to run first: the cursor starts out null, and only the
 * pointer is kept, so the line's text must outlive the reading. The first characters decide a
 * token in a fixed order: end of line, sizeof, name, number, string, punctuation. Its column is
 * stored before it is read, so messages raised on the way point at its start. A copy of the state
 * is a place to resume from, as directForm in asm_operands.cpp does.
 */
#include "compcore/asm/asm_lexer.h"

#include "compcore/asm/asm_frontend.h"

#include "compcore/diag/cc_er.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

AsmLexerState gAsmLexer;

namespace {

constexpr unsigned kLongSuffixWarning = 807;
constexpr unsigned kUnterminatedString = 763;
constexpr unsigned kBadCharacter = 769;
constexpr unsigned kOutOfRange = 765;
constexpr char kSizeofWord[] = "sizeof";
constexpr size_t kSizeofLength = sizeof kSizeofWord - 1;
constexpr char kBadSizeofText[] = "Bad input to sizeof in asm code";

uint32_t classOf(char c)
{
    return gCharClass[static_cast<uint8_t>(c)];
}

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// C rules over the run: decimal, 0x hexadecimal, leading-0 octal. Characters
// the conversion does not use go back to the cursor.
// strtoul that reports a number too large for 32 bits (765) instead of
// taking the largest value in its place.
unsigned long convertDigits(const char* digits, char** end, int base)
{
    // strtoul sets errno on failure but never clears it, so an earlier ERANGE would be reported
    // here as this number's.
    errno = 0;
    const unsigned long value = std::strtoul(digits, end, base);
    if (errno == ERANGE)
        reportAsmError(kOutOfRange);
    return value;
}

// Base 0 makes strtoul choose the base from the prefix. used tells the caller where it stopped:
// the run 019 gives 1 with used 2, because 9 is no octal digit, and the 9 is read as the next
// token.
int32_t readWithCRules(const std::string& run, size_t& used)
{
    const char* begin = run.c_str();
    char* end = nullptr;
    const unsigned long value = convertDigits(begin, &end, 0);
    used = static_cast<size_t>(end - begin);
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Keeps the low 16 bits only, unlike the 0x and C-rule readings: 12345h gives 0x2345.
int32_t readInBase(const std::string& digits, int base)
{
    return static_cast<int32_t>(convertDigits(digits.c_str(), nullptr, base) & 0xFFFF);
}

void readNumber(const char* start)
{
    const char* p = start;
    // With the 0x prefix the run is hexadecimal whatever follows: the 'h' and
    // binary 'b' suffixes belong to numbers written without it.
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isHexDigit(p[2]);
    if (hexPrefix)
        p += 2;
    const char* runStart = p;
    // Takes the letters A to F as well, since the base is known only from the suffix; the run may
    // therefore hold a binary b or the start of a name.
    while (isHexDigit(*p))
        ++p;
    std::string run(runStart, p);
    if (*p == 'u' || *p == 'U')
        ++p;
    gAsmLexer.text.assign(start, p);

    if (hexPrefix) {
        gAsmLexer.value = static_cast<int32_t>(convertDigits(run.c_str(), nullptr, 16));
        if (*p == 'L' || *p == 'l') {
            reportAsmTrivialWarning(kLongSuffixWarning);
            ++p;
        }
        gAsmLexer.cursor = p;
        return;
    }
    // This test comes before the binary one, so 101bh is 0x101B and not binary 101 followed by an
    // h.
    if (*p == 'H' || *p == 'h') {
        gAsmLexer.value = readInBase(run, 16);
        gAsmLexer.cursor = p + 1;
        return;
    }
    if (*p == 'L' || *p == 'l') {
        reportAsmTrivialWarning(kLongSuffixWarning);
        size_t used = 0;
        gAsmLexer.value = readWithCRules(run, used);
        gAsmLexer.cursor = used == run.size() ? p + 1 : runStart + used;
        return;
    }
    size_t decimals = 0;
    while (decimals < run.size() && isDecimalDigit(run[decimals]))
        ++decimals;
    // For 101b the run is 101b, decimals is 3 and the value 5. For 102b the digit check fails, so
    // the C rules read 102 and leave b for the next token.
    if (decimals < run.size() && (run[decimals] == 'b' || run[decimals] == 'B')) {
        const std::string digits = run.substr(0, decimals);
        if (digits.find_first_not_of("01") == std::string::npos) {
            gAsmLexer.value = readInBase(digits, 2);
            gAsmLexer.cursor = runStart + decimals + 1;
            return;
        }
    }
    size_t used = 0;
    gAsmLexer.value = readWithCRules(run, used);
    gAsmLexer.cursor = used == run.size() ? p : runStart + used;
}

}  // namespace

void startAsmLine(const char* line)
{
    gAsmLexer.cursor = line;
    gAsmLexer.lineStart = line;
    gAsmLexer.kind = kAsmEndOfLine;
    gAsmLexer.text.clear();
    gAsmLexer.value = 0;
    gAsmLexer.column = 0;
}

int16_t nextAsmToken()
{
    AsmLexerState& lx = gAsmLexer;
    const char* p = lx.cursor;
    while (*p == ' ' || *p == '\t' || (classOf(*p) & kClassBlank))
        ++p;
    lx.column = static_cast<int>(p - lx.lineStart);
    lx.cursor = p;
    lx.text.clear();
    lx.value = 0;

    // The cursor stays here, so further calls keep answering end of line.
    if (*p == '\0' || *p == '\r' || *p == '\n' || *p == ';' || (p[0] == '/' && p[1] == '/'))
        return lx.kind = kAsmEndOfLine;
    // Tested before names, as sizeof would pass for one; the check on the character behind it
    // leaves names such as sizeofx alone.
    if (std::strncmp(p, kSizeofWord, kSizeofLength) == 0 && !(classOf(p[kSizeofLength]) & kIdentifierChar)) {
        // The C front end compiles the operand; only a constant is a number.
        const char* after = p;
        int32_t value = 0;
        if (!compileAsmSizeof(after, value)) {
            value = 0;
            if (gDiagnosticsEnabled)
                reportError(currentSourceLine(), lx.column + 1, "%s", kBadSizeofText);
        }
        // Moves past the word at least, so a failed compile cannot yield the same token forever.
        lx.cursor = after > p ? after : p + kSizeofLength;
        lx.text.assign(p, lx.cursor);
        lx.value = value;
        return lx.kind = kAsmNumber;
    }
    if ((classOf(*p) & kIdentifierStart) || *p == '@') {
        const char* start = p++;
        for (;;) {
            // A two-byte character is taken whole, so that its second byte is not tested as a
            // character of its own and cannot end the name.
            if (classOf(*p) & kClassLeadByte) {
                if (p[1] == '\0')
                    break;
                p += 2;
            } else if (classOf(*p) & kIdentifierChar) {
                ++p;
            } else {
                break;
            }
        }
        lx.text.assign(start, p);
        lx.cursor = p;
        return lx.kind = kAsmIdentifier;
    }
    if (isDecimalDigit(*p)) {
        readNumber(p);
        return lx.kind = kAsmNumber;
    }
    if (*p == '"') {
        const char* start = ++p;
        while (*p != '"' && *p != '\0' && *p != '\r' && *p != '\n')
            ++p;
        lx.text.assign(start, p);
        if (*p != '"') {
            lx.cursor = p;
            reportAsmError(kUnterminatedString);
        } else {
            lx.cursor = p + 1;
        }
        return lx.kind = kAsmString;
    }
    // ASCII punctuation lies below 128, where the named kinds start, so its codes cannot clash
    // with them.
    if (std::ispunct(static_cast<unsigned char>(*p))) {
        lx.cursor = p + 1;
        return lx.kind = static_cast<uint8_t>(*p);
    }
    // A character that starts no token is skipped so that the line ends.
    reportAsmError(kBadCharacter);
    lx.cursor = p + 1;
    return nextAsmToken();
}

void reportAsmErrorAt(unsigned number, int column)
{
    if (!gDiagnosticsEnabled)
        return;
    reportError(currentSourceLine(), column + 1, "%s", loadResourceString(number));
}

void reportAsmError(unsigned number)
{
    reportAsmErrorAt(number, gAsmLexer.column);
}

void reportAsmTrivialWarning(unsigned number)
{
    if (!gDiagnosticsEnabled || !gShowTrivialWarnings)
        return;
    reportWarning(0, currentSourceLine(), gAsmLexer.column + 1, "%s", loadResourceString(number));
}
