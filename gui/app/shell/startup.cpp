// Command line, folders and titles of start-up.
#include "gui/app/shell/startup.h"

#include "compcore/base/version.h"
#include "compcore/project/project_paths.h"
#include "gui/textstore/numbered_text.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Adds the backslash only when it and the terminator both fit, so a folder that fills the buffer
// stays as it is. An empty folder also stays empty instead of turning into a root path.
void addTrailingBackslash(char* folder, size_t size)
{
    size_t length = std::strlen(folder);
    if (length > 0 && folder[length - 1] != '\\' && length + 1 < size) {
        folder[length] = '\\';
        folder[length + 1] = '\0';
    }
}

// Appends text to a zero-terminated buffer without overrunning it.
void appendBounded(char* buffer, size_t size, const char* text)
{
    size_t used = std::strlen(buffer);
    // lstrcpynA counts the terminator in its limit, so the text is cut to the space left and the
    // buffer stays terminated.
    if (used + 1 < size)
        lstrcpynA(buffer + used, text, static_cast<int>(size - used));
}

} // namespace

// Options count only in their fixed order. The fileArgument points into argv, which must outlive
// the result.
CommandLine parseCommandLine(int argc, char** argv)
{
    CommandLine line;
    int index = 1;
    // Only the first six characters are compared, ignoring case, so a longer word that begins with
    // them also matches.
    if (argc >= 2 && _strnicmp(argv[1], "/debug", 6) == 0) {
        line.debug = true;
        index = 2;
    }
    // A "-c" with nothing after it is not taken as an option and ends up as the file argument.
    if (index < argc && std::strcmp(argv[index], "-c") == 0 && index + 1 < argc) {
        line.settingsText = argv[index + 1];
        index += 2;
    }
    if (index < argc)
        line.fileArgument = argv[index];
    return line;
}

std::string versionNumberText()
{
    char text[32];
    // Minor and release stand side by side without a dot: 7, 3, 3 and "P3" give "7.33P3".
    std::snprintf(text, sizeof text, "%d.%d%d%s", getVersionMajor(), getVersionMinor(), getVersionRelease(),
                  getVersionSuffix());
    return text;
}

void buildSettingsVersion(const std::string& settingsText)
{
    // This text is part of the settings key path, so a different settings text leads to different
    // registry keys. It must be built before any settings are read.
    std::snprintf(gSettingsVersion, sizeof gSettingsVersion, "%s%s", versionNumberText().c_str(),
                  settingsText.c_str());
}

void fillProgramFolders(const char* programPath)
{
    char full[MAX_PATH];
    // The given program path is used only when Windows cannot name the running module.
    if (!GetModuleFileNameA(nullptr, full, MAX_PATH))
        lstrcpynA(full, programPath, MAX_PATH);
    lstrcpynA(gExeDir, full, kShellPathSize);
    // The cut keeps the backslash, so file names can be appended directly.
    char* lastSlash = std::strrchr(gExeDir, '\\');
    if (lastSlash)
        lastSlash[1] = '\0';
    else
        gExeDir[0] = '\0';

    UINT length = GetWindowsDirectoryA(gWindowsDir, kShellPathSize);
    // A root such as "C:\" has three characters and already ends in a backslash; a failed call
    // returns 0 and is skipped too.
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
    // The leading space lets appendVersionToTitle join this text to the title as it is.
    std::snprintf(gVersionText, sizeof gVersionText, " %s", versionNumberText().c_str());
}

// Needs buildProductTitle first, and each further call appends the version once more.
void appendVersionToTitle()
{
    appendBounded(gProductTitle, sizeof gProductTitle, gVersionText);
}

namespace {

constexpr uint32_t kFileArgumentTooLong = 4051;
constexpr uint32_t kErrorCaption = 5000;

// The working folder with a trailing backslash, however long it is.
std::string workingFolder()
{
    std::string folder(MAX_PATH, '\0');
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), folder.data());
    // When the buffer is too small, the call returns the size needed including the terminator,
    // otherwise the length without it. A folder of 300 characters returns 301 first, then 300.
    if (length >= folder.size()) {
        folder.resize(length);
        length = GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), folder.data());
    }
    // Failure, or a folder that grew between the two calls, gives an empty result.
    folder.resize(length < folder.size() ? length : 0);
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

// A path cut into drive ("C:" or empty), folder (up to its last separator),
// name and extension (from the name's last dot), as _splitpath cuts it but
// without its fixed-size parts.
struct PathParts {
    std::string drive;
    std::string folder;
    std::string name;
    std::string extension;
};

// The four parts joined again give the path unchanged. "C:src\a.b\main" splits into "C:",
// "src\a.b\", "main" and no extension, since its last dot lies in the folder.
PathParts splitPath(const std::string& path)
{
    PathParts parts;
    const std::size_t driveEnd = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    parts.drive = path.substr(0, driveEnd);
    const std::size_t separator = path.find_last_of("\\/");
    // A separator before the drive's end is ignored, as the folder's length below would otherwise
    // wrap around.
    const std::size_t nameStart = separator == std::string::npos || separator < driveEnd ? driveEnd : separator + 1;
    parts.folder = path.substr(driveEnd, nameStart - driveEnd);
    const std::size_t dot = path.find_last_of('.');
    const std::size_t extensionStart = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    parts.name = path.substr(nameStart, extensionStart - nameStart);
    parts.extension = path.substr(extensionStart);
    return parts;
}

// The argument completed to a path: drive and folder from the working
// folder, extension ".vrp" when it has none. The result may be longer than
// a path can be; the callers refuse it then.
std::string completedFileArgument(const char* text)
{
    // Drive and folder are filled in separately. From "C:\work\", "demo" becomes
    // "C:\work\demo.vrp" and "D:demo" becomes "D:\work\demo.vrp".
    const PathParts argument = splitPath(text);
    const PathParts working = splitPath(workingFolder());
    return (argument.drive.empty() ? working.drive : argument.drive) +
           (argument.folder.empty() ? working.folder : argument.folder) + argument.name +
           (argument.extension.empty() ? std::string(".vrp") : argument.extension);
}

} // namespace

bool fileArgumentFits(const char* text)
{
    // Strictly less, because a path buffer of MAX_PATH characters also holds the terminator.
    return text && completedFileArgument(text).size() < MAX_PATH;
}

bool isProjectArgument(const char* text)
{
    if (!text || !*text || !fileArgumentFits(text))
        return false;
    const std::string completed = completedFileArgument(text);
    return fileExists(completed) && lstrcmpiA(extensionOf(completed).c_str(), ".vrp") == 0;
}

void acceptFileArgument(const char* text)
{
    if (!text || !*text)
        return;
    // Checked before isProjectArgument, which also refuses an overlong path but shows no message.
    if (!fileArgumentFits(text)) {
        showModalBox(GetActiveWindow(), formatNumberedText(kFileArgumentTooLong, text).c_str(),
                     std::string(loadResourceString(kErrorCaption)).c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    // For any other file gProjectName keeps its value.
    if (isProjectArgument(text))
        gProjectName = completedFileArgument(text);
}
