// The editor's find, replace and go-to-line dialogs, the find and
// replacement texts they share between uses, and the replace command that
// drives a replace run on a viewer.
#pragma once

#include "platform/owl/dialog.h"

#include <cstdint>

class cTextViewer;

// The find and replacement texts of the dialogs (at most 79 characters).
extern char gFindText[80];
extern char gReplaceText[80];

// Help contexts of the dialogs.
constexpr uint32_t kFindHelpContext = 0x1000000;
constexpr uint32_t kReplaceHelpContext = 0x1000100;
constexpr uint32_t kGotoHelpContext = 0x1000200;

// What the find and replace dialogs share: a text combo box filled from its
// history, and the Help button.
class cDlgSearch : public TDialog {
public:
    cDlgSearch(TWindow* parent, const char* templateName, uint32_t helpContext);

protected:
    const TResponseTable& GetResponseTable() const override;
    // Fills the combo box from the history and shows the text when the
    // history holds it exactly, else the newest entry.
    void showHistory(int comboId, const class cComboList& history, const char* text);
    // The combo box's text, at most 79 characters.
    void readText(int comboId, char* text);
    void check(int id, bool on);
    bool isChecked(int id);
    void cmHelp();

    uint32_t helpContext_;
};

class cDlgFind : public cDlgSearch {
public:
    explicit cDlgFind(TWindow* parent);

protected:
    void SetupWindow() override;
    // OK stores the text, the options and the history.
    bool CanClose() override;
};

class cDlgReplace : public cDlgSearch {
public:
    cDlgReplace(TWindow* parent, bool hasSelection);
    // Replace All was pressed.
    bool replaceAll() const { return replaceAll_; }

protected:
    void SetupWindow() override;
    // Every end but 0 (Cancel too) stores the texts, the options and the
    // histories, and leaves a replace pending.
    void Destroy(int returnValue = 0) override;
    const TResponseTable& GetResponseTable() const override;
    void cmReplaceAll();

private:
    bool hasSelection_;
    bool replaceAll_ = false;
    bool stored_ = false;
};

class cDlgGoto : public TDialog {
public:
    explicit cDlgGoto(TWindow* parent);
    // The typed number (text that is not a number gives 0).
    long lineNumber() const { return lineNumber_; }

protected:
    void SetupWindow() override;
    bool CanClose() override;

private:
    long lineNumber_ = 0;
};

// The replace command on a viewer (an editor's command 41).
void replaceCommand(cTextViewer& window);
