// The display options dialog: the font and the colours of each kind of text
// window, edited in place; every change is announced to the main window as
// WM_SYSCOLORCHANGE so that the open windows show it at once.
#pragma once

#include "gui/app/options/options_dialog.h"
#include "gui/textwin/window_settings.h"
#include "platform/owl/controls.h"

#include <cstdint>

constexpr uint32_t kDisplayOptionsHelp = 0x1000F00;

// The items of a kind: the first `commonCount` of the common items (font,
// background, foreground, selection background, selection foreground), then
// its extra colour settings.
struct DisplayExtraItem {
    const char* name;
    ColorSetting* setting;
};

struct DisplayKindEntry {
    const char* name;
    DisplayKind kind;
    int commonCount;
    const DisplayExtraItem* extras;
    int extraCount;
};

constexpr int kDisplayListKinds = 11;
// The kinds in list order.
extern const DisplayKindEntry gDisplayKinds[kDisplayListKinds];

// One item of a kind: its name and what it edits (a font or a colour).
struct DisplayItemRef {
    const char* name;
    LOGFONTA* font;
    ColorSetting* colour;
};
int displayItemCount(int kindIndex);
DisplayItemRef displayItem(int kindIndex, int itemIndex);

class cDlgDispOpt : public cDialogOpt {
public:
    explicit cDlgDispOpt(TWindow* parent);

protected:
    void SetupWindow() override;
    // OK edits the selected item and never closes.
    bool CanClose() override;
    const TResponseTable& GetResponseTable() const override;
    void onKindChanged();

private:
    void editItem();
    void chooseFont(LOGFONTA& font);
    void chooseColor(ColorSetting& setting);
    // The main window passes the change on to its windows.
    static void announceChange();

    TListBox* kinds_;
    TListBox* items_;
};

// Command 97.
void runDisplayOptions(TWindow* parent);
