// The top-level loop over whole compiles after the kit's BIOS: items it does
// not know, the step directives, and the words of a top-level "#asm" line.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/frontend/frontend_standins.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/cc_stab.h"

#include <string>
#include <vector>

namespace {

constexpr char kMain[] = "#asm\nmain::\n    ld bc,1\n    ret\n#endasm\n";

class TopLevelTest : public DriverTest {
protected:
    // The code bytes of main, up to its "ret".
    static std::vector<uint8_t> mainBytes()
    {
        const symbol* entry = lookupSymbol("main", 0, gGlobalSymbols);
        std::vector<uint8_t> bytes;
        if (!entry)
            return bytes;
        EmitCache& code = *gEmitCacheTable[kRootCodeCache];
        for (int i = 0; i < 16; ++i) {
            bytes.push_back(code.readByteAt(addr24Add(entry->address, i)));
            if (bytes.back() == 0xC9)
                break;
        }
        return bytes;
    }
};

TEST_F(TopLevelTest, AnUnknownItemIsReportedAndTheNextOneStillCompiles)
{
    ASSERT_EQ(compileBios() & 2, 0);
    folder_.addFile("prog.c", "#foo\nint x;\n" + std::string(kMain));
    EXPECT_EQ(compileFile("prog.c"), 3);
    EXPECT_TRUE(listed(408)) << joined();
    EXPECT_EQ(mainBytes(), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0xC9}));
}

TEST_F(TopLevelTest, StepDirectivesSetAndClearTheDefaultStepBit)
{
    ASSERT_EQ(compileText("#norst\n" + std::string(kMain)), 0) << joined();
    EXPECT_EQ(gDefaultFunctionFlags[0] & kFunctionStepBit, 0);
    ASSERT_EQ(compileText("#norst\n#rst\n" + std::string(kMain)), 0) << joined();
    EXPECT_EQ(gDefaultFunctionFlags[0] & kFunctionStepBit, kFunctionStepBit);
}

TEST_F(TopLevelTest, ATopLevelBlockIsNodebugUnlessItSaysDebug)
{
    ASSERT_EQ(compileText(kMain), 0) << joined();
    EXPECT_EQ(mainBytes(), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0xC9}));

    ASSERT_EQ(compileText("#asm debug\nmain::\n    ld bc,1\n    ret\n#endasm\n"), 0) << joined();
    const std::vector<uint8_t> debug = mainBytes();
    EXPECT_NE(std::find(debug.begin(), debug.end(), 0xEF), debug.end());
    EXPECT_EQ(debug.back(), 0xC9);
}

TEST_F(TopLevelTest, UnknownWordsAndCharactersOnTheAsmLineAreReportedAndTheBlockStillRead)
{
    EXPECT_EQ(compileText("#asm fast $\nmain::\n    ld bc,1\n    ret\n#endasm\n") & 2, 2);
    EXPECT_TRUE(listed(524, "fast")) << joined();
    EXPECT_TRUE(listed(524, "$")) << joined();
    EXPECT_FALSE(listed(745)) << joined();
    EXPECT_EQ(mainBytes(), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0xC9}));
}

}  // namespace
