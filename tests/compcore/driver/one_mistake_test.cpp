// One mistake in a valid program: the corpus's programs and programs of the
// random-program generator, each with one common slip, or one form of
// today's C or of what the kit's library lacks, put at a declaration,
// statement, condition or case label picked at random (as written, moved
// to the first column, or there behind a label), compiled for each CPU with
// the IDE's settings: the compile fails without a box and lists exactly one
// message, on the line where the mistake shows.
// The suite tries one site for each slip; with VIREON_ONE_MISTAKE_WHOLE set
// (bench/one-mistake) every site takes every slip, and the counts print;
// VIREON_ONE_MISTAKE_PART ("K/N") takes one part of N of that.
#include "tests/compcore/driver/driver_fixture.h"
#include "tests/compcore/driver/corpus_program.h"
#include "tests/compcore/driver/one_mistake.h"

#include "compcore/base/target_cpu.h"
#include "platform/services/resource_strings.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "tests/difftest/generator.h"
#include "tests/difftest/printer.h"
#include "tests/support/file_listing.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Generated programs in the spread, for each CPU.
constexpr int kGeneratedPrograms = 6;
constexpr uint64_t kFirstSeed = 11600;

std::string corpusFolder()
{
    return testProgramDir() + "..\\fixtures\\programs\\";
}

struct Case {
    std::string program;   // a corpus file, or empty for a generated one
    uint64_t seed;         // the generator's seed
    int cpu;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << (c.program.empty() ? "generated program " + std::to_string(c.seed) : c.program)
         << (c.cpu == kZ180Cpu ? " for the Z180" : " for the maker's CPU");
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.program.empty() ? "generated_" + std::to_string(info.param.seed)
                                                  : info.param.program.substr(0, info.param.program.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.cpu == kZ180Cpu ? "_z180" : "_kx5");
}

// The corpus programs that compile without a message on both CPUs.
std::vector<Case> mistakeCases()
{
    std::vector<Case> cases;
    for (const std::string& program : filesMatching(corpusFolder(), "*.c")) {
        const CorpusHeader header = readCorpusHeader(fileBytes(corpusFolder() + program));
        if (!header.messages.empty() || !header.allWarnings.empty() || !header.pendingIde.empty() ||
            !header.pendingZ180.empty() || !header.fault.empty())
            continue;
        for (int cpu : {kMakerCpu, kZ180Cpu})
            cases.push_back({program, 0, cpu});
    }
    for (int i = 0; i < kGeneratedPrograms; ++i)
        for (int cpu : {kMakerCpu, kZ180Cpu})
            cases.push_back({std::string(), kFirstSeed + static_cast<uint64_t>(i), cpu});
    return cases;
}

bool wholeRun()
{
    const char* whole = std::getenv("VIREON_ONE_MISTAKE_WHOLE");
    return whole && *whole && std::string(whole) != "0";
}

// A part of the whole run: with VIREON_ONE_MISTAKE_PART set to "K/N" the
// run takes the mistakes whose site line, slip and layout add up to K
// modulo N, so the N parts together are the whole (it takes hours on a
// shared machine) and each part is a spread over every program, slip and
// layout.
struct WholePart {
    int index = 0;
    int count = 1;
};

WholePart wholePart()
{
    WholePart part;
    const char* text = std::getenv("VIREON_ONE_MISTAKE_PART");
    if (!text || std::sscanf(text, "%d/%d", &part.index, &part.count) != 2 || part.count < 1 || part.index < 0 ||
        part.index >= part.count)
        return WholePart{};
    return part;
}

bool inPart(const WholePart& part, int line, Slip slip, SiteLayout layout)
{
    return (line + static_cast<int>(slip) + static_cast<int>(layout)) % part.count == part.index;
}

// The box a compile to file ends with when it wrote the image files.
bool isFilesWrittenNotice(const std::string& line)
{
    const std::string notice = loadResourceString(731);
    return line.rfind("box: ", 0) == 0 && line.size() >= notice.size() &&
           line.compare(line.size() - notice.size(), notice.size(), notice) == 0;
}

// The line a compilefile line names ("FILE(LINE,COL): ..."); 0 for a box.
int lineOf(const std::string& text)
{
    const size_t open = text.find('(');
    if (text.rfind("box: ", 0) == 0 || open == std::string::npos)
        return 0;
    return std::atoi(text.c_str() + open + 1);
}

// A listed message without its place: a mistake that puts a line in
// moves the program's own messages after it down by one.
std::string withoutPlace(const std::string& text)
{
    const size_t close = text.find("): ");
    return close == std::string::npos ? text : text.substr(close);
}

// The messages that are not the program's own.
std::vector<ListedMessage> withoutOwn(std::vector<ListedMessage> messages, std::vector<ListedMessage> own)
{
    std::vector<ListedMessage> left;
    for (ListedMessage& m : messages) {
        auto same = std::find_if(own.begin(), own.end(),
                                 [&m](const ListedMessage& o) { return withoutPlace(o.text) == withoutPlace(m.text); });
        if (same != own.end())
            own.erase(same);
        else
            left.push_back(m);
    }
    return left;
}

class OneMistakeTest : public DriverTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        CreateDirectoryA(folder_.file("bios").c_str(), nullptr);
        const std::string kit = testProgramDir() + "..\\fixtures\\target\\bios\\";
        for (const char* bios : {"PallexBios.c", "Z180Bios.c"})
            folder_.copyIn(kit + bios, std::string("bios\\") + bios);
        std::string directory = fileBytes(folder_.file("Lib.dir"));
        for (const std::string& library : filesMatching(corpusFolder(), "*.LIB")) {
            folder_.copyIn(corpusFolder() + library, library);
            directory += library + "\n";
        }
        folder_.addFile("Lib.dir", directory);
    }

    std::string source() const
    {
        if (!GetParam().program.empty())
            return fileBytes(corpusFolder() + GetParam().program);
        difftest::Expectation expectation;
        return difftest::printProgram(difftest::generateProgram(GetParam().seed, expectation));
    }

    // The messages of a compile of the text; the boxes it put up.
    std::vector<ListedMessage> compile(const std::string& text, int& code, std::vector<std::string>* boxes = nullptr)
    {
        folder_.addFile("prog.c", text);
        CompileFileOptions options;
        options.cpu = GetParam().cpu;
        options.libDir = folder_.file("Lib.dir");
        options.bios = folder_.file(GetParam().cpu == kZ180Cpu ? "bios\\Z180Bios.c" : "bios\\PallexBios.c");
        options.program = folder_.file("prog.c");
        std::vector<std::string> lines;
        code = compileFileToImages(options, lines);
        std::vector<ListedMessage> messages;
        for (const std::string& line : lines) {
            if (const int at = lineOf(line))
                messages.push_back({at, line});
            else if (boxes)
                boxes->push_back(line);
        }
        return messages;
    }
};

TEST_P(OneMistakeTest, EachSlipIsOneMessageOnItsLine)
{
    const std::string text = source();
    // The program's own warnings (a generated program may draw some) are
    // no part of what the mistake is told with.
    int code = 0;
    const std::vector<ListedMessage> own = compile(text, code);
    ASSERT_NE(code, kCompileFailed) << "the program itself: " << (own.empty() ? "" : own.front().text);

    const std::vector<MistakeSite> sites = mistakeSites(text);
    if (sites.empty())
        GTEST_SKIP() << "no declaration or statement stands on a line of its own";
    uint64_t state = GetParam().seed ^ std::hash<std::string>()(GetParam().program);
    int tried = 0;
    int saidOnce = 0;
    const WholePart part = wholePart();
    for (Slip slip : kSlips) {
        std::vector<MistakeSite> order = sites;
        // The spread takes one site at random; the whole run every site.
        if (!wholeRun()) {
            const size_t first = nextRandom(state) % order.size();
            std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first), order.end());
        }
        std::set<std::pair<int, SiteLayout>> mistakeLines;
        bool triedOne = false;
        for (const MistakeSite& site : order) {
            // The spread lays the site out one way at random; the whole run
            // every way.
            std::vector<SiteLayout> layouts(std::begin(kSiteLayouts), std::end(kSiteLayouts));
            if (!wholeRun())
                layouts = {kSiteLayouts[nextRandom(state) % layouts.size()], SiteLayout::AsWritten};
            for (SiteLayout layout : layouts) {
                MistakeProgram mistake;
                // Sites of one block take out the same '}': it is tried once.
                if (!putMistake(text, site, slip, mistake, layout) || !mistakeLines.insert({mistake.line, layout}).second)
                    continue;
                if (wholeRun() && !inPart(part, site.line, slip, layout))
                    continue;
                ++tried;
                std::vector<std::string> boxes;
                const std::vector<ListedMessage> messages = withoutOwn(compile(mistake.text, code, &boxes), own);
                // A clean compile ends with the notice that it wrote the images.
                if (code == kCompileClean && !boxes.empty() && isFilesWrittenNotice(boxes.back()))
                    boxes.pop_back();
                const std::string problem = oneMessageProblem(mistake, code == kCompileFailed, boxes, messages);
                if (problem.empty())
                    ++saidOnce;
                if (!wholeRun())
                    EXPECT_EQ(problem, "") << slipName(slip) << " at line " << mistake.line << ", "
                                           << layoutName(layout) << ":\n" << mistake.text;
                else if (!problem.empty())
                    std::printf("%s at line %d, %s: %s", slipName(slip), mistake.line, layoutName(layout),
                                problem.c_str());
                triedOne = true;
                if (!wholeRun())
                    break;
            }
            if (!wholeRun() && triedOne)
                break;
        }
    }
    if (wholeRun())
        std::printf("one mistake: %d of %d said once on their line\n", saidOnce, tried);
}

INSTANTIATE_TEST_SUITE_P(Programs, OneMistakeTest, testing::ValuesIn(mistakeCases()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OneMistakeTest);

}  // namespace
