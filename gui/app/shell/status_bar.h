// The status bar at the bottom of the main frame: eight sunken panes (project,
// caret line and column, modified mark, insert state, debug mode, interrupt
// priority, message), painted by the program; the panes change only once
// start-up has enabled the bar.
#pragma once

#include "platform/owl/window.h"

#include <array>
#include <cstdint>
#include <vector>

// One pane with its own text buffer.
class cStatItem : public TWindow {
public:
    static constexpr int kDefaultCapacity = 240;
    cStatItem(TWindow* parent, int capacity = kDefaultCapacity);

    // Copies the text (cut to the buffer) and paints it at once.
    void setText(const char* text);
    // The two halves of setText: the text kept, and painted.
    void keepText(const char* text);
    void paintNow();
    const char* text() const { return text_.data(); }

    void Paint(TDC& dc, bool erase, TRect& rect) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const char* GetClassName() const override { return "VireonStatusPane"; }
    void GetWindowClass(WNDCLASSA& windowClass) override;

private:
    void PaintPane(TDC& dc);
    std::vector<char> text_;
};

class cStatBar : public TWindow {
public:
    enum Pane { Project, Line, Column, Modified, Insert, Mode, Priority, Message, kPaneCount };

    explicit cStatBar(TWindow* parent);

    // Until set, no pane text changes.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

    // Negative: empties line and column; else line = high 16 bits, column = low.
    void setCaretPosition(int32_t position);
    void setModified(bool modified);
    void setInsertMode(bool insert);
    static constexpr int kModeCount = 5;
    // 0 edit, 1 stopped, 2 running with polling, 3 running without, 4 the
    // program ended; else empty.
    void setModeText(int mode);
    // Bit 15 set empties the pane.
    void setInterruptPriority(int32_t value);
    void setMessage(const char* text);
    // The project pane is widened to a name wider than its sample, as far
    // as the message pane keeps room for its text.
    void setProjectName(const char* text);

    const cStatItem& pane(Pane which) const { return *panes_[which]; }
    // The pane's left edge and width.
    int paneX(Pane which) const { return x_[which]; }
    int paneWidth(Pane which) const { return width_[which]; }
    // The bar's width that shows every fixed pane and the longest
    // connection settings in the message pane.
    int neededWidth() const { return neededWidth_; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const char* GetClassName() const override { return "VireonStatusBar"; }
    void GetWindowClass(WNDCLASSA& windowClass) override;

private:
    using Widths = std::array<int, kPaneCount>;

    // Sets the pane's text; the panes make room for it first.
    void setPane(Pane which, const char* text);
    void Resize(int width, int height);
    // The panes' widths for their texts and the bar's width, and their left
    // edges: every pane's text whole where the bar has room, the message's
    // always before the others'.
    void layOut();
    // layOut, and the panes moved where their widths changed.
    void relayOut();
    // The widths of the panes left of the message pane beside a message pane
    // of that width, given the widths that show each text whole; `loss`
    // is how much of their texts they cut (in pixels, 0 for none).
    Widths fitPanes(int messageWidth, const Widths& whole, int& loss) const;
    // The panes moved to their places, the message pane to the bar's end.
    void placePanes(int height);

    std::array<cStatItem*, kPaneCount> panes_{};
    std::array<int, kPaneCount> x_{};
    Widths width_{};
    // Each pane's width where the bar has room: its widest sample.
    Widths fullWidth_{};
    int neededWidth_ = 0;
    int leastProjectWidth_ = 0;
    // The room the message pane keeps where that costs no pane anything.
    int usualMessageRoom_ = 0;
    int barWidth_ = 0;
    bool enabled_ = false;
    char lineFormat_[40];
    char columnFormat_[40];
    char modifiedText_[40];
    char insertText_[40];
    char overwriteText_[40];
    char modeTexts_[kModeCount][40];
    char priorityPositive_[40];
    char priorityZero_[40];
};

// The bar while it exists (the main frame creates and deletes it).
extern cStatBar* gStatusBar;

// The connection settings in the message pane: "%s: %d" (address, port) over
// TCP, "COM%d: %d" (port, baud rate) over a serial line.
void showConnectionStatus();

// Makes the message pane the sink of showStatusText; returns the old sink.
using StatusTextSinkFunction = void (*)(const char*);
StatusTextSinkFunction installStatusPane();
