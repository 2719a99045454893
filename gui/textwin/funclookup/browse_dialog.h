// The browse dialog: every function the library descriptions know, listed
// as "name in FILE.LIB" (the whole path only where two libraries share a
// file name), under one category; the chosen one goes to the function
// lookup as "name in <library path>".
#pragma once

#include "platform/owl/controls.h"
#include "platform/owl/dialog.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kBrowseSelectionSize = 128;
// The text chosen last, "%s in %s" (function, library file).
extern char gBrowseSelection[kBrowseSelectionSize];

// What the list shows of "name in <library path>": the name and the
// library's file name, or the text as it is when `wholePath` is set.
std::string browseEntryText(const std::string& choice, bool wholePath);

class cDlgBrowse : public TDialog {
public:
    explicit cDlgBrowse(TWindow* parent);

    // The whole text chosen at OK (gBrowseSelection may hold it cut); empty
    // when none was.
    const std::string& chosen() const { return chosen_; }

protected:
    void SetupWindow() override;
    // OK copies the selected function's text ("name in <library path>")
    // into gBrowseSelection; with none selected it keeps its earlier text.
    bool CanClose() override;

    const TResponseTable& GetResponseTable() const override;

private:
    // Fills the function list again when the count of selected categories
    // changed: every function while the category is selected, else none.
    void refreshFunctionList();
    void cmDoubleClick();
    void cmHelp();

    TListBox categoryList_;
    TComboBox functionCombo_;
    int32_t lastSelCount_ = 0;
    // The whole "name in <library path>" of each listed entry, found through
    // the entry's item data.
    std::vector<std::string> choices_;
    std::string chosen_;
};

// Runs the browse dialog over the owner; true with the chosen "function in
// library" text.
bool browseForFunction(HWND owner, std::string& name);
