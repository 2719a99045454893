/*
 * Builds a private library installation for each test and records what a compile reads from it.
 * SetUp copies the fixture, enciphers the secret library, points the global paths at the copy and
 * creates empty masters. A test then calls load and startCompile, and compileAll pulls the program
 * and library lines through a recording supplier. That supplier wraps the real one, notes each
 * line and can add pending label names on the way. The records are globals, so SetUp empties them
 * before each test.
 */
#include "tests/compcore/input/library_fixture.h"

#include "tests/support/in_memory_editor.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/driver/compile_info.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/input/lib_directory.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_main_window.h"
#include "compcore/tables/breakpoints.h"
#include "platform/services/busy_lines.h"
#include "tests/fixtures/tools/encipher_core.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstring>
#include <ostream>

namespace {

std::vector<std::string> gProgress;
BusyLineSink gPreviousSink = nullptr;
std::vector<Delivered> gDelivered;
// Each pair holds a text to look for in a line and the label name to add when it is found.
std::vector<std::pair<std::string, std::string>> gPendingOnLine;

void collectProgress(const char* text)
{
    gProgress.push_back(text);
}

std::string upper(std::string text)
{
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

const char* recordingSupplier()
{
    const char* line = nextSourceLine();
    if (!line)
        return nullptr;
    const bool numbered = gInputState != kInputPrologue && gInputState != kInputLineArray;
    std::string file = gInputFileName;
    // Without a backslash, find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
    file = upper(file.substr(file.find_last_of('\\') + 1));
    gDelivered.push_back({numbered ? file : "", numbered ? currentLineCounter() : -1, line});
    // The names are added before the line is handed back, so they are already pending when the
    // preprocessor handles it.
    for (const auto& trigger : gPendingOnLine)
        if (std::strstr(line, trigger.first.c_str()))
            addPendingGlobalName(trigger.second.c_str());
    return line;
}

}  // namespace

void addPendingGlobalName(const char* name)
{
    // The label is recorded as used, with no address to patch.
    referenceLabel(name, gNullAddress, kFixupGlobal | kFixupNoPatch, 0, 0, nullptr);
}

void clearPendingGlobalNames()
{
    reportUndefinedLabels(7);
}

std::ostream& operator<<(std::ostream& out, const Delivered& line)
{
    return out << line.file << ":" << line.line;
}

void LibraryTest::SetUp()
{
    if (!gStringTable)
        initQnStrings();
    InputTest::SetUp();
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    savedFolder_ = folder;
    install_ = std::make_unique<LibFolder>();
    install_->copyFrom(fixtureLibFolder());
    encipherLibraryFile(install_->file("SECRET.SRC").c_str(), install_->file("SECRET.LIB").c_str(), 0x5EC12E7);
    // Runs after the enciphering, which writes SECRET.LIB and gives it the current time. Fixed
    // times let tests predict the time stored in an index file and make a library look newer by
    // adding a few seconds.
    for (const char* name : {"Lib.dir", "DEFAULT.H", "MATHX.LIB", "SECRET.LIB", "SECRET.SRC"})
        install_->setTime(name, kBaseTime);
    lstrcpynA(gExeDir, install_->path().c_str(), sizeof gExeDir);
    lstrcpynA(gLibDirFile, "Lib.dir", sizeof gLibDirFile);
    gLibFolder[0] = 0;
    // A zero time makes the next load a full one.
    gLibDirTime = 0;
    gCompileWithBios = 0;
    gCompileOutputFlags = 0x31;
    gErrorState.count = 0;
    destroyLibraryMasters();
    createLibraryMasters();
    clearPendingGlobalNames();
    clearPendingLibraryNames();
    clearBreakpointTable();
    gProgress.clear();
    gDelivered.clear();
    gPendingOnLine.clear();
    gPreviousSink = setBusyLineSink(collectProgress);
}

void LibraryTest::TearDown()
{
    // The compile ends first because its open stream is a file in the temporary folder. The old
    // current directory is also restored before the folder goes, since Windows does not remove a
    // folder that is current.
    endCompile();
    releaseSourceInput();
    destroyLibraryMasters();
    clearPendingGlobalNames();
    setInMemoryEditor(nullptr, {});
    setInMemoryModifiedFile(nullptr);
    setBusyLineSink(gPreviousSink);
    gCompileWithBios = 0;
    SetCurrentDirectoryA(savedFolder_.c_str());
    install_.reset();
    InputTest::TearDown();
}

std::string LibraryTest::installed(const std::string& name) const
{
    return upper(install_->file(name));
}

void LibraryTest::load(bool quick)
{
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(loadLibraryDirectory(gExeDir, quick), 0);
}

void LibraryTest::startCompile(const std::string& program)
{
    endCompile();
    install_->write("PROG.C", program);
    lstrcpynA(gCompileFileName, install_->file("PROG.C").c_str(), sizeof gCompileFileName);
    gProgramStream = std::fopen(gCompileFileName, "rb");
    clearLinkedFlags(gModuleMaster);
    clearPendingLibraryNames();
    resetPreprocessorInput();
    resetSourceInput(1, 1);
    // Replaces the supplier that InputTest installed, so lines given to setLines are not read
    // during a library compile.
    gPhysicalLineSupplier = recordingSupplier;
}

void LibraryTest::compileAll()
{
    readAll();
}

void LibraryTest::endCompile()
{
    // Without an open program there is nothing to do, so startCompile, a test and TearDown can
    // each call this in turn.
    if (!gProgramStream)
        return;
    endSourceInput();
    std::fclose(gProgramStream);
    gProgramStream = nullptr;
}

std::vector<std::string>& LibraryTest::progress()
{
    return gProgress;
}

std::vector<Delivered>& LibraryTest::delivered()
{
    return gDelivered;
}

std::vector<std::pair<std::string, std::string>>& LibraryTest::pendingOnLine()
{
    return gPendingOnLine;
}

std::string LibraryTest::formatted(unsigned number, const char* a, const char* b, const char* c)
{
    char text[1024];
    // A message longer than 1023 characters is cut.
    std::snprintf(text, sizeof text, loadResourceString(number), a, b, c);
    return text;
}
