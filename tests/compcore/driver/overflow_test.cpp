// Programs that fill a code or data space: the compile ends with the space's
// one fatal error at the line where the space ran out, whichever part of a
// function it runs out in, and the compiling process goes on.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/target_cpu.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRootCodeFull = 432;
constexpr unsigned kXmemCodeFull = 433;
constexpr unsigned kRootDataFull = 2072;
// The kit's xmem origin is almost a megabyte; the BIOS the table compiles
// with gives it one page, so that a program's filler can reach its end. The
// maker's CPU's BIOS starts it behind the pointer check's page table.
struct XmemOrigin {
    const char* kit;
    const char* small;
};
const XmemOrigin kXmemOrigins[] = {
    {"#xcodorg xmemcode 0x10 0xE000 0xE0000 apply", "#xcodorg xmemcode 0x10 0xE000 0x1000 apply"},
    {"#xcodorg xmemcode 0x10 0xE100 0xDFF00 apply", "#xcodorg xmemcode 0x10 0xE100 0x1000 apply"},
};
constexpr char kSmallXmemBios[] = "small\\";
constexpr char kKitBios[] = "";
constexpr int kAfterTheProgram = 1 << 30;

// A space, what fills it ahead of the probe function, and how far the
// filler may grow.
struct Space {
    const char* name;
    unsigned fullMessage;
    bool data;          // the filler is a global array, not code
    const char* storage;  // the functions' storage keyword
    int fillerLimit;
};

const Space kRootCode{"root code", kRootCodeFull, false, "root", 0x3000};
const Space kXmemCode{"xmem code", kXmemCodeFull, false, "xmem", 0x1000};
const Space kRootData{"root data", kRootDataFull, true, "root", 0x1000};

// One row: a space of a CPU and the marker of the line the space is to run
// out at.
struct Row {
    int cpu;
    const Space* space;
    const char* point;
};

// The probe: each part of a function on a line of its own, the line's
// marker in a comment. The constants (the switch's table, the string) lie
// in the root code of the kit's BIOS, which gives them no origin of their
// own.
std::string program(const Space& space, int filler)
{
    std::string text;
    text += "char pad[" + std::to_string(space.data ? filler + 1 : 1) + "];\n";
    text += std::string(space.storage) + " void fill(void)\n{\n#asm\n";
    for (int left = space.data ? 0 : filler; left > 0; left -= 32) {
        text += "    db 0";
        for (int i = 1; i < std::min(left, 32); ++i)
            text += ",0";
        text += "\n";
    }
    text += "#endasm\n}\n";
    text += std::string(space.storage) + " int probe(int a, int b)\n";
    // The entry code goes out where the first statement starts: an empty
    // one, on the line of the last declaration.
    text += "{\n"
            "    static int kept[24];   /* static */\n"
            "    auto int t[4]; ;   /* prolog */\n"
            "    t[a & 3] = a * b + (a << 2) - b / 3 + (a ^ b) * 7 - (b | 3) * (a & 5) + kept[a & 7];   /* expression */\n"
            "    switch (a) { case 1: b = 2; break; case 2: b = 5; break; case 3: b = 7; break; case 4: b = 11; break;"
            " case 5: b = 13; break; case 6: b = 17; break; case 7: b = 19; break; case 8: b = 23; break; }   /* switch */\n"
            "    b = b + \"0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz\"[a & 63];   /* string */\n"
            "    b = t[a & 3] + b;\n"
            "    return b;   /* epilog */\n"
            "}\n"
            "int main(void)\n{\n    fill();\n    pad[0] = 1;\n    return probe(1, 2);\n}\n";
    return text;
}

int lineOf(const std::string& text, const std::string& marker)
{
    int line = 1;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, marker.size(), marker) == 0)
            return line;
        if (text[at] == '\n')
            ++line;
    }
    return 0;
}

// What one compile left: its exit code, its error lines and the lines
// they name.
struct Outcome {
    int status = 0;
    std::vector<std::string> errors;
    std::vector<int> lines;
};

class OverflowTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        CreateDirectoryA(folder_.file(kSmallXmemBios).c_str(), nullptr);
        for (const char* bios : {"PallexBios.c", "Z180Bios.c"}) {
            std::string text = fileBytes(folder_.file(bios));
            bool replaced = false;
            for (const XmemOrigin& origin : kXmemOrigins) {
                const size_t at = text.find(origin.kit);
                if (at == std::string::npos)
                    continue;
                text.replace(at, std::strlen(origin.kit), origin.small);
                replaced = true;
            }
            ASSERT_TRUE(replaced) << bios;
            folder_.addFile(std::string(kSmallXmemBios) + bios, text);
        }
    }

    // Compiles the text with the BIOS of the folder (the kit's, or the one
    // with the small xmem origin).
    Outcome compile(int cpu, const std::string& text, const char* biosFolder = kSmallXmemBios)
    {
        folder_.addFile("fill.c", text);
        CompileFileOptions options;
        // The overflow points are worked out for code without the run-time
        // checks.
        options.ideSettings = false;
        options.cpu = cpu;
        options.libDir = folder_.file("Lib.dir");
        options.bios = folder_.file(std::string(biosFolder) + (cpu == kZ180Cpu ? "Z180Bios.c" : "PallexBios.c"));
        options.program = folder_.file("fill.c");
        std::vector<std::string> lines;
        Outcome outcome;
        outcome.status = compileFileToImages(options, lines);
        // A line of a library module the program pulled in counts as after
        // every line of the program.
        static const std::regex kError(R"(([^\\]*)\((\d+),\d+\): error )");
        for (const std::string& line : lines) {
            std::smatch match;
            if (std::regex_search(line, match, kError)) {
                outcome.errors.push_back(line);
                outcome.lines.push_back(match[1] == "fill.c" ? std::stoi(match[2]) : kAfterTheProgram);
            }
        }
        return outcome;
    }

    // A compile that ran out of the space ended with its one fatal error;
    // one that did not lists no error at all.
    void expectOneFatalOrClean(const Space& space, const Outcome& outcome, int filler)
    {
        SCOPED_TRACE(testing::Message() << "filler " << filler);
        if (outcome.status == kCompileClean) {
            EXPECT_TRUE(outcome.errors.empty());
            return;
        }
        EXPECT_EQ(outcome.status, kCompileFailed);
        ASSERT_EQ(outcome.errors.size(), 1u);
        EXPECT_NE(outcome.errors.front().find("error " + std::to_string(space.fullMessage) + ":"), std::string::npos)
            << outcome.errors.front();
    }

    // The least filler with which the space runs out at or before the
    // marked line (more filler runs it out earlier); answers the outcome at
    // that filler.
    Outcome firstReaching(const Row& row, const std::string& marker, int& filler)
    {
        int low = 0;
        int high = row.space->fillerLimit;
        Outcome atHigh = compile(row.cpu, program(*row.space, high));
        expectOneFatalOrClean(*row.space, atHigh, high);
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            const std::string text = program(*row.space, middle);
            const Outcome outcome = compile(row.cpu, text);
            expectOneFatalOrClean(*row.space, outcome, middle);
            if (!outcome.lines.empty() && outcome.lines.front() <= lineOf(text, marker)) {
                high = middle;
                atHigh = outcome;
            } else {
                low = middle;
            }
        }
        filler = high;
        return atHigh;
    }
};

class OverflowPointTest : public OverflowTest, public testing::WithParamInterface<Row> {};

TEST_P(OverflowPointTest, EndsTheCompileWithTheSpacesErrorAtThatLine)
{
    const Row& row = GetParam();
    const std::string sample = program(*row.space, 0);
    const std::string marker = std::string("/* ") + row.point + " */";
    // Code filler adds lines ahead of the probe; its fewest lines are none.
    const int line = lineOf(sample, marker);
    ASSERT_GT(line, 0);
    int filler = 0;
    const Outcome outcome = firstReaching(row, marker, filler);
    ASSERT_EQ(outcome.lines.size(), 1u) << "filler " << filler;
    EXPECT_EQ(outcome.lines.front(), lineOf(program(*row.space, filler), marker)) << outcome.errors.front();
}

std::string rowName(const testing::TestParamInfo<Row>& info)
{
    std::string name = std::string(info.param.cpu == kZ180Cpu ? "z180_" : "kx5_") + info.param.space->name + "_" +
                       info.param.point;
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name;
}

std::vector<Row> rows()
{
    std::vector<Row> result;
    for (int cpu : {kMakerCpu, kZ180Cpu}) {
        for (const Space* space : {&kRootCode, &kXmemCode})
            for (const char* point : {"prolog", "expression", "switch", "string", "epilog"})
                result.push_back({cpu, space, point});
        result.push_back({cpu, &kRootData, "static"});
    }
    return result;
}

INSTANTIATE_TEST_SUITE_P(Spaces, OverflowPointTest, testing::ValuesIn(rows()), rowName);

// The program that first showed the fault: its root code runs out in a
// function's return, which once threw out of a destructor and ended the
// process without a diagnostic.
TEST_F(OverflowTest, TheZ180RootCodeOverflowFixtureGivesRootCodeFull)
{
    const std::string source = fileBytes(testProgramDir() + "..\\fixtures\\overflow\\z180_root_overflow.c");
    ASSERT_FALSE(source.empty());
    const Outcome outcome = compile(kZ180Cpu, source, kKitBios);
    EXPECT_EQ(outcome.status, kCompileFailed);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_NE(outcome.errors.front().find("error 432:"), std::string::npos) << outcome.errors.front();
}

}  // namespace
