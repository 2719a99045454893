// Test support for programs a test writes and runs: the kit's BIOS files
// copied into the folder, a compile of a program of the folder to its images
// with the BIOS of its CPU, the image loaded into a simulator of that CPU,
// and the bytes a run left compared with what C gives.
#pragma once

#include "tests/compcore/driver/driver_fixture.h"

#include "board/sim/simulator.h"
#include "compcore/base/target_cpu.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The bytes a case must leave at its offset in the result area, and the C
// of the case (for failure reports).
struct ExpectedBytes {
    std::string text;
    uint16_t offset;
    std::vector<uint8_t> bytes;
};

// The bytes as hexadecimal pairs, each followed by a space.
std::string hexBytes(const std::vector<uint8_t>& bytes);

// Every row of a case table for both CPUs, with the IDE's settings and with
// the compiler's start values.
template <class Case>
std::vector<Case> allCases(int rows)
{
    std::vector<Case> cases;
    for (int row = 0; row < rows; ++row)
        for (int cpu : {kMakerCpu, kZ180Cpu})
            for (bool ideSettings : {true, false})
                cases.push_back({row, cpu, ideSettings});
    return cases;
}

// How a case is built, for its description: " for the Z180" or " for the
// maker's CPU", then the settings.
std::string buildDescription(int cpu, bool ideSettings);
// How a case is built, for its name: "_z180" or "_kx5", then "_old" for the
// compiler's start values.
std::string buildNameSuffix(int cpu, bool ideSettings);

// A row of a case table built for one CPU with one set of settings. Table
// names and describes its rows (static rowName(int) and rowDescription(int));
// being part of the type, it keeps the cases of two tables apart.
template <class Table>
struct TableCase {
    int row;
    int cpu;
    bool ideSettings;
};

// The case for failure reports: its row's description, then how it is built.
template <class Table>
void PrintTo(const TableCase<Table>& c, std::ostream* out)
{
    *out << Table::rowDescription(c.row) << buildDescription(c.cpu, c.ideSettings);
}

// The case's test name: its row's name, then how it is built.
template <class Table>
std::string tableCaseName(const testing::TestParamInfo<TableCase<Table>>& info)
{
    return Table::rowName(info.param.row) + buildNameSuffix(info.param.cpu, info.param.ideSettings);
}
// A C type's name as a part of a test name (spaces made underscores).
std::string typeNamePart(std::string name);

class GeneratedProgramTest : public DriverTest {
protected:
    // DriverTest's folder with the kit's BIOS files in "bios".
    void SetUp() override;

    // Compiles the program file of the folder with the BIOS of the CPU to
    // its images; the compile's result, its messages in lines.
    int compileWithBios(const std::string& program, int cpu, bool ideSettings, std::vector<std::string>& lines);
    // The program's download image ("<name>.BDL"), empty when there is none.
    std::string imageOf(const std::string& program) const;
    // compileWithBios, which must compile clean: else the failure names the
    // result and the first message.
    testing::AssertionResult compilesClean(const std::string& program, int cpu, bool ideSettings,
                                           std::vector<std::string>& lines);
    // Loads the program's image into the simulator, zeroes the RAM from
    // ramStart to ramEnd and runs at most stepLimit steps; success when there
    // is an image and the program exited.
    testing::AssertionResult runsToExit(const std::string& program, sim::Simulator& simulator, uint32_t ramStart,
                                        uint32_t ramEnd, uint64_t stepLimit) const;
};

sim::Cpu simulatorCpu(int cpu);
// Puts the image at 0 and the program counter on it.
void loadImage(sim::Simulator& simulator, const std::string& image);
// Reads each case's bytes from the result area and reports each one that is
// not what C gives (what names the bytes in the report); the number wrong.
int countWrongResults(const sim::Simulator& simulator, uint16_t resultArea, const std::vector<ExpectedBytes>& expected,
                      const char* what);
