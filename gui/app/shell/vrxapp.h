// The application: program entry, instance start-up and end, the main
// frame, and the small shared operations every window uses.
#pragma once

#include "platform/owl/application.h"
#include "platform/owl/frame.h"

#include <windows.h>

#include <cstdint>

class vrxApp : public TApplication {
public:
    // The file argument of the command line (not owned; null when none).
    explicit vrxApp(const char* fileArgument);
    ~vrxApp() override;

    void InitInstance() override;
    void InitMainWindow() override;
    int TermInstance(int status) override;

    const char* fileArgument() const { return fileArgument_; }

    const TResponseTable& GetResponseTable() const override;
    // Command 124: shows or hides the tool bar; its check mark follows.
    void cmToolBar();
    void ceToolBar(TCommandEnabler& enabler);
    // The About box and the tip of the day.
    void cmAbout();
    void cmTipOfTheDay();
    // The display switches kept in the registry.
    void cmShow32BitRegs();
    void cmVerboseDisassembly();
    void cmAssumePallexCpu();
    // The compile switches kept in the project, written at once.
    void cmIncludeRst28();
    void ceIncludeRst28(TCommandEnabler& enabler);
    void cmIncludeBios();
    void cmPollTarget();
    // The targetless compile and the choice of its board.
    void cmTargetlessCompile();
    void ceTargetlessCompile(TCommandEnabler& enabler);
    void cmChooseBoard();

private:
    // Creates the factory and default projects when missing and loads the
    // project, under the busy box.
    void prepareProjects();

    const char* fileArgument_;
    void (*previousStatusSink_)(const char*) = nullptr;
};

extern vrxApp* gApplication;
// Set when Windows ends the session while start-up still pumps messages.
extern uint8_t gEndingSession;
// gExeDir followed by "vrx.tip" while the program runs.
extern char gTipsFile[MAX_PATH];

// The program's entry; returns the process exit code.
int OwlMain(int argc, char** argv);

// The application's main frame (null when there is none).
TFrameWindow* getMainFrame();

// Whether the frame rectangle is still the built-in one (no stored
// rectangle), which is too narrow for the status bar's panes.
bool isBuiltInFrameRect();
// The frame's place when no rectangle was stored: wide enough for the
// status bar's panes (neededWidth, frame borders included), three quarters
// of the work area otherwise, centred in it and never larger.
TRect firstStartFrameRect(int neededWidth, const RECT& workArea);
// The frame's stored rectangle as it comes back on a screen with that work
// area: moved inside it, and cut to its size when larger (a rectangle kept
// on a larger screen), so that the status bar and the windows along the
// main window's lower edge are on the screen.
TRect frameRectWithin(const RECT& stored, const RECT& workArea);
// Makes the frame rectangle firstStartFrameRect for a bar of that width in
// the screen's work area.
void widenFrameRectForStatusBar(int barWidth);

// Opens the command line's file argument in an editor once the project is
// loaded, unless the argument named that project.
void openSourceArgument(const char* fileArgument);

// Whether the stored frame rectangle is usable (left below right and top
// below bottom).
bool storedFrameRectValid();

// The frame caption: the "Distribution" text, preceded by the project's base
// name and " - " unless the default project is in use.
void updateProjectCaption();
