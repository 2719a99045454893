// The display options dialog.
#include "gui/app/options/options_display.h"

#include "gui/app/files/file_dialogs.h"
#include "gui/app/shell/vrxmainw.h"
#include "platform/owl/controls.h"

#include <commdlg.h>

#include <iterator>

namespace {

// Lets the user pick a kind of window and one of its items, then edits that item's font or colour
// directly in the global settings. The table of kinds drives both lists: the selected positions go
// to displayItem, which turns them into pointers to the settings. OK arrives in CanClose, which
// opens the matching common dialog, and an accepted choice is stored and then announced to the
// main window.
constexpr int kKindList = 101;
constexpr int kItemList = 102;
constexpr int kFullItemSet = 5;
constexpr int kDumpItemSet = 3;

// The order must match the colours array in displayItem. A kind with fewer common items takes them
// from the front, so a count of 3 stops after "Foreground Color".
const char* const kCommonItems[kFullItemSet] = {"Font", "Background Color", "Foreground Color", "Selection Bg",
                                                "Selection Fg"};

const DisplayExtraItem kDebugEditorExtras[] = {
    {"Execution Bg", &gExecutionBg},
    {"Execution Fg", &gExecutionFg},
    {"Breakpoint Bg", &gBreakpointBg},
    {"Breakpoint Fg", &gBreakpointFg},
};
const DisplayExtraItem kMessageExtras[] = {
    {"Highlight Bg", &gHighlightBg},
    {"Highlight Fg", &gHighlightFg},
};

} // namespace

// The position here is the list box index, while the kind field selects the record in
// gDisplayOptions. The list box therefore has to keep the rows in the order they were added.
const DisplayKindEntry gDisplayKinds[kDisplayListKinds] = {
    {"Editor", kEditorDisplay, kFullItemSet, nullptr, 0},
    {"Error Editor", kErrorEditorDisplay, kFullItemSet, nullptr, 0},
    {"Debug Editor", kDebugEditorDisplay, kFullItemSet, kDebugEditorExtras, int(std::size(kDebugEditorExtras))},
    {"Message", kMessageDisplay, kFullItemSet, kMessageExtras, int(std::size(kMessageExtras))},
    {"Watch", kWatchDisplay, kFullItemSet, nullptr, 0},
    {"Stdio", kStdioDisplay, kFullItemSet, nullptr, 0},
    {"Assembly", kAssemblyDisplay, kFullItemSet, nullptr, 0},
    {"Dump", kDumpDisplay, kDumpItemSet, nullptr, 0},
    {"Register", kRegisterDisplay, kFullItemSet, nullptr, 0},
    {"Stack", kStackDisplay, kFullItemSet, nullptr, 0},
    {"Library Lookup", kLibraryDisplay, kFullItemSet, nullptr, 0},
};

int displayItemCount(int kindIndex)
{
    if (kindIndex < 0 || kindIndex >= kDisplayListKinds)
        return 0;
    return gDisplayKinds[kindIndex].commonCount + gDisplayKinds[kindIndex].extraCount;
}

// Indexes past the common items go to the extras: "Debug Editor" has 5 + 4 items, so item 6 is
// extras[1], "Execution Fg". An index out of range gives three null pointers.
DisplayItemRef displayItem(int kindIndex, int itemIndex)
{
    if (itemIndex < 0 || itemIndex >= displayItemCount(kindIndex))
        return {nullptr, nullptr, nullptr};
    const DisplayKindEntry& entry = gDisplayKinds[kindIndex];
    if (itemIndex >= entry.commonCount) {
        const DisplayExtraItem& extra = entry.extras[itemIndex - entry.commonCount];
        return {extra.name, nullptr, extra.setting};
    }
    DisplayOptions& record = gDisplayOptions[entry.kind];
    // Slot 0 is null because item 0 is the font; a valid result thus carries either a font or a
    // colour, not both.
    ColorSetting* const colours[kFullItemSet] = {nullptr, &record.background, &record.foreground, &record.selectionBg,
                                                 &record.selectionFg};
    return {kCommonItems[itemIndex], itemIndex == 0 ? &record.font : nullptr, colours[itemIndex]};
}

cDlgDispOpt::cDlgDispOpt(TWindow* parent) : cDialogOpt(parent, "DIALOG_DISPOPT", kDisplayOptionsHelp)
{
    kinds_ = new TListBox(this, kKindList);
    items_ = new TListBox(this, kItemList);
}

const TResponseTable& cDlgDispOpt::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnNotify(kKindList, LBN_SELCHANGE, &cDlgDispOpt::onKindChanged),
    };
    // The qualified call reaches the base table; an unqualified one would dispatch back to this
    // override.
    static const TResponseTable table{&cDialogOpt::GetResponseTable(), entries, std::size(entries)};
    return table;
}

void cDlgDispOpt::SetupWindow()
{
    cDialogOpt::SetupWindow();
    for (const DisplayKindEntry& entry : gDisplayKinds)
        kinds_->AddString(entry.name);
    kinds_->SetSelIndex(0);
    // Selecting a row from code sends no LBN_SELCHANGE, so the item list has to be filled by hand
    // the first time.
    onKindChanged();
}

void cDlgDispOpt::onKindChanged()
{
    items_->ClearList();
    const int kind = kinds_->GetSelIndex();
    for (int index = 0; index < displayItemCount(kind); ++index)
        items_->AddString(displayItem(kind, index).name);
    items_->SetSelIndex(0);
}

bool cDlgDispOpt::CanClose()
{
    editItem();
    return false;
}

void cDlgDispOpt::editItem()
{
    const DisplayItemRef chosen = displayItem(kinds_->GetSelIndex(), items_->GetSelIndex());
    if (chosen.font)
        chooseFont(*chosen.font);
    else if (chosen.colour)
        chooseColor(*chosen.colour);
}

void cDlgDispOpt::chooseFont(LOGFONTA& font)
{
    // The dialog works on a copy, so a cancelled choice leaves the setting as it was.
    LOGFONTA chosen = font;
    CHOOSEFONTA record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = GetHandle();
    record.lpLogFont = &chosen;
    record.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FIXEDPITCHONLY | CF_FORCEFONTEXIST;
    record.nFontType = SCREEN_FONTTYPE;
    if (!showFontDialog(record))
        return;
    font = chosen;
    announceChange();
}

void cDlgDispOpt::chooseColor(ColorSetting& setting)
{
    CHOOSECOLORA record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = GetHandle();
    record.lpCustColors = gCustomColors;
    // The stored colour is offered as the starting choice only when it is in use; without
    // CC_RGBINIT the dialog ignores rgbResult.
    if (!setting.useDefault) {
        record.rgbResult = setting.colour;
        record.Flags = CC_RGBINIT;
    }
    if (!showColorDialog(record))
        return;
    setting.colour = record.rgbResult;
    // An explicit choice ends the use of the default, even if the same colour was picked.
    setting.useDefault = 0;
    announceChange();
}

void cDlgDispOpt::announceChange()
{
    // SendMessage returns only after the main window has handled the change. Without a main window
    // the new setting is still stored.
    if (gMainWindow && gMainWindow->GetHandle())
        gMainWindow->SendMessage(WM_SYSCOLORCHANGE);
}

void runDisplayOptions(TWindow* parent)
{
    cDlgDispOpt dialog(parent);
    dialog.Execute();
}
