/*
 * Compiles a generated C program together with a BIOS, runs the image in a simulator and compares
 * the memory it leaves with the bytes C requires. A test adds its source to the folder, calls
 * compilesClean, then runsToExit, then countWrongResults on the same simulator. The compile step
 * hands its image on through a .BDL file, so the program name must be the same in both calls.
 */
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <windows.h>

#include <cstdio>

std::string hexBytes(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Room for two hex digits, a space and the terminating null: 10 becomes "0A ". The trailing
    // space separates the bytes from the words that follow in a failure message.
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", b);
        out += two;
    }
    return out;
}

std::string buildDescription(int cpu, bool ideSettings)
{
    return std::string(cpu == kZ180Cpu ? " for the Z180" : " for the maker's CPU") +
           (ideSettings ? " with the IDE's settings" : " with the compiler's start values");
}

std::string buildNameSuffix(int cpu, bool ideSettings)
{
    return std::string(cpu == kZ180Cpu ? "_z180" : "_kx5") + (ideSettings ? "" : "_old");
}

// Replaces spaces only, so "unsigned long" gives "unsigned_long" while a '*' would stay.
std::string typeNamePart(std::string name)
{
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name;
}

void GeneratedProgramTest::SetUp()
{
    DriverTest::SetUp();
    // Made before the copies that go into it; compileWithBios looks for both BIOS sources under
    // this name.
    CreateDirectoryA(folder_.file("bios").c_str(), nullptr);
    const std::string kit = testProgramDir() + "..\\fixtures\\target\\bios\\";
    for (const char* bios : {"PallexBios.c", "Z180Bios.c"})
        folder_.copyIn(kit + bios, std::string("bios\\") + bios);
}

int GeneratedProgramTest::compileWithBios(const std::string& program, int cpu, bool ideSettings,
                                          std::vector<std::string>& lines)
{
    CompileFileOptions options;
    options.cpu = cpu;
    options.ideSettings = ideSettings;
    options.libDir = folder_.file("Lib.dir");
    options.bios = folder_.file(cpu == kZ180Cpu ? "bios\\Z180Bios.c" : "bios\\PallexBios.c");
    options.program = folder_.file(program);
    return compileFileToImages(options, lines);
}

std::string GeneratedProgramTest::imageOf(const std::string& program) const
{
    // Swaps the extension after the last dot, so "far.c" reads "far.BDL".
    return fileBytes(folder_.file(program.substr(0, program.rfind('.')) + ".BDL"));
}

testing::AssertionResult GeneratedProgramTest::compilesClean(const std::string& program, int cpu, bool ideSettings,
                                                             std::vector<std::string>& lines)
{
    const int result = compileWithBios(program, cpu, ideSettings, lines);
    if (result == kCompileClean)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << program << " compiled to " << result << ", not " << kCompileClean << ": "
                                       << (lines.empty() ? "" : lines.front());
}

testing::AssertionResult GeneratedProgramTest::runsToExit(const std::string& program, sim::Simulator& simulator,
                                                          uint32_t ramStart, uint32_t ramEnd, uint64_t stepLimit) const
{
    const std::string bytes = imageOf(program);
    if (bytes.empty())
        return testing::AssertionFailure() << program << " has no image";
    loadImage(simulator, bytes);
    // Cleared after the image is loaded, with ramEnd itself left out: 0xB000 to 0xE000 zeroes
    // 0x3000 bytes. A result the program never stores then reads as 0.
    simulator.load(ramStart, std::vector<uint8_t>(ramEnd - ramStart, 0));
    const sim::SimStop stop = simulator.run(stepLimit);
    // Only a program that exits by itself passes; one still looping when stepLimit runs out fails.
    if (stop.reason == sim::StopReason::Exit)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << sim::stopReasonName(stop.reason) << " at " << std::hex << stop.pc
                                       << " value " << stop.value;
}

sim::Cpu simulatorCpu(int cpu)
{
    return cpu == kZ180Cpu ? sim::Cpu::Z180 : sim::Cpu::Kx5;
}

void loadImage(sim::Simulator& simulator, const std::string& image)
{
    simulator.load(0, std::vector<uint8_t>(image.begin(), image.end()));
    simulator.regs().pc = 0;
}

int countWrongResults(const sim::Simulator& simulator, uint16_t resultArea, const std::vector<ExpectedBytes>& expected,
                      const char* what)
{
    int wrong = 0;
    for (const ExpectedBytes& e : expected) {
        std::vector<uint8_t> actual;
        // Offsets count from resultArea, and the sum is cut to a 16-bit address.
        for (size_t i = 0; i < e.bytes.size(); ++i)
            actual.push_back(simulator.peek8(static_cast<uint16_t>(resultArea + e.offset + i)));
        if (actual != e.bytes) {
            ++wrong;
            // A non-fatal failure, so the loop goes on and reports each wrong result.
            ADD_FAILURE() << e.text << ": " << what << " " << hexBytes(actual) << "where C gives "
                          << hexBytes(e.bytes);
        }
    }
    return wrong;
}
