// The user's road with a library of the user's own, set up as the README
// says: a folder "Proj" below the program folder with the program, the
// library and a copy of the IDE's library directory file that adds the
// library's bare name, the copy chosen in the compiler options. Files are
// opened as File > Open opens them; the application object deletes a
// closed window's object, as in the program.
#pragma once

#include "tests/e2e/scenario_fixture.h"

#include "platform/owl/application.h"

#include <windows.h>

#include <memory>
#include <string>

class UserLibraryRoad : public ScenarioTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder, the program and the library written, with further lines
    // for the directory file's copy (each ended by "\r\n"), and the copy
    // chosen; the settings it changes come back at TearDown.
    void setUpUserLibrary(const char* library, const char* program, const std::string& moreLibraries = "");
    // The file opened as File > Open opens it: the window in front.
    cEditFrame* openByName(const std::string& path);

private:
    std::unique_ptr<TApplication> application_;
    bool chosen_ = false;
    uint8_t savedUseLibFile_ = 0;
    std::string savedLibFileName_;
    std::string savedLibDirFile_;
};

// Whether the two views show one text (the views of one text form a ring).
bool sharesText(cTextEdit& one, const cTextEdit& other);

// Save As's dialog answered by the name typed here.
extern std::string gTypedName;
BOOL typeTheName(OPENFILENAMEA* record);
