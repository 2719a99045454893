// The main window: the MDI client inside the main frame. It routes the child
// windows' notices to the status bar, keeps the debug mode, and decides
// whether the program may close (closing the link and saving first).
#pragma once

#include "platform/owl/frame.h"

#include <cstdint>

class cMainWindow : public TMDIClient {
public:
    explicit cMainWindow(TModule* module = nullptr);
    ~cMainWindow() override;

    void SetupWindow() override;
    void CleanupWindow() override;
    // Closes the link, saves the project and the settings; refuses while the
    // link still reports connected (the running command retries the close).
    bool CanClose() override;

    // 0 edit, 1 stopped, 2 running with polling, 3 running without polling.
    int debugMode() const { return debugMode_; }
    void setDebugMode(int mode);
    // The mode pane and the connection text.
    void showDebugMode();
    void showInterruptPriority(int32_t value);
    bool ending() const { return ending_ != 0; }

    // Saves the frame placement and every setting.
    void saveEnvironment();

    const TResponseTable& GetResponseTable() const override;

    LRESULT evQueryEndSession(WPARAM, LPARAM);
    LRESULT evChildClosed(WPARAM, LPARAM);
    LRESULT evCaretPos(WPARAM, LPARAM);
    LRESULT evBufferModified(WPARAM, LPARAM);
    LRESULT evInsertMode(WPARAM, LPARAM);
    LRESULT evSysColorChange(WPARAM, LPARAM);
    void cmExit();
    void cmLeaveDebugging();
    void ceLeaveDebugging(TCommandEnabler& enabler);
    void cmCascade();
    void cmTileHorizontally();
    void cmTileVertically();
    void cmArrangeIcons();
    void cmSaveEnvironment();

private:
    int debugMode_ = 0;
    uint8_t ending_ = 0;
};

// The main window while it exists.
extern cMainWindow* gMainWindow;
