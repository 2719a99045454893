// Recovery after an error, compiled whole after the kit's BIOS: one mistake
// in each place a declaration or statement stands gets one message on its
// line and nothing after it; the list keeps whole messages in line and
// column order; a pointer to a structure given 0 is no structure assigned.
#include "tests/compcore/driver/driver_fixture.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include "compcore/base/target_cpu.h"

#include "compcore/diag/cc_er.h"

#include <string>
#include <vector>

namespace {

// A message the list must hold, with the program line it is expected on, counted from 1.
struct Said {
    unsigned number;
    int line;
};

// The entries of said stand in list order, because the test matches them with the list index by
// index: {2269, 2} comes before {2267, 3}.
struct Mistake {
    const char* place;
    std::string program;
    std::vector<Said> said;
};

const Mistake kMistakes[] = {
    {"file scope: two names without a comma", "int a b;\nint g;\nmain()\n{\n    g = 1;\n}\n", {{2100, 1}}},
    {"file scope: a ';' missing at the line's end", "int g\nint h;\nmain()\n{\n    h = 1;\n    g = h;\n}\n",
     {{2051, 2}}},
    {"a function body's declarations", "int g;\nmain()\n{\n    int x y;\n    int k;\n\n    k = 2;\n    g = k;\n}\n",
     {{2051, 4}}},
    {"a statement: an operand missing", "int g;\nmain()\n{\n    g = 1 +;\n    g = 2;\n}\n", {{452, 4}}},
    {"a statement: a stray token", "int g;\nmain()\n{\n    g = 3 @ 4;\n    g = 2;\n}\n", {{2051, 4}}},
    {"a statement: a ')' missing", "int g;\nmain()\n{\n    g = (1 + 2;\n    g = 2;\n}\n", {{758, 4}}},
    {"a call's arguments: the ')' missing",
     "int g;\nint f(int a, int b)\n{\n    return a + b;\n}\nmain()\n{\n    g = f(1, 2;\n    g = f(3, 4);\n}\n",
     {{758, 8}}},
    {"an initialiser", "const int t[2] = {1, @};\nint g;\nmain()\n{\n    g = t[0];\n}\n", {{452, 1}}},
    {"an if's condition", "int g;\nmain()\n{\n    if (g == ) g = 1;\n    g = 2;\n}\n", {{452, 4}}},
    {"a loop's condition", "int g;\nmain()\n{\n    while (g <)\n        g--;\n    g = 2;\n}\n", {{452, 4}}},
    {"a case label",
     "int g;\nmain()\n{\n    switch (g) {\n    case zz:\n        g = 1;\n        break;\n    case 2:\n        g = 3;\n    "
     "}\n}\n",
     {{493, 5}}},
    {"a macro's expansion", "#define BAD (1 +)\nint g;\nmain()\n{\n    g = BAD;\n    g = 2;\n}\n", {{452, 5}}},
    {"a costatement: an undeclared name, once",
     "int g;\nmain()\n{\n    for (;;) {\n        costate {\n            g = nosuch + 1;\n            waitfor(g > 2);\n"
     "            g = nosuch;\n        }\n        g = 1;\n    }\n}\n",
     {{493, 6}}},
    {"an undeclared name: once in each function",
     "int g;\nint f()\n{\n    g = nosuch;\n    g = nosuch + 1;\n    return g;\n}\nmain()\n{\n    g = nosuch;\n}\n",
     {{493, 4}, {493, 10}}},
    {"a directive read inside a declaration says its own message",
     "int v;\nint v;\n#if NOTDEFINED\nint w;\n#endif\nmain()\n{\n    v = 1;\n}\n", {{2269, 2}, {2267, 3}}},
    {"a structure named before its definition: a pointer to it given 0 or an address",
     "struct node;\nstruct list {\n    struct node *head;\n};\nstruct node {\n    int v;\n    struct node *next;\n};\n"
     "struct list l;\nstruct node n1;\nmain()\n{\n    struct node b;\n\n    b.next = 0;\n    l.head = &n1;\n"
     "    b.v = 1;\n}\n",
     {{2217, 1}}},
};

// Whether a listed entry is the numbered message.
bool isNumber(const sError* entry, unsigned number)
{
    // The space before the number and the colon after it make the match whole: 452 is sought as "
    // 452:", which neither 2452 nor 4521 contains.
    const std::string said = numberedMessage(entry->kind, entry->text);
    return said.find(" " + std::to_string(number) + ":") != std::string::npos;
}

class ErrorRecoveryTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // A fatal failure in SetUp keeps googletest from running the test body, so no program is
        // compiled after a BIOS whose result has the bit of value 2 set.
        ASSERT_EQ(compileBios() & 2, 0) << joined();
    }

    // The pointers lead to the list's own entries, and each call starts by clearing that list, so
    // a caller must finish with one result before asking for the next.
    std::vector<const sError*> compiled(const std::string& program)
    {
        // Without this, messages from the BIOS or the preceding program would be counted with this
        // program's.
        clearErrorList();
        folder_.addFile("prog.c", program);
        compileFile("prog.c");
        std::vector<const sError*> found;
        for (const sError* entry = gErrorState.head; entry; entry = entry->next)
            found.push_back(entry);
        return found;
    }

    // Reads the list as it stands at the moment of the call, so as failure text it shows the
    // program compiled last.
    static std::string listedText()
    {
        std::string text;
        for (const sError* entry = gErrorState.head; entry; entry = entry->next)
            text += "(" + std::to_string(entry->line) + "," + std::to_string(entry->column) + ") " + entry->text + "\n";
        return text;
    }
};

TEST_F(ErrorRecoveryTest, OneMistakeInEachPlaceIsOneMessageOnItsLine)
{
    for (const Mistake& m : kMistakes) {
        SCOPED_TRACE(std::string(m.place) + ":\n" + m.program);
        const std::vector<const sError*> found = compiled(m.program);
        // Asserted before the loop, which reads found[i] for each expected entry. A surplus
        // message fails here as well, and a failure ends the test, leaving the later rows untried.
        ASSERT_EQ(found.size(), m.said.size()) << listedText();
        for (size_t i = 0; i < m.said.size(); ++i) {
            EXPECT_TRUE(isNumber(found[i], m.said[i].number)) << "expected " << m.said[i].number << ":\n" << listedText();
            EXPECT_EQ(found[i]->line, m.said[i].line) << listedText();
        }
    }
}

// An expression an error cut short, whose value a statement still takes
// (a return), with the IDE's settings (run-time checks on an index push
// onto the stack): the next statement's expression is not found to leave
// the stack unbalanced. Compiled to files as the IDE does, on each CPU.
TEST_F(ErrorRecoveryTest, AValueCutShortByAnErrorLeavesTheNextStatementsStackAlone)
{
    // In each form a left operand (t[a], a sum in progress or *p) has already been read when the
    // parenthesis turns out to lack its ')'.
    const char* const kReturns[] = {"return t[a] - (1 || 2;", "return t[a] + t[a - 1] * (0 || 3;",
                                    "return *p - (1 || 2;"};
    for (const char* statement : kReturns) {
        const std::string program = std::string("int g;\nint t[3];\nint *p;\nint f(int a)\n{\n    if (a)\n        ") +
                                    statement + "\n    for (g = 0; g < 2; g++)\n        a = a + g;\n    return a;\n}\n"
                                    "main()\n{\n    p = t;\n    g = f(1);\n}\n";
        folder_.addFile("cut.c", program);
        for (int cpu : {kMakerCpu, kZ180Cpu}) {
            SCOPED_TRACE(std::string(statement) + (cpu == kZ180Cpu ? " for the Z180" : " for the maker's CPU"));
            CompileFileOptions options;
            options.cpu = cpu;
            options.libDir = folder_.file("Lib.dir");
            options.bios = folder_.file(cpu == kZ180Cpu ? "Z180Bios.c" : "PallexBios.c");
            options.program = folder_.file("cut.c");
            std::vector<std::string> lines;
            EXPECT_EQ(compileFileToImages(options, lines), kCompileFailed);
            std::string listed;
            for (const std::string& line : lines)
                listed += line + "\n";
            // A false complaint about the loop after the return would add a second line and fail
            // here. The assertion also guards the reads of lines[0] below.
            ASSERT_EQ(lines.size(), 1u) << listed;
            EXPECT_NE(lines[0].find("(7,"), std::string::npos) << listed;
            EXPECT_NE(lines[0].find("error 758:"), std::string::npos) << listed;
        }
    }
}

TEST_F(ErrorRecoveryTest, TheListKeepsWholeMessagesInLineAndColumnOrder)
{
    // A structure defined in a block: the suggestion keeps its members, and
    // a long one is listed whole.
    const std::string members = "int first_member_of_the_record; int second_member_of_the_record; "
                                "long third_member_of_the_record; char fourth_member_of_the_record;";
    const std::vector<const sError*> found =
        compiled("int g;\nmain()\n{\n    g = 1;\n    {\n        struct P { " + members + " } p;\n        p.first_member_of_the_record = 2;\n    }\n}\n");
    ASSERT_EQ(found.size(), 1u) << listedText();
    const std::string text = found[0]->text;
    EXPECT_NE(text.find("'struct P { " + members + " } p;'"), std::string::npos) << text;
    // The quoted declaration alone has 149 characters: 131 of members, 12 before them and 6 after,
    // quotes included. The whole message must therefore carry at least 31 more, and one cut at 179
    // characters fails.
    EXPECT_GT(text.size(), 179u);
    EXPECT_TRUE(isNumber(found[0], 2192)) << text;

    // Two messages of one line: in column order.
    const std::vector<const sError*> two = compiled("int c;\nmain()\n{\n    c = nosuch; c = L'A';\n    c = 1;\n}\n");
    ASSERT_EQ(two.size(), 2u) << listedText();
    EXPECT_LT(two[0]->column, two[1]->column) << listedText();
    EXPECT_TRUE(isNumber(two[0], 493)) << listedText();
    EXPECT_TRUE(isNumber(two[1], 2214)) << listedText();
}

}  // namespace
