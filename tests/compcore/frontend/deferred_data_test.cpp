// The data placed after a function: the root stub of an xmem function whose
// address was taken (run on the simulator with a live HL) and the pending
// string literals at their labels.
#include "tests/compcore/codegen/codegen_run_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/compile_modes.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/input/line_sources.h"
#include "compcore/tables/compiler_options.h"

namespace {

class DeferredDataTest : public CodegenRunTest {
protected:
    void TearDown() override
    {
        gNoBouncers = 0;
        gPendingRootStubs.clear();
        gPendingStrings.clear();
        CodegenRunTest::TearDown();
    }
};

TEST_F(DeferredDataTest, ARootStubKeepsHlOnItsWayIntoTheBody)
{
    useCpu(true);
    gNoBouncers = 1;
    mark();
    emitAsmLine("ld hl,0x1234");
    // A call of the function by its global label, as callers reach it.
    emitByte(0xCD);
    referenceLabel("f", currentCodeAddress(), kFixupGlobal, 0, 0xCD, nullptr);
    emitByte(0);
    emitByte(0);
    emitAsmLine("ret");
    const ADDR24 body = currentCodeAddress();
    emitAsmLine("lret");
    symbol* f = define("f", kTypeInt, 0x3);
    f->address = body;
    gPendingRootStubs.push_back(f);
    emitDeferredFunctionData();
    EXPECT_TRUE(gPendingRootStubs.empty());
    EXPECT_NE(f->stubAddress.offset, 0);
    const sim::Simulator s = callEmitted(true);
    EXPECT_EQ(s.regs().hl(), 0x1234);
}

TEST_F(DeferredDataTest, PendingStringsLandAtTheirLabels)
{
    mark();
    emitByte(0x21);
    referenceLabel("__STR_T", currentCodeAddress(), kFixupLocal, 0, 0, nullptr);
    emitByte(0);
    emitByte(0);
    gPendingStrings.insert({"hi", "__STR_T"});
    EmitCache* const constants = gCacheSelection.rootConstants;
    const ADDR24 before = constants->current();
    emitDeferredFunctionData();
    EXPECT_TRUE(gPendingStrings.empty());
    const Bytes load = code();
    ASSERT_GE(load.size(), 3u);
    EXPECT_EQ(load[1] | load[2] << 8, before.offset);
    EXPECT_EQ(constants->readByteAt(before), 'h');
    EXPECT_EQ(constants->readByteAt(addr24Add(before, 1)), 'i');
    EXPECT_EQ(constants->readByteAt(addr24Add(before, 2)), 0);
}

}  // namespace
