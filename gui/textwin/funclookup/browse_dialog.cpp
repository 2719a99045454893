// The browse dialog.
#include "gui/textwin/funclookup/browse_dialog.h"

#include "compcore/input/lib_master.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/language_module.h"
#include "platform/services/resource_strings.h"

#include <cstring>
#include <map>
#include <set>

// Lists library functions and returns the chosen one with its library. A refresh fills choices_
// with whole texts and the combo box with mostly shortened ones, tied together by item data, so
// that CanClose can turn the selected entry back into its whole text. browseForFunction takes that
// text from the dialog, while gBrowseSelection remembers it, perhaps cut, between runs.
char gBrowseSelection[kBrowseSelectionSize] = "";

namespace {

constexpr uint32_t kCategoryList = 101;
constexpr uint32_t kFunctionCombo = 102;
constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kHelpContext = 0x2000100;
// The one category: every library function.
constexpr uint32_t kCategories[] = {742};

constexpr const char* kLibrarySeparator = " in ";

// The library part of "name in <library path>"; empty when there is none.
std::string libraryOf(const std::string& choice)
{
    // The first separator counts: a function name has no blanks, but a folder may itself contain "
    // in ".
    const size_t at = choice.find(kLibrarySeparator);
    return at == std::string::npos ? std::string() : choice.substr(at + std::strlen(kLibrarySeparator));
}

std::string fileNameOf(const std::string& path)
{
    // The colon covers a drive without a slash: "C:MATH.LIB" gives "MATH.LIB".
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string browseEntryText(const std::string& choice, bool wholePath)
{
    const size_t at = choice.find(kLibrarySeparator);
    if (wholePath || at == std::string::npos)
        return choice;
    return choice.substr(0, at) + kLibrarySeparator + fileNameOf(libraryOf(choice));
}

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
    // The category is selected before the refresh, so the counts differ (1 against 0) and the list
    // gets filled.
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
    // With one category the count is 0 or 1, so an equal count means nothing changed. With more,
    // swapping one for another would keep the count and need a finer test.
    if (selected == lastSelCount_)
        return;
    functionCombo_.ClearList();
    choices_.clear();
    if (categoryList_.SendMessage(LB_GETSEL, 0) > 0)
        forEachLibraryFunction([this](const char* text) { choices_.emplace_back(text); });
    // A library's file name says which it is, unless another library in
    // another folder has the same name: those keep their whole path.
    std::map<std::string, std::set<std::string>> pathsByName;
    // Needs a pass of its own, since a shared file name shows once the libraries are all
    // collected. The set counts a library once however many functions it has.
    for (const std::string& choice : choices_) {
        const std::string library = libraryOf(choice);
        pathsByName[fileNameOf(library)].insert(library);
    }
    for (size_t i = 0; i < choices_.size(); ++i) {
        const bool shared = pathsByName[fileNameOf(libraryOf(choices_[i]))].size() > 1;
        // The box may place the entry elsewhere than at i, so its item data keeps the index into
        // choices_.
        const int index = functionCombo_.AddString(browseEntryText(choices_[i], shared).c_str());
        if (index >= 0)
            functionCombo_.SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(i));
    }
    lastSelCount_ = selected;
}

void cDlgBrowse::cmDoubleClick()
{
    // Posted, so this handler can return before the dialog closes as if by the OK button.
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
        const auto entry = static_cast<size_t>(functionCombo_.SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
        chosen_ = entry < choices_.size() ? choices_[entry] : functionCombo_.GetString(index);
        // strncpy writes no NUL when the text fills the 127 characters, so the last byte is set
        // separately.
        std::strncpy(gBrowseSelection, chosen_.c_str(), kBrowseSelectionSize - 1);
        gBrowseSelection[kBrowseSelectionSize - 1] = '\0';
    }
    return true;
}

bool browseForFunction(HWND owner, std::string& name)
{
    cDlgBrowse dialog(TWindow::FromHandle(owner));
    if (dialog.Execute() != IDOK)
        return false;
    // The whole text: a long library path does not fit gBrowseSelection.
    name = dialog.chosen().empty() ? std::string(gBrowseSelection) : dialog.chosen();
    // OK with nothing selected gives the earlier gBrowseSelection; false here means that was empty
    // too.
    return !name.empty();
}
