// Jumps and calls across root code and the xmem window, the patching of
// forward jumps and their scopes.
#include "tests/compcore/codegen/emit_fixture.h"

#include "compcore/base/addr_directory.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/logical_lines.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

const ADDR24 kRootStart = at(0, 0x1000);
const ADDR24 kXmemHere = at(0x12, 0xE010);

class JumpTest : public EmitTest {
protected:
    void SetUp() override
    {
        EmitTest::SetUp();
        run({"#rcodorg rc 0 0x1000 0x2000 apply", "#xcodorg x 0x12 0xE000 0x3000 apply"});
        setEmitAddress(xmemCode().current());
        setEmitAddress(rootCode().current());
    }
    void TearDown() override
    {
        gNoBouncers = 0;
        gMeasureOnly = 0;
        gRootStubDirectory.clear();
        clearJumpFixupScopes();
        EmitTest::TearDown();
    }

    // The bytes that reached the image, after both code caches are flushed.
    static Bytes bytesAt(ADDR24 address, int count)
    {
        rootCode().flush();
        xmemCode().flush();
        Bytes bytes(static_cast<size_t>(count));
        readWrittenShadow(address, static_cast<uint32_t>(count), bytes.data());
        return bytes;
    }
    static ADDR24 here() { return gCurrentCodeCache->current(); }
};

TEST_F(JumpTest, JumpsTakeTheFormTheirTargetNeeds)
{
    struct Case {
        const char* name;
        int cpu;
        ADDR24 from;
        ADDR24 target;
        uint8_t opcode;
        Bytes code;        // at the jump
        Bytes rootStub;    // at the start of root code, for jumps out of xmem
        uint8_t fixupOpcode;
        ADDR24 fixupOperand;
    };
    const Case cases[] = {
        {"xmem page 12 to page 13", 1, kXmemHere, at(0x13, 0xE100), 0xC3, {0xC3, 0x00, 0x10},
         {0xC7, 0x00, 0xE1, 0x13}, 0xC7, at(0, 0x1001)},
        {"xmem to its own page", 1, kXmemHere, at(0x12, 0xE100), 0xC3, {0xC3, 0x00, 0xE1}, {}, 0xC3,
         at(0x12, 0xE011)},
        {"xmem to root", 1, kXmemHere, at(0, 0x2000), 0xC3, {0xC3, 0x00, 0x20}, {}, 0xC3, at(0x12, 0xE011)},
        {"root to root", 1, kRootStart, at(0, 0x2000), 0xC3, {0xC3, 0x00, 0x20}, {}, 0xC3, at(0, 0x1001)},
        {"root jp into the window", 1, kRootStart, at(0x13, 0xE100), 0xC3, {0xC7, 0x00, 0xE1, 0x13}, {}, 0xC7,
         at(0, 0x1001)},
        {"root jp nz into the window", 1, kRootStart, at(0x13, 0xE100), 0xC2,
         {0xCA, 0x07, 0x10, 0xC7, 0x00, 0xE1, 0x13}, {}, 0xC7, at(0, 0x1004)},
        {"ljp", 1, kRootStart, at(0x13, 0xE100), 0xC7, {0xC7, 0x00, 0xE1, 0x13}, {}, 0xC7, at(0, 0x1001)},
        {"jr", 1, kRootStart, at(0, 0xFE), 0x18, {0x18, 0xFE}, {}, 0x18, at(0, 0x1001)},
        {"Z180 jp 0xF000", 0, kRootStart, at(0, 0xF000), 0xC3, {0xC3, 0x00, 0xF0}, {}, 0xC3, at(0, 0x1001)},
        // The Z180 maps the page in root code, keeping A and the flags:
        // push af; ld a, 0x13; out0 (0x38), a; pop af; jp.
        {"Z180 xmem to another page", 0, kXmemHere, at(0x13, 0xE100), 0xC3, {0xC3, 0x00, 0x10},
         {0xF5, 0x3E, 0x13, 0xED, 0x39, 0x38, 0xF1, 0xC3, 0x00, 0xE1}, 0xC3, at(0, 0x1008)},
        {"Z180 xmem to its own page", 0, kXmemHere, at(0x12, 0xE100), 0xC3, {0xC3, 0x00, 0xE1}, {}, 0xC3,
         at(0x12, 0xE011)},
    };
    for (const Case& c : cases) {
        SetUp();
        gTargetCpuFlag = c.cpu;
        setEmitAddress(c.from);
        const JumpFixup fixup = emitJump(c.target, c.opcode);
        EXPECT_EQ(bytesAt(c.from, static_cast<int>(c.code.size())), c.code) << c.name;
        EXPECT_EQ(show(here()), show(addr24Add(c.from, static_cast<int>(c.code.size())))) << c.name;
        if (addr24InXmemWindow(c.from)) {
            const int stubSize = static_cast<int>(c.rootStub.size());
            EXPECT_EQ(show(rootCode().current()), show(addr24Add(kRootStart, stubSize))) << c.name;
            EXPECT_EQ(bytesAt(kRootStart, stubSize), c.rootStub) << c.name;
        }
        EXPECT_EQ(fixup.opcode, c.fixupOpcode) << c.name;
        EXPECT_EQ(show(toAddr24(fixup.operand)), show(c.fixupOperand)) << c.name;
        EXPECT_TRUE(listed().empty()) << c.name;
        TearDown();
    }
}

TEST_F(JumpTest, CallsOfXmemFunctionsGoLongOrThroughTheirRootStub)
{
    struct Case {
        const char* name;
        int cpu;
        uint16_t sourceMode;
        uint8_t noBouncers;
        uint8_t measure;
        ADDR24 target;
        uint8_t opcode;
        Bytes code;
        int operandAt;
        CallRoom room = CallRoom::None;
    };
    const ADDR24 stub = at(0, 0x2000);
    const Case cases[] = {
        {"C call of a root stub", 1, 1, 0, 0, stub, 0xCD,
         {0x27, 0xFE, 0xCF, 0x00, 0xE4, 0x12, 0x27, 0x02}, 3},
        {"C call of a root stub, No Bouncers", 1, 1, 1, 0, stub, 0xCD, {0xCF, 0x00, 0xE4, 0x12}, 1},
        {"assembly call of a root stub", 1, 0, 0, 0, stub, 0xCD, {0xCD, 0x00, 0x20}, 1},
        {"assembly lcall of a root stub", 1, 0, 0, 0, stub, 0xCF, {0xCF, 0x00, 0xE4, 0x12}, 1},
        {"C call into the window", 1, 1, 0, 0, at(0x13, 0xE100), 0xCD, {0xCF, 0x00, 0xE1, 0x13}, 1},
        {"assembly call into the window", 1, 0, 0, 0, at(0x13, 0xE100), 0xCD, {0xCD, 0x00, 0xE1}, 1},
        {"C call of a root function", 1, 1, 0, 0, at(0, 0x3000), 0xCD, {0xCD, 0x00, 0x30}, 1},
        {"measured", 1, 0, 0, 1, at(0, 0x3000), 0xCD, {0xCF, 0x00, 0x30, 0x00}, 1},
        // Only a C call keeps room for the lcall it may become: the kit's
        // routines read what follows their calls.
        {"open target of a C call, No Bouncers", 1, 1, 1, 0, gNullAddress, 0xCD, {0xCD, 0x00, 0x00, 0x00}, 1,
         CallRoom::ForLongCall},
        {"open target of a routine call, No Bouncers", 1, 1, 1, 0, gNullAddress, 0xCD, {0xCD, 0x00, 0x00}, 1},
        // The Z180 has no lcall.
        {"Z180 open target of a C call, No Bouncers", 0, 1, 1, 0, gNullAddress, 0xCD, {0xCD, 0x00, 0x00}, 1,
         CallRoom::ForLongCall},
        {"Z180 call into the window, No Bouncers", 0, 1, 1, 0, at(0x13, 0xE100), 0xCD, {0xCD, 0x00, 0xE1}, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        gRootStubDirectory.add(stub, at(0x12, 0xE400));
        gTargetCpuFlag = c.cpu;
        gSourceMode = c.sourceMode;
        gNoBouncers = c.noBouncers;
        gMeasureOnly = c.measure;
        const ADDR24 operand = emitCall(c.target, c.opcode, nullptr, c.room);
        const int size = static_cast<int>(c.code.size());
        EXPECT_EQ(show(operand), show(addr24Add(kRootStart, c.operandAt))) << c.name;
        EXPECT_EQ(show(here()), show(addr24Add(kRootStart, size))) << c.name;
        gMeasureOnly = 0;   // measured bytes never reach the image
        if (!c.measure) {
            EXPECT_EQ(bytesAt(kRootStart, size), c.code) << c.name;
        }
        EXPECT_TRUE(listed().empty()) << c.name;
        TearDown();
    }
}

TEST_F(JumpTest, ARootJumpIntoTheWindowIsPatchedThroughAStub)
{
    // jp nz and jp at root sites, then code moves on in root.
    const JumpFixup conditional = emitJump(gNullAddress, 0xC2);
    const JumpFixup plain = emitJump(gNullAddress, 0xC3);
    const Bytes filler(4, 0x00);
    rootCode().putBytes(filler.data(), 4);   // root code goes on at 00:100a

    patchJumpFixup(conditional, at(0x13, 0xE100));
    // jp to the stub; the stub: jp z over the ljp, the ljp, jp back.
    EXPECT_EQ(bytesAt(kRootStart, 3), (Bytes{0xC3, 0x0A, 0x10}));
    EXPECT_EQ(bytesAt(at(0, 0x100A), 10), (Bytes{0xCA, 0x11, 0x10, 0xC7, 0x00, 0xE1, 0x13, 0xC3, 0x03, 0x10}));
    EXPECT_EQ(show(here()), "00:1014");

    patchJumpFixup(plain, at(0x13, 0xE200));
    EXPECT_EQ(bytesAt(at(0, 0x1003), 3), (Bytes{0xC3, 0x14, 0x10}));
    EXPECT_EQ(bytesAt(at(0, 0x1014), 4), (Bytes{0xC7, 0x00, 0xE2, 0x13}));
    EXPECT_EQ(show(here()), "00:1018");
    EXPECT_EQ(gCurrentCodeCache, &rootCode());

    // A root target is written into the operand.
    patchJumpFixup(plain, at(0, 0x1234));
    EXPECT_EQ(bytesAt(at(0, 0x1003), 3), (Bytes{0xC3, 0x34, 0x12}));
    EXPECT_TRUE(listed().empty());
}

TEST_F(JumpTest, PatchingInPlaceLeavesEveryCacheWhereItStood)
{
    // An ljp at a root site is rewritten in place; root code stays behind it.
    const JumpFixup longJump = emitJump(at(0x13, 0xE100), 0xC3);
    rootCode().putBytes(Bytes(6, 0).data(), 6);
    setEmitAddress(kXmemHere);
    gLastCodeAddress = here();
    patchJumpFixup(longJump, at(0x14, 0xE300));
    EXPECT_EQ(bytesAt(kRootStart, 4), (Bytes{0xC7, 0x00, 0xE3, 0x14}));
    EXPECT_EQ(show(rootCode().current()), "00:100a");
    EXPECT_EQ(gCurrentCodeCache, &xmemCode());
    EXPECT_EQ(show(here()), show(kXmemHere));
    EXPECT_EQ(show(gLastCodeAddress), show(kXmemHere));
    EXPECT_TRUE(listed().empty());
}

TEST_F(JumpTest, AnOperandAtTheWindowBaseBelongsToTheOpcodeAtThePreviousPagesEnd)
{
    // The jp's opcode is the last byte of page 12's window, its operand the
    // first of page 13's; the recorded opcode is read back.
    emitByteAt(at(0x12, 0xEFFF), 0xC3);
    setEmitAddress(at(0x13, 0xE100));
    const JumpFixup fixup{0, addr24Value(at(0x13, 0xE000))};
    patchJumpFixup(fixup, at(0x14, 0xE200));
    EXPECT_EQ(bytesAt(kRootStart, 4), (Bytes{0xC7, 0x00, 0xE2, 0x14}));
    EXPECT_EQ(bytesAt(at(0x12, 0xEFFF), 3), (Bytes{0xC3, 0x00, 0x10}));
    EXPECT_EQ(show(here()), "13:e100");
    EXPECT_TRUE(listed().empty());
}

TEST_F(JumpTest, ResolvingAKeyPatchesOnlyTheInnermostScope)
{
    pushJumpFixupScope();
    fileJumpFixup(1, emitJump(gNullAddress, 0xC3));   // 00:1000, outer
    pushJumpFixupScope();
    fileJumpFixup(1, emitJump(gNullAddress, 0xC3));   // 00:1003
    fileJumpFixup(2, emitJump(gNullAddress, 0xC3));   // 00:1006
    fileJumpFixup(1, emitJump(gNullAddress, 0xCA));   // 00:1009
    resolveJumpFixups(1);                              // to 00:100c
    EXPECT_EQ(bytesAt(kRootStart, 12), (Bytes{0xC3, 0, 0, 0xC3, 0x0C, 0x10, 0xC3, 0, 0, 0xCA, 0x0C, 0x10}));

    rootCode().putBytes(Bytes(2, 0).data(), 2);
    resolveJumpFixups(1);   // nothing is left under 1 here
    EXPECT_EQ(bytesAt(at(0, 0x1003), 3), (Bytes{0xC3, 0x0C, 0x10}));
    resolveJumpFixups(2);
    EXPECT_EQ(bytesAt(at(0, 0x1006), 3), (Bytes{0xC3, 0x0E, 0x10}));

    popJumpFixupScope();
    resolveJumpFixups(1);
    EXPECT_EQ(bytesAt(kRootStart, 3), (Bytes{0xC3, 0x0E, 0x10}));
    EXPECT_TRUE(listed().empty());
}

TEST_F(JumpTest, APatchedCallNeverWritesPastTheRoomItsSiteLeft)
{
    // A forward call, then "add sp, 4" (27 04) behind it; the call is patched
    // to a target in the window. Under "No Bouncers" it becomes an lcall:
    // it fits only where the call left its byte of room, and is refused
    // elsewhere. Without "No Bouncers" a C call there is an lcall as well.
    struct Case {
        const char* name;
        int cpu;
        uint8_t noBouncers;
        uint16_t sourceMode;
        CallRoom room;
        bool refused;
    };
    const Case cases[] = {
        {"C call with room, No Bouncers", 1, 1, 1, CallRoom::ForLongCall, false},
        {"routine call without room, No Bouncers", 1, 1, 1, CallRoom::None, true},
        {"C call without room, bouncers", 1, 0, 1, CallRoom::ForLongCall, true},
        {"assembly call, bouncers", 1, 0, 0, CallRoom::None, false},
        {"Z180 call", 0, 1, 1, CallRoom::None, false},
    };
    const ADDR24 target = at(0x13, 0xE100);
    for (const Case& c : cases) {
        SetUp();
        gTargetCpuFlag = c.cpu;
        gNoBouncers = c.noBouncers;
        gSourceMode = c.sourceMode;
        const ADDR24 operand = emitCall(gNullAddress, 0xCD, nullptr, c.room);
        const ADDR24 behind = here();
        const Bytes addSp{0x27, 0x04};
        rootCode().putBytes(addSp.data(), 2);
        patchJumpFixup(JumpFixup{0xCD, addr24Value(operand)}, target, "far");
        EXPECT_EQ(bytesAt(behind, 2), addSp) << c.name;
        if (c.refused) {
            EXPECT_EQ(messages(), Strings{numbered(2183, "far")}) << c.name;
        } else {
            EXPECT_EQ(messages(), Strings{}) << c.name;
            EXPECT_EQ(bytesAt(addr24Add(operand, -1), 1).front() == 0xCF, c.cpu == 1 && c.sourceMode != 0) << c.name;
        }
        TearDown();
    }
}

TEST_F(JumpTest, ARoutineNotYetDefinedIsCalledAtTheOpenAddress)
{
    gNoBouncers = 1;
    EXPECT_EQ(show(emitCallByName("no.such_routine")), "00:1001");
    EXPECT_EQ(bytesAt(kRootStart, 3), (Bytes{0xCD, 0x00, 0x00}));
    EXPECT_EQ(show(here()), "00:1003") << "nothing between the call and what follows it";
    EXPECT_TRUE(listed().empty());
}

}  // namespace
