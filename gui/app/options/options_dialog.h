// The base of the option dialogs: a dialog on a template of the language
// library, centred over the main frame, whose Help button (123) opens the
// help file at the dialog's own context; and the small control helpers the
// option dialogs share.
#pragma once

#include "platform/owl/dialog.h"

#include <cstdint>
#include <string>

class cDialogOpt : public TDialog {
public:
    cDialogOpt(TWindow* parent, const char* templateName, uint32_t helpContext);

    uint32_t helpContext() const { return helpContext_; }

protected:
    // Centres the dialog over the main frame.
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;
    void cmHelp();
    // Centres the dialog, as it now is, over the main frame.
    void centre();

    bool isChecked(int id) const;
    void check(int id, bool on);
    std::string itemText(int id) const;
    void setItemText(int id, const char* text);
    void enableItem(int id, bool enable);
    HWND item(int id) const { return GetDlgItem(GetHandle(), id); }
    // The message box of a wrong field: the text of a number with its
    // arguments, focus on the field.
    void refuseField(int fieldId, const std::string& text, const char* caption);

private:
    uint32_t helpContext_;
};

// The module of the loaded language library, which holds the templates.
TModule* optionsTemplateModule();

// A decimal number: the whole text (blanks around it allowed) must be one.
bool readDecimalField(const std::string& text, long& value);
