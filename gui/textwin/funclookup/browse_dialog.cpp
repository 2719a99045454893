// The browse dialog.
#include "gui/textwin/funclookup/browse_dialog.h"

#include "compcore/input/lib_master.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/language_module.h"
#include "platform/services/resource_strings.h"

#include <cstring>

char gBrowseSelection[kBrowseSelectionSize] = "";

namespace {

constexpr uint32_t kCategoryList = 101;
constexpr uint32_t kFunctionCombo = 102;
constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kHelpContext = 0x2000100;
// The one category: every library function.
constexpr uint32_t kCategories[] = {742};

} // namespace

cDlgBrowse::cDlgBrowse(TWindow* parent)
    : TDialog(parent, "DIALOG_BROWSE", languageModule()), categoryList_(this, kCategoryList),
      functionCombo_(this, kFunctionCombo)
{
}

const TResponseTable& cDlgBrowse::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnNotify(kFunctionCombo, CBN_DBLCLK, &cDlgBrowse::cmDoubleClick),
        OnNotify(kCategoryList, LBN_SELCHANGE, &cDlgBrowse::refreshFunctionList),
        OnCommand(kHelpCommand, &cDlgBrowse::cmHelp),
    };
    static const TResponseTable table{&TDialog::Table(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cDlgBrowse::SetupWindow()
{
    TDialog::SetupWindow();
    lastSelCount_ = 0;
    for (uint32_t category : kCategories)
        categoryList_.AddString(loadResourceString(category));
    categoryList_.SetSel(0, true);
    refreshFunctionList();
    functionCombo_.SetSelIndex(0);
}

void cDlgBrowse::refreshFunctionList()
{
    const int selected = categoryList_.GetSelCount();
    if (selected == lastSelCount_)
        return;
    functionCombo_.ClearList();
    if (categoryList_.SendMessage(LB_GETSEL, 0) > 0)
        forEachLibraryFunction([this](const char* text) { functionCombo_.AddString(text); });
    lastSelCount_ = selected;
}

void cDlgBrowse::cmDoubleClick()
{
    PostMessage(WM_COMMAND, IDOK, 1);
}

void cDlgBrowse::cmHelp()
{
    if (EditorHost* host = editorHost())
        host->showHelp(GetHandle(), kHelpContext);
}

bool cDlgBrowse::CanClose()
{
    const int index = functionCombo_.GetSelIndex();
    if (index >= 0) {
        const std::string text = functionCombo_.GetString(index);
        std::strncpy(gBrowseSelection, text.c_str(), kBrowseSelectionSize - 1);
        gBrowseSelection[kBrowseSelectionSize - 1] = '\0';
    }
    return true;
}

bool browseForFunction(HWND owner, std::string& name)
{
    cDlgBrowse dialog(TWindow::FromHandle(owner));
    if (dialog.Execute() != IDOK)
        return false;
    name = gBrowseSelection;
    return !name.empty();
}
