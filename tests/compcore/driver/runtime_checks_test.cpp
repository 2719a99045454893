// The run-time checks as a program compiled with the IDE's settings gets
// them (the factory project turns them on): the kit's BIOS brings the
// routines they call, a failed check stops the run with the kit's error
// code, and a program that stays in bounds runs to its end.
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kStepLimit = 2000000;
// The kit's codes of a failed check (L at the run-time error stop).
constexpr uint32_t kIndexError = 234;
constexpr uint32_t kPointerError = 235;
constexpr uint32_t kNoError = 0;

struct Case {
    const char* what;
    int cpu;
    const char* body;   // main's statements; `table` has 4 ints, `i` is an int
    uint32_t error;     // the failed check's code, or kNoError for a run to the end
};

const Case kCases[] = {
    {"an index one past the end", kMakerCpu, "for (i = 0; i <= 4; i++) table[i] = i;", kIndexError},
    {"an index one past the end", kZ180Cpu, "for (i = 0; i <= 4; i++) table[i] = i;", kIndexError},
    {"a negative index", kZ180Cpu, "i = -1; table[i] = 5;", kIndexError},
    {"indices inside the array", kMakerCpu, "for (i = 0; i < 4; i++) table[i] = i;", kNoError},
    {"indices inside the array", kZ180Cpu, "for (i = 0; i < 4; i++) table[i] = i;", kNoError},
    // The pointer check reads the page table the BIOS fills: root code is
    // closed to stores, the RAM below the xmem window open.
    {"a store through a pointer into root code", kMakerCpu, "*(int *)0x1000 = 1;", kPointerError},
    {"a store through a pointer into the xmem window", kMakerCpu, "p = (int *)0xE800; *p = 1;", kPointerError},
    {"a store through a pointer into RAM", kMakerCpu, "p = (int *)0xB000; *p = 1;", kNoError},
};

class RunTimeCheckTest : public GeneratedProgramTest {
protected:
    // Compiles main with the body under the IDE's settings and runs it.
    sim::SimStop run(const Case& c, std::vector<std::string>& lines)
    {
        folder_.addFile("checks.c", std::string("int table[4];\nint main()\n{\n    int i;\n    int *p;\n    ") +
                                        c.body + "\n    return 0;\n}\n");
        if (compileWithBios("checks.c", c.cpu, true, lines) != kCompileClean)
            return {};
        sim::Simulator simulator(simulatorCpu(c.cpu));
        loadImage(simulator, imageOf("checks.c"));
        return simulator.run(kStepLimit);
    }
};

TEST_F(RunTimeCheckTest, AFailedCheckStopsWithItsCodeAndAPassedOneRunsOn)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + (c.cpu == kZ180Cpu ? " on the Z180" : " on the maker's CPU"));
        std::vector<std::string> lines;
        const sim::SimStop stop = run(c, lines);
        if (c.error == kNoError) {
            EXPECT_EQ(stop.reason, sim::StopReason::Exit) << sim::stopReasonName(stop.reason) << " value "
                                                          << stop.value << (lines.empty() ? "" : lines.front());
            EXPECT_EQ(stop.value, 0u);
        } else {
            EXPECT_EQ(stop.reason, sim::StopReason::RuntimeError)
                << sim::stopReasonName(stop.reason) << (lines.empty() ? "" : lines.front());
            EXPECT_EQ(stop.value & 0xFF, c.error);
        }
    }
}

}  // namespace
