/*
 * Gives files and folders second names and takes back the drive letters and links it made. The
 * code asks at run time whether kernel32 exports Wine's path translation: a non-empty host path
 * selects links made by host commands, an empty one the Windows calls. FolderDrive and FolderLink
 * record in their constructors which way succeeded, and their destructors undo exactly that.
 * Failures are not thrown; they show as an empty string, an empty root or made() being false, so
 * callers check before use.
 */
#include "tests/support/file_names.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// Wine's own translation of a Windows name to the host's; null elsewhere.
using UnixNameFunction = char* (*)(const wchar_t*);

UnixNameFunction unixNameFunction()
{
    return reinterpret_cast<UnixNameFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

std::string hostPathOf(const std::string& path)
{
    const UnixNameFunction toHost = unixNameFunction();
    if (!toHost)
        return "";
    // Each byte is widened on its own, so paths should be plain ASCII.
    std::wstring wide(path.begin(), path.end());
    char* host = toHost(wide.c_str());
    if (!host)
        return "";
    std::string answer = host;
    // Wine allocates the name on the process heap, so it is copied first and then freed there.
    HeapFree(GetProcessHeap(), 0, host);
    return answer;
}

// Runs a host command (Wine starts a host program by its path) and waits;
// its exit code does not come back through Wine, so the caller looks for
// the effect.
bool runOnHost(const std::string& commandLine)
{
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a writable command line, so it gets a copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
        return false;
    // The wait ends after ten seconds at the latest, and true only means that the program was
    // started.
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Links a host path to a target; true when the Windows name `reached`
// then reaches a folder.
bool hostLink(const std::string& target, const std::string& link, const std::string& reached)
{
    // With -n and -f an existing link is replaced rather than followed into its folder.
    if (!runOnHost("/bin/ln -sfn \"" + target + "\" \"" + link + "\""))
        return false;
    // Looks up to 50 times, 20 ms apart, so about a second, for the link to show up as a folder;
    // after that the link is removed again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const DWORD attributes = GetFileAttributesA(reached.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
        Sleep(20);
    }
    runOnHost("/bin/rm -f \"" + link + "\"");
    return false;
}

void hostUnlink(const std::string& link)
{
    if (!link.empty())
        runOnHost("/bin/rm -f \"" + link + "\"");
}

std::string withoutTrailingSeparator(std::string folder)
{
    // Stops at three characters so that a root such as "C:\" keeps its separator; "C:\a\" becomes
    // "C:\a".
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

} // namespace

std::string shortNameOf(const std::string& path)
{
    char shortName[MAX_PATH];
    const DWORD length = GetShortPathNameA(path.c_str(), shortName, sizeof shortName);
    // A result of at least the buffer's size is the size needed, not a name, so it counts as a
    // failure like 0.
    return length == 0 || length >= sizeof shortName ? "" : std::string(shortName, length);
}

std::string hostDriveNameOf(const std::string& path)
{
    std::string host = hostPathOf(path);
    if (host.empty())
        return "";
    for (char& c : host)
        if (c == '/')
            c = '\\';
    return "Z:" + host;
}

FolderDrive::FolderDrive(const std::string& folder)
{
    const std::string target = withoutTrailingSeparator(folder);
    const std::string hostTarget = hostPathOf(target);
    // Takes the first free letter that works; one already in use or one that fails leads on to the
    // next, and root_ stays empty if none is left.
    for (char letter = 'Q'; letter <= 'Y' && root_.empty(); ++letter) {
        const std::string drive{letter, ':'};
        if (GetDriveTypeA((drive + "\\").c_str()) != DRIVE_NO_ROOT_DIR)
            continue;
        if (!hostTarget.empty()) {
            // Wine keeps its drives as links in the prefix's dosdevices folder.
            const char* prefix = std::getenv("WINEPREFIX");
            if (!prefix || !*prefix)
                return;
            // The links carry lower-case names, so 'Q' becomes "q:".
            std::string link = std::string(prefix) + "/dosdevices/" + static_cast<char>(letter - 'A' + 'a') + ":";
            if (hostLink(hostTarget, link, drive + "\\")) {
                hostLink_ = link;
                root_ = drive + "\\";
            }
        } else if (DefineDosDeviceA(0, drive.c_str(), target.c_str())) {
            root_ = drive + "\\";
        }
    }
}

FolderDrive::~FolderDrive()
{
    if (root_.empty())
        return;
    // hostLink_ is filled only on the Wine path, so it tells which kind of drive to remove.
    // DefineDosDeviceA wants "Q:" without the backslash.
    if (!hostLink_.empty())
        hostUnlink(hostLink_);
    else
        DefineDosDeviceA(DDD_REMOVE_DEFINITION, root_.substr(0, 2).c_str(), nullptr);
}

FolderLink::FolderLink(const std::string& linkPath, const std::string& folder) : path_(withoutTrailingSeparator(linkPath))
{
    const std::string target = withoutTrailingSeparator(folder);
    const std::string hostTarget = hostPathOf(target);
    if (!hostTarget.empty()) {
        const std::string hostLinkPath = hostPathOf(path_);
        made_ = !hostLinkPath.empty() && hostLink(hostTarget, hostLinkPath, path_);
        if (made_)
            hostLink_ = hostLinkPath;
    } else {
        made_ = CreateSymbolicLinkA(path_.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
    }
}

FolderLink::~FolderLink()
{
    // Without this check a failed constructor would lead to removing something at path_ that this
    // object did not make.
    if (!made_)
        return;
    // RemoveDirectoryA on a folder link removes the link and leaves the target's files alone.
    if (!hostLink_.empty())
        hostUnlink(hostLink_);
    else
        RemoveDirectoryA(path_.c_str());
}
