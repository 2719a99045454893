// The kit's BIOS and a program compiled into one download image that runs on
// the simulator from reset to the exit stop.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/input/compile_switches.h"
#include "platform/services/shell_settings.h"
#include "board/sim/simulator.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// main's value (HL) is the exit code.
constexpr char kProgram[] = "#asm\nmain::\n    ld bc,0x1234\n    ld hl,0\n    ret\n#endasm\n";

class KitImageTest : public DriverTest {
protected:
    // BC when the program image of the folder ends at the exit stop.
    uint16_t bcAtExit(const std::string& image)
    {
        const std::string bytes = fileBytes(folder_.file(image));
        sim::Simulator simulator(sim::Cpu::Kx5);
        simulator.load(0, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        simulator.regs().pc = 0;
        const sim::SimStop stop = simulator.run(100000);
        EXPECT_EQ(stop.reason, sim::StopReason::Exit);
        return simulator.regs().bc();
    }
};

// A library of one module whose routine loads BC with the value.
std::string answerLibrary(const char* value)
{
    return std::string("/*** beginheader answer */\n/*** endheader */\n#asm\nanswer::\n    ld bc,") + value +
           "\n    ret\n#endasm\n";
}

TEST_F(KitImageTest, TheBiosCompilesWithoutErrorsAndCountsAsLoaded)
{
    gBiosStale = 1;
    const int status = compileBios();
    EXPECT_EQ(status & 2, 0) << (messages().empty() ? "" : messages().front());
    EXPECT_EQ(gBiosLoaded, 1);
    EXPECT_EQ(gBiosStale, 0);
}

TEST_F(KitImageTest, TheProgramImageRunsFromResetToTheExitStop)
{
    for (const uint8_t assume : {1, 0}) {
        SCOPED_TRACE(assume ? "Assume Pallex CPU on" : "off");
        gAssumePallexCpu = assume;
        ASSERT_EQ(compileText(kProgram), 0) << (messages().empty() ? "" : messages().front());
        const std::string image = fileBytes(folder_.file("prog.BDL"));
        ASSERT_FALSE(image.empty());

        sim::Simulator simulator(sim::Cpu::Kx5);
        simulator.load(0, std::vector<uint8_t>(image.begin(), image.end()));
        simulator.regs().pc = 0;
        const sim::SimStop stop = simulator.run(100000);
        EXPECT_EQ(stop.reason, sim::StopReason::Exit);
        EXPECT_EQ(stop.value, 0u);
        EXPECT_EQ(simulator.regs().bc(), 0x1234);
    }
}

TEST_F(KitImageTest, ALibraryRebuiltBetweenTwoCompilesIsReadAfreshAndNotHeldOpen)
{
    folder_.addFile("ANSWER.LIB", answerLibrary("0x1111"));
    folder_.addFile("Lib.dir", fileBytes(folder_.file("Lib.dir")) + "ANSWER.LIB\n");
    const char program[] = "#use \"ANSWER.LIB\"\n#asm\nmain::\n    call answer\n    ret\n#endasm\n";
    ASSERT_EQ(compileText(program), 0) << joined();
    EXPECT_EQ(bcAtExit("prog.BDL"), 0x1111);

    // The compile has closed the library: it can be deleted and built anew,
    // here a little longer and a later time stamp, as a rebuild leaves it.
    ASSERT_TRUE(DeleteFileA(folder_.file("ANSWER.LIB").c_str())) << GetLastError();
    folder_.addFile("ANSWER.LIB", "; rebuilt\n" + answerLibrary("0x2222"));
    HANDLE library = CreateFileA(folder_.file("ANSWER.LIB").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(library, INVALID_HANDLE_VALUE);
    FILETIME written;
    GetSystemTimeAsFileTime(&written);
    ULARGE_INTEGER later{{written.dwLowDateTime, written.dwHighDateTime}};
    later.QuadPart += 20ULL * 10000000ULL;
    written = {later.LowPart, later.HighPart};
    EXPECT_TRUE(SetFileTime(library, nullptr, nullptr, &written));
    CloseHandle(library);

    // The next compile of the session (no BIOS: the quick library load)
    // reads the rebuilt library, not the index or text it read before.
    ASSERT_EQ(compileFile("prog.c"), 0) << joined();
    EXPECT_EQ(bcAtExit("prog.BDL"), 0x2222);
    EXPECT_TRUE(DeleteFileA(folder_.file("ANSWER.LIB").c_str())) << GetLastError();
}

TEST_F(KitImageTest, AProgramStartsOnTheCpuItsBiosEndedOn)
{
    // The start-up area is measured when the program compile begins, before
    // any of its text is read: measured for the maker's CPU, the longer Z180
    // start-up code would not fit it.
    ASSERT_EQ(compileBios("Z180Bios.c") & 2, 0) << joined();
    folder_.addFile("prog.c", kProgram);
    ASSERT_EQ(compileFile("prog.c"), 0) << joined();
    EXPECT_EQ(gTargetCpuFlag, 0);
    const std::string image = fileBytes(folder_.file("prog.BDL"));
    ASSERT_FALSE(image.empty());
    // The Z180 start-up code begins by loading I from the vector table's page.
    EXPECT_EQ(static_cast<uint8_t>(image[gMemoryMap.startupStart]), 0x3E);
    sim::Simulator simulator(sim::Cpu::Z180);
    simulator.load(0, std::vector<uint8_t>(image.begin(), image.end()));
    simulator.regs().pc = 0;
    const sim::SimStop stop = simulator.run(100000);
    EXPECT_EQ(stop.reason, sim::StopReason::Exit);
    EXPECT_EQ(simulator.regs().bc(), 0x1234);

    // After the maker's BIOS the next program is the maker's again.
    ASSERT_EQ(compileText(kProgram), 0) << joined();
    EXPECT_EQ(gTargetCpuFlag, 1);
}

// Lines of inline assembly holding `count` nop bytes, 16 to a line.
std::string nopLines(int count)
{
    std::string text;
    for (; count > 0; count -= 16) {
        text += "    db 0";
        for (int i = 1; i < std::min(count, 16); ++i)
            text += ",0";
        text += "\n";
    }
    return text;
}

// On the Z180, 0x0038 is "rst 38h" and the interrupt-mode-1 entry, which a
// BIOS keeps for itself: xmem code that runs past its window calls the
// page routine the BIOS names, wherever it lies, and an entry at 0x0038
// (here a "rst 38h" with a value in A) reaches the BIOS's own code there.
TEST_F(KitImageTest, Z180XmemCodeCrossesItsWindowWithoutTakingTheInterruptEntry)
{
    ASSERT_EQ(compileBios("Z180Bios.c") & 2, 0) << joined();
    // 5488 bytes of nops and two C statements: the code crosses a window.
    const std::string program = "xmem int spans(int n)\n{\n    int s;\n    s = n;\n#asm\n" + nopLines(2496) +
                                "#endasm\n    s = s + 1;\n#asm\n" + nopLines(2992) +
                                "#endasm\n    s = s * 2;\n    return s;\n}\n"
                                "int main()\n{\n#asm\n    ld a,0x5A\n    rst 0x38\n    ld (0xB002),a\n#endasm\n"
                                "    *(int *)0xB000 = spans(20);\n    return 0;\n}\n";
    folder_.addFile("span.c", program);
    ASSERT_EQ(compileFile("span.c"), 0) << joined();
    const std::string image = fileBytes(folder_.file("span.BDL"));
    ASSERT_FALSE(image.empty());
    sim::Simulator simulator(sim::Cpu::Z180);
    simulator.load(0, std::vector<uint8_t>(image.begin(), image.end()));
    simulator.regs().pc = 0;
    const sim::SimStop stop = simulator.run(1000000);
    EXPECT_EQ(stop.reason, sim::StopReason::Exit);
    EXPECT_EQ(simulator.memory().read(0xB002), 0x5A) << "the entry at 0x0038 left A alone";
    EXPECT_EQ(simulator.memory().read(0xB000) | simulator.memory().read(0xB001) << 8, 42);
}

}  // namespace
