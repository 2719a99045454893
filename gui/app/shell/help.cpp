// Help and the online documents.
#include "gui/app/shell/help.h"

#include "gui/app/shell/registry_settings.h"
#include "gui/textstore/numbered_text.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>

// Shows Windows help and opens online documents in the registered browser. The help functions
// choose a file, command and data and pass them through callWinHelp to the one installed function.
// openOnlineDocument takes the browser program out of its registered command, reads the document's
// name from the settings, resolves and quotes it, and starts the browser. Its failures end in a
// message box, not in a return value.
char gHelpPath[260] = "";
char gInstructionHelpPath[260] = "";

namespace {

constexpr uint32_t kNoBrowser = 4004;
constexpr uint32_t kMissingDocument = 4032;

// A document of the installation (a path, not an address) is found beside
// the program; empty when the file is not there.
std::string installedDocument(const char* value)
{
    std::string path = value;
    if (path.find("://") != std::string::npos)
        return path;
    // A drive letter or two leading backslashes make a path absolute. Anything else is appended to
    // gExeDir as it stands, so that folder must end in a backslash.
    const bool absolute = path.size() > 1 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'));
    if (!absolute)
        path = std::string(gExeDir) + path;
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string() : path;
}
constexpr const char* kBrowserCommandKey = "http\\shell\\open\\command";

std::string lowered(const std::string& text)
{
    // The copy keeps its length, so a position found in it also fits the original text;
    // browserProgramOf depends on that.
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// WinHelpA has the WINAPI calling convention, which on 32-bit Windows does not match
// WinHelpFunction, so it needs this wrapper.
BOOL callRealWinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data)
{
    return WinHelpA(window, helpFile, command, data);
}

WinHelpFunction gWinHelpFunction = callRealWinHelp;

// The document as one parameter of the browser's command line: a local path
// under a folder with a blank ("Program Files") is quoted, or the browser
// gets only its part up to the blank.
std::string browserParameter(const char* document)
{
    const std::string text = document;
    // Text that already starts with a quote is left alone. Empty text has no blank and returns
    // before front() is reached.
    if (text.find_first_of(" \t") == std::string::npos || text.front() == '"')
        return text;
    return '"' + text + '"';
}

} // namespace

WinHelpFunction setWinHelpFunction(WinHelpFunction function)
{
    WinHelpFunction old = gWinHelpFunction;
    // The pointer is never null after this, so callWinHelp calls it without a test.
    gWinHelpFunction = function ? function : callRealWinHelp;
    return old;
}

bool callWinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data)
{
    return gWinHelpFunction(window, helpFile, command, data) != FALSE;
}

void showHelp(HWND window, uint32_t context)
{
    if (context == 0)
        callWinHelp(window, gHelpPath, HELP_QUIT, 0);
    else if (context == 1)
        callWinHelp(window, gHelpPath, HELP_CONTENTS, 0);
    else
        callWinHelp(window, gHelpPath, HELP_CONTEXT, context);
}

void showInstructionHelp(HWND window)
{
    static char key[] = "Alphabetical List of Instructions";
    callWinHelp(window, gInstructionHelpPath, HELP_KEY, reinterpret_cast<ULONG_PTR>(key));
}

void showHelpIndexFor(HWND window, const char* text)
{
    callWinHelp(window, gHelpPath, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(text));
}

// For "C:\Apps\web.exe" -url "%1" the first colon is at position 2, so the program starts at 1,
// behind the quote, and ends with .exe: C:\Apps\web.exe.
std::string browserProgramOf(const char* command)
{
    if (!command)
        return {};
    const std::string text = command;
    const size_t colon = text.find(':');
    // A colon at the very start has no drive letter before it, and colon - 1 would wrap around.
    if (colon == std::string::npos || colon == 0)
        return {};
    const size_t start = colon - 1;
    // Arguments may hold dots of their own: the program ends with its ".exe".
    const size_t exe = lowered(text).find(".exe", colon);
    if (exe != std::string::npos)
        return text.substr(start, exe + 4 - start);
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot <= colon)
        return {};
    // The dot and what follows are left out here: C:\web.com %1 gives C:\web.
    return text.substr(start, dot - start);
}

void openOnlineDocument(const char* valueName, const char* defaultValue)
{
    // Stays false when no browser is found, the value is empty or the start fails, and these cases
    // share the box at the end.
    bool started = false;
    char command[260] = "";
    // Read access is all a standard user has on the classes root.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kBrowserCommandKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        readSettingText(key, "", command, sizeof command, "");
        RegCloseKey(key);
    }
    const std::string browser = browserProgramOf(command);
    if (!browser.empty()) {
        char value[260] = "";
        HKEY personality = openSettingsKey(HKEY_CURRENT_USER, settingsKeyPath(kPersonalitySection).c_str());
        readSettingText(personality, valueName, value, sizeof value, defaultValue ? defaultValue : "");
        if (personality)
            RegCloseKey(personality);
        if (value[0] != '\0') {
            const std::string document = installedDocument(value);
            if (document.empty()) {
                showModalBox(GetActiveWindow(), formatNumberedText(kMissingDocument, value).c_str(),
                             "Online Documents", MB_OK | MB_ICONINFORMATION);
                // This case has had its own box; going on would show the browser message as well.
                return;
            }
            const std::string parameter = browserParameter(document.c_str());
            HINSTANCE result =
                ShellExecuteA(nullptr, nullptr, browser.c_str(), parameter.c_str(), nullptr, SW_SHOWDEFAULT);
            // ShellExecuteA reports success by a value above 32; smaller ones are error codes, not
            // handles.
            started = reinterpret_cast<INT_PTR>(result) > 32;
        }
    }
    if (!started)
        showModalBox(GetActiveWindow(), std::string(loadResourceString(kNoBrowser)).c_str(), "Online Documents", MB_OK);
}
