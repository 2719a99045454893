// The user's road with a library of the user's own (see user_library_road.h).
#include "tests/e2e/user_library_road.h"

#include "compcore/project/ide_settings.h"
#include "gui/debugwin/debug_options.h"

void UserLibraryRoad::SetUp()
{
    // Made before the base set-up, so it already exists for anything that set-up opens.
    application_ = std::make_unique<TApplication>("");
    ScenarioTest::SetUp();
}

void UserLibraryRoad::TearDown()
{
    // False if the test ended before the settings were saved; restoring then would overwrite them
    // with 0 and empty names.
    if (chosen_) {
        gDebugOptions.useLibFile = savedUseLibFile_;
        lstrcpynA(gLibFileName, savedLibFileName_.c_str(), kSettingPathSize);
        lstrcpynA(gLibDirFile, savedLibDirFile_.c_str(), kSettingPathSize);
    }
    application_.reset();
    ScenarioTest::TearDown();
}

void UserLibraryRoad::setUpUserLibrary(const char* library, const char* text, const std::string& moreLibraries)
{
    ASSERT_TRUE(CreateDirectoryA(program.file("Proj").c_str(), nullptr));
    // The added name follows the original's last byte directly, so that file has to end with a
    // line break.
    program.addFile("Proj\\Lib.dir", fileBytes(program.file("Lib.dir")) + "mylib.lib\r\n" + moreLibraries);
    program.addFile("Proj\\MYLIB.LIB", library);
    program.addFile("Proj\\USE.C", text);
    savedUseLibFile_ = gDebugOptions.useLibFile;
    savedLibFileName_ = gLibFileName;
    savedLibDirFile_ = gLibDirFile;
    // Set after all three values are saved and before the first is changed.
    chosen_ = true;
    gDebugOptions.useLibFile = 1;
    lstrcpynA(gLibFileName, program.file("Proj\\Lib.dir").c_str(), kSettingPathSize);
    lstrcpynA(gLibDirFile, gLibFileName, kSettingPathSize);
}

cEditFrame* UserLibraryRoad::openByName(const std::string& path)
{
    window->openFile(path.c_str(), 0);
    pump();
    // The list's head is returned without comparing its path.
    return gEditFrames.head;
}

// Walks the ring from one until it comes round; testing before stepping makes a view share text
// with itself.
bool sharesText(cTextEdit& one, const cTextEdit& other)
{
    cTextEdit* view = &one;
    do {
        if (view == &other)
            return true;
        view = view->nextView();
    } while (view != &one);
    return false;
}

std::string gTypedName;

// Set gTypedName first; a name longer than nMaxFile - 1 characters is cut.
BOOL typeTheName(OPENFILENAMEA* record)
{
    lstrcpynA(record->lpstrFile, gTypedName.c_str(), static_cast<int>(record->nMaxFile));
    return TRUE;
}
