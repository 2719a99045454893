// How a compile that stopped on errors is shown.
#include "gui/app/targetprep/compile_outcome.h"

#include "compcore/base/exceptions.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/message_window.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <string>

namespace {

constexpr uint32_t kCompileFailedText = 5196;
constexpr uint32_t kFirstErrorText = 5197;
constexpr uint32_t kErrorLimitNumber = 616;
constexpr uint32_t kErrorCaption = 5000;

// The failure text the pane shows, so that only it is taken back.
std::string gFailedShown;

const sError* firstError()
{
    for (const sError* entry = gErrorState.head; entry; entry = entry->next)
        if (entry->kind == kErrorKind)
            return entry;
    return nullptr;
}

int listedErrorCount()
{
    int count = 0;
    for (const sError* entry = gErrorState.head; entry; entry = entry->next)
        count += entry->kind == kErrorKind ? 1 : 0;
    return count;
}

} // namespace

bool compileErrorsListed()
{
    return firstError() != nullptr;
}

bool firstErrorPlace(std::string& file, int& line)
{
    const sError* entry = firstError();
    if (!entry)
        return false;
    // An entry made before any file was read names the program compiled.
    const char* name = entry->file && entry->file[0] ? entry->file : gCompileFileName;
    file = withoutFolder(name);
    line = entry->line;
    return true;
}

void showCompileMessages(cMainWindow& window)
{
    // A maximised editor is restored first, so that the list shows beside it.
    cTextMessage* view = window.openMessageWindow(kCreateWindow | kActivateWindow | kRestoreActive);
    cFrame* frame = window.debugFrame(kMessageWindow);
    if (!view || !frame || !frame->GetHandle())
        return;
    frame->Show(SW_SHOW);
    // Listing the messages opens the file of the first one in an editor
    // when none shows it, and that editor comes to the front: the list is
    // brought forward after it, or a library's error is hidden behind the
    // library's own window.
    view->reload();
    ::SendMessageA(window.GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    ::SetWindowPos(frame->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    frame->SetFocus();
}

void showCompileFailed(cMainWindow& window)
{
    showCompileMessages(window);
    std::string file;
    int line = 0;
    if (!gStatusBar || !firstErrorPlace(file, line))
        return;
    gFailedShown = formatNumberedText(kCompileFailedText, listedErrorCount(), file.c_str(), line);
    gStatusBar->setMessage(gFailedShown.c_str());
}

void forgetCompileFailed()
{
    if (gFailedShown.empty())
        return;
    if (gStatusBar && gFailedShown == gStatusBar->pane(cStatBar::Message).text())
        showConnectionStatus();
    gFailedShown.clear();
}

void showCompileStopBox(const xErr& error, HWND owner)
{
    std::string file;
    int line = 0;
    if (error.messageNumber() != kErrorLimitNumber || !firstErrorPlace(file, line)) {
        try {
            error.showAsError(owner);
        } catch (const xErr&) {
        }
        return;
    }
    const std::string text = std::string(loadResourceString(kErrorLimitNumber)) + "\n" +
                             formatNumberedText(kFirstErrorText, file.c_str(), line);
    showModalBox(owner, text.c_str(), loadResourceString(kErrorCaption), MB_OK);
}
