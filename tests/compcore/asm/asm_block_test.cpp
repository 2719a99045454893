// The block driver and the generated lines: which blocks are measured, that
// measuring leaves the input as it found it, "const", "#endasm", "#define"
// and "c" lines, and the state every exit path restores.
#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/asm/asm_block.h"
#include "compcore/asm/asm_prefix_state.h"
#include "compcore/asm/generated_lines.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/program_entry_jump.h"
#include "compcore/driver/compile_info.h"
#include "compcore/input/directives.h"
#include "compcore/tables/cc_stab.h"
#include "tests/support/temp_folder.h"

#include <cstdio>

namespace {

class AsmBlockTest : public AsmTest {
protected:
    // An xmem origin "a" with 0x100 bytes, followed by "b"; the code stands
    // at a's start, C source entered the block there.
    void useXmemNearTheEnd()
    {
        // Origin a covers only 30:e000 to 30:e0ff and b follows it at 40:e000, so even a small
        // block here is close enough to the end to be measured first. The emit address, the last
        // code address and source mode 1 together stand for C source entering a block at a's
        // start.
        directives({"#xcodorg a 0x30 0xE000 0x100 apply", "#xcodorg b 0x40 0xE000 0x1000 follows a"});
        setEmitAddress(xmemCode().current());
        gLastCodeAddress = xmemCode().current();
        gSourceMode = 1;
    }
};

TEST_F(AsmBlockTest, AnXmemBlockThatDoesNotFitMovesWholeIntoTheFollowingOrigin)
{
    useXmemNearTheEnd();
    // The string gives 0xFC bytes and the labelled line one more, 0xFD in all. That is three short
    // of a's 0x100, and the block must move all the same.
    setBlockLines({"db \"" + std::string(0xFC, 'x') + "\"", "here:: db 1", "#endasm", "after"});
    compileBlock();
    // measurements() counts how often the input position was captured, so 1 means a single
    // measuring pass.
    EXPECT_EQ(measurements(), 1);
    ASSERT_EQ(emittedAsmLines().size(), 1u);
    // The jump names its target as a decimal number: bank 0x40 and offset 0xE000 packed into
    // 0x40E000, the first byte of b.
    EXPECT_EQ(emittedAsmLines()[0].text, "ljp " + std::to_string(0x40E000));
    EXPECT_EQ(show(xmemCode().current()), "40:e0fd");
    const Bytes bytes = bytesFrom(xmemCode(), at(0x40, 0xE000));
    EXPECT_EQ(bytes.size(), 0xFDu);
    EXPECT_EQ(bytes.back(), 1);
    // The label belongs where the byte finally lies, 0xE000 + 0xFC in bank 0x40, not where the
    // measuring pass met it. The empty message list below also shows that reading the label twice
    // is not reported as a second definition.
    EXPECT_EQ(show(lookupSymbol("here", 0, gGlobalSymbols)->address), "40:e0fc");
    EXPECT_EQ(gSourceMode, 1);
    EXPECT_EQ(gMeasureOnly, 0);
    EXPECT_EQ(messages(), Strings{});
    // The line after the block is still to be read.
    readLogicalLine();
    EXPECT_EQ(rest(), "after");
}

TEST_F(AsmBlockTest, AMeasuredBlockReadsTheSameLinesAsAnUnmeasuredOne)
{
    // With SIZE as 2 the first branch is taken: "db SIZE, SIZE" gives 2, 2, "db 9" is skipped, and
    // the line after #endif gives the third 2.
    const Strings block = {"#if SIZE > 1", "db SIZE, SIZE", "#else", "db 9", "#endif", "db SIZE", "#endasm"};
    defineMacro("SIZE", "2");
    setBlockLines(block);
    compileBlock();
    // The first run goes into root code, which is not measured, so its bytes serve as the
    // reference for the measured run.
    EXPECT_EQ(measurements(), 0);
    const Bytes unmeasured = bytesFrom(rootCode(), at(0, 0x4000));
    EXPECT_EQ(unmeasured, (Bytes{2, 2, 2}));

    useXmemNearTheEnd();
    const ADDR24 start = xmemCode().current();
    setBlockLines(block);
    compileBlock();
    EXPECT_EQ(measurements(), 1);
    EXPECT_EQ(bytesFrom(xmemCode(), start), unmeasured);
    // Measuring passes through #if and #endif too. A condition left open by that pass would change
    // which lines the real pass reads.
    EXPECT_TRUE(gConditionStack.empty());
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(AsmBlockTest, MeasuringRewindsTheProgramStream)
{
    useXmemNearTheEnd();
    TempFolder folder;
    folder.addFile("prog.c", "db 1\r\n#if 1\r\ndb 2, 3\r\n#endif\r\n#endasm\r\nafter\r\n");
    // Binary mode keeps the \r\n line ends in the stream; programStreamLine cuts them off.
    gProgramStream = std::fopen(folder.file("prog.c").c_str(), "rb");
    ASSERT_TRUE(gProgramStream);
    // This puts the default position capture back, so the stream itself is rewound here and
    // measurements() does not count the pass.
    readBlockLinesFromProgramStream();
    const ADDR24 start = xmemCode().current();
    compileBlock();
    EXPECT_EQ(bytesFrom(xmemCode(), start), (Bytes{1, 2, 3}));
    readLogicalLine();
    EXPECT_EQ(rest(), "after");
    // "after" is the sixth line of the file. The line count has to go back together with the
    // stream, or the lines of the block would count twice.
    EXPECT_EQ(currentSourceLine(), 6);
    EXPECT_EQ(messages(), Strings{});
    // The stream is closed while the folder still exists, and the global is cleared so that no
    // later test reads through a closed file.
    std::fclose(gProgramStream);
    gProgramStream = nullptr;
}

TEST_F(AsmBlockTest, RootBlocksSingleLinesAndDistantBlocksAreNotMeasured)
{
    setBlockLines({"db 1", "#endasm"});
    compileBlock();

    useXmemNearTheEnd();
    // "$" separates two statements on one line. The second argument of compileAsmBlock marks the
    // single line form, which is not measured even though a is nearly full.
    setText("db 2 $ db 3");
    compileAsmBlock(0, 1, 0);
    EXPECT_EQ(bytesFrom(xmemCode(), at(0x30, 0xE000)), (Bytes{2, 3}));

    // The origin far has 0x2000 bytes left, so this block stands a long way from the end although
    // another origin follows.
    directives({"#xcodorg far 0x50 0xE000 0x2000 apply", "#xcodorg g 0x60 0xE000 0x100 follows far"});
    setEmitAddress(xmemCode().current());
    setBlockLines({"db 4", "#endasm"});
    compileBlock();
    // The counter is reset only in SetUp, so this one check covers the root block, the single line
    // and the distant block.
    EXPECT_EQ(measurements(), 0);
}

TEST_F(AsmBlockTest, ConstBlocksGoToTheRootConstantsAndKeepTheCodeAddress)
{
    directives({"#rconorg k 0 0x9000 0x100 apply"});
    const ADDR24 code = rootCode().current();
    setBlockLines({"db 5, 6", "#endasm"});
    // The second argument sends the block to the root constants. Afterwards the root code must be
    // the current cache again with its address unmoved, or the next instruction would land among
    // the constants.
    compileBlock(0, 1);
    EXPECT_EQ(show(rootCode().current()), show(code));
    EXPECT_EQ(gCurrentCodeCache, &rootCode());
    EXPECT_EQ(bytesFrom(*gCacheSelection.rootConstants, at(0, 0x9000)), (Bytes{5, 6}));
}

TEST_F(AsmBlockTest, IndentedEndasmEndsTheBlockAndDefineIsRefused)
{
    // The refused #define costs only its own line: "db 7" after it still assembles. The spaces
    // before #endasm and the text behind it do not keep it from ending the block.
    setBlockLines({"#define X 1", "db 7", "   #endasm trailing", "next"});
    compileBlock();
    EXPECT_EQ(bytesFrom(rootCode(), at(0, 0x4000)), Bytes{7});
    EXPECT_EQ(messages(), Strings{"Using #define forbidden in assembly blocks is forbidden. Place the #define "
                                  "before or after the block"});
    readLogicalLine();
    EXPECT_EQ(rest(), "next");
}

TEST_F(AsmBlockTest, ACLineReachesTheStatementCompiler)
{
    // Each C line is an expression statement: its value is loaded into HL.
    setBlockLines({"c 1;", "C 0x203;", "db 8", "#endasm"});
    compileBlock();
    EXPECT_EQ(messages(), Strings{});
    // 0x21 is "ld hl, nn" with the low byte first, so 0x203 becomes 21 03 02. The second line also
    // shows that a capital C is accepted, and the db byte follows the compiled code directly.
    EXPECT_EQ(bytesFrom(rootCode(), at(0, 0x4000)), (Bytes{0x21, 0x01, 0x00, 0x21, 0x03, 0x02, 8}));
}

TEST_F(AsmBlockTest, ACancelWhileMeasuringLeavesNothingBehind)
{
    useXmemNearTheEnd();
    EmitCache* const current = gCurrentCodeCache;
    // The supplier throws when line index 1, "db 2", is asked for. That happens in the measuring
    // pass, after one line was already taken in measure-only mode.
    setBlockLines({"db 1", "db 2", "#endasm"}, 1);
    EXPECT_THROW(compileBlock(), xUserCancel);
    // Each of these was changed or could be changed for measuring. If one stayed behind, later
    // code would be counted but not emitted, go to the wrong cache, or lose its messages.
    EXPECT_EQ(gMeasureOnly, 0);
    EXPECT_EQ(gSourceMode, 1);
    EXPECT_EQ(gCurrentCodeCache, current);
    EXPECT_EQ(gDiagnosticsEnabled, 1);
    EXPECT_EQ(gSuspendBracketCheck, 0);

    // The next block works as if nothing happened.
    const ADDR24 start = xmemCode().current();
    // The throw happens only once and new lines reset the supplier, so this block is measured and
    // then assembled in full.
    setBlockLines({"db 3", "#endasm"});
    compileBlock();
    EXPECT_EQ(bytesFrom(xmemCode(), start), Bytes{3});
}

// Runs emitAsmLine without the recording hook, so that a generated line really goes through the
// assembler and its bytes can be checked.
class GeneratedLineTest : public AsmTest {
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        assembleGeneratedLines(true);
    }
};

TEST_F(GeneratedLineTest, AGeneratedLineAssemblesAtTheCodeAddressAndLeavesTheCursor)
{
    setText("rest of the C line");
    char* const cursor = gSourceCursor;
    emitAsmLine("db %d, %s", 1, "0x22");
    EXPECT_EQ(bytesFrom(rootCode(), at(0, 0x4000)), (Bytes{1, 0x22}));
    // The pointer itself must be the same, not just the text: the C compiler goes on reading from
    // this cursor after the generated line.
    EXPECT_EQ(gSourceCursor, cursor);
    EXPECT_EQ(rest(), "rest of the C line");
    EXPECT_EQ(show(gLastCodeAddress), show(xmemCode().current()));
    EXPECT_EQ(gInGeneratedLine, 0);
}

TEST_F(GeneratedLineTest, TooLongOrNestedLinesAreFatalAndTheNextLineWorks)
{
    setText("source");
    char* const cursor = gSourceCursor;
    // "db " and 1021 digits make 1024 characters, which is too long. The line is refused as a
    // whole and not assembled in its cut form.
    EXPECT_THROW(emitAsmLine("db %s", std::string(1021, '1').c_str()), xCCErrOvflo);
    EXPECT_EQ(messages(), Strings{text(666)});
    // Once a fatal error has ended the compile the report no longer throws:
    // the cut line still assembles nothing.
    EXPECT_NO_THROW(emitAsmLine("db %s", std::string(1021, '1').c_str()));
    EXPECT_EQ(bytesFrom(rootCode(), at(0, 0x4000)), Bytes{});

    clearErrorList();
    // Without this reset the next fatal error would be reported but not thrown, and the nesting
    // check below could not see it.
    gSuppressErrors = 0;
    // The hook runs while the outer line is still in progress, so its own emitAsmLine call is a
    // nested one.
    gGeneratedLineHook = [](const char*) {
        emitAsmLine("db 1");
        return true;
    };
    EXPECT_THROW(emitAsmLine("db 2"), xCCErrOvflo);
    EXPECT_EQ(messages(), Strings{text(667)});
    EXPECT_EQ(gSourceCursor, cursor);
    EXPECT_EQ(gInGeneratedLine, 0);

    // The next compile emits.
    clearErrorList();
    gSuppressErrors = 0;
    // Removes the nesting hook; with it still in place "db 3" would fail like the line before.
    assembleGeneratedLines(true);
    emitAsmLine("db 3");
    EXPECT_EQ(bytesFrom(rootCode(), at(0, 0x4000)), Bytes{3});
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(GeneratedLineTest, AnErrorThrownInsideAGeneratedLineRestoresEverything)
{
    setText("source");
    char* const cursor = gSourceCursor;
    // In this mode an error is thrown as xWatch instead of being listed, which gives an exit from
    // the middle of a generated line.
    gWatchCompileMode = 1;
    EXPECT_THROW(emitAsmLine("db @FOO"), xWatch);
    gWatchCompileMode = 0;
    EXPECT_EQ(gSourceCursor, cursor);
    // setText puts line start and cursor at the same place, so both have to come back to the saved
    // pointer.
    EXPECT_EQ(gLineStart, cursor);
    EXPECT_EQ(gInGeneratedLine, 0);
    EXPECT_EQ(gSourceMode, 0);
    emitAsmLine("db 4");
    EXPECT_EQ(bytesFrom(rootCode(), at(0, 0x4000)), Bytes{4});
}

TEST_F(GeneratedLineTest, EveryCompileStartClearsWhatAnAbortLeft)
{
    // Sets each flag to a value an aborted compile could leave, so that a flag the clearing misses
    // shows up below.
    gMeasureOnly = 1;
    gSourceMode = 2;
    gAltdDepth = 1;
    gIoPrefixDepth = 2;
    gHlGuardPending = 1;
    gHlGuardArmed = 1;
    gResolvingLabels = 1;
    gDataWaitsUsed = 1;
    gInGeneratedLine = 1;
    clearAssemblerPassFlags();
    EXPECT_EQ(gMeasureOnly, 0);
    // The source mode goes back to 1, not to 0 like the other flags.
    EXPECT_EQ(gSourceMode, 1);
    EXPECT_EQ(gAltdDepth + gIoPrefixDepth, 0);
    EXPECT_EQ(gHlGuardPending + gHlGuardArmed + gResolvingLabels + gDataWaitsUsed + gInGeneratedLine, 0);
}

TEST_F(GeneratedLineTest, CompileProgramJumpsFromRootCode)
{
    directives({"#xcodorg x 0x30 0xE000 0x1000 apply"});
    setEmitAddress(xmemCode().current());
    const ADDR24 root = rootCode().current();
    emitProgramEntryJump();
    // The jump is written to root code, but the xmem cache must be current again for the code that
    // follows.
    EXPECT_EQ(gCurrentCodeCache, &xmemCode());
    EXPECT_EQ(gProgramEntryJump.opcode, 0xC3);
    // The operand's address is one past the opcode. The two zero bytes emitted there hold the
    // place of the target until it is known.
    EXPECT_EQ(gProgramEntryJump.operand, addr24Value(addr24Add(root, 1)));
    EXPECT_EQ(bytesFrom(rootCode(), root), (Bytes{0xC3, 0x00, 0x00}));
}

}  // namespace
