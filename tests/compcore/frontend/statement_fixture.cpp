/*
 * Compiles function bodies with no function header by setting the compiler's function globals by
 * hand, then runs the code on the simulator. SetUp chooses the CPU, assembles the kit and resets
 * those globals; runBody passes the lines through compileBody to callEmitted and answers HL. The
 * globals outlive a test, so TearDown resets them again. Tests call newFunction and withStep
 * themselves, since compileBody calls neither.
 */
#include "tests/compcore/frontend/statement_fixture.h"

#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/driver/compile_info.h"
#include "compcore/frontend/control_statements.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/preprocessor_statics.h"
#include "compcore/tables/cc_stab.h"
#include "tests/support/temp_folder.h"

#include <cstdio>

namespace {

void clearFunctionContext()
{
    resetControlStatementState();
    gInFunctionBody = 0;
    gFunctionReturnType = kTypeInt;
    gFunctionReturnModifier = 0;
    gStructReturnOffset = 0;
    gInEverytimeBlock = 0;
    gStatementEnd = kStatementNormal;
    gStackDepth = 0;
}

}  // namespace

uint16_t peekWord(const sim::Simulator& s, uint16_t address)
{
    // The low byte lies first: 0x2C followed by 0x01 reads as 0x012C. The cast wraps the second
    // address from 0xFFFF to 0.
    return static_cast<uint16_t>(s.peek8(address) | s.peek8(static_cast<uint16_t>(address + 1)) << 8);
}

void pokeWord(sim::Simulator& s, uint16_t address, uint16_t value)
{
    s.poke8(address, static_cast<uint8_t>(value));
    s.poke8(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

void StatementTest::SetUp()
{
    ExpressionTest::SetUp();
    // The CPU must be chosen before the kit is assembled, so a test has to set kitForMaker_ before
    // this SetUp runs.
    if (kitForMaker_)
        useCpu(true);
    assembleKit({"RTINT.LIB", "RTMEM.LIB"});
    clearFunctionContext();
}

void StatementTest::TearDown()
{
    clearFunctionContext();
    // withStep may have left 0x10 set, which would carry over into the next test.
    gFunctionFlags[0] = 0;
    ExpressionTest::TearDown();
}

void StatementTest::newFunction()
{
    placeLocalTableAtStart();
    zeroLocalEntries();
}

void StatementTest::withStep(bool on)
{
    gFunctionFlags[0] = static_cast<uint8_t>(on ? gFunctionFlags[0] | 0x10 : gFunctionFlags[0] & ~0x10);
}

ADDR24 StatementTest::compileBodyFromFile(const std::string& text)
{
    TempFolder folder;
    folder.addFile("prog.c", text);
    gProgramStream = std::fopen(folder.file("prog.c").c_str(), "rb");
    EXPECT_TRUE(gProgramStream);
    readBlockLinesFromProgramStream();
    const ADDR24 start = compileBody(std::nullopt);
    std::fclose(gProgramStream);
    gProgramStream = nullptr;
    return start;
}

ADDR24 StatementTest::compileBody(const Strings& lines)
{
    setBlockLines(lines);
    return compileBody(std::nullopt);
}

ADDR24 StatementTest::compileBody(std::nullopt_t)
{
    static char empty[1] = {0};
    setLineStart(empty);
    const ADDR24 start = currentCodeAddress();
    gInFunctionBody = 1;
    // Without this reset, returns in this body could be tied to the epilog of the previous one.
    gEpilogEmitted = 0;
    gEpilogAddress = gNullAddress;
    compileStatement();
    compileReturnStatement(0);
    // Waits until the whole body is compiled, since a goto may name a label further down.
    reportUndefinedLabels(1);
    gInFunctionBody = 0;
    EXPECT_EQ(gStackDepth, 0);
    return start;
}

uint16_t StatementTest::runBody(const Strings& lines, bool maker, const std::function<void(sim::Simulator&)>& prepare)
{
    useCpu(maker);
    startCode();
    compileBody(lines);
    // lastRun keeps the simulator so that a test can still inspect it. prepare runs after the poke
    // at 0x28 and may replace that byte.
    lastRun = std::make_unique<sim::Simulator>(callEmitted(maker, [&](sim::Simulator& s) {
        s.poke8(0x28, 0xC9);
        if (prepare)
            prepare(s);
    }));
    return lastRun->regs().hl();
}
