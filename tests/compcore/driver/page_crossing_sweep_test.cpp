// The corpus programs that put code across the crossing from one page of
// the xmem window to the next ("filler:" in their header): each compiled and
// run for both CPUs with every filler size of its range, so that each
// statement of the code after the filler stands across the crossing once.
// The sizes are split into shards of a few seconds each.
#include "tests/compcore/driver/corpus_program.h"
#include "tests/compcore/driver/generated_program_run.h"

#include "compcore/base/target_cpu.h"
#include "compcore/codegen/startup_code.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "board/sim/simulator.h"
#include "tests/support/file_listing.h"

#include <windows.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The programs take some ten thousand steps; a lost run stops early.
constexpr uint64_t kStepLimit = 1000000;
constexpr int kSizesPerShard = 10;

std::string corpusFolder()
{
    return testProgramDir() + "..\\fixtures\\programs\\";
}

struct Shard {
    std::string program;
    int cpu;
    int first;   // filler sizes first..last
    int last;
};

void PrintTo(const Shard& s, std::ostream* out)
{
    *out << s.program << " with fillers of " << s.first << "-" << s.last << " bytes"
         << (s.cpu == kZ180Cpu ? " for the Z180" : " for the maker's CPU");
}

std::string shardName(const testing::TestParamInfo<Shard>& info)
{
    std::string name = info.param.program.substr(0, info.param.program.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.cpu == kZ180Cpu ? "_z180_" : "_kx5_") + std::to_string(info.param.first);
}

std::vector<Shard> sweepShards()
{
    std::vector<Shard> shards;
    for (const std::string& program : filesMatching(corpusFolder(), "*.c")) {
        const CorpusHeader header = readCorpusHeader(fileBytes(corpusFolder() + program));
        if (header.fillerFirst == 0)
            continue;
        for (int cpu : {kMakerCpu, kZ180Cpu})
            for (int first = header.fillerFirst; first <= header.fillerLast; first += kSizesPerShard)
                shards.push_back({program, cpu, first, std::min(first + kSizesPerShard - 1, header.fillerLast)});
    }
    return shards;
}

class PageCrossingSweep : public GeneratedProgramTest, public testing::WithParamInterface<Shard> {
protected:
    void SetUp() override
    {
        GeneratedProgramTest::SetUp();
        setStartupClock({1700000000, 0, false});
    }
    void TearDown() override
    {
        useSystemClock();
        DriverTest::TearDown();
    }

    // Compiles and runs the program with an n-byte filler: empty when it
    // leaves what its header states, else what went wrong.
    std::string runWithFiller(const std::string& source, const CorpusHeader& header, int n)
    {
        const std::string text = withFiller(source, n);
        if (text.empty())
            return "the program has no function filler";
        folder_.addFile("sweep.c", text);
        std::vector<std::string> lines;
        if (compileWithBios("sweep.c", GetParam().cpu, true, lines) != kCompileClean)
            return "the compile failed: " + (lines.empty() ? std::string() : lines.front());
        const std::string bytes = imageOf("sweep.c");
        if (bytes.empty())
            return "no image";
        sim::Simulator simulator(simulatorCpu(GetParam().cpu));
        loadImage(simulator, bytes);
        const sim::SimStop stop = simulator.run(kStepLimit);
        return resultDifferences(simulator, stop, header);
    }
};

TEST_P(PageCrossingSweep, EveryFillerSizeLeavesTheStatedResults)
{
    const std::string source = fileBytes(corpusFolder() + GetParam().program);
    const CorpusHeader header = readCorpusHeader(source);
    ASSERT_TRUE(header.fault.empty()) << "malformed header line: " << header.fault;
    std::ostringstream failures;
    for (int n = GetParam().first; n <= GetParam().last; ++n) {
        const std::string failure = runWithFiller(source, header, n);
        if (!failure.empty())
            failures << "filler " << n << ": " << failure << "\n";
    }
    EXPECT_EQ(failures.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, PageCrossingSweep, testing::ValuesIn(sweepShards()), shardName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PageCrossingSweep);

}  // namespace
