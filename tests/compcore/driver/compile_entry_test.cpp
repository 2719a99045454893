// The compile entry and the compiler set-up: the missing library directory,
// the choice of the limits file, the busy box.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_entry.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/limits_file.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <string>

namespace {

int gOpens = 0;

void countOpens(bool opened)
{
    if (opened)
        ++gOpens;
}

class CompileEntryTest : public DriverTest {};

TEST_F(CompileEntryTest, AMissingLibraryDirectoryShowsOneBoxAndCompilesNothing)
{
    reportError(1, 1, "left from the last compile");
    ASSERT_TRUE(DeleteFileA(folder_.file("Lib.dir").c_str()));
    gCompileWithBios = 1;
    lstrcpynA(gCompileFileName, folder_.file("PallexBios.c").c_str(), sizeof gCompileFileName);

    EXPECT_EQ(compileProgram(), 2);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, numbered(4028, folder_.file("Lib.dir").c_str()));
    EXPECT_EQ(boxes_.boxes()[0].caption, loadResourceString(5000));
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(exists("PallexBios.brk"));
    EXPECT_EQ(gBusyBoxOpen, 0);

    // Once the directory is back, the set-up completes and the BIOS compiles.
    folder_.copyIn(testProgramDir() + "..\\fixtures\\target\\Lib.dir", "Lib.dir");
    EXPECT_EQ(compileBios() & 2, 0);
    EXPECT_EQ(gCompilerSetupState, 3);
    EXPECT_TRUE(exists("PallexBios.brk"));
}

TEST_F(CompileEntryTest, AnOpenBusyBoxIsNotOpenedAgain)
{
    const BusyBoxObserver saved = setBusyBoxObserver(countOpens);
    gOpens = 0;
    compileBios();
    EXPECT_EQ(gOpens, 1);
    EXPECT_EQ(gBusyBoxOpen, 1);
    compileBios();
    EXPECT_EQ(gOpens, 1);
    setBusyBoxObserver(saved);
}

// The limits file is taken from the first folder where it opens for reading
// and writing: the IDE folder, the start folder, the Windows folder.
TEST_F(CompileEntryTest, TheLimitsFileComesFromTheFirstFolderThatHoldsAWritableOne)
{
    TempFolder start, windows;
    const std::string saved[] = {gStartDir, gWindowsDir};
    lstrcpynA(gStartDir, start.path().c_str(), sizeof gStartDir);
    lstrcpynA(gWindowsDir, windows.path().c_str(), sizeof gWindowsDir);
    struct Case {
        const char* name;
        bool inExe, inStart, inWindows, exeHeld;
        const TempFolder* expected;   // null: the IDE folder
        uint16_t sym;
    };
    const Case cases[] = {
        {"all three", true, true, true, false, nullptr, 3001},
        {"start and Windows", false, true, true, false, &start, 3002},
        {"Windows only", false, false, true, false, &windows, 3003},
        {"held open in the IDE folder", true, true, false, true, &start, 3002},
        {"none", false, false, false, false, nullptr, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& file : {folder_.file("vrx.cfg"), start.file("vrx.cfg"), windows.file("vrx.cfg")}) {
            DeleteFileA(file.c_str());
        }
        // "sym" is the fourth row of the file.
        if (c.inExe)
            folder_.addFile("vrx.cfg", "error = 1\nlit   = 15000\nmac   = 0\nsym   = 3001\n");
        if (c.inStart)
            start.addFile("vrx.cfg", "error = 1\nlit   = 15000\nmac   = 0\nsym   = 3002\n");
        if (c.inWindows)
            windows.addFile("vrx.cfg", "error = 1\nlit   = 15000\nmac   = 0\nsym   = 3003\n");
        // A file that does not open for writing is passed over.
        HANDLE held = c.exeHeld ? CreateFileA(folder_.file("vrx.cfg").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr)
                                : INVALID_HANDLE_VALUE;

        gCompilerSetupState = 0;
        EXPECT_EQ(setupCompiler(false), 0);
        const std::string expected = (c.expected ? c.expected->path() : folder_.path()) + "vrx.cfg";
        EXPECT_EQ(std::string(gLimitsFilePath), expected);
        EXPECT_EQ(gLimitSym, c.sym);
        EXPECT_EQ(gLimitLit, 15000);
        EXPECT_EQ(gCompilerSetupState, 3);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
    lstrcpynA(gStartDir, saved[0].c_str(), sizeof gStartDir);
    lstrcpynA(gWindowsDir, saved[1].c_str(), sizeof gWindowsDir);
    gCompilerSetupState = 0;
    setupCompiler(false);
}

}  // namespace

namespace {

class CompileSetupFailureTest : public DriverTest {};

// A library the set-up cannot read ends the compile with a listed error:
// the library's own, once.
TEST_F(CompileSetupFailureTest, AMalformedLibraryFailsTheCompileWithOneListedError)
{
    folder_.addFile("BAD.LIB", "/*** beginheader bad */\nint bad;\n");
    folder_.addFile("Lib.dir", fileBytes(folder_.file("Lib.dir")) + "BAD.LIB\n");
    const int status = compileBios();
    EXPECT_EQ(status, 3);
    ASSERT_EQ(messages().size(), 1u) << joined();
    EXPECT_NE(messages()[0].find("BAD.LIB"), std::string::npos) << joined();
    EXPECT_FALSE(exists("PallexBios.brk"));
}

}  // namespace
