// Test support: the IDE's main window inside its main frame, made as the
// application makes them, and the dispatch of the waiting messages.
#pragma once

class TModule;
class cMainWindow;
class cMainFrame;

// The language module, the main window and the frame that holds it.
struct MainFrameParts {
    TModule*& module;
    cMainWindow*& window;
    cMainFrame*& frame;
};

// Makes the three with the language library's menus and shows the frame at
// 10,10 in the size given; false when the frame could not be created.
bool openMainFrame(const MainFrameParts& parts, int width, int height);
// Destroys the frame (and with it the window) and lets the module go.
void closeMainFrame(const MainFrameParts& parts);

// Dispatches the waiting messages (through the application when there is
// one, so that accelerators apply and closed windows are deleted).
void pumpWaitingMessages();
