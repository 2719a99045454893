// The tool bar: a horizontal control bar of bitmap buttons and separators,
// whose buttons send their commands to the frame and are enabled at idle
// time through the commands' enablers; a button under the mouse shows its
// tool tip when the bar has a source of tip texts.
#pragma once

#include "platform/owl/gdi_objects.h"
#include "platform/owl/window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TGadget {
public:
    virtual ~TGadget() = default;
    virtual TSize GetDesiredSize() const = 0;
    virtual void Paint(TDC& dc, const TRect& bounds) = 0;
    virtual uint32_t GetId() const { return 0; }
};

class TSeparatorGadget : public TGadget {
public:
    explicit TSeparatorGadget(int width = 6) : width_(width) {}
    TSize GetDesiredSize() const override { return TSize(width_, 0); }
    void Paint(TDC&, const TRect&) override {}

private:
    int width_;
};

// A button showing the program's bitmap numbered as its command; disabled
// (drawn greyed) until its enabler says otherwise.
class TButtonGadget : public TGadget {
public:
    enum TState { Up, Down };
    explicit TButtonGadget(uint32_t command, TModule* module = nullptr);
    // With a bitmap of the caller's (the gadget deletes it).
    TButtonGadget(uint32_t command, HBITMAP bitmap);
    ~TButtonGadget() override;

    TSize GetDesiredSize() const override;
    void Paint(TDC& dc, const TRect& bounds) override;
    uint32_t GetId() const override { return command_; }

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    TState GetButtonState() const { return state_; }
    void SetButtonState(TState state) { state_ = state; }

private:
    uint32_t command_;
    HBITMAP bitmap_;
    TSize bitmapSize_;
    bool enabled_ = false;
    TState state_ = Up;
};

// A sunken field of text, as wide as the given number of characters of the
// bar's font.
class TTextGadget : public TGadget {
public:
    TTextGadget(uint32_t id, int characters, const char* text = "");

    TSize GetDesiredSize() const override { return size_; }
    void Paint(TDC& dc, const TRect& bounds) override;
    uint32_t GetId() const override { return id_; }
    const std::string& GetText() const { return text_; }
    void SetText(const char* text) { text_ = text ? text : ""; }

private:
    uint32_t id_;
    std::string text_;
    TSize size_;
};

class TControlBar : public TWindow {
public:
    explicit TControlBar(TWindow* parent = nullptr);

    // Appends a gadget (the bar owns it).
    void Insert(TGadget* gadget);
    const std::vector<std::unique_ptr<TGadget>>& Gadgets() const { return gadgets_; }
    TRect GadgetBounds(size_t index) const;
    // The frame that receives the buttons' commands (the parent by default).
    TWindow* CommandTarget() const;
    // The gadget with the id (null when none).
    TGadget* GadgetWithId(uint32_t id) const;
    // Redraws the gadget with the id.
    void InvalidateGadget(uint32_t id);
    // The tip text of a button's command; set before the bar is created.
    using TipSource = std::function<std::string(uint32_t command)>;
    void SetTipSource(TipSource source) { tipSource_ = std::move(source); }
    // The tool tip control (null without a tip source or before creation).
    HWND ToolTips() const { return toolTips_; }

    void SetupWindow() override;
    void Paint(TDC& dc, bool erase, TRect& rect) override;
    bool IdleAction(long idleCount) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const char* GetClassName() const override { return "VireonControlBar"; }
    void GetWindowClass(WNDCLASSA& windowClass) override;

private:
    int GadgetAt(const POINT& point) const;
    void UpdateHeight();
    void AddTools();
    LRESULT TipText(NMHDR& header);

    std::vector<std::unique_ptr<TGadget>> gadgets_;
    TipSource tipSource_;
    HWND toolTips_ = nullptr;
    std::string tipText_;
    TFont font_;
    int pressed_ = -1;
};
