// The operand parsers: registers with the alternate mark, conditions, memory,
// port and byte operands on both CPUs, and the messages for bad operands.
#include "compcore/asm/asm_operands.h"

#include "compcore/asm/asm_expression.h"
#include "compcore/asm/asm_prefix_state.h"
#include "compcore/asm/asm_tables.h"
#include "compcore/base/target_cpu.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/char_class.h"
#include "platform/services/resource_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test puts one operand string through the assembler's lexer, calls an operand parser on the
// first token and checks three results: the returned operand or code, the token the lexer then
// stands on, and the listed messages. The parsers work on globals (gAsmLexer, the error list, the
// target CPU flag and the altd and I/O prefix state), so the fixture resets these around a test
// and start() sets up each row. A row therefore has to call start() before its parser, and its
// messages must be read before the next start() clears them.
constexpr int kZ180 = 0;
// Both values are written directly to gTargetCpuFlag, so they must stay equal to the flag values
// selectAssemblerTables() understands.
constexpr int kMaker = 1;

struct Message {
    std::string text;
    int column;
};

// Walks the linked error list from its head and copies text and column, so a test can index and
// count messages without touching the list itself.
std::vector<Message> listedMessages()
{
    std::vector<Message> messages;
    for (const sError* entry = gErrorState.head; entry; entry = entry->next)
        messages.push_back({entry->text, entry->column});
    return messages;
}

// Matches the numbered text as the tail of the listed one, because a listed message may carry
// something in front of it. With a listed text of 30 characters and a resource text of 12,
// characters 18 to 29 are compared.
bool isNumberedText(const std::string& listed, unsigned number)
{
    // The extra byte leaves room for the terminator, since the buffer is read back as a C string
    // below.
    char message[kSplitLimit + 1];
    splitMessageText(loadResourceString(number), message, nullptr);
    const std::string text = message;
    // The size test must come first: with a shorter listed text the unsigned subtraction would
    // wrap and compare() would throw out_of_range.
    return listed.size() >= text.size() && listed.compare(listed.size() - text.size(), text.size(), text) == 0;
}

// A parsed operand as text; a direct operand shows its re-read value.
std::string describe(const AsmOperand& operand)
{
    // Register numbers appear as plain codes, so the rows read 10 for bc, 11 for de, 12 for hl, 13
    // for sp, 14 for ix and 15 for iy.
    switch (operand.kind) {
    case AsmOperandKind::kInvalid: return "invalid";
    case AsmOperandKind::kRegister: return "reg " + std::to_string(operand.reg);
    case AsmOperandKind::kIndirect: return "ind " + std::to_string(operand.reg);
    case AsmOperandKind::kIndexed:
        return "idx " + std::to_string(operand.reg) + " " + std::to_string(operand.displacement);
    case AsmOperandKind::kPortC: return "port c";
    case AsmOperandKind::kDirect: {
        // A direct operand holds a lexer state at its expression, not a value. Evaluating it moves
        // the global lexer, so the state is saved and put back; otherwise a test's later check of
        // gAsmLexer.kind would see the end of the re-read expression.
        const AsmLexerState after = gAsmLexer;
        gAsmLexer = operand.expression;
        const uint32_t value = evaluateAsmExpression16(0, 0, 0);
        gAsmLexer = after;
        return "dir " + std::to_string(value);
    }
    }
    // Reached only by a kind without a case above; the text matches no expected form, so such an
    // operand fails its row.
    return "?";
}

// Columns count from 1. In "(sp-2)" the minus sign is column 4, and a line that ends too early is
// reported one past its last character: "(0x10" has five characters and gives column 6.
struct ErrorRow {
    int cpu;
    const char* text;
    unsigned message;   // 0: none
    int column;
};

class AsmOperandsTest : public testing::Test {
protected:
    // The character class table has to exist before a line is read, and the depths start at zero
    // so that no altd or I/O prefix from an earlier test is still in force.
    void SetUp() override
    {
        buildCharClassTable();
        clearErrorList();
        gAltdDepth = 0;
        gIoPrefixDepth = 0;
        resetLinePrefixPermissions();
    }
    // Leaves the Z180 tables selected. The flag must be set before selectAssemblerTables(), which
    // chooses by it.
    void TearDown() override
    {
        clearErrorList();
        gAltdDepth = 0;
        gTargetCpuFlag = kZ180;
        selectAssemblerTables();
    }

    // Prepares one row. The tables are selected before the line is read, and the first token is
    // fetched here because the parsers expect it to be current already.
    void start(int cpu, const char* line)
    {
        clearErrorList();
        gTargetCpuFlag = cpu;
        selectAssemblerTables();
        startAsmLine(line);
        nextAsmToken();
    }

    // A row with message 0 demands an empty list, any other exactly one entry, so a second message
    // caused by the same mistake also fails the row.
    void expectMessage(const ErrorRow& row)
    {
        const auto messages = listedMessages();
        if (row.message == 0) {
            EXPECT_TRUE(messages.empty()) << row.text;
            return;
        }
        // Guards messages[0] below; a failure leaves this helper, while the calling test goes on
        // with its next row.
        ASSERT_EQ(messages.size(), 1u) << row.text;
        EXPECT_TRUE(isNumberedText(messages[0].text, row.message)) << messages[0].text << " / " << row.text;
        EXPECT_EQ(messages[0].column, row.column) << row.text;
    }
};

TEST_F(AsmOperandsTest, MemoryOperandForms)
{
    // "(sp)" is a plain indirect operand, while "(IX)" becomes an indexed one with displacement 0.
    // Displacements may be expressions, as 2*3 giving 6, and a parenthesis inside an address must
    // not end the operand: "((1)+(2))" is 3.
    const struct {
        int cpu;
        const char* text;
        const char* form;
    } rows[] = {
        {kZ180, "(bc)", "ind 10"},       {kMaker, "(de)", "ind 11"},       {kZ180, "(hl)", "ind 12"},
        {kMaker, "(hl)", "ind 12"},      {kZ180, "(ix+4)", "idx 14 4"},    {kMaker, "(iy-3)", "idx 15 -3"},
        {kZ180, "(IX)", "idx 14 0"},     {kZ180, "(ix + 2*3)", "idx 14 6"}, {kMaker, "(hl+4)", "idx 12 4"},
        {kMaker, "(hl-2)", "idx 12 -2"}, {kMaker, "(sp+4)", "idx 13 4"},   {kMaker, "(sp)", "ind 13"},
        {kZ180, "(0x1234)", "dir 4660"}, {kMaker, "(4*(2+3))", "dir 20"},  {kZ180, "((1)+(2))", "dir 3"},
    };
    for (const auto& row : rows) {
        start(row.cpu, row.text);
        // Cleared first, so that the true expected below can only come from the parser.
        gIoPrefixPermitted = false;
        EXPECT_EQ(describe(parseMemoryOperand()), row.form) << row.text;
        EXPECT_EQ(gAsmLexer.kind, kAsmEndOfLine) << row.text;
        EXPECT_TRUE(gIoPrefixPermitted) << row.text;
        EXPECT_TRUE(listedMessages().empty()) << row.text;
    }
}

TEST_F(AsmOperandsTest, BadMemoryOperandsAreReportedAtTheirToken)
{
    // The sp form refuses a negative displacement with its own message, 764, at the sign. The
    // others share 758, placed at the token found where the closing parenthesis or an allowed sign
    // was due.
    const ErrorRow rows[] = {
        {kMaker, "(sp-2)", 764, 4}, {kZ180, "(hl+4)", 758, 4}, {kZ180, "(sp+4)", 758, 4},
        {kMaker, "(bc+1)", 758, 4}, {kZ180, "(hl", 758, 4},    {kMaker, "(ix+4", 758, 6},
        {kZ180, "(0x10", 758, 6},   {kZ180, "(hl b)", 758, 5},
    };
    for (const auto& row : rows) {
        start(row.cpu, row.text);
        EXPECT_EQ(describe(parseMemoryOperand()), "invalid") << row.text;
        expectMessage(row);
    }
}

TEST_F(AsmOperandsTest, PortOperands)
{
    start(kZ180, "(c), a");
    EXPECT_EQ(describe(parsePortOperand()), "port c");
    // The operand parser stops on the comma and leaves it for its caller.
    EXPECT_EQ(gAsmLexer.kind, ',');
    start(kMaker, "(0x10)");
    EXPECT_EQ(describe(parsePortOperand()), "dir 16");
    EXPECT_FALSE(gIoPrefixPermitted);   // a port is no memory access
    start(kZ180, "(c");
    EXPECT_EQ(describe(parsePortOperand()), "invalid");
    expectMessage({kZ180, "(c", 758, 3});
}

TEST_F(AsmOperandsTest, RegistersAndTheAlternateMark)
{
    // On kMaker an accepted mark appends the byte 0x76, but an enclosing altd depth of 1 already
    // makes "b" alternate without a byte. On kZ180 the mark is recorded and nothing is emitted.
    // "ix'" needs kMnemonicIndexAltd in the entry flags, whereas "sp'" is refused even with it.
    // The "de'" row at depth 2 still yields its register, mark and byte, along with message 540.
    const struct {
        int cpu;
        const char* text;
        uint8_t entryFlags;
        int altdDepth;
        int reg;
        uint8_t alternate;
        std::vector<uint8_t> bytes;
        ErrorRow error;
    } rows[] = {
        {kZ180, "a", 0, 0, kRegA, 0, {}, {}},
        {kZ180, "HL", 0, 0, kRegHl, 0, {}, {}},
        {kZ180, "iir", 0, 0, kRegI, 0, {}, {}},
        {kMaker, "a'", 0, 0, kRegA, 1, {0x76}, {}},
        {kZ180, "a'", 0, 0, kRegA, 1, {}, {}},
        {kMaker, "b", 0, 1, kRegB, 1, {}, {}},
        {kMaker, "ix'", kMnemonicIndexAltd, 0, kRegIx, 1, {0x76}, {}},
        {kMaker, "ix'", 0, 0, kRegIx, 0, {}, {kMaker, "ix'", 761, 3}},
        {kMaker, "sp'", kMnemonicIndexAltd, 0, kRegSp, 0, {}, {kMaker, "sp'", 761, 3}},
        {kMaker, "i'", 0, 0, kRegI, 0, {}, {kMaker, "i'", 761, 2}},
        {kMaker, "r '", 0, 0, kRegR, 0, {}, {kMaker, "r '", 761, 3}},
        {kMaker, "de'", 0, 2, kRegDe, 1, {0x76}, {kMaker, "de'", 540, 3}},
    };
    for (const auto& row : rows) {
        start(row.cpu, row.text);
        // Set after start(), which does not touch the depth, and set for each row so that the
        // previous row's depth is not carried over.
        gAltdDepth = row.altdDepth;
        std::vector<uint8_t> bytes;
        AsmOperandContext context;
        context.entryFlags = row.entryFlags;
        // The parser appends prefix bytes to the caller's vector; a fresh one per row keeps the
        // comparison exact.
        context.bytes = &bytes;
        EXPECT_EQ(parseRegister(context, false), row.reg) << row.text;
        EXPECT_EQ(context.alternate, row.alternate) << row.text;
        EXPECT_EQ(bytes, row.bytes) << row.text;
        EXPECT_EQ(gAsmLexer.kind, kAsmEndOfLine) << row.text;
        // Rows without an expected error leave the text null, so a row with message 0 is built for
        // them and the list must be empty.
        expectMessage(row.error.text ? row.error : ErrorRow{0, row.text, 0, 0});
    }
}

TEST_F(AsmOperandsTest, RegisterNamesAreCaseSensitiveAndOnlyAnAllowingOperandPermitsAltd)
{
    AsmOperandContext context;
    start(kMaker, "Hl, 5");
    EXPECT_EQ(parseRegister(context, true), -1);
    EXPECT_EQ(gAsmLexer.kind, kAsmIdentifier);   // nothing consumed
    EXPECT_FALSE(gAltdPermitted);
    start(kMaker, "hl, 5");
    EXPECT_EQ(parseRegister(context, false), kRegHl);
    EXPECT_EQ(gAsmLexer.kind, ',');
    EXPECT_FALSE(gAltdPermitted);
    start(kMaker, "hl");
    EXPECT_EQ(parseRegister(context, true), kRegHl);
    EXPECT_TRUE(gAltdPermitted);

    start(kZ180, "5, a");
    // Unlike parseRegister(), which leaves an unknown name in place for another attempt, this one
    // reports it and steps over it.
    EXPECT_EQ(parseRegisterOrFail(context, false), -1);
    EXPECT_EQ(gAsmLexer.kind, ',');   // the bad token is consumed
    expectMessage({kZ180, "5, a", 760, 1});
}

TEST_F(AsmOperandsTest, Conditions)
{
    // Codes 4 and 5 are where the CPUs differ: po and pe on one, lz or nv and lo or v on the
    // other.
    const struct {
        int cpu;
        const char* text;
        int code;
    } rows[] = {
        {kZ180, "nz", 0},  {kZ180, "Z", 1},  {kZ180, "nc", 2},  {kZ180, "c", 3},   {kZ180, "po", 4},
        {kZ180, "pe", 5},  {kZ180, "p", 6},  {kZ180, "M", 7},   {kMaker, "lz", 4}, {kMaker, "NV", 4},
        {kMaker, "lo", 5}, {kMaker, "v", 5}, {kMaker, "m", 7},
    };
    for (const auto& row : rows) {
        start(row.cpu, row.text);
        // Must only look at the token, since parseCondition() reads the same one next.
        EXPECT_TRUE(isConditionName()) << row.text;
        EXPECT_EQ(parseCondition(), row.code) << row.text;
        EXPECT_EQ(gAsmLexer.kind, kAsmEndOfLine) << row.text;
        EXPECT_TRUE(listedMessages().empty()) << row.text;
    }
    const ErrorRow bad[] = {
        {kZ180, "nv", 766, 1}, {kMaker, "pe", 766, 1}, {kZ180, "nzz", 766, 1}, {kZ180, "5", 766, 1},
        {kZ180, "nZ", 766, 1},
    };
    for (const auto& row : bad) {
        start(row.cpu, row.text);
        EXPECT_FALSE(isConditionName()) << row.text;
        EXPECT_EQ(parseCondition(), -1) << row.text;
        // The demand for a single message also shows that isConditionName() lists none of its own.
        expectMessage(row);
    }
}

TEST_F(AsmOperandsTest, ByteOperands)
{
    const struct {
        int cpu;
        const char* text;
        const char* form;
    } rows[] = {
        {kZ180, "b", "reg 0"},          {kMaker, "a", "reg 7"},           {kZ180, "r", "reg 9"},
        {kZ180, "(hl)", "ind 12"},      {kMaker, "(ix+1)", "idx 14 1"},   {kZ180, "(iy-128)", "idx 15 -128"},
    };
    for (const auto& row : rows) {
        start(row.cpu, row.text);
        AsmOperandContext context;
        EXPECT_EQ(describe(parseByteOperand(context, false)), row.form) << row.text;
        EXPECT_EQ(gAsmLexer.kind, kAsmEndOfLine) << row.text;
        EXPECT_TRUE(listedMessages().empty()) << row.text;
    }
    // An operand that is well formed but no byte operand gets 761 at its start, even "(hl+1)",
    // which is valid memory on this CPU. A broken one such as "(ix+1" keeps the memory parser's
    // 758 at column 6, with no 761 added.
    const ErrorRow bad[] = {
        {kZ180, "hl", 761, 1},   {kZ180, "5", 761, 1},       {kZ180, "(bc)", 761, 1}, {kZ180, "(0x10)", 761, 1},
        {kMaker, "(hl+1)", 761, 1}, {kZ180, " xpc", 761, 2}, {kZ180, "(ix+1", 758, 6},
    };
    for (const auto& row : bad) {
        start(row.cpu, row.text);
        AsmOperandContext context;
        EXPECT_EQ(describe(parseByteOperand(context, false)), "invalid") << row.text;
        expectMessage(row);
    }
}

} // namespace
