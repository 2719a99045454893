// The top-level loop over whole compiles after the kit's BIOS: items it does
// not know, the step directives, and the words of a top-level "#asm" line.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/codegen/emit_cache_instances.h"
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
    EXPECT_TRUE(listed(2193, "#foo")) << joined();
    EXPECT_EQ(messages().size(), 1u) << joined();
    EXPECT_EQ(mainBytes(), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0xC9}));
}

TEST_F(TopLevelTest, ABareNameIsNoFunctionAndNoDeclaration)
{
    EXPECT_EQ(compileText("x;\nint y;\n" + std::string(kMain)) & 2, 2);
    const std::vector<std::string> texts = messages();
    // One message: what is left of the line is read past quietly.
    ASSERT_EQ(texts.size(), 1u) << joined();
    EXPECT_NE(texts[0].find(numbered(517)), std::string::npos) << joined();
    EXPECT_EQ(mainBytes(), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0xC9}));
}

TEST_F(TopLevelTest, ANumberLeftAtFileLevelIsSkippedWhole)
{
    // The initialiser gives up at the innermost "{" and leaves "1}}};".
    EXPECT_EQ(compileText("int gi[2] = {{{1}}};\nint y;\n" + std::string(kMain)) & 2, 2);
    EXPECT_LT(messages().size(), 20u) << joined();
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

namespace {

TEST_F(TopLevelTest, TheAsmLineReadsMemoryClassesWithTheAnymemSize)
{
    ASSERT_EQ(compileText("#asm anymem 0x100 root\nmain::\n    ld bc,1\n    ret\n#endasm\n"), 0) << joined();
    EXPECT_EQ(mainBytes(), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0xC9}));
    EXPECT_EQ(compileText("#asm anymem 0x10001\nmain::\n    ld bc,1\n    ret\n#endasm\n") & 2, 2);
    EXPECT_TRUE(listed(2012)) << joined();
    EXPECT_FALSE(listed(524, "0x10001")) << joined();
}

}  // namespace

namespace {

// Declarations and top-level directives of every kind the loop and the
// declaration specifiers read.
constexpr char kCorpus[] =
    "typedef unsigned int word;\n"
    "static const char table[3] = { 1, 2, 3 };\n"
    "extern long counter;\n"
    "protected shared int flags;\n"
    "bbram int kept;\n"
    "struct point { int x, y; } origin;\n"
    "enum colour { red, green = 2 };\n"
    "interrupt reti void isr() { }\n"
    "cofunc int worker[2](int n) { }\n"
    "nodebug root int f(int a, char *b) { return a; }\n"
    "anymem 0x1000 int g(void);\n"
    "#asm xmem\nlabel::\n    ret\n#endasm\n"
    "#norst\n#rst\n"
    "#begincommon\nint common1;\n#endcommon\n"
    "const auto x;\nregister r;\nx;\n"
    "main() { }\n";

// Hundreds of compiles: split into shards that ctest runs side by side, so
// that none takes long on a small machine.
constexpr int kPrefixShards = 6;

class TopLevelPrefixTest : public TopLevelTest, public testing::WithParamInterface<int> {};

TEST_P(TopLevelPrefixTest, EveryPrefixOfACorpusCompilesToAnEnd)
{
    const std::string corpus = kCorpus;
    for (size_t length = static_cast<size_t>(GetParam()); length <= corpus.size(); length += kPrefixShards) {
        SCOPED_TRACE(corpus.substr(0, length));
        // Bit 1 is the failed compile's mark; nothing else may be set by
        // a compile that ended on bad input.
        EXPECT_EQ(compileText(corpus.substr(0, length), "prefix.c") & ~3, 0);
    }
    // The next compile starts clean.
    EXPECT_EQ(compileText("int y;\n" + std::string(kMain)), 0) << joined();
    EXPECT_TRUE(messages().empty()) << joined();
}

INSTANTIATE_TEST_SUITE_P(Shards, TopLevelPrefixTest, testing::Range(0, kPrefixShards));

}  // namespace
