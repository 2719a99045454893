// The option dialogs' base.
#include "gui/app/options/options_dialog.h"

#include "gui/app/shell/center_over.h"
#include "gui/app/shell/help.h"
#include "gui/app/shell/vrxapp.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace {
// Gives the option dialogs their shared behaviour: the template comes from the current language
// module, setup centres the window, and Help opens the dialog's own context. Derived dialogs run
// this SetupWindow before they fill their controls, and chain their response tables to this one so
// that the Help button keeps working. The item helpers address controls by id on the live window.
constexpr uint32_t kHelpButton = 123;
}

TModule* optionsTemplateModule()
{
    static std::unique_ptr<TModule> module;
    // The module object is reused until the library's handle changes. The old object is then
    // destroyed, so a pointer returned earlier must not be kept across a change.
    if (!module || module->GetHandle() != gResourceModuleHandle)
        module = std::make_unique<TModule>(gResourceModuleHandle);
    return module.get();
}

// A sign is accepted, so range checks are left to the caller: " 12 " gives 12 and "-5" gives -5,
// while "", "abc" and "12a" fail and leave value untouched.
bool readDecimalField(const std::string& text, long& value)
{
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    if (*start == '\0')
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    const long number = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    value = number;
    return true;
}

cDialogOpt::cDialogOpt(TWindow* parent, const char* templateName, uint32_t helpContext)
    : TDialog(parent, templateName, optionsTemplateModule()), helpContext_(helpContext)
{
}

const TResponseTable& cDialogOpt::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kHelpButton, &cDialogOpt::cmHelp),
    };
    static const TResponseTable table{&TDialog::Table(), entries, std::size(entries)};
    return table;
}

void cDialogOpt::SetupWindow()
{
    TDialog::SetupWindow();
    centre();
}

void cDialogOpt::centre()
{
    // The placement keeps the dialog's size.
    const TRect area = GetWindowRect();
    Attr.W = area.Width();
    Attr.H = area.Height();
    centerOver(getMainFrame(), this);
}

void cDialogOpt::cmHelp()
{
    showHelp(GetHandle(), helpContext_);
}

bool cDialogOpt::isChecked(int id) const
{
    return IsDlgButtonChecked(GetHandle(), id) == BST_CHECKED;
}

void cDialogOpt::check(int id, bool on)
{
    CheckDlgButton(GetHandle(), id, on ? BST_CHECKED : BST_UNCHECKED);
}

std::string cDialogOpt::itemText(int id) const
{
    HWND control = item(id);
    const int length = control ? GetWindowTextLengthA(control) : 0;
    // The reported length can exceed the text copied, so the returned string ends at the first
    // zero. A missing control gives an empty string.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (control)
        GetWindowTextA(control, text.data(), length + 1);
    return text.data();
}

void cDialogOpt::setItemText(int id, const char* text)
{
    SetDlgItemTextA(GetHandle(), id, text);
}

void cDialogOpt::enableItem(int id, bool enable)
{
    if (HWND control = item(id))
        ::EnableWindow(control, enable);
}

void cDialogOpt::refuseField(int fieldId, const std::string& text, const char* caption)
{
    showModalBox(GetHandle(), text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
    if (HWND field = item(fieldId))
        ::SetFocus(field);
}
