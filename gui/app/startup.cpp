// Command line, folders and titles of start-up.
#include "gui/app/startup.h"

#include "compcore/base/version.h"
#include "compcore/project/project_paths.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Changes the buffer in place. An empty folder stays empty, since a lone backslash would name the
// root of the drive.
void addTrailingBackslash(char* folder, size_t size)
{
    size_t length = std::strlen(folder);
    // Room is needed for both the backslash and the new terminator: with size 260, a length of 258
    // still gets one, while 259 is left as it is.
    if (length > 0 && folder[length - 1] != '\\' && length + 1 < size) {
        folder[length] = '\\';
        folder[length + 1] = '\0';
    }
}

// Appends text to a zero-terminated buffer without overrunning it.
void appendBounded(char* buffer, size_t size, const char* text)
{
    size_t used = std::strlen(buffer);
    if (used + 1 < size)
        lstrcpynA(buffer + used, text, static_cast<int>(size - used));
}

} // namespace

// Reads the arguments in a fixed order: the debug switch, then -c with its text, then one file;
// whatever follows is ignored.
CommandLine parseCommandLine(int argc, char** argv)
{
    CommandLine line;
    int index = 1;
    // Only the first six characters are compared, in either case, so "/DEBUG1" sets the flag too.
    if (argc >= 2 && _strnicmp(argv[1], "/debug", 6) == 0) {
        line.debug = true;
        index = 2;
    }
    // A -c with nothing after it fails this test and is taken as the file argument below.
    if (index < argc && std::strcmp(argv[index], "-c") == 0 && index + 1 < argc) {
        line.settingsText = argv[index + 1];
        index += 2;
    }
    if (index < argc)
        line.fileArgument = argv[index];
    return line;
}

void buildSettingsVersion(const std::string& settingsText)
{
    // Version numbers 3, 1 and 2 with suffix "b" and settings text "x" give "3.12bx".
    std::snprintf(gSettingsVersion, sizeof gSettingsVersion, "%d.%d%d%s%s", getVersionMajor(), getVersionMinor(),
                  getVersionRelease(), getVersionSuffix(), settingsText.c_str());
}

void fillProgramFolders(const char* programPath)
{
    char full[MAX_PATH];
    if (!GetModuleFileNameA(nullptr, full, MAX_PATH))
        lstrcpynA(full, programPath, MAX_PATH);
    lstrcpynA(gExeDir, full, kShellPathSize);
    char* lastSlash = std::strrchr(gExeDir, '\\');
    // Cutting after the last backslash keeps it, so a file name can be appended to gExeDir
    // directly.
    if (lastSlash)
        lastSlash[1] = '\0';
    else
        gExeDir[0] = '\0';

    UINT length = GetWindowsDirectoryA(gWindowsDir, kShellPathSize);
    // A root such as "C:\" has length 3 and already ends in a backslash; a failed call returns 0
    // and is passed over as well.
    if (length > 3)
        addTrailingBackslash(gWindowsDir, kShellPathSize);
    GetSystemDirectoryA(gSystemDir, kShellPathSize);
    GetCurrentDirectoryA(kShellPathSize, gStartDir);
    addTrailingBackslash(gStartDir, kShellPathSize);
}

void buildProductTitle()
{
    loadResourceStringInto(1102, gProductTitle, sizeof gProductTitle);
    if (gSettingsMode == 1)
        appendBounded(gProductTitle, sizeof gProductTitle, " Oxbrine");
    // The leading space separates the version from the title when appendVersionToTitle joins them,
    // so this must run before that.
    std::snprintf(gVersionText, sizeof gVersionText, " %d.%d%d%s", getVersionMajor(), getVersionMinor(),
                  getVersionRelease(), getVersionSuffix());
}

void appendVersionToTitle()
{
    appendBounded(gProductTitle, sizeof gProductTitle, gVersionText);
}

namespace {

// The argument completed to a path: drive and folder from the working
// folder, extension ".vrp" when it has none.
std::string completedFileArgument(const char* text)
{
    char drive[_MAX_DRIVE];
    char folder[_MAX_DIR];
    char name[_MAX_FNAME];
    char extension[_MAX_EXT];
    _splitpath(text, drive, folder, name, extension);
    char workDrive[_MAX_DRIVE];
    char workFolder[_MAX_DIR];
    char workName[_MAX_FNAME];
    char workExtension[_MAX_EXT];
    char working[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, working);
    // Without the closing backslash _splitpath would take the last folder of the path for a file
    // name.
    addTrailingBackslash(working, sizeof working);
    _splitpath(working, workDrive, workFolder, workName, workExtension);
    char path[MAX_PATH];
    // With C:\work as the working folder, "demo" becomes "C:\work\demo.vrp", while "demo.txt"
    // keeps its extension.
    _makepath(path, *drive ? drive : workDrive, *folder ? folder : workFolder, name,
              *extension ? extension : ".vrp");
    return path;
}

} // namespace

bool isProjectArgument(const char* text)
{
    if (!text || !*text)
        return false;
    const std::string completed = completedFileArgument(text);
    // The file must exist under its completed name, and the extension is compared without regard
    // to case.
    return fileExists(completed) && lstrcmpiA(extensionOf(completed).c_str(), ".vrp") == 0;
}

// An argument that fails the test leaves gProjectName unchanged.
void acceptFileArgument(const char* text)
{
    if (isProjectArgument(text))
        gProjectName = completedFileArgument(text);
}
