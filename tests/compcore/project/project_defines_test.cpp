// The project's defines: scanning, the effective list, the check with its
// question, the file form and the push into the macro table.
#include "compcore/input/macro_table.h"
#include "compcore/project/option_records.h"
#include "compcore/project/project_main_window.h"
#include "compcore/project/vr_project.h"
#include "tests/compcore/project/project_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The error text runs from the start of the bad name through the character that stopped the scan,
// and is empty when all is well. Defines before the error still count.
struct ScanCase {
    const char* text;
    const char* error;      // expected error text
    DefineList effective;   // after rebuildDefines
};

// Only an unescaped semicolon ends a define, so a line break inside a value belongs to it and
// "A=1\r\nB=2" is one define. Of two defines with the same name the later value wins. In values a
// backslash is dropped and the character after it kept, so four backslashes become two, while a
// single one at the very end stays.
const ScanCase kScanCases[] = {
    {"A;B=2;C = x y ;", "", {{"A", ""}, {"B", "2"}, {"C", "x y"}}},
    {"A=1;A=2", "", {{"A", "2"}}},
    {"B=2;A ;", "", {{"B", "2"}, {"A", ""}}},
    {"A=;B=2", "", {{"A", ""}, {"B", "2"}}},
    {"A=", "", {{"A", ""}}},
    {"A", "", {{"A", ""}}},
    {"A=x\\", "", {{"A", "x\\"}}},
    {"A=x\\;y", "", {{"A", "x;y"}}},
    {"A=\\\"q\\\"", "", {{"A", "\"q\""}}},
    {"A=a\\\\\\\\b", "", {{"A", "a\\\\b"}}},
    {"A=a\\\\b", "", {{"A", "a\\b"}}},
    {"A=1\r\nB=2", "", {{"A", "1\r\nB=2"}}},
    {"_x9 = \t v \t;", "", {{"_x9", "v"}}},
    {" \r\n;; \t", "", {}},
    {"", "", {}},
    {"A\r\nB", "A\r\nB", {}},
    {"1X", "1", {}},
    {"F(x)=1", "F(", {}},
    {"A=1;B C", "B C", {{"A", "1"}}},
    {"A=1;\xc4=2", "\xc4", {{"A", "1"}}},
    {"A=1;B\\", "B\\", {{"A", "1"}}},
};

} // namespace

TEST(DefinesTest, ScanningAndTheEffectiveList)
{
    ProjectFolder folder;
    TVRProject project(folder.file("d.vrp"));
    // One project serves all the cases, so each parse has to replace the list of the one before.
    // The rows that expect an empty list would show any leftovers.
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(project.parseDefines(c.text), c.error);
        // Parsing fills only the base list; the effective list is derived from it here, with
        // blanks trimmed, escapes resolved and duplicates merged.
        project.rebuildDefines();
        EXPECT_EQ(project.effectiveDefines(), c.effective);
    }
    // The base list keeps the name's blanks and the value's escapes.
    project.parseDefines("C \r\n= x\\;y ;");
    EXPECT_EQ(project.baseDefines(), (DefineList{{"C \r\n", "x\\;y "}}));
}

TEST(DefinesTest, CheckAsksUnlessTheBusyBoxIsOpen)
{
    ProjectFolder folder;
    TVRProject project(folder.file("d.vrp"));
    {
        ScriptedBoxes boxes(IDYES);
        EXPECT_TRUE(project.checkDefines("A=1;B"));
        EXPECT_TRUE(boxes.shown().empty());

        // While this flag is set, a bad text is accepted without a question. It has to go back to
        // 0 before the next check, which expects the box.
        gBusyBoxOpen = 1;
        EXPECT_TRUE(project.checkDefines("A=1;1X"));
        EXPECT_TRUE(boxes.shown().empty());
        gBusyBoxOpen = 0;

        // Yes makes the check fail; No, in the block below, accepts the text with the defines
        // before the error.
        EXPECT_FALSE(project.checkDefines("A=1;1X"));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].caption, "Defines Error");
        // The scan of 1X stops at its first character, so the box quotes just "1" on a line of its
        // own.
        EXPECT_NE(boxes.shown()[0].text.find(":\n\n1\n"), std::string::npos) << boxes.shown()[0].text;
        EXPECT_EQ(boxes.shown()[0].style, UINT(MB_YESNO | MB_ICONERROR));
    }
    {
        ScriptedBoxes boxes(IDNO);
        // An error text with printf characters is shown as it is.
        EXPECT_TRUE(project.checkDefines("A=1;Y%s"));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.shown()[0].text.find("\nY%\n"), std::string::npos);
        EXPECT_EQ(project.baseDefines(), (DefineList{{"A", "1"}}));
    }
}

TEST(DefinesTest, LoadTakesThePartBeforeAnErrorOnlyWhenTheUserSaysNo)
{
    for (int answer : {IDYES, IDNO}) {
        ProjectFolder folder;
        std::string path = folder.file("bad.vrp");
        writeFileBytes(path, "[DEFINES]\r\nDefines=A=1;1X\r\n");
        // The box script has to be in place before load(), which asks the question while reading
        // the file.
        ScriptedBoxes boxes(answer);
        TVRProject project(path);
        ASSERT_TRUE(project.load());
        // The text is kept whole whatever the answer; only the effective list depends on it. After
        // Yes that list is empty, and even the good A=1 is left out.
        EXPECT_EQ(project.definesText(), "A=1;1X");
        DefineList expected;
        if (answer == IDNO)
            expected.emplace_back("A", "1");
        EXPECT_EQ(project.effectiveDefines(), expected);
    }
}

TEST(DefinesTest, FileFormJoinsLinesWithByteFF)
{
    // A CR LF pair, a lone CR and a lone LF each become one FF byte, so the end of the text, CR LF
    // then LF then CR, gives three. The way back writes CR LF for each FF, so lone line ends do
    // not return in their old form.
    EXPECT_EQ(definesToFileForm("A=1\r\nB=2\rC\nD\r\n\n\r"), "A=1\xff" "B=2\xff" "C\xff" "D\xff\xff\xff");
    EXPECT_EQ(definesFromFileForm("A=1\xff" "B=2\xff"), "A=1\r\nB=2\r\n");

    ProjectFolder folder;
    std::string path = folder.file("ff.vrp");
    {
        TVRProject project(path);
        // checkDefines scans the text into the base list and setDefinesText then takes the text
        // itself. The tests here call them in this order with the same string.
        project.checkDefines("A=1\r\nB=2");
        project.setDefinesText("A=1\r\nB=2");
        EXPECT_EQ(project.effectiveDefines(), (DefineList{{"A", "1\r\nB=2"}}));
    }
    // A raw line break would end the INI value after A=1 and turn B=2 into a key of its own. The
    // FF byte keeps both on one line.
    EXPECT_NE(fileBytes(path).find("Defines=A=1\xff" "B=2\r\n"), std::string::npos);
    TVRProject reloaded(path);
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.definesText(), "A=1\r\nB=2");
}

TEST(DefinesTest, LoneLineEndsKeepEveryDefineInTheFile)
{
    struct Case {
        const char* text;
        const char* reloaded;
    };
    // In the last case LF CR is two line ends, not a pair, and CR CR LF is a lone CR followed by a
    // pair, so each comes back as two CR LF.
    const Case cases[] = {
        {"A=1;B=2\nC=3;D=4", "A=1;B=2\r\nC=3;D=4"},
        {"A=1;B=2\rC=3;D=4", "A=1;B=2\r\nC=3;D=4"},
        {"A=1\n\rB=2\r\r\nC=3\n", "A=1\r\n\r\nB=2\r\n\r\nC=3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        ProjectFolder folder;
        std::string path = folder.file("lone.vrp");
        {
            TVRProject project(path);
            project.checkDefines(c.text);
            project.setDefinesText(c.text);
        }
        // The section holds the one key line.
        std::vector<char> section(16384);
        const DWORD length = GetPrivateProfileSectionA("DEFINES", section.data(), static_cast<DWORD>(section.size()),
                                                       path.c_str());
        ASSERT_GT(length, 0u);
        // GetPrivateProfileSectionA returns the lines of the section, each ended by a zero, and
        // its length leaves out the final extra zero. With one line the length is that line plus
        // its zero; a second line would make it larger.
        EXPECT_EQ(std::strlen(section.data()) + 1, length) << section.data();
        TVRProject reloaded(path);
        ASSERT_TRUE(reloaded.load());
        EXPECT_EQ(reloaded.definesText(), c.reloaded);
    }
}

TEST(DefinesTest, LongDefinesComeBackWhole)
{
    ProjectFolder folder;
    std::string path = folder.file("long.vrp");
    std::string text;
    // The names are numbered from 0 and all differ, so none are merged and the last one must carry
    // the number of defines less one.
    for (int i = 0; text.size() < 9000; ++i)
        text += "NAME_" + std::to_string(i) + "=value_" + std::to_string(i) + ";";
    {
        TVRProject project(path);
        project.checkDefines(text);
        project.setDefinesText(text);
    }
    TVRProject reloaded(path);
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.definesText(), text);
    EXPECT_EQ(reloaded.effectiveDefines().back().first, "NAME_" + std::to_string(
        reloaded.effectiveDefines().size() - 1));
}

TEST(DefinesTest, PushDefinesTheListAndTheKernelMacros)
{
    ProjectFolder folder;
    TVRProject project(folder.file("push.vrp"));
    // The macro exists beforehand, so the null body checked after the push shows that it was
    // removed. A define whose value is the bytes 07 08 undefines its name and does not become a
    // macro with that body.
    defineMacro("GONE", "1");
    project.checkDefines("GONE=\x07\x08;SPEED = 9600;FLAG");
    project.setDefinesText("GONE=\x07\x08;SPEED = 9600;FLAG");
    // The kernel macros take their values from these global options, so they are set before the
    // push. A switched-off option is still defined, with body 0, and is not left undefined.
    gDebugOptions.enableBreakpoints = 1;
    gDebugOptions.enableInstructionStep = 0;
    gDebugOptions.enableWatchExpressions = 1;
    gDebugOptions.maxBreakpoints = 32;
    gDebugOptions.maxWatchExpressions = 8;

    EXPECT_TRUE(project.pushDefines());
    EXPECT_EQ(macroBody("GONE"), nullptr);
    EXPECT_STREQ(macroBody("SPEED"), "9600");
    // A define without a value has an empty body, unlike an undefined name, whose body is null.
    EXPECT_STREQ(macroBody("FLAG"), "");
    EXPECT_STREQ(macroBody("_DK_ENABLE_BREAKPOINTS_"), "1");
    EXPECT_STREQ(macroBody("_DK_ENABLE_ASMSINGLESTEP_"), "0");
    EXPECT_STREQ(macroBody("_DK_ENABLE_WATCHEXPRESSIONS_"), "1");
    EXPECT_STREQ(macroBody("_DK_MAX_BREAKPOINTS_"), "32");
    EXPECT_STREQ(macroBody("_DK_MAX_WATCHES_"), "8");
}
