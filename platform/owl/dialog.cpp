// Dialogs: the dialog procedure, OK and Cancel, and the control enablers.
#include "platform/owl/dialog.h"

#include "platform/owl/pending_exception.h"

namespace {
// Called by DialogFunction for modal dialogs, once their controls are bound and set up.
DialogSetupHook gDialogSetupHook = nullptr;
}

// Returns the previous hook so that the caller can put it back.
DialogSetupHook setDialogSetupHook(DialogSetupHook hook)
{
    DialogSetupHook old = gDialogSetupHook;
    gDialogSetupHook = hook;
    return old;
}

// Messages sent before WM_INITDIALOG find no object and get the default handling. Exceptions must
// not unwind through the Windows code that called this, so they are held until Execute or the
// message loop rethrows them.
INT_PTR CALLBACK layerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* object = static_cast<TDialog*>(TWindow::FromHandle(dialog));
    if (message == WM_INITDIALOG) {
        object = reinterpret_cast<TDialog*>(lParam);
        // Attached before the message is handled, so that GetHandle works during setup and later
        // messages find the object.
        object->Attach(dialog);
    }
    if (!object)
        return FALSE;
    try {
        return object->DialogFunction(message, wParam, lParam);
    } catch (...) {
        holdPendingException(std::current_exception());
        // A modal dialog ends, so that Execute can rethrow.
        if (object->IsModal())
            EndDialog(dialog, IDCANCEL);
        return FALSE;
    }
}

TDialog::TDialog(TWindow* parent, const char* templateName, TModule* module)
    : TWindow(parent, nullptr, module), templateName_(templateName ? templateName : "")
{
    LeaveParentsTree();
    // The template supplies the style.
    Attr.Style = 0;
}

const TResponseTable& TDialog::Table()
{
    static const TResponseEntry entries[] = {
        OnCommand(IDOK, &TDialog::CmOk),
        OnCommand(IDCANCEL, &TDialog::CmCancel),
    };
    // Chains to the window's table, so commands not listed here are looked up there.
    static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
    return table;
}

const TResponseTable& TDialog::GetResponseTable() const
{
    return Table();
}

void TDialog::CmOk()
{
    CloseWindow(IDOK);
}

void TDialog::CmCancel()
{
    Destroy(IDCANCEL);
}

int TDialog::Execute()
{
    HWND owner = GetParentObject() ? GetParentObject()->GetHandle() : nullptr;
    // Set before the call, because WM_INITDIALOG arrives inside it and already depends on the
    // flag.
    modal_ = true;
    ending_ = false;
    INT_PTR result = DialogBoxParamA(GetModule()->GetHandle(), templateName_.c_str(), owner, layerDialogProc,
                                     reinterpret_cast<LPARAM>(this));
    modal_ = false;
    ending_ = false;
    // Comes after the flags are reset, so the object is back in its idle state even when this
    // throws.
    rethrowPendingException();
    return static_cast<int>(result);
}

// The modeless counterpart of Execute: it returns at once and relies on the application's message
// loop.
HWND TDialog::PerformCreate()
{
    HWND owner = GetParentObject() ? GetParentObject()->GetHandle() : nullptr;
    return CreateDialogParamA(GetModule()->GetHandle(), templateName_.c_str(), owner, layerDialogProc,
                              reinterpret_cast<LPARAM>(this));
}

// A modal dialog must end through EndDialog, which delivers returnValue to Execute; the window
// disappears after the dialog procedure returns. A modeless dialog is destroyed directly and the
// value is dropped.
void TDialog::Destroy(int returnValue)
{
    if (!GetHandle())
        return;
    if (modal_) {
        ending_ = true;
        EndDialog(GetHandle(), returnValue);
    }
    else
        DestroyWindow(GetHandle());
}

bool TDialog::PreProcessMsg(MSG& message)
{
    if (TWindow::PreProcessMsg(message))
        return true;
    // Handles Tab, Enter and Escape for modeless dialogs; the loop inside DialogBoxParamA does it
    // for modal ones. True means the message was already dispatched and must not be sent again.
    return !modal_ && GetHandle() && IsDialogMessageA(GetHandle(), &message);
}

// Leaves out children that already have a window or have no id. A child whose id is not in the
// template stays without a handle.
void TDialog::BindControls(HWND dialog)
{
    for (TWindow* child : GetChildren()) {
        if (child->GetHandle() || child->Attr.Id == 0)
            continue;
        if (HWND control = GetDlgItem(dialog, static_cast<int>(child->Attr.Id)))
            child->Attach(control);
    }
}

INT_PTR TDialog::DialogFunction(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Controls are bound first, so that setup can fill them; the enablers then judge the
        // finished state.
        BindControls(GetHandle());
        RunSetup();
        UpdateControlEnablers();
        if (modal_ && gDialogSetupHook)
            gDialogSetupHook(*this);
        return TRUE;
    }
    // DefaultProcessing sets this flag when no handler took the message, and the FALSE returned
    // below then asks the dialog manager to act.
    defaulted_ = false;
    LRESULT result = WindowProc(message, wParam, lParam);
    // A command may change what the controls allow.
    if (message == WM_COMMAND && GetHandle())
        UpdateControlEnablers();
    if (defaulted_)
        return FALSE;
    // For the colour messages the brush is the return value itself; other results travel through
    // DWLP_MSGRESULT.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return static_cast<INT_PTR>(result);
    // The handler may have destroyed the window.
    if (GetHandle())
        SetWindowLongPtrA(GetHandle(), DWLP_MSGRESULT, result);
    return TRUE;
}

// Without its own table entry, WM_CLOSE skips the base class and goes to the default, which comes
// back as IDCANCEL and reaches CmCancel.
LRESULT TDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog manager turns a close into Cancel.
    if (message == WM_CLOSE && !Find(TResponseEntry::Message, message))
        return DefaultProcessing(message, wParam, lParam);
    return TWindow::WindowProc(message, wParam, lParam);
}

LRESULT TDialog::DefaultProcessing(UINT, WPARAM, LPARAM)
{
    defaulted_ = true;
    return 0;
}

void TDialog::UpdateControlEnablers()
{
    for (TWindow* child : GetChildren()) {
        if (!child->GetHandle() || child->Attr.Id == 0)
            continue;
        if (const TResponseEntry* entry = Find(TResponseEntry::Enabler, child->Attr.Id)) {
            TCommandEnabler enabler(child->Attr.Id);
            DispatchEnable(*entry, enabler);
            // An enabler that made no decision leaves the control alone, and an unchanged state
            // causes no call.
            if (enabler.WasHandled() && child->IsWindowEnabled() != enabler.IsEnabled())
                child->EnableWindow(enabler.IsEnabled());
        }
    }
}
