// The main frame: the decorated MDI frame around the main window, with the
// resource library's menus and accelerators, the tool bar at the top and the
// status bar at the bottom.
#pragma once

#include "platform/owl/frame.h"
#include "platform/owl/gadgets.h"

#include <cstdint>
#include <string>

// A tool bar button whose picture is the program bitmap numbered as its
// command; created disabled and up.
class MyTButtonGadget : public TButtonGadget {
public:
    explicit MyTButtonGadget(uint32_t command);
    ~MyTButtonGadget() override;
    uint32_t command() const { return command_; }

private:
    uint32_t command_;
};

class cMainFrame : public TDecoratedMDIFrame {
public:
    cMainFrame(const char* title, TMDIClient& client);
    ~cMainFrame() override;

    void SetupWindow() override;
    void CleanupWindow() override;
    bool CanClose() override;

    TControlBar* toolBar() const { return toolBar_; }
    // Shows or hides the tool bar, at the top of the frame.
    void showToolBar(bool show);

protected:
    // Every command from the menus, the accelerators and the tool bar runs
    // under the command guard, whichever window it reaches.
    LRESULT EvCommand(uint32_t id, HWND control, uint32_t code) override;
    // A selected menu item's hint in the status bar's message pane, which
    // gets its text back when the menu closes.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void showMenuHint(uint32_t item, uint32_t flags);
    // A message written while the menu was open replaces the one kept.
    void keepMessageWrittenInMenu();

    std::string paneBeforeMenu_;
    // The message pane's text as the menu's hints left it: a different text
    // was written while the menu was open (the program's end, say) and is
    // the one to keep.
    std::string paneShownByMenu_;
    HMENU mainMenu_ = nullptr;
    HMENU windowMenu_ = nullptr;
    MyTButtonGadget* compileButton_;
    TControlBar* toolBar_;
    // The sink of the board requests' status texts before this frame's
    // message pane took them.
    void (*previousStatusSink_)(const char*) = nullptr;
};

// The item count of the loaded main menu (the bar has one more, the window
// pop-up, and more while a maximised child shows its system menu).
extern int gMainMenuItemCount;

// The commands the reduced mode removes from every menu.
extern const uint32_t kReducedModeCommands[11];
