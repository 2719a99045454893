// The command handler's policy.
#include "gui/app/shell/command_handler.h"

#include "compcore/base/exceptions.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/driver/image_download.h"
#include "compcore/link/tc_requests.h"
#include "platform/services/busy_lines.h"

#include <cstdio>

uint8_t gDeferredClose = 0;

namespace {

constexpr const char* kShellSourceFile = "gui\\vrxmainw";
constexpr int32_t kCleanupFailedLine = 174;

const CommandShell kNoShell{nullptr, nullptr, nullptr, nullptr};
const CommandShell* gCommandShell = &kNoShell;

HWND ownerWindow()
{
    return gCommandShell->ownerWindow ? gCommandShell->ownerWindow() : nullptr;
}

void showSwallowingErrors(const xErr& error)
{
    try {
        error.showAsError(ownerWindow());
    } catch (const xErr&) {
    }
}

// After a cancel: the busy box goes, and so does the download's open image
// file (whatever closing it throws).
void cleanUpAfterCancel()
{
    closeBusyBox();
    if (gImageFile) {
        std::FILE* file = gImageFile;
        gImageFile = nullptr;
        try {
            std::fclose(file);
        } catch (...) {
        }
    }
}

void cleanUpAfterError(const xErr& error)
{
    try {
        // Before the box: a request still waiting under this command, or one
        // sent while the box is up, ends without a box of its own.
        tcCloseAfterFailure();
        invalidateBios();
        closeBusyBox();
        if (!gDeferredClose)
            error.showAsError(ownerWindow());
        if (gCommandShell->debugMode && gCommandShell->debugMode() != 0 && gCommandShell->leaveDebugMode)
            gCommandShell->leaveDebugMode();
    } catch (const xErr& cleanupError) {
        showSwallowingErrors(cleanupError);
        showSwallowingErrors(xInternal(kShellSourceFile, kCleanupFailedLine));
    }
}

} // namespace

void CommandHandler::run() const
{
    try {
        action_();
    } catch (const xUserCancel&) {
        cleanUpAfterCancel();
    } catch (const xErr& error) {
        cleanUpAfterError(error);
    }
    if (gDeferredClose && gCommandShell->closeMainWindow) {
        // The close check sets the flag again while the link stays open;
        // cleared here, a refused retry does not silence later errors.
        gDeferredClose = 0;
        gCommandShell->closeMainWindow();
    }
}

const CommandShell* setCommandShell(const CommandShell* shell)
{
    const CommandShell* old = gCommandShell;
    gCommandShell = shell ? shell : &kNoShell;
    return old;
}
