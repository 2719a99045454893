// The project's text form of the targetless board.
#include "compcore/project/board_text.h"

#include <cstdio>

namespace {

// A cursor over the board text that never moves past its end.
struct BoardCursor {
    // Each reader below scans with its own pointer and moves p only once it has read something, so
    // a failed field leaves p where it began.
    const char* p;

    void skipOne()
    {
        // Staying on the terminator lets a text that ends early run on safely: the next field
        // finds no digits and is reported as bad.
        if (*p != '\0')
            ++p;
    }

    // Decimal digits after an optional sign; digits says whether any were read.
    int32_t decimal(bool& digits)
    {
        const char* q = p;
        bool negative = false;
        if (*q == '+' || *q == '-') {
            negative = *q == '-';
            ++q;
        }
        // Unsigned arithmetic makes too many digits wrap modulo 2^32 instead of overflowing a
        // signed integer, which would be undefined.
        uint32_t value = 0;
        digits = false;
        for (; *q >= '0' && *q <= '9'; ++q) {
            value = value * 10u + static_cast<uint32_t>(*q - '0');
            digits = true;
        }
        if (digits)
            p = q;
        return static_cast<int32_t>(negative ? 0u - value : value);
    }

    // Hexadecimal digits after an optional "0x".
    uint32_t hexadecimal(bool& digits)
    {
        const char* q = p;
        // The second character is looked at only after a '0', so an empty text is not read past
        // its terminator.
        if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))
            q += 2;
        uint32_t value = 0;
        digits = false;
        for (;; ++q) {
            int digit;
            if (*q >= '0' && *q <= '9')
                digit = *q - '0';
            else if (*q >= 'a' && *q <= 'f')
                digit = *q - 'a' + 10;
            else if (*q >= 'A' && *q <= 'F')
                digit = *q - 'A' + 10;
            else
                break;
            value = value * 16u + static_cast<uint32_t>(digit);
            digits = true;
        }
        // For "0x:" no hex digit follows the prefix, so the else branch takes just the '0',
        // returns 0 and leaves p on the 'x'.
        if (digits)
            p = q;
        else if (p[0] == '0')
            ++p, digits = true;   // a lone "0" before a non-hex "x"
        return value;
    }

    // A decimal fraction "digits[.digits]" (locale-free); 0 when none.
    double fraction(bool& digits)
    {
        const char* q = p;
        double value = 0.0;
        digits = false;
        for (; *q >= '0' && *q <= '9'; ++q) {
            value = value * 10.0 + (*q - '0');
            digits = true;
        }
        // The point needs digits on at least one side: "18." and ".5" are accepted, a lone "." is
        // not and stays unread.
        if (*q == '.') {
            ++q;
            double scale = 0.1;
            for (; *q >= '0' && *q <= '9'; ++q, scale /= 10.0) {
                value += (*q - '0') * scale;
                digits = true;
            }
        }
        if (digits)
            p = q;
        return value;
    }
};

// The fields under the names the project file gives their keys.
constexpr char kBoardIdField[] = "Board ID";
constexpr char kCpuIdField[] = "CPU ID";
constexpr char kCrystalField[] = "Crystal Speed MHz";
constexpr char kRamField[] = "RAM Size KBytes";
constexpr char kFlashField[] = "Flash Size KBytes";

} // namespace

bool parseBoardText(const char* text, TargetlessBoard& board, const char** badField)
{
    BoardCursor cursor{text};
    bool digits = false;
    const auto boardError = [badField](const char* field) {
        if (badField)
            *badField = field;
        return false;
    };

    board.boardId = cursor.hexadecimal(digits);
    if (!digits)
        return boardError(kBoardIdField);

    // The separator is skipped without being compared, so any single character works in place of
    // ':'.
    cursor.skipOne();
    int32_t cpuId = cursor.decimal(digits);
    int32_t revision = 0;
    if (*cursor.p == 'r' || *cursor.p == 'R') {
        cursor.skipOne();
        revision = cursor.decimal(digits);
    }
    // "3000r1" gives 1 + 3 * 256 - 512 = 257. The division drops the last three digits of the id,
    // so 3010 stores the same value as 3000.
    board.cpuValue = revision + (cpuId / 1000) * 256 - 512;
    // With an 'r' present, digits tells about the revision, so "3000r" is reported as a bad CPU
    // ID.
    if (!digits)
        return boardError(kCpuIdField);

    cursor.skipOne();
    double mhz = cursor.fraction(digits);
    // Adding 0.5 before the truncating cast rounds to the nearest hertz, since a sum of decimal
    // fractions is rarely exact in binary.
    board.crystalHz = static_cast<uint32_t>(mhz * 1000000.0 + 0.5);
    if (!digits)
        return boardError(kCrystalField);

    cursor.skipOne();
    board.ramKBytes = static_cast<uint32_t>(cursor.decimal(digits));
    if (!digits)
        return boardError(kRamField);

    cursor.skipOne();
    board.flashKBytes = static_cast<uint32_t>(cursor.decimal(digits));
    if (!digits)
        return boardError(kFlashField);
    return true;
}

int32_t cpuIdOf(int32_t cpuValue)
{
    // Adding 2000 undoes the 512 taken off in parseBoardText: 257 / 256 = 1 gives 3000, and the
    // remainder 1 is the revision.
    return (cpuValue / 256) * 1000 + 2000;
}

int32_t cpuRevisionOf(int32_t cpuValue)
{
    return cpuValue % 256;
}

std::string crystalMhzText(uint32_t hz)
{
    // Hz * 0.000001 rounded to four decimals, in ten-thousandths of a MHz.
    uint64_t units = (static_cast<uint64_t>(hz) + 50u) / 100u;
    char text[32];
    // 29491200 Hz becomes 294912 units, printed as 29 and 4912. Integer formatting keeps the
    // locale's decimal separator out, and %04 keeps leading zeros, so 1005000 Hz prints as
    // "1.0050".
    std::snprintf(text, sizeof text, "%llu.%04llu", static_cast<unsigned long long>(units / 10000u),
                  static_cast<unsigned long long>(units % 10000u));
    return text;
}
