// The TCP pass-phrase dialog and its controller.
#include "gui/app/targetprep/pass_phrase_dialog.h"

#include "gui/app/shell/center_over.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/vrxapp.h"
#include "gui/app/shell/vrxmainw.h"

#include <windows.h>

// The dialog writes the phrase straight into this object's buffer. ask() runs it, entered() and
// phrase() give the result, and release() then takes the keep flag and drops the dialog.
cTCPPassPhraseControl gTCPPassPhraseControl;

namespace {

// The text limit leaves room for the terminating zero.
constexpr int kPhraseLimit = cDlgTCPPassPhrase::kPhraseSize - 1;

} // namespace

cDlgTCPPassPhrase::cDlgTCPPassPhrase(TWindow* parent, char* buffer)
    : TDialog(parent, "DIALOG_TCPPASS", gResourceModule), buffer_(buffer)
{
}

void cDlgTCPPassPhrase::SetupWindow()
{
    TDialog::SetupWindow();
    SendDlgItemMessageA(GetHandle(), kPhraseEdit, EM_LIMITTEXT, kPhraseLimit, 0);
    TWindow* owner = getMainFrame();
    centerOver(owner ? owner : gMainWindow, this);
    ::SetFocus(::GetDlgItem(GetHandle(), kPhraseEdit));
}

bool cDlgTCPPassPhrase::CanClose()
{
    // With kPhraseSize 256, at most 255 characters and the terminating zero are copied.
    GetDlgItemTextA(GetHandle(), kPhraseEdit, buffer_, kPhraseSize);
    ok_ = 1;
    keep_ = IsDlgButtonChecked(GetHandle(), kKeepBox) == BST_CHECKED ? 1 : 0;
    return true;
}

cTCPPassPhraseControl::~cTCPPassPhraseControl()
{
    forget();
}

void cTCPPassPhraseControl::ask()
{
    // A dialog not yet released also stops a second ask(), which leaves entered_ as it was.
    if (dialog_ || keep_)
        return;
    entered_ = 0;
    dialog_ = std::make_unique<cDlgTCPPassPhrase>(gMainWindow, phrase_);
    // A challenge met inside the dialog's own loop neither asks nor ends it.
    showing_ = true;
    try {
        dialog_->Execute();
    } catch (...) {
        // Left set, it would make release() and forget() hold on to the dialog, and ask() would
        // show no other.
        showing_ = false;
        throw;
    }
    showing_ = false;
    if (dialog_->ok())
        entered_ = 1;
}

void cTCPPassPhraseControl::release()
{
    // Execute() is still running on the dialog while showing_ is set, so it must not be destroyed
    // here.
    if (!dialog_ || showing_)
        return;
    keep_ = dialog_->keep() ? 1 : 0;
    dialog_.reset();
    if (!keep_)
        SecureZeroMemory(phrase_, sizeof phrase_);
}

void cTCPPassPhraseControl::forget()
{
    // Inside the modal loop only the phrase and flags are cleared; the dialog stays until a later
    // release().
    if (!showing_)
        dialog_.reset();
    SecureZeroMemory(phrase_, sizeof phrase_);
    entered_ = 0;
    keep_ = 0;
}

void installPassPhraseControl(bool install)
{
    if (install) {
        setPassPhraseSource(&gTCPPassPhraseControl);
        return;
    }
    // A kept phrase goes too, as forget() ignores keep_.
    gTCPPassPhraseControl.forget();
    setPassPhraseSource(nullptr);
}
