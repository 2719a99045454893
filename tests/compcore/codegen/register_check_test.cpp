// The checking mode: a generated instruction that writes a register holding
// the operand waiting for its push, or the live frame pointer, stops the
// compile with an internal error naming the instruction, the registers and
// the value; instructions beside them pass.
#include "tests/compcore/codegen/move_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/exceptions.h"
#include "compcore/diag/cc_er.h"
#include "compcore/codegen/register_check.h"

#include <cstdlib>

namespace {

class RegisterCheckTest : public MoveTest {
protected:
    void SetUp() override
    {
        _putenv_s(kRegisterCheckVariable, "1");
        MoveTest::SetUp();
    }
};

TEST_F(RegisterCheckTest, AnInstructionWritingAWaitingValueStopsTheCompileNamingIt)
{
    struct Row {
        int32_t type;
        bool charInA;
        const char* line;
        const char* registers;
        const char* value;
    };
    const Row rows[] = {
        {kTypeLong, false, "ld b, h", "B", "the long value waiting for its push"},
        {kTypeLong, false, "ex de, hl", "D, E", "the long value waiting for its push"},
        {kTypeFloat, false, "pop bc", "B, C", "the float value waiting for its push"},
        {kTypeUnsignedLong, false, "ldir", "B, C, D, E", "the unsigned long value waiting for its push"},
        {kTypeInt, false, "ld l, a", "L", "the int value waiting for its push"},
        {kTypeInt, false, "add hl, de", "H, L", "the int value waiting for its push"},
        {kTypeChar, true, "ld a, (ix-3)", "A", "the char value waiting for its push"},
        {kTypeChar, true, "xor a", "A", "the char value waiting for its push"},
    };
    for (const Row& row : rows) {
        clearMessages();
        gSuppressErrors = 0;
        gErrorCount = 0;
        object waiting = inRegister(row.type);
        waiting.charInA = row.charInA;
        setPendingPush(waiting, 0);
        EXPECT_THROW(emitAsmLine("%s", row.line), xCCErrOvflo) << row.line;
        EXPECT_EQ(messages(), Strings{numbered(2226, row.line, row.registers, row.value)}) << row.line;
        cancelPendingPush(&waiting);
    }
}

TEST_F(RegisterCheckTest, InstructionsBesideTheWaitingValuePass)
{
    struct Row {
        int32_t type;
        const char* line;
    };
    const Row rows[] = {
        {kTypeLong, "ld l, (ix-3)"}, {kTypeLong, "inc hl"},     {kTypeLong, "push bc"},
        {kTypeLong, "ld (ix-4), c"}, {kTypeInt, "ld de, 0x1234"}, {kTypeInt, "cp l"},
        {kTypeInt, "ld (iy+0), l"},  {kTypeFloat, "ld a, h"},
    };
    for (const Row& row : rows) {
        object waiting = inRegister(row.type);
        setPendingPush(waiting, 0);
        EXPECT_NO_THROW(emitAsmLine("%s", row.line)) << row.line;
        cancelPendingPush(&waiting);
    }
    EXPECT_EQ(messages(), Strings{});
}

// After an error the compile keeps no code: what the stand-ins of the
// error leave in registers is no value anything waits for.
TEST_F(RegisterCheckTest, AfterAnErrorNothingIsChecked)
{
    gErrorCount = 1;
    object waiting = inRegister(kTypeLong);
    setPendingPush(waiting, 0);
    EXPECT_NO_THROW(emitAsmLine("ld b, h"));
    cancelPendingPush(&waiting);
    gErrorCount = 0;
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(RegisterCheckTest, TheLiveFramePointerIsWrittenOnlyByTheFramesEntryAndExit)
{
    setFramePointerLive(true);
    {
        const FramePointerWrites exit;
        EXPECT_NO_THROW(emitAsmLine("pop ix"));
    }
    EXPECT_THROW(emitAsmLine("ld ix, 0"), xCCErrOvflo);
    EXPECT_EQ(messages(), Strings{numbered(2226, "ld ix, 0", "IX", "the frame pointer")});
    setFramePointerLive(false);
}

TEST_F(RegisterCheckTest, TheTemplatesBytesAreCheckedAsWell)
{
    // A word loaded into HL by template while an int waits there.
    object waiting = inRegister(kTypeInt);
    setPendingPush(waiting, 0);
    gPendingPush.operand = &waiting;
    object value = staticVariable("w", kTypeInt);
    MoveObject move(value);
    move.registers.setFixed(kRegisterHL);
    EXPECT_THROW(move.loadValue(), xCCErrOvflo);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("writes H, L, which holds the int value"), std::string::npos) << messages()[0];
    cancelPendingPush(&waiting);
}

}  // namespace
