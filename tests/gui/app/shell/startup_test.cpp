// Start-up pieces: the command line, a project named on it, the product
// title, centring a dialog, and the release at exit.
#include "gui/app/shell/center_over.h"
#include "gui/app/shell/release_globals.h"
#include "gui/app/shell/startup.h"
#include "gui/app/shell/vrxapp.h"

#include "compcore/input/compile_switches.h"
#include "compcore/project/project_paths.h"
#include "gui/app/shell/language_library.h"
#include "gui/textstore/numbered_text.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct CommandLineRow {
    std::vector<const char*> arguments;   // after the program name
    bool debug;
    const char* version;
    const char* file;   // null: none
};

TEST(CommandLine, DebugAndSettingsTextAndFileArgument)
{
    const CommandLineRow rows[] = {
        {{}, false, "7.33P3", nullptr},
        {{"-c", "test"}, false, "7.33P3test", nullptr},
        {{"/debug"}, true, "7.33P3", nullptr},
        {{"/DEBUGx", "-c", "x", "main.c"}, true, "7.33P3x", "main.c"},
        {{"main.c", "/debug"}, false, "7.33P3", "main.c"},
        {{"main.c", "-c", "x"}, false, "7.33P3", "main.c"},
        {{"-c"}, false, "7.33P3", "-c"},
        {{"/debug", "-c"}, true, "7.33P3", "-c"},
        {{"-C", "x"}, false, "7.33P3", "-C"},
    };
    for (const CommandLineRow& row : rows) {
        std::vector<char*> argv{const_cast<char*>("vireon.exe")};
        std::string shown;
        for (const char* argument : row.arguments) {
            argv.push_back(const_cast<char*>(argument));
            shown += std::string(argument) + " ";
        }
        CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        buildSettingsVersion(line.settingsText);
        EXPECT_EQ(line.debug, row.debug) << shown;
        EXPECT_STREQ(gSettingsVersion, row.version) << shown;
        EXPECT_EQ(line.fileArgument ? std::string(line.fileArgument) : "none", row.file ? row.file : "none")
            << shown;
    }
}

// A working folder holding a project and a source, the working folder while
// the test runs; the project name is empty again afterwards.
class AcceptFileArgument : public testing::Test {
protected:
    void SetUp() override
    {
        folder.addFile("proj.vrp", "[COMM]\r\n");
        folder.addFile("main.c", "int x;\n");
        GetCurrentDirectoryA(MAX_PATH, previous_);
        SetCurrentDirectoryA(folder.path().c_str());
        gProjectName.clear();
    }
    void TearDown() override
    {
        SetCurrentDirectoryA(previous_);
        gProjectName.clear();
    }

    TempFolder folder;

private:
    char previous_[MAX_PATH] = {};
};

TEST_F(AcceptFileArgument, ProjectOfTheWorkingFolderWithoutExtension)
{
    acceptFileArgument("main.c");
    EXPECT_EQ(gProjectName, "");
    acceptFileArgument("missing");
    EXPECT_EQ(gProjectName, "");
    acceptFileArgument("proj");
    EXPECT_EQ(lstrcmpiA(gProjectName.c_str(), folder.file("proj.vrp").c_str()), 0) << gProjectName;
}

// An argument whose completed path does not fit a path is refused with one
// box, opens nothing and names no project; the IDE goes on.
TEST_F(AcceptFileArgument, AnArgumentTooLongForAPathIsRefusedWithABox)
{
    // A folder 150 characters deep as the working folder, and a name of 240
    // characters in it; an absolute argument of 604 characters.
    std::string deep = folder.path();
    while (deep.size() < 150) {
        deep += std::string(40, 'd') + "\\";
        CreateDirectoryA(deep.c_str(), nullptr);
    }
    ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str()));
    const std::string longName = std::string(236, 'n') + ".vrp";
    const std::string absolute = "C:\\" + std::string(600, 'a');
    for (const std::string& argument : {longName, absolute}) {
        BoxRecorder boxes;
        acceptFileArgument(argument.c_str());
        EXPECT_FALSE(fileArgumentFits(argument.c_str()));
        EXPECT_FALSE(isProjectArgument(argument.c_str()));
        openSourceArgument(argument.c_str());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, formatNumberedText(4051, argument.c_str()));
        EXPECT_EQ(gProjectName, "");
    }
    // A short name in the same folder still completes and is taken.
    const std::string project = deep + "p.vrp";
    CopyFileA(folder.file("proj.vrp").c_str(), project.c_str(), FALSE);
    acceptFileArgument("p");
    EXPECT_EQ(lstrcmpiA(gProjectName.c_str(), project.c_str()), 0) << gProjectName;
}

TEST(FirstStart, TheFrameShowsEveryPaneWithinTheWorkArea)
{
    struct Row {
        int needed;
        RECT workArea;
        RECT expected;
    };
    const Row rows[] = {
        // Three quarters of the work area when that holds the panes.
        {900, {0, 0, 1280, 1024}, {160, 128, 1120, 896}},
        // Wider than three quarters when the panes need it.
        {1100, {0, 0, 1280, 1024}, {90, 128, 1190, 896}},
        // Never wider than the work area, which may not start at 0.
        {1500, {0, 30, 1280, 1054}, {0, 158, 1280, 926}},
    };
    for (const Row& row : rows) {
        TRect shown = firstStartFrameRect(row.needed, row.workArea);
        EXPECT_EQ(shown.left, row.expected.left) << row.needed;
        EXPECT_EQ(shown.top, row.expected.top) << row.needed;
        EXPECT_EQ(shown.right, row.expected.right) << row.needed;
        EXPECT_EQ(shown.bottom, row.expected.bottom) << row.needed;
    }
}

// A frame rectangle stored on a larger screen comes back wholly inside the
// work area of a smaller one; one that lies inside stays.
TEST(FirstStart, AStoredFrameComesBackInsideTheWorkArea)
{
    struct Row {
        const char* what;
        RECT stored;
        RECT workArea;
        RECT expected;
    };
    const Row rows[] = {
        {"inside", {100, 50, 900, 650}, {0, 0, 1024, 738}, {100, 50, 900, 650}},
        {"the first start's on 1280x1024", {118, 128, 1162, 896}, {0, 0, 1024, 738}, {0, 0, 1024, 738}},
        {"beyond the right edge", {400, 50, 1200, 650}, {0, 0, 1024, 738}, {224, 50, 1024, 650}},
        {"above and left", {-300, -20, 500, 600}, {0, 30, 1024, 768}, {0, 30, 800, 650}},
        {"larger than the screen", {0, 0, 1280, 1024}, {0, 0, 800, 570}, {0, 0, 800, 570}},
    };
    for (const Row& row : rows) {
        const TRect shown = frameRectWithin(row.stored, row.workArea);
        EXPECT_TRUE(EqualRect(&shown, &row.expected)) << row.what << ": (" << shown.left << "," << shown.top
                                                      << ")-(" << shown.right << "," << shown.bottom << ")";
    }
}

TEST(ProductTitle, VersionIsAppendedWithinTheBuffer)
{
    gSettingsMode = 1;
    buildProductTitle();
    EXPECT_EQ(std::string(gProductTitle), std::string(loadResourceString(1102)) + " Oxbrine");
    EXPECT_STREQ(gVersionText, " 7.33P3");
    appendVersionToTitle();
    EXPECT_EQ(std::string(gProductTitle), std::string(loadResourceString(1102)) + " Oxbrine 7.33P3");

    std::memset(gProductTitle, 'T', sizeof gProductTitle - 3);
    gProductTitle[sizeof gProductTitle - 3] = '\0';
    appendVersionToTitle();
    EXPECT_EQ(std::strlen(gProductTitle), sizeof gProductTitle - 1);
    gSettingsMode = 0;
}

TEST(CenterOver, PositionTable)
{
    const struct {
        CenterInputs in;
        TPoint expected;
    } rows[] = {
        // Maximised owner: the screen with the attributes, no offset.
        {{true, TRect(50, 50, 850, 650), TRect(0, 0, 200, 100), TSize(301, 101), TSize(1024, 768), TPoint(50, 50),
          false},
         TPoint(361, 333)},
        // Plain owner: the rectangles, plus the owner's recorded position.
        {{false, TRect(10, 20, 410, 320), TRect(0, 0, 201, 101), TSize(0, 0), TSize(1024, 768), TPoint(10, 20),
          false},
         TPoint(10 + 99, 20 + 99)},
        // A child of the MDI client gets no offset.
        {{false, TRect(10, 20, 410, 320), TRect(0, 0, 200, 100), TSize(0, 0), TSize(1024, 768), TPoint(10, 20),
          true},
         TPoint(100, 100)},
        // A dialog wider than its owner: halves round toward zero.
        {{false, TRect(0, 0, 100, 100), TRect(0, 0, 201, 101), TSize(0, 0), TSize(1024, 768), TPoint(0, 0), true},
         TPoint(-50, 0)},
    };
    for (const auto& row : rows) {
        TPoint at = centerPosition(row.in);
        EXPECT_EQ(at.x, row.expected.x);
        EXPECT_EQ(at.y, row.expected.y);
    }
}

TEST(ReleaseGlobals, EmptiesThePathsAndIsHarmlessTwice)
{
    lstrcpyA(gExeDir, "C:\\vireon\\");
    lstrcpyA(gDefaultHeader, "default.h");
    lstrcpyA(gCompileFileName, "main.c");
    releaseGlobals();
    EXPECT_STREQ(gExeDir, "");
    EXPECT_STREQ(gDefaultHeader, "");
    EXPECT_STREQ(gCompileFileName, "");
    EXPECT_EQ(gResourceModuleHandle, nullptr);
    EXPECT_EQ(gResourceModule, nullptr);
    releaseGlobals();
    EXPECT_STREQ(gExeDir, "");
}

} // namespace
