// The code of costatements where the cache could move: the resume point of
// a costatement compiled close to the end of an origin that another one
// follows (the code behind its store starts where the stored point says),
// and the start-up table behind its call or in the root constants.
#include "tests/compcore/frontend/statement_fixture.h"

#include "compcore/base/holding.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/origins.h"
#include "compcore/frontend/costatement.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compiler_options.h"

namespace {

constexpr uint16_t kState = 0xB100;

// Where the stored resume offset (bytes 1-2 of the state) points, for the
// first store of the pattern in the bytes; -1 when there is none.
int storedPointIndex(const Bytes& code, uint8_t opcodeBehind, int storeLength)
{
    const uint8_t lo = static_cast<uint8_t>(kState + 1);
    const uint8_t hi = static_cast<uint8_t>((kState + 1) >> 8);
    for (size_t i = 0; i + storeLength < code.size(); ++i)
        if (code[i] == 0x21 && code[i + 3] == 0x22 && code[i + 4] == lo && code[i + 5] == hi &&
            code[i + storeLength] == opcodeBehind)
            return static_cast<int>(i);
    return -1;
}

class CostatementCodeTest : public StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        useCpu(true);
        const int16_t tag = structure("FuncBlk_record", {"s0", "s1", "s2", "s3", "s4", "s5", "s6"});
        defineSymbol("FuncBlk", 0, tag, 0, kKindGlobalTypedef, nullptr, 0);
        global("st", tag, kState);
        global("go", kTypeInt, 0xB000);
    }

    // The costatement compiled with this many bytes left in origin a.
    void compileNearTheEnd(int left)
    {
        const uint8_t pageB = 0x40;
        directives({"#xcodorg a 0x30 0xE000 0x100 apply", "#xcodorg b 0x40 0xE000 0x100 follows a"});
        setEmitAddress(xmemCode().current());
        xmemCode().putRepeated(0, 0x100 - left);
        gLastCodeAddress = xmemCode().current();
        compileBody({"{", "  costate st always_on { yield; waitfor(go); }", "}"});
        ASSERT_EQ(show(xmemCode().current()).substr(0, 2), show(at(pageB, 0)).substr(0, 2));
        const Bytes code = bytesFrom(xmemCode(), at(pageB, 0xE000));
        // yield: 12 bytes of store, jp fbb, then the point.
        const int yield = storedPointIndex(code, 0xC3, 12);
        ASSERT_GE(yield, 0);
        const uint16_t point = static_cast<uint16_t>(code[yield + 1] | code[yield + 2] << 8);
        EXPECT_EQ(point, 0xE000 + yield + 15);
        EXPECT_EQ(code[yield + 7], pageB);
        // waitfor: 17 bytes of store, then the point, where the condition
        // is tested.
        const int wait = storedPointIndex(code, 0x2A, 17);
        ASSERT_GT(wait, yield);
        EXPECT_EQ(code[wait + 1] | code[wait + 2] << 8, 0xE000 + wait + 17);
        EXPECT_EQ(messages(), Strings{});
    }

};

TEST_F(CostatementCodeTest, AResumeStoreThatWouldCrossIntoTheFollowingOriginMovesWhole)
{
    // The yield's store would cross into origin b half way were no room
    // made before the point is taken.
    compileNearTheEnd(49);
}

TEST_F(CostatementCodeTest, ACostatementTenBytesBeforeAnOriginsEndMovesOn)
{
    compileNearTheEnd(10);
}

TEST_F(CostatementCodeTest, TheStartUpTableFollowsItsCallUnlessInstructionsAndDataAreApart)
{
    // A bound constants origin does not take the table without separate
    // I&D: "funcblk_init" reads it behind its call.
    directives({"#rconorg k 0 0x9000 0x100 apply"});
    const Holding<uint8_t> bouncers(gNoBouncers, 0);
    const Holding<uint8_t> apart(gSeparateInstData, 0);
    startCode();
    resetFuncblkInitList();
    appendFuncblkInit(at(0, 0xC100), 0);
    appendFuncblkInit(gNullAddress, 3);   // a state reached through a pointer
    appendFuncblkInit(at(0, 0xC200), 1);
    ADDR24 start = gCurrentCodeCache->current();
    emitFuncblkInitTable();
    Bytes code = bytesFrom(*gCurrentCodeCache, start);
    ASSERT_EQ(code.size(), 12u);
    EXPECT_EQ(code[0], 0xCD);
    EXPECT_EQ(Bytes(code.begin() + 3, code.end()), (Bytes{0x00, 0xC2, 2, 0x00, 0xC1, 3, 0, 0, 0}));

    // Apart: "ld hl" names the table in the root constants.
    gSeparateInstData = 1;
    const ADDR24 constants = gCacheSelection.rootConstants->current();
    appendFuncblkInit(at(0, 0xC100), 3);
    start = gCurrentCodeCache->current();
    emitFuncblkInitTable();
    code = bytesFrom(*gCurrentCodeCache, start);
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(code[0], 0x21);
    EXPECT_EQ(code[1] | code[2] << 8, constants.offset);
    EXPECT_EQ(code[3], 0xCD);
    EXPECT_EQ(bytesFrom(*gCacheSelection.rootConstants, constants), (Bytes{0x00, 0xC1, 2, 0, 0, 0}));
    EXPECT_EQ(messages(), Strings{});
}

}  // namespace
