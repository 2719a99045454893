/*
 * Keeps a test's own settings in the registry for as long as a TestSettings object lives, and
 * judges from outside what the IDE and the board are doing. The state checks take one snapshot and
 * return at once, so a caller polls them through waitUntil; only awaitExitAnsweringNo waits by
 * itself. A stop counts once the status pane, the dialogs and the board's own answers agree.
 */
#include "tests/session/ide_session.h"

#include "compcore/base/version.h"

#include <cstdio>
#include <sstream>
#include <utility>

namespace {

constexpr const char* kAppDefaults = "Software\\Wine\\AppDefaults\\vireon.exe\\X11 Driver";

}  // namespace

std::string settingsRoot(const std::string& suffix)
{
    char version[32];
    // Minor and release run together with no dot: 5, 1, 2 and suffix "a" give "5.12a".
    std::snprintf(version, sizeof version, "%d.%d%d%s", getVersionMajor(), getVersionMinor(), getVersionRelease(),
                  getVersionSuffix());
    return std::string("Software\\Quorlen\\VRX\\Pallex\\") + version + suffix;
}

void writeRegistryText(const std::string& path, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        // The size of a REG_SZ value includes the terminating null, hence the + 1.
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
}

// root_ is built from name_, not from the moved-from parameter, so name_ must stay declared before
// root_.
TestSettings::TestSettings(std::string name) : name_(std::move(name)), root_(settingsRoot(name_))
{
    writeRegistryText(kAppDefaults, "Managed", "N");
}

TestSettings::~TestSettings()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str());
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppDefaults, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Managed");
        RegCloseKey(key);
    }
}

bool modeShown(HWND frame, const char* mode)
{
    for (const std::string& pane : statusPanes(frame))
        if (pane == mode)
            return true;
    return false;
}

int boardStops(SimBoard& board)
{
    std::istringstream answer(board.command("target stops"));
    std::string ok;
    int count = -1;
    // "ok 3" gives 3; an answer of a single word ends the stream first and leaves -1.
    answer >> ok >> count;
    return count;
}

std::string openBox(IdeProcess& ide)
{
    HWND dialog = findDialog(ide.processId());
    if (!dialog || windowText(dialog) == "Compiling" || GetDlgItem(dialog, 101))
        return {};
    const std::string text = dialogText(dialog);
    return text.empty() || !GetDlgItem(dialog, IDOK) ? std::string() : windowText(dialog) + ": " + text;
}

bool standsStopped(IdeProcess& ide, HWND frame, SimBoard& board, int stopsBefore)
{
    // With stopsBefore 3 the board must report at least 4, so the stop before a run isn't taken
    // for the new one; -1 accepts a count of 0.
    return modeShown(frame, "Stopped") && !findDialog(ide.processId()) &&
           board.command("target state").find("stopped") != std::string::npos && boardStops(board) > stopsBefore;
}

std::string ideState(IdeProcess& ide, HWND frame, const std::string& windows)
{
    std::string text = ide.exited() ? "the program ended (" + std::to_string(ide.exitCode()) + "), " : "";
    for (const std::string& fault : ide.faults())
        text += fault + ", ";
    text += "windows " + windows + ", status";
    for (const std::string& pane : statusPanes(frame))
        text += " [" + pane + "]";
    if (HWND dialog = findDialog(ide.processId()))
        text += ", dialog " + windowText(dialog) + ": " + dialogText(dialog);
    return text;
}

bool awaitExitAnsweringNo(IdeProcess& ide, DWORD milliseconds)
{
    return waitUntil(
        [&] {
            // One box is answered per poll, so questions that follow each other are all reached. A
            // dialog without a No button is left open.
            if (HWND box = findDialog(ide.processId()); box && GetDlgItem(box, IDNO))
                pressButton(box, IDNO);
            return ide.exited();
        },
        milliseconds);
}
