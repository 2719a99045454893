// Function chains: body bytes, name order, the initialisation table of
// "_GLOBAL_INIT", a symbol taken by something else, and the link of a
// program compile's body onto a BIOS compile's chain.
#include "tests/compcore/codegen/emit_fixture.h"

#include "compcore/codegen/function_chains.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/frontend/costatement.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/cc_stab.h"
#include "board/sim/simulator.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// Tests start without global symbols or chains, with root code at 0x1000 and with the labels f and
// g already defined, so that calls to them carry their final addresses at once.
class FunctionChainTest : public EmitTest {
protected:
    void SetUp() override
    {
        EmitTest::SetUp();
        gCompileWithBios = 0;
        gCompileToFile = 0;
        if (!symbolAreasAllocated())
            allocSymbolAreas(100);
        clearGlobalSymbols();
        placeLocalTableAtStart();
        freeFunctionChains();
        run({"#rcodorg rc 0 0x1000 0x1000 apply"});
        defineLabel("f", at(0, 0x4300), kFixupGlobal);
        defineLabel("g", at(0, 0x4400), kFixupGlobal);
        resetFuncblkInitList();
    }
    void TearDown() override
    {
        freeFunctionChains();
        gCompileWithBios = 0;
        gCompileToFile = 0;
        EmitTest::TearDown();
    }

    // Reads through the root cache, so bytes still waiting in its buffer count too. An address
    // without a byte gives 0 and message 657, which a check of messages() would show.
    static Bytes bytesAt(ADDR24 address, int count)
    {
        Bytes bytes;
        for (int i = 0; i < count; ++i)
            bytes.push_back(rootCode().readByteAt(addr24Add(address, i)));
        return bytes;
    }
    static symbol* chain(const char* name) { return lookupSymbol(name, 0, gGlobalSymbols); }
};

TEST_F(FunctionChainTest, BodyCallsSegmentsThenFunctionsInTheOrderAdded)
{
    addChainSegment("c", at(0, 0x4100));
    // f is added before the second segment but called after it, since the body calls all segments
    // first.
    addChainFunction("c", "f");
    addChainSegment("c", at(0, 0x4200));
    addChainFunction("c", "g");
    generateFunctionChains();
    const symbol* entry = chain("c");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(show(entry->address), "00:1000");
    EXPECT_EQ(entry->value, kProgramChain);
    // ED 77 F5 saves XPC on the stack, F1 ED 67 C9 restores it and returns, and between them stand
    // four calls of 3 bytes: 3 + 12 + 4 = 19. endAddress is the start of the closing, 0x1000 + 15
    // = 0x100F.
    EXPECT_EQ(bytesAt(entry->address, 19), (Bytes{0xED, 0x77, 0xF5, 0xCD, 0x00, 0x41, 0xCD, 0x00, 0x42, 0xCD, 0x00,
                                                  0x43, 0xCD, 0x00, 0x44, 0xF1, 0xED, 0x67, 0xC9}));
    EXPECT_EQ(show(entry->endAddress), "00:100f");
    EXPECT_TRUE(messages().empty());
}

TEST_F(FunctionChainTest, EmptyChainsComeOutInNameOrderAndInitChainGetsTheTable)
{
    makeFunctionChain("zeta");
    makeFunctionChain("_GLOBAL_INIT");
    makeFunctionChain("alpha");
    makeFunctionChain("zeta");
    generateFunctionChains();
    // An empty chain is the opening and closing alone, 7 bytes, which places the three at 0x1000,
    // 0x1007 and 0x100E. The underscore sorts before lower-case letters, and the second "zeta"
    // adds no body.
    const Bytes empty = {0xED, 0x77, 0xF5, 0xF1, 0xED, 0x67, 0xC9};
    EXPECT_EQ(show(chain("_GLOBAL_INIT")->address), "00:1000");
    EXPECT_EQ(show(chain("alpha")->address), "00:1007");
    EXPECT_EQ(show(chain("zeta")->address), "00:100e");
    EXPECT_EQ(bytesAt(chain("zeta")->address, 7), empty);
    EXPECT_EQ(show(rootCode().current()), "00:1015");
}

TEST_F(FunctionChainTest, ASymbolThatIsNotAChainIsReportedAndLeftAlone)
{
    symbol* taken = defineSymbol("c", 3, 2, 0, kKindGlobal, nullptr, 0);
    // This value marks the symbol as something other than a chain. It keeps its address, but the
    // chain's body is still put into root code at 0x1000.
    taken->value = 1;
    taken->address = at(0, 0x5000);
    makeFunctionChain("c");
    generateFunctionChains();
    EXPECT_EQ(messages(), Strings{numbered(491, "c")});
    EXPECT_EQ(show(taken->address), "00:5000");
    EXPECT_EQ(bytesAt(at(0, 0x1000), 3), (Bytes{0xED, 0x77, 0xF5}));
}

TEST_F(FunctionChainTest, ProgramCompileLinksItsBodyOntoTheBiosChain)
{
    gCompileWithBios = 1;
    addChainSegment("c", at(0, 0x4100));
    generateFunctionChains();
    const symbol* entry = chain("c");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, kBiosChain);
    EXPECT_EQ(show(entry->endAddress), "00:1006");

    gCompileWithBios = 0;
    recordWrites();
    const ADDR24 programStart = rootCode().current();
    addChainSegment("c", at(0, 0x4200));
    generateFunctionChains();
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(show(writes()[0].address), "00:1006");
    // The BIOS body is 10 bytes, so the program's body starts at 0x100A. The link enters it 3
    // bytes later, behind its opening, because the BIOS opening has already pushed the page: C7 0D
    // 10 00. These 4 bytes replace the BIOS closing at 0x1006, and the program's closing restores
    // the page instead.
    const ADDR24 target = addr24Add(programStart, 3);
    EXPECT_EQ(writes()[0].bytes, (Bytes{0xC7, static_cast<uint8_t>(target.offset & 0xFF),
                                        static_cast<uint8_t>(target.offset >> 8), 0x00}));
    // The entry stays that of the BIOS body, so existing calls to the chain also reach the
    // program's part.
    EXPECT_EQ(show(entry->address), "00:1000");
    EXPECT_EQ(entry->value, kBiosChain);
}

TEST_F(FunctionChainTest, Z180BodyHasNoXpcAndLinksByAJumpOverItsNops)
{
    gTargetCpuFlag = 0;
    gCompileWithBios = 1;
    addChainSegment("c", at(0, 0x4100));
    generateFunctionChains();
    const symbol* entry = chain("c");
    ASSERT_NE(entry, nullptr);
    // No page is saved, so there is no opening. The three zero bytes before C9 are room for a
    // jump: the link C3 07 10 fills them at 0x1003 and goes to the very start of the program's
    // body, 0x1007.
    EXPECT_EQ(bytesAt(entry->address, 7), (Bytes{0xCD, 0x00, 0x41, 0x00, 0x00, 0x00, 0xC9}));
    EXPECT_EQ(show(entry->endAddress), "00:1003");

    gCompileWithBios = 0;
    recordWrites();
    const ADDR24 programStart = rootCode().current();
    addChainSegment("c", at(0, 0x4200));
    generateFunctionChains();
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(show(writes()[0].address), "00:1003");
    EXPECT_EQ(writes()[0].bytes, (Bytes{0xC3, static_cast<uint8_t>(programStart.offset & 0xFF),
                                        static_cast<uint8_t>(programStart.offset >> 8)}));
}

TEST_F(FunctionChainTest, TargetCompileThatDoesNotNameABiosChainRestoresItsClosing)
{
    gCompileWithBios = 1;
    addChainSegment("c", at(0, 0x4100));
    generateFunctionChains();
    gCompileWithBios = 0;
    recordWrites();

    // A compile to file leaves the board alone.
    gCompileToFile = 1;
    makeFunctionChain("d");
    generateFunctionChains();
    EXPECT_TRUE(writes().empty());

    gCompileToFile = 0;
    // The program names "e" but not "c", so a link to some earlier program's body must not stay in
    // the BIOS chain: its closing is written again at 0x1006.
    makeFunctionChain("e");
    generateFunctionChains();
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(show(writes()[0].address), "00:1006");
    EXPECT_EQ(writes()[0].bytes, (Bytes{0xF1, 0xED, 0x67, 0xC9}));
}

// One call of a BIOS chain that a program compile extended runs the BIOS
// segment, then the program's (an xmem one, reached with its page mapped:
// XPC on the maker's CPU, CBR on the Z180), and returns with SP and the
// caller's page as they were.
TEST_F(FunctionChainTest, AnExtendedBiosChainRunsBothSegmentsInOneCall)
{
    for (bool maker : {true, false}) {
        SCOPED_TRACE(maker ? "maker" : "Z180");
        // gtest has already run SetUp, so the pair is called in reverse order to start each CPU
        // from a reset state.
        TearDown();
        SetUp();
        gTargetCpuFlag = maker ? 1 : 0;
        const ADDR24 biosSegment = at(0, 0x4100);
        const ADDR24 programSegment = at(0x30, 0xE100);
        gCompileWithBios = 1;
        addChainSegment("c", biosSegment);
        generateFunctionChains();
        const ADDR24 biosStart = chain("c")->address;
        // The program compile (a real one: its body lands in the root code).
        gCompileWithBios = 0;
        // Forgets the writes recorded so far, so that the link read below comes from the program
        // compile.
        clearWrittenShadow();
        addChainSegment("c", programSegment);
        generateFunctionChains();
        const ADDR24 end = rootCode().current();
        const ADDR24 link = chain("c")->endAddress;
        Bytes linkBytes(maker ? 4 : 3);
        ASSERT_TRUE(readWrittenShadow(link, static_cast<uint32_t>(linkBytes.size()), linkBytes.data()));

        sim::Simulator s(maker ? sim::Cpu::Kx5 : sim::Cpu::Z180);
        s.load(addr24Physical(biosStart), bytesAt(biosStart, static_cast<int>(end.offset - biosStart.offset)));
        // Loaded after the bodies, so that the link stands over the BIOS closing.
        s.load(addr24Physical(link), linkBytes);
        // The BIOS segment marks 0x9000; the program's copies that mark (so it
        // ran second), adds its own and records the page it ran under.
        s.load(addr24Physical(biosSegment), {0x3E, 0x11, 0x32, 0x00, 0x90, 0xC9});
        Bytes second = {0x3A, 0x00, 0x90, 0x32, 0x01, 0x90, 0x3E, 0x22, 0x32, 0x02, 0x90};
        // ld a, xpc (maker) or in0 a, (0x38) (Z180); ld (0x9003), a; ret
        if (maker)
            second.insert(second.end(), {0xED, 0x77});
        else
            second.insert(second.end(), {0xED, 0x38, 0x38});
        second.insert(second.end(), {0x32, 0x03, 0x90, 0xC9});
        s.load(addr24Physical(programSegment), second);
        s.regs().sp = 0xD000;
        // 5 plays the caller's page and must come back. CBAR 0xE0 makes the Z180's common area 1
        // start at 0xE000, so CBR selects what is seen at 0xE100.
        s.regs().xpc = 0x05;
        s.regs().cbr = 0x05;
        s.regs().cbar = 0xE0;
        const sim::SimStop stop = s.call(biosStart.offset);
        EXPECT_EQ(stop.reason, sim::StopReason::Returned) << sim::stopReasonName(stop.reason) << " at " << std::hex
                                                          << stop.pc;
        EXPECT_EQ(s.regs().sp, 0xD000);
        EXPECT_EQ(maker ? s.regs().xpc : s.regs().cbr, 0x05);
        EXPECT_EQ(s.peek8(0x9000), 0x11);
        EXPECT_EQ(s.peek8(0x9001), 0x11);
        EXPECT_EQ(s.peek8(0x9002), 0x22);
        // 0x30 is the page of programSegment, read while that segment ran.
        EXPECT_EQ(s.peek8(0x9003), 0x30);
    }
}

}  // namespace
