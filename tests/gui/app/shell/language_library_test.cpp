// The start-up rule that finds the language resource library.
#include "gui/app/shell/language_library.h"
#include "platform/services/resource_strings.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the start-up search for the language library against temporary folders and checks the
// returned handle, the path left behind and the message boxes shown. A test puts a DLL, or none,
// in a folder and writes the configured name into gResourceModulePath. It then calls
// loadLanguageLibrary, which reads that buffer and replaces it with the full path of the library
// it loaded. lookUpLanguageHooks needs the handle, so it comes after a successful load. The path,
// the handle and the hooks are globals, so TearDown frees the library and clears the hooks between
// tests.
class LanguageLibraryTest : public testing::Test {
protected:
    void TearDown() override
    {
        freeLanguageLibrary();
        // A hook found in the library would point into unloaded code once the library is freed, so
        // the next test must start with null hooks.
        gExtraAlphaHook = nullptr;
        gMoveImeConvertWinHook = nullptr;
        gSetImeFontHook = nullptr;
    }
    // The relative part is appended directly, so testProgramDir() has to end in a backslash.
    static std::string englishDll() { return testProgramDir() + "..\\ENGLISH.DLL"; }
    static std::string otherLanguageDll() { return testProgramDir() + "..\\..\\fixtures\\OTHERLANG.DLL"; }

    BoxRecorder boxes;
};

TEST_F(LanguageLibraryTest, EnglishFromTheExecutablesFolderLoadsWithoutBoxes)
{
    TempFolder folder;
    folder.copyIn(englishDll(), "ENGLISH.DLL");
    lstrcpyA(gResourceModulePath, "ENGLISH.DLL");

    HMODULE library = loadLanguageLibrary(folder.path().c_str());
    ASSERT_NE(library, nullptr);
    lookUpLanguageHooks(library);

    EXPECT_TRUE(resourceLibraryIsEnglish());
    // Checked after the hook lookup, so it covers both calls: neither the load nor the lookup may
    // complain about an English library.
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(std::string(gResourceModulePath), folder.path() + "ENGLISH.DLL");
}

TEST_F(LanguageLibraryTest, SettingNamingAnotherFolderStillLoadsFromTheExecutablesFolder)
{
    TempFolder folder;
    folder.copyIn(englishDll(), "ENGLISH.DLL");
    lstrcpyA(gResourceModulePath, "Q:\\elsewhere\\ENGLISH.DLL");

    ASSERT_NE(loadLanguageLibrary(folder.path().c_str()), nullptr);
    EXPECT_EQ(std::string(gResourceModulePath), folder.path() + "ENGLISH.DLL");
    // The fallback to ENGLISH.DLL announces itself with a box, so an empty list proves that the
    // setting's own file name was found in the given folder.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(LanguageLibraryTest, NoLibraryAnywhereStopsWithItsMessages)
{
    TempFolder folder;
    lstrcpyA(gResourceModulePath, "MISSING.DLL");

    EXPECT_EQ(loadLanguageLibrary(folder.path().c_str()), nullptr);
    EXPECT_EQ(gResourceModuleHandle, nullptr);

    const std::vector<RecordedBox>& shown = boxes.boxes();
    // One box for each failed step: the configured name, ENGLISH.DLL, then JAPANESE.DLL. The
    // assertion also guards the indexing below.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Cannot find resource module \nspecified in VRX.INI.\nAttempting to load ENGLISH.DLL");
    EXPECT_EQ(shown[1].text, "Cannot find ENGLISH.DLL\nAttempting to load JAPANESE.DLL");
    EXPECT_EQ(shown[2].text, "Cannot find valid resource module!");
    EXPECT_TRUE(shown[2].defaultCaption);
}

TEST_F(LanguageLibraryTest, FallbackComesFromTheProgramFolderNeverTheWorkingFolder)
{
    TempFolder program;
    TempFolder working;
    working.copyIn(englishDll(), "ENGLISH.DLL");
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    // Windows can search the current directory for a library named without a path, so a load by
    // bare name would find this copy and fail the test.
    SetCurrentDirectoryA(working.path().c_str());
    lstrcpyA(gResourceModulePath, "MISSING.DLL");
    HMODULE fromWorking = loadLanguageLibrary(program.path().c_str());
    // The current directory belongs to the whole process, so it is put back before any check and
    // before the folder it names is removed.
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(fromWorking, nullptr);
    EXPECT_EQ(boxes.boxes().size(), 3u);

    boxes.clear();
    program.copyIn(englishDll(), "ENGLISH.DLL");
    // Set again so that the second load starts from the same setting, whatever the first one left
    // in the buffer.
    lstrcpyA(gResourceModulePath, "MISSING.DLL");
    EXPECT_NE(loadLanguageLibrary(program.path().c_str()), nullptr);
    EXPECT_EQ(std::string(gResourceModulePath), program.path() + "ENGLISH.DLL");
    // The fallback now succeeds at ENGLISH.DLL, so the search stops after its first message.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Cannot find resource module \nspecified in VRX.INI.\nAttempting to load ENGLISH.DLL");
}

TEST_F(LanguageLibraryTest, OtherMarkerIsTreatedAsDoubleByteLibraryAndMissingExportsAreReported)
{
    TempFolder folder;
    folder.copyIn(otherLanguageDll(), "OTHERLANG.DLL");
    lstrcpyA(gResourceModulePath, "OTHERLANG.DLL");

    HMODULE library = loadLanguageLibrary(folder.path().c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(resourceLibraryIsEnglish());
    lookUpLanguageHooks(library);

    const std::vector<RecordedBox>& shown = boxes.boxes();
    // The load itself shows nothing; each of the three boxes comes from one export that the lookup
    // could not find.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Error assigning pzExtraAlpha");
    EXPECT_EQ(shown[1].text, "Error assigning pMoveImeConvertWin");
    EXPECT_EQ(shown[2].text, "Error assigning pSetImeFont");
    EXPECT_EQ(gExtraAlphaHook, nullptr);
}

} // namespace
