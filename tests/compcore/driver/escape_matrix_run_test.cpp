// Every escape form at the end of a string literal (written or from a
// macro), joined to an adjacent literal or macro that begins with digits or
// hex letters, directly or after empty literals and macros standing for an
// empty literal or for nothing, in the string,
// as a character constant and as a case label; run on both CPUs. What each
// must be comes from a model of C's escapes: an octal escape takes at most
// three digits, a hex escape every hex digit, each literal's escapes are
// read before the literals are joined.
#include "tests/compcore/driver/generated_program_run.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

// The escapes as written in C (without the backslash).
const char* const kEscapes[] = {
    "0",   "7",    "12",    "101",    "377",    "1234", "x4",    "x41",  "x041", "x0041",
    "x00041", "x000041", "xA", "xfF",   "a",      "b",    "f",     "n",    "r",    "t",
    "v",   "\\",   "'",     "\"",     "?",
};

// What follows the literal: an adjacent literal, or a macro that stands for
// one, alone or after empty literals and macros that stand for an empty
// literal or for nothing (C joins them all; an empty one between keeps the
// follower's digits out of the escape just as well); and what it adds.
struct Follower {
    const char* c;
    const char* text;
};
const Follower kFollowers[] = {
    {"\"7\"", "7"},          {"\"12\"", "12"},         {"\"a1\"", "a1"},
    {"\"F\"", "F"},          {"DIGITS", "345"},        {"HEXES", "beef"},
    {"\"z\"", "z"},          {"\"\" \"7\"", "7"},       {"EMPTY \"12\"", "12"},
    {"\"\" EMPTY DIGITS", "345"}, {"NOTHING \"a1\"", "a1"}, {"EMPTY NOTHING \"\" \"F\"", "F"},
    {"\"\" \"z\"", "z"},
};
const char kMacros[] =
    "#define DIGITS \"345\"\n#define HEXES \"beef\"\n#define EMPTY \"\"\n#define NOTHING\n";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes C gives the text of one literal (its escapes read).
std::vector<uint8_t> decode(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            bytes.push_back(static_cast<uint8_t>(text[i++]));
            continue;
        }
        ++i;
        const char e = text[i];
        if (e >= '0' && e <= '7') {
            uint32_t value = 0;
            for (int n = 0; n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n, ++i)
                value = value * 8 + static_cast<uint32_t>(text[i] - '0');
            bytes.push_back(static_cast<uint8_t>(value));
        } else if (e == 'x') {
            uint32_t value = 0;
            for (++i; i < text.size() && hexValue(text[i]) >= 0; ++i)
                value = value * 16 + static_cast<uint32_t>(hexValue(text[i]));
            bytes.push_back(static_cast<uint8_t>(value));
        } else {
            const std::string simple = "abfnrtv";
            const uint8_t values[] = {7, 8, 12, 10, 13, 9, 11};
            const size_t at = simple.find(e);
            bytes.push_back(at == std::string::npos ? static_cast<uint8_t>(e) : values[at]);
            ++i;
        }
    }
    return bytes;
}

struct Case {
    std::string c;                  // the C expression or definition text
    std::vector<uint8_t> bytes;     // what it leaves in the result area
};

struct Matrix {
    std::string program;
    std::vector<ExpectedBytes> expected;
};

Matrix matrix()
{
    Matrix m;
    std::string definitions = kMacros;
    std::string body;
    // The strings are put by one loop over a table of them (a call for each
    // would overflow the root code).
    std::string table = "char *const strings[] = {\n";
    std::string sizes = "const int sizes[] = {\n";
    uint16_t offset = 0;
    int n = 0;
    auto expect = [&](const std::string& text, const std::vector<uint8_t>& bytes) {
        m.expected.push_back({text, offset, bytes});
        offset = static_cast<uint16_t>(offset + bytes.size());
    };
    // Strings: the size, then every byte. The escape's literal stands in the
    // text, or comes from a macro.
    int macro = 0;
    for (const char* escape : kEscapes) {
        const std::string literal = std::string("\"\\") + escape + "\"";
        const std::string leader = "ESC" + std::to_string(macro++);
        definitions += "#define " + leader + " " + literal + "\n";
        for (const Follower& follower : kFollowers) {
            for (const std::string& first : {literal, leader}) {
                const std::string name = "s" + std::to_string(n++);
                const std::string joined = first + " " + follower.c;
                definitions += "const char " + name + "[] = " + joined + ";\n";
                std::vector<uint8_t> bytes = decode(std::string("\\") + escape);
                const std::string rest = follower.text;
                bytes.insert(bytes.end(), rest.begin(), rest.end());
                bytes.push_back(0);
                std::vector<uint8_t> stored{static_cast<uint8_t>(bytes.size())};
                stored.insert(stored.end(), bytes.begin(), bytes.end());
                table += "    " + name + ",\n";
                sizes += "    sizeof " + name + ",\n";
                expect(joined + (first == leader ? " (" + literal + ")" : ""), stored);
            }
        }
    }
    definitions += table + "};\n" + sizes + "};\n";
    body += "    for (i = 0; i < " + std::to_string(n) + "; i++)\n        put(strings[i], sizes[i]);\n";
    // Character constants (one character each) and case labels of distinct
    // values.
    std::string labels;
    std::set<uint8_t> seen;
    int label = 0;
    for (const char* escape : kEscapes) {
        const std::vector<uint8_t> bytes = decode(std::string("\\") + escape);
        if (bytes.size() != 1)
            continue;
        const std::string constant = std::string("'\\") + escape + "'";
        body += "    *out++ = " + constant + ";\n";
        expect(constant, bytes);
        if (!seen.insert(bytes[0]).second)
            continue;
        ++label;
        labels += "    case " + constant + ": return " + std::to_string(label) + ";\n";
        body += "    *out++ = pick(" + std::to_string(bytes[0]) + ");\n";
        expect("case " + constant, {static_cast<uint8_t>(label)});
    }
    m.program = definitions + "char *out;\nvoid put(char *s, int n)\n{\n    *out++ = n;\n"
                "    while (n--)\n        *out++ = *s++;\n}\nint pick(int c)\n{\n    switch (c) {\n" + labels +
                "    }\n    return 0;\n}\nint main()\n{\n    int i;\n\n    out = (char *)0xB000;\n" + body +
                "    return 0;\n}\n";
    return m;
}

struct Builds {
    static std::string rowName(int) { return "escapes"; }
    static std::string rowDescription(int) { return "escapes"; }
};
using BuildCase = TableCase<Builds>;

class EscapeMatrixRunTest : public GeneratedProgramTest, public testing::WithParamInterface<BuildCase> {};

TEST_P(EscapeMatrixRunTest, EveryEscapeKeepsItsDigitsBesideTheNextLiteral)
{
    const Matrix m = matrix();
    folder_.addFile("escapes.c", m.program);
    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("escapes.c", GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("escapes.c", simulator, kRamStart, kRamEnd, kStepLimit));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, m.expected, "bytes"), 0) << "of " << m.expected.size();
}

// Both CPUs with the IDE's settings.
std::vector<BuildCase> builds()
{
    return {{0, kMakerCpu, true}, {0, kZ180Cpu, true}};
}

INSTANTIATE_TEST_SUITE_P(EscapeMatrix, EscapeMatrixRunTest, testing::ValuesIn(builds()), tableCaseName<Builds>);

}  // namespace
