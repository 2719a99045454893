// The registry settings: defaults of a fresh key, what the first save
// writes, and the round trips and refusals of single values.
#include "gui/app/shell/registry_settings.h"

#include "compcore/codegen/emission.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_paths.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/textwin/combo_list.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/shell_settings.h"
#include "tests/gui/app/registry_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Checks how settings travel between the registry and the program's globals. A test stores values
// through a SettingsScope, calls a load or save function, and compares the globals or the stored
// values that result. Stored values are compared as tagged texts, built by dw for numbers and sz
// for strings. The largest test loads a fresh key, saves it and compares whole sections with an
// expected map; the others follow single values. This callback serves faceExists: being called at
// all means that the face was found.
int CALLBACK noteFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    // Zero ends the enumeration, as one match is enough.
    return 0;
}

bool faceExists(const char* face)
{
    LOGFONTA probe{};
    // The zeroed structure would ask for the ANSI character set alone; this value finds the face
    // in any character set.
    probe.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(probe.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    // An empty face name would enumerate every installed font and so always report a match.
    if (face[0])
        EnumFontFamiliesExA(screen, &probe, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

using Values = std::map<std::string, std::string>;

std::string dw(long value)
{
    // The cast gives the unsigned form in which a DWORD is read back, so -1 becomes
    // "dw:4294967295".
    return "dw:" + std::to_string(static_cast<DWORD>(value));
}
std::string sz(const std::string& text)
{
    return "sz:" + text;
}

class RegistrySettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The expected help paths are this folder with a relative part appended, so the trailing
        // backslash is needed.
        lstrcpyA(gExeDir, "C:\\vireon\\");
        // A project name left by an earlier test could otherwise pass for the default one.
        gProjectName.clear();
    }
    // Built with the fixture, so it is in place before SetUp and before the test body loads or
    // saves anything.
    SettingsScope scope;
};

// The values that every window with a font stores. The face name is read from gDisplayOptions at
// the moment of the call, so loadSettings has to run first.
Values fontAndColours(const char* foreground = "Default", const char* background = "Default")
{
    // The face in use: the stored default, or a fixed-pitch face that exists
    // when the system lacks it.
    return {{"Font Height", dw(10)},          {"Font Name", sz(gDisplayOptions[kEditorDisplay].font.lfFaceName)},
            {"Font Weight", dw(400)},         {"Character Set", dw(1)},
            {"Font Italic", dw(0)},           {"Foreground", sz(foreground)},
            {"Background", sz(background)},   {"Selection Fg", sz("Default")},
            {"Selection Bg", sz("Default")}};
}

// Adds the placement of a window that was never opened, which is saved as zeros. The map is taken
// by value, so the caller's own copy stays as it was.
Values withPlacement(Values values)
{
    for (const char* name : {"Left", "Top", "Right", "Bottom", "Open"})
        values[name] = dw(0);
    return values;
}

TEST_F(RegistrySettingsTest, FreshKeyGivesEveryDefaultAndTheFirstSaveWritesEveryValue)
{
    loadSettings();
    EXPECT_EQ(gToolBarOn, 1);
    EXPECT_EQ(gAssumePallexCpu, 1);
    EXPECT_EQ(gMaxErrors, 10);
    EXPECT_EQ(gFrameZoomed, 1);
    EXPECT_EQ(gFrameRight, 640);
    EXPECT_EQ(gFrameBottom, 480);
    EXPECT_EQ(gNoBouncers, 1);
    EXPECT_EQ(gFunctionPrototypeTableSize, 8192);
    EXPECT_EQ(gMessageRows, 32);
    EXPECT_EQ(gTabWidth, 3);
    EXPECT_EQ(gPortSetting, -1);
    EXPECT_EQ(gStdioOptions.maxRows, 10000);
    EXPECT_STREQ(gStdioOptions.inputPath, "VR.IN");
    EXPECT_STREQ(gColdLoaderFileName, "bios\\coldload.bin");
    // The caption names the version alone, never the settings text behind it.
    EXPECT_STREQ(gDistribution, "Vireon Dist. 7.33P3");
    EXPECT_EQ(gProjectName, "C:\\vireon\\default.vrp");
    // Ten points in pixels, rounded up, and negative because Windows reads a negative height as
    // character height. At 96 dpi, 960 + 71 is 1031, and dividing by -72 gives -14.
    EXPECT_EQ(gDisplayOptions[kEditorDisplay].font.lfHeight, (GetDeviceCaps(GetDC(nullptr), LOGPIXELSY) * 10 + 71) / -72);
    // The face depends on the fonts installed, so the check is that it exists, not what it is
    // called.
    EXPECT_TRUE(faceExists(gDisplayOptions[kEditorDisplay].font.lfFaceName))
        << gDisplayOptions[kEditorDisplay].font.lfFaceName;
    EXPECT_EQ(gPlacements[kMessagePlacement].state, 0);
    EXPECT_EQ(gCustomColors[0], RGB(255, 255, 255));
    EXPECT_EQ(gFindHistory.count(), 0);

    saveSettings();
    // The save stores the current directory as "Start Location", so the expected text is taken
    // from the running process.
    char startLocation[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, startLocation);
    const std::string version = gSettingsVersion;

    std::map<int, Values> expected;
    // The frame's "Zoomed" and rectangle values were loaded above but are absent here: the
    // comparison is exact, so saveSettings must not write them.
    expected[kMainSection] = {
        {"Resource Module", sz("ENGLISH.DLL")}, {"Executable Directory", sz("C:\\vireon\\")},
        {"ToolBarOn", dw(1)},                   {"Show32BitRegs", dw(1)},
        {"VerboseDisassembly", dw(1)},          {"Assume Pallex CPU", dw(1)},
        {"Max Errors", dw(10)},                 {"Max Serious Warnings", dw(5)},
        {"Max Trivial Warnings", dw(5)},
    };
    expected[kPersonalitySection] = {
        {"Mode", dw(0)},
        {"FactoryProject", sz("factory.vrp")},
        {"DefaultProject", sz("default.vrp")},
        {"DefaultH", sz("default.h")},
        {"DefaultURL", sz("C:\\vireon\\docs\\default.htm")},
        {"DefaultOperatorURL", sz("C:\\vireon\\docs\\vr\\10operat.htm")},
        {"DefaultKeywordURL", sz("C:\\vireon\\docs\\vr\\9keyword.htm")},
        {"DefaultFunctionURL", sz("C:\\vireon\\docs\\vr\\11functn.htm")},
        {"HelpFile", sz("vrx.hlp")},
        {"HelpIRFile", sz("vr_asm.hlp")},
        {"Distribution", sz("Vireon Dist. 7.33P3")},
        {"NDM", dw(0)},
    };
    expected[kFileLocationsSection] = {
        {"DefaultLibDir", sz("Lib.dir")},    {"Coldloader", sz("bios\\coldload.bin")},
        {"PilotBIOS", sz("bios\\pilot.bin")}, {"DefaultBIOS", sz("PallexBios.c")},
        {"Project", sz("C:\\vireon\\default.vrp")}, {"Precompile", sz("precomp.c")},
        {"Flash table", sz("Flash.ini")},
    };
    expected[kDownloadSection] = {{"Root Code Top", sz("")}, {"Xmem Code Top", sz("")},
                                  {"Root Data Bottom", sz("")}, {"Xmem Data Bottom", sz("")}};
    expected[kCommunicationsSection] = {
        {"Port", dw(-1)},           {"EnableTCP", dw(1)},           {"TCP Download Only", dw(0)},
        {"Enable TC Logging", dw(0)}, {"Log Verbose", dw(1)},       {"Log Non-packet Writes", dw(0)},
        {"Log Non-packet Reads", dw(1)}, {"Log Packet Data", dw(1)},
    };
    expected[kCompilerSection] = {
        {"Max Rows", dw(31)},           {"No Bouncers", dw(1)},        {"String Literal Optimization", dw(1)},
        {"Storage Class Warning", dw(0)}, {"Zero Pad Bin File", dw(1)}, {"Include Time Stamp", dw(1)},
        {"Function Prototype Table Size", dw(8192)},
    };
    expected[kEditorSection] = fontAndColours();
    expected[kEditorSection].insert({{"Tabs", dw(3)}, {"Auto Indent", dw(1)}, {"Remove Trailing Whitespace", dw(1)}});
    expected[kMessageWindowSection] = withPlacement(fontAndColours());
    expected[kMessageWindowSection].insert({{"Current Message Fg", sz("0,255,0")}, {"Current Message Bg", sz("255,0,0")}});
    // This window has colours of its own, black on white, stored as numbers where the other
    // windows store "Default".
    expected[kStdioWindowSection] = withPlacement(fontAndColours("0,0,0", "255,255,255"));
    expected[kStdioWindowSection].insert({{"Cursor", dw(0)}, {"Max Rows", dw(10000)}});
    for (int section : {kWatchWindowSection, kAssemblyWindowSection, kDumpWindowSection, kRegisterWindowSection,
                        kStackWindowSection, kErrorEditorSection})
        expected[section] = withPlacement(fontAndColours());
    // This section holds a font and colours but no placement, so it is not passed through
    // withPlacement.
    expected[kLibraryLookupSection] = fontAndColours();
    expected[kDebugEditorSection] = withPlacement(fontAndColours());
    expected[kDebugEditorSection].insert({{"Execution Cursor Fg", sz("255,0,0")},
                                          {"Execution Cursor Bg", sz("0,255,0")},
                                          {"Breakpoint Fg", sz("0,0,255")},
                                          {"Breakpoint Bg", sz("255,0,0")}});
    Values environment = {{"Case Sensitive Search", dw(0)}, {"Search From Cursor", dw(1)},
                          {"No Prompt Replace", dw(0)},     {"Start Location", sz(startLocation)}};
    // Windows' colour dialog works with sixteen custom colours, and each is stored under its own
    // number, 0 to 15.
    for (int i = 0; i < 16; ++i)
        environment["CustomColor" + std::to_string(i)] = sz("255,255,255");
    // An empty history still writes both of its values, an empty text and a count of zero.
    for (const char* kind : {"Find", "Replace", "Dump", "File", "Dasm"}) {
        environment[std::string(kind) + " Strings"] = sz("");
        environment[std::string("Number of ") + kind + " Strings"] = dw(0);
    }
    expected[kEnvironmentSection] = environment;

    // The section numbers have to be consecutive for this loop. Maps are equal only when names and
    // values all match, so an extra value fails as surely as a missing one. A section without an
    // entry in expected gets an empty map here and must therefore hold nothing.
    for (int section = kMainSection; section <= kFileLocationsSection; ++section)
        EXPECT_EQ(scope.values(section), expected[section]) << gSettingsSections[section];
}

// A stored face the system lacks gives way to a fixed-pitch face it has, so
// that the font dialog can open on the font the windows use.
TEST_F(RegistrySettingsTest, AMissingFaceGivesWayToAFixedPitchFaceThatExists)
{
    scope.setNumber(kEditorSection, "Font Height", 10);
    scope.setText(kEditorSection, "Font Name", "No Such Face Anywhere");
    LOGFONTA font{};
    loadWindowFont(kEditorSection, font);
    EXPECT_STRNE(font.lfFaceName, "No Such Face Anywhere");
    EXPECT_TRUE(faceExists(font.lfFaceName)) << font.lfFaceName;
    // Only the face is replaced; the stored ten points still decide the height.
    EXPECT_EQ(font.lfHeight, (GetDeviceCaps(GetDC(nullptr), LOGPIXELSY) * 10 + 71) / -72);
}

TEST_F(RegistrySettingsTest, FontHeightRoundTripsThroughPixels)
{
    scope.setNumber(kEditorSection, "Font Height", 10);
    LOGFONTA font{};
    loadWindowFont(kEditorSection, font);
    int dpi = GetDeviceCaps(GetDC(nullptr), LOGPIXELSY);
    // The pixel height is known only for this resolution, while the round trip below must hold at
    // any.
    if (dpi == 96) {
        EXPECT_EQ(font.lfHeight, -14);
    }
    saveWindowFont(kEditorSection, font);
    // At 96 dpi, 14 pixels are 10.5 points. The load rounds up, so the save has to round down to
    // return to 10; rounding up here too would store 11.
    EXPECT_EQ(scope.value(kEditorSection, "Font Height"), dw(10));
}

TEST_F(RegistrySettingsTest, ColourTextsSetTheColourOrTheSystemColour)
{
    const struct {
        // A text with three numbers sets the colour, while "Default" or an incomplete "1,2"
        // selects the system colour and leaves the colour field alone. A missing value changes
        // neither field.
        const char* stored;   // null: no value stored
        int32_t useDefault;
        COLORREF colour;
    } rows[] = {
        {"0,255,0", 0, RGB(0, 255, 0)},
        {"Default", 1, RGB(1, 2, 3)},
        {"1,2", 1, RGB(1, 2, 3)},
        {nullptr, 0, RGB(1, 2, 3)},
    };
    for (const auto& row : rows) {
        // Each row needs a scope without the text of the row before, or the row with no stored
        // value would find one.
        SettingsScope own;
        if (row.stored)
            own.setText(kWatchWindowSection, "Foreground", row.stored);
        // The colour matches none of the stored ones, so seeing it afterwards proves that the load
        // left it alone. The flag starts at 0, so a 1 must come from the load.
        ColorSetting setting{0, RGB(1, 2, 3)};
        loadWindowColour(kWatchWindowSection, "Foreground", setting);
        EXPECT_EQ(setting.useDefault, row.useDefault) << (row.stored ? row.stored : "missing");
        EXPECT_EQ(setting.colour, row.colour) << (row.stored ? row.stored : "missing");
    }
}

TEST_F(RegistrySettingsTest, PlacementWithEmptyRectangleKeepsStateButOpenApplies)
{
    // Left and right are both 100, so the rectangle has no width and is refused although its
    // height is 50. "Open" does not depend on the rectangle and is taken anyway.
    scope.setNumber(kWatchWindowSection, "Left", 100);
    scope.setNumber(kWatchWindowSection, "Right", 100);
    scope.setNumber(kWatchWindowSection, "Bottom", 50);
    scope.setNumber(kWatchWindowSection, "Open", 1);
    FramePlacement record{};
    record.init(0);
    loadFramePlacement(kWatchWindowSection, record);
    EXPECT_EQ(record.state, 0);
    EXPECT_EQ(record.open, 1);

    // The width is now 200, so the same record takes the rectangle and its state becomes 1.
    scope.setNumber(kWatchWindowSection, "Right", 300);
    loadFramePlacement(kWatchWindowSection, record);
    EXPECT_EQ(record.state, 1);
    EXPECT_EQ(record.placement.rcNormalPosition.right, 300);
}

TEST_F(RegistrySettingsTest, HistoriesTakeTheirCountClampedAndCutLongPieces)
{
    // The stored count decides how many entries are made: 1 takes just "a" from "a,b", and 99 is
    // limited to 15 even though the text has two pieces. A null text stands for one piece of 200
    // characters, which is cut to 79.
    const struct {
        const char* text;
        DWORD count;
        int32_t entries;
        std::string newest;
    } rows[] = {
        {"a,b", 1, 1, "a"},
        {"a,b", 99, 15, "b"},
        {nullptr, 1, 1, std::string(79, 'x')},
    };
    for (const auto& row : rows) {
        SettingsScope own;
        own.setText(kEnvironmentSection, "Find Strings", row.text ? row.text : std::string(200, 'x'));
        own.setNumber(kEnvironmentSection, "Number of Find Strings", row.count);
        // The history is a global, so entries from the row before would otherwise mix with this
        // row's count.
        gFindHistory.clear();
        loadHistories();
        EXPECT_EQ(gFindHistory.count(), row.entries);
        if (gFindHistory.count()) {
            EXPECT_EQ(gFindHistory.newest(), row.newest);
        }
    }
    gFindHistory.clear();
    gFindHistory.add("one");
    gFindHistory.add("two");
    saveHistories();
    // Entries are written from oldest to newest, so "two", added last, comes last.
    EXPECT_EQ(scope.value(kEnvironmentSection, "Find Strings"), sz("one,two"));
    EXPECT_EQ(scope.value(kEnvironmentSection, "Number of Find Strings"), dw(2));
}

TEST_F(RegistrySettingsTest, HistoryEntriesWithCommasSurviveARestart)
{
    gReplaceHistory.clear();
    // The comma also separates entries in the stored text. These cover commas inside an entry, a
    // comma that touches the separator, and a plain entry that would move if an earlier one were
    // split.
    for (const char* text : {"memcpy(dst, src, n)", "x,", "y"})
        gReplaceHistory.add(text);
    saveHistories();
    // Without this the checks below could pass on the entries still in memory.
    gReplaceHistory.clear();
    loadHistories();
    ASSERT_EQ(gReplaceHistory.count(), 3);
    EXPECT_EQ(gReplaceHistory.at(0), "memcpy(dst, src, n)");
    EXPECT_EQ(gReplaceHistory.at(1), "x,");
    EXPECT_EQ(gReplaceHistory.at(2), "y");
    gReplaceHistory.clear();
}

TEST_F(RegistrySettingsTest, OverlongDistributionAndEmptyFrameRectangleAreIgnored)
{
    // A caption of 64 characters is too long to be taken, so the built-in one stays.
    scope.setText(kPersonalitySection, "Distribution", std::string(64, 'd'));
    scope.setNumber(kMainSection, "Left", 100);
    scope.setNumber(kMainSection, "Right", 100);
    loadSettings();
    EXPECT_STREQ(gDistribution, "Vireon Dist. 7.33P3");
    EXPECT_FALSE(storedFrameRectValid());

    // Percent signs must come through unchanged, so the stored caption may not be used as a format
    // string.
    scope.setText(kPersonalitySection, "Distribution", "Board %s %d");
    loadSettings();
    EXPECT_STREQ(gDistribution, "Board %s %d");
}

// Earlier runs saved the caption with the settings text glued to the
// version ("Vireon Dist. 7.33P3board"); such a stored caption gives way to
// the built-in one, while a caption of the user's own stays.
TEST_F(RegistrySettingsTest, StoredCaptionWithTheSettingsTextGluedOnIsRepaired)
{
    scope.setText(kPersonalitySection, "Distribution", "Vireon Dist. " + std::string(gSettingsVersion));
    loadSettings();
    EXPECT_STREQ(gDistribution, "Vireon Dist. 7.33P3");

    // This caption also begins with the built-in text, so the repair must not go by that beginning
    // alone.
    scope.setText(kPersonalitySection, "Distribution", "Vireon Dist. 7.33P3 (lab bench)");
    loadSettings();
    EXPECT_STREQ(gDistribution, "Vireon Dist. 7.33P3 (lab bench)");
}

TEST_F(RegistrySettingsTest, PortIsUsedOnceAndSavedAsMinusOne)
{
    scope.setNumber(kCommunicationsSection, "Port", 2);
    loadSettings();
    EXPECT_EQ(gPortSetting, 2);
    saveSettings();
    // The port applies to one start: the save writes -1 in place of the 2 that was loaded, so the
    // next load no longer finds it.
    EXPECT_EQ(scope.value(kCommunicationsSection, "Port"), dw(-1));
}

TEST_F(RegistrySettingsTest, ValuesOfTheDefaultGroupsTakeTheStoredValueAgainAtSave)
{
    scope.setNumber(kStdioWindowSection, "Half Duplex", 1);
    loadSettings();
    EXPECT_EQ(gStdioOptions.halfDuplex, 1);
    // This change is meant to be lost: the save reads the stored 1 back into the global instead of
    // writing the 0 out.
    gStdioOptions.halfDuplex = 0;
    saveSettings();
    EXPECT_EQ(gStdioOptions.halfDuplex, 1);
}

TEST_F(RegistrySettingsTest, ZeroTabsAndTableSizesKeepTheirBuiltInValues)
{
    // A stored zero counts as no setting for these four values, so the load keeps 3, 8192, 10000
    // and 80.
    scope.setNumber(kEditorSection, "Tabs", 0);
    scope.setNumber(kCompilerSection, "Function Prototype Table Size", 0);
    scope.setNumber(kStdioWindowSection, "Max Rows", 0);
    scope.setNumber(kStdioWindowSection, "Max Cols", 0);
    loadSettings();
    EXPECT_EQ(gTabWidth, 3);
    EXPECT_EQ(gFunctionPrototypeTableSize, 8192);
    EXPECT_EQ(gStdioOptions.maxRows, 10000);
    EXPECT_EQ(gStdioOptions.maxCols, 80);
}

} // namespace
