// Programs a user can write by mistake, compiled whole after the kit's BIOS:
// each compiles as written or gets one clear message at the line of its
// fault, and nothing ends the compile early or compiles what the program
// does not say (a long line's tail, a cut word).
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/diag/cc_er.h"
#include "compcore/input/char_class.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One listed error: where and what (the text without "<file>: ERROR: ").
struct Fault {
    int line;
    int column;
    std::string text;
    std::string file;   // the name without its folder
};

class SourceLinesTest : public DriverTest {
protected:
    // The program after the BIOS that SetUp compiled once.
    int compileProgramText(const std::string& text)
    {
        folder_.addFile("prog.c", text);
        return compileFile("prog.c");
    }

    static std::vector<Fault> errors()
    {
        std::vector<Fault> found;
        for (const sError* entry = gErrorState.head; entry; entry = entry->next) {
            if (entry->kind != kErrorKind)
                continue;
            const std::string text = entry->text;
            const size_t at = text.find(": ERROR: ");
            std::string file = entry->file ? entry->file : "";
            file = file.substr(file.find_last_of("\\/") + 1);
            found.push_back({entry->line, entry->column, at == std::string::npos ? text : text.substr(at + 9), file});
        }
        return found;
    }

    void SetUp() override
    {
        DriverTest::SetUp();
        ASSERT_EQ(compileBios() & 2, 0) << joined();
    }
};

constexpr char kMain[] = "main()\n{\n}\n";

// The double-byte set of the Japanese code page, whatever code page Wine runs
// with, while it lives.
class DoubleByteClasses {
public:
    DoubleByteClasses() : previous_(setCharClassTests({isLead, isLetter})) { buildCharClassTable(); }
    ~DoubleByteClasses()
    {
        setCharClassTests(previous_);
        buildCharClassTable();
    }
    DoubleByteClasses(const DoubleByteClasses&) = delete;
    DoubleByteClasses& operator=(const DoubleByteClasses&) = delete;

private:
    static bool isLead(uint8_t code) { return (code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC); }
    static bool isLetter(uint8_t code) { return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'); }
    CharClassTests previous_;
};

// A line of the given length: the head, then filler, then the tail.
std::string lineOf(size_t length, const std::string& head, char filler, const std::string& tail)
{
    std::string line = head;
    if (line.size() + tail.size() < length)
        line.append(length - line.size() - tail.size(), filler);
    return line + tail;
}

// An expression of about the given length that adds up to a known value.
std::string sumOfOnes(size_t length, int& value)
{
    std::string text = "1";
    value = 1;
    while (text.size() + 2 < length) {
        text += "+1";
        ++value;
    }
    return text;
}

TEST_F(SourceLinesTest, ALongLineIsReadWholeNeverAsTwoLines)
{
    for (size_t length : {250u, 256u, 1000u, 20000u}) {
        int value = 0;
        const std::string sum = sumOfOnes(length, value);
        // A string's bytes go to root code, which holds a few thousand.
        const size_t stringLength = length < 3000 ? length : 3000;
        const std::string rows[] = {
            // The tail of a long comment must not become code.
            lineOf(length, "// ", 'c', " g = 2;") + "\nint g;\n",
            lineOf(length, "/* ", 'c', " */ int g;") + "\n",
            lineOf(length, "// ", 'c', " #error tail") + "\n",
            // A long string, expression and macro body are taken whole.
            lineOf(stringLength, "char s[] = \"", 's', "\";") + "\n",
            "int v = " + sum + ";\n",
            "#define SUM " + sum + "\nint w = SUM;\n",
        };
        for (const std::string& row : rows) {
            EXPECT_EQ(compileProgramText(row + kMain), 0)
                << "length " << length << ": " << row.substr(0, 40) << " " << joined();
        }
    }
}

TEST_F(SourceLinesTest, ALineLongerThanTheLimitIsOneMessageAtItsLine)
{
    const std::string longComment = "// " + std::string(100000, 'c') + " g = 2;";
    const std::string rows[] = {
        longComment,
        "char s[] = \"" + std::string(100000, 's') + "\";",
        "#define BIG " + std::string(100000, '1'),
        "/* a */ int v = 1" + std::string(50000, ' ') + std::string(50000, '1') + ";",
    };
    for (const std::string& row : rows) {
        compileProgramText("int g;\n" + row + "\n" + kMain);
        const std::vector<Fault> faults = errors();
        ASSERT_EQ(faults.size(), 1u) << row.substr(0, 20) << " " << joined();
        EXPECT_EQ(faults[0].line, 2) << row.substr(0, 20);
        EXPECT_EQ(faults[0].text, numbered(2169, 32000)) << row.substr(0, 20);
    }
}

TEST_F(SourceLinesTest, ANulByteIsOneMessageAndTheRestOfItsLineIsRead)
{
    std::string text = "int g;\nint h;";
    text += '\0';
    text += " int k;\nmain()\n{\n    k = 1;\n}\n";
    compileProgramText(text);
    const std::vector<Fault> faults = errors();
    ASSERT_EQ(faults.size(), 1u) << joined();
    EXPECT_EQ(faults[0].line, 2);
    EXPECT_EQ(faults[0].column, 7);
    EXPECT_EQ(faults[0].text, numbered(2170));
}

TEST_F(SourceLinesTest, LengthWithoutASymbolIsAnErrorNotACrash)
{
    const struct {
        const char* text;
        int line;
    } rows[] = {
        {"main()\n{\n#asm\n    ld hl,@LENGTH\n#endasm\n}\n", 4},
        {"#asm\n    ld hl,@length\n#endasm\nmain()\n{\n}\n", 2},
        {"#asm\nhere:\n    ld hl,@LENGTH\n#endasm\nmain()\n{\n}\n", 3},
    };
    for (const auto& row : rows) {
        compileProgramText(row.text);
        const std::vector<Fault> faults = errors();
        ASSERT_EQ(faults.size(), 1u) << row.text << joined();
        EXPECT_EQ(faults[0].text, numbered(2167)) << row.text;
        EXPECT_EQ(faults[0].line, row.line) << row.text;
    }
}

TEST_F(SourceLinesTest, AnIfLeftOpenIsNamedAtTheEndOfTheProgram)
{
    const struct {
        const char* text;
        int line;
    } rows[] = {
        {"int g;\n#if 1\nmain()\n{\n}\n", 2},
        {"#ifdef NOPE\nint g;\n#else\nmain()\n{\n}\n", 1},
        {"#if 1\n#if 0\n#endif\nmain()\n{\n}\n", 1},
    };
    for (const auto& row : rows) {
        compileProgramText(row.text);
        const std::vector<Fault> faults = errors();
        ASSERT_EQ(faults.size(), 1u) << row.text << joined();
        EXPECT_EQ(faults[0].text, numbered(2173, row.line)) << row.text;
    }
    // A group that hides main leaves the program without one, and says why.
    compileProgramText("int g;\n#if 0\nmain()\n{\n}\n");
    EXPECT_TRUE(listed(2173, 2)) << joined();
}

TEST_F(SourceLinesTest, AnItemTheProgramLeavesUnfinishedIsSaidInTheProgram)
{
    // Each program ends on line 4 in the middle of an item; the library code
    // that follows it (the kit's RTFRAME.LIB first) must not complete it.
    DoubleByteClasses doubleBytes;
    const std::string rows[] = {
        std::string(kMain) + "\x81",   // a lone lead byte, then the end of the file
        std::string(kMain) + "\x81\n",
        std::string(kMain) + "x",
        std::string(kMain) + "int g",
        std::string(kMain) + "int g = 1 +\n",
        "#define TWO(a, b) a\nmain()\n{\n}\nint g = TWO(1,",
    };
    for (const std::string& row : rows) {
        compileProgramText(row);
        const std::vector<Fault> faults = errors();
        ASSERT_FALSE(faults.empty()) << row;
        for (const Fault& fault : faults) {
            EXPECT_EQ(fault.file, "prog.c") << row << " " << fault.text;
            EXPECT_EQ(fault.line, row[0] == '#' ? 5 : 4) << row << " " << fault.text << joined();
        }
    }
    // A program that ends without a line feed still gets the library code
    // it needs.
    EXPECT_EQ(compileProgramText("long g;\nmain()\n{\n    g = g * 3L;\n}"), 0) << joined();
}

TEST_F(SourceLinesTest, AByteOrderMarkIsNoPartOfTheProgram)
{
    EXPECT_EQ(compileProgramText("\xEF\xBB\xBFint g;\nmain()\n{\n    g = 1;\n}\n"), 0) << joined();
}

TEST_F(SourceLinesTest, FormFeedsAndVerticalTabsBetweenTokensAreBlanks)
{
    EXPECT_EQ(compileProgramText("int\vh;\nint\fk;\n\f\nmain()\v{\n\f    h = 1;\v k\f=\v2;\n"
                                 "#asm\n\vld\va,\v1\n\fld\fb,\f2\n#endasm\n}\n"),
              0)
        << joined();
}

TEST_F(SourceLinesTest, CarriageReturnsWithoutLineFeedsAreSaidOnce)
{
    compileProgramText("int g;\rint h;\rint k;\r\nmain()\r{\r}\r\n");
    const std::string said = numbered(2174);
    int count = 0;
    for (const std::string& message : messages())
        count += message.find(said.substr(0, 40)) != std::string::npos ? 1 : 0;
    EXPECT_EQ(count, 1) << joined();
}

TEST_F(SourceLinesTest, WhatTheProgramLeavesOpenIsSaidInTheProgram)
{
    const std::string rows[] = {
        "main()\n{\n}\n/* never closed\n",
        "main()\n{\n}\n#if 1\n/* never closed\n",
    };
    for (const std::string& row : rows) {
        compileProgramText(row);
        const std::vector<Fault> faults = errors();
        ASSERT_FALSE(faults.empty()) << row;
        for (const Fault& fault : faults)
            EXPECT_EQ(fault.file, "prog.c") << row << " " << fault.text;
    }
}

TEST_F(SourceLinesTest, LinesPastTheLastNumberAMessageCanNameAreNotWrappedRound)
{
    // An error on line 70,003 was listed at line 4,467 (70,003 - 65,536).
    std::string text = "main()\n{\n}\n";
    text += std::string(69999, '\n');
    text += "int = 5;\n";
    compileProgramText(text);
    const std::vector<Fault> faults = errors();
    ASSERT_FALSE(faults.empty()) << joined();
    for (const Fault& fault : faults)
        EXPECT_EQ(fault.line, 32767) << fault.text;
    const std::vector<std::string> listedTexts = messages();
    const std::string limit = numbered(2175, 32767, 32767);
    EXPECT_TRUE(std::any_of(listedTexts.begin(), listedTexts.end(), [&](const std::string& message) {
        return message.find(limit) != std::string::npos;
    })) << joined();
}

}  // namespace
