// What the tests of a whole session with the program share: settings of the
// test's own under the program's settings root, the mode pane of the frame,
// the board's stop count and an exit whose questions are answered with No.
#pragma once

#include "tests/board/board_client.h"
#include "tests/session/ide_process.h"

#include <windows.h>

#include <string>

// The registry key of the program's settings with the name's suffix.
std::string settingsRoot(const std::string& suffix);
// Writes a text value of the key below HKEY_CURRENT_USER (made if missing).
void writeRegistryText(const std::string& path, const char* name, const std::string& value);

// The program's settings under the name for the length of the test, removed
// at the end; without a window manager the program's windows are unmanaged,
// as the start script gives them, so that Wine places them itself.
class TestSettings {
public:
    explicit TestSettings(std::string name);
    ~TestSettings();
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    const std::string& name() const { return name_; }
    const std::string& root() const { return root_; }

private:
    std::string name_;
    std::string root_;
};

// True when a status-bar pane of the frame holds exactly the mode.
bool modeShown(HWND frame, const char* mode);
// The board's stop count, or -1.
int boardStops(SimBoard& board);
// The text of a box of the program's own that is open (not the compile's
// progress, not a dialog with fields) as "caption: text", or nothing.
std::string openBox(IdeProcess& ide);
// The program stands stopped with no dialog open, the board stopped after a
// stop it counted beyond the given count.
bool standsStopped(IdeProcess& ide, HWND frame, SimBoard& board, int stopsBefore);
// What the program shows, for a failure's message: whether it ended, its
// faults, the windows as given, the status panes and an open dialog.
std::string ideState(IdeProcess& ide, HWND frame, const std::string& windows);
// Waits for the program's end after an exit command, answering with No what
// the exit asks (saving a file); false when it still runs after the limit.
bool awaitExitAnsweringNo(IdeProcess& ide, DWORD milliseconds);
