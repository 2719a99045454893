// The compile pass called directly: the BIOS's program-parameter and
// time-stamp symbols placed at the end of the BIOS part.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/diag/cc_er.h"
#include "compcore/codegen/origins.h"
#include "compcore/codegen/startup_code.h"
#include "compcore/driver/compile_pass.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/line_supplier.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

namespace {

// Runs one BIOS compile pass over a tiny source and checks where two extern symbols end up. The
// fixture's helper writes the source, sets the global compile switches, prepares the tables and
// memory map, declares the requested externs and then calls the pass. The tests read the outcome
// from the global symbol table and memory map, so each calls the helper before looking anything
// up.
constexpr char kOrigins[] = "#rcodorg rootcode 0x0 0x0000 0x3000 apply\n"
                            "#wcodorg watchcode 0x0 0x3000 0x0400 apply\n"
                            "#rvarorg rootdata 0x0 0xCFFF 0x1000 apply\n"
                            "#xcodorg xmemcode 0x10 0xE000 0x1000 apply\n"
                            "#asm\n    db 1,2,3\n#endasm\n";

class CompilePassTest : public DriverTest {
protected:
    // A BIOS pass over the origins, with the symbols declared as externs.
    uint16_t biosPass(std::initializer_list<const char*> externs)
    {
        folder_.addFile("mini.c", kOrigins);
        lstrcpynA(gCompileFileName, folder_.file("mini.c").c_str(), sizeof gCompileFileName);
        gCompileWithBios = 1;
        gCompileToFile = 1;   // targetless: no board is asked
        gBiosCompileFlag = 0;
        SetCurrentDirectoryA(gExeDir);
        selectTargetCpu(kMakerCpu);
        resetErrorList();
        EXPECT_EQ(prepareCompile(false), 0);
        initMemoryMap(0);
        layoutMemoryMap(0);
        // Emptied so that the count of 4 checked after the pass covers just the four origin lines
        // of this source.
        gOriginContainer.clear();
        resetSourceInput(1, 1);
        resetPreprocessorInput();
        for (const char* name : externs)
            defineSymbol(name, 0, 1, 0, kKindExtern, nullptr, 0);
        gParameterBlockOffset = 17;
        gTimeStampOffset = 115;
        gCompileOutputFlags = 0x21;   // no image log
        // A marker value: a test can tell from it whether the pass stored a new resume address or
        // left this one alone.
        gMemoryMap.rootConstResume = makeAddr24(0, 0x7777);
        const uint16_t result =
            compilePass(gNullAddress, gNullAddress, gNullAddress, gNullAddress, gNullAddress, gNullAddress, 0);
        gCompileOutputFlags = 0x31;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(gOriginContainer.size(), 4u);
        return result;
    }
};

TEST_F(CompilePassTest, TheBiosSymbolsArePlacedBehindTheBiosConstants)
{
    ASSERT_EQ(biosPass({"prog_param", "vr_timestamp"}), 1) << joined();
    EXPECT_TRUE(messages().empty()) << joined();
    const ADDR24 resume = gMemoryMap.rootConstResume;
    // The source emits three bytes (1,2,3) at root offset 0, so the next free offset is 3.
    EXPECT_EQ(resume.offset, 3);   // the root constants follow the root code
    const symbol* parameters = lookupSymbol("prog_param", 0, gGlobalSymbols);
    const symbol* stamp = lookupSymbol("vr_timestamp", 0, gGlobalSymbols);
    // Stops here on a missing symbol, since the lines below dereference both pointers.
    ASSERT_TRUE(parameters && stamp);
    // With resume at offset 3, the parameters belong at 3 + 17 = 20 and the time stamp at 3 + 115
    // = 118.
    EXPECT_EQ(parameters->address, addr24Add(resume, 17));
    EXPECT_EQ(stamp->address, addr24Add(resume, 115));
    EXPECT_EQ(parameters->bodySeen, 1);
    EXPECT_EQ(stamp->bodySeen, 1);
}

TEST_F(CompilePassTest, WithoutTheSymbolsNothingIsPlacedOrListed)
{
    ASSERT_EQ(biosPass({}), 1);
    EXPECT_TRUE(messages().empty()) << joined();
    // The marker survives: with neither extern declared, the pass leaves the resume address
    // untouched.
    EXPECT_EQ(gMemoryMap.rootConstResume, makeAddr24(0, 0x7777));
    EXPECT_EQ(lookupSymbol("prog_param", 0, gGlobalSymbols), nullptr);
}

}  // namespace
