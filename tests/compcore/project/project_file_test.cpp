// The project file: factory settings, loading with read defaults, the
// per-key rules, saving and the factory guard, read-only files.
#include "compcore/input/expansion_holders.h"
#include "compcore/project/board_text.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/project_keys.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/project_main_window.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/project/target_options_store.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/vr_project.h"
#include "platform/services/shell_settings.h"
#include "tests/compcore/project/project_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks how TVRProject moves settings between an ini file and global records such as
// gTargetOptions, gDebugOptions and gTargetlessBoard. Loading fills the globals, which outlive the
// project object, and saving writes them back, so tests look at the globals after a load and at
// the file after a save. Most tests prepare their file with loadProject and then make a second
// project on the same path for saving. A ProjectFolder has to come first, because it sets the
// factory path. The list below is the expected factory file, compared in order with blank lines
// left out.
const std::vector<std::string> kFactoryFile = {
    "[COMM]",
    "port=1",
    "bios baud=115200",
    "stop bits=2",
    "use TCP=0",
    "TCP Port=4244",
    "Serial Response Timeout=200",
    "Ethernet Response Timeout=8000",
    "Serial Retry Count=10",
    "Ethernet Retry Count=0",
    "Serial Poll Interval=3000",
    "Ethernet Poll Interval=30000",
    "Verify DSR=1",
    "Pilot Bios Physical Address=0x4000",
    "Debug Tag RAM Offset=0x1002",
    "Max Negotiated Baud=460800",
    "Disable Baud Negotiation=0",
    "TCP Name=",
    "Net Address=",
    "coldload baud=2400",
    "pilot baud=57600",
    "Use USB to Serial Converter=0",
    "USB to Serial Delay=2000",
    "[Compiler Options]",
    "RTC Indices=1",
    "RTC Pointers=1",
    "Optimize For Size=0",
    "Prototypes=1",
    "Demotion=1",
    "Pointers=1",
    "Separate Instruction and Data=0",
    "All Serious None=A",
    "Max Errors Shown=10",
    "Max Warnings Shown=10",
    "In RAM=0",
    "Restrict Watch Expressions=0",
    "[Debug Options]",
    "Enable Breakpoints=1",
    "Enable Instruction Level Single Step=1",
    "Enable Watch Expressions=1",
    "Max Breakpoints=32",
    "Max Watch Expressions=8",
    "[Include RST 28]",
    "Include RST=1",
    "[Include BIOS]",
    "Include BIOS=1",
    "[Poll Target]",
    "Poll target while running=1",
    "[Targetless Compile]",
    "Board ID=0x0101",
    "CPU ID=2000",
    "CPU Revision=0",
    "Crystal Speed MHz=29.4912",
    "RAM Size KBytes=128",
    "Flash Size KBytes=256",
    "Description=29MHz Brindle-9, 128k SRAM, 256k Flash",
    "[Output File]",
    "Auto open STDIO=1",
    "Log STDIO=0",
    "Append=0",
    "Output File Name=VR.OUT",
    "[Vireon Files]",
    "LIB File=",
    "BIOS File=",
    "Cold Loader File=bios\\coldload.bin",
    "Pilot BIOS File=bios\\pilot.bin",
    "Use Lib File=0",
    "Use BIOS File=0",
    "[DEFINES]",
    "Defines=",
};

// Writes a project file of the given lines and loads it as a new project.
void loadProject(const std::string& path, const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    writeFileBytes(path, bytes);
    // This project ends with the function, so callers see its effect only through the globals and
    // need a project of their own to save.
    TVRProject project(path);
    // A failed ASSERT leaves only this helper; the calling test goes on with whatever the globals
    // hold.
    ASSERT_TRUE(project.load());
}

// getCompilerOptions hands back everything through reference parameters, so each one needs a
// variable although only the first is used. The tests see level 0 for the letter n, 1 for s, and 2
// for a missing or unknown letter.
int16_t currentWarningLevel()
{
    int16_t level, index, pointer, word4, optimize, ignored;
    uint16_t lit, mac, sym, cchexf, romc;
    WarningWords warnings;
    uint8_t separate;
    getCompilerOptions(level, index, pointer, word4, optimize, lit, mac, sym, ignored, cchexf,
                       warnings, romc, separate);
    return level;
}

} // namespace

// loadFactoryDefaults both writes the factory file and fills the globals. The test compares the
// file with the golden list and then the globals with the same values, after the project object is
// gone.
TEST(ProjectFileTest, FactoryDefaultsWriteTheGoldenFileAndLoadIt)
{
    ProjectFolder folder;
    {
        TVRProject factory(gFactoryProjectPath);
        factory.loadFactoryDefaults();
    }
    EXPECT_EQ(iniLines(gFactoryProjectPath), kFactoryFile);

    TCOptionsType o;
    getTargetOptions(o);
    // The two arrays pair up by position, so a new field must be added to both at the same place.
    // The loop takes its bound from this one, and a shorter second array would be read past its
    // end. The two zeros after 115200 are the DTR and RTS controls, which have no key in the
    // golden file.
    const int32_t expected[] = {200, 8000, 3000, 30000, 10, 0, 1, 115200, 0,
                                0,   2,    0x1002, 460800, 0, 0x4000, 0, 1};
    const int32_t actual[] = {o.serialResponseTimeout, o.ethernetResponseTimeout,
                              o.serialPollInterval,    o.ethernetPollInterval,
                              o.serialRetryCount,      o.ethernetRetryCount,
                              o.comPort,               o.biosBaud,
                              o.dtrControl,            o.rtsControl,
                              o.stopBits,              o.debugTagRamOffset,
                              o.maxNegotiatedBaud,     o.disableBaudNegotiation,
                              o.pilotBiosPhysicalAddress, o.useTcp,
                              o.verifyDsr};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "field " << i + 1;
    EXPECT_STREQ(o.netAddress, "");
    EXPECT_EQ(o.tcpPort, 4244);
    EXPECT_STREQ(o.tcpName, "");

    LoaderBaudRates bauds = getLoaderBaudRates();
    EXPECT_EQ(bauds.coldLoader, 2400);
    EXPECT_EQ(bauds.pilotBios, 57600);
    EXPECT_EQ(bauds.bios, 115200);

    EXPECT_EQ(gTargetlessBoard.boardId, 0x101u);
    EXPECT_EQ(gTargetlessBoard.cpuValue, 0);
    // The file holds megahertz as a decimal text and the record whole hertz: 29.4912 becomes
    // 29491200.
    EXPECT_EQ(gTargetlessBoard.crystalHz, 29491200u);
    EXPECT_EQ(gTargetlessBoard.ramKBytes, 128u);
    EXPECT_EQ(gTargetlessBoard.flashKBytes, 256u);
    EXPECT_STREQ(gTargetlessBoard.description, "29MHz Brindle-9, 128k SRAM, 256k Flash");
    EXPECT_EQ(gIncludeBios, 1);
    EXPECT_EQ(gPollTarget, 1);
    EXPECT_EQ(gIncludeRst28, 1);
    EXPECT_STREQ(gColdLoaderFileName, "bios\\coldload.bin");
    // An empty "LIB File" gives Lib.dir in the installation folder, which here is the temporary
    // folder.
    EXPECT_EQ(std::string(gLibDirFile), folder.path() + "Lib.dir");
}

// Read defaults are not the factory settings. An empty file turns BIOS inclusion and target
// polling off and leaves the board at zero, where the factory file has 1, 1 and a full board;
// timeouts and breakpoint limits agree in both.
TEST(ProjectFileTest, MissingFileLoadsNothingAndEmptyFileLoadsReadDefaults)
{
    ProjectFolder folder;
    // A zeroed record tells the outcomes apart: a load that fails must leave the timeout at 0,
    // while a load that runs would make it 200.
    setTargetOptions(TCOptionsType());
    {
        TVRProject missing(folder.file("none.vrp"));
        EXPECT_FALSE(missing.load());
        EXPECT_EQ(gTargetOptions.serialResponseTimeout, 0);
    }
    // Both flags start at 1, so the zeros expected below show that the load really set them.
    gIncludeBios = 1;
    gPollTarget = 1;
    testing::internal::CaptureStdout();
    loadProject(folder.file("empty.vrp"), {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(gIncludeBios, 0);
    EXPECT_EQ(gPollTarget, 0);
    EXPECT_EQ(gIncludeRst28, 1);
    EXPECT_EQ(gTargetOptions.serialResponseTimeout, 200);
    EXPECT_EQ(gTargetOptions.pilotBiosPhysicalAddress, 0x4000);
    EXPECT_EQ(gTargetOptions.comPort, 1);
    EXPECT_EQ(gTargetlessBoard.boardId, 0u);
    EXPECT_EQ(gTargetlessBoard.crystalHz, 0u);
    EXPECT_EQ(gTargetlessBoard.ramKBytes, 0u);
    EXPECT_EQ(gTargetlessBoard.cpuValue, -512);   // "0000" is CPU id 0
    EXPECT_EQ(gDebugOptions.maxBreakpoints, 32);
    EXPECT_EQ(gDebugOptions.maxWatchExpressions, 8);
    EXPECT_EQ(gDebugOptions.enableBreakpoints, 1);
    EXPECT_EQ(currentWarningLevel(), 2);
    EXPECT_EQ(gMaxErrors, 10);
    EXPECT_EQ(gMaxSeriousWarnings + gMaxTrivialWarnings, 10);
    // Both variables start with values other than the expected ones, so the call has to write them
    // for the checks to pass.
    uint8_t converter = 1;
    int32_t delay = 0;
    tcGetUsbSerialOptions(converter, delay);
    EXPECT_EQ(converter, 0);
    EXPECT_EQ(delay, 2000);
}

TEST(ProjectFileTest, ABadTargetlessBoardIsShownInABoxNamingItsSetting)
{
    ProjectFolder folder;
    const std::string path = folder.file("board.vrp");
    {
        // The scripted answer has to be in place before the load, which shows the box while it
        // runs.
        ScriptedBoxes boxes(IDOK);
        // Only the crystal speed is unusable, since "fast" is no number. The one box must
        // therefore name that key, together with the path of the file.
        loadProject(path, {"[Targetless Compile]", "Board ID=0x0101", "CPU ID=3000", "CPU Revision=1",
                           "Crystal Speed MHz=fast", "RAM Size KBytes=128", "Flash Size KBytes=256"});
        ASSERT_EQ(boxes.shown().size(), 1u);
        const std::string& text = boxes.shown()[0].text;
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find("Crystal Speed MHz"), std::string::npos) << text;
    }
    // A project without the section is no bad board.
    ScriptedBoxes boxes(IDOK);
    // The missing section leaves the board without values, just as in an empty file, but this must
    // not raise the box.
    loadProject(folder.file("none.vrp"), {"[COMM]", "port=5"});
    EXPECT_TRUE(boxes.shown().empty());
}

// Walks through keys whose stored text is not simply copied: values that are converted, empty
// values that keep the old setting or fall back to a default, and a global setting that overrides
// the file. After each of the first two loads, a second project loads and saves the same file to
// show the form written back.
TEST(ProjectFileTest, KeyRulesOnReadingAndWritingBack)
{
    ProjectFolder folder;
    std::string path = folder.file("rules.vrp");
    Restore<int32_t> keptPortSetting(gPortSetting);
    Restore<uint16_t> keptMaxErrors(gMaxErrors);
    // The value 23 appears in none of the files, so finding it after a load means that the current
    // setting was kept.
    gMaxErrors = 23;

    loadProject(path, {
        "[COMM]", "stop bits=1", "port=5",
        "[Compiler Options]", "All Serious None=s", "Max Warnings Shown=7", "Max Errors Shown=",
        "In RAM=257",
        "[Vireon Files]", "Use Lib File=1", "LIB File=", "Cold Loader File=", "BQD File=b.bqd",
        "[Targetless Compile]", "CPU ID=3000", "CPU Revision=1", "Crystal Speed MHz=29.4912",
        "Board ID=0x0101", "RAM Size KBytes=128", "Flash Size KBytes=256",
    });
    // A stored 1 is read as 0 and later saved as "0", while a stored 2 stays 2.
    EXPECT_EQ(gTargetOptions.stopBits, 0);
    EXPECT_EQ(gTargetOptions.comPort, 5);                       // the setting named no port
    EXPECT_EQ(currentWarningLevel(), 1);
    // One stored number feeds two limits: 7 is split into 3 serious and 4 trivial warnings, and
    // saving writes their sum, 7, again.
    EXPECT_EQ(gMaxSeriousWarnings, 3);
    EXPECT_EQ(gMaxTrivialWarnings, 4);
    EXPECT_EQ(gMaxErrors, 23);                                   // empty: kept
    // Only the low byte counts: 257 is 0x101, so 1 remains. With 255 the low byte is 0xFF, which
    // is -1 as a signed byte and 0xFFFF in the 16-bit field.
    EXPECT_EQ(gDebugOptions.inRam, 1);
    // "Use Lib File=1" has no effect on an empty name; the default library path is used all the
    // same.
    EXPECT_EQ(std::string(gLibDirFile), folder.path() + "Lib.dir");
    EXPECT_STREQ(gColdLoaderFileName, "bios\\coldload.bin");
    EXPECT_STREQ(gPilotBiosFileName, "bios\\pilot.bin");
    // Id and revision share one value. The tested pairs fit (id / 1000 - 2) * 256 + revision: 3000
    // with revision 1 gives 257, 2000 with revision 0 gives 0, and id 0 gives -512.
    EXPECT_EQ(gTargetlessBoard.cpuValue, 257);
    EXPECT_EQ(gTargetlessBoard.crystalHz, 29491200u);

    {
        // Loading comes before saving because save writes what the globals hold, and the load
        // brings them in line with this file.
        TVRProject project(path);
        ASSERT_TRUE(project.load());
        project.save();
    }
    EXPECT_EQ(profileValue(path, "COMM", "stop bits"), "0");
    EXPECT_EQ(profileValue(path, "Compiler Options", "All Serious None"), "S");
    EXPECT_EQ(profileValue(path, "Compiler Options", "Max Warnings Shown"), "7");
    EXPECT_EQ(profileValue(path, "Compiler Options", "Max Errors Shown"), "23");
    EXPECT_EQ(profileValue(path, "Compiler Options", "In RAM"), "1");
    EXPECT_EQ(profileValue(path, "Targetless Compile", "CPU ID"), "3000");
    EXPECT_EQ(profileValue(path, "Targetless Compile", "CPU Revision"), "1");
    EXPECT_EQ(profileValue(path, "Targetless Compile", "Crystal Speed MHz"), "29.4912");
    EXPECT_EQ(profileValue(path, "Targetless Compile", "Board ID"), "0x0101");
    // This key is not in the factory file, yet a value read from a project survives the save.
    EXPECT_EQ(profileValue(path, "Vireon Files", "BQD File"), "b.bqd");
    EXPECT_EQ(profileValue(path, "Vireon Files", "Cold Loader File"), "bios\\coldload.bin");
    // The file did not have this key. Saving adds it with its read default, in hexadecimal as in
    // the factory file.
    EXPECT_EQ(profileValue(path, "COMM", "Pilot Bios Physical Address"), "0x4000");

    // Other values of the same keys.
    gPortSetting = 3;
    loadProject(path, {
        "[COMM]", "stop bits=2", "port=5",
        "[Compiler Options]", "All Serious None=x", "Max Errors Shown=abc", "In RAM=255",
        "[Vireon Files]", "Use Lib File=1", "LIB File=C:\\libs\\my.dir",
    });
    EXPECT_EQ(gTargetOptions.stopBits, 2);
    EXPECT_EQ(gTargetOptions.comPort, 3);                       // the setting wins
    EXPECT_EQ(currentWarningLevel(), 2);
    EXPECT_EQ(gMaxErrors, 23);                                   // not decimal: kept
    EXPECT_EQ(gDebugOptions.inRam, 0xFFFF);                      // the low byte sign-extended
    EXPECT_STREQ(gLibDirFile, "C:\\libs\\my.dir");
    {
        TVRProject project(path);
        ASSERT_TRUE(project.load());
        project.save();
    }
    // The unknown letter x was read as level 2, and level 2 is written as "A", so the odd letter
    // does not survive a save.
    EXPECT_EQ(profileValue(path, "Compiler Options", "All Serious None"), "A");
    // The overriding port setting also reaches the file: the stored 5 is replaced by 3.
    EXPECT_EQ(profileValue(path, "COMM", "port"), "3");

    loadProject(path, {"[Compiler Options]", "All Serious None=n", "Max Errors Shown=12"});
    EXPECT_EQ(currentWarningLevel(), 0);
    EXPECT_EQ(gMaxErrors, 12);
}

// The Debugger Options dialog's OK writes "Debug Options" directly: into
// the factory project it writes nothing, as the other options dialogs.
TEST(ProjectFileTest, FactoryProjectIsNeverSavedExceptTargetless)
{
    ProjectFolder folder;
    {
        TVRProject factory(gFactoryProjectPath);
        factory.loadFactoryDefaults();
    }
    // The whole file is kept as bytes, so a changed value, a new key or even a different line
    // order would show up below.
    std::string before = fileBytes(gFactoryProjectPath);
    TVRProject factory(gFactoryProjectPath);
    ASSERT_TRUE(factory.load());
    // Settings now differ from the file. Without this, a write that got past the guard could store
    // the same values and go unnoticed.
    gIncludeBios = 0;
    gTargetOptions.serialResponseTimeout = 999;
    factory.save();
    factory.saveAs(gFactoryProjectPath);
    factory.writeComm();
    factory.writeCompilerOptions();
    factory.writeIncludeBios();
    factory.writeOutputFile();
    factory.setDefinesText("X=1");
    EXPECT_EQ(fileBytes(gFactoryProjectPath), before);

    const std::string factoryBreakpoints = profileValue(gFactoryProjectPath, "Debug Options", "Max Breakpoints");
    gDebugOptions.maxBreakpoints = 5;
    // The board differs from the stored 128 as well. writeDebugOptions must leave the file alone,
    // and the later writeTargetless must be the call that brings 512 into it.
    gTargetlessBoard.ramKBytes = 512;
    factory.writeDebugOptions();
    EXPECT_EQ(fileBytes(gFactoryProjectPath), before);
    EXPECT_NE(factoryBreakpoints, "5");
    factory.writeTargetless();
    EXPECT_EQ(profileValue(gFactoryProjectPath, "Targetless Compile", "RAM Size KBytes"), "512");
    EXPECT_TRUE(isFactoryProject());
    EXPECT_FALSE(isDefaultProject());
}

// A save that cannot reach its file says so and leaves the project where it
// was: a missing folder, the factory project as target, the project's own
// folder gone.
TEST(ProjectFileTest, ASaveThatWritesNothingFailsAndKeepsThePath)
{
    ProjectFolder folder;
    const std::string first = folder.file("first.vrp");
    loadProject(first, {"[Include BIOS]", "Include BIOS=1"});
    TVRProject project(first);
    ASSERT_TRUE(project.load());
    // The folder "missing" is never created, so no file can be made at this path.
    const std::string nowhere = folder.file("missing\\new.vrp");
    for (const std::string& target : {nowhere, gFactoryProjectPath}) {
        EXPECT_FALSE(project.saveAs(target)) << target;
        EXPECT_EQ(project.path(), first) << target;
        // The key table has to agree with the project's own path, so a failed saveAs may change
        // neither of them.
        EXPECT_STREQ(projectKeyTable[kCurrentProjectPath], first.c_str()) << target;
    }
    EXPECT_FALSE(fileExists(nowhere));
    // ProjectFolder only sets the factory path and creates no file there, so a file at that path
    // would mean that the refused saveAs had written it.
    EXPECT_FALSE(fileExists(gFactoryProjectPath));
    EXPECT_TRUE(project.save());

    const std::string folderOfOwn = folder.file("own");
    CreateDirectoryA(folderOfOwn.c_str(), nullptr);
    const std::string own = folderOfOwn + "\\own.vrp";
    EXPECT_TRUE(project.saveAs(own));
    EXPECT_EQ(project.path(), own);
    // The file goes first because RemoveDirectoryA removes only empty folders. With the folder
    // gone, save has nowhere to write, but the project must still keep its path.
    DeleteFileA(own.c_str());
    RemoveDirectoryA(folderOfOwn.c_str());
    EXPECT_FALSE(project.save());
    EXPECT_EQ(project.path(), own);
}

TEST(ProjectFileTest, SaveAsKeepsSettingsAndDefines)
{
    ProjectFolder folder;
    std::string first = folder.file("first.vrp");
    std::string second = folder.file("Second.VRP");
    // Only the first equals sign ends the key, so the value of "Defines" is the whole text
    // "A=1;B". The semicolon separates two defines, A with a value and B without one.
    loadProject(first, {"[COMM]", "use TCP=1", "TCP Name=board-7", "Net Address=10.0.0.9",
                        "[DEFINES]", "Defines=A=1;B"});
    {
        // The block ends the project's life before the check of the key table, whose entry must
        // then be an empty text and no longer point to the path of a destroyed object.
        TVRProject project(first);
        ASSERT_TRUE(project.load());
        project.saveAs(second);
        EXPECT_EQ(project.path(), second);
        EXPECT_STREQ(projectKeyTable[kCurrentProjectPath], second.c_str());
    }
    EXPECT_STREQ(projectKeyTable[kCurrentProjectPath], "");   // nothing dangles

    // Clears the options that the first project left in the globals, so the values checked below
    // must come from loading the second file.
    setTargetOptions(TCOptionsType());
    TVRProject reloaded(second);
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(gTargetOptions.useTcp, 1);
    EXPECT_STREQ(gTargetOptions.tcpName, "board-7");
    EXPECT_STREQ(gTargetOptions.netAddress, "10.0.0.9");
    EXPECT_EQ(gTargetOptions.serialResponseTimeout, 200);
    EXPECT_EQ(reloaded.definesText(), "A=1;B");
    ASSERT_EQ(reloaded.effectiveDefines().size(), 2u);
    EXPECT_EQ(reloaded.effectiveDefines()[1].first, "B");
}

TEST(ProjectFileTest, ReadOnlyFileIsOfferedWritableAroundTheBusyBox)
{
    // The list is static so that the lambda can use it without a capture.
    static std::vector<std::string> events;
    setBusyBoxObserver([](bool opened) { events.push_back(opened ? "open" : "close"); });

    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        ProjectFolder folder;
        std::string path = folder.file("ro.vrp");
        writeFileBytes(path, "[COMM]\r\nport=2\r\n");
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        events.clear();
        // With the busy box marked open, the load has to close it before the question and open it
        // again afterwards, which gives the events "close" and "open" in that order.
        gBusyBoxOpen = 1;
        ScriptedBoxes boxes(answer);

        TVRProject project(path);
        ASSERT_TRUE(project.load());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.shown()[0].text.find(path), std::string::npos);
        EXPECT_EQ(boxes.shown()[0].caption, "Read-Only Project");
        EXPECT_EQ(boxes.shown()[0].style, UINT(MB_YESNO | MB_ICONWARNING));
        EXPECT_EQ(events, (std::vector<std::string>{"close", "open"}));
        EXPECT_EQ(gBusyBoxOpen, 1);
        EXPECT_EQ(gTargetOptions.comPort, 2);   // read whatever the answer
        // Only the answer yes clears the attribute; after no the file is still read-only, although
        // its settings have been read.
        bool readOnly = (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
        EXPECT_EQ(readOnly, answer == IDNO);
    }

    // Without a busy box nothing is closed or opened; the factory project is never asked about.
    ProjectFolder folder;
    writeFileBytes(gFactoryProjectPath, "[COMM]\r\n");
    SetFileAttributesA(gFactoryProjectPath.c_str(), FILE_ATTRIBUTE_READONLY);
    gBusyBoxOpen = 0;
    events.clear();
    ScriptedBoxes boxes(IDYES);
    TVRProject factory(gFactoryProjectPath);
    ASSERT_TRUE(factory.load());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(events.empty());
    // Takes the observer away again, so that later tests do not add to this list.
    setBusyBoxObserver(nullptr);
}

// The directory keeps its final backslash, or the colon when a drive is followed directly by a
// name. Only the last dot of the file name starts the extension: "a.b.c" has the base name "a.b",
// and the dot in the folder "my.dir" does not count.
TEST(ProjectPathsTest, SplitsWindowsPaths)
{
    EXPECT_EQ(directoryOf("C:\\work\\proj\\board.vrp"), "C:\\work\\proj\\");
    EXPECT_EQ(extensionOf("C:\\work\\proj\\board.vrp"), ".vrp");
    EXPECT_EQ(baseNameOf("C:\\work\\proj\\board.vrp"), "board");
    EXPECT_EQ(directoryOf("C:board.vrp"), "C:");
    EXPECT_EQ(extensionOf("C:\\my.dir\\noext"), "");
    EXPECT_EQ(baseNameOf("C:\\my.dir\\noext"), "noext");
    EXPECT_EQ(baseNameOf("a.b.c"), "a.b");
    EXPECT_FALSE(fileExists("C:\\definitely\\not\\here.vrp"));
}
