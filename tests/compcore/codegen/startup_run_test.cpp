// The start-up code run on the simulator with the kit's routines and a test
// "main": the board set-up (with the Z180's RST 0x30 vector), the heap
// release, one call of "main" with the version word on the stack, and the
// exit trap with main's value (HL, here its run count 1) as the exit code.
#include "tests/compcore/codegen/codegen_run_fixture.h"

#include "compcore/asm/line_assembler.h"
#include "compcore/base/memory_map.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/startup_code.h"
#include "compcore/driver/compile_info.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/shell_settings.h"

#include <cstring>

namespace {

constexpr uint16_t kStartup = 0x6000;
constexpr uint16_t kEntryWord = 0x9000;   // what main found above its return address
constexpr uint16_t kRunCount = 0x9002;    // how often main ran
constexpr uint16_t kHeapStart = 0xC000;
constexpr uint16_t kHeapEnd = 0xC1FF;

class StartupRunTest : public CodegenRunTest {
protected:
    void SetUp() override
    {
        CodegenRunTest::SetUp();
        saved_ = {gAssumePallexCpu, gIncludeBiosInImage, gSeparateInstData, gNoBouncers};
        savedMap_ = gMemoryMap;
        gAssumePallexCpu = 0;
        gIncludeBiosInImage = 1;
        gSeparateInstData = 0;
        setStartupClock({315619200, -60, false});
    }
    void TearDown() override
    {
        gAssumePallexCpu = saved_[0];
        gIncludeBiosInImage = saved_[1];
        gSeparateInstData = saved_[2];
        gNoBouncers = saved_[3];
        gMemoryMap = savedMap_;
        gProgramEntry = gNullAddress;
        useSystemClock();
        std::memset(gProgramParameterBlock, 0, sizeof gProgramParameterBlock);
        CodegenRunTest::TearDown();
    }

public:
    void run(bool maker)
    {
        useCpu(maker);
        assembleKit({"STARTUP.LIB"});
        gCurrentCodeCache->setAddress(makeAddr24(0, sim::kCodeOrigin));
        mark();
        const uint16_t mainAt = gCurrentCodeCache->current().offset;
        setBlockLines({"main::", "ld hl, 2", "add hl, sp", "ld e, (hl)", "inc hl", "ld d, (hl)",
                       "ld (0x9000), de", "ld hl, (0x9002)", "inc hl", "ld (0x9002), hl", "ret", "#endasm"});
        compileBlock();
        EXPECT_EQ(messages(), Strings{});
        gProgramEntry = makeAddr24(0, mainAt);

        MemoryMap& map = gMemoryMap;
        map.startupStart = kStartup;
        map.heap = 0x200;
        map.heapStart = kHeapStart;
        map.heapEnd = kHeapEnd;
        // Z180: the vectors, MMU and stack of a board whose memory maps 1:1.
        map.vectorTableStart = 0x3E00;
        map.codeBoundLow = 0x1234;
        map.rams = 0;
        map.logr = 0;
        map.codeTop = 0;
        map.stackEnd = 0xCFFF;
        // The Z180 board's two bank addresses differ: the RST 0x30 vector is
        // pointed at the universal bouncer.
        if (!maker)
            gProgramParameterBlock[12] = 0x05;
        uint16_t dataSize = 0;
        map.startupSize = static_cast<uint16_t>(buildStartupCode(0, 1, &dataSize));
        map.startupDataSize = dataSize;
        recordWrites();
        ASSERT_EQ(buildStartupCode(0, 0, nullptr), 1);
        EXPECT_EQ(messages(), Strings{});
        ASSERT_EQ(writes().size(), 1u);

        sim::Simulator s = emittedWithKit(maker);
        s.load(addr24Physical(writes()[0].address), writes()[0].bytes);
        const uint16_t heapPointer = symbolValue("alloc_h").offset;
        const uint16_t released = symbolValue("bfree_args").offset;
        ASSERT_NE(heapPointer, 0);
        ASSERT_NE(released, 0);
        s.poke16(heapPointer, 0x5555);
        const uint16_t vector = symbolValue("vrst30").offset;
        const uint16_t bouncer = symbolValue("_b_all").offset;
        for (int i = 0; i < 3; ++i)
            s.poke8(static_cast<uint16_t>(vector + i), 0);
        s.regs().pc = kStartup;
        s.regs().sp = sim::kStackTop;
        const sim::SimStop stop = s.run(100000);
        EXPECT_EQ(stop.reason, sim::StopReason::Exit) << sim::stopReasonName(stop.reason) << " at " << std::hex
                                                      << stop.pc;
        EXPECT_EQ(stop.value, 1u);
        EXPECT_EQ(s.peek16(kRunCount), 1);
        EXPECT_EQ(s.peek16(kEntryWord), 0x733);
        EXPECT_EQ(s.peek16(heapPointer), 0);
        EXPECT_EQ(s.peek16(released), kHeapStart);
        EXPECT_EQ(s.peek16(static_cast<uint16_t>(released + 2)), kHeapEnd);
        if (!maker) {
            EXPECT_EQ(s.regs().cbar, 0xE0);   // common area 1 from the code top
            EXPECT_EQ(s.peek8(vector), 0xC3);
            EXPECT_EQ(s.peek16(static_cast<uint16_t>(vector + 1)), bouncer);
        }
    }

private:
    std::vector<uint8_t> saved_;
    MemoryMap savedMap_;
};

TEST_F(StartupRunTest, TheMakersStartUpRunsMainOnceAndEndsInTheExitTrap) { run(true); }
TEST_F(StartupRunTest, TheZ180StartUpRunsMainOnceAndEndsInTheExitTrap) { run(false); }

}  // namespace
