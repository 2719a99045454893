// The busy box: a small modeless window with a caption, a fixed first line,
// the latest progress line and, in mode 1, a Cancel button. Long operations
// poll it between their steps; the poll keeps the display alive one message
// at a time and turns a cancel into xUserCancel.
#pragma once

#include "platform/owl/dialog.h"

#include <windows.h>

#include <cstdint>
#include <string>

class TStatic;
class TButton;

// The box window, on the program's template "DIALOG_EMPTY".
class cDlgMsg : public TDialog {
public:
    static constexpr uint32_t kTextId = 101;
    static constexpr uint32_t kCancelText = 738;

    cDlgMsg(TWindow* owner, uint8_t mode, const char* caption);
    ~cDlgMsg() override;

    void SetupWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void setText(const char* text);
    std::string text() const;
    void setCaption(const char* caption);
    bool cancelled() const { return cancelled_ != 0; }

private:
    std::string caption_;
    TStatic* text_;
    TButton* cancel_ = nullptr;
    uint8_t cancelled_ = 0;
};

// The outer size of the last box built (its set-up centres it with these).
extern int32_t gBusyBoxWidth;
extern int32_t gBusyBoxHeight;

// The one controller of the busy box.
class cDialogControl {
public:
    cDialogControl() = default;
    ~cDialogControl();
    cDialogControl(const cDialogControl&) = delete;
    cDialogControl& operator=(const cDialogControl&) = delete;

    void open(uint8_t mode, const char* caption, const char* firstLine);
    void close();
    void addLine(const char* text);
    void poll();
    void setCaption(const char* caption);

    cDlgMsg* box() const { return box_; }

private:
    cDlgMsg* box_ = nullptr;
    std::string firstLine_;
};

extern cDialogControl gBusyBox;

// The main window (the MDI client) that an open box disables; null: none.
void setBusyBoxMainWindow(HWND window);
HWND busyBoxMainWindow();

// Makes gBusyBox the busy box of every subsystem (open, close, caption,
// lines, poll); false undoes it.
void installBusyBox(bool install);
