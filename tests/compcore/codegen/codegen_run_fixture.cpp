/*
 * Assembles library routines into the code cache at 0x7000, keeps a copy of their bytes and loads
 * it beside the emitted code in each simulator it builds. assembleKit fills gKit; callEmitted,
 * emittedWithKit and runTo build their simulator through withKit, which leaves the kit out while
 * gKit is empty. In callEmitted and runTo, prepare runs after loading, so it can set registers and
 * overwrite memory before the code starts. TearDown empties gKit, so a test that needs the
 * routines has to assemble them itself.
 */
#include "tests/compcore/codegen/codegen_run_fixture.h"

#include "compcore/asm/line_assembler.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/predefined_macros.h"
#include "compcore/tables/cc_stab.h"
#include "tests/support/box_recorder.h"

#include <fstream>

namespace {

std::string kitFolder()
{
    return testProgramDir() + "..\\fixtures\\target\\";
}

constexpr uint16_t kKitOrigin = 0x7000;
Bytes gKit;

sim::Simulator withKit(bool maker, const Bytes& code, uint32_t physical = sim::kCodeOrigin)
{
    sim::Simulator s = sim::simulatorWith(maker ? sim::Cpu::Kx5 : sim::Cpu::Z180, {});
    s.load(physical, code);
    if (!gKit.empty())
        s.load(kKitOrigin, gKit);
    return s;
}

}  // namespace

void CodegenRunTest::TearDown()
{
    gKit.clear();
    MoveTest::TearDown();
}

void CodegenRunTest::assembleKit(std::initializer_list<const char*> libraries)
{
    // The emission address is saved here and restored at the end, so a test may call this before
    // or after emitting its own code.
    const ADDR24 resume = gCurrentCodeCache->current();
    gCurrentCodeCache->setAddress(makeAddr24(0, kKitOrigin));
    predefineMacros();
    // The CPU names a BIOS compile predefines, so that the modules' "#if
    // TARGETCPU == KX5" picks the instructions of the CPU the test chose.
    for (const auto& cpu : {std::make_pair("Z180", "0"), std::make_pair("KX5", "1")})
        if (!findMacro(gMacroTable, cpu.first))
            defineMacro(cpu.first, cpu.second);
    for (const char* library : libraries) {
        std::ifstream in(kitFolder() + library);
        EXPECT_TRUE(in.good()) << library;
        Strings block;
        bool inBlock = false;
        for (std::string line; std::getline(in, line);) {
            // A carriage return left by getline would keep the line from matching "#asm" or
            // "#endasm".
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line == "#asm") {
                inBlock = true;
                block.clear();
                continue;
            }
            if (!inBlock)
                continue;
            // The "#endasm" line goes into the block as well, the "#asm" line does not; text
            // outside the blocks is skipped.
            block.push_back(line);
            if (line == "#endasm") {
                inBlock = false;
                setBlockLines(block);
                compileBlock();
                reportUndefinedLabels(1);
            }
        }
    }
    // The bit routines are spelled like instructions: their labels carry a prefix.
    for (const char* name : {"BIT", "RES", "SET"}) {
        // A routine that is not in the symbol table, or still has offset 0, gets no unprefixed
        // label.
        const symbol* routine = lookupSymbol((std::string("rt_") + name).c_str(), 0, gGlobalSymbols);
        if (routine && routine->address.offset != 0)
            defineAsmLabel(name, routine->address, true);
    }
    gKit = bytesFrom(*gCurrentCodeCache, makeAddr24(0, kKitOrigin));
    gCurrentCodeCache->setAddress(resume);
}

sim::Simulator CodegenRunTest::callEmitted(bool maker, const std::function<void(sim::Simulator&)>& prepare,
                                           uint16_t entry)
{
    sim::Simulator s = withKit(maker, code());
    if (prepare)
        prepare(s);
    // SP is read after prepare, so words that prepare pushed belong to the level the call must
    // come back to.
    const uint16_t sp = s.regs().sp;
    const sim::SimStop stop = s.call(entry);
    EXPECT_EQ(stop.reason, sim::StopReason::Returned) << sim::stopReasonName(stop.reason) << " at " << std::hex
                                                      << stop.pc;
    EXPECT_EQ(s.regs().sp, sp);
    return s;
}

sim::Simulator CodegenRunTest::emittedWithKit(bool maker, uint32_t physical)
{
    return withKit(maker, code(), physical);
}

sim::Simulator CodegenRunTest::runTo(bool maker, uint16_t end, const std::function<void(sim::Simulator&)>& prepare)
{
    sim::Simulator s = withKit(maker, code());
    if (prepare)
        prepare(s);
    s.setBreakpoint(end);
    const sim::SimStop stop = s.run(10000);
    EXPECT_EQ(stop.reason, sim::StopReason::Breakpoint) << sim::stopReasonName(stop.reason) << " at " << std::hex
                                                        << stop.pc;
    EXPECT_EQ(stop.pc, end);
    return s;
}
