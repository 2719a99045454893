// The kit's C library (STDIO.LIB, STRING.LIB, STDLIB.LIB, CTYPE.LIB) proven
// by running it: programs that call it are compiled with the kit's BIOS for
// each CPU and run on the simulator from reset to the exit stop, with the
// board's character traps served here; what they write is compared with
// what the host's C library answers for the same formats, values and
// operations.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/target_cpu.h"
#include "compcore/tables/compiler_options.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "board/sim/sim_traps.h"
#include "board/sim/simulator.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t kStepLimit = 40000000;
// The root RAM of the kit's BIOSes: the result area, the root variables and
// the stack, up to the xmem window.
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;

// The host's text for a format and its arguments.
std::string hostText(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return length < 0 ? "<host failed>" : std::string(text, static_cast<size_t>(length));
}

// One printf case: the format and the arguments as the program writes them,
// and the host's text for the same values (in host types of the same
// meaning: a 16-bit int's values, a long of 32 bits).
struct FormatCase {
    const char* format;
    const char* arguments;   // the C text after the format, "" for none
    std::string expected;
};

template <typename... Host>
FormatCase formatCase(const char* format, const char* arguments, Host... host)
{
    return {format, arguments, hostText(format, host...)};
}

// %p writes a 16-bit pointer as "0x" and its lower-case hex digits.
FormatCase pointerCase(const char* arguments, unsigned value)
{
    return {"%p", arguments, hostText("%#x", value)};
}

std::vector<FormatCase> formatCases()
{
    return {
        formatCase("plain text", ""),
        formatCase("%%", ""),
        formatCase("%d %i", "(int)0, (int)-1", 0, -1),
        formatCase("%d|%d", "(int)32767, (int)-32768", 32767, -32768),
        formatCase("%u|%u", "(unsigned)65535, (unsigned)0", 65535u, 0u),
        formatCase("%x|%X|%o", "(unsigned)0xBEEF, (unsigned)0xBEEF, (unsigned)0xBEEF", 0xBEEFu, 0xBEEFu, 0xBEEFu),
        formatCase("%5d|%-5d|%05d", "(int)42, (int)42, (int)42", 42, 42, 42),
        formatCase("%05d|%-6d|%+d|% d", "(int)-42, (int)-42, (int)7, (int)7", -42, -42, 7, 7),
        formatCase("%+d|% d|%+ d", "(int)-7, (int)-7, (int)0", -7, -7, 0),
        formatCase("%#x|%#X|%#o|%#o", "(unsigned)255, (unsigned)255, (unsigned)8, (unsigned)0", 255u, 255u, 8u, 0u),
        formatCase("%#x|%#08x|%08X", "(unsigned)0, (unsigned)0x1F, (unsigned)0xabc", 0u, 0x1Fu, 0xABCu),
        formatCase("%.3d|%.0d|%.0d|%5.3d", "(int)7, (int)0, (int)5, (int)-7", 7, 0, 5, -7),
        formatCase("%08.3d|%-8.3x|", "(int)12, (unsigned)10", 12, 10u),
        // (%#.0o of 0 is left out: the C standard prints "0", the host's
        // library under Wine prints nothing.)
        formatCase("%#.3o|%#o", "(unsigned)8, (unsigned)0", 8u, 0u),
        formatCase("%*d|%-*d|%*d", "4, (int)1, 4, (int)2, -4, (int)3", 4, 1, 4, 2, -4, 3),
        formatCase("%.*d|%.*d", "3, (int)5, -1, (int)5", 3, 5, -1, 5),
        formatCase("%ld|%ld|%lu", "2147483647L, (-2147483647L - 1), 4294967295UL", 2147483647L, -2147483647L - 1,
                   4294967295UL),
        formatCase("%lx|%lX|%lo|%#lx", "0x12345678L, 0xDEADBEEFUL, 01234567L, 0xABCL", 0x12345678L, 0xDEADBEEFUL,
                   01234567L, 0xABCL),
        formatCase("%12ld|%-12ld|%012ld", "-100000L, 100000L, -100000L", -100000L, 100000L, -100000L),
        formatCase("%d %ld %d", "(int)1, 70000L, (int)2", 1, 70000L, 2),
        formatCase("%c%c%c", "'a', 'Z', '0'", 'a', 'Z', '0'),
        formatCase("[%3c|%-3c]", "'x', 'y'", 'x', 'y'),
        formatCase("%s|%s", "\"hello\", \"\"", "hello", ""),
        formatCase("[%8s|%-8s|%.2s|%8.3s]", "\"abc\", \"abc\", \"abcdef\", \"abcdef\"", "abc", "abc", "abcdef",
                   "abcdef"),
        formatCase("%.*s|%*s", "3, \"abcdef\", 6, \"ab\"", 3, "abcdef", 6, "ab"),
        formatCase("%s=%d, %s=%u.", "\"x\", (int)-3, \"y\", (unsigned)40000", "x", -3, "y", 40000u),
        formatCase("%c", "(char)0xE9", 0xE9),
        formatCase("%hd|%hu", "(int)-5, (unsigned)5", -5, 5u),
        pointerCase("(char *)0x1234", 0x1234),
        pointerCase("(char *)0xBEEF", 0xBEEF),
    };
}

// The kit's float is IEEE single: the host formats the same float value
// (the literal read as a float) in its double.
double asFloat(const char* literal)
{
    return static_cast<double>(std::strtof(literal, nullptr));
}

FormatCase floatCase(const char* format, const char* literal)
{
    return {format, literal, hostText(format, asFloat(literal))};
}

std::vector<FormatCase> floatFormatCases()
{
    std::vector<FormatCase> cases;
    // Each value through the five conversions with their default precision.
    for (const char* value : {"0.0", "1.5", "-2.25", "0.1", "123456.789", "1e-5", "3.0e38", "1e-40", "1.4e-45",
                              "999999.5", "0.000123456", "100000.0", "1e6", "-9.9999999"}) {
        for (const char* format : {"%f", "%e", "%g", "%E", "%G"})
            cases.push_back(floatCase(format, value));
    }
    // Rounding (ties go to the even digit), precision 0, width and flags.
    const std::pair<const char*, const char*> shaped[] = {
        {"%.0f", "0.5"},         {"%.0f", "1.5"},         {"%.0f", "2.5"},        {"%.2f", "0.125"},
        {"%.2f", "0.375"},       {"%.1f", "9.96"},        {"%.1f", "0.96"},       {"%.0e", "2.5"},
        {"%.0e", "9.5"},         {"%.0g", "2.5"},         {"%.3g", "0.0001234567"}, {"%.3g", "1234567.0"},
        {"%.20f", "0.1"},        {"%.10e", "1e-40"},      {"%.12g", "3.0e38"},    {"%10.3f", "-3.14159"},
        {"%-10.2e|", "2.5e-7"},  {"%+010.3f", "3.14159"}, {"%010.2e", "-1.5"},    {"%-+8.1f|", "2.0"},
        {"% g", "1e-5"},         {"% f", "-1.0"},         {"%#g", "1.5"},         {"%#.0f", "3.0"},
        {"%#.0e", "3.0"},        {"%#.3g", "100.0"},      {"%12.4E", "6.02e23"},  {"%-12.5G|", "1e-30"},
        {"%g", "0.0001"},        {"%g", "0.00001"},       {"%G", "123456.0"},     {"%g", "1234567.0"},
    };
    for (const auto& [format, value] : shaped)
        cases.push_back(floatCase(format, value));
    // The arguments after a float are read from their places, and a
    // conversion the library does not know still takes its argument.
    cases.push_back(formatCase("%f|%d", "1.5, (int)7", 1.5, 7));
    cases.push_back(formatCase("%.2f|%s", "1.5, \"after\"", 1.5, "after"));
    cases.push_back(formatCase("%d %g %ld %s", "(int)-4, 0.25, 70000L, \"x\"", -4, 0.25, 70000L, "x"));
    cases.push_back(formatCase("%*.*f|%-*e|", "9, 2, 2.5, 14, 1.0", 9, 2, 2.5, 14, 1.0));
    cases.push_back({"%k|%d|%lk|%d|%F|%d", "(int)1, (int)2, 3L, (int)4, 5.0, (int)6", "k|2|k|4|F|6"});
    return cases;
}

// The program: for each case, printf, then a 0x01 and its count; sprintf
// into a buffer, which puts writes with its line end, then its count.
std::string formatProgram(const std::vector<FormatCase>& cases)
{
    std::ostringstream text;
    text << "char buffer[128];\nint main()\n{\n    auto int n;\n";
    for (const FormatCase& c : cases) {
        const std::string arguments = *c.arguments ? std::string(", ") + c.arguments : "";
        text << "    n = printf(\"" << c.format << "\"" << arguments << ");\n"
             << "    putchar(1);\n    putchar(n);\n"
             << "    n = sprintf(buffer, \"" << c.format << "\"" << arguments << ");\n"
             << "    puts(buffer);\n    putchar(n);\n";
    }
    text << "    return 0;\n}\n";
    return text.str();
}

std::string printable(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

class KitLibraryTest : public DriverTest, public testing::WithParamInterface<int> {
protected:
    bool z180() const { return GetParam() == kZ180Cpu; }

    // Compiles the program with the kit's BIOS; false with the messages
    // in `failure` when the compile does not come out clean.
    bool compile(const std::string& source, std::string& failure)
    {
        folder_.addFile("prog.c", source);
        CompileFileOptions options;
        options.cpu = GetParam();
        options.libDir = folder_.file("Lib.dir");
        options.bios = folder_.file(z180() ? "Z180Bios.c" : "PallexBios.c");
        options.program = folder_.file("prog.c");
        std::vector<std::string> lines;
        const int code = compileFileToImages(options, lines);
        for (const std::string& line : lines)
            failure += line + "\n";
        return code == kCompileClean;
    }

    // Runs the compiled image from reset to its exit stop; the program's
    // characters are gathered in `output`, its input comes from `input`.
    testing::AssertionResult run(const std::string& input = "")
    {
        const std::string bytes = fileBytes(folder_.file("prog.BDL"));
        if (bytes.empty())
            return testing::AssertionFailure() << "no image";
        sim::Simulator simulator(z180() ? sim::Cpu::Z180 : sim::Cpu::Kx5);
        simulator.load(0, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        // An image that reaches into xmem (the pointer check's page table)
        // holds the flash's blank bytes where the board has RAM; the
        // board's RAM, below the xmem window, starts cleared.
        simulator.load(kRamStart, std::vector<uint8_t>(kRamEnd - kRamStart, 0));
        simulator.regs().pc = 0;
        output.clear();
        size_t next = 0;
        simulator.setTrapHandler(sim::kTrapPutChar, [this](sim::Simulator& s) {
            output += static_cast<char>(s.peek8(static_cast<uint16_t>(s.regs().sp + 2)));
            return sim::SimStop{};
        });
        simulator.setTrapHandler(sim::kTrapGetChar, [&](sim::Simulator& s) {
            const uint16_t c = next < input.size() ? static_cast<unsigned char>(input[next++]) : '\r';
            s.regs().main.setHl(c);
            return sim::SimStop{};
        });
        stop = simulator.run(kStepLimit);
        if (stop.reason != sim::StopReason::Exit)
            return testing::AssertionFailure() << sim::stopReasonName(stop.reason) << " at " << std::hex << stop.pc
                                               << "; output so far: " << printable(output);
        return testing::AssertionSuccess();
    }

    std::string output;
    sim::SimStop stop;
};

TEST_P(KitLibraryTest, PrintfAndSprintfWriteWhatTheHostWrites)
{
    const std::vector<FormatCase> cases = formatCases();
    std::string failure;
    ASSERT_TRUE(compile(formatProgram(cases), failure)) << failure;
    ASSERT_TRUE(run());
    size_t at = 0;
    for (const FormatCase& c : cases) {
        const char count = static_cast<char>(c.expected.size());
        const std::string expected = c.expected + '\x01' + count + c.expected + '\n' + count;
        EXPECT_EQ(printable(output.substr(at, expected.size())), printable(expected))
            << "printf(\"" << c.format << "\", " << c.arguments << ")";
        at += expected.size();
    }
    EXPECT_EQ(at, output.size()) << "the output runs on: " << printable(output.substr(std::min(at, output.size())));
}

TEST_P(KitLibraryTest, FloatConversionsWriteWhatTheHostWritesForTheSameFloat)
{
    // In programs of a few dozen cases each, so that each fits the kit's
    // root code.
    const std::vector<FormatCase> all = floatFormatCases();
    constexpr size_t kCasesPerProgram = 30;
    for (size_t first = 0; first < all.size(); first += kCasesPerProgram) {
        const std::vector<FormatCase> cases(all.begin() + first,
                                            all.begin() + std::min(all.size(), first + kCasesPerProgram));
        std::string failure;
        ASSERT_TRUE(compile(formatProgram(cases), failure)) << failure;
        ASSERT_TRUE(run());
        size_t at = 0;
        for (const FormatCase& c : cases) {
            const char count = static_cast<char>(c.expected.size());
            const std::string expected = c.expected + '\x01' + count + c.expected + '\n' + count;
            EXPECT_EQ(printable(output.substr(at, expected.size())), printable(expected))
                << "printf(\"" << c.format << "\", " << c.arguments << ")";
            at += expected.size();
        }
        EXPECT_EQ(at, output.size()) << "the output runs on: "
                                     << printable(output.substr(std::min(at, output.size())));
    }
}

TEST_P(KitLibraryTest, AnOverflowedFloatIsWrittenAsInfinity)
{
    const char* const program = R"(
float big;
int main()
{
    big = 3.0e38;
    big = big * big;
    printf("%f|%E|%-6g|%+G|%06.2f|", big, -big, big, big, -big);
    return 0;
}
)";
    const double infinity = std::numeric_limits<double>::infinity();
    const std::string expected = hostText("%f|%E|%-6g|%+G|%06.2f|", infinity, -infinity, infinity, infinity, -infinity);
    std::string failure;
    ASSERT_TRUE(compile(program, failure)) << failure;
    ASSERT_TRUE(run());
    EXPECT_EQ(output, expected);
}

// Byte values as the program prints them: each as "%02x", then ';'.
std::string hexBytes(const void* bytes, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; ++i)
        text += hostText("%02x", static_cast<const unsigned char*>(bytes)[i]);
    return text + ";";
}

int sign(int value) { return (value > 0) - (value < 0); }

// A count the host compiler cannot see through, so that the edge cases
// (n of 0, a cut copy) are run rather than warned about.
size_t count(size_t n)
{
    volatile size_t kept = n;
    return kept;
}

// A found position as the program prints it: its offset, or -1.
std::string offset(const char* found, const char* base)
{
    return hostText("%d;", found ? static_cast<int>(found - base) : -1);
}

TEST_P(KitLibraryTest, StringFunctionsAnswerAsTheHostsDo)
{
    // Each line of the program prints one result; the expected text is the
    // host library's answer to the same call.
    const char* const program = R"(
char b[16];
char s[16];
void bytes(int n)
{
    auto int i;
    for (i = 0; i < n; ++i)
        printf("%02x", b[i]);
    printf(";");
}
int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
int at(char *found, char *base) { return found ? (int)(found - base) : -1; }
int main()
{
    printf("%u;%u;%u;", strlen(""), strlen("abc"), strlen("\xFF\x80"));
    memset(b, 'x', 9); strcpy(b, ""); bytes(3);
    memset(b, 'x', 9); strcpy(b, "hi"); bytes(4);
    memset(b, 'x', 9); strncpy(b, "ab", 5); bytes(6);
    memset(b, 'x', 9); strncpy(b, "abcdef", 3); bytes(4);
    memset(b, 'x', 9); strncpy(b, "abc", 0); bytes(2);
    strcpy(b, "ab"); strcat(b, ""); strcat(b, "cd"); printf("%s;", b);
    strcpy(b, "ab"); strncat(b, "cdef", 2); strncat(b, "gh", 0); strncat(b, "ij", 9); bytes(8);
    printf("%d;%d;%d;%d;%d;", sign(strcmp("a", "b")), sign(strcmp("b", "a")), sign(strcmp("", "")),
           sign(strcmp("abc", "abcd")), sign(strcmp("\x80", "a")));
    printf("%d;%d;%d;%d;", sign(strncmp("abcx", "abcy", 3)), sign(strncmp("abcx", "abcy", 4)),
           sign(strncmp("a", "b", 0)), sign(strncmp("ab", "ab", 9)));
    strcpy(s, "hello\xE9o");
    printf("%d;%d;%d;%d;", at(strchr(s, 'l'), s), at(strchr(s, 'z'), s), at(strchr(s, 0), s), at(strchr(s, 0xE9), s));
    printf("%d;%d;%d;", at(strrchr(s, 'l'), s), at(strrchr(s, 'z'), s), at(strrchr(s, 0), s));
    strcpy(s, "aaab");
    printf("%d;%d;%d;%d;", at(strstr(s, "aab"), s), at(strstr(s, ""), s), at(strstr(s, "abc"), s),
           at(strstr("", ""), ""));
    strcpy(b, "0123456789"); memmove(b + 2, b, 5); printf("%s;", b);
    strcpy(b, "0123456789"); memmove(b, b + 2, 5); printf("%s;", b);
    strcpy(b, "0123456789"); memmove(b, b + 1, 0); memcpy(b + 5, "ab", 2); memcpy(b, "zz", 0); printf("%s;", b);
    memset(b, 0x1FF, 3); memset(b + 3, 7, 0); b[3] = 0x80; bytes(4);
    printf("%d;%d;%d;%d;", sign(memcmp("\x80", "\x7F", 1)), sign(memcmp("ab", "ac", 2)), sign(memcmp("ab", "ac", 1)),
           sign(memcmp("a", "b", 0)));
    return 0;
}
)";
    std::string expected = hostText("%u;%u;%u;", 0u, 3u, 2u);
    char b[16];
    char s[16];
    std::memset(b, 'x', 9), std::strcpy(b, ""), expected += hexBytes(b, 3);
    std::memset(b, 'x', 9), std::strcpy(b, "hi"), expected += hexBytes(b, 4);
    std::memset(b, 'x', 9), std::strncpy(b, "ab", count(5)), expected += hexBytes(b, 6);
    std::memset(b, 'x', 9), std::strncpy(b, "abcdef", count(3)), expected += hexBytes(b, 4);
    std::memset(b, 'x', 9), std::strncpy(b, "abc", count(0)), expected += hexBytes(b, 2);
    std::strcpy(b, "ab"), std::strcat(b, ""), std::strcat(b, "cd"), expected += std::string(b) + ";";
    std::strcpy(b, "ab"), std::strncat(b, "cdef", count(2)), std::strncat(b, "gh", count(0)), std::strncat(b, "ij", count(9));
    expected += hexBytes(b, 8);
    expected += hostText("%d;%d;%d;%d;%d;", sign(std::strcmp("a", "b")), sign(std::strcmp("b", "a")),
                         sign(std::strcmp("", "")), sign(std::strcmp("abc", "abcd")), sign(std::strcmp("\x80", "a")));
    expected += hostText("%d;%d;%d;%d;", sign(std::strncmp("abcx", "abcy", 3)), sign(std::strncmp("abcx", "abcy", 4)),
                         sign(std::strncmp("a", "b", count(0))), sign(std::strncmp("ab", "ab", 9)));
    std::strcpy(s, "hello\xE9o");
    expected += offset(std::strchr(s, 'l'), s) + offset(std::strchr(s, 'z'), s) + offset(std::strchr(s, 0), s) +
                offset(std::strchr(s, 0xE9), s);
    expected += offset(std::strrchr(s, 'l'), s) + offset(std::strrchr(s, 'z'), s) + offset(std::strrchr(s, 0), s);
    std::strcpy(s, "aaab");
    const char* empty = "";
    expected += offset(std::strstr(s, "aab"), s) + offset(std::strstr(s, ""), s) + offset(std::strstr(s, "abc"), s) +
                offset(std::strstr(empty, ""), empty);
    std::strcpy(b, "0123456789"), std::memmove(b + 2, b, 5), expected += std::string(b) + ";";
    std::strcpy(b, "0123456789"), std::memmove(b, b + 2, 5), expected += std::string(b) + ";";
    std::strcpy(b, "0123456789"), std::memmove(b, b + 1, count(0)), std::memcpy(b + 5, "ab", 2), std::memcpy(b, "zz", count(0));
    expected += std::string(b) + ";";
    std::memset(b, 0x1FF, 3), std::memset(b + 3, 7, count(0)), b[3] = static_cast<char>(0x80), expected += hexBytes(b, 4);
    expected += hostText("%d;%d;%d;%d;", sign(std::memcmp("\x80", "\x7F", 1)), sign(std::memcmp("ab", "ac", 2)),
                         sign(std::memcmp("ab", "ac", 1)), sign(std::memcmp("a", "b", count(0))));

    std::string failure;
    ASSERT_TRUE(compile(program, failure)) << failure;
    ASSERT_TRUE(run());
    EXPECT_EQ(output, expected);
}

TEST_P(KitLibraryTest, SearchAndTokenFunctionsAnswerAsTheHostsDo)
{
    const char* const program = R"(
char b[24];
int at(char *found, char *base) { return found ? (int)(found - base) : -1; }
int main()
{
    auto char *t;
    memcpy(b, "ab\0cd\xE9", 7);
    printf("%d;%d;%d;%d;%d;", at(memchr(b, 'c', 6), b), at(memchr(b, 0, 6), b), at(memchr(b, 'c', 3), b),
           at(memchr(b, 0x1E9, 6), b), at(memchr(b, 'a', 0), b));
    printf("%u;%u;%u;%u;%u;", strspn("aabxc", "ab"), strspn("", "ab"), strspn("abc", ""), strspn("xab", "ab"),
           strspn("abab", "ba"));
    printf("%u;%u;%u;%u;%u;", strcspn("aabxc", "xc"), strcspn("", "x"), strcspn("abc", ""), strcspn("xab", "x"),
           strcspn("abc", "zy"));
    strcpy(b, "hello, world");
    printf("%d;%d;%d;%d;", at(strpbrk(b, " ,"), b), at(strpbrk(b, "zq"), b), at(strpbrk(b, ""), b),
           at(strpbrk(b, "dw"), b));
    strcpy(b, ",,a,bc;;d,,");
    for (t = strtok(b, ",;"); t; t = strtok((char *)0, ",;"))
        printf("[%s]", t);
    printf("%d;", strtok((char *)0, ",") == (char *)0);
    strcpy(b, "x=1;y = 2");
    t = strtok(b, "=");
    printf("[%s]", t);
    t = strtok((char *)0, "; ");
    printf("[%s]", t);
    t = strtok((char *)0, " =");
    printf("[%s]", t);
    t = strtok((char *)0, "");
    printf("[%s]", t);
    printf("%d;%d;", strtok(";;;", ";") == (char *)0, strtok("", ";") == (char *)0);
    return 0;
}
)";
    char b[24];
    std::memcpy(b, "ab\0cd\xE9", 7);
    std::string expected = offset(static_cast<const char*>(std::memchr(b, 'c', 6)), b) +
                           offset(static_cast<const char*>(std::memchr(b, 0, 6)), b) +
                           offset(static_cast<const char*>(std::memchr(b, 'c', 3)), b) +
                           offset(static_cast<const char*>(std::memchr(b, 0x1E9, 6)), b) +
                           offset(static_cast<const char*>(std::memchr(b, 'a', count(0))), b);
    expected += hostText("%u;%u;%u;%u;%u;", unsigned(std::strspn("aabxc", "ab")), unsigned(std::strspn("", "ab")),
                         unsigned(std::strspn("abc", "")), unsigned(std::strspn("xab", "ab")),
                         unsigned(std::strspn("abab", "ba")));
    expected += hostText("%u;%u;%u;%u;%u;", unsigned(std::strcspn("aabxc", "xc")), unsigned(std::strcspn("", "x")),
                         unsigned(std::strcspn("abc", "")), unsigned(std::strcspn("xab", "x")),
                         unsigned(std::strcspn("abc", "zy")));
    std::strcpy(b, "hello, world");
    expected += offset(std::strpbrk(b, " ,"), b) + offset(std::strpbrk(b, "zq"), b) + offset(std::strpbrk(b, ""), b) +
                offset(std::strpbrk(b, "dw"), b);
    std::strcpy(b, ",,a,bc;;d,,");
    for (char* t = std::strtok(b, ",;"); t; t = std::strtok(nullptr, ",;"))
        expected += std::string("[") + t + "]";
    expected += hostText("%d;", std::strtok(nullptr, ",") == nullptr);
    std::strcpy(b, "x=1;y = 2");
    const auto token = [](const char* t) { return std::string("[") + (t ? t : "(null)") + "]"; };
    expected += token(std::strtok(b, "="));
    expected += token(std::strtok(nullptr, "; "));
    expected += token(std::strtok(nullptr, " ="));
    expected += token(std::strtok(nullptr, ""));
    char separators[] = ";;;";
    char empty[] = "";
    expected += hostText("%d;", std::strtok(separators, ";") == nullptr);
    expected += hostText("%d;", std::strtok(empty, ";") == nullptr);

    std::string failure;
    ASSERT_TRUE(compile(program, failure)) << failure;
    ASSERT_TRUE(run());
    EXPECT_EQ(printable(output), printable(expected));
}

TEST_P(KitLibraryTest, TheStandardHeadersNamesAreThereAndMeanWhatTheHostsDo)
{
    const char* const program = R"(
char *p;
size_t n;
int main()
{
    p = NULL;
    n = 40000;
    printf("%d;%d;%d;%d;%d;", p == NULL, EOF, RAND_MAX, EXIT_SUCCESS, EXIT_FAILURE);
    printf("%d;%u;%d;", (int)sizeof(size_t), n, rand() % (RAND_MAX + 1) == 16838);
    return 0;
}
)";
    // size_t is the target's unsigned int (2 bytes); the rest are the host's
    // values. The first rand() of seed 1 is 16838.
    std::string expected = hostText("%d;%d;%d;%d;%d;", 1, EOF, RAND_MAX, EXIT_SUCCESS, EXIT_FAILURE);
    expected += "2;40000;1;";
    std::string failure;
    ASSERT_TRUE(compile(program, failure)) << failure;
    ASSERT_TRUE(run());
    EXPECT_EQ(output, expected);
}

TEST_P(KitLibraryTest, MainsValueAndExitEndTheRunWithTheirCode)
{
    struct Ending {
        const char* body;
        uint32_t code;
    };
    // 235 and 228 are also run-time error codes: the run still ends at the
    // end routine, not at the error trap.
    const Ending endings[] = {
        {"return 3;", 3},
        {"return 235;", 235},
        {"exit(228); return 1;", 228},
        {"if (n == 0) exit(EXIT_FAILURE); return 0;", 1},
        {"n = 7; return n * 2;", 14},
        {"return 0;", 0},
        {"n = 5;", 0},   // the end of main reached: 0, whatever HL held
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.body);
        const std::string program = std::string("int n;\nint f() { return 99; }\nint main()\n{\n    f();\n    ") +
                                    ending.body + "\n}\n";
        std::string failure;
        ASSERT_TRUE(compile(program, failure)) << failure;
        ASSERT_TRUE(run());
        EXPECT_EQ(stop.value, ending.code);
    }
    // A main without a value ends with 0.
    std::string failure;
    ASSERT_TRUE(compile("int f() { return 99; }\nvoid main()\n{\n    f();\n}\n", failure)) << failure;
    ASSERT_TRUE(run());
    EXPECT_EQ(stop.value, 0u);
}

// The warnings of a new project (all warnings shown, the prototype, pointer
// and demotion checks on) for its lifetime; a compile without a project has
// them all off.
class FactoryWarnings {
public:
    FactoryWarnings() : level_(gCompilerOptions[kOptionWarningLevel]), words_(gWarningWords)
    {
        gCompilerOptions[kOptionWarningLevel] = 2;
        gWarningWords = {1, 1, 1};
    }
    ~FactoryWarnings()
    {
        gCompilerOptions[kOptionWarningLevel] = level_;
        gWarningWords = words_;
    }
    FactoryWarnings(const FactoryWarnings&) = delete;
    FactoryWarnings& operator=(const FactoryWarnings&) = delete;

private:
    int16_t level_;
    WarningWords words_;
};

TEST_P(KitLibraryTest, CallsWithMoreOrFewerArgumentsThanTheLibrarysPrototypesAreWarned)
{
    const FactoryWarnings warnings;
    const char* const program = R"(char b[8];
int main()
{
    itoa(255, b, 16);
    itoa(255);
    printf("%s %d %d", b, 1, 2);
    return 0;
}
)";
    std::string listing;
    ASSERT_TRUE(compile(program, listing)) << listing;
    EXPECT_NE(listing.find("(4,9): warning 715:"), std::string::npos) << listing;
    EXPECT_NE(listing.find("(5,9): warning 716:"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("(6,"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("(7,"), std::string::npos) << listing;
}

TEST_P(KitLibraryTest, NumberConversionsAndRandomNumbersAnswerAsTheHostsDo)
{
    const char* const program = R"(
char b[16];
int main()
{
    auto int i;
    printf("%d;%d;%d;%d;%d;", atoi("  -123x"), atoi("+42"), atoi(""), atoi("\t7"), atoi("x1"));
    printf("%ld;%ld;", atol("2147483647"), atol("-2147483648"));
    printf("%s;", itoa(-32768, b)); printf("%s;", itoa(0, b)); printf("%s;", itoa(32767, b));
    printf("%s;", ltoa(-2147483647L - 1, b)); printf("%s;", ltoa(1234567L, b));
    printf("%d;%d;%d;%ld;%ld;", abs(-5), abs(5), abs(-32767), labs(-70000L), labs(70000L));
    for (i = 0; i < 3; ++i)
        printf("%d;", rand());
    srand(7);
    for (i = 0; i < 3; ++i)
        printf("%d;", rand());
    srand(1);
    printf("%d;", rand());
    return 0;
}
)";
    std::string expected = hostText("%d;%d;%d;%d;%d;", std::atoi("  -123x"), std::atoi("+42"), std::atoi(""),
                                    std::atoi("\t7"), std::atoi("x1"));
    expected += hostText("%ld;%ld;", std::atol("2147483647"), std::atol("-2147483648"));
    expected += "-32768;0;32767;-2147483648;1234567;";
    expected += hostText("%d;%d;%d;%ld;%ld;", std::abs(-5), std::abs(5), std::abs(-32767), std::labs(-70000L),
                         std::labs(70000L));
    // The C standard's portable rand: next = next * 1103515245 + 12345,
    // the result (next / 65536) % 32768, seed 1 at the start.
    uint32_t next = 1;
    const auto rand = [&next] {
        next = next * 1103515245u + 12345u;
        return static_cast<int>((next >> 16) & 0x7FFF);
    };
    for (int i = 0; i < 3; ++i)
        expected += hostText("%d;", rand());
    next = 7;
    for (int i = 0; i < 3; ++i)
        expected += hostText("%d;", rand());
    next = 1;
    expected += hostText("%d;", rand());

    std::string failure;
    ASSERT_TRUE(compile(program, failure)) << failure;
    ASSERT_TRUE(run());
    EXPECT_EQ(output, expected);
}

TEST_P(KitLibraryTest, CharacterClassesAndCasesFollowTheHostsForAscii)
{
    // For every byte: its classes as bits, then its upper- and lower-case
    // forms. Above 127 the kit's classes are empty and the case is kept.
    const char* const program = R"(
int main()
{
    auto int c, m;
    for (c = 0; c < 256; ++c) {
        m = isdigit(c) | isxdigit(c) << 1 | isupper(c) << 2 | islower(c) << 3 | isalpha(c) << 4 |
            isalnum(c) << 5 | isspace(c) << 6 | iscntrl(c) << 7 | isprint(c) << 8 | isgraph(c) << 9 |
            ispunct(c) << 10;
        printf("%x,%c%c;", m, toupper(c), tolower(c));
    }
    return 0;
}
)";
    std::string expected;
    for (int c = 0; c < 256; ++c) {
        const bool ascii = c < 128;
        const auto bit = [ascii](int test, int place) { return ascii && test ? 1 << place : 0; };
        const int m = bit(std::isdigit(c), 0) | bit(std::isxdigit(c), 1) | bit(std::isupper(c), 2) |
                      bit(std::islower(c), 3) | bit(std::isalpha(c), 4) | bit(std::isalnum(c), 5) |
                      bit(std::isspace(c), 6) | bit(std::iscntrl(c), 7) | bit(std::isprint(c), 8) |
                      bit(std::isgraph(c), 9) | bit(std::ispunct(c), 10);
        const int upper = ascii ? std::toupper(c) : c;
        const int lower = ascii ? std::tolower(c) : c;
        expected += hostText("%x,", m) + static_cast<char>(upper) + static_cast<char>(lower) + ";";
    }
    std::string failure;
    ASSERT_TRUE(compile(program, failure)) << failure;
    ASSERT_TRUE(run());
    EXPECT_EQ(printable(output), printable(expected));
}

// The stdio window shows only what the program writes: the lines read are
// written back as they are taken (what gets_s drops is not), a backspace or
// delete rubs out the character before it, and the line's end is a new line.
TEST_P(KitLibraryTest, GetsReadsALineAndGetsSKeepsToItsBufferEchoingWhatTheyTake)
{
    const char* const program = R"(
char b[16];
int main()
{
    printf("[%s]", gets(b));
    printf("[%s]", gets_s(b, 5));
    printf("[%s]", gets_s(b, 1));
    printf("[%d]", gets_s(b, 0) == 0);
    printf("[%s]", gets(b));
    printf("[%s]", gets(b));
    printf("[%s]", gets_s(b, 3));
    return 0;
}
)";
    std::string failure;
    ASSERT_TRUE(compile(program, failure)) << failure;
    ASSERT_TRUE(run("hello\rlonger line\nxy\r\n\bab\x7f\bcd\rxyz\b\bq\r"));
    EXPECT_EQ(printable(output), printable("hello\n[hello]long\n[long]\n[][1]\n[]"
                                           "ab\b \b\b \bcd\n[cd]xy\b \b\b \bq\n[q]"));
}

std::string cpuName(const testing::TestParamInfo<int>& info) { return info.param == kZ180Cpu ? "z180" : "kx5"; }

// The names a program is likeliest to define as macros: every one-letter
// name and the commonest short names, and the names the run-time routines'
// assembly is written with (registers, register pairs, conditions,
// mnemonics). The library's own names (locals, parameters, helpers) are
// reserved ones, so none of these reaches it; each run-time module withdraws
// the program's macros of the assembly words it uses before its assembly.
// The program writes its long constants without a suffix letter: a number
// that does not start with 0 is no whole token to the macro reader, so a
// macro named L would rewrite the L of 70000L in the program's own text.
std::string programMacros()
{
    std::vector<std::string> names;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        names.push_back(std::string(1, letter));
        names.push_back(std::string(1, static_cast<char>(letter - 'a' + 'A')));
    }
    for (const char* name : {"hl", "de", "bc", "ix", "iy", "sp", "af", "ip", "xpc", "iir", "eir", "nz", "nc", "po",
                             "pe", "lz", "lo", "HL", "DE", "BC", "IX", "IY", "SP", "AF", "NZ", "NC", "PO", "PE",
                             "ld", "ldir", "lddr", "push", "pop", "inc", "dec", "add", "adc", "sub", "sbc", "and",
                             "or", "xor", "cp", "cpl", "jp", "jr", "djnz", "call", "ret", "reti", "ex", "exx",
                             "bit", "res", "set", "rl", "rr", "rla", "rrca", "sla", "sra", "srl", "in0", "out0",
                             "di", "ei", "ipset", "ioi", "ioe", "lret", "db", "dw"})
        names.push_back(name);
    for (const char* name : {"len", "buf", "ch", "str", "val", "tmp", "count", "size", "index",
                             "flag", "data", "result", "value", "ptr", "src", "dst", "num", "text", "line", "key",
                             "sum", "total", "max", "min", "pos", "out", "in", "msg", "name", "base", "width",
                             "length", "digits", "sign", "number", "rest", "found", "last", "next", "code",
                             "format", "fmt", "buffer", "seed", "token", "part", "accept", "reject", "prefix",
                             "precision", "flags", "args"})
        names.push_back(name);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += "#define " + names[i] + " (" + std::to_string(1000 + i) + ")\n";
    return text;
}

// A program that calls every function of the kit's C library and runs the
// run-time routines (its own names start with "q_"), and what the host's C
// library writes for the same calls (its input is "hello\rabcdef\r").
const char kEveryFunctionProgram[] = R"(
char q_b[40];
char q_t[40];
int q_sign(int q_v) { return q_v > 0 ? 1 : q_v < 0 ? -1 : 0; }
int q_at(char *q_f, char *q_base) { return q_f ? (int)(q_f - q_base) : -1; }
int main()
{
    auto int q_i;
    auto long q_l;
    auto unsigned q_u;
    auto float q_f;
    printf("%d|%5s|%-4u|%x|%c|%ld|%.2f|%e;", -12, "ab", 7, 255, 'q', -70000, 1.25, 0.5);
    sprintf(q_b, "%05d|%+d|%o|%lu", 42, 3, 8, (unsigned long)123456);
    puts(q_b);
    putchar('!');
    printf("[%s]", gets(q_t));
    printf("[%s]", gets_s(q_t, 4));
    printf("%u;", strlen("hello"));
    strcpy(q_b, "abc"); strcat(q_b, "def"); strncat(q_b, "ghij", 2); printf("%s;", q_b);
    memset(q_b, 'x', 8); strncpy(q_b, "ab", 4); printf("%d%d%d%c;", q_b[1], q_b[2], q_b[3], q_b[4]);
    printf("%d;%d;%d;%d;", q_sign(strcmp("ab", "ac")), q_sign(strncmp("abx", "aby", 2)),
           q_sign(memcmp("b", "a", 1)), q_sign(strcmp("a", "a")));
    strcpy(q_t, "a,b;;c");
    printf("%d;%d;%d;%d;", q_at(strchr(q_t, ';'), q_t), q_at(strrchr(q_t, ';'), q_t), q_at(strstr(q_t, "b;"), q_t),
           q_at(strpbrk(q_t, ";,"), q_t));
    printf("%u;%u;%d;", strspn("aab", "a"), strcspn("xyz;", ";"), q_at(memchr(q_t, 'c', 6), q_t));
    printf("%s;", strtok(q_t, ",;"));
    printf("%s;", strtok((char *)0, ",;"));
    printf("%s;", strtok((char *)0, ",;"));
    strcpy(q_b, "0123456789"); memmove(q_b + 2, q_b, 5); memcpy(q_b, "zz", 2); printf("%s;", q_b);
    printf("%d;%ld;%d;%ld;", atoi(" -123x"), atol("+70000"), abs(-9), labs(-80000));
    printf("%s;", itoa(-456, q_b));
    printf("%s;", ltoa(-1234567, q_b));
    srand(5);
    printf("%d;", rand());
    printf("%d;", rand());
    for (q_i = 0; q_i < 128; q_i += 9)
        printf("%d%d%d%d%d%d%d%d%d%d%d%c%c;", isdigit(q_i) != 0, isxdigit(q_i) != 0, isupper(q_i) != 0,
               islower(q_i) != 0, isalpha(q_i) != 0, isalnum(q_i) != 0, isspace(q_i) != 0, iscntrl(q_i) != 0,
               isprint(q_i) != 0, isgraph(q_i) != 0, ispunct(q_i) != 0, toupper(q_i) | 0x80, tolower(q_i) | 0x80);
    q_l = 70000;
    q_l = q_l * 3 / 7 % 1000 + (q_l << 3 >> 2) - (q_l > 5) + (q_l == 70000);
    q_u = 60000;
    q_f = 2.5;
    q_f = q_f * (float)q_l / 4 - q_u;
    switch (q_l % 5) {
    case 0: q_i = 10; break;
    case 1: q_i = 11; break;
    default: q_i = 12;
    }
    printf("%ld;%u;%d;%d;%ld;%d;", q_l, q_u / 7 % 1000, (int)q_f, q_f > 27000, -q_l ^ 3, q_i);
    exit(0);
    return 1;
}
)";

std::string everyFunctionExpected()
{
    std::string expected = hostText("%d|%5s|%-4u|%x|%c|%ld|%.2f|%e;", -12, "ab", 7u, 255u, 'q', -70000L, 1.25, 0.5);
    expected += hostText("%05d|%+d|%o|%lu", 42, 3, 8u, 123456UL) + "\n!";
    expected += "hello\n[hello]abc\n[abc]";
    expected += hostText("%u;", static_cast<unsigned>(std::strlen("hello")));
    expected += "abcdefgh;";
    expected += hostText("%d%d%d%c;", 'b', 0, 0, 'x');
    expected += hostText("%d;%d;%d;%d;", sign(std::strcmp("ab", "ac")), sign(std::strncmp("abx", "aby", 2)),
                         sign(std::memcmp("b", "a", 1)), sign(std::strcmp("a", "a")));
    char t[40] = "a,b;;c";
    expected += offset(std::strchr(t, ';'), t) + offset(std::strrchr(t, ';'), t) + offset(std::strstr(t, "b;"), t) +
                offset(std::strpbrk(t, ";,"), t);
    expected += hostText("%u;%u;", static_cast<unsigned>(std::strspn("aab", "a")),
                         static_cast<unsigned>(std::strcspn("xyz;", ";")));
    expected += offset(static_cast<const char*>(std::memchr(t, 'c', 6)), t);
    expected += std::string(std::strtok(t, ",;")) + ";";
    expected += std::string(std::strtok(nullptr, ",;")) + ";";
    expected += std::string(std::strtok(nullptr, ",;")) + ";";
    char b[40] = "0123456789";
    std::memmove(b + 2, b, 5), std::memcpy(b, "zz", 2), expected += std::string(b) + ";";
    expected += hostText("%d;%ld;%d;%ld;", std::atoi(" -123x"), std::atol("+70000"), std::abs(-9), std::labs(-80000L));
    expected += "-456;-1234567;";
    uint32_t next = 5;
    for (int i = 0; i < 2; ++i) {
        next = next * 1103515245u + 12345u;
        expected += hostText("%d;", static_cast<int>((next >> 16) & 0x7FFF));
    }
    for (int i = 0; i < 128; i += 9)
        expected += hostText("%d%d%d%d%d%d%d%d%d%d%d%c%c;", std::isdigit(i) != 0, std::isxdigit(i) != 0,
                             std::isupper(i) != 0, std::islower(i) != 0, std::isalpha(i) != 0, std::isalnum(i) != 0,
                             std::isspace(i) != 0, std::iscntrl(i) != 0, std::isprint(i) != 0, std::isgraph(i) != 0,
                             std::ispunct(i) != 0, std::toupper(i) | 0x80, std::tolower(i) | 0x80);
    // The run-time routines: long, unsigned, float arithmetic, conversions
    // and a switch.
    long l = 70000;
    l = l * 3 / 7 % 1000 + (l << 3 >> 2) - (l > 5) + (l == 70000);
    const unsigned u = 60000;
    const float f = 2.5f * static_cast<float>(l) / 4 - u;
    expected += hostText("%ld;%u;%d;%d;%ld;%d;", l, u / 7 % 1000, static_cast<int>(f), f > 27000, -l ^ 3,
                         l % 5 == 0 ? 10 : l % 5 == 1 ? 11 : 12);
    return expected;
}

TEST_P(KitLibraryTest, EveryFunctionAnswersAsTheHostsDoWhateverNamesTheProgramDefinesAsMacros)
{
    std::string failure;
    ASSERT_TRUE(compile(programMacros() + kEveryFunctionProgram, failure)) << failure;
    ASSERT_TRUE(run("hello\rabcdef\r"));
    EXPECT_EQ(printable(output), printable(everyFunctionExpected()));
}

// The public names of the kit's C library (every function, and so every
// name one of its functions calls) and the parameters of the run-time
// modules' C functions. A program may define any of them as a macro after
// its own calls; the library is compiled apart from the program's macros,
// so its functions still answer as the host's do.
const char* const kKitPublicNames[] = {
    "putchar", "getchar", "kbhit", "printf", "sprintf", "puts", "gets", "gets_s",
    "strlen", "strcpy", "strncpy", "strcat", "strncat", "strcmp", "strncmp", "strchr", "strrchr", "strstr",
    "memcpy", "memmove", "memset", "memcmp", "memchr", "strspn", "strcspn", "strpbrk", "strtok",
    "atoi", "atol", "itoa", "ltoa", "abs", "labs", "rand", "srand", "exit",
    "isdigit", "isxdigit", "isupper", "islower", "isalpha", "isalnum", "isspace", "iscntrl", "isprint",
    "isgraph", "ispunct", "toupper", "tolower",
    "address", "bit", "BIT", "RES", "SET",
};

// Each name of the table defined as an object-like macro, or as a
// function-like one.
std::string kitNameMacros(bool functionLike)
{
    std::string text;
    for (const char* name : kKitPublicNames)
        text += std::string("#define ") + name + (functionLike ? "(q_x) q_gone(q_x)\n" : " q_gone\n");
    return text;
}

TEST_P(KitLibraryTest, AProgramsMacrosOfTheLibrarysNamesNeverReachTheLibrary)
{
    for (const bool functionLike : {false, true}) {
        SCOPED_TRACE(functionLike ? "function-like" : "object-like");
        std::string failure;
        ASSERT_TRUE(compile(kEveryFunctionProgram + kitNameMacros(functionLike), failure)) << failure;
        ASSERT_TRUE(run("hello\rabcdef\r"));
        EXPECT_EQ(printable(output), printable(everyFunctionExpected()));
    }
}

// The usual way to send a program's own characters elsewhere: its putchar
// calls go to its function, the library's output still goes to the board.
TEST_P(KitLibraryTest, AProgramsPutcharMacroTakesItsOwnCallsOnly)
{
    const char* const program = R"(
int q_count;
int myput(int c)
{
    ++q_count;
    return c;
}
#define putchar(c) myput(c)
#define address 0
int main()
{
    char q_line[8];
    int q_k;
    unsigned char q_bits;
    q_bits = 0;
    q_k = 2;
    SET(&q_bits, q_k);
    putchar('x');
    printf("a%d", 1);
    puts("b");
    gets(q_line);
    printf("[%s]%c%u%u;", q_line, getchar(), q_bits, BIT(&q_bits, q_k) != 0);
    putchar('y');
    printf("%d", q_count);
    return 0;
}
)";
    std::string failure;
    ASSERT_TRUE(compile(program, failure)) << failure;
    ASSERT_TRUE(run("cd\rz"));
    EXPECT_EQ(printable(output), printable("a1b\ncd\n[cd]z41;2"));
}

// A library of the user's own sees none of the program's "#define"s in its
// bodies either, whether or not the program links a run-time module (the
// long addition's) whose body withdraws a macro of the same name.
TEST_P(KitLibraryTest, AUsersLibraryBodySeesNoneOfTheProgramsMacrosWhateverElseItLinks)
{
    folder_.addFile("Lib.dir", fileBytes(folder_.file("Lib.dir")) + "MYLIB.LIB\n");
    folder_.addFile("MYLIB.LIB", R"(/*** beginheader libf */
int libf(int sbc);
/*** endheader */
int libf(int sbc)
{
    return sbc + 1;
}
)");
    for (const bool withLong : {false, true}) {
        SCOPED_TRACE(withLong ? "with a long addition" : "alone");
        std::string program = "#use \"MYLIB.LIB\"\n#define sbc 5\nlong q_l, q_m;\nint main()\n{\n";
        if (withLong)
            program += "    q_l = q_l + q_m;\n";
        program += "    putchar('0' + libf(3));\n    putchar('0' + sbc);\n    return 0;\n}\n";
        std::string failure;
        ASSERT_TRUE(compile(program, failure)) << failure;
        ASSERT_TRUE(run());
        EXPECT_EQ(output, "45");
    }
}

INSTANTIATE_TEST_SUITE_P(BothCpus, KitLibraryTest, testing::Values(kMakerCpu, kZ180Cpu), cpuName);

}  // namespace
