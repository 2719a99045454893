// Operands the line assembler cannot encode as written: a value outside the
// field it fills, a malformed number or character constant, a memory form
// where only an immediate fits, and @LENGTH with no symbol to measure. Each
// is an error at the operand and the line emits nothing; the values at the
// ends of each range still assemble.
#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/asm/line_assembler.h"
#include "compcore/base/target_cpu.h"

namespace {

class OperandRangesTest : public AsmTest {
protected:
    void TearDown() override
    {
        selectTargetCpu(kMakerCpu);
        AsmTest::TearDown();
    }
};

constexpr int kCpus[] = {kMakerCpu, kZ180Cpu};

TEST_F(OperandRangesTest, AnOperandOutsideItsFieldIsAnErrorAndEmitsNothing)
{
    const struct {
        const char* line;
        unsigned message;
        int column;
    } rows[] = {
        {"ld a,(ix+128)", 765, 9},
        {"ld a,(ix-129)", 765, 9},
        {"ld (iy+200),5", 765, 7},
        {"inc (ix+300)", 765, 8},
        {"ld a,256", 765, 6},
        {"ld a,-129", 765, 6},
        {"ld b,0x1FF", 765, 6},
        {"ld hl,65536", 765, 7},
        {"ld hl,-32769", 765, 7},
        {"ld bc,70000", 765, 7},
        {"ld (ix+1),256", 765, 11},
        {"db 300", 765, 4},
        {"db 1, -129", 765, 7},
        {"dw 70000", 765, 4},
        {"dw 1, -32769", 765, 7},
        {"dw 123456789012345678901234567890", 765, 4},
        {"ld hl,0x1234567890ABCDEF12345678", 765, 7},
        {"ld (hl),(hl)", 774, 9},
        {"ld (ix+1),(5)", 774, 11},
        {"ld a,''", 2168, 6},
        {"db 1, ''", 2168, 7},
        {"ld hl,@LENGTH", 2167, 7},
        {"ld hl,@length", 2167, 7},
        {"here: ld hl,@LENGTH", 2167, 13},
        {"db @LENGTH", 2167, 4},
    };
    for (int cpu : kCpus) {
        for (const auto& row : rows) {
            SetUp();
            selectTargetCpu(cpu);
            const Bytes bytes = assemble({row.line});
            const std::vector<Listed> entries = listed();
            ASSERT_FALSE(entries.empty()) << row.line << " cpu " << cpu;
            EXPECT_EQ(messageOf(entries[0]), text(row.message)) << row.line << " cpu " << cpu;
            EXPECT_EQ(entries[0].column, row.column) << row.line << " cpu " << cpu;
            EXPECT_EQ(bytes, Bytes{}) << row.line << " cpu " << cpu;
            TearDown();
        }
    }
}

TEST_F(OperandRangesTest, TheEndsOfEachRangeAndAddressesStillAssemble)
{
    const struct {
        const char* line;
        Bytes bytes;
    } rows[] = {
        {"ld a,(ix+127)", {0xDD, 0x7E, 0x7F}},
        {"ld a,(ix-128)", {0xDD, 0x7E, 0x80}},
        {"ld a,255", {0x3E, 0xFF}},
        {"ld a,-128", {0x3E, 0x80}},
        {"ld hl,65535", {0x21, 0xFF, 0xFF}},
        {"ld hl,-32768", {0x21, 0x00, 0x80}},
        {"ld (hl),255", {0x36, 0xFF}},
        {"db 255, -128", {0xFF, 0x80}},
        {"dw 65535, -32768", {0xFF, 0xFF, 0x00, 0x80}},
        {"dw 0xFFFFFFFF", {0xFF, 0xFF}},
        {"ld a,3*(1+2)", {0x3E, 0x09}},
        {"ld a,'x'", {0x3E, 0x78}},
        // An address is cut to its field on purpose: the logical address of
        // an xmem label, its low byte.
        {"dw far", {0x10, 0xE0}},
        {"db far", {0x10}},
        {"ld hl,far", {0x21, 0x10, 0xE0}},
    };
    for (int cpu : kCpus) {
        for (const auto& row : rows) {
            SetUp();
            selectTargetCpu(cpu);
            defineAsmLabel("far", makeAddr24(0x12, 0xE010), true);
            EXPECT_EQ(assemble({row.line}), row.bytes) << row.line << " cpu " << cpu;
            EXPECT_EQ(messages(), Strings{}) << row.line << " cpu " << cpu;
            TearDown();
        }
    }
}

TEST_F(OperandRangesTest, TheMakersStackOffsetRunsFrom0To255)
{
    selectTargetCpu(kMakerCpu);
    EXPECT_EQ(assemble({"ld hl,(sp+255)"}), (Bytes{0xC4, 0xFF}));
    EXPECT_EQ(messages(), Strings{});
    EXPECT_EQ(assemble({"ld hl,(sp+256)"}), Bytes{});
    EXPECT_EQ(messages(), Strings{text(765)});
}

}  // namespace
