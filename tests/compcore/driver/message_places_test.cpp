// Mistakes a user makes in a program, compiled whole after the kit's BIOS:
// each gets one message that says what is wrong, at the line of the fault.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/holding.h"
#include "compcore/diag/cc_er.h"
#include "compcore/tables/compiler_options.h"

#include <string>
#include <vector>

namespace {

// One listed error: where and what (the text without "<file>: ERROR: ").
struct Fault {
    int line;
    std::string text;
};

// Every test starts with the BIOS already compiled by SetUp, so the program under test is compiled
// after it. One test can try many programs in turn, since errorsOf writes prog.c anew and empties
// the list each time.
class MessagePlacesTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // Bit 1 of the result must be clear. A fatal failure in SetUp keeps the test body from
        // running, so no test goes on after a failed BIOS compile.
        ASSERT_EQ(compileBios() & 2, 0) << joined();
    }

    // Compiles the program as prog.c and gathers the errors in list order, leaving out entries of
    // any other kind. The list itself stays filled, so a test can walk gErrorState.head afterwards
    // for the file or column, which Fault does not carry.
    std::vector<Fault> errorsOf(const std::string& program)
    {
        // Without this the entries of the program before would be counted with this one's.
        clearErrorList();
        folder_.addFile("prog.c", program);
        compileFile("prog.c");
        std::vector<Fault> found;
        for (const sError* entry = gErrorState.head; entry; entry = entry->next) {
            if (entry->kind != kErrorKind)
                continue;
            const std::string text = entry->text;
            // The marker is nine characters long, hence the 9 below: "prog.c: ERROR: text" gives
            // "text". A text without the marker is kept whole, so it shows up in the comparison.
            const size_t at = text.find(": ERROR: ");
            found.push_back({entry->line, at == std::string::npos ? text : text.substr(at + 9)});
        }
        return found;
    }
};

std::string describe(const std::vector<Fault>& faults)
{
    std::string text;
    for (const Fault& fault : faults)
        text += "(" + std::to_string(fault.line) + ") " + fault.text + "\n";
    return text;
}

TEST_F(MessagePlacesTest, AMissingNameIsSaidAsSuch)
{
    struct Case {
        const char* program;
        int line;
    };
    const Case cases[] = {
        {"int *;\nmain()\n{\n}\n", 1},
        {"#use\nmain()\n{\n}\n", 1},
        {"main()\n{\n}\n#use \"\"\n", 4},
        {"#undef\nmain()\n{\n}\n", 1},
        {"\n#define\nmain()\n{\n}\n", 2},
    };
    const std::string expected = numbered(2179);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<Fault> faults = errorsOf(c.program);
        // Must be fatal, as faults[0] is read next.
        ASSERT_EQ(faults.size(), 1u) << describe(faults);
        EXPECT_EQ(faults[0].line, c.line);
        EXPECT_EQ(faults[0].text, expected);
    }
}

TEST_F(MessagePlacesTest, ALabelNeverDefinedIsReportedWhereItIsUsed)
{
    struct Case {
        const char* program;
        unsigned number;
        const char* name;
        int line;
    };
    const Case cases[] = {
        {"int g;\n\nmain()\n{\n    goto nowhere;\n    g = 1;\n}\n", 784, "nowhere", 5},
        {"main()\n{\n#asm\n    jp missing\n#endasm\n}\n", 785, "missing", 4},
        {"#asm\nstart::\n    ld hl,0\n\n    call absent\n    ret\n#endasm\nmain()\n{\n}\n", 785, "absent", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<Fault> faults = errorsOf(c.program);
        ASSERT_EQ(faults.size(), 1u) << describe(faults);
        EXPECT_EQ(faults[0].line, c.line);
        EXPECT_EQ(faults[0].text, numbered(c.number, c.name));
        const sError* entry = gErrorState.head;
        // Entries of other kinds may stand before the error, so this steps to the entry that
        // errorsOf returned as faults[0], to read its file.
        while (entry && entry->kind != kErrorKind)
            entry = entry->next;
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(withoutFolder(entry->file), std::string("prog.c"));
    }
}

TEST_F(MessagePlacesTest, AProgramWithoutMainIsToldSoInItsOwnFile)
{
    // The kit's start-up calls main, but its missing definition is the
    // program's fault: said once, in the program's file, never at the kit's
    // call; no message names no file at all.
    const char* const programs[] = {"", "\n", "int g;\n", "#asm\nnotmain::\n    ret\n#endasm\n"};
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        // Called only to compile; its result is dropped because the loop below looks at entries of
        // every kind.
        errorsOf(program);
        ASSERT_TRUE(listed(745)) << joined();
        for (const sError* entry = gErrorState.head; entry; entry = entry->next) {
            // An entry with a null file becomes an empty name here, which the last check of the
            // loop then reports.
            const std::string file = entry->file ? withoutFolder(entry->file) : "";
            const std::string text = entry->text;
            if (text.find(numbered(745)) != std::string::npos) {
                EXPECT_EQ(file, "prog.c");
                EXPECT_EQ(entry->line, 1);
            }
            EXPECT_EQ(text.find(numbered(785, "main")), std::string::npos) << file << " " << entry->line;
            EXPECT_FALSE(file.empty() || file == "ERROR") << text;
        }
    }
}

TEST_F(MessagePlacesTest, AnUndeclaredNameIsOneErrorWhateverIsDoneWithIt)
{
    const char* const statements[] = {
        "y = 2;", "y += 2;", "y++;", "++y;", "--y;", "p = &y;", "y[0] = 1;", "*y = 1;", "y.m = 1;",
        "y->m = 1;", "y.m++;", "x = y[2];", "x = *y;", "x = y.m;", "x = y->m;", "x = sizeof y[1];",
        "x = sizeof y->m;", "x = sizeof *y;", "y[1][2] = 3;", "(y) = 4;", "y = x = 5;",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        const std::vector<Fault> faults =
            errorsOf(std::string("int x;\nint *p;\n\nmain()\n{\n    ") + statement + "\n    x = 1;\n}\n");
        // Not fatal, so that one failing statement does not keep the rest of the table from being
        // tried; the test for an empty list below then guards faults[0].
        EXPECT_EQ(faults.size(), 1u) << describe(faults);
        if (faults.empty())
            continue;
        EXPECT_EQ(faults[0].line, 6);
        EXPECT_EQ(faults[0].text, numbered(493, "y"));
    }
    // Each undeclared name is said, and a real fault after one still is.
    const std::vector<Fault> faults = errorsOf("int x;\nmain()\n{\n    y = 1;\n    z[1] = 2;\n    3 = x;\n}\n");
    ASSERT_GE(faults.size(), 3u) << describe(faults);
    EXPECT_EQ(faults[0].text, numbered(493, "y"));
    EXPECT_EQ(faults[1].text, numbered(493, "z"));
    for (size_t n = 2; n < faults.size(); ++n)
        EXPECT_EQ(faults[n].line, 6) << describe(faults);
}

TEST_F(MessagePlacesTest, ArgumentCountsAreSaidAtTheCallsParenthesis)
{
    // The count in the text is checked before the arguments are compiled,
    // the count compiled after the last one: a call with too few arguments
    // gets both, at the same place.
    const Holding<int16_t> level(gCompilerOptions[kOptionWarningLevel], 2);
    const Holding<int16_t> prototypes(gWarningWords.prototypes, 1);
    const Holding<int16_t> demotion(gWarningWords.demotion, 1);
    struct Case {
        const char* call;
        unsigned number;
        size_t count;
        int line;
        int column;
    };
    // With two parameters declared, a call with no argument expects 716 once, a call with one
    // expects it twice, and a call with three expects 715 once. Columns count from 1: in "    g =
    // f();" the parenthesis is the tenth character. In the last case the call ends on the next
    // line, yet the place stays at the parenthesis.
    const Case cases[] = {
        {"    g = f();\n", 716, 1, 5, 10},
        {"    g = f( );\n", 716, 1, 5, 10},
        {"    g = f(1);\n", 716, 2, 5, 10},
        {"  g = f(1, 2, 3);\n", 715, 1, 5, 8},
        {"    g = f\n(\n1\n);\n", 716, 2, 6, 1},
        {"    g = 1 + f(g +\n 1);\n", 716, 2, 5, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        clearErrorList();
        folder_.addFile("prog.c", std::string("int f(int a, int b)\n{\n    return a + b;\n}\nmain()\n{\n    int g;\n") +
                                      "\n" + c.call + "}\n");
        compileFile("prog.c");
        std::vector<const sError*> found;
        // These are warnings, which errorsOf would leave out, so the list is walked here for
        // entries of any kind that belong to prog.c.
        for (const sError* entry = gErrorState.head; entry; entry = entry->next)
            if (entry->file && withoutFolder(entry->file) == std::string("prog.c"))
                found.push_back(entry);
        ASSERT_EQ(found.size(), c.count) << joined();
        for (const sError* entry : found) {
            EXPECT_NE(entry->kind, kErrorKind) << entry->text;
            EXPECT_NE(std::string(entry->text).find(numbered(c.number)), std::string::npos) << entry->text;
            EXPECT_EQ(entry->line, c.line + 4) << entry->text;
            EXPECT_EQ(static_cast<int>(entry->column), c.column) << entry->text;
        }
    }
}

TEST_F(MessagePlacesTest, AnEmptyArgumentIsAnError)
{
    struct Case {
        const char* call;
        // Counted from 1. In "    g = f(,1, 2);" the comma after the parenthesis is at 11; in "
        // g = f(1, 2, );" the blank is passed over and the closing parenthesis is at 17.
        int column;
    };
    // The error stands where the empty argument ends.
    const Case cases[] = {
        {"    g = f(,1, 2);", 11}, {"    g = f(1, 2,);", 16}, {"    g = f(1,, 2);", 13}, {"    g = f(1, 2, );", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const std::vector<Fault> faults = errorsOf(
            std::string("int f(int a, int b, int c)\n{\n    return a;\n}\nint g;\nmain()\n{\n") + c.call + "\n}\n");
        ASSERT_EQ(faults.size(), 1u) << describe(faults);
        EXPECT_EQ(faults[0].line, 8);
        EXPECT_EQ(faults[0].text, numbered(452));
        const sError* entry = gErrorState.head;
        while (entry && entry->kind != kErrorKind)
            entry = entry->next;
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(static_cast<int>(entry->column), c.column);
    }
}

TEST_F(MessagePlacesTest, ACleanProgramGetsNoMessageAtAnyWarningLevel)
{
    // The kit's own header and libraries are compiled with every program:
    // a warning of theirs would stand in every compile's list.
    const Holding<int16_t> prototypes(gWarningWords.prototypes, 1);
    const Holding<int16_t> demotion(gWarningWords.demotion, 1);
    const Holding<int16_t> pointers(gWarningWords.pointers, 1);
    for (const int16_t warnings : {int16_t{1}, int16_t{2}}) {
        SCOPED_TRACE(warnings);
        const Holding<int16_t> level(gCompilerOptions[kOptionWarningLevel], warnings);
        // Needed in each round, or a message listed at level 1 would be blamed on level 2.
        clearErrorList();
        folder_.addFile("prog.c", "int g;\nmain()\n{\n    g = 1;\n}\n");
        compileFile("prog.c");
        // The whole list must be empty, so a warning in a file other than prog.c fails this too.
        EXPECT_EQ(gErrorState.head, nullptr) << joined();
    }
}

TEST_F(MessagePlacesTest, AConstantShiftCountOutOfRangeWarns)
{
    const Holding<int16_t> level(gCompilerOptions[kOptionWarningLevel], 2);
    // count and width of the warning; no warning where width is 0.
    struct Case {
        const char* statement;
        long count;
        int width;
    };
    // The width is that of the left operand, not of the count: "1 << 40L" expects 16. The edges
    // are tried on both sides, 15 and 31 without a warning, 16 and 32 with one. A negative count
    // warns, a count of 0 does not, and neither does "i << i", whose count is no constant.
    const Case cases[] = {
        {"l = 1L << 40;", 40, 32}, {"i = 1 << -1;", -1, 16},   {"i = 1 << 16;", 16, 16},
        {"l = 1L << 32;", 32, 32}, {"i = i >> 17;", 17, 16},   {"u = u << 16u;", 16, 16},
        {"l = l >> -3;", -3, 32},  {"i = 1 << 40L;", 40, 16},  {"i <<= 16;", 16, 16},
        {"l = 1L << 31;", 0, 0},   {"i = 1 << 15;", 0, 0},     {"i = i >> 0;", 0, 0},
        {"l = l << 16;", 0, 0},    {"u = u >> 15u;", 0, 0},    {"l = 1 << 3L;", 0, 0},
        {"i = i << i;", 0, 0},     {"if (i << 16) i = 1;", 16, 16}, {"while (i >> 16L) i = 1;", 16, 16},
        {"i = (i < 2 ? 1 : 2) << 20;", 20, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        clearErrorList();
        folder_.addFile("prog.c", std::string("int i;\nunsigned u;\nlong l;\nmain()\n{\n    ") + c.statement +
                                      "\n}\n");
        compileFile("prog.c");
        std::vector<const sError*> found;
        for (const sError* entry = gErrorState.head; entry; entry = entry->next)
            if (entry->file && withoutFolder(entry->file) == std::string("prog.c"))
                found.push_back(entry);
        ASSERT_EQ(found.size(), c.width ? 1u : 0u) << joined();
        if (!c.width)
            continue;
        EXPECT_EQ(found[0]->kind, kSeriousWarningKind);
        EXPECT_EQ(found[0]->line, 6);
        const std::string text = numbered(2180, c.count, c.width);
        // Searching for an empty string succeeds in any text, so the check below would prove
        // nothing if the number gave no message.
        ASSERT_FALSE(text.empty());
        EXPECT_NE(std::string(found[0]->text).find(text), std::string::npos) << found[0]->text;
    }
}

}  // namespace
