// The browse dialog: every function the library descriptions know, as
// "name in LIBRARY", under one category; the chosen one goes to the
// function lookup.
#pragma once

#include "platform/owl/controls.h"
#include "platform/owl/dialog.h"

#include <windows.h>

#include <cstdint>
#include <string>

constexpr size_t kBrowseSelectionSize = 128;
// The text chosen last, "%s in %s" (function, library file).
extern char gBrowseSelection[kBrowseSelectionSize];

class cDlgBrowse : public TDialog {
public:
    explicit cDlgBrowse(TWindow* parent);

protected:
    void SetupWindow() override;
    // OK copies the selected function's text into gBrowseSelection; with
    // none selected it keeps its earlier text.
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
};

// Runs the browse dialog over the owner; true with the chosen "function in
// library" text.
bool browseForFunction(HWND owner, std::string& name);
