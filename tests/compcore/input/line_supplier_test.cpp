// The line supplier over the library fixture: prologue, program, "#use"d
// headers and needed bodies, each line with its file and number.
#include "tests/compcore/input/library_fixture.h"

#include "tests/support/in_memory_editor.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/version.h"
#include "compcore/driver/compile_info.h"
#include "compcore/input/directives.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Tests here take lines from the supplier in three ways: by calling nextSourceLine directly and
// checking each returned text, by running compileAll and comparing what delivered() recorded, or
// by stepping readLogicalLine and processDirectives by hand to stop at a chosen line. The helpers
// build and filter the recorded lists. Expected entries leave their text empty although the
// delivered ones carry text, so list comparison rests on file and line number, and texts are
// checked separately by index.
class LineSupplierTest : public LibraryTest {
protected:
    // The delivered lines that carry a file and number.
    static std::vector<Delivered> numbered()
    {
        // Prologue lines have a negative number and drop out here, which is why the expected lists
        // begin at DEFAULT.H. The order of delivery is kept, and the tests depend on it.
        std::vector<Delivered> lines;
        for (const Delivered& line : delivered())
            if (line.line >= 0)
                lines.push_back(line);
        return lines;
    }
    static std::vector<Delivered> range(const char* file, int first, int last)
    {
        std::vector<Delivered> lines;
        for (int line = first; line <= last; ++line)
            lines.push_back({file, line, ""});
        return lines;
    }
    static void append(std::vector<Delivered>& to, const std::vector<Delivered>& more)
    {
        to.insert(to.end(), more.begin(), more.end());
    }
    // Assigned to gPhysicalLineSupplier after startCompile, this passes lines straight through and
    // adds nothing to delivered(). Tests that use it must check the returned text themselves.
    static const char* next() { return nextSourceLine(); }
    static bool endsWith(const std::string& text, const std::string& end)
    {
        // The size test has to come first: the sizes are unsigned, so the subtraction would wrap
        // to a huge position if end were longer than text, and compare would throw. Messages are
        // matched by their ending so that whatever precedes the formatted text does not matter.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
};

// Delivered program lines count from 0, so the five lines here are PROG.C 0 to 4. The closing line
// feed yields one more, empty line, PROG.C 5.
const std::string kProgram = "#use \"mathx.lib\"\r\nint main(void)\r\n{\r\n    return mx_square(3);\r\n}\r\n";

}  // namespace

TEST_F(LineSupplierTest, PrologueWithAndWithoutTheBios)
{
    load();
    char version[64];
    // The expected hexadecimal text is formed from getVersionCode, so the test holds for whatever
    // version is built.
    std::snprintf(version, sizeof version, "0x%x", getVersionCode());
    startCompile("first\r\n");
    gPhysicalLineSupplier = next;
    gCompileWithBios = 1;
    EXPECT_STREQ(nextSourceLine(), "#define ROM 0");
    EXPECT_EQ(std::string(nextSourceLine()), std::string("#define CC_VER ") + version);
    EXPECT_STREQ(nextSourceLine(), "");
    EXPECT_EQ(std::string(nextSourceLine()), std::string("#define __Vireon__ ") + version);
    // The call that finds the countdown at 1 delivers the first program line.
    EXPECT_STREQ(nextSourceLine(), "first");
    EXPECT_EQ(gInputState, kInputProgram);
    EXPECT_STREQ(nextSourceLine(), "");   // the read that meets the end
    EXPECT_EQ(nextSourceLine(), nullptr);
    EXPECT_EQ(nextSourceLine(), nullptr);

    // Without the BIOS the prologue is still four lines long, but the defines give way to empty
    // lines and the third line brings in default.h through an ordinary "#use".
    gCompileWithBios = 0;
    startCompile("");
    gPhysicalLineSupplier = next;
    EXPECT_STREQ(nextSourceLine(), "");
    EXPECT_STREQ(nextSourceLine(), "");
    EXPECT_STREQ(nextSourceLine(), "#use default.h");
    EXPECT_STREQ(nextSourceLine(), "");
    // An empty program with nothing pending: its end follows the prologue
    // and stays the end until the front end goes on; then nothing follows.
    EXPECT_EQ(nextSourceLine(), nullptr);
    EXPECT_EQ(nextSourceLine(), nullptr);
    EXPECT_TRUE(continueAfterProgramEnd());
    EXPECT_FALSE(continueAfterProgramEnd());
    EXPECT_EQ(nextSourceLine(), nullptr);
    EXPECT_EQ(gInputState, kInputBodies);
}

TEST_F(LineSupplierTest, ProgramHeadersAndNeededBodiesInOrder)
{
    load();
    addPendingGlobalName("mx_long");
    addPendingGlobalName("mx_square");
    // A pending name that no used library defines must simply stay unresolved: listed() is
    // expected to be empty after the compile.
    addPendingGlobalName("no_library_defines_this");
    // The body of mx_square needs mx_mul, which nothing else needs.
    pendingOnLine().push_back({"return mx_mul(x, x);", "mx_mul"});
    startCompile(kProgram);
    compileAll();
    EXPECT_TRUE(listed().empty()) << (listed().empty() ? "" : listed()[0].text);

    std::vector<Delivered> expected = {{"DEFAULT.H", 2, ""}, {"PROG.C", 0, ""}, {"MATHX.LIB", 11, ""}};
    append(expected, range("MATHX.LIB", 20, 22));
    append(expected, {{"MATHX.LIB", 33, ""}});
    append(expected, range("PROG.C", 1, 5));
    append(expected, range("MATHX.LIB", 12, 17));   // mx_square's body
    append(expected, range("MATHX.LIB", 23, 31));   // mx_mul's, pulled for mx_square
    append(expected, {{"MATHX.LIB", 34, ""}, {"MATHX.LIB", 35, ""}, {"MATHX.LIB", 36, ""}});
    EXPECT_EQ(numbered(), expected);

    const auto lines = numbered();
    // Stops the test on a size mismatch, since the fixed indexes below would otherwise run past
    // the end. They follow from the list above: 0 is DEFAULT.H, 1 is PROG.C 0, 2 to 6 are the five
    // header lines, 7 to 11 are PROG.C 1 to 5, and 12 is the first body line, MATHX.LIB 12.
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[2].text, "int mx_square(int x);");
    EXPECT_EQ(lines[11].text, "");   // the program ends with a line feed
    EXPECT_EQ(lines[12].text, "/*** endheader */");
    // The 302-character line comes whole.
    EXPECT_EQ(lines[lines.size() - 2].text, "int mx_long_value; /* " + std::string(270, 'L') + " */");
    EXPECT_EQ(lines.back().text, "int mx_long_after;");
    EXPECT_NE(std::find(progress().begin(), progress().end(),
                        formatted(140, "mx_square", installed("MATHX.LIB").c_str())),
              progress().end());
}

TEST_F(LineSupplierTest, UseMatchesByFileNameOnceAndReportsUnknownNames)
{
    load();
    // The name is read as a string literal's text: its backslashes doubled.
    startCompile("#use \"C:\\\\elsewhere\\\\Mathx.Lib\"\r\n#use mathx.lib\r\n#use x\r\nint y;\r\n");
    compileAll();
    const auto lines = numbered();
    // Headers once: 5 header lines of MATHX.LIB in all.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Delivered& d) { return d.file == "MATHX.LIB"; }),
              5);
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_TRUE(endsWith(messageOf(listed()[0]), formatted(2002, "X", install().file("Lib.dir").c_str())));
    EXPECT_EQ(listed()[0].line, 3);
}

TEST_F(LineSupplierTest, AUseInAHeaderIsReadFirst)
{
    install().write("OUTER.LIB", "/*** beginheader o1 */\r\n#use \"mathx.lib\"\r\nint o1;\r\n/*** endheader */\r\n");
    // The new library must be entered in Lib.dir before load(), as that is where the set of known
    // libraries is read.
    install().write("Lib.dir", install().read("Lib.dir") + "OUTER.LIB\r\n");
    install().setTime("Lib.dir", kBaseTime + 1);
    load();
    startCompile("#use \"outer.lib\"\r\nint p;\r\n");
    compileAll();
    std::vector<Delivered> expected = {{"DEFAULT.H", 2, ""}, {"PROG.C", 0, ""}, {"OUTER.LIB", 1, ""},
                                       {"MATHX.LIB", 11, ""}};
    append(expected, range("MATHX.LIB", 20, 22));
    append(expected, {{"MATHX.LIB", 33, ""}, {"OUTER.LIB", 2, ""}});
    append(expected, range("PROG.C", 1, 2));
    EXPECT_EQ(numbered(), expected);
}

TEST_F(LineSupplierTest, LongProgramLinesComeWholeOrNotAtAll)
{
    load();
    const std::string longLine(300, 'p');
    // One place of kSupplierLineSize is not available for text, so this is the longest line that
    // fits. The program holds it once as it is and once with an extra "q", testing both sides of
    // the limit.
    const std::string longest(kSupplierLineSize - 1, 'q');
    startCompile("int a;\r\n" + longLine + "\r\n" + longest + "\r\n" + longest + "q\r\nint b;");
    gPhysicalLineSupplier = next;
    for (int i = 0; i < 4; ++i)
        nextSourceLine();   // the prologue
    EXPECT_STREQ(nextSourceLine(), "int a;");
    EXPECT_EQ(currentLineCounter(), 0);
    EXPECT_EQ(std::string(nextSourceLine()), longLine);
    EXPECT_EQ(currentLineCounter(), 1);
    EXPECT_TRUE(std::string(nextSourceLine()) == longest);
    EXPECT_EQ(currentLineCounter(), 2);
    EXPECT_TRUE(listed().empty());
    // One character more: the line is refused at its number, never split.
    EXPECT_STREQ(nextSourceLine(), "");
    EXPECT_EQ(currentLineCounter(), 3);
    ASSERT_EQ(listed().size(), 1u);
    // The refused line is the fourth in the program: the counter, starting at 0, stands at 3,
    // while the message says 4. Reading continues with the next line, so one overlong line does
    // not disturb the numbering after it.
    EXPECT_EQ(listed()[0].line, 4);
    char refused[256];
    std::snprintf(refused, sizeof refused, loadResourceString(2169), kSupplierLineSize - 1);
    EXPECT_TRUE(endsWith(messageOf(listed()[0]), refused));
    EXPECT_STREQ(nextSourceLine(), "int b;");
    EXPECT_EQ(currentLineCounter(), 4);
    // No line feed at the end: no further empty line.
    EXPECT_EQ(nextSourceLine(), nullptr);
}

TEST_F(LineSupplierTest, TheEncipheredLibrarySuppliesLikeItsPlainSource)
{
    load();
    addPendingGlobalName("sc_long");
    addPendingGlobalName("sc_hidden");
    startCompile("#use secret.lib\r\nint q;\r\n");
    compileAll();
    EXPECT_TRUE(listed().empty()) << listed()[0].text;
    std::vector<Delivered> expected = {{"DEFAULT.H", 2, ""}, {"PROG.C", 0, ""}, {"SECRET.LIB", 2, ""},
                                       {"SECRET.LIB", 12, ""}, {"PROG.C", 1, ""}, {"PROG.C", 2, ""}};
    append(expected, range("SECRET.LIB", 3, 10));
    append(expected, {{"SECRET.LIB", 13, ""}, {"SECRET.LIB", 14, ""}, {"SECRET.LIB", 15, ""}});
    EXPECT_EQ(numbered(), expected);
    const auto lines = numbered();
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[2].text, "int sc_hidden(void);");
    EXPECT_EQ(lines[lines.size() - 2].text, "int sc_long_value; /* " + std::string(270, 'S') + " */");
    // The progress line of a pulled enciphered module shows no name.
    EXPECT_NE(std::find(progress().begin(), progress().end(), formatted(140, "", installed("SECRET.LIB").c_str())),
              progress().end());
}

TEST_F(LineSupplierTest, OneModuleNameInTwoUsedLibrariesIsFatal)
{
    // MATHX.LIB already has a module called mx_add. Either library could be used alone; the clash
    // arises when the second "#use" brings the same name in again, and the compile is abandoned by
    // an exception after the message is listed.
    install().write("DUP.LIB", "/*** beginheader mx_add */\r\nint mx_add(int a, int b);\r\n/*** endheader */\r\n");
    install().write("Lib.dir", install().read("Lib.dir") + "DUP.LIB\r\n");
    load();
    startCompile("#use mathx.lib\r\n#use dup.lib\r\n");
    EXPECT_THROW(compileAll(), xCCErrOvflo);
    ASSERT_FALSE(listed().empty());
    EXPECT_TRUE(endsWith(messageOf(listed().back()), formatted(527, "mx_add", installed("DUP.LIB").c_str())));
}

TEST_F(LineSupplierTest, AModuleAlreadyLinkedIsNotHandedOutAgain)
{
    load();
    addPendingGlobalName("mx_add");
    addPendingGlobalName("mx_mul");
    startCompile("#use mathx.lib\r\n");
    compileAll();
    // mx_mul pulls its module; mx_add (same module, never defined here, so
    // not pruned) meets it linked: 521, and no body is read twice.
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_TRUE(endsWith(messageOf(listed()[0]), formatted(521, "mx_add", installed("MATHX.LIB").c_str())));
    const auto lines = numbered();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Delivered& d) { return d.line == 24; }), 1);
}

TEST_F(LineSupplierTest, AfterACompileWithTheBiosItsLibrariesStaySatisfied)
{
    gCompileWithBios = 1;
    load();
    // Recording stays off for the BIOS compile and is switched on for the program-only compile
    // below, so that releaseUsedModules can later take out just what the latter entered.
    setModuleRecording(gModuleMaster, false);
    startCompile("#use mathx.lib\r\n");
    compileAll();
    endCompile();
    EXPECT_TRUE(listed().empty());

    // A program-only compile: quick load, recording on.
    gCompileWithBios = 0;
    gModuleMaster->releaseUsedModules();
    load(true);
    clearUsedModules(gModuleMaster);
    setModuleRecording(gModuleMaster, true);
    delivered().clear();
    addPendingGlobalName("mx_square");
    startCompile("#use mathx.lib\r\nint r;\r\n");
    compileAll();
    EXPECT_TRUE(listed().empty()) << (listed().empty() ? "" : listed()[0].text);
    auto lines = numbered();
    // No headers again, but the body is pulled by name.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Delivered& d) { return d.line == 11; }), 0);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Delivered& d) { return d.line == 13; }), 1);
    endCompile();

    // A non-quick load takes the names out: "#use" reads the headers again.
    load();
    clearLinkedFlags(gModuleMaster);
    delivered().clear();
    startCompile("#use mathx.lib\r\n");
    compileAll();
    lines = numbered();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Delivered& d) { return d.line == 11; }), 1);
    EXPECT_TRUE(listed().empty());
    endCompile();

    // What a program-only compile entered leaves again.
    EXPECT_NE(gModuleMaster->contains(ModName{QnString("mx_square"), nullptr}), nullptr);
    gModuleMaster->releaseUsedModules();
    EXPECT_EQ(gModuleMaster->contains(ModName{QnString("mx_square"), nullptr}), nullptr);
}

TEST_F(LineSupplierTest, WatchCompileReadsTheEditorThenTheLineArray)
{
    load();
    setInMemoryEditor("C:\\W.C", {"void f()", "{", "  int i;", "  i = 2;", "}"});
    gWatchCompileMode = 1;
    gTempCompileMode = 1;
    gPhysicalLineSupplier = next;
    resetSourceInput(3, 3);
    EXPECT_STREQ(nextSourceLine(), "int i;");
    EXPECT_EQ(currentLineCounter(), 2);
    EXPECT_STREQ(nextSourceLine(), "  i = 2;");
    EXPECT_EQ(currentLineCounter(), 3);
    // The null pointer ends the array and has to be copied along with the statement. Only pointers
    // are copied into gLineArray, so the strings must outlive their use; a literal does.
    const char* statement[] = {"i + 1;", nullptr};
    std::memcpy(gLineArray, statement, sizeof statement);
    useLineArray();
    EXPECT_STREQ(nextSourceLine(), "i + 1;");
    EXPECT_EQ(nextSourceLine(), nullptr);
    EXPECT_EQ(nextSourceLine(), nullptr);

    // An editor line too long for the supplier is an error, never cut text.
    setInMemoryEditor("C:\\W.C", {std::string(kSupplierLineSize, 'w')});
    resetSourceInput(1, 1);
    try {
        nextSourceLine();
        ADD_FAILURE() << "no xWatch";
    } catch (const xWatch& watch) {
        EXPECT_NE(std::string(watch.text()).find(text(148)), std::string::npos) << watch.text();
    }
    gWatchCompileMode = 0;
    gTempCompileMode = 0;
}

TEST_F(LineSupplierTest, AForcedInterleaveResumesTheProgramWhereItStopped)
{
    load();
    startCompile("#use mathx.lib\r\nint a;\r\nint b;\r\n");
    std::vector<std::string> seen;
    for (;;) {
        readLogicalLine();
        processDirectives();
        if (std::strcmp(gSourceCursor, "int a;") == 0)
            break;
        // Without this the loop would never end if "int a;" failed to arrive.
        ASSERT_FALSE(gEndOfInput);
    }
    addPendingGlobalName("mx_square");
    // "int a;" has already been read at this point. Moving the stream back to the start of that
    // line lets it be delivered a second time once the bodies are through, so the interleave loses
    // no program text.
    std::fseek(gProgramStream, static_cast<long>(gProgramLinePos), SEEK_SET);
    delivered().clear();
    // The argument true forces the switch with a single name pending, far below the number needed
    // for it to happen unforced.
    interleaveLibraryCode(true);
    EXPECT_EQ(gInputState, kInputInterleavedBodies);
    while (gInputState == kInputInterleavedBodies) {
        interleaveLibraryCode(false);
        // The call just made may itself return to the program. Leaving at once keeps "int a;" as
        // the current line; another read would move past it.
        if (gInputState != kInputInterleavedBodies)
            break;
        readLogicalLine();
        processDirectives();
    }
    EXPECT_EQ(gInputState, kInputProgram);
    EXPECT_STREQ(gSourceCursor, "int a;");
    const auto lines = numbered();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), (Delivered{"MATHX.LIB", 12, ""}));
    EXPECT_EQ(lines.back(), (Delivered{"PROG.C", 1, ""}));
    EXPECT_EQ(std::string(gInputFileName), gCompileFileName);
}

TEST_F(LineSupplierTest, MoreThan64PendingNamesInterleaveOnTheirOwn)
{
    load();
    startCompile("#use mathx.lib\r\nint a;\r\nint b;\r\n");
    do {
        readLogicalLine();
        processDirectives();
    } while (std::strcmp(gSourceCursor, "int a;") != 0 && !gEndOfInput);
    for (int i = 0; i < 64; ++i)
        addPendingGlobalName(("undefined_here_" + std::to_string(i)).c_str());
    // Exactly 64 pending names are not yet enough, so the program continues. The next name makes
    // 65 and tips it over.
    interleaveLibraryCode(false);
    EXPECT_EQ(gInputState, kInputProgram);
    addPendingGlobalName("mx_square");
    interleaveLibraryCode(false);
    EXPECT_EQ(gInputState, kInputInterleavedBodies);
    // Starting the interleave removes nothing from the pending names: the 64 undefined ones and
    // mx_square are still counted.
    EXPECT_EQ(gPendingReferenceCount, 65);
}
