// Dialogs from templates: modal Execute and modeless Create, OK through
// CanClose, enablers for their controls, and a test hook that may fill and
// end a modal dialog once it is set up.
#pragma once

#include "platform/owl/window.h"

class TDialog : public TWindow {
public:
    TDialog(TWindow* parent, const char* templateName, TModule* module = nullptr);

    // Runs the dialog modally; returns the value it ended with (-1 when the
    // template is missing). An exception left by a handler ends the dialog
    // and is rethrown here.
    virtual int Execute();
    bool IsModal() const { return modal_; }
    // A modal dialog that was told to end and has not yet left its loop.
    bool IsEnding() const { return ending_; }
    const char* TemplateName() const { return templateName_.c_str(); }

    void Destroy(int returnValue = 0) override;
    bool PreProcessMsg(MSG& message) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Asks the table's enablers about every control with an id and enables
    // or disables the control accordingly (after set-up and every command).
    void UpdateControlEnablers();

    const TResponseTable& GetResponseTable() const override;
    static const TResponseTable& Table();

    void CmOk();
    void CmCancel();

protected:
    const char* GetClassName() const override { return nullptr; }
    bool OwnsPainting() const override { return false; }
    HWND PerformCreate() override;

private:
    friend INT_PTR CALLBACK layerDialogProc(HWND, UINT, WPARAM, LPARAM);
    INT_PTR DialogFunction(UINT message, WPARAM wParam, LPARAM lParam);
    void BindControls(HWND dialog);

    std::string templateName_;
    bool modal_ = false;
    bool ending_ = false;
    bool defaulted_ = false;
};

INT_PTR CALLBACK layerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Called after SetupWindow of every modal dialog (tests fill and end it).
using DialogSetupHook = void (*)(TDialog& dialog);
DialogSetupHook setDialogSetupHook(DialogSetupHook hook);
