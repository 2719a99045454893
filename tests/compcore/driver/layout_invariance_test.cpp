// A program's meaning never depends on its layout: the corpus programs and a
// spread of the random-program generator's, each written again in the
// common layouts (K&R, Allman, GNU, Whitesmiths, Linux, every line on its
// first column, labels and case labels there, several statements on a
// line, comments and line splices between tokens; the build writes them
// into fixtures\layouts with a formatter), compile for each CPU with the
// same messages and exit code as the program as written, to the same
// image, and run to the same stop with the same RAM and the same I/O
// writes. The suite tries two layouts of each program; with
// VIREON_LAYOUT_WHOLE set (bench/layout-invariance) every layout with both
// the IDE's settings and the compiler's start values, and the counts print.
#include "tests/compcore/driver/driver_fixture.h"
#include "tests/compcore/driver/corpus_program.h"

#include "board/sim/simulator.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/startup_code.h"
#include "platform/services/resource_strings.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "tests/difftest/generator.h"
#include "tests/difftest/printer.h"
#include "tests/support/file_listing.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The root RAM of the kit's BIOSes: the result area, the root variables and
// the stack, up to the xmem window.
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;
// The layouts of each program the suite tries.
constexpr size_t kSpreadLayouts = 2;

std::string layoutsFolder()
{
    return testProgramDir() + "..\\fixtures\\layouts\\";
}

std::string corpusFolder()
{
    return testProgramDir() + "..\\fixtures\\programs\\";
}

bool wholeRun()
{
    const char* whole = std::getenv("VIREON_LAYOUT_WHOLE");
    return whole && *whole && std::string(whole) != "0";
}

// The layouts the build wrote: one folder for each, beside "written".
std::vector<std::string> layoutNames()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA((layoutsFolder() + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name[0] != '.' && name != "written")
            names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> writtenPrograms()
{
    std::vector<std::string> names = filesMatching(layoutsFolder() + "written\\", "*.c");
    std::sort(names.begin(), names.end());
    return names;
}

struct Case {
    std::string program;   // a file of fixtures\layouts\written
    int cpu;
    size_t index;          // the program's place in the list: which layouts the spread tries
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.program << (c.cpu == kZ180Cpu ? " for the Z180" : " for the maker's CPU");
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.program.substr(0, info.param.program.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.cpu == kZ180Cpu ? "_z180" : "_kx5");
}

std::vector<Case> layoutCases()
{
    std::vector<Case> cases;
    const std::vector<std::string> programs = writtenPrograms();
    for (size_t i = 0; i < programs.size(); ++i)
        for (int cpu : {kMakerCpu, kZ180Cpu})
            cases.push_back({programs[i], cpu, i});
    return cases;
}

// The seed of a generated program's file ("generated_SEED.c"); false for a
// corpus program.
bool generatedSeed(const std::string& program, uint64_t& seed)
{
    const std::string prefix = "generated_";
    if (program.compare(0, prefix.size(), prefix) != 0)
        return false;
    seed = std::strtoull(program.c_str() + prefix.size(), nullptr, 10);
    return true;
}

// The box a compile to file ends with when it wrote the image files.
bool isFilesWrittenNotice(const std::string& line)
{
    const std::string notice = loadResourceString(731);
    return line.rfind("box: ", 0) == 0 && line.size() >= notice.size() &&
           line.compare(line.size() - notice.size(), notice.size(), notice) == 0;
}

// A listed message without its place: the places move with the layout.
std::string withoutPlace(const std::string& line)
{
    const size_t at = line.find("): ");
    return at == std::string::npos ? line : line.substr(at + 3);
}

// What a compile and a run of one program give.
struct Outcome {
    int code = 0;
    std::vector<std::string> messages;   // without places
    std::string image;                   // the download image
    std::string stop;                    // how the run ended
    std::vector<uint8_t> ram;            // the root RAM after the run
    std::vector<uint8_t> writes;         // each I/O write: space, address and value
};

// The first difference of two outcomes of one program, "" when they agree.
std::string differences(const Outcome& written, const Outcome& layout)
{
    std::ostringstream out;
    if (layout.code != written.code)
        out << "the compile ends with " << layout.code << ", as written with " << written.code << "; ";
    if (layout.messages != written.messages) {
        out << "the messages differ:";
        for (const std::string& m : layout.messages)
            out << "\n  " << m;
        out << "\nas written:";
        for (const std::string& m : written.messages)
            out << "\n  " << m;
        out << "\n";
    }
    if (layout.image != written.image) {
        size_t at = 0;
        while (at < layout.image.size() && at < written.image.size() && layout.image[at] == written.image[at])
            ++at;
        out << "the images differ from byte " << at << " (" << layout.image.size() << " and " << written.image.size()
            << " bytes); ";
    }
    if (layout.stop != written.stop)
        out << "the run stops with " << layout.stop << ", as written with " << written.stop << "; ";
    if (layout.ram != written.ram) {
        size_t at = 0;
        while (at < layout.ram.size() && layout.ram[at] == written.ram[at])
            ++at;
        char address[8];
        std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(kRamStart + at));
        out << "the RAM differs from " << address << "; ";
    }
    if (layout.writes != written.writes)
        out << "the I/O writes differ; ";
    return out.str();
}

class LayoutInvarianceTest : public DriverTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        CreateDirectoryA(folder_.file("bios").c_str(), nullptr);
        const std::string kit = testProgramDir() + "..\\fixtures\\target\\bios\\";
        for (const char* bios : {"PallexBios.c", "Z180Bios.c"})
            folder_.copyIn(kit + bios, std::string("bios\\") + bios);
        // The corpus's own libraries, which programs name with "#use", join
        // the kit's in the library directory.
        std::string directory = fileBytes(folder_.file("Lib.dir"));
        for (const std::string& library : filesMatching(corpusFolder(), "*.LIB")) {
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

    // Compiles the text under the program's own name and runs its image.
    Outcome compileAndRun(const std::string& text, bool ideSettings)
    {
        const std::string& program = GetParam().program;
        folder_.addFile(program, text);
        CompileFileOptions options;
        options.cpu = GetParam().cpu;
        options.ideSettings = ideSettings;
        options.libDir = folder_.file("Lib.dir");
        options.bios = folder_.file(GetParam().cpu == kZ180Cpu ? "bios\\Z180Bios.c" : "bios\\PallexBios.c");
        options.program = folder_.file(program);
        const std::string imagePath = folder_.file(program.substr(0, program.rfind('.')) + ".BDL");
        DeleteFileA(imagePath.c_str());
        std::vector<std::string> lines;
        Outcome outcome;
        outcome.code = compileFileToImages(options, lines);
        for (const std::string& line : lines)
            if (!isFilesWrittenNotice(line))
                outcome.messages.push_back(withoutPlace(line));
        outcome.image = fileBytes(imagePath);
        if (outcome.code != kCompileClean || outcome.image.empty())
            return outcome;
        sim::Simulator simulator(GetParam().cpu == kZ180Cpu ? sim::Cpu::Z180 : sim::Cpu::Kx5);
        simulator.load(0, std::vector<uint8_t>(outcome.image.begin(), outcome.image.end()));
        // An image that reaches into xmem holds the flash's blank bytes
        // (0xFF) where the board has RAM; the board's RAM starts cleared.
        simulator.load(kRamStart, std::vector<uint8_t>(kRamEnd - kRamStart, 0));
        simulator.regs().pc = 0;
        const sim::SimStop stop = simulator.run(kStepLimit);
        std::ostringstream how;
        how << sim::stopReasonName(stop.reason) << " at " << std::hex << stop.pc << " value " << stop.value;
        outcome.stop = how.str();
        for (uint32_t address = kRamStart; address < kRamEnd; ++address)
            outcome.ram.push_back(simulator.peek8(static_cast<uint16_t>(address)));
        for (const sim::IoAccess& access : simulator.ioLog())
            if (access.write) {
                outcome.writes.push_back(static_cast<uint8_t>(access.space));
                outcome.writes.push_back(static_cast<uint8_t>(access.address >> 8));
                outcome.writes.push_back(static_cast<uint8_t>(access.address));
                outcome.writes.push_back(access.value);
            }
        return outcome;
    }
};

TEST(LayoutFixtures, EveryLayoutHoldsEveryProgram)
{
    const std::vector<std::string> programs = writtenPrograms();
    const std::vector<std::string> layouts = layoutNames();
    ASSERT_FALSE(programs.empty()) << "no programs in " << layoutsFolder() << "written";
    ASSERT_GE(layouts.size(), 10u) << "the build wrote too few layouts into " << layoutsFolder();
    for (const std::string& layout : layouts) {
        std::vector<std::string> held = filesMatching(layoutsFolder() + layout + "\\", "*.c");
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, programs) << layout;
    }
}

TEST_P(LayoutInvarianceTest, EachLayoutCompilesAndRunsAsWritten)
{
    const std::string written = fileBytes(layoutsFolder() + "written\\" + GetParam().program);
    ASSERT_FALSE(written.empty());
    uint64_t seed = 0;
    const bool generated = generatedSeed(GetParam().program, seed);
    if (generated) {
        // The build printed the program with a host build of the generator.
        difftest::Expectation expectation;
        ASSERT_EQ(written, difftest::printProgram(difftest::generateProgram(seed, expectation)))
            << "the layouts were made from another program than the generator's of seed " << seed;
    }
    const CorpusHeader header = readCorpusHeader(written);
    if (GetParam().cpu == kZ180Cpu && !header.pendingZ180.empty())
        GTEST_SKIP() << "pending on the Z180: " << header.pendingZ180;

    std::vector<std::string> layouts = layoutNames();
    ASSERT_FALSE(layouts.empty());
    std::vector<bool> settings = {true, false};
    if (!wholeRun()) {
        // Two layouts of each program in turn, so that the spread tries
        // every layout of some programs on each CPU.
        std::vector<std::string> spread;
        for (size_t k = 0; k < kSpreadLayouts; ++k)
            spread.push_back(layouts[(GetParam().index * kSpreadLayouts + k) % layouts.size()]);
        layouts = spread;
        settings = {true};
    }
    int compiles = 0;
    int differ = 0;
    for (bool ideSettings : settings) {
        if (ideSettings && !header.pendingIde.empty())
            continue;
        const Outcome asWritten = compileAndRun(written, ideSettings);
        // A corpus program's messages are its header's; a generated one has none.
        if (header.messages.empty() && header.allWarnings.empty()) {
            ASSERT_EQ(asWritten.code, kCompileClean)
                << (asWritten.messages.empty() ? "" : asWritten.messages.front());
        }
        for (const std::string& layout : layouts) {
            const std::string text = fileBytes(layoutsFolder() + layout + "\\" + GetParam().program);
            ASSERT_FALSE(text.empty()) << "no " << layout << " layout";
            const std::string problem = differences(asWritten, compileAndRun(text, ideSettings));
            ++compiles;
            if (!problem.empty())
                ++differ;
            if (!wholeRun())
                EXPECT_EQ(problem, "") << "the " << layout << " layout"
                                       << (ideSettings ? "" : " with the compiler's start values") << ":\n"
                                       << text;
            else if (!problem.empty())
                std::printf("layout: %s in the %s layout for %s%s: %s\n", GetParam().program.c_str(), layout.c_str(),
                            GetParam().cpu == kZ180Cpu ? "z180" : "kx5",
                            ideSettings ? "" : " with the compiler's start values", problem.c_str());
        }
    }
    if (wholeRun())
        std::printf("layouts: %d of %d as written\n", compiles - differ, compiles);
}

INSTANTIATE_TEST_SUITE_P(Programs, LayoutInvarianceTest, testing::ValuesIn(layoutCases()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LayoutInvarianceTest);

}  // namespace
