// The MDI child frames: each holds one text window as its client and gives
// it a caption, an icon, a default size and a remembered placement. The
// editor frame asks to save a modified file, keeps the editors in a
// most-recently-activated list and records its position among the recent
// files when it closes; the seven debug-window frames.
#pragma once

#include "gui/app/shell/window_layout.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/window_settings.h"
#include "platform/owl/frame.h"

#include <cstdint>
#include <vector>

class cFrame : public TMDIChild {
public:
    // A given record gets its open flag set at once.
    cFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record = nullptr);
    // Tells the MDI client (WM_CHILDCLOSED) that the frame is gone.
    ~cFrame() override;

    // Captures the placement into the frame's record; always agrees.
    bool CanClose() override;

    cTextDisplay* textClient() const { return text_; }
    FramePlacement* placementRecord() const { return record_; }
    // Captures the placement into the record in use, then uses the new one.
    void setPlacementRecord(FramePlacement* record);
    // Columns × the cell width + 20 by rows × the line height, where the
    // frame stands, without activating it.
    void sizeToText(int rows, int columns);
    // The frame's height whose text area shows that many whole rows: every
    // debug frame has the same caption, borders and scroll bars around its
    // text.
    LONG heightForRows(int rows) const;

    const TResponseTable& GetResponseTable() const override;
    // Command 80: add a watch on the selection or the identifier at the caret.
    void cmAddWatch();
    void ceAddWatch(TCommandEnabler& enabler);
    // Passes a change of the display options on to the text window.
    LRESULT evSysColorChange(WPARAM wParam, LPARAM lParam);

protected:
    // Every command of a frame runs under the command guard.
    LRESULT EvCommand(uint32_t id, HWND control, uint32_t code) override;

    cTextDisplay* text_;
    FramePlacement* record_;
};

class cViewFrame : public cFrame {
public:
    using cFrame::cFrame;
};

class cEditFrame;
// The open editors, the most recently activated first.
struct EditFrameList {
    cEditFrame* head = nullptr;
    cEditFrame* tail = nullptr;
};
extern EditFrameList gEditFrames;
// The editor that shows the program being debugged; null otherwise.
extern cEditFrame* gDebugEditor;

// While it lives every window is asked to close (the main window closes):
// a text shown in several windows is asked about once.
class WholeCloseRound {
public:
    WholeCloseRound();
    ~WholeCloseRound();
    WholeCloseRound(const WholeCloseRound&) = delete;
    WholeCloseRound& operator=(const WholeCloseRound&) = delete;
};

class cEditFrame : public cViewFrame {
public:
    // Captioned with the buffer's file name; joins the head of the list.
    cEditFrame(TMDIClient& parent, cTextEdit* editor);
    ~cEditFrame() override;

    // Asks to save a modified text (Yes, No, Cancel) once: at its last
    // window, or, when every window closes, at the first of its windows; a
    // titled file that closes goes into the recent files with its position.
    bool CanClose() override;

    cTextEdit* editor() const { return editor_; }
    cEditFrame* nextEditor() const { return next_; }
    cEditFrame* previousEditor() const { return prev_; }
    // The first editor of the list showing the file (by whatever name
    // reaches it: sameFile); null: none.
    static cEditFrame* findByFileName(const char* name);
    // Every open window's editor on the file (File > Open of an open file
    // makes a second window on its text), in list order: what one window of
    // a file shows of the debugger, each shows.
    static std::vector<cTextEdit*> editorsOfFile(const char* name);
    // The frame's own placement records (0: the one file opening uses).
    FramePlacement& ownPlacement(int which) { return own_[which]; }
    // Moves the frame to the head of the editor list.
    void moveToFront();

    // A window that opens or closes beside other windows of its text
    // numbers their captions anew (showFileName).
    void SetupWindow() override;
    void CleanupWindow() override;
    const TResponseTable& GetResponseTable() const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Filling the part beside the debug windows (a maximise there), the
    // active editor looks maximised: Restore on its caption and system menu,
    // not moved by a drag. The look goes before anything in which the system
    // would take it for MDI's maximised window (another window activated,
    // Ctrl+F6, minimise, close): that would maximise the next window.
    void showFilledAsMaximised(bool on);
    void Destroy(int returnValue = 0) override;
    LRESULT evQueryEndSession(WPARAM, LPARAM);
    void cmSave();
    void ceSave(TCommandEnabler& enabler);
    void cmSaveAs();
    void cmClose();
    void cmFind();
    void cmUndo();
    void cmRedo();
    void ceFocusInFrame(TCommandEnabler& enabler);

private:
    // Whether closing this window is the moment to ask about its text.
    bool asksAboutText() const;
    void unlink();
    void focusArrived();
    // Every window of the text shows the file's name; when the text has
    // several windows each name ends in ":N", numbered in the order they
    // were opened, so that the Window menu tells them apart. A window
    // that is closing is left out.
    void showFileName(const cEditFrame* closing = nullptr);

    cTextEdit* editor_;
    // When the window was made, among every editor window of the session.
    uint32_t serial_;
    // The caption was last set for an icon: the file's name, not its path.
    bool iconCaption_ = false;
    cEditFrame* prev_ = nullptr;
    cEditFrame* next_ = nullptr;
    FramePlacement own_[2];
};

// A debug window's frame: caption, icon, default size and first place of its
// kind.
struct DebugFrameKind {
    uint32_t caption;     // message number
    const char* icon;
    int rows;             // the size from the text when no part is given
    int columns;
    LowerThird lowerThird;
    UpperRight upperRight;
    // Non-zero: the rows its text area shows whole (the block a stop
    // writes), the frame as high as they need.
    int wholeRows = 0;
};

class cDebugFrame : public cFrame {
public:
    cDebugFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record, const DebugFrameKind& kind);
    // Clears the record's open flag: the window is no longer open.
    ~cDebugFrame() override;
    void SetupWindow() override;
    // Takes its place in the client area (the MDI client's, in its own
    // coordinates): the place its record keeps, brought inside when it does
    // not fit; without one, the part of the client its kind takes, noted in the
    // record as given by the layout, so that another size of the main
    // window (or another screen) gives it the part of that size.
    // Opening, the record's whole placement is applied; else the window is
    // moved alone, the activation left.
    void takePlace(const RECT& clientArea, bool opening);
    // The window going clears the record's open flag and gives the record
    // up: the object may go later, when a newer window of the kind has
    // taken the record.
    void CleanupWindow() override;
    const DebugFrameKind& kind() const { return kind_; }
    // A move or new size (the user's drag too) tells the main window, so
    // that the icons go where they are seen.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Maximised, it is restored first (its record keeping the maximised
    // state): MDI would hand its maximise to the window it activates next.
    void Destroy(int returnValue = 0) override;

private:
    void placeUpperRight(const RECT& clientArea);
    // Where the place its record keeps is shown in the client area.
    RECT keptPlaceIn(const RECT& clientArea);

    const DebugFrameKind& kind_;
};

class cMessageFrame : public cDebugFrame {
public:
    cMessageFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record);
};
class cWatchFrame : public cDebugFrame {
public:
    cWatchFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record);
};
class cStdioFrame : public cDebugFrame {
public:
    cStdioFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record);
};
class cAssemblyFrame : public cDebugFrame {
public:
    cAssemblyFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record);
};
class cDumpFrame : public cDebugFrame {
public:
    cDumpFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record);
};
class cRegisterFrame : public cDebugFrame {
public:
    cRegisterFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record);
};
class cStackFrame : public cDebugFrame {
public:
    cStackFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record);
};
