/*
 * Builds a throwaway installation folder for each test, points the compiler's globals at it and
 * runs whole compiles there. SetUp copies in the kit's libraries, headers and BIOS sources and
 * sets the switches; TearDown puts the switches and the current directory back. compileText first
 * compiles the BIOS and then the program, both without a target. The error list that a compile
 * leaves is read through messages, which the joined and listed helpers build on.
 */
#include "tests/compcore/driver/driver_fixture.h"

#include "tests/support/in_memory_editor.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_entry.h"
#include "compcore/driver/compile_info.h"
#include "compcore/input/source_editors.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_directory.h"
#include "compcore/project/ide_settings.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/support/file_listing.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

void dropLine(const char*) {}

std::string kitFolder()
{
    return testProgramDir() + "..\\fixtures\\target\\";
}

// Saved and restored by position, so the order ties each value to its flag. A test that changes a
// switch missing from this list leaves it changed for the tests after it.
uint8_t* const kSavedFlags[] = {&gCompileWithBios, &gCompileToFile, &gBiosLoaded,       &gBiosStale,
                                &gAssumePallexCpu, &gIncludeTimeStamp, &gStageFlashWrites, &gIncludeBiosInImage};

}  // namespace

void DriverTest::SetUp()
{
    GetCurrentDirectoryA(sizeof savedFolder_, savedFolder_);
    for (uint8_t* flag : kSavedFlags)
        savedFlags_.push_back(*flag);
    if (!gStringTable)
        initQnStrings();
    setBusyLineSink(dropLine);

    const std::string kit = kitFolder();
    folder_.copyIn(kit + "Lib.dir", "Lib.dir");
    for (const char* pattern : {"*.LIB", "*.H"})
        for (const std::string& name : filesMatching(kit, pattern))
            folder_.copyIn(kit + name, name);
    folder_.copyIn(kit + "bios\\PallexBios.c", "PallexBios.c");
    folder_.copyIn(kit + "bios\\Z180Bios.c", "Z180Bios.c");
    lstrcpynA(gExeDir, folder_.path().c_str(), sizeof gExeDir);
    lstrcpynA(gLibDirFile, "Lib.dir", sizeof gLibDirFile);
    gLibFolder[0] = 0;
    gLibDirTime = 0;
    gBiosTargetCpu = kMakerCpu;
    gAssumePallexCpu = 1;
    gIncludeTimeStamp = 1;
    gStageFlashWrites = 1;
    gIncludeBiosInImage = 1;
    gBiosLoaded = 0;
}

void DriverTest::TearDown()
{
    if (gBusyBoxOpen)
        closeBusyBox();
    setInMemoryEditor(nullptr, {});
    // This and the two names below are not saved in SetUp; they are set to fixed values instead of
    // their earlier ones.
    gBiosTargetCpu = kMakerCpu;
    for (size_t i = 0; i < savedFlags_.size(); ++i)
        *kSavedFlags[i] = savedFlags_[i];
    gLibFolder[0] = 0;
    gCompileFileName[0] = 0;
    clearErrorList();
    SetCurrentDirectoryA(savedFolder_);
}

int DriverTest::compileBios(const std::string& bios)
{
    gCompileWithBios = 1;
    // Left set on return, so a compileFile that follows also goes to a file; TearDown restores it.
    // gCompileWithBios, in contrast, is cleared before returning.
    gCompileToFile = 1;
    gBiosLoaded = 0;
    lstrcpynA(gCompileFileName, folder_.file(bios).c_str(), sizeof gCompileFileName);
    const uint32_t layout[4] = {0, 0, 0x80000, 0x80000};
    std::copy(layout, layout + 4, gCompileLayout);
    const int status = compileProgram();
    gCompileWithBios = 0;
    return status;
}

int DriverTest::compileFile(const std::string& name)
{
    gCompileWithBios = 0;
    lstrcpynA(gCompileFileName, folder_.file(name).c_str(), sizeof gCompileFileName);
    std::fill(gCompileLayout, gCompileLayout + 4, 0u);
    return compileProgram();
}

int DriverTest::compileText(const std::string& text, const std::string& name)
{
    const int bios = compileBios();
    // Only bit 1 of the status counts as a failed BIOS here. The check is not fatal, so the
    // program is compiled anyway and the first listed message is shown.
    EXPECT_EQ(bios & 2, 0) << "the BIOS: " << (messages().empty() ? "" : messages().front());
    folder_.addFile(name, text);
    return compileFile(name);
}

std::vector<std::string> DriverTest::messages()
{
    // The texts are copied, so the result stays valid after the error list is cleared.
    std::vector<std::string> texts;
    for (const sError* entry = gErrorState.head; entry; entry = entry->next)
        texts.push_back(entry->text);
    return texts;
}

std::string DriverTest::joined()
{
    std::string text;
    for (const std::string& message : messages())
        text += "[" + message + "] ";
    return text;
}

// The arguments must match the conversions in the numbered text in type and order, since nothing
// checks them. The result is cut to kErrorTextLimit.
std::string DriverTest::numbered(unsigned number, ...)
{
    char format[1024];
    loadResourceStringInto(number, format, sizeof format);
    char text[1024];
    va_list arguments;
    va_start(arguments, number);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return std::string(text).substr(0, kErrorTextLimit);
}

bool DriverTest::listed(unsigned number, ...)
{
    char format[1024];
    loadResourceStringInto(number, format, sizeof format);
    char text[1024];
    va_list arguments;
    va_start(arguments, number);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Entries read "<file>: <kind>: <text>", cut to the entry's limit.
    const std::string wanted = text;
    // The file and kind are removed first: "prog.c: ERROR: text" leaves "text", as ": ERROR: " is
    // 9 characters long. An entry may have been cut short, so it matches when it is a beginning of
    // the wanted text. An empty body is refused because it would match everything.
    for (const std::string& message : messages()) {
        const size_t at = message.find(": ERROR: ");
        const std::string body = at == std::string::npos ? message : message.substr(at + 9);
        if (!body.empty() && wanted.compare(0, body.size(), body) == 0)
            return true;
    }
    return false;
}

bool DriverTest::exists(const std::string& name) const
{
    // Attributes exist for folders too, so a folder of that name also counts.
    return GetFileAttributesA(folder_.file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}
