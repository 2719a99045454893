// Single keys of a project file through the Win32 profile functions.
#include "compcore/project/profile_io.h"

#include "compcore/base/hex_digit.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// Atomic, so that refused writes on different threads are all counted.
std::atomic<uint32_t> gProfileWriteFailures{0};

// Stands for "key missing": GetPrivateProfileStringA copies the default only
// then, and no project value begins with these control bytes.
constexpr const char kMissingSentinel[] = "\x01\x02\x03";

bool isMissing(const char* value)
{
    // The comparisons run in order and stop at the first mismatch, so a value shorter than the
    // sentinel is not read past its terminator.
    return value[0] == kMissingSentinel[0] && value[1] == kMissingSentinel[1] &&
           value[2] == kMissingSentinel[2] && value[3] == '\0';
}

} // namespace

int32_t parseProfileInteger(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Gathered unsigned so that long input wraps: "0xffffffff" comes back as -1, which is how
    // writeProfileHex stores that value.
    uint32_t value = 0;
    // Only a lower-case 'x' starts a hexadecimal number; "0X1F" is read as decimal and stops after
    // the '0', giving 0.
    if (p[0] == '0' && p[1] == 'x') {
        p += 2;
        for (int digit; (digit = hexDigitValue(*p)) >= 0; ++p)
            value = value * 16u + static_cast<uint32_t>(digit);
    } else {
        for (; *p >= '0' && *p <= '9'; ++p)
            value = value * 10u + static_cast<uint32_t>(*p - '0');
    }
    // The sign applies to both notations, so "-0x10" gives -16.
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

int32_t readProfileInt(const char* section, const char* key, int32_t defaultValue,
                       const char* path)
{
    // Longer than any number; the rest of a longer value does not matter.
    char value[64];
    GetPrivateProfileStringA(section, key, kMissingSentinel, value, sizeof value, path);
    // An existing key with an empty value does not match the sentinel and goes on to the parser,
    // which turns it into 0 rather than the default.
    if (isMissing(value))
        return defaultValue;
    return parseProfileInteger(value);
}

uint8_t readProfileFlag(const char* section, const char* key, int32_t defaultValue,
                        const char* path)
{
    // Negative numbers count as set too, while a word such as "yes" has no digits and reads as 0.
    return readProfileInt(section, key, defaultValue, path) != 0 ? 1 : 0;
}

std::string readProfileText(const char* section, const char* key, const char* defaultValue,
                            std::size_t maxChars, const char* path)
{
    // One extra byte holds the terminator, which the returned length does not count.
    std::vector<char> buffer(maxChars + 1);
    DWORD length = GetPrivateProfileStringA(section, key, defaultValue, buffer.data(),
                                            static_cast<DWORD>(buffer.size()), path);
    return std::string(buffer.data(), length);
}

std::string readProfileTextWhole(const char* section, const char* key,
                                 const char* defaultValue, const char* path)
{
    std::vector<char> buffer(4096);
    for (;;) {
        // Every pass reads the value again from its start. In the first buffer of 4096 bytes, 4094
        // characters are accepted; 4095 may be a cut value, so the buffer doubles and the read
        // repeats.
        DWORD length = GetPrivateProfileStringA(section, key, defaultValue, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), path);
        // A value that fills the buffer to its last character may have been cut.
        if (length + 1 < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

void writeProfileText(const char* section, const char* key, const char* value, const char* path)
{
    // A null value makes the Win32 function delete the key instead of writing it.
    if (!WritePrivateProfileStringA(section, key, value, path))
        ++gProfileWriteFailures;
}

uint32_t profileWriteFailureCount()
{
    // The count is never reset, so a caller compares the numbers before and after its group of
    // writes.
    return gProfileWriteFailures.load();
}

void writeProfileDecimal(const char* section, const char* key, int32_t value, const char* path)
{
    // The longest result, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    writeProfileText(section, key, text, path);
}

void writeProfileHex(const char* section, const char* key, int32_t value, const char* path)
{
    char text[16];
    // A negative value is written as its 32-bit pattern, and the prefix is lower-case because
    // parseProfileInteger accepts no other.
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    writeProfileText(section, key, text, path);
}

void writeProfileFlag(const char* section, const char* key, bool value, const char* path)
{
    writeProfileText(section, key, value ? "1" : "0", path);
}
