// The hexadecimal numbers of the debugger's fields.
#include "gui/debugwin/hex_field.h"

#include <algorithm>
#include <cctype>

namespace {

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

} // namespace

int readHexNumber(const char*& text, std::uint64_t& value)
{
    const char* at = text;
    value = 0;
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        // Read as a lone 0, "0x" would make the address 0 whatever follows.
        if (!isHexDigit(at[2]))
            return 0;
        at += 2;
    }
    int digits = 0;
    for (; isHexDigit(*at); ++at, ++digits) {
        const int c = std::toupper(static_cast<unsigned char>(*at));
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10),
                                        kSaturated);
    }
    if (digits > 0)
        text = at;
    return digits;
}
