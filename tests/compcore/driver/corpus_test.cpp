// The program corpus (tests/fixtures/programs): each program compiled with
// compilefile's core for each CPU, both with the settings the IDE starts with
// (the factory project: run-time checks on; "No Bouncers" 1) and with the
// compiler's own start values, its image run on the simulator from reset to
// the exit stop and its result area compared with what its header states;
// and each compiled twice to byte-identical images.
#include "tests/compcore/driver/driver_fixture.h"
#include "tests/compcore/driver/corpus_program.h"

#include "compcore/base/target_cpu.h"
#include "compcore/codegen/startup_code.h"
#include "platform/services/resource_strings.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "board/sim/simulator.h"
#include "tests/support/file_listing.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The root RAM of the kit's BIOSes: the result area, the root variables and
// the stack, up to the xmem window.
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

std::string corpusFolder()
{
    return testProgramDir() + "..\\fixtures\\programs\\";
}

// The files of the corpus folder itself that match the pattern (pending/ is
// not looked into).
std::vector<std::string> corpusFiles(const char* pattern)
{
    return filesMatching(corpusFolder(), pattern);
}

std::vector<std::string> corpusPrograms() { return corpusFiles("*.c"); }

struct Case {
    std::string program;
    int cpu;
    bool ideSettings;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.program << (c.cpu == kZ180Cpu ? " for the Z180" : " for the maker's CPU")
         << (c.ideSettings ? " with the IDE's settings" : " with the compiler's start values");
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.program.substr(0, info.param.program.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.cpu == kZ180Cpu ? "_z180" : "_kx5") + (info.param.ideSettings ? "" : "_old");
}

std::vector<Case> corpusCases()
{
    std::vector<Case> cases;
    for (const std::string& program : corpusPrograms())
        for (int cpu : {kMakerCpu, kZ180Cpu})
            for (bool ideSettings : {true, false})
                cases.push_back({program, cpu, ideSettings});
    return cases;
}

class CorpusTest : public DriverTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        folder_.copyIn(corpusFolder() + GetParam().program, GetParam().program);
        CreateDirectoryA(folder_.file("bios").c_str(), nullptr);
        const std::string kit = testProgramDir() + "..\\fixtures\\target\\bios\\";
        for (const char* bios : {"PallexBios.c", "Z180Bios.c"})
            folder_.copyIn(kit + bios, std::string("bios\\") + bios);
        // The corpus's own libraries, which programs name with "#use", join
        // the kit's in the library directory.
        std::string directory = fileBytes(folder_.file("Lib.dir"));
        for (const std::string& library : corpusFiles("*.LIB")) {
            folder_.copyIn(corpusFolder() + library, library);
            directory += library + "\n";
        }
        folder_.addFile("Lib.dir", directory);
        // The time stamp is the one thing two compiles may differ in.
        setStartupClock({1700000000, 0, false});
    }
    void TearDown() override
    {
        useSystemClock();
        DriverTest::TearDown();
    }

    // Compiles the program; answers compilefile's exit code and its lines.
    int compile(std::vector<std::string>& lines)
    {
        CompileFileOptions options;
        options.cpu = GetParam().cpu;
        options.ideSettings = GetParam().ideSettings;
        options.libDir = folder_.file("Lib.dir");
        options.bios = folder_.file(GetParam().cpu == kZ180Cpu ? "bios\\Z180Bios.c" : "bios\\PallexBios.c");
        options.program = folder_.file(GetParam().program);
        return compileFileToImages(options, lines);
    }

    std::string image(const char* extension) const
    {
        const std::string program = GetParam().program;
        return fileBytes(folder_.file(program.substr(0, program.rfind('.')) + "." + extension));
    }
};

// The part of a compilefile line after the position.
std::string withoutPosition(const std::string& line)
{
    const size_t at = line.find("): ");
    return at == std::string::npos ? line : line.substr(at + 3);
}

// The box a compile to file ends with when it wrote the image files: the
// normal end, not a message of the program.
bool isFilesWrittenNotice(const std::string& line)
{
    const std::string notice = loadResourceString(731);
    return line.rfind("box: ", 0) == 0 && line.size() >= notice.size() &&
           line.compare(line.size() - notice.size(), notice.size(), notice) == 0;
}

TEST_P(CorpusTest, RunsToItsEndWithTheResultsItStates)
{
    const std::string source = fileBytes(corpusFolder() + GetParam().program);
    const CorpusHeader header = readCorpusHeader(source);
    ASSERT_TRUE(header.fault.empty()) << "malformed header line: " << header.fault;
    ASSERT_FALSE(header.results.empty()) << "the header states no result";
    if (GetParam().cpu == kZ180Cpu && !header.pendingZ180.empty())
        GTEST_SKIP() << "pending on the Z180: " << header.pendingZ180;
    if (GetParam().ideSettings && !header.pendingIde.empty())
        GTEST_SKIP() << "pending with the IDE's settings: " << header.pendingIde;

    std::vector<std::string> lines;
    const int code = compile(lines);
    std::vector<std::string> messages;
    for (const std::string& line : lines)
        if (!isFilesWrittenNotice(line))
            messages.push_back(withoutPosition(line));
    // The factory project lists every warning; the compiler's start values
    // none.
    std::vector<std::string> expectedMessages = header.messages;
    if (GetParam().ideSettings)
        expectedMessages.insert(expectedMessages.end(), header.allWarnings.begin(), header.allWarnings.end());
    ASSERT_EQ(messages, expectedMessages);
    ASSERT_EQ(code, kCompileClean);

    const std::string bytes = image("BDL");
    ASSERT_FALSE(bytes.empty());
    sim::Simulator simulator(GetParam().cpu == kZ180Cpu ? sim::Cpu::Z180 : sim::Cpu::Kx5);
    simulator.load(0, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // An image that reaches into xmem holds the flash's blank bytes (0xFF)
    // where the board has RAM; the board's RAM starts cleared.
    simulator.load(kRamStart, std::vector<uint8_t>(kRamEnd - kRamStart, 0));
    simulator.regs().pc = 0;
    const sim::SimStop stop = simulator.run(kStepLimit);
    EXPECT_EQ(resultDifferences(simulator, stop, header), "");
}

TEST_P(CorpusTest, TwoCompilesGiveTheSameImage)
{
    const CorpusHeader header = readCorpusHeader(fileBytes(corpusFolder() + GetParam().program));
    if (GetParam().cpu == kZ180Cpu && !header.pendingZ180.empty())
        GTEST_SKIP() << "pending on the Z180";
    if (GetParam().ideSettings && !header.pendingIde.empty())
        GTEST_SKIP() << "pending with the IDE's settings";
    std::vector<std::string> lines;
    ASSERT_EQ(compile(lines), kCompileClean) << (lines.empty() ? "" : lines.front());
    const std::string first = image("BDL");
    const std::string firstBin = image("bin");
    ASSERT_FALSE(first.empty());
    lines.clear();
    ASSERT_EQ(compile(lines), kCompileClean) << (lines.empty() ? "" : lines.front());
    EXPECT_TRUE(image("BDL") == first) << "the download images differ";
    EXPECT_TRUE(image("bin") == firstBin) << "the .bin images differ";
}

INSTANTIATE_TEST_SUITE_P(Programs, CorpusTest, testing::ValuesIn(corpusCases()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusTest);

}  // namespace
